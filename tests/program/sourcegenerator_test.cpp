/*
 * Checks the text that GetSourceCode builds from a program document: one controller line per
 * command, joined by line ends and closed by a bare EN when generation completes. Each test fills
 * rows of the fixture's document with put() or workedExample(), then reads the GeneratedSource:
 * its text, its completed flag, and LineMap, which gives the first controller line (counted from
 * 0) of each row. Questions go through the fixture's scripted prompter. Its queued answers decide
 * whether an unknown command, an unreadable value or an out-of-range jump is let go or stops the
 * generation, and the messages and statuses it records are checked afterwards. Expected texts are
 * compared through shown() with | between controller lines.
 */
#include "program/sourcegenerator.h"
#include "program/sourceuptodate.h"

#include "programfixture.h"

using namespace kelvanta;
using namespace kelvanta::testing;

namespace {

// Runs the generator on the fixture's shared doc, settings and prompter, so answers queued on the
// prompter before a call are the ones that call gets.
struct SourceTest : ProgramFixture {
    GeneratedSource generate() { return GetSourceCode(doc, settings, prompter); }
    QString text() { return generate().text; }
};

}  // namespace

TEST_F(SourceTest, WorkedExampleByteForByte)
{
    workedExample();
    // Cleared first, so the check below shows that a completed generation sets the flag again
    // rather than finding it already set.
    SourceUpToDate() = false;
    const GeneratedSource g = generate();
    EXPECT_TRUE(g.completed);
    EXPECT_TRUE(SourceUpToDate());
    EXPECT_EQ(shown(g.text), "SP1B17|TA64|TD64|FPD8C|WT1F4|RP3|SP1B17|TA64|TD64|FL2B6|AD15B\\1002|RE0|"
                             "SO00010001|GT0005|EN0000|EN|");
    const int expected[] = {0, 4, 5, 6, 11, 12, 13, 14};
    for (int row = 1; row <= 8; ++row)
        EXPECT_EQ(g.LineMap[row], expected[row - 1]) << "row " << row;
    // LastRealRow is the last row that holds a command, here row 8.
    EXPECT_EQ(g.LastRealRow, 8);
    EXPECT_TRUE(prompter.messages.isEmpty());
}

TEST_F(SourceTest, EmptyProgramAndEmptyRows)
{
    // With no rows, the text is only the closing EN.
    EXPECT_EQ(shown(text()), "EN|");
    put(2, {.command = "ST"});
    put(5, {.command = "ST"});
    // Empty rows before the last command keep the later rows on their line numbers; the
    // ones after it give nothing.
    const GeneratedSource g = generate();
    EXPECT_EQ(shown(g.text), "NO\\0|ST|NO\\0|NO\\0|ST|EN|");
    EXPECT_EQ(g.LineMap[5], 4);
}

