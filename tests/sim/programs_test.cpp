// Programs downloaded as text and run by the controller.

#include "sim/simsupport.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>

using namespace kelvanta;
using namespace kelvanta::test;

namespace {

constexpr quint16 Executing = (1 << 3) | (1 << 4) | (1 << 5) | (1 << 7);
constexpr quint16 ErrorBit = 1 << 9;

TEST(Programs, WorkedExampleRuns)
{
    SimDriver sim;
    EXPECT_EQ(sim.download(WorkedExample), "\n>\n>");  // end of text, then the empty line
    EXPECT_EQ(sim.send("s"), "\n>");
    EXPECT_EQ(sim.send("r"), "\n>");
    sim.c.advance(1);
    EXPECT_NE(sim.status() & Executing, 0);

    // To 5 in (3468 counts), settling in position.
    ASSERT_TRUE(sim.runUntil([&] { return sim.c.actualPosition() > 3000; }, 3000));
    ASSERT_TRUE(sim.runUntil([&] { return sim.c.inPosition() && sim.c.device().interpreter.waiting()
                                                                    == kelvanta::sim::ProgramInterpreter::Wait::Time; },
                             3000));
    EXPECT_NEAR(sim.c.actualPosition(), 3468, 7);
    EXPECT_EQ(sim.c.outputs(), 0);

    // The first loop move switches output 2 after half an inch (347 counts) of its inch.
    ASSERT_TRUE(sim.runUntil([&] { return sim.c.outputs() & 2; }, 3000));
    const int travelled = sim.c.actualPosition() - 3468;
    EXPECT_GE(travelled, 347);
    EXPECT_LT(travelled, 694);
    EXPECT_TRUE(sim.c.device().motion.busy() || !sim.c.inPosition());

    // Output 1 goes high once the loop has run three times: 3468 + 3 x 694 counts.
    ASSERT_TRUE(sim.runUntil([&] { return sim.c.outputs() & 1; }, 10000));
    EXPECT_NEAR(sim.c.actualPosition(), 3468 + 3 * 694, 7);
    EXPECT_NE(sim.status() & Executing, 0);
    EXPECT_EQ(sim.reading("dx"), "PS=0");

    // The jump goes back to the loop; stopping the program halts it without an error.
    sim.c.advance(300);
    EXPECT_EQ(sim.send("q"), "\n>");
    EXPECT_EQ(sim.send("X"), "\n>");
    sim.c.advance(200);
    const quint16 status = sim.status();
    EXPECT_EQ(status & Executing, 0);
    EXPECT_EQ(status & ErrorBit, 0);
}

TEST(Programs, WorkedExampleLeftRunningEndsAtTheForwardLimitInError)
{
    SimDriver sim;
    sim.send("L1");
    sim.download(WorkedExample);
    sim.send("J3");
    sim.send("j3");
    sim.send("r");
    // Second pass: 8 in, then 9, 10 and 11 in: past the forward limit (the stroke).
    ASSERT_TRUE(sim.runUntil([&] { return !sim.c.programRunning(); }, 30000));
    EXPECT_NE(sim.status() & ErrorBit, 0);
    EXPECT_EQ(sim.reading("dQ"), "FH=0000000000000005   PN=0000000000000003");
    // "s" clears the error state; the history stays.
    sim.send("s");
    EXPECT_EQ(sim.status() & ErrorBit, 0);
    EXPECT_EQ(sim.reading("dQ").left(19), "FH=0000000000000005");
}

TEST(Programs, ListingGivesTheRamTextLineByLine)
{
    SimDriver sim;
    sim.download(WorkedExample);
    QByteArray expected = WorkedExample;
    expected.replace("\r", "\r\n");
    EXPECT_EQ(sim.send("l"), "\n" + expected + ">");
    // Stored in location 3, loaded back after the RAM changed.
    sim.send("J3");
    sim.download("ST\rEN\r");
    EXPECT_EQ(sim.send("l"), "\nST\r\nEN\r\n>");
    sim.send("j3");
    EXPECT_EQ(sim.send("l"), "\n" + expected + ">");
    // A running program is not listed.
    sim.send("r");
    sim.c.advance(5);
    EXPECT_EQ(sim.send("l"), "\n Prg running\r\n>");
}

TEST(Programs, WaitsOnInputsAndBranchesOnThem)
{
    SimDriver sim;
    // Wait for input 3 closed; if input 2 is open jump to line 4; else output 1; end.
    sim.download("WI0003\rFI00010002\\0004\rSO00010001\rEN0000\rSO00010002\rEN\r");
    sim.send("r");
    sim.c.advance(50);
    EXPECT_TRUE(sim.c.programRunning());
    EXPECT_NE(sim.status() & (1 << 7), 0);  // waiting
    sim.c.setInput(3, true);
    sim.c.advance(5);
    EXPECT_FALSE(sim.c.programRunning());
    EXPECT_EQ(sim.c.outputs(), 2);  // input 2 is open at power-on: jumped

    sim.send("n0");
    sim.c.setInput(2, true);
    sim.send("r");
    sim.c.advance(5);
    EXPECT_EQ(sim.c.outputs(), 1);
}

TEST(Programs, InputBitPatterns)
{
    SimDriver sim;
    // BYTE: inputs 1 and 3 closed, the rest open (01111010); then selected inputs open.
    sim.download("WI0008007A\rSO00010001\rWI000C0005\rSO00010002\rEN\r");
    sim.send("r");
    sim.c.advance(10);
    EXPECT_EQ(sim.c.outputs(), 0);
    sim.c.setInput(1, true);
    sim.c.setInput(3, true);
    sim.c.advance(10);
    EXPECT_EQ(sim.c.outputs(), 1);
    sim.c.setInput(1, false);
    sim.c.advance(10);
    EXPECT_EQ(sim.c.outputs(), 1);
    sim.c.setInput(3, false);
    sim.c.advance(10);
    EXPECT_EQ(sim.c.outputs(), 3);
}

TEST(Programs, VariablesComparisonsAndMessages)
{
    SimDriver sim;
    // Var 0 = 5; ask var 1 as a plain number; if var 0 < var 1 go to line 5, else output 1.
    sim.download("SC00000005\\8000\rMGHow many?\\A001\rGT8000040" "5\\8001\rSO00010001\rEN0000\rSO00010002\rEN\r");
    sim.send("r");
    sim.c.advance(5);
    ASSERT_TRUE(sim.c.awaitingPrompt());
    EXPECT_EQ(sim.c.promptMessage(), "How many?");
    EXPECT_EQ(sim.c.variableValue(0), 5);
    EXPECT_NE(sim.status() & (1 << 7), 0);
    EXPECT_TRUE(sim.c.answerPrompt(9));
    sim.c.advance(5);
    EXPECT_EQ(sim.c.variableValue(1), 9);
    EXPECT_EQ(sim.c.outputs(), 2);

    // A distance prompt becomes counts: 1 in at the 1-in. bore is 694 counts.
    sim.download("MGWhere?\\8002\rEN\r");
    sim.send("r");
    sim.c.advance(2);
    sim.c.answerPrompt(1.0);
    EXPECT_EQ(sim.c.variableValue(2), 694);
    EXPECT_FALSE(sim.c.answerPrompt(1.0));
}

TEST(Programs, MovesTakeTheirArgumentsFromVariables)
{
    SimDriver sim;
    sim.c.setVariable(3, 2000);   // speed
    sim.c.setVariable(5, 1500);   // target
    sim.c.setVariable(6, 100);    // output distance
    sim.download("SP\\8003\rTA64\rTD64\rFP\\8005\rAD8006\\1801\rSV0080\\8007\rSV0000\\9008\rEN\r");
    sim.send("r");
    ASSERT_TRUE(sim.runUntil([&] { return !sim.c.programRunning(); }, 5000));
    EXPECT_NEAR(sim.c.actualPosition(), 1500, 7);
    EXPECT_EQ(sim.c.outputs(), 1);
    EXPECT_GT(sim.c.variableValue(7), 700);  // 1500 counts at 2000 counts/s take over 0.75 s
    EXPECT_NEAR(sim.c.variableValue(8), 1500, 7);
}

TEST(Programs, CallsReturnAndJumpsToPrograms)
{
    SimDriver sim;
    sim.download("SO00010003\rRE54\r");
    sim.send("J2");
    sim.download("SO00010004\rEN\r");
    sim.send("J4");
    // Call program 2, output 1, jump to program 4.
    sim.download("GT3002\rSO00010001\rGT1004\rSO00010002\rEN\r");
    sim.send("r");
    sim.c.advance(5);
    EXPECT_EQ(sim.c.outputs(), 1 | 4 | 8);
    EXPECT_FALSE(sim.c.programRunning());
    EXPECT_EQ(sim.status() & ErrorBit, 0);
}

TEST(Programs, HomingDefinePositionAndFeedToSensor)
{
    SimDriver sim;
    sim.c.addSensor({4, 4000, true});
    // Home backward, call it 100, feed forward to input 4 closed stopping at deceleration.
    sim.download("SP2000\rHM0\rDP64\rSP1000\rTA64\rTD64\rFS10000004\rSV0000\\9009\rEN\r");
    sim.send("r");
    ASSERT_TRUE(sim.runUntil([&] { return !sim.c.programRunning(); }, 20000));
    EXPECT_EQ(sim.status() & ErrorBit, 0);
    // The sensor closes at 4000 counts; the carrier stops about a deceleration distance
    // (4096 counts/s over 100 ms: 205 counts) beyond it.
    EXPECT_GT(sim.c.actualPosition(), 4000);
    EXPECT_LT(sim.c.actualPosition(), 4400);
    EXPECT_NEAR(sim.c.variableValue(9), sim.c.actualPosition(), 2);
    EXPECT_TRUE(sim.c.inputClosed(4));
}

TEST(Programs, PauseOnInputHoldsTheProgram)
{
    SimDriver sim;
    sim.download("PI00000005\rSP800\rFP1770\rSO00010001\rEN\r");
    sim.send("r");
    sim.c.advance(500);
    sim.c.setInput(5, true);
    sim.c.advance(500);
    EXPECT_EQ(sim.reading("dx"), "PS=1");
    const qint32 held = sim.c.actualPosition();
    sim.c.advance(500);
    EXPECT_NEAR(sim.c.actualPosition(), held, 10);
    EXPECT_LT(held, 6000);
    sim.c.setInput(5, false);
    ASSERT_TRUE(sim.runUntil([&] { return !sim.c.programRunning(); }, 5000));
    EXPECT_EQ(sim.reading("dx"), "PS=0");
    EXPECT_NEAR(sim.c.actualPosition(), 6000, 7);
    EXPECT_EQ(sim.c.outputs(), 1);
}

TEST(Programs, GainsLimitsBandAndTorqueLines)
{
    SimDriver sim;
    sim.download("SS0A021E04\\1111\rSL1\rPR14\rHT20\rEN\r");
    sim.send("r");
    sim.c.advance(5);
    EXPECT_EQ(sim.reading("dP"), "KP=000A\r\n");
    EXPECT_EQ(sim.reading("dt"), "Kt=0004\r\n");
    EXPECT_EQ(hexAt(sim.reading("dm"), 56, 4), 1);
    EXPECT_EQ(sim.reading("dw"), "IB=0014");
    EXPECT_EQ(sim.c.device().motion.holdingTorque(), 0x20);
}

TEST(Programs, AProgramWithoutWaitsCannotHangTheController)
{
    SimDriver sim;
    sim.download("GT0000\rEN\r");
    sim.send("r");
    sim.c.advance(20);
    EXPECT_TRUE(sim.c.programRunning());
    EXPECT_EQ(sim.send("q"), "\n>");
    EXPECT_FALSE(sim.c.programRunning());
}

}  // namespace

