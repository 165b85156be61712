// The recorded move against the in-process simulated controller.

#include "daq/capture.h"
#include "link/link.h"
#include "sim/simulatedport.h"
#include "support/qt_printers.h"
#include "support/simulated_link.h"

#include <gtest/gtest.h>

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
}

}  // namespace
