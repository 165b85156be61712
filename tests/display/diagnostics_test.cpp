// The Display function's logic: the replies it decodes, the tick's exchanges, output masks,
// move targets in whole counts, the fault texts, and manual motion against the simulated
// controller in process (time moves only when the link waits).
#include "display/manualmotion.h"
#include "display/monitoring.h"
#include "link/encodings.h"
#include "link/prompter.h"
#include "sim/simulatedport.h"
#include "support/qt_printers.h"
#include "support/simulated_link.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace kelvanta;

// Tests the decoders and manual-motion helpers first as pure functions: reply text in, typed
// values or an empty result out, and values in, text or counts to send out. The OnSim tests then
// connect SimulatedLink to a simulated controller whose clock moves only when the link waits or a
// test advances it. They call the tick, move, jog, stop, homing, reset and fault-history helpers
// in the order a window would. Each result is confirmed against the simulator's own state:
// position, outputs, status word, fault codes and RAM program.
TEST(Decoding, InputsOutputsAndValves)
{
    // 17 characters: no valve field, so the valves keep what they showed.
    const auto short17 = decodeIo(QStringLiteral("IP=0005   OP=0001"));
    ASSERT_TRUE(short17);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(short17->inputOpen(i), i == 0 || i == 2) << "input " << i;
    EXPECT_TRUE(short17->outputOn(0));
    EXPECT_FALSE(short17->outputOn(1));
    EXPECT_FALSE(short17->valvesRead);

    // IP=007F sets bits 0 to 6, so input 8 (bit 7) reads closed. OP=0031 sets bits 0, 4 and 5.
    // VO=0020 yields valve1 on and valve2 off.
    const auto full = decodeIo(QStringLiteral("IP=007F   OP=0031   VO=0020"));
    ASSERT_TRUE(full);
    EXPECT_TRUE(full->inputOpen(6));
    EXPECT_FALSE(full->inputOpen(7)) << "enabled: the enable input is closed";
    EXPECT_TRUE(full->outputOn(4)) << "in position";
    EXPECT_TRUE(full->outputOn(5)) << "error/fault";
    EXPECT_TRUE(full->valvesRead);
    EXPECT_TRUE(full->valve1);
    EXPECT_FALSE(full->valve2);

    // Each of these fails to decode: empty text, a missing OP field, the two fields in the wrong
    // order, non-hex digits, and a bare '?'.
    for (const char* bad : {"", "IP=0005", "OP=0001   IP=0005", "IP=zz05   OP=0001", "?"})
        EXPECT_FALSE(decodeIo(QString::fromLatin1(bad))) << bad;
}

TEST(Decoding, PositionsAndErrorAreExactCounts)
{
    // FFFFFC18 is -1000 as signed 32-bit. 01000001 is 2^24 + 1, an integer a float cannot hold
    // exactly.
    const auto p = decodePositions(QStringLiteral("CP=FFFFFC18   AP=01000001"));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->commanded, -1000);
    EXPECT_EQ(p->actual, 16777217) << "no single-precision rounding";
    // Both CP and AP must be present; a lone CP or an unrelated field gives no positions.
    EXPECT_FALSE(decodePositions(QStringLiteral("CP=00000000")));
    EXPECT_FALSE(decodePositions(QStringLiteral("PE=00000010")));
    EXPECT_EQ(decodeField(QStringLiteral("PE=FFFFFFFE"), QStringLiteral("PE")), -2);
    EXPECT_FALSE(decodeField(QStringLiteral("BC=0000003D"), QStringLiteral("PE")));

    // The actual position is what follows "AP=", however wide the gap before it.
    for (const char* reply : {"CP=0000000A AP=12345678", "CP=0000000A     AP=12345678", "CP=0000000AAP=12345678"}) {
        const auto q = decodePositions(QString::fromLatin1(reply));
        ASSERT_TRUE(q) << reply;
        EXPECT_EQ(q->commanded, 10) << reply;
        EXPECT_EQ(q->actual, 0x12345678) << reply;
    }
    // Counts are hexadecimal digits only: a sign is no digit.
    for (const char* bad : {"+00", "-1", "+0000001", " +1"})
        EXPECT_FALSE(hexCounts(QString::fromLatin1(bad))) << bad;
    EXPECT_FALSE(decodeField(QStringLiteral("PE=+00"), QStringLiteral("PE")));
    EXPECT_FALSE(decodePositions(QStringLiteral("CP=+0000000   AP=00000001")));
}