namespace {

TEST(Programs, OperationModeThrustPushesToTheEndWithItsTorque)
{
    SimDriver sim;
    sim.download("OM0001006C\\0001\rWT7D0\rEN\r");
    sim.send("r");
    sim.c.advance(1900);
    EXPECT_NEAR(sim.c.actualPosition(), sim.c.registers().stroke, 2);
    const double pushing = sim.c.brakeCurrent();
    EXPECT_GT(pushing, 1000);  // full torque
    // Back to servo mode with a small holding torque.
    sim.download("OM00000010\rEN\r");
    sim.send("x");
    sim.send("r");
    sim.c.advance(200);
    EXPECT_EQ(sim.c.device().motion.holdingTorque(), 0x10);
    EXPECT_LT(sim.c.brakeCurrent(), pushing / 4);
}

}  // namespace

namespace {

// Outputs during a move: an incremental move counts the distance travelled, an absolute move
// switches once the position is passed, and a value equal to the move's own switches at the end.
TEST(Programs, OutputsDuringMovesFollowTheMoveKind)
{
    SimDriver sim;
    sim.download("SP1000\rTA64\rTD64\rFP600\rSP1000\rTA64\rTD64\rFP100\rAD200\\1001\rAD100\\1002\rEN\r");
    sim.send("r");
    ASSERT_TRUE(sim.runUntil([&] { return sim.c.outputs() & 1; }, 5000));
    EXPECT_LE(sim.c.actualPosition(), 0x200);
    EXPECT_GT(sim.c.actualPosition(), 0x100 + 20);
    EXPECT_EQ(sim.c.outputs() & 2, 0);  // not before the move has stopped
    ASSERT_TRUE(sim.runUntil([&] { return sim.c.outputs() & 2; }, 5000));
    EXPECT_TRUE(sim.c.inPosition());
    EXPECT_NEAR(sim.c.actualPosition(), 0x100, 7);

    // Incremental backward: half of 0x400 travelled.
    sim.download("SP1000\rTA64\rTD64\rFLFFFFFC00\rAD200\\0001\rEN\r");
    sim.send("P800");
    sim.send("g");
    sim.c.advance(3000);
    sim.send("r");
    ASSERT_TRUE(sim.runUntil([&] { return !(sim.c.outputs() & 1); }, 5000));
    EXPECT_NEAR(sim.c.actualPosition(), 0x800 - 0x200, 40);
}

}  // namespace

