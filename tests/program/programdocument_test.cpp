/*
 * Drives ProgramDocument's row editing through a scripted prompter and a shared line clipboard:
 * storing lines, clearing, deleting, inserting, cutting, copying and pasting, undo and redo, and
 * the saved flag. Each test selects a row or a range first, because the edits act on CurrentRow or
 * on SelTop..SelBottom. Any Yes/No box an edit raises is answered in advance with prompter.answer.
 * GT lines carry a row target in LineNum that must follow its row when rows move, unless
 * JumpProgram marks the number as a program.
 */
#include "program/programdocument.h"
#include "link/prompter.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

using namespace kelvanta;

namespace {

// The prompter and the clipboard are declared before doc, so they exist before the document that
// is handed references to them.
struct DocumentTest : ::testing::Test {
    ScriptedPrompter prompter;
    LineClipboard clipboard;
    ProgramDocument doc{prompter, clipboard};

    // UpdateCurLine writes into the current row and then advances it, so the row must be selected
    // first.
    void put(int row, const ProgramLine& line)
    {
        doc.SelectRow(row);
        doc.UpdateCurLine(line);
    }
    // With program true the target is a program number, which row shifts leave alone.
    void jump(int row, int target, bool program = false)
    {
        put(row, {.command = "GT", .LineNum = target, .JumpProgram = program});
    }
    void select(int top, int bottom) { doc.setSelection(top, bottom); }
    double target(int row) const { return doc.Lines[row].LineNum.toDouble(); }
};

}  // namespace

TEST_F(DocumentTest, UpdateCurLineStoresDefaultsAndMovesOn)
{
    // Fields the line leaves out get defaults: -1 as a number or as the text "-1", false, and an
    // empty VariableUsed.
    doc.SelectRow(4);
    doc.UpdateCurLine({.command = "ST"});
    const ProgramLine& l = doc.Lines[4];
    EXPECT_EQ(l.command, "ST");
    EXPECT_TRUE(l.Data == LineValue(-1));
    EXPECT_EQ(l.Setting, "-1");
    EXPECT_EQ(l.condition, "-1");
    EXPECT_EQ(l.Setting2, -1);
    EXPECT_EQ(l.Condition2, "-1");
    EXPECT_FALSE(l.JumpProgram);
    EXPECT_EQ(l.VariableUsed, "");
    EXPECT_EQ(doc.CurrentRow, 5);
    EXPECT_FALSE(doc.BlankPrg);
    EXPECT_FALSE(doc.Saved);

    // On row 100, the last row, the current row stays put instead of moving past the grid.
    doc.SelectRow(100);
    doc.UpdateCurLine({.command = "ST"});
    EXPECT_EQ(doc.CurrentRow, 100);
}

TEST_F(DocumentTest, ClearLineKeepsTheOtherFields)
{
    put(2, {.command = "FL", .Data = 3.0, .Setting = "1", .Speed = 10.0, .condition = "1", .Output = 2});
    // ClearLine makes the row a CO line and zeroes Data, Setting and Speed, but condition and
    // Output keep their old values.
    doc.ClearLine(2);
    const ProgramLine& l = doc.Lines[2];
    EXPECT_EQ(l.command, "CO");
    EXPECT_TRUE(l.Data == LineValue(0));
    EXPECT_EQ(l.Setting, "0");
    EXPECT_TRUE(l.Speed == LineValue(0));
    EXPECT_EQ(l.condition, "1");
    EXPECT_TRUE(l.Output == LineValue(2));
}

TEST_F(DocumentTest, DeleteShiftsJumpsBeyondTheBlock)
{
    jump(10, 8);
    jump(11, 3);
    select(3, 4);
    prompter.answer(Answer::Yes);
    // Deleting rows 3..4 pulls rows 10 and 11 up to 8 and 9. The jump to 8, beyond the block,
    // becomes 8-2=6, while the jump to 3 keeps its target.
    doc.DeleteRows();
    EXPECT_EQ(doc.Lines[8].command, "GT");
    EXPECT_EQ(target(8), 6);
    EXPECT_EQ(target(9), 3);
    EXPECT_TRUE(doc.Lines[10].isEmpty());
    // The prompter reached through the document holds Yes as its last answer, so the delete did
    // ask before acting.
    EXPECT_EQ(doc.prompter().LastAnswer, Answer::Yes);
}