TEST(Decoding, BrakeCurrent)
{
    struct Case {
        qint32 reading;
        int bore;
        QString shown;
    };
    // 61 counts is zero current. 1085 is 1024 counts above that and gives 1785.71 mA on bore 0,
    // 1.5 times as much on bore 1, and 0 on bore 2. 40 lies below the offset and gives a negative
    // current.
    const Case cases[] = {{61, 0, "0"}, {1085, 0, "1785.71"}, {1085, 1, "2678.57"}, {1085, 2, "0"}, {40, 0, "-36.62"}};
    for (const Case& c : cases)
        EXPECT_EQ(formatBrakeCurrent(brakeCurrentMilliamps(c.reading, c.bore)), c.shown) << c.reading << " " << c.bore;
    // Up to two decimals are shown and trailing zeros are dropped, so 12.5 stays 12.5 and zero
    // shows as 0.
    EXPECT_EQ(formatBrakeCurrent(12.5), "12.5");
    // A reading no sensor gives ("BC=80000000") is no brake current, and computes without overflow.
    EXPECT_TRUE(isBrakeReading(1085));
    // Each of these is rejected as a reading, yet the test still expects a finite current on bore
    // 1, even for 0x7FFFFFFF and 0x80000000.
    for (const qint32 garbled : {qint32(0x80000000), qint32(-1), qint32(0x10000), qint32(0x7FFFFFFF)}) {
        EXPECT_FALSE(isBrakeReading(garbled)) << garbled;
        EXPECT_TRUE(std::isfinite(brakeCurrentMilliamps(garbled, 1))) << garbled;
    }
}

TEST(Decoding, OutputMasks)
{
    // Output 2 on, then output 4 as well: "n" 2, then "n" A.
    EXPECT_EQ(outputMaskText(0b0010), "2");
    EXPECT_EQ(outputMaskText(0b1010), "A");
    EXPECT_EQ(outputMaskText(0), "0");
    // The mask is a single hex digit, so the high bits of 0xFF are not sent.
    EXPECT_EQ(outputMaskText(0xFF), "F") << "only outputs 1 to 4";
}

namespace {
// Sets only the display unit's scale, stored as a float, and the distance per count; every other
// field keeps its default.
Settings countsSettings(double unitScale, double distancePerCount)
{
    Settings s;
    s.DistanceUnit.scale = float(unitScale);
    s.DistancePerCount = distancePerCount;
    return s;
}
}  // namespace

