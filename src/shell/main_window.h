#pragma once
// The main window: the four work functions with their buttons, toolbars and menus, the
// program windows in an MDI area, the command palette, the status strip and the status poll.

#include "link/prompter.h"
#include "program/program_window.h"
#include "setup/edition.h"
#include "shell/controlleraccess.h"
#include "shell/ui/qtprompter.h"
#include "shell/workfunctions.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>

class QAction;
class QDockWidget;
class QMdiArea;
class QMdiSubWindow;
class QPushButton;
class QToolBar;

namespace kelvanta {

class CommandPaletteWidget;
class ErrorLogWindow;
class StatusBarWidget;
class WaitingDialog;

class MainWindow : public QMainWindow, public StatusSink, public ProgramWindowHost {
    Q_OBJECT
public:
    explicit MainWindow(const BuildOptions& options = {}, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Status strip.
    void ShowStatus(const QString& text = QString(), StatusKind kind = StatusKind::None) override;
    void SetOnlineStatus(int state);
    void BeginBusy(const QString& text) override;
    void EndBusy() override;
    int StatusMessagesMode = 1;
    QString DefaultStatusText;

    // Work functions.
    void btnFunction_Click(int index);
    qint16 ActiveFunction() const { return m_activeFunction; }
    void UpdateMenus();
    void UpdateToolbar();
    void toolbarClick(const QString& key);

    // Program windows.
    ProgramWindow* NewProgramWindow();
    ProgramWindow* ActiveProgramWindow() const;
    QList<ProgramWindow*> programWindows() const;
    bool CheckIfPrgFrm() const;
    QMdiSubWindow* subWindowOf(QWidget* w) const;
    void paletteClick(const QString& tag);
    void showCommandPalette(bool shown);
    bool commandPaletteShown() const;

    // Menu commands.
    void fileNew();
    void fileOpen();
    void fileSave();
    bool fileSaveAs();
    void filePrint();
    void filePrintSetup();
    void editCommand(MenuItem item);
    void checkSyntax();
    void viewSourceCode();
    void terminalWindow();
    void workOffline();
    void choosePort();
    // Then: whether a program reached the controller.
    void download(std::function<void(bool downloaded)> then = {});
    void upload();
    void run();
    void stop();
    void about();
    // Opens a program file into a new program window.
    ProgramWindow* openProgramFile(const QString& path);
    // Saves a program window to a path chosen without a dialog (the tour, tests).
    bool saveProgramTo(ProgramWindow& window, const QString& path);

    // Controller.
    void setController(std::shared_ptr<ControllerAccess> controller);
    ControllerAccess* controller() const { return m_controller.get(); }
    void startStatusPoll();
    void stopStatusPoll();
    bool statusPollRunning() const { return m_controller && m_controller->statusPollRunning(); }
    void pollNow();
    // The start-up scan of the first activation (once).
    void runStartupScan();
    void setStartupScanEnabled(bool enabled) { m_startupScanEnabled = enabled; }
    int ProgramIndex = 0;
    int LastProgramIndex = 0;

    // ProgramWindowHost
    Prompter& prompter() override { return m_testPrompter ? *m_testPrompter : m_prompter; }
    // Tests answer the questions of the windows opened from here on.
    void setPrompter(Prompter* prompter) { m_testPrompter = prompter; }
    QString appTitle() const override;
    bool saveProgramAs(ProgramWindow& window) override;
    QMenu* editMenu() override { return m_editMenu; }
    void openCommandPalette() override;
    void programWindowClosed(ProgramWindow& window) override;

    // File dialogs, replaceable by tests: (title, filter, preset name) -> chosen path or "".
    using FileDialog = std::function<QString(const QString&, const QString&, const QString&)>;
    FileDialog openDialog;
    FileDialog saveDialog;
    // Writes the settings snapshot "Def13.stp" after a program's Save As (the setup files
    // fill this in).
    std::function<void(const QString& path)> saveSettingsSnapshot;

    // Widgets, for the tour and the tests.
    QAction* action(MenuItem item) const { return m_actions.value(item); }
    QAction* toolbarAction(WorkFunction f, const QString& key) const;
    QToolBar* toolbar(WorkFunction f) const { return m_toolbars[static_cast<int>(f) - 1]; }
    QPushButton* functionButton(int index) const { return m_buttons[index - 1]; }
    StatusBarWidget* statusStrip() const { return m_status; }
    QMdiArea* mdiArea() const { return m_mdi; }
    CommandPaletteWidget* palette() const { return m_palette; }
    ErrorLogWindow* errorLog() const { return m_errorLog; }
    QMenu* fileMenu() const { return m_fileMenu; }
    QMenu* toolsMenu() const { return m_toolsMenu; }
    // Closing without the exit check (the tour, the end of a session).
    void setForceClose(bool force) { m_forceClose = force; }
    // Gives modal windows a chance to run scripted steps (the tour): called with every dialog
    // the main window opens, right after it is shown.
    std::function<void(QWidget* dialog)> dialogShown;

Q_SIGNALS:
    void pollFinished();
    void operationFinished();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createActions();
    void createMenus();
    void createToolbars();
    void createFunctionButtons();
    void layOutForScreen();
    void applyMenuStates();
    void onSubWindowActivated(QMdiSubWindow* window);
    // Makes a child window the one commands act on.
    void activate(QMdiSubWindow* window);
    QMdiSubWindow* placeholderFor(int function);
    void afterPoll(const PollResult& r);
    void runStep(int location);
    void showTransfer(const QString& text);
    void settingsTransferUnavailable();
    void endTransfer();
    bool exitCheck();
    int execDialog(QDialog& dialog);
    void updateWindowMenu();

    BuildOptions m_options;
    QtPrompter m_prompter;
    Prompter* m_testPrompter = nullptr;
    std::shared_ptr<ControllerAccess> m_controller;
    QMdiArea* m_mdi = nullptr;
    StatusBarWidget* m_status = nullptr;
    CommandPaletteWidget* m_palette = nullptr;
    QDockWidget* m_paletteDock = nullptr;
    ErrorLogWindow* m_errorLog = nullptr;
    QPointer<WaitingDialog> m_waiting;
    QMdiSubWindow* m_errorLogSub = nullptr;
    std::array<QPushButton*, 4> m_buttons{};
    std::array<QToolBar*, 4> m_toolbars{};
    QHash<MenuItem, QAction*> m_actions;
    MenuStates m_menuStates;
    QMenu* m_fileMenu = nullptr;
    QMenu* m_editMenu = nullptr;
    QMenu* m_toolsMenu = nullptr;
    QMenu* m_windowMenu = nullptr;
    QMenu* m_helpMenu = nullptr;
    std::array<QPointer<QMdiSubWindow>, 5> m_functionWindows{};
    QList<QPointer<ProgramWindow>> m_programWindows;  // in the order they were opened
    QPointer<QMdiSubWindow> m_lastCurrent;
    QPointer<ProgramWindow> m_lastProgramWindow;
    int m_windowCount = 0;
    qint16 m_activeFunction = 1;
    bool m_startupScanEnabled = true;
    bool m_startupScanDone = false;
    bool m_forceClose = false;
    bool m_tooltips = true;
    int m_busyDepth = 0;
};

}  // namespace kelvanta
