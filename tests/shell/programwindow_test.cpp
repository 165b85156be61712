/*
 * Drives a real MainWindow's Programming function through a ProgramWindow and checks how the grid,
 * the document and the prompter stay in step. The fixture opens a program, writes three rows into
 * it and gives the grid focus; each test then acts on the grid and reads the results back. Actions
 * come as mouse clicks, keys or direct calls, and results are read from ProgramDocument, the grid
 * model, the shared clipboard or the ScriptedPrompter. Questions are answered ahead of time by
 * queuing Answers on the prompter, and line editors are stubbed by adding entries to
 * lineEditors().
 */
#include "program/program_window.h"
#include "program/programgrid_widget.h"
#include "program/programming_function.h"
#include "shell/main_window.h"
#include "shell/statusbar_widget.h"
#include "shellsupport.h"

#include <QItemSelectionModel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kelvanta;

namespace {

class ProgramWindowTest : public ::testing::Test {
protected:
    // Each UpdateCurLine writes the current row and moves on, so the program ends up as row 1 "WT
    // 100", row 2 "WT 200", row 3 "EN", with empty rows after that. The palette is hidden so that
    // a test can tell when something opens it.
    void SetUp() override
    {
        test::app();
        w = std::make_unique<MainWindow>();
        w->setPrompter(&prompter);
        w->setStartupScanEnabled(false);
        w->resize(1000, 700);
        w->show();
        // Function button 2 is the Programming function; ActiveProgramWindow is only non-null once
        // it has opened a program.
        w->btnFunction_Click(2);
        pw = w->programming().ActiveProgramWindow();
        ASSERT_NE(pw, nullptr);
        ProgramDocument& d = pw->doc();
        d.SelectRow(1);
        d.UpdateCurLine({.command = QStringLiteral("WT"), .Data = 100});
        d.UpdateCurLine({.command = QStringLiteral("WT"), .Data = 200});
        d.UpdateCurLine({.command = QStringLiteral("EN")});
        w->programming().showCommandPalette(false);
        pw->grid()->setFocus();
        QApplication::processEvents();
    }
    // The document was changed in SetUp, and closing a changed program asks whether to save (see
    // the last test), so the close is forced to keep teardown from stopping on that question.
    void TearDown() override
    {
        w->setForceClose(true);
        w.reset();
        // The stub editors capture counters local to a test by reference. Clearing the registry
        // keeps a later test from calling into a finished test's stack.
        lineEditors().clear();
    }
    // Document rows count from 1 and model rows from 0, so rowCentre(5) gives the centre of model
    // row 4 in column 2, the description column.
    QPoint rowCentre(int row)
    {
        QTableView* g = pw->grid();
        return g->visualRect(g->model()->index(row - 1, 2)).center();
    }
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyClick(pw->grid(), Qt::Key(k), mods);
    }

    ScriptedPrompter prompter;
    std::unique_ptr<MainWindow> w;
    ProgramWindow* pw = nullptr;
};

}  // namespace