TEST_F(SourceTest, RowTexts)
{
    // Each case is one row put alone at row 1. text is the expected output without the closing EN
    // that the loop appends.
    struct Case {
        const char* name;
        ProgramLine line;
        const char* text;
    };
    // Numbers are upper-case hex: speed 10.0 gives SP1B17, 100 gives TA64, repeat 12 gives RPC,
    // distance 1.0 gives FL2B6, and -1.0 gives FFFFFD4A, the 32-bit two's complement of 694 (2B6).
    // Binary output strings are packed into hex digits, so 01010101 becomes 55 and 1010 becomes A.
    // A variable written as \8003h appears as \8003. Each line-break character in a comment or
    // message becomes one space. A comparison call with bits 0001001100000101 (1305) is written
    // with word 7305.
    const Case cases[] = {
        {"comment", {.command = "NO", .Data = "hello"}, "NOhello\\0"},
        {"comment with a line break", {.command = "NO", .Data = "two\r\nlines"}, "NOtwo  lines\\0"},
        {"message with a line break", {.command = "MG", .Data = "a\rb", .VariableUsed = "-1"}, "MGa b\\0"},
        {"servo gains", {.command = "SS", .Data = "0A021E04"}, "SS0A021E04\\1111"},
        {"variable speed",
         {.command = "FL", .Data = 1.0, .Setting = "0", .Speed = "\\8003h", .AccelTime = 100, .Deceltime = "100",
          .Setting2 = 0},
         "SP\\8003|TA64|TD64|FL2B6"},
        {"backward move",
         {.command = "FL", .Data = -1.0, .Setting = "0", .Speed = 10.0, .AccelTime = 100, .Deceltime = 100,
          .Setting2 = 0},
         "SP1B17|TA64|TD64|FLFFFFFD4A"},
        {"variable distance and times",
         {.command = "FP", .Data = "\\8001h", .Setting = "0", .Speed = 10.0, .AccelTime = "\\8002h",
          .Deceltime = "\\8004h", .Setting2 = 0},
         "SP1B17|TA\\8002|TD\\8004|FP\\8001"},
        {"only the second output",
         {.command = "FL", .Data = 1.0, .Setting = "0", .Speed = 10.0, .AccelTime = 100, .Deceltime = 100,
          .condition = "1", .Output = 2, .AfterDist = 0.5, .Setting2 = 1, .Condition2 = "0", .Output2 = 3,
          .AfterDist2 = "\\8005h"},
         "SP1B17|TA64|TD64|FL2B6|AD8005\\0803"},
        {"output byte", {.command = "FP", .Data = 2.0, .Setting = "1", .Speed = 10.0, .AccelTime = 100,
                         .Deceltime = 100, .condition = "C", .Output = "1010", .AfterDist = 0.0, .Setting2 = 0},
         "SP1B17|TA64|TD64|FP56B|AD0\\C00A"},
        {"wait of 100.5 ms", {.command = "WT", .Data = 100.5}, "WT64"},
        {"variable wait", {.command = "WT", .Data = "\\8007h"}, "WT\\8007"},
        {"repeat", {.command = "RP", .Data = 12}, "RPC"},
        {"wait input closed", {.command = "WI", .condition = "0", .Output = 3}, "WI0003"},
        {"wait input open", {.command = "WI", .condition = "1", .Output = 3}, "WI00010003"},
        {"wait input bits", {.command = "WI", .condition = "8", .Output = "01010101"}, "WI00080055"},
        {"pause off", {.command = "PI", .condition = "0", .Output = 0}, "PI0000"},
        {"set output byte low", {.command = "SO", .condition = "A", .Output = "0011"}, "SO000A0003"},
        {"jump to row 1", {.command = "GT", .LineNum = 1, .Condition2 = "Goto"}, "GT0000"},
        {"jump to program 5", {.command = "GT", .LineNum = 5, .Condition2 = "Goto", .JumpProgram = true},
         "GT1005"},
        {"call of program 5", {.command = "GT", .LineNum = 5, .Condition2 = "Call", .JumpProgram = true},
         "GT3005"},
        {"branch on input 2 closed to row 1",
         {.command = "FI", .LineNum = 1, .condition = "0", .Output = 2, .Condition2 = "Goto"}, "FI00000002\\0000"},
        {"branch calling program 7",
         {.command = "FI", .LineNum = 7, .condition = "1", .Output = 4, .Condition2 = "Call", .JumpProgram = true},
         "FI30010004\\0007"},
        {"branch to program 7",
         {.command = "FI", .LineNum = 7, .condition = "8", .Output = "00000011", .Condition2 = "Goto",
          .JumpProgram = true},
         "FI10080003\\0007"},
        {"comparison jump to row 1",
         {.command = "GT", .Setting = "8005h", .LineNum = 1, .condition = "0000001100000001",
          .Condition2 = "Goto", .VariableUsed = "8006h"},
         "GT80050300\\8006"},
        {"comparison call of program 5",
         {.command = "GT", .Setting = "8005h", .LineNum = 5, .condition = "0001001100000101",
          .Condition2 = "Call", .JumpProgram = true, .VariableUsed = "8006h"},
         "GT80057305\\8006"},
        {"end of loop", {.command = "RE", .Data = 0}, "RE0"},
        {"end of subroutine read back", {.command = "RE", .Data = "54"}, "RE54"},
        {"end of loop -1", {.command = "RE", .Data = -1}, "RE-1"},
        {"holding torque", {.command = "HT", .Data = 54}, "HT36"},
        {"define position", {.command = "DP", .Data = 1.0}, "DP2B6"},
        {"position band", {.command = "PR", .Data = 0.01}, "PR7"},
        {"stop", {.command = "ST"}, "ST"},
        {"auto", {.command = "AU"}, "AU"},
        {"message", {.command = "MG", .Data = "Hello", .VariableUsed = "-1"}, "MGHello\\0"},
        {"message, plain number", {.command = "MG", .Data = "Hello", .Setting = "0", .VariableUsed = "800Fh"},
         "MGHello\\A00F"},
        {"message, distance", {.command = "MG", .Data = "Hello", .Setting = "1", .VariableUsed = "800Fh"},
         "MGHello\\800F"},
        {"servo mode", {.command = "OM", .Data = 54, .LineNum = 0, .Speed = 0}, "OM00000036"},
        {"thrust mode", {.command = "OM", .Data = 54, .LineNum = 1, .Speed = 1}, "OM00010036\\0001"},
        {"set variable", {.command = "SC", .Data = 10, .VariableUsed = "\\8005h"}, "SC0000000A\\8005"},
        {"set variable to a negative distance", {.command = "SC", .Data = -694, .VariableUsed = "\\9005h"},
         "SCFFFFFD4A\\9005"},
        {"variable from encoder", {.command = "SV", .Data = 0, .VariableUsed = "\\8005h"}, "SV0000\\9005"},
        {"variable from move time", {.command = "SV", .Data = 80, .VariableUsed = "\\8005h"}, "SV0080\\8005"},
        {"software limits", {.command = "SL", .Data = 1}, "SL1"},
        {"end program", {.command = "EN", .Data = 0}, "EN0000"},
        {"return", {.command = "EN", .Data = 84}, "EN0054"},
        {"home", {.command = "HM", .Setting = "1", .Speed = 10.0}, "SP1B17|HM1"},
        {"feed to sensor",
         {.command = "FS", .Data = 1, .Setting = "1", .LineNum = 1, .Speed = 10.0, .condition = "0", .Output = 5},
         "SP1B17|FS10100005"},
        {"feed to sensor backward on bits",
         {.command = "FS", .Data = 0, .Setting = "1", .LineNum = 0, .Speed = 10.0, .condition = "8",
          .Output = "00000101"},
         "SP1B17|FS00080005"},
    };
    // Clearing the document between cases keeps each case's row alone at row 1, so rows left over
    // from earlier cases cannot add lines or shift jumps.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        doc.ClearProgram();
        put(1, c.line);
        EXPECT_EQ(shown(text()), QString::fromLatin1(c.text) + "|EN|");
    }
    // No case may raise a question; any prompt recorded during the loop fails here.
    EXPECT_TRUE(prompter.messages.isEmpty());
}

