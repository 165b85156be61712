// Manual motion, the carrier's physics as monitoring sees it, and the faults motion raises.

#include "sim/simsupport.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

using namespace kelvanta;
using namespace kelvanta::test;

namespace {

constexpr quint16 MotionBit = 1 << 5;
constexpr quint16 ErrorBit = 1 << 9;

TEST(Motion, MoveToATargetShowsLagAndSettlesInPosition)
{
    SimDriver sim;
    EXPECT_EQ(sim.send("P1451"), "\n>");
    // The target shows as the commanded position before the move starts (the tool checks it).
    EXPECT_EQ(sim.reading("p"), "CP=00001451   AP=00000000");
    sim.send("s");
    sim.send("g");
    sim.c.advance(1);
    EXPECT_NE(sim.status() & MotionBit, 0);
    EXPECT_EQ(hexAt(sim.reading("di"), 14, 4) & 0x10, 0);  // not in position while moving

    // Mid-move: the actual position trails the commanded one.
    sim.c.advance(400);
    const QString p = sim.reading("p");
    const qint32 commanded = hexAt(p, 4, 8), actual = hexAt(p, 18, 8);
    EXPECT_GT(commanded, actual);
    EXPECT_EQ(hexAt(sim.reading("de"), 4, 8), commanded - actual);
    EXPECT_GT(hexAt(sim.reading("df"), 4, 8), 61);  // the brake works while it accelerates
    EXPECT_NE(hexAt(sim.reading("di"), 24, 4), 0);  // a valve drives

    ASSERT_TRUE(sim.runUntil([&] { return sim.c.inPosition(); }, 3000));
    EXPECT_NEAR(sim.c.actualPosition(), 0x1451, 7);
    EXPECT_EQ(sim.status() & MotionBit, 0);
    EXPECT_NE(hexAt(sim.reading("di"), 14, 4) & 0x10, 0);
    // A trapezoid at 6935 counts/s with 100 ms ramps covers 5201 counts in about 0.85 s.
    EXPECT_NEAR(sim.c.device().motion.lastMoveTime(), 850, 150);
}

TEST(Motion, JogRunsUntilStoppedAndStopsAtTheEnd)
{
    SimDriver sim;
    sim.send("s");
    sim.send("e1");
    sim.c.advance(300);
    const qint32 at300 = sim.c.actualPosition();
    EXPECT_GT(at300, 500);
    EXPECT_EQ(sim.send("x"), "\n>");
    ASSERT_TRUE(sim.runUntil([&] { return !sim.c.device().motion.busy(); }, 1000));
    sim.c.advance(300);
    const qint32 stopped = sim.c.actualPosition();
    EXPECT_LT(stopped, at300 + 700);  // ramped down within the deceleration time
    sim.c.advance(500);
    EXPECT_NEAR(sim.c.actualPosition(), stopped, 2);

    // Backward jog left alone ends at the end of the stroke without a fault.
    sim.send("e0");
    ASSERT_TRUE(sim.runUntil([&] { return !sim.c.device().motion.busy(); }, 5000));
    sim.c.advance(300);
    EXPECT_NEAR(sim.c.actualPosition(), 0, 7);
    EXPECT_EQ(sim.status() & ErrorBit, 0);
}

TEST(Motion, HomingForwardMakesTheBrakeEndZero)
{
    SimDriver sim;
    sim.send("s");
    sim.send("h1");
    sim.send("g");
    ASSERT_TRUE(sim.runUntil([&] { return !sim.c.device().motion.busy(); }, 5000));
    EXPECT_EQ(sim.reading("p"), "CP=00000000   AP=00000000");
    EXPECT_NE(sim.status() & (1 << 2), 0);  // homed
    // Now the stroke lies behind zero.
    sim.send("PFFFFF000");
    sim.send("g");
    ASSERT_TRUE(sim.runUntil([&] { return sim.c.inPosition(); }, 5000));
    EXPECT_NEAR(sim.c.actualPosition(), -4096, 7);
}

TEST(Motion, FaultsGoIntoTheHistory)
{
    SimDriver sim;
    // Past the end of the stroke with software limits off: the carrier stalls.
    sim.send("P3000");
    sim.send("g");
    ASSERT_TRUE(sim.runUntil([&] { return sim.status() & ErrorBit; }, 5000));
    EXPECT_EQ(sim.reading("dQ").left(19), "FH=0000000000000003");
    EXPECT_NE(hexAt(sim.reading("di"), 14, 4) & 0x20, 0);  // the fault output

    // Software limits refuse a target beyond the limits.
    sim.send("s");
    sim.send("L1");
    sim.send("A1000");
    sim.send("P1200");
    sim.send("g");
    EXPECT_EQ(sim.reading("dQ").left(19), "FH=0000000000000035");
    sim.send("PFFFFFF00");
    sim.send("g");
    EXPECT_EQ(sim.reading("dQ").left(19), "FH=0000000000000354");

    // An open enable input stops motion before it starts.
    sim.send("s");
    sim.c.setEnabled(false);
    sim.send("P100");
    sim.send("g");
    EXPECT_EQ(sim.reading("dQ").left(19), "FH=0000000000003548");
    EXPECT_NE(sim.status() & ErrorBit, 0);
}

TEST(Motion, ReleasedServoLetsTheCarrierBePushed)
{
    SimDriver sim;
    sim.send("H0");
    sim.send("X");
    sim.c.pushCarrier(700);
    sim.c.advance(10);
    EXPECT_EQ(hexAt(sim.reading("p"), 18, 8), 700);
    sim.send("H36");
    sim.send("s");
    sim.send("x");
    sim.c.pushCarrier(700);  // held: pushing does nothing
    sim.c.advance(10);
    EXPECT_EQ(sim.c.actualPosition(), 700);
}

TEST(Motion, ResetRestartsWithTheBannerAfterASecond)
{
    SimDriver sim;
    sim.send("h0");
    sim.send("g");
    sim.c.advance(500);
    sim.send("P400");
    sim.send("g");
    sim.c.advance(1000);
    ASSERT_NE(sim.status() & (1 << 2), 0);
    sim.download("SO00010001\rEN\r");
    sim.send("r");
    sim.c.advance(5);
    EXPECT_EQ(sim.send("Q"), "");
    EXPECT_EQ(sim.send("dk"), "");  // restarting: not heard
    sim.c.advance(999);
    EXPECT_EQ(sim.c.takeOutput(), "");
    sim.c.advance(1);
    const QByteArray banner = sim.c.takeOutput();
    EXPECT_EQ(banner, "\r\nKelvanta Ver 2.222\r\nHarlenby, Inc.\r\n>");
    EXPECT_EQ(sim.c.outputs(), 0);
    EXPECT_EQ(sim.send("l"), "\nEN\r\n>");
    EXPECT_EQ(sim.reading("p"), "CP=00000000   AP=00000000");  // counting afresh where it stands
    EXPECT_EQ(sim.status() & (1 << 2), 0);                     // and no longer homed
    EXPECT_EQ(sim.send("dk"), "\n SK=00001B17\r\n>");
}

TEST(Motion, AutotuneReportsBusyThenSettlesWithNewGains)
{
    SimDriver sim;
    sim.send("s");
    EXPECT_EQ(sim.send("Au2"), "\n>");
    sim.c.advance(10);
    EXPECT_NE(sim.status() & (1 << 4), 0);
    EXPECT_EQ(sim.status() & (1 << 3), 0);  // no program of the user runs
    ASSERT_TRUE(sim.runUntil([&] { return !(sim.status() & (1 << 4)); }, 30000));
    EXPECT_TRUE(sim.c.inPosition());
    EXPECT_EQ(sim.reading("dP"), "KP=0078\r\n");
}

}  // namespace