TEST(Decoding, MoveTargetsInWholeCounts)
{
    // -0.5 / 0.0005 = -1000 counts, sent as its 32-bit two's-complement hex after P.
    const auto t = moveTargetCounts(-0.5, countsSettings(1.0, 0.0005));
    ASSERT_TRUE(t);
    EXPECT_EQ(*t, -1000);
    EXPECT_EQ(QStringLiteral("P") + GetHex(*t), "PFFFFFC18");
    const Settings one = countsSettings(1.0, 1.0);
    // With a distance per count of 1, a count equals the value typed, so these lines test only the
    // rounding.
    EXPECT_EQ(moveTargetCounts(2.5, one), 2) << "ties to even";
    EXPECT_EQ(moveTargetCounts(3.5, one), 4);
    EXPECT_EQ(moveTargetCounts(16777217.0, one), 16777217);
    // 25.4 in millimetres at scale 25.4 is 1 in, and 1 / 0.001 gives 1000 counts.
    EXPECT_EQ(moveTargetCounts(25.4, countsSettings(25.4, 0.001)), 1000) << "mm shown, inches stored";
    // 3e9 counts is beyond qint32, NaN is not a number, and a zero distance per count leaves no
    // count to compute. Each of these gives no target.
    EXPECT_FALSE(moveTargetCounts(3e9, one));
    EXPECT_FALSE(moveTargetCounts(std::nan(""), one));
    EXPECT_FALSE(moveTargetCounts(1.0, countsSettings(1.0, 0.0)));

    // The rotary edition keeps angles in counts: 90 degrees is a quarter turn, 1024 counts.
    Settings rotary;
    // Bore_Select runs with a prompter that answers nothing, to set up the rotary settings. Unit 0
    // then turns 90 into 1024 counts, and unit 1 turns 3.14159265 into 2048, half of a 4096-count
    // turn.
    rotary.edition = Edition::Rotary;
    ScriptedPrompter quiet;
    Bore_Select(rotary, quiet, QString());
    rotary.chooseDistanceUnit(0);
    EXPECT_EQ(moveTargetCounts(90, rotary), 1024);
    rotary.chooseDistanceUnit(1);
    EXPECT_EQ(moveTargetCounts(3.14159265, rotary), 2048);
}

TEST(Decoding, FaultTextsAndHistory)
{
    // Codes show as a zero-padded two-digit prefix, as in 05 and 0A. F gets 'F ' and an
    // unknown-fault text, and 0 gives no text at all.
    EXPECT_EQ(faultText(u'0'), "");
    EXPECT_EQ(faultText(u'5'), "05-Forward position limit");
    EXPECT_EQ(faultText(u'A'), "0A-Current Following Fault");
    EXPECT_EQ(faultText(u'F'), "F -unknown fault");

    // FH holds 16 one-digit fault codes and PN the matching program numbers. Non-zero codes are
    // listed from the last digit backwards, so the endings 32 and 47 give fault 2 at program 7,
    // then fault 3 at program 4.
    const QString reply = QStringLiteral("FH=0000000000000032   PN=0000000000000047");
    EXPECT_EQ(decodeFaultHistory(reply, false), (QStringList{"02-Brake current fault", "03-Position fault"}));
    EXPECT_EQ(decodeFaultHistory(reply, true),
              (QStringList{"02-Brake current fault at program #7", "03-Position fault at program #4"}));
    // An all-zero history gives an empty list, while a reply with no FH gives no result, so
    // callers can tell no faults from no answer.
    EXPECT_EQ(decodeFaultHistory(QStringLiteral("FH=0000000000000000"), true), QStringList());
    EXPECT_FALSE(decodeFaultHistory(QStringLiteral("?"), true));
}

namespace {

// connect() comes from the SimulatedLink base, which is constructed before online, so the link is
// ready when online takes its result. Every test asserts online before talking to the controller.
class OnSim : public ::testing::Test, public kelvanta::testing::SimulatedLink {
protected:
    OnSim() : online(connect()) {}
    bool online = false;
};

}  // namespace

TEST_F(OnSim, TickReadsPositionsInputsOutputsAndBrake)
{
    ASSERT_TRUE(online);
    sim().setInput(3, true);
    // Passing true also asks for inputs and outputs. setInput(3, true) closes input 3, which is
    // index 2. The quick tick below sets neither io nor ioAsked.
    const MonitorSample s = MonitorTick(link, true);
    ASSERT_TRUE(s.ok) << s.error.toStdString();
    ASSERT_TRUE(s.io);
    EXPECT_FALSE(s.io->inputOpen(2)) << "input 3 closed";
    EXPECT_TRUE(s.io->inputOpen(0));
    EXPECT_TRUE(s.io->outputOn(4)) << "in position at rest";
    ASSERT_TRUE(s.brakeReading);
    EXPECT_EQ(s.positions.actual, sim().actualPosition());

    const MonitorSample quick = MonitorTick(link, false);
    EXPECT_TRUE(quick.ok);
    EXPECT_FALSE(quick.ioAsked);
    EXPECT_FALSE(quick.io);
}

