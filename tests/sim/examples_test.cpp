// The example program files, downloaded as they are stored and run by the simulated controller.

#include "sim/simsupport.h"
#include "support/qt_printers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace kelvanta;
using namespace kelvanta::test;

namespace {

QByteArray exampleText(const QString& name)
{
    QFile f(QStringLiteral(KELVANTA_SOURCE_DIR "/examples/") + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

constexpr quint16 ErrorBit = 1 << 9;

TEST(Examples, PickAndPlaceRunsABatchOfTenParts)
{
    const QByteArray text = exampleText("pick_and_place.prg");
    ASSERT_FALSE(text.isEmpty());
    SimDriver sim;
    sim.c.setInput(1, true);  // a part is always waiting
    sim.download(text);
    sim.send("s");
    sim.send("r");
    // Each cycle: two moves and two pauses; the batch ends with input 7 open.
    int gripped = 0;
    bool wasOn = false;
    ASSERT_TRUE(sim.runUntil([&] {
        const bool on = sim.c.outputs() & 1;
        if (on && !wasOn)
            ++gripped;
        wasOn = on;
        return !sim.c.programRunning();
    }, 120000));
    EXPECT_EQ(sim.status() & ErrorBit, 0);
    EXPECT_EQ(gripped, 10);
    EXPECT_EQ(sim.reading("dQ").left(19), "FH=0000000000000000");
}

TEST(Examples, VariablesAndCallStepsAsOftenAsTheOperatorSays)
{
    const QByteArray text = exampleText("variables_and_call.prg");
    ASSERT_FALSE(text.isEmpty());
    SimDriver sim;
    sim.download("SO00010003\rEN0054\r");  // program 3: the subroutine it calls
    sim.send("J3");
    sim.download(text);
    sim.send("r");
    ASSERT_TRUE(sim.runUntil([&] { return sim.c.awaitingPrompt(); }, 1000));
    EXPECT_EQ(sim.c.promptMessage(), "Number of steps?");
    sim.c.answerPrompt(3);
    ASSERT_TRUE(sim.runUntil([&] { return !sim.c.programRunning(); }, 20000));
    EXPECT_EQ(sim.status() & ErrorBit, 0);
    EXPECT_EQ(sim.c.variableValue(16), 3);
    EXPECT_NEAR(sim.c.actualPosition(), 3 * 694, 7);
    EXPECT_NEAR(sim.c.variableValue(1), 3 * 694, 7);
    EXPECT_EQ(sim.c.outputs(), 4);  // the subroutine ran
}

}  // namespace
