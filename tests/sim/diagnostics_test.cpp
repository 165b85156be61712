// What the Display window relies on from the controller: limits and injected faults fill the
// fault history, and "Q" restarts it as a real controller does.
#include "simsupport.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

using namespace kelvanta;
using kelvanta::test::SimDriver;

// Homing first, setting outputs 1 and 2 with "n3" and raising a fault let the test show what "Q"
// clears (homing, error state, outputs, positions) against what it keeps (the fault history).
TEST(Diagnostics, ForwardLimitFillsTheHistoryAndSetsError)
{
    SimDriver sim;
    sim.send("L1");  // software limits on
    // "P" takes its target in upper-case hex, so the position 2000 counts beyond the forward limit
    // is formatted in base 16 before sending.
    const qint32 beyond = sim.c.registers().forwardLimit + 2000;
    sim.send("P" + QByteArray::number(beyond, 16).toUpper());
    sim.send("s");
    sim.send("g");
    // The forward limit records code 5, so the loop runs the simulation until the history's newest
    // (last) character is '5'.
    ASSERT_TRUE(sim.runUntil([&] { return sim.c.faultCodes().endsWith(u'5'); }, 20000));
    EXPECT_TRUE(sim.status() & sim::ErrorState);
    // The "dQ" reading starts with "FH=" and sixteen history digits, so left(19) compares the
    // history alone, newest code rightmost.
    EXPECT_EQ(sim.reading("dQ").left(19), "FH=0000000000000005");
    sim.send("s");
    EXPECT_FALSE(sim.status() & sim::ErrorState) << "\"s\" clears the error state, the history stays";
    EXPECT_EQ(sim.reading("dQ").left(19), "FH=0000000000000005");
}

TEST(Diagnostics, InjectedFaultStopsMotionAndIsListed)
{
    SimDriver sim;
    sim.send("e1");
    sim.c.advance(200);
    // Faults raised in order land at the end of the history in that order, so the last two
    // characters read "2A".
    sim.c.raiseFault(u'2');
    sim.c.raiseFault(u'A');
    EXPECT_EQ(sim.c.faultCodes().right(2), "2A");
    EXPECT_TRUE(sim.status() & sim::ErrorState);
    EXPECT_TRUE(sim.runUntil([&] { return !(sim.status() & sim::MotionBusy); }, 2000)) << "the jog stopped";
    // Four hex digits from position 13 of the "di" reading hold the outputs, and bit 0x20 of them
    // is the fault output.
    const QString outputs = sim.reading("di").mid(13, 4);
    EXPECT_EQ(outputs.toUInt(nullptr, 16) & 0x20, 0x20u) << "the fault output is on";
}

TEST(Diagnostics, ResetRestartsWithBannerAndLosesHoming)
{
    SimDriver sim;
    sim.send("s");
    sim.send("h0");
    sim.send("g");
    ASSERT_TRUE(sim.runUntil([&] { return (sim.status() & sim::Homed) && !(sim.status() & sim::MotionBusy); }, 30000));
    sim.send("n3");
    sim.c.raiseFault(u'4');
    // The restart banner appears once 1000 have passed after "Q", so advancing 1200 collects it.
    const QByteArray immediate = sim.send("Q");
    EXPECT_TRUE(immediate.isEmpty()) << "the banner comes after the restart";
    sim.c.advance(1200);
    const QByteArray banner = sim.c.takeOutput();
    EXPECT_TRUE(banner.contains("Kelvanta Ver")) << banner.constData();
    EXPECT_TRUE(banner.endsWith('>'));
    EXPECT_FALSE(sim.status() & sim::Homed);
    EXPECT_FALSE(sim.status() & sim::ErrorState);
    EXPECT_EQ(sim.c.outputs(), 0);
    EXPECT_EQ(sim.reading("p"), "CP=00000000   AP=00000000");
    EXPECT_TRUE(sim.c.faultCodes().endsWith(u'4')) << "the fault history survives a reset";
}