TEST_F(DocumentTest, InsertShiftsJumpsAtOrAfterTheRow)
{
    jump(20, 5);
    jump(21, 4);
    jump(22, 5, true);
    doc.SelectRow(5);
    // One blank row goes in at 5 and the jumps move to rows 21..23. A target of 5, at the inserted
    // row, becomes 6, and a target of 4 stays.
    doc.InsertRows();
    EXPECT_EQ(target(21), 6);
    EXPECT_EQ(target(22), 4);
    EXPECT_EQ(target(23), 5);  // a program number never moves
    // Row 100 is empty, so nothing is pushed out and no box appears.
    EXPECT_TRUE(prompter.messages.isEmpty());
}

TEST_F(DocumentTest, InsertingSeveralRowsShiftsByTheirCount)
{
    jump(30, 5);
    jump(31, 6);
    jump(32, 7);
    select(5, 6);
    // Inserting two rows at 5..6 moves the jumps from 30..32 to 32..34 and adds two to each
    // target: 5, 6 and 7 become 7, 8 and 9.
    doc.InsertRows();
    EXPECT_EQ(target(32), 7);
    EXPECT_EQ(target(33), 8);
    EXPECT_EQ(target(34), 9);
    EXPECT_TRUE(doc.Lines[5].isEmpty());
    EXPECT_TRUE(doc.Lines[6].isEmpty());
}

TEST_F(DocumentTest, InsertAsksBeforePushingOutTheLastRow)
{
    // Runs once for a one-row insert and once for a two-row insert. Both need confirmation,
    // because row 100 is occupied.
    for (int n : {1, 2}) {
        SCOPED_TRACE(n);
        doc.ClearProgram();
        put(100, {.command = "ST"});
        select(5, 5 + n - 1);
        // Answering No leaves every row, including row 100, as it was.
        prompter.answer(Answer::No);
        doc.InsertRows();
        EXPECT_EQ(doc.Lines[100].command, "ST") << "No keeps the program";
        ASSERT_FALSE(prompter.messages.isEmpty());
        EXPECT_EQ(prompter.messages.last().title, "Insert lines");

        select(5, 5 + n - 1);
        prompter.answer(Answer::Yes);
        doc.InsertRows();
        EXPECT_TRUE(doc.Lines[100].isEmpty());
    }
    // A single-row insert does not follow the answer of an unrelated earlier box.
    doc.ClearProgram();
    put(3, {.command = "ST"});
    // The queued No is taken by the unrelated box. Since row 100 is empty the insert asks nothing,
    // and it must still move row 3 down to 4.
    prompter.answer(Answer::No);
    doc.prompter().message("unrelated", Icon::Question, Buttons::YesNo);
    doc.SelectRow(3);
    doc.InsertRows();
    EXPECT_EQ(doc.Lines[4].command, "ST");
}

TEST_F(DocumentTest, CutEmptiesRowsAndPasteOnRow99AsksThenTruncates)
{
    put(1, {.command = "ST"});
    put(2, {.command = "WT", .Data = 100});
    put(3, {.command = "HM"});
    select(1, 3);
    // Cutting copies the three rows to the clipboard and empties them in place rather than closing
    // the gap.
    doc.CutRows();
    EXPECT_TRUE(doc.Lines[1].isEmpty());
    EXPECT_TRUE(doc.Lines[3].isEmpty());
    EXPECT_EQ(clipboard.rows.size(), 3u);

    doc.SelectRow(99);
    prompter.answer(Answer::Yes);
    // Three rows pasted from row 99 would run past row 100. After Yes to the Paste Cells box only
    // rows 99 and 100 are written, and the third copied row is dropped.
    doc.PasteRows();
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].title, "Paste Cells");
    EXPECT_EQ(doc.Lines[99].command, "ST");
    EXPECT_EQ(doc.Lines[100].command, "WT");
    EXPECT_TRUE(doc.Lines[101].isEmpty());
}

