/*
 * Checks CheckSyntax against programs built row by row in a ProgramDocument. It covers each error
 * message on the smallest program that raises it, programs that must pass, which jumps into and
 * out of loops are refused, how the mode argument chooses between an error log, a message box and
 * silence, and the LineMap table from program rows to generated lines. The fixture's put, loop and
 * jump helpers write straight into doc.Lines, and table-driven tests call ClearProgram before each
 * case so no rows carry over. ScriptedPrompter records every message box, so tests can assert that
 * modes 2 and 0 show none for ordinary errors.
 */
#include "program/syntaxcheck.h"
#include "link/prompter.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <functional>

using namespace kelvanta;

namespace {

// The prompter and clipboard are declared before doc because members are built in declaration
// order and doc's constructor takes both.
struct SyntaxCheckTest : ::testing::Test {
    ScriptedPrompter prompter;
    LineClipboard clipboard;
    ProgramDocument doc{prompter, clipboard};

    // Replaces the whole row, so fields left out of line take their defaults and nothing of an
    // earlier put on that row survives.
    void put(int row, const ProgramLine& line) { doc.Lines[row] = line; }
    // Opens a loop on begin with a count of 2 and closes it on end. RE with Data 0 is what the
    // check treats as End Loop, while RE with Data 54 passes as an end of subroutine even with no
    // loop open.
    void loop(int begin, int end)
    {
        put(begin, {.command = "RP", .Data = 2});
        put(end, {.command = "RE", .Data = 0});
    }
    // Writes a jump on row to target, and only FI gets the condition "0". With program set,
    // JumpProgram makes LineNum a program number, which the passing cases show is not judged as a
    // row inside or outside a loop.
    void jump(int row, int target, const char* command = "GT", bool program = false)
    {
        put(row, {.command = command, .LineNum = target, .condition = command == QLatin1String("FI") ? "0" : "",
                  .Output = 1, .JumpProgram = program});
    }
    // Mode 2 gathers every error into errorLog and, for ordinary errors, shows no message.
    QStringList log() { return CheckSyntax(doc, 2).errorLog; }
};

// A passing mode-2 check returns this as the only entry of errorLog.
const QString NoErrors = QStringLiteral("No errors found.");

// The row named is the one holding the jump, not its target.
QString intoLoop(int row)
{
    return QStringLiteral("Line %1 branches inside a loop. You can only branch to the start of the loop.").arg(row);
}

}  // namespace

