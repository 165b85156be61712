#pragma once
// A program window (PrgFrm): one program document in a grid, an MDI child of the main
// window. The main window is its host: it owns the Edit menu, the status bar, the palette
// and the Save As dialog.

#include "link/prompter.h"
#include "program/programdocument.h"

#include <QHash>
#include <QWidget>
#include <functional>

class QMenu;

namespace kelvanta {

class ProgramGrid;
class ProgramWindow;

class ProgramWindowHost {
public:
    virtual ~ProgramWindowHost() = default;
    virtual Prompter& prompter() = 0;
    virtual QString appTitle() const = 0;
    // The main window's Save As for this window; true when the program was saved.
    virtual bool saveProgramAs(ProgramWindow& window) = 0;
    // The Edit menu, shown as the grid's pop-up menu.
    virtual QMenu* editMenu() = 0;
    virtual void openCommandPalette() = 0;
    virtual void programWindowClosed(ProgramWindow& window) = 0;
};

// The editor that opens for a command code (filled in by the command editors).
using LineEditor = std::function<void(ProgramWindow&)>;
QHash<QString, LineEditor>& lineEditors();

class ProgramWindow : public QWidget {
    Q_OBJECT
public:
    ProgramWindow(ProgramWindowHost& host, int index, QWidget* parent = nullptr);
    ~ProgramWindow() override;

    ProgramDocument& doc() { return *m_doc; }
    const ProgramDocument& doc() const { return *m_doc; }
    ProgramGrid* grid() const { return m_grid; }
    int Index() const { return m_doc->Index; }

    void EditLine();
    void SelectRow(int row) { m_doc->SelectRow(row); }
    void InitializeGrid();
    void UpdateGrid(const QString& message = QStringLiteral("Updating")) { m_doc->UpdateGrid(message); }
    void AdjustSize();
    void InsertAutoCommand() { UpdateGrid(); }

    // Activation and deactivation by the MDI area.
    void activated();
    void deactivated();

    // Closing: asks about saving unless the program is blank or saved. Returns true when the
    // window may close.
    bool queryClose();

    // The title without the modified mark "[*]" it carries.
    QString caption() const { return windowTitle().remove(QStringLiteral("[*]")); }
    void setCaption(const QString& caption)
    {
        setWindowTitle(QString(caption).replace(QStringLiteral("[*]"), QStringLiteral("[[*]]")) + QStringLiteral("[*]"));
    }

Q_SIGNALS:
    void activatedByUser(ProgramWindow* window);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onClicked();
    void onContextMenu(const QPoint& globalPos);

    ProgramWindowHost& m_host;
    ProgramDocument* m_doc;
    ProgramGrid* m_grid;
    bool m_closeConfirmed = false;
};

}  // namespace kelvanta
