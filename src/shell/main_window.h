#pragma once
// The main window is a frame: the menus, the four function buttons with their toolbars, the
// MDI area, the status strip, the controller and the status poll. Every File, Edit and Tools
// command goes to the active work function, which alone knows its windows.

#include "link/prompter.h"
#include "setup/edition.h"
#include "ui/controlleraccess.h"
#include "ui/qtprompter.h"
#include "ui/workfunction.h"
#include "ui/workfunctions.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <array>
#include <functional>
#include <memory>

class QAction;
class QFileDialog;
class QMdiArea;
class QMdiSubWindow;
class QPushButton;
class QToolBar;

namespace kelvanta {

class ProgrammingFunction;
class StatusBarWidget;
class WaitingDialog;

// A filter in the "label|patterns|label|patterns" form, as the file dialog shows it.
QString qtFileFilter(const QString& filter);
// The extension of a file dialog filter's first pattern ("PNG picture (*.png)" gives "png"),
// empty for "*".
QString filterSuffix(const QString& qtFilter);
// A save dialog whose default extension follows the file type the user chooses.
void prepareSaveDialog(QFileDialog& dialog, const QString& defaultSuffix);

class MainWindow : public QMainWindow, public WorkFunctionHost {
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
    WorkFunctionModule& function(WorkFunction f) const { return *m_functions[static_cast<int>(f) - 1]; }
    WorkFunctionModule& activeModule() const { return *m_functions[m_activeFunction - 1]; }
    ProgrammingFunction& programming() const;
    void UpdateMenus();
    void UpdateToolbar();
    void toolbarClick(const QString& key);

    // Menu commands, for the active work function.
    void fileNew() { activeModule().fileNew(); }
    void fileOpen() { activeModule().fileOpen(); }
    // A file named on the command line: its work function becomes active and opens it.
    bool openGivenFile(const QString& path);
    void fileSave() { activeModule().fileSave(); }
    bool fileSaveAs() { return activeModule().fileSaveAs(); }
    void filePrint() { activeModule().filePrint(); }
    void filePrintSetup();
    void editCommand(MenuItem item) { activeModule().editCommand(item); }
    void download() { activeModule().download(); }
    void upload() { activeModule().upload(); }
    void run() { activeModule().run(); }
    void stop() { activeModule().stop(); }
    void terminalWindow();
    void workOffline();
    // Tools, Work Offline ticked or unticked.
    void setWorkOffline(bool offline);
    bool workingOffline() const override { return m_workingOffline; }
    void choosePort();
    // After a port was chosen and did not answer: why it could not be opened, or that the
    // controller was silent.
    void reportPortProblem(const QString& port);
    // Window, Arrange Icons: the minimised windows in a row along the bottom of the area.
    void arrangeIcons();
    // The manual: a page, or the page of the window in front (F1, the toolbar's "?").
    void showHelp(const QString& page) override;
    void contextHelp(QWidget* from = nullptr);
    void about();

    // Controller.
    void setController(std::shared_ptr<ControllerAccess> controller);
    ControllerAccess* controller() override { return m_controller.get(); }
    void startStatusPoll() override;
    void stopStatusPoll() override;
    bool statusPollRunning() const { return m_controller && m_controller->statusPollRunning(); }
    void pollNow();
    // The start-up scan of the first activation (once).
    void runStartupScan();
    void setStartupScanEnabled(bool enabled) { m_startupScanEnabled = enabled; }

