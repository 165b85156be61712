// What the preview finds in small programs, and how the input script plays the outside world.

#include "preview/previewsupport.h"

#include <functional>

using namespace kelvanta;
using namespace kelvanta::testing;

namespace {

using Kind = PreviewFinding::Kind;
using End = PreviewResult::End;

// Each case is one small program and the one finding the preview must report for it. Rows are
// placed at their numbers, so a number left out is an empty row; JumpToEmptyRow relies on this by
// leaving out row 4. The case also sets how the run must end and a piece of the finding's text.
struct FindingCase {
    const char* name;
    std::vector<std::pair<int, ProgramLine>> rows;
    // May be empty. The test only calls it when set, after the rows are placed and before the run.
    // run() copies the fixture's settings into the options, so a change made here reaches the
    // preview.
    std::function<void(Settings&)> setUp;
    Kind kind;
    int row;
    End end;
    const char* says;  // a piece of the finding's text
};

// A wait row; Data is the wait in milliseconds.
ProgramLine wt(int ms) { return {.command = "WT", .Data = ms}; }
ProgramLine en() { return {.command = "EN", .Data = 0}; }
// JumpProgram false keeps the jump inside this program, so LineNum is a row here and not a program
// number.
ProgramLine gt(int row) { return {.command = "GT", .LineNum = row, .Condition2 = "Goto", .JumpProgram = false}; }

class Findings : public PreviewFixture, public ::testing::WithParamInterface<FindingCase> {};

TEST_P(Findings, AreListedWithTheirRow)
{
    const FindingCase& c = GetParam();
    for (const auto& [row, line] : c.rows)
        put(row, line);
    // The soft-limit cases switch the limits on here. SoftLimitBackward keeps the actuator's
    // reverse limit of 0, so a move of -1 from 0 crosses it on row 1.
    if (c.setUp)
        c.setUp(settings);
    PreviewOptions options;
    // Stops endless programs such as LoopAtTheLimit after 5 s of program time with End::TimeLimit,
    // instead of after the one-minute default.
    options.untilMs = 5000;
    const PreviewResult r = run(options);
    EXPECT_EQ(r.end, c.end) << endText(r).toStdString();
    bool found = false;
    QStringList all;
    for (const PreviewFinding& f : r.findings) {
        all << f.text;
        // The test passes when any one finding matches kind, row and text together. Other findings
        // are allowed, and every text is gathered so a failure can print them all.
        found = found || (f.kind == c.kind && f.row == c.row && f.text.contains(QString::fromUtf8(c.says)));
    }
    EXPECT_TRUE(found) << all.join(" / ").toStdString();
}

// In EndOfStroke the soft limits stay off, so FP 12 on the 10-inch stroke fails at row 2 on the
// end of the stroke itself. In WaitOnInputsClosed, pattern 00000110 under condition A is expected
// to name inputs 2 and 3. Each case's name becomes its test name, so the names must be distinct
// identifiers.
INSTANTIATE_TEST_SUITE_P(
    SmallPrograms, Findings,
    ::testing::Values(
        FindingCase {"RowAfterTheEnd", {{1, PreviewFixture::move("FL", 1.0)}, {2, en()}, {3, wt(100)}, {4, en()}},
                     {}, Kind::NeverReached, 3, End::Finished, "Row 3 is never reached"},
        FindingCase {"SoftLimit", {{1, PreviewFixture::move("FP", 6.0)}, {2, en()}},
                     [](Settings& s) { s.SoftLimits = true; s.ForwardLimit = 5; }, Kind::SoftLimit, 1, End::Error,
                     "forward software limit"},
        FindingCase {"SoftLimitBackward", {{1, PreviewFixture::move("FL", -1.0)}, {2, en()}},
                     [](Settings& s) { s.SoftLimits = true; }, Kind::SoftLimit, 1, End::Error,
                     "reverse software limit"},
        FindingCase {"EndOfStroke", {{1, PreviewFixture::move("FP", 4.0)}, {2, PreviewFixture::move("FP", 12.0)}, {3, en()}},
                     {}, Kind::EndOfStroke, 2, End::Error, "forward end"},
        FindingCase {"WaitOnAnInput", {{1, wt(50)}, {2, {.command = "WI", .condition = "0", .Output = 3}}, {3, en()}},
                     {}, Kind::WaitsForInput, 2, End::Waiting, "input 3 to close"},
        FindingCase {"WaitOnInputsClosed", {{1, {.command = "WI", .condition = "A", .Output = "00000110"}}, {2, en()}},
                     {}, Kind::WaitsForInput, 1, End::Waiting, "inputs 2, 3 to close"},
        FindingCase {"LoopAtTheLimit", {{1, wt(10)}, {2, wt(10)}, {3, gt(2)}}, {}, Kind::StillRunning, 2,
                     End::TimeLimit, "rows 2 to 3 repeat"},
        FindingCase {"JumpToAnEmptyRow", {{1, wt(10)}, {2, gt(4)}, {3, en()}, {5, en()}}, {}, Kind::JumpToEmptyRow, 2,
                     End::Finished, "jumps to row 4, which is empty"},
        FindingCase {"UnansweredPrompt",
                     {{1, {.command = "MG", .Data = "Parts?", .Setting = "0", .VariableUsed = "802Ah"}}, {2, en()}},
                     {}, Kind::UnansweredPrompt, 1, End::Waiting, "Parts?"}),
    [](const ::testing::TestParamInfo<FindingCase>& info) { return std::string(info.param.name); });

// Out 2 in, wait, back 2 in, and jump to row 1 loop until the 5 s limit. The only finding is
// therefore StillRunning. The cycle time must equal the gap between the first two starts of row 1.
TEST_F(PreviewFixture, AProgramWithoutFaultsHasNoFindingsAndItsCycleTime)
{
    put(1, move("FL", 2.0));
    put(2, wt(500));
    put(3, move("FL", -2.0));
    put(4, gt(1));
    PreviewOptions options;
    options.untilMs = 5000;
    const PreviewResult r = run(options);
    ASSERT_EQ(r.findings.size(), 1);
    EXPECT_EQ(r.findings[0].kind, Kind::StillRunning);
    const QVector<qint64> first = r.startsOf(1);
    ASSERT_GE(first.size(), 3);
    EXPECT_EQ(r.cycleMs, first[1] - first[0]);
    // Two moves of about 0.3 s and the wait.
    EXPECT_GT(r.cycleMs, 1050);
    // Worked bound: each move takes 0.2 s at 10 in/s plus about 0.1 s of ramps, so two moves and
    // the 0.5 s wait come to about 1.1 s, inside 1050 to 1250 ms.
    EXPECT_LT(r.cycleMs, 1250);
}

// Row 1 goes to 3 in, then homing runs backward at 2 in/s into the reverse end. Reaching that end
// is where a homing move stops, not a fault, so no finding is expected and the end position is
// within 2 counts of 0.
TEST_F(PreviewFixture, HomingRunsIntoTheEndWithoutAFinding)
{
    put(1, move("FP", 3.0));
    put(2, {.command = "HM", .Setting = "0", .Speed = 2.0});
    put(3, en());
    const PreviewResult r = run();
    EXPECT_EQ(r.end, End::Finished);
    EXPECT_TRUE(r.findings.isEmpty()) << r.findings.value(0).text.toStdString();
    EXPECT_NEAR(r.samples.last().actual, 0, 2);
}

// Row 1 waits for input 3 to close, which the script does at 2500 ms. Reaching row 2 then opens
// input 3, the condition row 3 waits for. Sample index equals program milliseconds here, and bit
// value 4 is input 3, while bit value 1 is output 1.
TEST_F(PreviewFixture, TheScriptClosesInputsAtTimesAndAtRows)
{
    put(1, {.command = "WI", .condition = "0", .Output = 3});
    put(2, {.command = "SO", .condition = "1", .Output = 1});
    put(3, {.command = "WI", .condition = "1", .Output = 3});
    put(4, {.command = "SO", .condition = "0", .Output = 1});
    put(5, en());
    PreviewOptions options;
    // The two script lines are separated by a newline; the first acts at a time and the second at
    // a row.
    options.script = parseInputScript(QStringLiteral("at 2.5 s close input 3\nwhen row 2 is reached open input 3\n")).script;
    const PreviewResult r = run(options);
    EXPECT_TRUE(r.findings.isEmpty()) << r.findings.value(0).text.toStdString();
    ASSERT_EQ(r.end, End::Finished);
    ASSERT_EQ(r.startsOf(2).size(), 1);
    EXPECT_EQ(r.startsOf(2)[0], 2500);
    // The input opens in the millisecond after row 2; row 3 waits for it that long.
    EXPECT_EQ(r.startsOf(4)[0], 2501);
    EXPECT_EQ(r.samples[2499].inputs & 4, 0);
    EXPECT_EQ(r.samples[2500].inputs & 4, 4);
    EXPECT_EQ(r.samples[2501].outputs & 1, 1);  // row 2 ran in the millisecond from 2500
    EXPECT_EQ(r.samples.last().outputs & 1, 0);
}

// Row 1 is a plain message because it has no variable (-1). Row 2 is a prompt into 8000h. The
// script's answer of 2.5 is what row 3 then moves by, so the run ends near countsOf(2.5).
TEST_F(PreviewFixture, TheScriptAnswersPromptsAndTheMessagesAreKept)
{
    put(1, {.command = "MG", .Data = "Ready", .VariableUsed = "-1"});
    put(2, {.command = "MG", .Data = "Distance?", .Setting = "1", .VariableUsed = "8000h"});
    put(3, {.command = "FL", .Data = "\\8000h", .Setting = "0", .Speed = 10.0, .AccelTime = 100, .Deceltime = 100,
            .Setting2 = 0});
    put(4, en());
    PreviewOptions options;
    options.script = parseInputScript(QStringLiteral("answer 2.5 to the prompt of row 2")).script;
    const PreviewResult r = run(options);
    ASSERT_EQ(r.end, End::Finished);
    ASSERT_EQ(r.messages.size(), 2);
    EXPECT_EQ(r.messages[0].text, "Ready");
    EXPECT_FALSE(r.messages[0].prompt);
    EXPECT_EQ(r.messages[1].text, "Distance?");
    EXPECT_TRUE(r.messages[1].prompt);
    EXPECT_EQ(r.messages[1].row, 2);
    EXPECT_NEAR(r.samples.last().actual, countsOf(2.5), 10);
}

TEST_F(PreviewFixture, TheScriptStopsTheRunAtARow)
{
    put(1, wt(200));
    put(2, wt(200));
    put(3, en());
    PreviewOptions options;
    options.script = parseInputScript(QStringLiteral("stop when row 2 is reached")).script;
    const PreviewResult r = run(options);
    EXPECT_EQ(r.end, End::Stopped);
    // Row 1 waits 200 ms, so row 2 is reached at about 200 ms and the stop takes effect in the
    // following millisecond.
    EXPECT_EQ(r.endMs, 201);
}

// --- The script's lines ---

struct ScriptCase {
    const char* line;
    // The expected error may be only a piece of the message; the test checks that the message
    // contains it.
    const char* error;  // "" when the line is read
    // Fields are given in order: kind, milliseconds, row, input, whether it closes, then the
    // answer.
    ScriptEvent event;
};

class ScriptLines : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(ScriptLines, AreReadOrRefusedWithAClearMessage)
{
    const ScriptCase& c = GetParam();
    const ScriptParse p = parseInputScript(QStringLiteral("# a comment\n\n") + QString::fromUtf8(c.line));
    // A non-empty expected error means the line must be refused, with exactly one error and no
    // event kept.
    if (*c.error) {
        ASSERT_EQ(p.errors.size(), 1);
        EXPECT_TRUE(p.errors[0].startsWith("Line 3: ")) << p.errors[0].toStdString();
        EXPECT_TRUE(p.errors[0].contains(QString::fromUtf8(c.error))) << p.errors[0].toStdString();
        EXPECT_TRUE(p.script.events.isEmpty());
        return;
    }
    ASSERT_TRUE(p.ok()) << p.errors.value(0).toStdString();
    ASSERT_EQ(p.script.events.size(), 1);
    ScriptEvent want = c.event;
    // The cases leave line at 0, so the line number is filled in before the whole event is
    // compared.
    want.line = 3;
    EXPECT_EQ(p.script.events[0], want);
    // Written back, the event reads the same.
    EXPECT_EQ(parseInputScript(scriptLine(want)).script.events.value(0).kind, want.kind);
    // The event is written back with scriptLine and read again; it must give the same event, apart
    // from the line number, which is reset to 3 before comparing.
    ScriptEvent again = parseInputScript(scriptLine(want)).script.events.value(0);
    again.line = 3;
    EXPECT_EQ(again, want);
}

using K = ScriptEvent::Kind;
// The accepted lines show that keywords ignore case, that "0.25s" needs no space, that a trailing
// "#" comment is dropped, and that "ms" is read as milliseconds. The refused lines cover input 8
// outside 1 to 7, a negative time, row 0 outside 1 to 100, a non-numeric answer, an unknown verb
// and a line without "at".
INSTANTIATE_TEST_SUITE_P(
    Lines, ScriptLines,
    ::testing::Values(
        ScriptCase {"at 2.5 s close input 3", "", {K::AtTime, 2500, 0, 3, true}},
        ScriptCase {"AT 0.25s OPEN INPUT 7  # late", "", {K::AtTime, 250, 0, 7, false}},
        ScriptCase {"at 40 ms close input 1", "", {K::AtTime, 40, 0, 1, true}},
        ScriptCase {"when row 7 is reached open input 1", "", {K::AtRow, 0, 7, 1, false}},
        ScriptCase {"answer 25 to the prompt of row 4", "", {K::Answer, 0, 4, 0, false, 25}},
        ScriptCase {"answer -0.5 to the prompt of row 100", "", {K::Answer, 0, 100, 0, false, -0.5}},
        ScriptCase {"stop when row 9 is reached", "", {K::StopAtRow, 0, 9, 0, false}},
        ScriptCase {"at 2.5 s close input 8", "the input must be a number from 1 to 7, not \"8\"", {}},
        ScriptCase {"at -1 s close input 2", "the time must not be negative", {}},
        ScriptCase {"when row 0 is reached open input 1", "the row must be a whole number from 1 to 100, not \"0\"", {}},
        ScriptCase {"answer lots to the prompt of row 4", "the answer must be a number, not \"lots\"", {}},
        ScriptCase {"at 2.5 s press input 3", "\"at 2.5 s press input 3\" is not an event", {}},
        ScriptCase {"close input 3", "is not an event", {}}));

TEST(InputScript, KeepsTheLinesItCanReadAndLivesBesideTheProgram)
{
    // Lines may end in CRLF. The line with "x" as its time is refused, but the lines around it are
    // still kept: one error and two events.
    const ScriptParse p = parseInputScript(QStringLiteral("at 1 s close input 1\nat x s close input 2\r\nat 2 s open input 1\r\n"));
    EXPECT_EQ(p.errors.size(), 1);
    EXPECT_EQ(p.script.events.size(), 2);
    // Only the final ".prg" is replaced by ".preview.txt". Earlier dots in the name, as in "a.b",
    // stay, and the script sits in the program's folder.
    EXPECT_EQ(inputScriptPath(QStringLiteral("/work/cell/PICK.prg")), "/work/cell/PICK.preview.txt");
    EXPECT_EQ(inputScriptPath(QStringLiteral("/work/cell/a.b.prg")), "/work/cell/a.b.preview.txt");
}

}  // namespace
