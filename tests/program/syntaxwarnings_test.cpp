// The warnings of Check Syntax: each names its line, none is an error.
#include "program/programfixture.h"
#include "program/syntaxwarnings.h"

#include <gtest/gtest.h>

using namespace kelvanta;
using kelvanta::testing::ProgramFixture;

namespace {

struct SyntaxWarningsTest : ProgramFixture {
    using ProgramFixture::settings;
    // Runs syntaxWarnings on the document's rows with the fixture's settings, so each test sets
    // settings before calling it.
    QStringList warnings() { return syntaxWarnings(doc.Lines, settings); }
};

}  // namespace

TEST_F(SyntaxWarningsTest, EachWarningNamesItsLine)
{
    // Stroke 0 to 4 in and soft limits 0.5 to 3.5 in, so rows 1 and 2 each cross one bound and row
    // 3, at 2.0, crosses none.
    settings.StrokeLength = 4.0;
    settings.SoftLimits = true;
    settings.ReverseLimit = 0.5;
    settings.ForwardLimit = 3.5;
    put(1, {.command = "FP", .Data = 5.0, .Setting = "0", .Speed = 10.0, .AccelTime = 100, .Deceltime = 100, .Setting2 = 0});
    put(2, {.command = "FP", .Data = 3.75, .Setting = "0", .Speed = 10.0, .AccelTime = 100, .Deceltime = 100, .Setting2 = 0});
    put(3, {.command = "FP", .Data = 2.0, .Setting = "0", .Speed = 10.0, .AccelTime = 100, .Deceltime = 100, .Setting2 = 0});
    // A zero loop count and a zero wait each give a warning without failing the check.
    put(4, {.command = "RP", .Data = 0});
    put(5, {.command = "WT", .Data = 0});
    put(6, {.command = "RE", .Data = 0});
    // A move of -4.5 is judged by its size, 4.5, against the 4.0 stroke.
    put(7, {.command = "FL", .Data = -4.5, .Setting = "0", .Speed = 10.0, .AccelTime = 100, .Deceltime = 100, .Setting2 = 0});
    // Row 20 is empty, so this jump warns, while row 9's target holds a command and does not.
    put(8, {.command = "GT", .LineNum = 20, .Condition2 = "Goto", .JumpProgram = false});
    put(9, {.command = "GT", .LineNum = 3, .Condition2 = "Goto", .JumpProgram = false});  // a row with a command
    put(10, {.command = "WT", .Data = "\\8006h"});                                          // a variable: not judged
    const QStringList w = warnings();
    // Exactly six warnings, in row order; rows 3, 6, 9 and 10 add none.
    ASSERT_EQ(w.size(), 6) << w.join('\n').toStdString();
    EXPECT_EQ(w[0], "Warning: line 1 moves to 5.000 in, beyond the stroke (0 to 4.000 in).");
    EXPECT_EQ(w[1], "Warning: line 2 moves to 3.750 in, outside the software limits (0.500 in to 3.500 in).");
    EXPECT_EQ(w[2], "Warning: line 4 has a loop count of zero.");
    EXPECT_EQ(w[3], "Warning: line 5 has a wait time of zero.");
    EXPECT_EQ(w[4], "Warning: line 7 moves 4.500 in, more than the stroke of 4.000 in.");
    EXPECT_EQ(w[5], "Warning: line 8 jumps to line 20, which is empty: the program ends there.");

    // They are not errors: the check still passes.
    EXPECT_TRUE(CheckSyntax(doc.Lines, 0, prompter).ok);
}

TEST_F(SyntaxWarningsTest, NoStrokeOrLimitsKnownMeansNoMoveWarnings)
{
    // A zero stroke with soft limits off leaves nothing to judge a move by.
    settings.StrokeLength = 0;
    settings.SoftLimits = false;
    workedExample();
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join('\n').toStdString();
}