TEST_F(SourceTest, HalfCountsRoundDownAndTiesToEvenInTimes)
{
    // With half a unit per count, 173.25 is exactly 346.5 counts, and the expected DP15A is 346:
    // the half count is rounded down.
    settings.DistancePerCount = 0.5;
    put(1, {.command = "DP", .Data = 173.25});  // 346.5 counts
    // A wait of 101.5 ms becomes 66, which is 102, the even neighbour. The 100.5 in RowTexts gave
    // 64, which is 100, so waits round ties to even.
    put(2, {.command = "WT", .Data = 101.5});
    EXPECT_EQ(shown(text()), "DP15A|WT66|EN|");
}

TEST_F(SourceTest, RotaryAnglesAreCountsAlready)
{
    // In the rotary edition a DP value is written as counts without conversion: 1024.0 becomes 400
    // hex, which is 1024.
    settings.edition = Edition::Rotary;
    Bore_Select(settings, prompter, "KelvanR.ini");
    put(1, {.command = "DP", .Data = 1024.0});
    EXPECT_EQ(shown(text()), "DP400|EN|");
}

TEST_F(SourceTest, LineMapCountsBothOutputLinesAndSkipsEmptyCommands)
{
    put(1, {.command = "FL", .Data = 1.0, .Setting = "1", .Speed = 1.0, .AccelTime = 1, .Deceltime = 1,
            .condition = "0", .Output = 1, .AfterDist = 0.1, .Setting2 = 1, .Condition2 = "1", .Output2 = 2,
            .AfterDist2 = 0.2});
    put(2, {.command = "FL", .Data = 1.0, .Setting = "0", .Speed = 1.0, .AccelTime = 1, .Deceltime = 1,
            .Setting2 = 1, .Condition2 = "1", .Output2 = 2, .AfterDist2 = 0.2});
    put(3, {.command = ""});
    put(4, {.command = "HM", .Setting = "0", .Speed = 1.0});
    put(5, {.command = "GT", .LineNum = 4});
    const GeneratedSource g = generate();
    EXPECT_EQ(g.LineMap[2], 6);
    EXPECT_EQ(g.LineMap[3], 11);
    EXPECT_EQ(g.LineMap[4], 11);
    EXPECT_EQ(g.LineMap[5], 13);
    // Row 4's homing writes its own speed line, SP2B6, before HM. The jump at row 5 names row 4 by
    // that first line, 11, written as 000B.
    const QStringList lines = controllerLines(g.text);
    EXPECT_EQ(lines.at(11), "SP2B6");
    EXPECT_EQ(lines.at(13), "GT000B");
}

