/*
 * Holds the 102-row array of a program with its selection, and implements the row edits, the undo
 * history and the saved state on it. Each user edit takes a snapshot first and ends with commit,
 * which records a step only when the rows changed and then works out Saved by comparing the rows
 * with the last saved copy. Views learn of changes only through the signals, and questions and
 * busy notices go through the Prompter. The documents of every window share one clipboard, so rows
 * copied in one program paste into another.
 */
#include "program/programdocument.h"

#include "link/prompter.h"

#include <algorithm>

namespace kelvanta {

LineClipboard& sharedLineClipboard()
{
    static LineClipboard clipboard;
    return clipboard;
}

ProgramDocument::ProgramDocument(Prompter& prompter, LineClipboard& clipboard, QObject* parent)
    : QObject(parent), m_prompter(prompter), m_clipboard(clipboard)
{
    // All rows 0 to 101 start cleared, and that cleared array becomes the saved state, so a new
    // document is Saved.
    for (int row = 0; row < RowCount; ++row)
        ClearLine(row);
    m_savedLines = Lines;
    Saved = true;
    CurrentLine = Lines[1];
}

namespace {
// Past this many steps the oldest undo step is dropped.
constexpr std::size_t MaxUndoSteps = 500;
}

ProgramDocument::Snapshot ProgramDocument::snapshot() const
{
    return Snapshot{Lines, SelTop, SelBottom, CurrentRow};
}

void ProgramDocument::restore(const Snapshot& s)
{
    Lines = s.lines;
    // Rebuilds what UpdateGrid derives, without its busy notice: BlankPrg over rows 1 to 100, a
    // redraw, the selection and the saved state.
    BlankPrg = std::all_of(Lines.begin() + FirstRow, Lines.begin() + LastRow + 1,
                           [](const ProgramLine& l) { return l.isEmpty(); });
    Q_EMIT gridRedrawn(QStringLiteral("Updating"));
    // When the current row was the top, top is passed as current and bottom as far end; otherwise
    // bottom is passed as current and top as far end.
    setSelection(s.top == s.current ? s.top : s.bottom, s.top == s.current ? s.bottom : s.top);
    refreshSaved();
}

void ProgramDocument::commit(const Snapshot& before)
{
    // Selection-only changes are not steps; a real change drops every redo step.
    if (before.lines != Lines) {
        m_undo.push_back(before);
        if (m_undo.size() > MaxUndoSteps)
            m_undo.erase(m_undo.begin());
        m_redo.clear();
        Q_EMIT historyChanged();
    }
    refreshSaved();
}

std::optional<ProgramDocument::Snapshot> ProgramDocument::snapshotIfRecording() const
{
    // While paused no state is taken, so the matching commit does nothing at all, not even
    // refreshSaved.
    if (m_historyPaused)
        return std::nullopt;
    return snapshot();
}

void ProgramDocument::commit(const std::optional<Snapshot>& before)
{
    if (before)
        commit(*before);
}

void ProgramDocument::setHistoryPaused(bool paused)
{
    m_historyPaused = paused;
    if (!paused)
        refreshSaved();
}

void ProgramDocument::refreshSaved()
{
    // m_modified keeps the document unsaved even when the rows match the saved copy; the signal
    // fires only when Saved flips.
    const bool saved = !m_modified && Lines == m_savedLines;
    if (saved == Saved)
        return;
    Saved = saved;
    Q_EMIT savedChanged(saved);
}

void ProgramDocument::Undo()
{
    if (m_undo.empty())
        return;
    // The present state goes to redo before the last undo step is restored, so Redo can return to
    // it.
    m_redo.push_back(snapshot());
    const Snapshot s = m_undo.back();
    m_undo.pop_back();
    restore(s);
    Q_EMIT historyChanged();
}

void ProgramDocument::Redo()
{
    if (m_redo.empty())
        return;
    m_undo.push_back(snapshot());
    const Snapshot s = m_redo.back();
    m_redo.pop_back();
    restore(s);
    Q_EMIT historyChanged();
}

void ProgramDocument::resetHistory()
{
    m_undo.clear();
    m_redo.clear();
    Q_EMIT historyChanged();
}

void ProgramDocument::markSaved()
{
    m_savedLines = Lines;
    m_modified = false;
    // Emitted even when the flag did not change: a caller may have set it by hand.
    Saved = true;
    Q_EMIT savedChanged(true);
}

void ProgramDocument::markModified()
{
    m_modified = true;
    refreshSaved();
}

void ProgramDocument::UpdateCurLine(const ProgramLine& line)
{
    // Rows 0 and 101 lie outside the program, so storing there is refused with a message.
    if (CurrentRow < FirstRow || CurrentRow > LastRow) {
        m_prompter.message(QStringLiteral("Unexpected error in UpdateCurLine :") +
                               QStringLiteral("row %1 does not exist").arg(CurrentRow),
                           Icon::Exclamation);
        return;
    }
    const int row = CurrentRow;
    const std::optional<Snapshot> before = snapshotIfRecording();
    Lines[row] = line;
    SelectRow(row);
    CurrentLine = Lines[row];
    Q_EMIT rowChanged(row);
    // Moves on to the next row; on row 100 the clamp keeps it there.
    SelectRow(row + 1);
    // Only ever clears BlankPrg; storing an empty command leaves it as it was.
    if (!line.command.isEmpty())
        BlankPrg = false;
    commit(before);
}

void ProgramDocument::ClearLine(int row)
{
    // Rows 0 to 101 can be cleared, the two outer rows included; any other index is ignored.
    if (!validRow(row))
        return;
    ProgramLine& l = Lines[row];
    l.command = QStringLiteral("CO");
    l.Data = 0;
    l.LineNum = 0;
    l.Setting = QStringLiteral("0");
    l.AccelTime = 0;
    l.Deceltime = 0;
    l.Speed = 0;
}

void ProgramDocument::ClearProgram()
{
    for (int row = FirstRow; row <= LastRow; ++row)
        ClearLine(row);
    // No history step is recorded and no redraw is made here; only the saved state is worked out
    // again.
    refreshSaved();
}

void ProgramDocument::ClearRows()
{
    if (m_prompter.message(QStringLiteral("Do you want to clear contents of selected lines?"), Icon::Question,
                           Buttons::YesNo, QStringLiteral("Delete lines")) != Answer::Yes)
        return;
    const Snapshot before = snapshot();
    for (int row = SelTop; row <= SelBottom; ++row)
        ClearLine(row);
    // Redrawn before reselecting, since UpdateGrid itself moves the selection to the far end.
    UpdateGrid();
    SelectRow(SelTop);
    commit(before);
}

void ProgramDocument::shiftJumpTargets(int from, int by, bool strictlyAfter)
{
    for (int row = FirstRow; row < RowCount; ++row) {
        ProgramLine& l = Lines[row];
        // Only jumps within this program have a row target; JumpProgram jumps and non-numeric
        // targets are left alone.
        if (!l.isJump() || l.JumpProgram)
            continue;
        bool ok = false;
        const double target = l.LineNum.toDouble(&ok);
        if (!ok)
            continue;
        // strictlyAfter spares a target equal to from: deleting rows 5 to 7 turns a jump to 9 into
        // 6 but leaves jumps to 5, 6 or 7, while inserting at 10 moves a jump to 10 along with its
        // row.
        if (strictlyAfter ? target > from : target >= from)
            l.LineNum = target + by;
    }
}

void ProgramDocument::DeleteRows()
{
    if (m_prompter.message(QStringLiteral("Do you want to delete selected lines?"), Icon::Question, Buttons::YesNo,
                           QStringLiteral("Delete lines")) != Answer::Yes)
        return;
    const Snapshot before = snapshot();
    // With no counted selection one row is still deleted.
    const int n = std::max<int>(NumofSelRows, 1);
    // Rows below move up by n, with the always-empty row 101 copied in: for n of 3, rows up to 98
    // are filled from rows up to 101, then rows 98 to 100 are cleared.
    for (int i = SelTop; i <= RowCount - 1 - n; ++i)
        Lines[i] = Lines[i + n];
    for (int row = RowCount - 1 - n; row <= LastRow; ++row)
        ClearLine(row);
    shiftJumpTargets(SelBottom, -n, true);
    UpdateGrid();
    NumofSelRows = 1;
    SelectRow(SelTop);
    commit(before);
}

bool ProgramDocument::mayPushOut(int from, int n, const QString& title)
{
    // Row 101 is looked at as well as the rows that would be lost.
    const bool used = std::any_of(Lines.begin() + from, Lines.end(), [](const ProgramLine& l) { return !l.isEmpty(); });
    if (!used)
        return true;
    const QString text = QStringLiteral("The last %1 lines of the program are not empty. If you continue, "
                                        "their content will be lost.\r\rDo you want to continue anyway?")
                             .arg(n);
    return m_prompter.message(text, Icon::Question, Buttons::YesNo, title) == Answer::Yes;
}

void ProgramDocument::InsertRows()
{
    // The rows checked are 101-n to 101: inserting 3 looks at rows 98 to 101.
    const int n = std::max<int>(NumofSelRows, 1);
    // Asked for one row as well as for several: a row about to be pushed out is never lost
    // without the user's consent.
    if (!mayPushOut(RowCount - 1 - n, n, QStringLiteral("Insert lines")))
        return;
    const Snapshot before = snapshot();
    // CurrentRow is always the top of the selection; n cleared rows take its place and the rows
    // from there move down by n.
    const int at = CurrentRow;
    for (int j = LastRow; j >= at + n; --j)
        Lines[j] = Lines[j - n];
    for (int row = at; row <= std::min(at + n - 1, LastRow); ++row)
        ClearLine(row);
    // Jumps to the insertion row or later move by n, so each still targets the line it did.
    shiftJumpTargets(at, n, false);
    UpdateGrid();
    commit(before);
}

void ProgramDocument::CutRows()
{
    // Zero means no selection is counted, as after deactivation, so nothing is cut.
    if (NumofSelRows <= 0)
        return;
    // One undo step covers the clear; the clipboard itself is not part of the history.
    const Snapshot before = snapshot();
    CopyRows();
    for (int row = SelTop; row < SelTop + NumofSelRows && row <= LastRow; ++row)
        ClearLine(row);
    UpdateGrid();
    commit(before);
}

void ProgramDocument::CopyRows()
{
    if (NumofSelRows <= 0)
        return;
    // Each copy replaces the clipboard's rows and records no undo step.
    m_clipboard.rows.clear();
    for (int row = SelTop; row < SelTop + NumofSelRows && row <= LastRow; ++row)
        m_clipboard.rows.push_back(Lines[row]);
}

void ProgramDocument::PasteRows()
{
    int n = static_cast<int>(m_clipboard.rows.size());
    // With one row selected the clipboard's rows overwrite from there down: 10 rows at row 95
    // would run past row 100, so after a yes only 6 go into rows 95 to 100.
    if (NumofSelRows <= 1) {
        if (n + SelTop > RowCount - 1) {
            const QString text = QStringLiteral("The number of cells to be pasted is larger than the number of cells "
                                                "available.\r\rDo you want to continue anyway?");
            if (m_prompter.message(text, Icon::Question, Buttons::YesNo, QStringLiteral("Paste Cells")) != Answer::Yes)
                return;
            n = RowCount - 1 - SelTop;
        }
    } else if (n != NumofSelRows) {
        const QString text =
            QStringLiteral("The lines cannot be pasted because number of copied lines and paste lines is not the "
                           "same. Try one of the following:\r\r-Select a single line, and then paste.\r-Select a "
                           "number of lines equal to the number of copied lines(i.e. %1 lines) and then paste")
                .arg(n);
        m_prompter.message(text, Icon::Critical, Buttons::OK, QStringLiteral("Paste lines"));
        return;
    }
    const Snapshot before = snapshot();
    const int top = SelTop;
    const int bottom = SelBottom;
    // Overwrites rows and leaves every jump target as it is, unlike PasteInsertedRows.
    for (int i = 0; i < n; ++i)
        Lines[top + i] = m_clipboard.rows[i];
    UpdateGrid();
    // The selection is put back as it was before the paste, since UpdateGrid collapsed it.
    setSelection(top, bottom);
    commit(before);
}

void ProgramDocument::PasteInsertedRows()
{
    const int at = SelTop;
    // At most the rows from the insertion point to row 100 are pasted; an empty clipboard does
    // nothing.
    const int n = std::min(static_cast<int>(m_clipboard.rows.size()), LastRow - at + 1);
    if (n <= 0)
        return;
    // Checks the rows that end past row 100: 3 rows pasted at row 50 check rows 98 to 101.
    if (!mayPushOut(std::max(at, LastRow - n + 1), n, QStringLiteral("Paste lines")))
        return;
    const Snapshot before = snapshot();
    for (int j = LastRow; j >= at + n; --j)
        Lines[j] = Lines[j - n];
    // Shifted before the pasted rows are written, so only rows already in the program are adjusted
    // here; the pasted jumps are moved below.
    shiftJumpTargets(at, n, false);
    for (int i = 0; i < n; ++i) {
        ProgramLine l = m_clipboard.rows[i];
        bool ok = false;
        const double target = l.LineNum.toDouble(&ok);
        // A pasted jump to the insertion row or later moves by n as well: pasting 2 rows at 10
        // turns a jump to 12 into 14 and leaves one to 5.
        if (l.isJump() && !l.JumpProgram && ok && target >= at)
            l.LineNum = target + n;
        Lines[at + i] = l;
    }
    UpdateGrid();
    setSelection(at, at + n - 1);
    commit(before);
}

void ProgramDocument::SelectRow(int row)
{
    row = std::clamp(row, FirstRow, LastRow);
    setSelection(row, row);
}

void ProgramDocument::setSelection(int currentRow, int farEnd)
{
    currentRow = std::clamp(currentRow, FirstRow, LastRow);
    farEnd = std::clamp(farEnd, FirstRow, LastRow);
    SelTop = std::min(currentRow, farEnd);
    SelBottom = std::max(currentRow, farEnd);
    NumofSelRows = static_cast<qint16>(SelBottom - SelTop + 1);
    m_farEnd = farEnd;
    // The current row is always the top, whichever end the caller passed; the far end is kept for
    // UpdateGrid.
    CurrentRow = SelTop;
    CurrentLine = Lines[SelTop];
    Q_EMIT selectionChanged(SelTop, SelBottom);
}

void ProgramDocument::UpdateGrid(const QString& message)
{
    m_prompter.beginBusy(message);
    BlankPrg = std::all_of(Lines.begin() + FirstRow, Lines.begin() + LastRow + 1,
                           [](const ProgramLine& l) { return l.isEmpty(); });
    Q_EMIT gridRedrawn(message);
    m_prompter.endBusy();
    // After a redraw only the far-end row stays selected, so a multi-row selection collapses to
    // one row.
    SelectRow(m_farEnd);
    refreshSaved();
}

int ProgramDocument::lastUsedRow() const
{
    // Searches from row 100 upward; row 101 is not looked at.
    for (int row = LastRow; row >= FirstRow; --row)
        if (!Lines[row].isEmpty())
            return row;
    return 0;
}

}  // namespace kelvanta
