// The recorded move against the in-process simulated controller.

#include "daq/capture.h"
#include "link/link.h"
#include "setup/settings.h"
#include "sim/device.h"
#include "sim/simulatedport.h"
#include "support/qt_printers.h"
#include "support/simulated_link.h"

#include <gtest/gtest.h>
#include <limits>

using namespace kelvanta;
using namespace kelvanta::daq;

namespace {

// The whole sequence as the command line runs it.
PhaseResult runCapture(Link& link, const CaptureRequest& r, Capture& out, const std::atomic<bool>* stop = nullptr)
{
    PhaseResult armed = armCapture(link, r);
    if (!armed.ok)
        return armed;
    PhaseResult moved = moveAndRecord(link, r, stop);
    if (!moved.ok)
        return moved;
    return decodeSamples(fetchSamples(link, r.type), out);
}

class CaptureOnSim : public ::testing::Test, public kelvanta::testing::SimulatedLink {
protected:
    CaptureOnSim()
    {
        link.hooks.clipboardText = [this](const QString& t) { clipboard << t; };
        link.ComPort = entry;
    }
    PhaseResult capture(const CaptureRequest& r, Capture& out, const std::atomic<bool>* stop = nullptr)
    {
        return runCapture(link, r, out, stop);
    }

    QStringList clipboard;
};

TEST_F(CaptureOnSim, PositionRampOfTheMove)
{
    ASSERT_TRUE(link.CheckLink());
    Capture c;
    const PhaseResult r = capture({Position, 3, 0x1451, 0x1B17}, c);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    ASSERT_GT(c.samples.size(), 50);
    EXPECT_EQ(c.samples.first(), 0);
    EXPECT_NEAR(c.samples.last(), 0x1451, 8);
    for (qsizetype i = 1; i < c.samples.size(); ++i)
        EXPECT_GE(c.samples[i], c.samples[i - 1] - 3);
    // The received text went to the clipboard as it came.
    ASSERT_EQ(clipboard.size(), 1);
    EXPECT_TRUE(clipboard[0].startsWith("'00000000'\r\n"));
    EXPECT_TRUE(clipboard[0].contains("Harlenby"));
}

TEST_F(CaptureOnSim, CommandedAndActualSpeedComeInPairs)
{
    ASSERT_TRUE(link.CheckLink());
    Capture c;
    ASSERT_TRUE(capture({CommandedAndActualSpeed, 4, 0x1451, 0x1B17}, c).ok);
    EXPECT_EQ(c.samples.size() % 2, 0);
    double peak = 0;
    for (qsizetype i = 1; i < c.samples.size(); i += 2)
        peak = std::max(peak, c.samples[i]);
    EXPECT_NEAR(peak, 0x1B17, 10);
}

TEST_F(CaptureOnSim, BrakeCurrentHasFourDigitSamples)
{
    ASSERT_TRUE(link.CheckLink());
    Capture c;
    ASSERT_TRUE(capture({BrakeCurrent, 2, 0x800, 0x1B17}, c).ok);
    EXPECT_GT(c.samples.size(), 20);
    ASSERT_EQ(clipboard.size(), 1);
    EXPECT_EQ(clipboard[0].indexOf('\'', 1), 5);
}

TEST_F(CaptureOnSim, StopBeforeTheMoveSendsNoMove)
{
    ASSERT_TRUE(link.CheckLink());
    const std::atomic<bool> stop{true};
    const CaptureRequest r{Position, 5, 0x1451, 0x1B17};
    ASSERT_TRUE(armCapture(link, r).ok);
    ASSERT_TRUE(moveAndRecord(link, r, &stop).ok);
    link.WriteCommand("dr");  // still armed: nothing moved
    EXPECT_EQ(link.ReadReply().right(4), "0010");
}

TEST_F(CaptureOnSim, OfflineIsReportedByTheLink)
{
    Capture c;
    const PhaseResult r = capture({Position, 5, 100, 100}, c);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.reported);
    EXPECT_EQ(prompter.messages.size(), 1);
}

// The simulated controller behind a port that notes every command written: when it went out,
// whether anything of an earlier answer was still waiting or held back, and the recording's
// state at that moment. `beforeWrite` may change the controller's faults for that command.
class WatchedPort : public Port {
public:
    struct Sent {
        QByteArray command;
        qint64 atMs = 0;
        bool earlierAnswerPending = false;
        sim::Recorder::State recording = sim::Recorder::State::Idle;
        bool inPosition = false;
    };
    WatchedPort(ManualClock& clock, SimOptions options) : m_clock(clock), m_sim(clock, options) {}