TEST_F(DocumentTest, PasteRefusesAMismatchedSelectionAndKeepsJumpTargets)
{
    jump(1, 40);
    put(2, {.command = "ST"});
    put(3, {.command = "ST"});
    select(1, 3);
    doc.CopyRows();

    // Two selected rows cannot take three copied rows. The paste is refused with a critical box
    // that names the count, and nothing is written.
    select(10, 11);
    doc.PasteRows();
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].icon, Icon::Critical);
    EXPECT_TRUE(prompter.messages[0].text.contains("(i.e. 3 lines)"));
    EXPECT_TRUE(doc.Lines[10].isEmpty());

    // With three rows selected the paste fits. The copied jump keeps its target 40, and the
    // selection ends up over the pasted rows.
    select(10, 12);
    doc.PasteRows();
    EXPECT_EQ(target(10), 40);
    EXPECT_EQ(doc.SelTop, 10);
    EXPECT_EQ(doc.SelBottom, 12);
}

// Paste Inserted puts the copied rows above the selection instead of over it: the rows below
// move down and every jump to a row that moved follows it, pasted jumps as well.
TEST_F(DocumentTest, PasteInsertedMovesTheRowsDownAndKeepsJumpsRight)
{
    put(1, {.command = "ST"});
    jump(2, 5);   // to the wait, which moves
    jump(3, 1);   // above the insert: stays
    put(4, {.command = "HM"});
    put(5, {.command = "WT", .Data = 100});
    jump(6, 3, true);  // a program number: never changed
    select(2, 3);
    doc.CopyRows();

    // Inserting the two copied rows at 4 moves rows 4..6 down to 6..8. The jump to the wait now
    // points at 7, in the original row 2 and in the pasted copy at row 4 alike.
    doc.SelectRow(4);
    doc.PasteInsertedRows();
    EXPECT_TRUE(prompter.messages.isEmpty());
    EXPECT_EQ(doc.Lines[4].command, "GT");  // the pasted rows
    EXPECT_EQ(target(4), 7);                 // the wait is now row 7
    EXPECT_EQ(target(5), 1);
    EXPECT_EQ(doc.Lines[6].command, "HM");   // the old rows, moved down by two
    EXPECT_EQ(doc.Lines[7].command, "WT");
    EXPECT_EQ(target(2), 7);
    EXPECT_EQ(target(3), 1);
    EXPECT_EQ(target(8), 3);
    EXPECT_EQ(doc.SelTop, 4);
    EXPECT_EQ(doc.SelBottom, 5);

    // Rows pushed past row 100 are lost only after a Yes.
    put(100, {.command = "ST"});
    // Pasting two rows at 50 would push rows 99 and 100 past the end. No to the Paste lines box
    // leaves the document untouched.
    doc.SelectRow(50);
    prompter.answer(Answer::No);
    doc.PasteInsertedRows();
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].title, "Paste lines");
    EXPECT_TRUE(doc.Lines[50].isEmpty());
    EXPECT_EQ(doc.Lines[100].command, "ST");
    prompter.answer(Answer::Yes);
    doc.PasteInsertedRows();
    EXPECT_EQ(doc.Lines[50].command, "GT");
    EXPECT_TRUE(doc.Lines[100].isEmpty());
    EXPECT_TRUE(doc.Lines[101].isEmpty());
}

TEST_F(DocumentTest, ClearRowsAsksAndNoKeepsTheRows)
{
    put(1, {.command = "ST"});
    select(1, 1);
    prompter.answer(Answer::No);
    doc.ClearRows();
    EXPECT_EQ(doc.Lines[1].command, "ST");
    prompter.answer(Answer::Yes);
    doc.ClearRows();
    EXPECT_TRUE(doc.Lines[1].isEmpty());
    // Once every row is empty, the redraw marks the program blank.
    doc.UpdateGrid();
    EXPECT_TRUE(doc.BlankPrg);
}

