#pragma once
// The Programming work function: the program windows in the frame's MDI area, the Program
// Options palette, the error log, and what File, Edit and Tools mean for programs (open,
// save, print, check, source view, download, upload, run, stop).

#include "program/errorlog_window.h"
#include "program/program_window.h"
#include "ui/workfunction.h"

#include <QList>
#include <QMdiSubWindow>
#include <QPointer>
#include <functional>

class QDockWidget;

namespace kelvanta {

class CommandPaletteWidget;
class ErrorLogWindow;

class ProgrammingFunction : public WorkFunctionModule, public ProgramWindowHost {
    Q_OBJECT
public:
    explicit ProgrammingFunction(WorkFunctionHost& host, QObject* parent = nullptr);
    ~ProgrammingFunction() override;

    WorkFunction id() const override { return WorkFunction::Programming; }
    void enter() override;
    void leave() override;
    ExitAnswer exitCheck(bool active) override;

    void fileNew() override { NewProgramWindow(); }
    void fileOpen() override;
    bool openFile(const QString& path) override { return openProgramFile(path) != nullptr; }
    void fileSave() override;
    bool fileSaveAs() override;
    void filePrint() override;
    void editCommand(MenuItem item) override;
    void toolsCommand(MenuItem item) override;
    void download() override { download({}); }
    // Then: whether a program reached the controller.
    void download(std::function<void(bool downloaded)> then);
    void upload() override;
    void run() override;
    void stop() override;
    bool toolbarKeyAllowed(const QString& key) override;
    void subWindowActivated(QMdiSubWindow* window) override;

    // Program windows.
    ProgramWindow* NewProgramWindow();
    ProgramWindow* ActiveProgramWindow() const;
    QList<ProgramWindow*> programWindows() const;
    bool CheckIfPrgFrm() const { return !programWindows().isEmpty(); }
    QMdiSubWindow* subWindowOf(QWidget* w) const;
    // Opens a program file into a new program window.
    ProgramWindow* openProgramFile(const QString& path);
    // Saves a program window to a path chosen without a dialog (the tour, tests).
    bool saveProgramTo(ProgramWindow& window, const QString& path);
    void checkSyntax();
    void viewSourceCode();
    // Reads the program in the controller's RAM back and compares it with the active program
    // row by row: says whether they are the same, lists the rows that differ and selects the
    // first of them.
    void compareWithController();

    // The command palette.
    void paletteClick(const QString& tag);
    void showCommandPalette(bool shown);
    bool commandPaletteShown() const;
    CommandPaletteWidget* palette() const { return m_palette; }
    QDockWidget* paletteDock() const { return m_paletteDock; }
    ErrorLogWindow* errorLog() const { return m_errorLog; }

    // Opens the Variables window (Tools > View Variable Names); set by the frame.
    std::function<void()> openVariablesWindow;
    // Opens the preview of a program window (Tools > Preview); set by the frame.
    std::function<void(ProgramWindow&)> openPreview;

    // The location last chosen in the location window, and the one a transfer used.
    int ProgramIndex = 0;
    int LastProgramIndex = 0;
    // The location last downloaded to or run: what the Run window offers first.
    int RunProgramIndex = 0;

    // ProgramWindowHost
    Prompter& prompter() override { return host().prompter(); }
    QString appTitle() const override;
    bool saveProgramAs(ProgramWindow& window) override;
    QMenu* editMenu() override { return host().editMenu(); }
    void openCommandPalette() override;
    void programWindowClosed(ProgramWindow& window) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Moves and shrinks the windows of the area so that each is whole inside it.
    void keepWindowsInsideArea();
    // Makes a child window the one commands act on.
    void activate(QMdiSubWindow* window);
    void setProgramItemsEnabled(bool enabled);
    // Undo and Redo follow the active program's history.
    void refreshUndoItems();
    void runStep(int location);
    // Run enabled and Stop disabled, or the other way round, with the run state beside them.
    void setRunState(bool running);
    // Why a controller command cannot go out: working offline, or no controller connected.
    void reportOffline();
    // Closes a window that never held a program (a failed open or upload) without a question.
    void discardProgramWindow(ProgramWindow* w);

    CommandPaletteWidget* m_palette = nullptr;
    QDockWidget* m_paletteDock = nullptr;
    QPointer<ErrorLogWindow> m_errorLog;
    QPointer<QMdiSubWindow> m_errorLogSub;
    // The program whose check the log shows: the log goes with it when it closes.
    QPointer<ProgramWindow> m_errorLogProgram;
    QList<QPointer<ProgramWindow>> m_programWindows;  // in the order they were opened
    QPointer<QMdiSubWindow> m_lastCurrent;
    QPointer<ProgramWindow> m_lastProgramWindow;
    int m_windowCount = 0;
};

}  // namespace kelvanta