namespace {

TEST(Motion, SettledCarrierLetsTimePassWithoutStepping)
{
    SimDriver sim;
    sim.send("P800");
    sim.send("g");
    ASSERT_TRUE(sim.runUntil([&] { return sim.c.device().quiescent(); }, 5000));
    const QString before = sim.reading("p") + sim.reading("df") + sim.reading("di");
    sim.c.advance(3600 * 1000);
    EXPECT_GT(sim.c.now(), 3600 * 1000);
    EXPECT_EQ(sim.reading("p") + sim.reading("df") + sim.reading("di"), before);
}

}  // namespace

namespace {

TEST(Motion, SpeedAboveTheMaximumIsAFault)
{
    SimDriver sim;
    sim.send("v800");  // 2048 counts/s, below the default speed of 6935
    sim.send("P1451");
    sim.send("g");
    ASSERT_TRUE(sim.runUntil([&] { return sim.status() & ErrorBit; }, 2000));
    EXPECT_EQ(sim.reading("dQ").right(1), "0");  // no program ran: program digit 0
    EXPECT_EQ(sim.reading("dQ").left(19), "FH=0000000000000006");
    EXPECT_LT(sim.c.actualPosition(), 0x1451);
}

TEST(Motion, IdentityIsConfigurableButStaysOneLine)
{
    SimOptions o = unpacedOptions();
    o.identity = "Kelvanta Ver 1.24\r\n>";
    SimDriver sim(o);
    EXPECT_EQ(sim.send("dz"), "\n Kelvanta Ver 1.24>\r\n>");
}

}  // namespace