TEST_F(OnSim, MoveArrivesAndSaysWhere)
{
    ASSERT_TRUE(online);
    // One try means the first move command was confirmed.
    const MoveResult m = StartMove(link, 2000);
    EXPECT_TRUE(m.started) << m.error.toStdString();
    EXPECT_EQ(m.tries, 1);
    // The wait limit is 10000 ms of simulated time. The carrier must settle within 10 counts of
    // the 2000-count target.
    const MotionEnd end = WaitForMotionEnd(link, 10000);
    EXPECT_TRUE(end.inPosition);
    ASSERT_TRUE(end.actual);
    EXPECT_NEAR(*end.actual, 2000, 10);
}

TEST_F(OnSim, TargetBeyondSinglePrecisionStillMatches)
{
    // A float comparison never matches 16777217; whole counts do, so the move is sent (the
    // controller then stops at its limit and says so in its fault history).
    ASSERT_TRUE(online);
    const MoveResult m = StartMove(link, 16777217);
    EXPECT_TRUE(m.started) << m.error.toStdString();
    EXPECT_EQ(m.lastReadBack, 16777217);
}

TEST_F(OnSim, UnconfirmedMoveSaysSo)
{
    ASSERT_TRUE(online);
    // With the controller silent, six tries go unconfirmed, StartMove gives up with an error, and
    // the carrier never leaves 0.
    sim().setFaults({.silent = true});
    const MoveResult m = StartMove(link, 500);
    EXPECT_FALSE(m.started);
    EXPECT_EQ(m.tries, 6);
    EXPECT_FALSE(m.error.isEmpty());
    EXPECT_EQ(sim().actualPosition(), 0);
}

TEST_F(OnSim, JogRunsUntilStopped)
{
    ASSERT_TRUE(online);
    // The controller's time moves when the link talks to it: read the position to see it.
    auto actual = [this] { return MonitorTick(link, false).positions.actual; };
    ASSERT_TRUE(JogStart(link, true));
    // After 300 ms of forward jog the position is positive. After the stop, two reads 500 ms apart
    // must agree, which shows the carrier stopped rather than slowed.
    clock.advance(300);
    const qint32 moving = actual();
    EXPECT_GT(moving, 0);
    ASSERT_TRUE(StopMotion(link));
    clock.advance(500);
    const qint32 stopped = actual();
    clock.advance(500);
    EXPECT_EQ(actual(), stopped);

    // A backward jog from the stopped place must end lower than it started.
    ASSERT_TRUE(JogStart(link, false));
    clock.advance(200);
    EXPECT_LT(actual(), stopped);
    StopMotion(link);
}

TEST_F(OnSim, OutputsSwitchAndShow)
{
    ASSERT_TRUE(online);
    // n plus one hex digit sets outputs 1 to 4 together; 0b0101 turns on outputs 1 and 3.
    ASSERT_TRUE(link.WriteCommand(QStringLiteral("n") + outputMaskText(0b0101)));
    ASSERT_TRUE(link.ReceiveResponse());
    EXPECT_EQ(sim().outputs(), 0b0101);
    const MonitorSample s = MonitorTick(link, true);
    ASSERT_TRUE(s.io);
    EXPECT_TRUE(s.io->outputOn(0));
    EXPECT_FALSE(s.io->outputOn(1));
    EXPECT_TRUE(s.io->outputOn(2));
}