namespace {

TEST(Programs, ADownloadWithoutItsEndIsDroppedAfterFiveSeconds)
{
    SimDriver sim;
    sim.download("ST\rEN\r");
    sim.c.feed("L\rSO00010001\r");
    EXPECT_EQ(sim.send("dk"), "");  // still taken as program text
    sim.c.advance(5000);
    EXPECT_EQ(sim.send("dk"), "\n SK=00001B17\r\n>");
    EXPECT_EQ(sim.send("l"), "\nST\r\nEN\r\n>");
}

}  // namespace

TEST(Programs, PositionsBeyondTheRegisterRangeSaturate)
{
    SimDriver sim;
    sim.send("L0");  // software limits off: only the register's range bounds the moves
    for (const QByteArray& program : {QByteArray("DP7FFFFFFF\rSP1000\rTA64\rTD64\rFL7FFFFFFF\rEN\r"),
                                      QByteArray("DP80000000\rSP1000\rTA64\rTD64\rFL80000000\rEN\r")}) {
        SCOPED_TRACE(program.toStdString());
        sim.send("X");
        sim.download(program);
        sim.send("r");
        sim.runUntil([&] { return !sim.c.programRunning(); }, 5000);
        sim.send("X");
        const qint64 commanded = sim.c.commandedPosition();
        EXPECT_TRUE(commanded == std::numeric_limits<qint32>::max() || commanded == std::numeric_limits<qint32>::min() ||
                    (sim.status() & ErrorBit))
            << commanded;
    }
}

TEST(Programs, ARunningProgramKeepsTheControllerBusy)
{
    SimDriver sim;
    ASSERT_TRUE(sim.runUntil([&] { return sim.c.idle(); }, 2000));  // settled after power-on
    sim.download("WT2710\rEN\r");  // ten seconds of waiting
    sim.send("r");
    for (int second = 0; second < 9; ++second) {
        EXPECT_FALSE(sim.c.idle());  // a server must advance it as time goes
        sim.c.advance(1000);
    }
    EXPECT_TRUE(sim.runUntil([&] { return sim.c.idle(); }, 3000));
    EXPECT_FALSE(sim.c.programRunning());
}
