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
    for (int row = 0; row < RowCount; ++row)
        ClearLine(row);
    Saved = true;
    CurrentLine = Lines[1];
}

void ProgramDocument::UpdateCurLine(const ProgramLine& line)
{
    if (CurrentRow < FirstRow || CurrentRow > LastRow) {
        m_prompter.message(QStringLiteral("Unexpected error in UpdateCurLine :") +
                               QStringLiteral("row %1 does not exist").arg(CurrentRow),
                           Icon::Exclamation);
        return;
    }
    const int row = CurrentRow;
    Lines[row] = line;
    SelectRow(row);
    CurrentLine = Lines[row];
    Q_EMIT rowChanged(row);
    SelectRow(row + 1);
    if (!line.command.isEmpty())
        BlankPrg = false;
    Saved = false;
}

void ProgramDocument::ClearLine(int row)
{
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
    Saved = false;
}

void ProgramDocument::ClearProgram()
{
    for (int row = FirstRow; row <= LastRow; ++row)
        ClearLine(row);
}

void ProgramDocument::ClearRows()
{
    if (m_prompter.message(QStringLiteral("Do you want to clear contents of selected lines?"), Icon::Question,
                           Buttons::YesNo, QStringLiteral("Delete lines")) != Answer::Yes)
        return;
    for (int row = SelTop; row <= SelBottom; ++row)
        ClearLine(row);
    UpdateGrid();
    SelectRow(SelTop);
}

void ProgramDocument::shiftJumpTargets(int from, int by, bool strictlyAfter)
{
    for (int row = FirstRow; row < RowCount; ++row) {
        ProgramLine& l = Lines[row];
        if (!l.isJump() || l.JumpProgram)
            continue;
        bool ok = false;
        const double target = l.LineNum.toDouble(&ok);
        if (!ok)
            continue;
        if (strictlyAfter ? target > from : target >= from)
            l.LineNum = target + by;
    }
}

void ProgramDocument::DeleteRows()
{
    if (m_prompter.message(QStringLiteral("Do you want to delete selected lines?"), Icon::Question, Buttons::YesNo,
                           QStringLiteral("Delete lines")) != Answer::Yes)
        return;
    const int n = std::max<int>(NumofSelRows, 1);
    for (int i = SelTop; i <= RowCount - 1 - n; ++i)
        Lines[i] = Lines[i + n];
    for (int row = RowCount - 1 - n; row <= LastRow; ++row)
        ClearLine(row);
    shiftJumpTargets(SelBottom, -n, true);
    UpdateGrid();
    NumofSelRows = 1;
    SelectRow(SelTop);
}

void ProgramDocument::InsertRows()
{
    const int n = std::max<int>(NumofSelRows, 1);
    const bool lastRowsUsed = std::any_of(Lines.begin() + (RowCount - 1 - n), Lines.end(),
                                          [](const ProgramLine& l) { return !l.isEmpty(); });
    // Asked for one row as well as for several: a row about to be pushed out is never lost
    // without the user's consent.
    if (lastRowsUsed) {
        const QString text = QStringLiteral("The last %1 lines of the program are not empty. If you continue, "
                                            "their content will be lost.\r\rDo you want to continue anyway?")
                                 .arg(n);
        if (m_prompter.message(text, Icon::Question, Buttons::YesNo, QStringLiteral("Insert lines")) != Answer::Yes)
            return;
    }
    const int at = CurrentRow;
    for (int j = LastRow; j >= at + n; --j)
        Lines[j] = Lines[j - n];
    for (int row = at; row <= std::min(at + n - 1, LastRow); ++row)
        ClearLine(row);
    shiftJumpTargets(at, n, false);
    UpdateGrid();
}

void ProgramDocument::CutRows()
{
    if (NumofSelRows <= 0)
        return;
    CopyRows();
    for (int row = SelTop; row < SelTop + NumofSelRows && row <= LastRow; ++row)
        ClearLine(row);
    UpdateGrid();
    Saved = false;
}

void ProgramDocument::CopyRows()
{
    if (NumofSelRows <= 0)
        return;
    m_clipboard.rows.clear();
    for (int row = SelTop; row < SelTop + NumofSelRows && row <= LastRow; ++row)
        m_clipboard.rows.push_back(Lines[row]);
    Saved = false;
}

void ProgramDocument::PasteRows()
{
    int n = static_cast<int>(m_clipboard.rows.size());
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
    const int top = SelTop;
    const int bottom = SelBottom;
    for (int i = 0; i < n; ++i)
        Lines[top + i] = m_clipboard.rows[i];
    UpdateGrid();
    setSelection(top, bottom);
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
    SelectRow(m_farEnd);
    Saved = false;
}

int ProgramDocument::lastUsedRow() const
{
    for (int row = LastRow; row >= FirstRow; --row)
        if (!Lines[row].isEmpty())
            return row;
    return 0;
}

}  // namespace kelvanta