// A rotary controller reports bore 99 and turns a shaft of 4096 counts a revolution: freely
// (homing stops at the index mark it passes), or between end stops when given.
TEST(RotaryMotion, AFreeShaftTurnsOnAndHomesToItsIndexMark)
{
    SimOptions o = unpacedOptions();
    o.rotary = true;
    SimDriver sim(o);
    EXPECT_EQ(sim.reading("db"), "BR=63") << "bore code 99";
    EXPECT_EQ(sim.reading("dk"), "SK=00001000") << "a stroke of one turn";
    sim.send("o1");
    EXPECT_EQ(sim.reading("db"), "BR=63") << "the piston is the controller's own";

    // Two and a half turns forward at a turn a second: no end of travel stops it.
    sim.send("V1000");
    sim.send("P2800");
    sim.send("s");
    sim.send("g");
    sim.c.advance(10);
    ASSERT_TRUE(sim.runUntil([&] { return sim.c.inPosition() && !sim.c.device().motion.busy(); }, 8000));
    EXPECT_NEAR(sim.c.actualPosition(), 0x2800, 2);
    EXPECT_EQ(sim.status() & ErrorBit, 0);

    // Homing backward stops at the mark two turns from the start, which becomes 0.
    sim.send("s");
    sim.send("h0");
    sim.send("g");
    sim.c.advance(10);
    ASSERT_TRUE(sim.runUntil([&] { return !sim.c.device().motion.busy(); }, 5000));
    ASSERT_TRUE(sim.runUntil([&] { return sim.c.inPosition(); }, 2000));
    EXPECT_EQ(sim.c.commandedPosition(), 0);
    EXPECT_NEAR(sim.c.actualPosition(), 0, 2);
    // The start lies two turns behind.
    sim.send("PFFFFE000");
    sim.send("s");
    sim.send("g");
    sim.c.advance(10);
    ASSERT_TRUE(sim.runUntil([&] { return sim.c.inPosition() && !sim.c.device().motion.busy(); }, 8000));
    EXPECT_NEAR(sim.c.actualPosition(), -8192, 2);

    // A jog backward runs on past the start until it is stopped.
    sim.send("s");
    sim.send("e0");
    sim.c.advance(1500);
    EXPECT_LT(sim.c.actualPosition(), -8192 - 500);
    sim.send("x");
    ASSERT_TRUE(sim.runUntil([&] { return !sim.c.device().motion.busy(); }, 2000));
}

TEST(RotaryMotion, EndStopsHoldTheShaft)
{
    SimOptions o = unpacedOptions();
    o.rotary = true;
    o.endStops = true;
    o.lowStop = -1024;
    o.highStop = 2048;
    SimDriver sim(o);
    sim.send("s");
    sim.send("e1");
    ASSERT_TRUE(sim.runUntil([&] { return sim.c.actualPosition() >= 2040; }, 5000));
    sim.c.advance(500);
    EXPECT_LE(sim.c.actualPosition(), 2048);
    sim.send("x");
    sim.send("s");
    sim.send("h0");
    sim.send("g");
    ASSERT_TRUE(sim.runUntil([&] { return !sim.c.device().motion.busy(); }, 8000));
    EXPECT_EQ(sim.reading("p"), "CP=00000000   AP=00000000") << "the low stop is home";
}
