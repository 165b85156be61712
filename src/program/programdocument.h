#pragma once
// The program behind one program window: rows 1 to 100 of ProgramLine (rows 0 and 101 stay
// empty), the selection the edit operations act on, and the operations themselves. It needs no
// window: questions go through the Prompter, and views follow the signals.

#include "program/programline.h"

#include <QObject>
#include <QString>
#include <array>
#include <vector>

namespace kelvanta {

class Prompter;

// Rows last cut or copied, shared by every program window.
struct LineClipboard {
    std::vector<ProgramLine> rows;  // the count is the "upper bound" pasting uses
};
LineClipboard& sharedLineClipboard();

class ProgramDocument : public QObject {
    Q_OBJECT
public:
    static constexpr int FirstRow = 1;
    static constexpr int LastRow = 100;
    static constexpr int RowCount = 102;  // rows 0 .. 101

    explicit ProgramDocument(Prompter& prompter, LineClipboard& clipboard = sharedLineClipboard(),
                             QObject* parent = nullptr);

    std::array<ProgramLine, RowCount> Lines;

    qint16 NumofSelRows = 0;
    bool Saved = true;
    bool BlankPrg = true;
    QString FileName;
    QString FilePath;
    int Index = 0;
    bool CorrectSyntax = false;

    int SelTop = 1;
    int SelBottom = 1;
    int CurrentRow = 1;
    ProgramLine CurrentLine;

    // Stores a complete line in CurrentRow, then moves the selection to the next row.
    void UpdateCurLine(const ProgramLine& line);
    void ClearLine(int row);
    void ClearLine() { ClearLine(CurrentRow); }
    void ClearProgram();

    void InsertRows();
    void DeleteRows();
    void CutRows();
    void CopyRows();
    void PasteRows();
    void ClearRows();

    // Selects one whole row (clamped to 1..100).
    void SelectRow(int row);
    // The view's selection: the row it calls current and the far end of the selection.
    void setSelection(int currentRow, int farEnd);
    // Redraws every row: recomputes BlankPrg, marks the program unsaved.
    void UpdateGrid(const QString& message = QStringLiteral("Updating"));

    // The last row that holds a command, 0 for a blank program.
    int lastUsedRow() const;
    Prompter& prompter() const { return m_prompter; }

Q_SIGNALS:
    void rowChanged(int row);
    void gridRedrawn(const QString& message);
    void selectionChanged(int top, int bottom);

private:
    void shiftJumpTargets(int from, int by, bool strictlyAfter);
    bool validRow(int row) const { return row >= 0 && row < RowCount; }

    Prompter& m_prompter;
    LineClipboard& m_clipboard;
    int m_farEnd = 1;
};

}  // namespace kelvanta