    QString name() const override { return m_sim.name(); }
    bool open() override { return m_sim.open(); }
    void close() override { m_sim.close(); }
    bool isOpen() const override { return m_sim.isOpen(); }
    bool write(const QByteArray& bytes) override
    {
        SimulatedController& c = m_sim.controller();
        Sent s;
        s.command = bytes.trimmed();
        s.atMs = m_clock.nowMs();
        s.earlierAnswerPending = m_sim.bytesWaiting() > 0 || c.nextOutputDue() >= 0;
        s.recording = c.device().recorder.state();
        s.inPosition = c.inPosition();
        sent << s;
        if (beforeWrite)
            beforeWrite(c, s.command);
        return m_sim.write(bytes);
    }
    qint64 bytesWaiting() override { return m_sim.bytesWaiting(); }
    QByteArray readAll() override { return m_sim.readAll(); }
    bool waitForData(int timeoutMs) override { return m_sim.waitForData(timeoutMs); }

    QList<Sent> sent;
    std::function<void(SimulatedController&, const QByteArray&)> beforeWrite;

private:
    ManualClock& m_clock;
    SimulatedPort m_sim;
};

class WatchedCapture : public ::testing::Test {
protected:
    explicit WatchedCapture(SimOptions options = {})
    {
        auto p = std::make_unique<WatchedPort>(clock, options);
        port = p.get();
        link.ComPort = ports.addPort({PortEntry::Kind::Simulated, QString(), SimulatedPortName}, std::move(p));
        link.parallelProbes = false;
    }
    ManualClock clock;
    ScriptedPrompter prompter;
    PortList ports;
    Link link{ports, clock, prompter};
    WatchedPort* port = nullptr;
};

// The sequence asks the controller rather than waiting blind: it goes on as soon as the
// controller is armed, and dumps as soon as the recording is over and the carrier in position.
TEST_F(WatchedCapture, AsksTheControllerInsteadOfWaitingBlind)
{
    ASSERT_TRUE(link.CheckLink());
    port->sent.clear();
    Capture c;
    const PhaseResult r = runCapture(link, {Position, 3, 0x1451, 0x1B17}, c);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    ASSERT_GT(c.samples.size(), 50);
    EXPECT_NEAR(c.samples.last(), 0x1451, 8);

    ASSERT_FALSE(port->sent.isEmpty());
    const WatchedPort::Sent& dump = port->sent.last();
    ASSERT_EQ(dump.command, "u0");
    EXPECT_EQ(dump.recording, sim::Recorder::State::Done);
    EXPECT_TRUE(dump.inPosition);
    // Between one command and the next: at most a poll period and the exchange on the line.
    for (qsizetype i = 1; i < port->sent.size(); ++i)
        EXPECT_LE(port->sent[i].atMs - port->sent[i - 1].atMs, 150)
            << port->sent[i - 1].command.toStdString() << " to " << port->sent[i].command.toStdString();
}

// A reply that comes after its acknowledgement wait is over is still dropped before the next
// exchange: nothing of an earlier answer is waiting when any later command goes out.
TEST_F(WatchedCapture, LateReplyIsDiscardedBeforeTheNextExchange)
{
    ASSERT_TRUE(link.CheckLink());
    port->sent.clear();
    port->beforeWrite = [](SimulatedController& c, const QByteArray& command) {
        SimFaults f = c.faults();
        f.lateMs = command.startsWith("V") ? 1050 : 0;  // past the 1-second acknowledgement wait
        c.setFaults(f);
    };
    Capture c;
    const PhaseResult r = runCapture(link, {Position, 3, 0x1451, 0x1B17}, c);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_GT(c.samples.size(), 50);
    QList<QByteArray> commands;
    for (const WatchedPort::Sent& s : port->sent) {
        commands << s.command;
        EXPECT_FALSE(s.earlierAnswerPending) << s.command.toStdString();
    }
    const qsizetype v = commands.indexOf("V1B17");
    ASSERT_GE(v, 0);
    EXPECT_EQ(commands.value(v + 1), "R1");
    // The answer to "V" was late indeed: the arming waited past its acknowledgement time.
    EXPECT_GT(port->sent[v + 1].atMs - port->sent[v].atMs, 1000);
}

