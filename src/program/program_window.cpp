/*
 * Hosts one program document in a grid inside a window and routes mouse and key actions on the
 * grid to the document's edit operations and to the host's menu, palette and status line. The
 * constructor builds the document on the host's prompter and the shared clipboard, fills it with
 * cleared rows and marks that state saved, so a new window opens unmodified. An event filter on
 * the grid takes Insert, Delete and Enter before menu shortcuts see them. Closing goes through
 * queryClose, which may run the host's Save As, and only then tells the host the window is gone.
 */
#include "program/program_window.h"

#include "program/programgrid_widget.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QVBoxLayout>

namespace kelvanta {

// One registry for the whole process, filled in from outside this file; EditLine looks command
// codes up in it.
QHash<QString, LineEditor>& lineEditors()
{
    static QHash<QString, LineEditor> editors;
    return editors;
}

ProgramWindow::ProgramWindow(ProgramWindowHost& host, int index, QWidget* parent)
    : QWidget(parent), m_host(host), m_doc(new ProgramDocument(host.prompter(), sharedLineClipboard(), this))
{
    setObjectName(QStringLiteral("PrgFrm"));
    setWindowTitle(QStringLiteral("Program Grid"));
    m_grid = new ProgramGrid(*m_doc, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_grid);
    m_grid->installEventFilter(this);

    // The grid gets the selected range and the row at its far end from CurrentRow; a one-row
    // selection passes that row itself.
    connect(m_doc, &ProgramDocument::selectionChanged, this, [this](int top, int bottom) {
        const int farEnd = m_doc->CurrentRow == top ? bottom : top;
        m_grid->showSelection(top, bottom, top == bottom ? top : farEnd);
    });
    connect(m_grid, &ProgramGrid::rowDoubleClicked, this, &ProgramWindow::EditLine);
    connect(m_grid, &ProgramGrid::rowClicked, this, &ProgramWindow::onClicked);
    connect(m_grid, &ProgramGrid::contextMenuAt, this, &ProgramWindow::onContextMenu);

    // Order matters: rows are cleared and drawn before markSaved takes them as the saved state,
    // and the savedChanged connection is made only after that.
    AdjustSize();
    InitializeGrid();
    UpdateGrid(QStringLiteral("Initializing"));
    m_doc->markSaved();
    m_doc->SelectRow(1);
    // The count is left at zero right after selecting row 1, so cut and copy do nothing until the
    // user selects rows, while insert and delete act on one row.
    m_doc->NumofSelRows = 0;

    m_doc->Index = index;
    const QString name = QStringLiteral("Untitled%1").arg(index);
    setCaption(name);
    m_doc->FileName = name;
    m_doc->CorrectSyntax = false;
    // The modified mark of the title: the program differs from what was last opened or saved.
    connect(m_doc, &ProgramDocument::savedChanged, this, [this](bool saved) { setWindowModified(!saved); });
}

ProgramWindow::~ProgramWindow() = default;

void ProgramWindow::InitializeGrid()
{
    for (int row = 0; row < ProgramDocument::RowCount; ++row)
        m_doc->ClearLine(row);
}

void ProgramWindow::AdjustSize()
{
    // The layout keeps the grid at the window's top-left corner and the description column
    // takes the remaining width (ProgramGrid::resizeEvent).
    if (m_grid)
        m_grid->updateGeometry();
}

void ProgramWindow::EditLine()
{
    const int row = m_doc->CurrentRow;
    if (row < ProgramDocument::FirstRow || row > ProgramDocument::LastRow)
        return;
    const QString command = m_doc->Lines[row].command;
    // End rows open no editor.
    if (command == QLatin1String("EN"))
        return;
    try {
        const auto it = lineEditors().constFind(command);
        // A command with no registered editor, or with an empty one, opens the command palette
        // instead.
        if (it != lineEditors().constEnd() && *it)
            (*it)(*this);
        else
            m_host.openCommandPalette();
    } catch (...) {
        m_host.prompter().status(QStringLiteral("Error while trying to edit current program line"),
                                 StatusKind::Error);
    }
}

void ProgramWindow::activated()
{
    m_doc->SelectRow(1);
    Q_EMIT activatedByUser(this);
}

void ProgramWindow::deactivated()
{
    m_grid->setHighlight(false);
    // A window that is not active counts no selected rows, so cut and copy do nothing and the
    // single-row hints apply until rows are selected again.
    m_doc->NumofSelRows = 0;
}

void ProgramWindow::onClicked()
{
    Prompter& p = m_host.prompter();
    if (m_doc->NumofSelRows <= 1) {
        if (!m_doc->CurrentLine.isEmpty())
            p.status(QStringLiteral("Double click or press Enter to edit line"), StatusKind::Info);
    } else {
        p.status(QStringLiteral("Click right mouse button to view Edit options for multiple lines"), StatusKind::Info);
    }
}

void ProgramWindow::onContextMenu(const QPoint& globalPos)
{
    QMenu* menu = m_host.editMenu();
    if (!menu)
        return;
    Prompter& p = m_host.prompter();
    const bool single = m_doc->NumofSelRows <= 1;
    // The hint is shown, and cleared once the menu closes, only for a single-row selection; exec
    // blocks until the menu closes.
    if (single)
        p.status(QStringLiteral("Choose action from the menu. Press Escape to exit menu."), StatusKind::Info);
    menu->exec(globalPos);
    if (single)
        p.status(QString(), StatusKind::None);
}

bool ProgramWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_grid && event->type() == QEvent::ShortcutOverride) {
        // The grid's own keys win over the menu shortcuts while it has the focus.
        auto* key = static_cast<QKeyEvent*>(event);
        // The keypad flag is dropped so the keypad's Enter, Insert and Delete count like the main
        // ones.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        const bool insert = key->key() == Qt::Key_Insert &&
                            (mods == Qt::NoModifier || mods == Qt::ShiftModifier || mods == Qt::ControlModifier);
        const bool other = (key->key() == Qt::Key_Delete || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                           mods == Qt::NoModifier;
        if (insert || other) {
            // Accepting the override keeps the menu shortcut from firing and lets the key arrive
            // as an ordinary key press below.
            event->accept();
            return true;
        }
    }
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool single = m_doc->NumofSelRows <= 1;
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (single)
                EditLine();
            // Enter is consumed even with several rows selected, so it never reaches the grid.
            return true;
        case Qt::Key_Insert:
            // Copy and paste act on the selection, as the Edit menu does; a plain Insert
            // inserts before a single selected row.
            if (key->modifiers() & Qt::ShiftModifier)
                m_doc->PasteRows();
            else if (key->modifiers() & Qt::ControlModifier)
                m_doc->CopyRows();
            else if (single)
                m_doc->InsertRows();
            return true;
        case Qt::Key_Delete:
            // Asks first, then acts on the whole selection, or on one row when no rows are
            // counted.
            m_doc->DeleteRows();
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool ProgramWindow::queryClose()
{
    // Once a close has been accepted, later calls close without asking again.
    if (m_closeConfirmed || m_doc->BlankPrg || m_doc->Saved)
        return true;
    const QString text = QStringLiteral("Do you want to save the changes you made to '") + m_doc->FileName +
                         QStringLiteral("'?");
    switch (m_host.prompter().message(text, Icon::Information, Buttons::YesNoCancel, m_host.appTitle())) {
    case Answer::Yes:
        // A Save As that was cancelled or failed keeps the window (and the program) open.
        return m_host.saveProgramAs(*this);
    case Answer::No:
        return true;
    default:
        // Cancel, or any other answer, keeps the window open.
        return false;
    }
}

void ProgramWindow::closeEvent(QCloseEvent* event)
{
    if (!queryClose()) {
        event->ignore();
        return;
    }
    m_closeConfirmed = true;
    event->accept();
    // The host is told only after the event has been accepted.
    m_host.programWindowClosed(*this);
}

}  // namespace kelvanta