// The grid always shows 100 rows. Model row 0 shows line number 1, and the accessors that take a
// row number use document numbering: row 1 holds the WT command and row 4 is empty.
TEST_F(ProgramWindowTest, ShowsNumberPictureAndSentence)
{
    ProgramGridModel* m = pw->grid()->gridModel();
    EXPECT_EQ(m->rowCount(), 100);
    EXPECT_EQ(m->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Line"));
    EXPECT_EQ(m->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("/"));
    EXPECT_EQ(m->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral(" Description"));
    EXPECT_EQ(m->data(m->index(0, 0), Qt::DisplayRole).toInt(), 1);
    EXPECT_EQ(m->iconIndex(1), 5);
    EXPECT_TRUE(m->description(1).startsWith(QStringLiteral(" Wait for ")));
    EXPECT_EQ(m->iconIndex(4), 1);
    EXPECT_EQ(m->description(4), QStringLiteral(" "));
    EXPECT_EQ(pw->grid()->selectionBehavior(), QAbstractItemView::SelectRows);
}

// Selecting model rows 2 to 4 in the view must reach the document as rows 3 to 5, with the current
// line taken from Lines at that 1-based row.
TEST_F(ProgramWindowTest, SelectionInTheGridBecomesTheDocumentsSelection)
{
    QTableView* g = pw->grid();
    g->selectionModel()->setCurrentIndex(g->model()->index(2, 0), QItemSelectionModel::ClearAndSelect |
                                                                        QItemSelectionModel::Rows);
    g->selectionModel()->select(QItemSelection(g->model()->index(2, 0), g->model()->index(4, 2)),
                                QItemSelectionModel::ClearAndSelect);
    const ProgramDocument& d = pw->doc();
    EXPECT_EQ(d.SelTop, 3);
    EXPECT_EQ(d.SelBottom, 5);
    EXPECT_EQ(d.NumofSelRows, 3);
    EXPECT_EQ(d.CurrentRow, 3);
    EXPECT_EQ(d.CurrentLine, d.Lines[3]);

    // The program has 100 rows, so 150 lands on row 100, which the view shows as the single
    // selected model row 99.
    pw->SelectRow(150);  // clamped
    EXPECT_EQ(d.SelTop, 100);
    EXPECT_EQ(g->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(g->selectionModel()->selectedRows().first().row(), 99);
}

// A double-click picks what to do from the row's command. An empty row opens the command palette,
// "EN" opens nothing, and a command with a registered line editor calls that editor.
TEST_F(ProgramWindowTest, DoubleClickOpensTheEditorOrThePalette)
{
    QTest::mouseDClick(pw->grid()->viewport(), Qt::LeftButton, {}, rowCentre(5));
    EXPECT_TRUE(w->programming().commandPaletteShown());  // an empty row: the palette

    w->programming().showCommandPalette(false);
    pw->SelectRow(3);  // "EN": nothing
    pw->EditLine();
    EXPECT_FALSE(w->programming().commandPaletteShown());

    int opened = 0;
    lineEditors().insert(QStringLiteral("WT"), [&opened](ProgramWindow&) { ++opened; });
    QTest::mouseDClick(pw->grid()->viewport(), Qt::LeftButton, {}, rowCentre(2));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(pw->doc().CurrentRow, 2);
    // A right double-click reaches the same row but must not call the editor again, so the count
    // stays at 1.
    QTest::mouseDClick(pw->grid()->viewport(), Qt::RightButton, {}, rowCentre(2));
    EXPECT_EQ(opened, 1);  // only the left button edits
}

TEST_F(ProgramWindowTest, ClickHintsInTheStatusBar)
{
    QTest::mouseClick(pw->grid()->viewport(), Qt::LeftButton, {}, rowCentre(1));
    ASSERT_FALSE(prompter.statuses.isEmpty());
    EXPECT_EQ(prompter.statuses.last().text, QStringLiteral("Double click or press Enter to edit line"));
    EXPECT_EQ(prompter.statuses.last().kind, StatusKind::Info);
    pw->doc().setSelection(1, 3);
    // With rows 1 to 3 already selected, a shift-click keeps a multi-row selection, and the hint
    // switches to the one for several lines.
    QTest::mouseClick(pw->grid()->viewport(), Qt::LeftButton, Qt::ShiftModifier, rowCentre(3));
    EXPECT_EQ(prompter.statuses.last().text,
              QStringLiteral("Click right mouse button to view Edit options for multiple lines"));
}

TEST_F(ProgramWindowTest, KeysOfASingleRow)
{
    // The Yes answer is queued before the key because Delete asks first. Deleting row 2 moves the
    // "EN" up into row 2.
    pw->SelectRow(2);
    prompter.answer(Answer::Yes);
    key(Qt::Key_Delete);
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].text, QStringLiteral("Do you want to delete selected lines?"));
    EXPECT_EQ(pw->doc().Lines[2].command, QStringLiteral("EN"));

    pw->SelectRow(1);
    // Insert on row 1 adds an empty row there, which pushes the first WT down to row 2.
    key(Qt::Key_Insert);
    EXPECT_TRUE(pw->doc().Lines[1].isEmpty());
    EXPECT_EQ(pw->doc().Lines[2].command, QStringLiteral("WT"));

    pw->SelectRow(2);
    // Ctrl+Insert copies row 2 (WT 200). Shift+Insert then pastes it over row 1, so rows 1 and 2
    // end up equal.
    key(Qt::Key_Insert, Qt::ControlModifier);  // copy
    pw->SelectRow(1);
    key(Qt::Key_Insert, Qt::ShiftModifier);    // paste
    EXPECT_EQ(pw->doc().Lines[1], pw->doc().Lines[2]);

    int edits = 0;
    lineEditors().insert(QStringLiteral("WT"), [&edits](ProgramWindow&) { ++edits; });
    pw->SelectRow(1);
    key(Qt::Key_Return);
    EXPECT_EQ(edits, 1);
}