// A call stored with the call marker already in its bits (as a reload gives it) must keep
// its word instead of overflowing to 0000.
TEST_F(SourceTest, ComparisonCallKeepsItsWordWhenTheMarkerIsAlreadySet)
{
    // The bits 0111001100000101 are already 7305 in hex; the expected word stays 7305, the same
    // word the 1305 call in RowTexts produces.
    put(1, {.command = "GT", .Setting = "8005h", .LineNum = 5, .condition = "0111001100000101",
            .Condition2 = "Call", .JumpProgram = true, .VariableUsed = "8006h"});
    EXPECT_EQ(shown(text()), "GT80057305\\8006|EN|");
}

TEST_F(SourceTest, ComparisonJumpFollowsItsTargetRowAndStopsAtLine255)
{
    put(1, {.command = "ST"});
    put(2, {.command = "ST"});
    put(3, {.command = "GT", .Setting = "8005h", .LineNum = 2, .condition = "0000001100000010",
            .Condition2 = "Goto", .VariableUsed = "8006h"});
    doc.SelectRow(1);
    doc.InsertRows();  // the jump now names row 3; its bits still say row 2
    EXPECT_EQ(shown(text()), "NO\\0|ST|ST|GT80050302\\8006|EN|");

    // 63 moves of four lines, then five stops: row 67 is line 255, row 68 line 256.
    doc.ClearProgram();
    for (int r = 1; r <= 63; ++r)
        put(r, {.command = "FL", .Data = 1.0, .Setting = "0", .Speed = 1.0, .AccelTime = 1, .Deceltime = 1,
                .Setting2 = 0});
    for (int r = 64; r <= 68; ++r)
        put(r, {.command = "ST"});
    put(69, {.command = "GT", .Setting = "8005h", .LineNum = 68, .condition = "0000001100000000",
             .VariableUsed = "8006h"});
    put(70, {.command = "GT", .Setting = "8005h", .LineNum = 67, .condition = "0000001100000000",
             .VariableUsed = "8006h"});
    // Yes lets row 69 go, so the line just before the closing EN is row 70's jump.
    prompter.answer(Answer::Yes);
    const QStringList lines = controllerLines(text());
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages[0].text.contains("beyond line 255"));
    EXPECT_EQ(lines.at(lines.size() - 2), "GT800503FF\\8006");
}