TEST_F(SyntaxCheckTest, EachErrorWithItsSmallestProgram)
{
    // what labels the case in failure output through SCOPED_TRACE, build writes its rows, and log
    // is the whole errorLog expected, in order.
    struct Case {
        const char* what;
        std::function<void(SyntaxCheckTest&)> build;
        QStringList log;
    };
    const Case cases[] = {
        {"seventeen nested loops",
         [](SyntaxCheckTest& t) {
             // Seventeen RP rows nested inside each other. The check names row 17, the first
             // opening past the limit of 16, and says nothing of the 17 RE rows that close them.
             for (int row = 1; row <= 17; ++row)
                 t.put(row, {.command = "RP", .Data = 2});
             for (int row = 18; row <= 34; ++row)
                 t.put(row, {.command = "RE", .Data = 0});
         },
         {"Line 17 exceeds the maximum number of nested loops (16 maximum)."}},
        {"end of loop first",
         [](SyntaxCheckTest& t) { t.put(1, {.command = "RE", .Data = 0}); },
         {"Line 1 has an End Loop, without a corresponding Begin Loop."}},
        {"three loops left open",
         [](SyntaxCheckTest& t) {
             // With no RE at all, the open loops are reported once, as a count after the scan,
             // with no line number.
             for (int row = 1; row <= 3; ++row)
                 t.put(row, {.command = "RP", .Data = 2});
         },
         {"There are 3 Begin Loop commands without corresponding End Loops."}},
        {"one loop left open",
         [](SyntaxCheckTest& t) { t.put(4, {.command = "RP", .Data = "\\8000h"}); },
         {"There is 1 Begin Loop command without a corresponding End Loop."}},
        {"auto start after the first row",
         [](SyntaxCheckTest& t) { t.put(2, {.command = "AU"}); },
         {"Line 2 has an Auto command, and it's not the first line of the program."}},
        {"jump to itself",
         [](SyntaxCheckTest& t) { t.jump(7, 7); },
         {"Line 7 Goto command points to itself."}},
        {"comparison jump to itself",
         [](SyntaxCheckTest& t) {
             // A comparison jump, with its variable, setting and condition, still counts as a
             // Goto. Its LineNum is text here and names its own row 5.
             t.put(5, {.command = "GT", .Setting = "8000h", .LineNum = "5", .condition = "0000001000000101",
                       .VariableUsed = "8001h"});
         },
         {"Line 5 Goto command points to itself."}},
        {"jump into a loop from before it",
         [](SyntaxCheckTest& t) {
             // Row 4 lies inside the loop on rows 3 to 5 but is not its RP row, so the jump from
             // row 1 is refused.
             t.jump(1, 4);
             t.loop(3, 5);
         },
         {intoLoop(1)}},
        {"jump onto the end of a loop from after it",
         [](SyntaxCheckTest& t) {
             // Row 3 is the loop's RE row. Jumping to it from row 6, outside the loop, is refused,
             // whereas a jump to the RE row from inside the same loop passes.
             t.loop(1, 3);
             t.jump(6, 3, "FI");
         },
         {intoLoop(6)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing first keeps rows of the previous case from changing this one.
        doc.ClearProgram();
        c.build(*this);
        const SyntaxCheckResult r = CheckSyntax(doc, 2);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.errorLog, c.log);
    }
    // No case raised a message box in mode 2.
    EXPECT_TRUE(prompter.messages.isEmpty());
}

TEST_F(SyntaxCheckTest, SoundProgramsPass)
{
    struct Case {
        const char* what;
        std::function<void(SyntaxCheckTest&)> build;
    };
    const Case cases[] = {
        {"empty program", [](SyntaxCheckTest&) {}},
        {"sixteen nested loops",
         [](SyntaxCheckTest& t) {
             // Exactly sixteen levels is the deepest nesting that passes.
             for (int row = 1; row <= 16; ++row)
                 t.put(row, {.command = "RP", .Data = 2});
             for (int row = 17; row <= 32; ++row)
                 t.put(row, {.command = "RE", .Data = 0});
         }},
        {"end of subroutine first", [](SyntaxCheckTest& t) { t.put(1, {.command = "RE", .Data = 54}); }},
        {"loaded end of subroutine", [](SyntaxCheckTest& t) { t.put(1, {.command = "RE", .Data = "54"}); }},
        {"auto start on the first row", [](SyntaxCheckTest& t) { t.put(1, {.command = "AU"}); }},
        {"jump to the program of the same number", [](SyntaxCheckTest& t) { t.jump(7, 7, "GT", true); }},
        {"input jump to itself waits for the input", [](SyntaxCheckTest& t) { t.jump(7, 7, "FI"); }},
        {"jump to the beginning of a loop",
         [](SyntaxCheckTest& t) {
             // Row 2 is the loop's RP row, the one place a jump from outside may land.
             t.loop(2, 4);
             t.jump(6, 2);
         }},
        {"jumps inside the same loop, its end included",
         [](SyntaxCheckTest& t) {
             // Inside one loop any row may be a target, the RE row 6 included.
             t.loop(1, 6);
             t.jump(2, 5, "FI");
             t.jump(3, 6, "FI");
             t.jump(4, 2);
         }},
        {"jump from an inner loop into the outer loop",
         [](SyntaxCheckTest& t) {
             // Row 2 is in the outer loop only, and the inner loop spans rows 3 to 6. Jumps from
             // the inner loop to row 2 and to row 7 both land in the enclosing loop's body and
             // pass.
             t.loop(1, 8);
             t.put(2, {.command = "ST"});
             t.loop(3, 6);
             t.jump(4, 2, "FI");
             t.jump(5, 7, "FI");
         }},
        {"jump out of a loop", [](SyntaxCheckTest& t) {
             // Row 5 is after the loop, so the jump from row 2 leaves it and passes.
             t.loop(1, 3);
             t.jump(2, 5, "FI");
         }},
        {"program jump whose number is a row inside a loop",
         [](SyntaxCheckTest& t) {
             // Target 3 lies within the loop on rows 2 to 5, but as a program number it is not
             // checked against loops.
             t.loop(2, 5);
             t.jump(8, 3, "FI", true);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        doc.ClearProgram();
        c.build(*this);
        const SyntaxCheckResult r = CheckSyntax(doc, 2);
        // Each passing case gives ok and the single NoErrors entry.
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.errorLog, QStringList{NoErrors});
    }
    EXPECT_TRUE(prompter.messages.isEmpty());
}

TEST_F(SyntaxCheckTest, JumpsBetweenLoopsAndIntoInnerLoopsAreRefused)
{
    // Rows 1 to 4 form one loop and rows 6 to 13 another, with an inner loop on rows 10 to 12. Row
    // 7 is in the outer body and row 11 in the inner body.
    loop(1, 4);
    jump(2, 7, "FI");  // into the body of the next loop
    loop(6, 13);
    jump(8, 11);       // from the outer body into the inner loop
    loop(10, 12);
    jump(11, 7);       // from the inner loop back into the outer body: allowed
    // Only the jumps on rows 2 and 8 are reported, in row order.
    EXPECT_EQ(log(), (QStringList{intoLoop(2), intoLoop(8)}));
}

TEST_F(SyntaxCheckTest, ModesReportDifferently)
{
    // Three faults: an End Loop with no loop on row 3, a self-jump on row 9, and an Auto command
    // on row 12.
    put(3, {.command = "RE", .Data = 0});
    jump(9, 9);
    put(12, {.command = "AU"});

    const SyntaxCheckResult all = CheckSyntax(doc, 2);
    EXPECT_FALSE(all.ok);
    // The log is not in row order: the End Loop and Auto errors come before the Goto error.
    EXPECT_EQ(all.errorLog, (QStringList{"Line 3 has an End Loop, without a corresponding Begin Loop.",
                                         "Line 12 has an Auto command, and it's not the first line of the program.",
                                         "Line 9 Goto command points to itself."}));
    EXPECT_TRUE(prompter.messages.isEmpty());

    // Mode 1 fills no log and shows only the first error, row 3's, as a single message box.
    const SyntaxCheckResult first = CheckSyntax(doc, 1);
    EXPECT_FALSE(first.ok);
    EXPECT_TRUE(first.errorLog.isEmpty());
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].text, "Line 3 has an End Loop, without a corresponding Begin Loop.");
    EXPECT_EQ(prompter.messages[0].icon, Icon::Exclamation);
    EXPECT_EQ(prompter.messages[0].buttons, Buttons::OK);
    EXPECT_EQ(prompter.messages[0].title, "Error in program");

    // Mode 0 neither logs nor shows anything, yet still returns ok false.
    const SyntaxCheckResult quiet = CheckSyntax(doc, 0);
    EXPECT_FALSE(quiet.ok);
    EXPECT_TRUE(quiet.errorLog.isEmpty());
    EXPECT_EQ(prompter.messages.size(), 1);

    // The table source generation needs does not depend on the verdict.
    EXPECT_EQ(quiet.LineMap, all.LineMap);
    // Replacing the three faulty rows leaves LineMap as it was, so each new row writes as many
    // generated lines as the one it replaces.
    put(3, {.command = "ST"});
    jump(9, 1);
    put(12, {.command = "ST"});
    EXPECT_EQ(CheckSyntax(doc, 0).LineMap, quiet.LineMap);
    // The repaired program passes mode 1 without another message.
    EXPECT_TRUE(CheckSyntax(doc, 1).ok);
    EXPECT_EQ(prompter.messages.size(), 1);
}