TEST_F(DocumentTest, SelectRowClamps)
{
    doc.SelectRow(0);
    EXPECT_EQ(doc.CurrentRow, 1);
    doc.SelectRow(250);
    EXPECT_EQ(doc.CurrentRow, 100);
    // A reversed range is put in order, and the count includes both ends: 4..7 gives four rows.
    select(7, 4);
    EXPECT_EQ(doc.SelTop, 4);
    EXPECT_EQ(doc.SelBottom, 7);
    EXPECT_EQ(doc.NumofSelRows, 4);
}

TEST_F(DocumentTest, UndoAndRedoWalkThroughASessionOfEdits)
{
    using Rows = std::array<ProgramLine, ProgramDocument::RowCount>;
    // states[i] holds the rows after i edits, and state 0 is the untouched document.
    QList<Rows> states{doc.Lines};
    QList<int> rows{doc.CurrentRow};
    // Takes a snapshot after each edit. Each edit here is expected to be exactly one undo step.
    auto step = [&](const std::function<void()>& edit) {
        edit();
        states << doc.Lines;
        rows << doc.CurrentRow;
    };
    step([&] { put(1, {.command = "ST"}); });
    step([&] { jump(2, 6); });
    step([&] { put(6, {.command = "WT", .Data = 500}); });
    step([&] {
        doc.SelectRow(3);
        doc.InsertRows();  // the jump to 6 becomes a jump to 7
    });
    step([&] {
        select(1, 1);
        doc.CutRows();
    });
    step([&] {
        doc.SelectRow(10);
        doc.PasteRows();
    });
    step([&] {
        prompter.answer(Answer::Yes);
        select(3, 4);
        doc.DeleteRows();
    });
    step([&] {
        prompter.answer(Answer::Yes);
        select(5, 5);
        doc.ClearRows();
    });
    ASSERT_EQ(target(2), 5.0);  // 6 -> 7 by the insert, 5 by the delete of two rows before it
    doc.CopyRows();           // copying changes nothing: no step
    doc.UpdateGrid();         // neither does a redraw

    // Walks back from the last recorded state to state 0, then forward again with redo, comparing
    // the rows against the snapshot at each step.
    for (int i = int(states.size()) - 2; i >= 0; --i) {
        ASSERT_TRUE(doc.canUndo()) << i;
        doc.Undo();
        EXPECT_TRUE(doc.Lines == states[i]) << "after undo to state " << i;
    }
    EXPECT_FALSE(doc.canUndo());
    for (int i = 1; i < states.size(); ++i) {
        ASSERT_TRUE(doc.canRedo()) << i;
        doc.Redo();
        EXPECT_TRUE(doc.Lines == states[i]) << "after redo to state " << i;
    }
    EXPECT_FALSE(doc.canRedo());

    // A new change after undo drops what could be redone.
    doc.Undo();
    put(50, {.command = "ST"});
    EXPECT_FALSE(doc.canRedo());
}

TEST_F(DocumentTest, TheSavedStateFollowsUndo)
{
    put(1, {.command = "ST"});
    EXPECT_FALSE(doc.Saved);
    QList<bool> marks;
    // marks collects each savedChanged signal in order, so the five changes of Saved below should
    // give five entries.
    QObject::connect(&doc, &ProgramDocument::savedChanged, [&](bool saved) { marks << saved; });
    // Saved turns true again whenever undo or redo comes back to the state marked here.
    doc.markSaved();
    EXPECT_TRUE(doc.Saved);
    put(2, {.command = "WT", .Data = 10});
    EXPECT_FALSE(doc.Saved);
    doc.Undo();
    EXPECT_TRUE(doc.Saved);  // back to what was saved
    doc.Undo();
    EXPECT_FALSE(doc.Saved);
    doc.Redo();
    EXPECT_TRUE(doc.Saved);
    EXPECT_EQ(marks, (QList<bool>{true, false, true, false, true}));
    // Storing the same line again changes nothing.
    put(2, doc.Lines[2]);
    EXPECT_TRUE(doc.Saved);
    // markModified clears Saved even though no row changed.
    doc.markModified();
    EXPECT_FALSE(doc.Saved);
}