    // WorkFunctionHost
    Prompter& prompter() override { return m_testPrompter ? *m_testPrompter : m_prompter; }
    // Tests answer the questions of the windows opened from here on.
    void setPrompter(Prompter* prompter) { m_testPrompter = prompter; }
    QMainWindow* frameWindow() override { return this; }
    QMdiArea* mdiArea() override { return m_mdi; }
    const BuildOptions& buildOptions() const override { return m_options; }
    WorkFunction activeFunction() const override { return static_cast<WorkFunction>(m_activeFunction); }
    void switchTo(WorkFunction f) override { btnFunction_Click(static_cast<int>(f)); }
    MenuStates& menuStates() override { return m_menuStates; }
    void applyMenuStates() override;
    QMenu* editMenu() override { return m_editMenu; }
    void setRunText(const QString& text) override;
    void showTransfer(const QString& text) override;
    void transferProgress(qint64 done, qint64 total) override;
    void endTransfer() override;
    int execDialog(QDialog& dialog) override;
    QString chooseOpenFile(const QString& title, const QString& filter, const QString& preset) override;
    QString chooseSaveFile(const QString& title, const QString& filter, const QString& preset,
                           const QString& defaultSuffix) override;
    void activateSubWindow(QMdiSubWindow* window) override;
    void operationFinished() override { Q_EMIT operationEnded(); }
    void saveSettingsSnapshot() override;
    void controllerErrorState(bool inError) override;

    // File dialogs, replaceable by tests: (title, filter, preset name) -> chosen path or "".
    using FileDialog = std::function<QString(const QString&, const QString&, const QString&)>;
    FileDialog openDialog;
    FileDialog saveDialog;
    // Writes the settings snapshot "Def13.stp" after a program's Save As (the Setup function
    // fills this in).
    std::function<void(const QString& path)> settingsSnapshotWriter;

    // Widgets, for the tour and the tests.
    QAction* action(MenuItem item) const { return m_actions.value(item); }
    QAction* toolbarAction(WorkFunction f, const QString& key) const;
    QToolBar* toolbar(WorkFunction f) const { return m_toolbars[static_cast<int>(f) - 1]; }
    QPushButton* functionButton(int index) const { return m_buttons[index - 1]; }
    StatusBarWidget* statusStrip() const { return m_status; }
    QMenu* fileMenu() const { return m_fileMenu; }
    QMenu* toolsMenu() const { return m_toolsMenu; }
    // Closing without the exit check (the tour, the end of a session).
    void setForceClose(bool force) { m_forceClose = force; }
    // Gives modal windows a chance to run scripted steps (the tour): called with every dialog
    // the main window opens, right after it is shown.
    std::function<void(QWidget* dialog)> dialogShown;

Q_SIGNALS:
    void pollFinished();
    void operationEnded();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createFunctions();
    void createActions();
    void createMenus();
    void createToolbars();
    void createFunctionButtons();
    void layOutForScreen();
    void onSubWindowActivated(QMdiSubWindow* window);
    void afterPoll(const PollResult& r);
    bool exitCheck();
    void setWorkOfflineTicked(bool ticked);
    void followOnlineState(bool online);
    void updateWindowMenu();

    BuildOptions m_options;
    QtPrompter m_prompter;
    Prompter* m_testPrompter = nullptr;
    std::shared_ptr<ControllerAccess> m_controller;
    // The work functions, in button order: Setup, Programming, Display, Data.
    std::array<WorkFunctionModule*, 4> m_functions{};
    QMdiArea* m_mdi = nullptr;
    StatusBarWidget* m_status = nullptr;
    QPointer<WaitingDialog> m_waiting;
    std::array<QPushButton*, 4> m_buttons{};
    std::array<QToolBar*, 4> m_toolbars{};
    QHash<MenuItem, QAction*> m_actions;
    MenuStates m_menuStates;
    QMenu* m_fileMenu = nullptr;
    QMenu* m_editMenu = nullptr;
    QMenu* m_toolsMenu = nullptr;
    QMenu* m_windowMenu = nullptr;
    QMenu* m_helpMenu = nullptr;
    qint16 m_activeFunction = 1;
    bool m_startupScanEnabled = true;
    bool m_startupScanDone = false;
    bool m_forceClose = false;
    bool m_tooltips = true;
    bool m_workingOffline = false;
    QAction* m_nextWindow = nullptr;
    QAction* m_previousWindow = nullptr;
    QAction* m_closeWindow = nullptr;
    bool m_errorReasonShown = false;  // the status bar has said why the controller is in error
    int m_busyDepth = 0;
};

}  // namespace kelvanta