// Insert works only on a single row, so the lines must be untouched, while Delete still asks its
// question. The No answer makes it delete nothing.
TEST_F(ProgramWindowTest, InsertDoesNothingWithSeveralRowsButDeleteDoes)
{
    pw->doc().setSelection(1, 2);
    const auto before = pw->doc().Lines;
    key(Qt::Key_Insert);
    EXPECT_EQ(pw->doc().Lines, before);
    prompter.answer(Answer::No);
    key(Qt::Key_Delete);
    EXPECT_EQ(prompter.messages.size(), 1);
}

TEST_F(ProgramWindowTest, CopyAndPasteKeysTakeTheWholeSelection)
{
    // The three copied rows keep their order: clipboard entry 0 is document row 1 and entry 2 is
    // row 3.
    pw->doc().setSelection(1, 3);
    key(Qt::Key_Insert, Qt::ControlModifier);  // copies rows 1 to 3, as Edit, Copy Lines does
    ASSERT_EQ(sharedLineClipboard().rows.size(), 3);
    EXPECT_EQ(sharedLineClipboard().rows[0], pw->doc().Lines[1]);
    EXPECT_EQ(sharedLineClipboard().rows[2], pw->doc().Lines[3]);

    const auto before = pw->doc().Lines;
    pw->doc().setSelection(4, 6);
    // Two answers are queued because pasting over rows that already hold lines asks twice. The
    // snapshot taken before the paste shows rows 1 to 3 now copied onto rows 4 to 6.
    prompter.answer(Answer::Yes);  // overwrite what the selection holds
    prompter.answer(Answer::Yes);
    key(Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(pw->doc().Lines[4], before[1]);
    EXPECT_EQ(pw->doc().Lines[6], before[3]);
}

TEST_F(ProgramWindowTest, RightClickSelectsTheRowThenShowsTheEditMenu)
{
    pw->SelectRow(1);
    bool shown = false;
    int rowWhenShown = 0;
    // The context menu runs its own event loop, so mousePress does not return while the menu is
    // open. The checks therefore run from a timer inside that loop, and closing the menu lets the
    // press return.
    QTimer::singleShot(50, [&] {
        shown = w->editMenu()->isVisible();
        rowWhenShown = pw->doc().CurrentRow;
        ASSERT_FALSE(prompter.statuses.isEmpty());
        EXPECT_EQ(prompter.statuses.last().text, QStringLiteral("Choose action from the menu. Press Escape to exit menu."));
        w->editMenu()->close();
    });
    QTest::mousePress(pw->grid()->viewport(), Qt::RightButton, {}, rowCentre(3));
    EXPECT_TRUE(shown);
    EXPECT_EQ(rowWhenShown, 3);
    EXPECT_EQ(prompter.statuses.last().text, QString());  // taken away when the menu closes
}

// SetUp left unsaved rows, so closing the sub-window asks once. No discards the changes and lets
// the close go ahead, which is why close() returns true.
TEST_F(ProgramWindowTest, ClosingAskesOnlyWhenThereAreChanges)
{
    prompter.answer(Answer::No);
    EXPECT_TRUE(w->programming().subWindowOf(pw)->close());
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].text, QStringLiteral("Do you want to save the changes you made to 'Untitled1'?"));
    EXPECT_EQ(prompter.messages[0].icon, Icon::Information);
    EXPECT_EQ(prompter.messages[0].title, QStringLiteral("Kelvanta 2.1"));
}
