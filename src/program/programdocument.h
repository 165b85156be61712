#pragma once
// The program behind one program window: rows 1 to 100 of ProgramLine (rows 0 and 101 stay
// empty), the selection the edit operations act on, and the operations themselves. It needs no
// window: questions go through the Prompter, and views follow the signals.

#include "program/programline.h"

#include <QObject>
#include <QString>
#include <array>
#include <optional>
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
    // Inserts the copied rows above the first selected row: the rows below move down (the
    // ones pushed past the last row are lost, after a question when they hold commands) and
    // every jump to a row that moved, the pasted ones included, follows it.
    void PasteInsertedRows();
    void ClearRows();

    // Selects one whole row (clamped to 1..100).
    void SelectRow(int row);
    // The view's selection: the row it calls current and the far end of the selection.
    void setSelection(int currentRow, int farEnd);
    // Redraws every row: recomputes BlankPrg, marks the program unsaved.
    void UpdateGrid(const QString& message = QStringLiteral("Updating"));

    // Undo and redo: every change of the rows by one user action (storing a line, insert,
    // delete, cut, paste, clear) is one step; the selection comes back with the rows.
    bool canUndo() const { return !m_undo.empty(); }
    bool canRedo() const { return !m_redo.empty(); }
    void Undo();
    void Redo();
    // Forgets every step (a program was just loaded into the document).
    void resetHistory();
    // While a whole program is read in, its rows are not steps to undo: nothing is recorded
    // (a program read in starts a new history), and the saved state is worked out once
    // at the end.
    void setHistoryPaused(bool paused);
    // The rows as they are now are what was last opened or saved: Saved becomes true, and
    // becomes true again whenever undo or redo bring the rows back to this state.
    void markSaved();
    // A change the rows do not show (a setting saved with the program): unsaved until saved.
    void markModified();

    // The last row that holds a command, 0 for a blank program.
    int lastUsedRow() const;
    Prompter& prompter() const { return m_prompter; }

Q_SIGNALS:
    void rowChanged(int row);
    void gridRedrawn(const QString& message);
    void selectionChanged(int top, int bottom);
    // Saved changed (the window's modified mark follows it).
    void savedChanged(bool saved);
    // Undo or redo became possible or impossible.
    void historyChanged();

private:
    struct Snapshot {
        std::array<ProgramLine, RowCount> lines;
        int top = 1;
        int bottom = 1;
        int current = 1;
    };
    Snapshot snapshot() const;
    void restore(const Snapshot& s);
    // Ends a user action that started in state `before`: a step when the rows changed.
    void commit(const Snapshot& before);
    // The state before a change, when changes are being recorded.
    std::optional<Snapshot> snapshotIfRecording() const;
    void commit(const std::optional<Snapshot>& before);
    void refreshSaved();
    void shiftJumpTargets(int from, int by, bool strictlyAfter);
    // Rows `from` to the end are about to be pushed out by n rows: true when they are empty or
    // the user agrees to lose them.
    bool mayPushOut(int from, int n, const QString& title);
    bool validRow(int row) const { return row >= 0 && row < RowCount; }

    Prompter& m_prompter;
    LineClipboard& m_clipboard;
    int m_farEnd = 1;
    std::vector<Snapshot> m_undo;
    std::vector<Snapshot> m_redo;
    std::array<ProgramLine, RowCount> m_savedLines;
    bool m_modified = false;
    bool m_historyPaused = false;
};

}  // namespace kelvanta
