// The link against the simulated controller, in process: the exchanges, the link check and
// program transfer end to end, and the controller's faults.
#include "link/link.h"
#include "link/programtransfer.h"
#include "link/statuspoll.h"
#include "sim/simulatedport.h"
#include "support/qt_printers.h"
#include "support/simulated_link.h"

#include <gtest/gtest.h>
#include <cmath>

using namespace kelvanta;

namespace {

// A program over a loop of moves with outputs, waits and a jump, as the controller gets it.
const QString Program = QStringLiteral(
    "NOTest cell\\0\rSL1\rHM0\rSO00000001\rRP3\rSP15AC\rTA64\rTD64\rFL56B\rWT1F4\rRE0\rGT8001\rEN\r");

class Simulated : public ::testing::Test, public kelvanta::testing::SimulatedLink {
protected:
    explicit Simulated(SimOptions options = {}) : SimulatedLink(options) {}
    bool online() { return connect(); }
};

}  // namespace

TEST_F(Simulated, LinkCheckReadsTheIdentity)
{
    ASSERT_TRUE(online());
    EXPECT_EQ(link.FirmwareIdentity, "Kelvanta Ver 2.222");
    EXPECT_EQ(link.FirmwareVersion, (FirmwareVersionNumbers{2, 22}));
    EXPECT_TRUE(link.FirmwareSupports125);
    ASSERT_TRUE(link.WriteCommand("dk"));
    EXPECT_TRUE(link.ReadReply().startsWith("SK="));
}

TEST_F(Simulated, DownloadUploadRunAndStop)
{
    ASSERT_TRUE(online());
    ASSERT_TRUE(DownloadProgram(link, Program, 3));
    EXPECT_EQ(prompter.statuses.last().text, "Program has been successfully downloaded to controller location Program 3");
    EXPECT_EQ(port->controller().storedProgram(3).remove('\n'), Program);

    const UploadedProgram up = UploadProgram(link, 3);
    ASSERT_TRUE(up.ok);
    QString listing = up.text;
    listing.remove('\n');
    EXPECT_EQ(listing, Program);

    ASSERT_TRUE(RunProgram(link, 3));
    EXPECT_TRUE(IsProgramRunning(link));
    StatusPollResult poll = StatusPoll(link, true);
    EXPECT_EQ(poll.state, RunState::Executing);
    EXPECT_TRUE(StopProgram(link));
    EXPECT_FALSE(IsProgramRunning(link));
    poll = StatusPoll(link, true);
    EXPECT_EQ(poll.state, RunState::Halted);
    EXPECT_TRUE(poll.programEnded);
    EXPECT_EQ(prompter.messages.size(), 0);
}

TEST_F(Simulated, ExchangesCostTheLineTimeAndNothingElse)
{
    ASSERT_TRUE(online());
    constexpr double MsPerCharacter = 10.0 / 19.2;
    // A check once online: "dk" and its answer, with no emptying before it.
    qint64 start = clock.nowMs();
    ASSERT_TRUE(link.CheckLink());
    EXPECT_LE(clock.nowMs() - start, std::ceil((3 + 16) * MsPerCharacter) + 1);

    // A download: the frame, the 500 ms pause with the input emptied inside it, the store.
    start = clock.nowMs();
    ASSERT_TRUE(DownloadProgram(link, Program, 3));
    const double wire = (downloadFrame(Program).size() + 1 + 3 + 2) * MsPerCharacter;
    EXPECT_GE(clock.nowMs() - start, wire + 500 - 2);
    EXPECT_LE(clock.nowMs() - start, wire + 500 + 5);
}

TEST_F(Simulated, UploadWhileAProgramRunsGivesTheBusyAnswer)
{
    ASSERT_TRUE(online());
    ASSERT_TRUE(DownloadProgram(link, Program, RamLocation));
    ASSERT_TRUE(RunProgram(link, RamLocation));
    ASSERT_TRUE(link.SendCommand("l"));
    EXPECT_EQ(link.ReadListing(4), "Prg running");
}

TEST_F(Simulated, BannersAndGarbageInRepliesAreRecoveredFrom)
{
    ASSERT_TRUE(online());
    SimFaults faults;
    faults.bannerEveryNth = 2;
    port->controller().setFaults(faults);
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(link.CheckLink()) << i;
    faults = {};
    faults.garbageEveryNth = 3;
    port->controller().setFaults(faults);
    int good = 0;
    for (int i = 0; i < 6; ++i)
        good += link.CheckLink() ? 1 : 0;
    EXPECT_GE(good, 3);
    EXPECT_TRUE(prompter.messages.isEmpty());
}

TEST_F(Simulated, LateReplyAfterATimeOutIsDiscardedBeforeTheNextExchange)
{
    ASSERT_TRUE(online());
    // Late enough to be cut off in the middle by the 2-second time-out, and late enough to
    // begin only after it.
    for (int lateMs : {1995, 2040}) {
        SimFaults faults;
        faults.lateMs = lateMs;
        port->controller().setFaults(faults);
        ASSERT_TRUE(link.WriteCommand("dR"));
        EXPECT_EQ(link.ReadReply(), "") << lateMs;
        port->controller().setFaults({});
        // The link check's "dk" must not be answered by the late status word.
        EXPECT_TRUE(link.CheckLink()) << lateMs;
        ASSERT_TRUE(link.WriteCommand("dx"));
        EXPECT_TRUE(link.ReadReply().startsWith("PS=")) << lateMs;
    }
}

TEST_F(Simulated, ControllerThatHangsUpLosesTheConnectionOnTheFifthCheck)
{
    ASSERT_TRUE(online());
    SimFaults faults;
    faults.silent = true;
    port->controller().setFaults(faults);
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(link.CheckLink());
    EXPECT_TRUE(prompter.messages.isEmpty());
    EXPECT_FALSE(link.CheckLink());
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].text, "Lost Connection, cycle power on controller and reselect port");
    EXPECT_EQ(link.ComPort, 0);
    EXPECT_FALSE(port->isOpen());
}
