// The preview against the simulated controller it shares its engine with, and against the
// physics of a move.

#include "preview/previewsupport.h"
#include "setup/settingstransfer.h"
#include "sim/simulatedcontroller.h"

#include <cmath>

using namespace kelvanta;
using namespace kelvanta::testing;

namespace {

using Preview = PreviewFixture;

TEST_F(Preview, TraceMatchesTheSimulatedControllerRunningTheDownloadedProgram)
{
    workedExample();
    PreviewOptions options;
    options.untilMs = 6000;
    const PreviewProgram p = program();
    const PreviewResult r = run(options);
    // The second pass runs into the end of the stroke: both must see the same to the end.
    ASSERT_EQ(r.end, PreviewResult::End::Error);
    ASSERT_GT(r.samples.size(), 3000);

    // The same program downloaded with the same settings and started with "r", one millisecond
    // after another, as the pseudo-terminal simulator and the in-tool port run it.
    SimOptions o;
    o.paced = false;
    SimulatedController c(o);
    downloadTo(c, settings, p);
    c.feed("r\r");
    int worst = 0;
    for (const PreviewSample& s : r.samples) {
        ASSERT_EQ(c.now(), s.timeMs);
        worst = std::max(worst, std::abs(c.actualPosition() - s.actual));
        EXPECT_EQ(c.outputs(), s.outputs) << "at " << s.timeMs << " ms";
        c.advance(1);
    }
    EXPECT_LE(worst, 2);
    EXPECT_FALSE(c.programRunning());
    EXPECT_EQ(c.faultCodes().right(1), "9");
}

TEST_F(Preview, AMoveTakesTheTimeItsDistanceSpeedAndRampsGive)
{
    put(1, move("FL", 2.0));
    put(2, {.command = "WT", .Data = 100});
    put(3, {.command = "EN", .Data = 0});
    const PreviewResult r = run();
    ASSERT_EQ(r.end, PreviewResult::End::Finished);
    // 2 in at 10 in/s with 100 ms ramps: 0.2 s plus half of each ramp, then settling.
    const QVector<qint64> wait = r.startsOf(2);
    ASSERT_EQ(wait.size(), 1);
    EXPECT_GE(wait[0], 280);
    EXPECT_LE(wait[0], 400);
    EXPECT_NEAR(r.samples.last().actual, countsOf(2.0), settings.distanceToCounts(0.01));
    float peak = 0;
    for (const PreviewSample& s : r.samples)
        peak = std::max(peak, std::abs(s.speed));
    EXPECT_NEAR(peak, settings.speedToCounts(10.0), settings.speedToCounts(10.0) * 0.05);
    EXPECT_EQ(rowsInOrder(r, 10), (QVector<int> {1, 2, 3}));
    // The run ends once the last row has run: one pass is the whole run.
    EXPECT_EQ(r.cycleMs, r.endMs);
    EXPECT_GE(r.endMs, wait[0] + 100);
}

TEST_F(Preview, RowsRunInTheOrderOfTheProgramFromTheChosenRow)
{
    workedExample();
    PreviewOptions options;
    options.untilMs = 8000;
    const PreviewResult all = run(options);
    EXPECT_EQ(rowsInOrder(all, 12), (QVector<int> {1, 2, 3, 4, 5, 4, 5, 4, 5, 6, 7, 3}));
    EXPECT_EQ(all.rowAt(0), 1);

    options.startRow = 3;
    const PreviewResult fromThree = run(options);
    EXPECT_EQ(rowsInOrder(fromThree, 4), (QVector<int> {3, 4, 5, 4}));
    EXPECT_EQ(fromThree.rowCounts[1], 0);
    // Rows before the start row are not missed; the end row after the endless loop is.
    QVector<int> never;
    for (const PreviewFinding& f : fromThree.findings)
        if (f.kind == PreviewFinding::Kind::NeverReached)
            never << f.row;
    EXPECT_EQ(never, QVector<int> {8});
}

TEST_F(Preview, TheTimeLimitStopsALoop)
{
    put(1, {.command = "WT", .Data = 100});
    put(2, {.command = "GT", .LineNum = 1, .Condition2 = "Goto", .JumpProgram = false});
    PreviewOptions options;
    options.untilMs = 2000;
    const PreviewResult r = run(options);
    EXPECT_EQ(r.end, PreviewResult::End::TimeLimit);
    EXPECT_EQ(r.endMs, 2000);
    EXPECT_GE(r.rowCounts[1], 19);
    ASSERT_FALSE(r.findings.isEmpty());
    EXPECT_EQ(r.findings.first().kind, PreviewFinding::Kind::StillRunning);
    EXPECT_TRUE(r.findings.first().text.contains("rows 1 to 2 repeat")) << r.findings.first().text.toStdString();
    EXPECT_NEAR(double(r.cycleMs), 100.0, 2.0);
    // Without a limit of its own the preview stops after a minute of program time.
    EXPECT_EQ(run().endMs, 60000);
}

TEST_F(Preview, VariableValuesAndTheSettingsReachTheController)
{
    // A move by a variable's distance at the speed of the settings.
    put(1, {.command = "FL", .Data = "\\8000h", .Setting = "0", .Speed = 5.0, .AccelTime = 100, .Deceltime = 100,
            .Setting2 = 0});
    put(2, {.command = "EN", .Data = 0});
    PreviewOptions options;
    options.variables = {{0, countsOf(3.0)}};
    const PreviewResult r = run(options);
    ASSERT_EQ(r.end, PreviewResult::End::Finished);
    EXPECT_NEAR(r.samples.last().actual, countsOf(3.0), 10);
    float peak = 0;
    for (const PreviewSample& s : r.samples)
        peak = std::max(peak, std::abs(s.speed));
    EXPECT_NEAR(peak, settings.speedToCounts(5.0), settings.speedToCounts(5.0) * 0.05);
}

TEST_F(Preview, TheStoredProgramsTheProgramCallsAreStoredFirst)
{
    // Program 3: wait 0.1 s, output 1 on, back to the caller.
    put(1, {.command = "WT", .Data = 100});
    put(2, {.command = "SO", .condition = "1", .Output = 1});
    put(3, {.command = "RE", .Data = 54});
    put(4, {.command = "EN", .Data = 0});
    const QString three = program().text;
    doc.ClearProgram();
    // Call program 3, output 2 on, end.
    put(1, {.command = "GT", .LineNum = 3, .Condition2 = "Call", .JumpProgram = true});
    put(2, {.command = "SO", .condition = "1", .Output = 2});
    put(3, {.command = "EN", .Data = 0});
    EXPECT_EQ(calledLocations(doc.Lines), QVector<int> {3});

    // A fresh controller holds no program 3.
    const PreviewResult alone = run();
    EXPECT_EQ(alone.end, PreviewResult::End::Error);
    ASSERT_FALSE(alone.findings.isEmpty());
    EXPECT_TRUE(alone.findings.first().text.contains("does not hold")) << alone.findings.first().text.toStdString();

    PreviewOptions options;
    options.storedPrograms = {{3, three}};
    const PreviewResult r = run(options);
    ASSERT_EQ(r.end, PreviewResult::End::Finished) << endText(r).toStdString();
    EXPECT_TRUE(r.findings.isEmpty()) << (r.findings.isEmpty() ? std::string() : r.findings.first().text.toStdString());
    // The called program's lines are not rows of this program: row 2 follows row 1 after them.
    EXPECT_EQ(rowsInOrder(r, 10), (QVector<int> {1, 2, 3}));
    ASSERT_EQ(r.startsOf(2).size(), 1);
    EXPECT_GE(r.startsOf(2)[0], 100);
    EXPECT_EQ(r.samples.last().outputs, 0b0011);
    EXPECT_TRUE(r.setupNote.contains("stored program 3")) << r.setupNote.toStdString();
}

}  // namespace