TEST_F(OnSim, HomingBothWays)
{
    ASSERT_TRUE(online);
    // Homes in direction 1 and then direction 0, each within 30 s of simulated time. Only after
    // direction 1 is the Homed status bit checked.
    ASSERT_TRUE(StartHoming(link, 1).started);
    const MotionEnd end = WaitForMotionEnd(link, 30000);
    EXPECT_FALSE(end.timedOut);
    EXPECT_TRUE(sim().statusWord() & sim::Homed);
    ASSERT_TRUE(StartHoming(link, 0).started);
    EXPECT_FALSE(WaitForMotionEnd(link, 30000).timedOut);
}

TEST_F(OnSim, SilenceDuringAMoveIsNoticedWithinSecondsAndAStopLeavesTheCarrierStill)
{
    ASSERT_TRUE(online);
    ASSERT_TRUE(StartMove(link, 6000).started);
    clock.advance(200);
    // The controller goes silent 200 ms into a 6000-count move. The wait must report no answer
    // instead of a time-out, and long before its 60 s limit.
    sim().setFaults({.silent = true});
    const qint64 start = clock.nowMs();
    const MotionEnd end = WaitForMotionEnd(link, 60000);
    EXPECT_FALSE(end.answered);
    EXPECT_FALSE(end.timedOut);
    EXPECT_LT(clock.nowMs() - start, 5000) << "noticed within seconds, not at the 60 s time-out";

    // The link's cancel flag ends the wait; the stop that follows leaves the carrier still.
    sim().setFaults({});
    ASSERT_TRUE(StartMove(link, 0).started);
    clock.advance(200);
    link.CancelRequested = true;
    EXPECT_TRUE(WaitForMotionEnd(link, 60000).cancelled);
    // StopAndSettle reports whether the stop was acknowledged, whether the carrier is still, and
    // where it stopped. The simulator's position 500 ms later must lie within 10 counts of that
    // report and then stay put.
    const StopResult stop = StopAndSettle(link);
    EXPECT_TRUE(link.CancelRequested) << "the flag is left as it was for the caller";
    EXPECT_TRUE(stop.acknowledged);
    EXPECT_TRUE(stop.still);
    ASSERT_TRUE(stop.actual);
    clock.advance(500);
    const qint32 settled = sim().actualPosition();
    EXPECT_NEAR(settled, *stop.actual, 10) << "where the stop said";
    clock.advance(500);
    EXPECT_EQ(sim().actualPosition(), settled);
    EXPECT_GT(settled, 100) << "stopped short of the target";
}

TEST_F(OnSim, FaultHistoryMostRecentFirstAndCleared)
{
    ASSERT_TRUE(online);
    // addFault takes a code and a program number. The newest entry, fault 5 at program 2, is
    // listed first, and r.faults holds the same texts without the program part.
    sim().device().state.addFault(u'4', u'1');
    sim().device().state.addFault(u'5', u'2');
    const FaultHistoryResult r = ReadFaultHistory(link);
    ASSERT_TRUE(r.available);
    EXPECT_EQ(r.lines, (QStringList{"05-Forward position limit at program #2", "04-Reverse position limit at program #1"}));
    EXPECT_EQ(r.faults.value(0), "05-Forward position limit");
    ASSERT_TRUE(ClearFaultHistory(link));
    // Clearing writes all 16 codes back to 0, after which nothing is listed.
    EXPECT_EQ(sim().faultCodes(), QString(16, u'0'));
    EXPECT_TRUE(ReadFaultHistory(link).lines.isEmpty());
}