TEST(CaptureFields, ChecksBeforeAnythingIsSent)
{
    EXPECT_EQ(checkCaptureFields("", "10"), "Please, enter a value for Absolute Position.");
    EXPECT_EQ(checkCaptureFields("abc", "10"), "Please, enter a value for Absolute Position.");
    EXPECT_EQ(checkCaptureFields("2", ""), "Please, enter a value for Speed.");
    EXPECT_EQ(checkCaptureFields("2", "-1"), "Please, enter a positive value for Speed.");
    EXPECT_EQ(checkCaptureFields("2", "0"), "Please, enter a positive value for Speed.");
    EXPECT_EQ(checkCaptureFields("-2", "0.5"), "");
    EXPECT_EQ(checkCaptureFields("nan", "10"), "Please, enter a value for Absolute Position.");
    EXPECT_EQ(checkCaptureFields("inf", "10"), "Please, enter a value for Absolute Position.");
    EXPECT_EQ(checkCaptureFields("2", "nan"), "Please, enter a value for Speed.");
    EXPECT_EQ(checkCaptureFields("2", "inf"), "Please, enter a value for Speed.");
}

TEST_F(CaptureOnSim, ControllerInErrorRecordsNothingAndNamesTheFault)
{
    ASSERT_TRUE(link.CheckLink());
    sim().raiseFault(QChar(u'3'));
    const PhaseResult r = armCapture(link, {Position, 5, 0x1451, 0x1B17});
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.message.startsWith("The controller is in its error state (03-Position fault)")) << r.message.toStdString();
}

TEST_F(CaptureOnSim, SilenceDuringTheMoveTriesAStopAndSaysTheStateIsUnknown)
{
    ASSERT_TRUE(link.CheckLink());
    const CaptureRequest r{Position, 5, 0x1451, 0x1B17};
    ASSERT_TRUE(armCapture(link, r).ok);
    sim().setFaults({.silent = true});
    const PhaseResult moved = moveAndRecord(link, r, nullptr);
    EXPECT_FALSE(moved.ok);
    EXPECT_TRUE(sim().commandLog().contains("X")) << "a stop was tried";
    EXPECT_TRUE(moved.message.contains("the carrier's state is unknown")) << moved.message.toStdString();
}

TEST(CaptureRequest, TargetAndSpeedAgainstTheSettings)
{
    Settings s;
    s.DistancePerCount = 0.001442;
    s.chooseDistanceUnit(0);
    s.StrokeLength = 10;
    struct Case {
        double position;  // counts
        double speed;     // counts per second
        bool limits;
        const char* says;  // "" when allowed
    };
    const Case cases[] = {
        {3000, 6935, false, ""},
        {6935, 100, false, ""},
        {7000, 100, false, "outside the stroke"},
        {-10, 100, false, "outside the stroke"},
        {1e300, 100, false, "outside the stroke"},
        {3000, 100, true, "outside the software limits"},
        {1000, 100, true, ""},
        {1000, 0.2, false, "cannot be sent"},
        {1000, 1e12, false, "cannot be sent"},
        {1000, std::numeric_limits<double>::infinity(), false, "cannot be sent"},
    };
    for (const Case& c : cases) {
        s.SoftLimits = c.limits;
        s.ReverseLimit = 0;
        s.ForwardLimit = 2;  // about 1387 counts
        const QString problem = checkCaptureRequest({Position, 5, c.position, c.speed}, s);
        if (*c.says == 0)
            EXPECT_TRUE(problem.isEmpty()) << c.position << ": " << problem.toStdString();
        else
            EXPECT_TRUE(problem.contains(QLatin1String(c.says))) << c.position << ": " << problem.toStdString();
    }
    // Limits at the ends of the stroke (as read back, a hair inside) leave the stroke the bound.
    s.SoftLimits = true;
    s.ForwardLimit = float(10 - 1e-6);
    EXPECT_TRUE(checkCaptureRequest({Position, 5, 7000, 100}, s).contains("outside the stroke: the carrier can be sent "
                                                                          "from 0.0 to 10.0 in."))
        << checkCaptureRequest({Position, 5, 7000, 100}, s).toStdString();
}

}  // namespace
