// The in-process port: the controller behind the Port interface, on a manual or real clock.

#include "sim/simulatedport.h"
#include "sim/simsupport.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

using namespace kelvanta;
using namespace kelvanta::test;

namespace {

// Reads until the prompt or until waitForData gives up.
QByteArray readReply(Port& port, int timeoutMs)
{
    QByteArray got;
    while (!got.endsWith("\n>")) {
        if (!port.waitForData(timeoutMs))
            break;
        got += port.readAll();
    }
    return got;
}

TEST(SimulatedPort, NamesItselfAndOpens)
{
    ManualClock clock;
    SimulatedPort port(clock);
    EXPECT_EQ(port.name(), "Simulated controller");
    EXPECT_FALSE(port.isOpen());
    EXPECT_FALSE(port.write("dk\r"));
    ASSERT_TRUE(port.open());
    EXPECT_TRUE(port.isOpen());
    port.close();
    EXPECT_FALSE(port.isOpen());
}

TEST(SimulatedPort, PacedReplyArrivesInPiecesAtTheLineRate)
{
    ManualClock clock;
    SimulatedPort port(clock);
    ASSERT_TRUE(port.open());
    ASSERT_TRUE(port.write("di\r"));
    EXPECT_EQ(port.bytesWaiting(), 0);  // nothing before the wire time has passed

    const qint64 start = clock.nowMs();
    QList<int> pieces;
    QByteArray got;
    while (!got.endsWith("\n>")) {
        ASSERT_TRUE(port.waitForData(2000));
        const QByteArray piece = port.readAll();
        pieces << piece.size();
        got += piece;
    }
    EXPECT_EQ(got, "\n IP=007F   OP=0010   VO=0000\r\n>");
    EXPECT_GT(pieces.size(), 3);
    // 3 characters out and 32 back at about 0.52 ms each.
    EXPECT_GE(clock.nowMs() - start, 17);
    EXPECT_LE(clock.nowMs() - start, 21);
}

TEST(SimulatedPort, UnpacedReplyIsThereAtOnce)
{
    ManualClock clock;
    SimulatedPort port(clock, unpacedOptions());
    port.open();
    port.write("dk\r");
    EXPECT_EQ(port.bytesWaiting(), 16);
    EXPECT_EQ(port.readAll(), "\n SK=00001B17\r\n>");
    EXPECT_EQ(port.bytesWaiting(), 0);
}

TEST(SimulatedPort, WaitingAdvancesTheClockAndTheController)
{
    ManualClock clock;
    SimulatedPort port(clock, unpacedOptions());
    port.open();
    port.write("P1451\r");
    port.write("g\r");
    port.readAll();
    // A silent wait of 2 s: nothing comes, the clock moved, and so did the carrier.
    EXPECT_FALSE(port.waitForData(2000));
    EXPECT_EQ(clock.nowMs(), 2000);
    EXPECT_NEAR(port.controller().actualPosition(), 0x1451, 7);
    // Sleeping on the clock elsewhere (the link's pauses) moves the controller as well.
    port.write("P0\r");
    port.write("g\r");
    clock.sleepMs(2000);
    port.readAll();
    EXPECT_NEAR(port.controller().actualPosition(), 0, 7);
}

TEST(SimulatedPort, ResetBannerComesAfterTheRestart)
{
    ManualClock clock;
    SimulatedPort port(clock);
    port.open();
    port.write("Q\r");
    const QByteArray banner = readReply(port, 3000);
    EXPECT_EQ(banner, "\r\nKelvanta Ver 2.222\r\nHarlenby, Inc.\r\n>");
    EXPECT_GE(clock.nowMs(), 1000);
    EXPECT_LT(clock.nowMs(), 1100);
}

TEST(SimulatedPort, DownloadFrameThenListing)
{
    ManualClock clock;
    SimulatedPort port(clock);
    port.open();
    port.write("L\r" + WorkedExample + "\x03\r");
    clock.sleepMs(500);
    port.readAll();
    port.write("l\r");
    QByteArray expected = WorkedExample;
    expected.replace("\r", "\r\n");
    EXPECT_EQ(readReply(port, 4000), "\n" + expected + ">");
}

TEST(SimulatedPort, HungUpControllerClosesTheLine)
{
    ManualClock clock;
    SimOptions o;
    o.faults.hangUpAfter = 1;
    SimulatedPort port(clock, o);
    port.open();
    port.write("dk\r");
    EXPECT_FALSE(readReply(port, 2000).isEmpty());
    EXPECT_TRUE(port.write("dk\r"));  // this is the command it hangs up on
    EXPECT_FALSE(port.waitForData(500));
    EXPECT_FALSE(port.write("dk\r"));
    EXPECT_FALSE(port.isOpen());
    EXPECT_FALSE(port.errorText().isEmpty());
    EXPECT_FALSE(port.open());
}

TEST(SimulatedPort, RealClockDeliversAReply)
{
    SystemClock clock;
    SimulatedPort port(clock);
    port.open();
    port.write("dz\r");
    EXPECT_EQ(readReply(port, 2000), "\n Kelvanta Ver 2.222\r\n>");
    EXPECT_FALSE(port.waitForData(20));  // nothing more comes
}

}  // namespace

namespace {

TEST(SimulatedPort, AReplyBehindUnreadInputIsStillPaced)
{
    ManualClock clock;
    SimulatedPort port(clock);
    port.open();
    port.write("dk\r");
    clock.sleepMs(100);  // the reply has arrived but is not read
    port.write("dz\r");
    EXPECT_EQ(port.readAll(), "\n SK=00001B17\r\n>");  // the second is still on its way
    EXPECT_EQ(readReply(port, 2000), "\n Kelvanta Ver 2.222\r\n>");
    EXPECT_GE(clock.nowMs(), 100 + 13);
}

}  // namespace