TEST_F(OnSim, FaultsOfManualMovesAreFoundAgainAsTheHistoryShifts)
{
    ASSERT_TRUE(online);
    // noteManualFault records the newest entry, fault 3, as the manual move's. Later reads can
    // then tell it apart from program 1's faults, even though both name program 1.
    CarrierKnowledge known;
    sim().device().state.addFault(u'4', u'1');
    sim().device().state.addFault(u'3', u'1');  // in a manual move, with program 1 in RAM
    known.noteManualFault(ReadFaultHistory(link));

    // Each later fault moves it one entry back; the program's own faults keep their program.
    struct Step {
        QChar fault;
        QStringList listed;
    };
    const Step steps[] = {
        {u'0', {"03-Position fault during a manual move", "04-Reverse position limit at program #1"}},
        {u'2', {"02-Brake current fault at program #1", "03-Position fault during a manual move",
                "04-Reverse position limit at program #1"}},
        {u'3', {"03-Position fault at program #1", "02-Brake current fault at program #1",
                "03-Position fault during a manual move", "04-Reverse position limit at program #1"}},
    };
    // A step with fault 0 adds nothing and only reads again. Each later fault pushes the
    // remembered entry one place back, and it must still be found there.
    for (const Step& step : steps) {
        if (step.fault != u'0')
            sim().device().state.addFault(step.fault, u'1');
        const FaultHistoryResult r = ReadFaultHistory(link);
        EXPECT_EQ(decodeFaultHistory(r.reply, true, known.manualEntries(r)), step.listed);
    }

    // Pushed out of the 16 entries, or the log cleared: no longer told as a manual move's.
    for (int i = 0; i < 16; ++i)
        sim().device().state.addFault(u'2', u'1');
    // Sixteen newer faults fill the whole history, so the remembered entry is gone. After a clear,
    // a new fault in the newest place must not be mistaken for it either.
    EXPECT_TRUE(known.manualEntries(ReadFaultHistory(link)).isEmpty());
    known.noteManualFault(ReadFaultHistory(link));
    ASSERT_TRUE(ClearFaultHistory(link));
    sim().device().state.addFault(u'2', u'1');
    EXPECT_TRUE(known.manualEntries(ReadFaultHistory(link)).isEmpty());
}

TEST_F(OnSim, ResetRestartsAndMonitoringGoesOn)
{
    ASSERT_TRUE(online);
    ASSERT_TRUE(StartHoming(link, 0).started);
    WaitForMotionEnd(link, 30000);
    ASSERT_TRUE(sim().statusWord() & sim::Homed);
    // Output 1 is switched on first, so the reset's clearing of outputs can be seen.
    link.WriteCommand(QStringLiteral("n1"));
    link.ReceiveResponse();
    ASSERT_TRUE(ResetController(link));
    EXPECT_FALSE(sim().statusWord() & sim::Homed) << "homing is lost";
    EXPECT_EQ(sim().outputs(), 0);
    const MonitorSample s = MonitorTick(link, true);
    EXPECT_TRUE(s.ok) << "the banner did not pass for a reply: " << s.error.toStdString();
}

TEST_F(OnSim, DefinePositionZero)
{
    ASSERT_TRUE(online);
    ASSERT_TRUE(StartMove(link, 1500).started);
    WaitForMotionEnd(link, 10000);
    ASSERT_GT(sim().actualPosition(), 1000);
    // The carrier is first moved past 1000 counts. After DefinePositionZero and 200 ms, the actual
    // position reads near zero, and the RAM program is the three lines DP0, ST and EN.
    ASSERT_TRUE(DefinePositionZero(link));
    clock.advance(200);
    EXPECT_NEAR(sim().actualPosition(), 0, 10);
    EXPECT_EQ(sim().ramProgram().remove(u'\n'), "DP0\rST\rEN\r") << "the program in RAM was replaced";
}

TEST_F(OnSim, SilentControllerFailsTheTick)
{
    ASSERT_TRUE(online);
    sim().setFaults({.silent = true});
    const MonitorSample s = MonitorTick(link, true);
    EXPECT_FALSE(s.ok);
    EXPECT_FALSE(s.error.isEmpty());
    // With the port marked as disconnected, the tick reports not connected.
    link.PortConnected = false;
    EXPECT_FALSE(MonitorTick(link, true).connected);
}