TEST_F(SyntaxCheckTest, AJumpToARowThatDoesNotExistStopsTheCheck)
{
    // Row 1 gives an ordinary error, while row 4 jumps to row 150, a target the check cannot
    // resolve.
    put(1, {.command = "RE", .Data = 0});
    jump(4, 150);
    const SyntaxCheckResult r = CheckSyntax(doc, 2);
    EXPECT_FALSE(r.ok);
    // The error found before the bad target stays in the log, and the failure itself is shown as a
    // message even in mode 2.
    EXPECT_EQ(r.errorLog, QStringList{"Line 1 has an End Loop, without a corresponding Begin Loop."});
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages[0].text.startsWith("Unexpected error while checking program syntax: "));
    EXPECT_EQ(prompter.messages[0].buttons, Buttons::OK);

    // Generation asks only for the table and gets it, without a message.
    const SyntaxCheckResult quiet = CheckSyntax(doc, 0);
    // Mode 0 reports failure without a message but still fills LineMap.
    EXPECT_FALSE(quiet.ok);
    EXPECT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(quiet.LineMap[5], 4);

    // A LineNum that is not a number also stops the check, and mode 1 shows that as a second
    // message.
    put(4, {.command = "GT", .LineNum = "later"});
    EXPECT_FALSE(CheckSyntax(doc, 1).ok);
    EXPECT_EQ(prompter.messages.size(), 2);
}

