// The recorded move against the in-process simulated controller.

#include "daq/capture.h"
#include "link/link.h"
#include "setup/settings.h"
#include "sim/simulatedport.h"
#include "support/qt_printers.h"
#include "support/simulated_link.h"

#include <gtest/gtest.h>
#include <limits>

using namespace kelvanta;
using namespace kelvanta::daq;

namespace {

class CaptureOnSim : public ::testing::Test, public kelvanta::testing::SimulatedLink {
protected:
    CaptureOnSim()
    {
        link.hooks.clipboardText = [this](const QString& t) { clipboard << t; };
        link.ComPort = entry;
    }
    // The whole sequence as the command line runs it.
    PhaseResult capture(const CaptureRequest& r, Capture& out, const std::atomic<bool>* stop = nullptr)
    {
        PhaseResult armed = armCapture(link, r);
        if (!armed.ok)
            return armed;
        PhaseResult moved = moveAndRecord(link, r, stop);
        if (!moved.ok)
            return moved;
        return decodeSamples(fetchSamples(link, r.type), out);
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