TEST_F(SourceTest, UnknownCommandKeptWithYesWritesNothingAndMovesNoJump)
{
    put(1, {.command = "XX"});
    put(2, {.command = "ST"});
    put(3, {.command = "GT", .LineNum = 2});
    prompter.answer(Answer::Yes);
    const GeneratedSource g = generate();
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].text, "Unrecognized command in program line #1\r\rDo you want to continue?");
    EXPECT_EQ(prompter.messages[0].title, "Unrecognized command");
    EXPECT_EQ(prompter.messages[0].icon, Icon::Critical);
    EXPECT_EQ(shown(g.text), "ST|GT0000|EN|");
    EXPECT_TRUE(g.completed);
}

TEST_F(SourceTest, EmptyRowsBeforeRowsThatWriteNothingWriteNothing)
{
    // Only ST is written. Rows 2 and 4 are CO rows that otherwise give NO\0, but each stands
    // before a row that is let go: row 3 as an unknown command and row 5 as a jump to row 200.
    put(1, {.command = "ST"});
    put(2, {.command = "CO"});
    put(3, {.command = "XX"});  // let go: the empty row before it is the last row then
    put(5, {.command = "GT", .LineNum = 200});  // let go as well
    put(4, {.command = "CO"});
    // One Yes for each of the two questions, the unknown command and the jump to row 200.
    prompter.answer(Answer::Yes);
    prompter.answer(Answer::Yes);
    EXPECT_EQ(shown(generate().text), "ST|EN|");
    EXPECT_EQ(prompter.messages.size(), 2);
}

TEST_F(SourceTest, UnknownCommandAnsweredNoStopsTheGeneration)
{
    put(1, {.command = "ST"});
    put(2, {.command = "??"});
    // No at the first question stops everything: the text is empty, completed is false,
    // SourceUpToDate keeps the false set just before, and one status reports the abort.
    prompter.answer(Answer::No);
    SourceUpToDate() = false;
    const GeneratedSource g = generate();
    EXPECT_FALSE(g.completed);
    EXPECT_EQ(g.text, "");
    EXPECT_FALSE(SourceUpToDate());
    ASSERT_EQ(prompter.statuses.size(), 1);
    EXPECT_EQ(prompter.statuses[0].text, "Operation aborted");
    EXPECT_EQ(prompter.statuses[0].kind, StatusKind::Exclamation);
    EXPECT_EQ(prompter.LastAnswer, Answer::No);
}

TEST_F(SourceTest, ValueThatIsNotANumberAsksAndYesSkipsOnlyThatLine)
{
    // A speed of "fast" is not a number, so the row's SP line cannot be built and the generator
    // asks whether to continue.
    put(1, {.command = "FL", .Data = 1.0, .Setting = "0", .Speed = "fast", .AccelTime = 100, .Deceltime = 100,
            .Setting2 = 0});
    put(2, {.command = "GT", .LineNum = 200});
    prompter.answer(Answer::Yes);
    prompter.answer(Answer::Yes);
    const GeneratedSource g = generate();
    ASSERT_EQ(prompter.messages.size(), 2);
    EXPECT_TRUE(prompter.messages[0].text.startsWith("Unexpected error in while assembling the source code: "));
    EXPECT_TRUE(prompter.messages[0].text.endsWith("\r\rDo you want to continue?"));
    EXPECT_EQ(prompter.messages[0].title, "Error");
    // With Yes, only the SP line is dropped; TA, TD and FL of the same row are still written. The
    // second Yes answers row 2's jump to row 200.
    EXPECT_EQ(shown(g.text), "TA64|TD64|FL2B6|EN|");

    prompter.messages.clear();
    // This run answers No at the first question, so only one message is recorded and no text is
    // returned.
    prompter.answer(Answer::No);
    const GeneratedSource stopped = generate();
    EXPECT_FALSE(stopped.completed);
    EXPECT_EQ(stopped.text, "");
    EXPECT_EQ(prompter.messages.size(), 1);
}