TEST_F(SyntaxCheckTest, LineMapOfTheWorkedExample)
{
    put(1, {.command = "FP", .Data = 5.0, .Setting = "0", .Speed = 10.0, .AccelTime = 100, .Deceltime = "100", .Setting2 = 0});
    put(2, {.command = "WT", .Data = 500});
    put(3, {.command = "RP", .Data = "3"});
    put(4, {.command = "FL", .Data = 1.0, .Setting = "1", .Speed = 10.0, .condition = "1", .Output = "2", .AfterDist = 0.5,
            .Setting2 = 0});
    put(5, {.command = "RE", .Data = 0});
    put(6, {.command = "SO", .condition = "1", .Output = 1});
    jump(7, 3);
    put(8, {.command = "EN", .Data = 0});
    const SyntaxCheckResult r = CheckSyntax(doc, 2);
    EXPECT_TRUE(r.ok);
    // Each entry is the generated line where a row starts, so neighbours differ by what the row
    // writes: 0 to 4 for the plain FP, 1 each for WT and RP, 6 to 11 for the FL with one output,
    // then 1 each for RE, SO and GT.
    const int expected[] = {0, 4, 5, 6, 11, 12, 13, 14};
    for (int row = 1; row <= 8; ++row)
        EXPECT_EQ(r.LineMap[row], expected[row - 1]) << "row " << row;
    // Empty rows after the last command all name the closing "EN".
    EXPECT_EQ(r.LineMap[9], 15);
    // Row 101 still has an entry, so the table reaches past a hundred rows.
    EXPECT_EQ(r.LineMap[101], 15);
}

TEST_F(SyntaxCheckTest, LineMapCountsWhatEachRowWrites)
{
    struct Case {
        const char* what;
        ProgramLine line;
        // Generated lines the row writes, found as the difference between the entries of its two
        // neighbouring ST rows.
        int lines;
    };
    const Case cases[] = {
        {"plain move", {.command = "FL", .Setting = "0", .Setting2 = 0}, 4},
        {"move with one output", {.command = "FP", .Setting = "1", .Setting2 = 0}, 5},
        {"move with two outputs", {.command = "FL", .Setting = "1", .Setting2 = 1}, 6},
        {"move with only the second output", {.command = "FP", .Setting = "0", .Setting2 = 1}, 5},
        {"homing", {.command = "HM"}, 2},
        {"feed to sensor", {.command = "FS"}, 2},
        {"empty row before a command", {.command = "CO"}, 1},
        {"comment", {.command = "NO", .Data = "x"}, 1},
        {"row without a command", {.command = ""}, 0},
        // A row generation cannot write and leaves out when the user goes on.
        {"unknown command", {.command = "QQ"}, 0},
        {"invalid row", {.command = "??"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        doc.ClearProgram();
        // The row under test sits between two ST rows. map[2] being 1 shows the first ST writes
        // one line, so map[3] minus 1 is the row's own count; mode 0 asks only for the table.
        put(1, {.command = "ST"});
        put(2, c.line);
        put(3, {.command = "ST"});
        const LineMapTable map = CheckSyntax(doc, 0).LineMap;
        EXPECT_EQ(map[2], 1);
        EXPECT_EQ(map[3], 1 + c.lines);
    }
}
