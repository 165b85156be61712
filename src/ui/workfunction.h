#pragma once
// A work function (Setup, Programming, Display & Diagnostics, Data Acquisition) as the frame
// sees it, and what the frame offers it.
//
// The frame owns the menus, the toolbars, the status bar, the MDI area, the four function
// buttons, the controller and the status poll. It dispatches every File, Edit and Tools
// command to the active function, which alone knows its windows:
//
//   class DisplayFunction : public WorkFunctionModule {
//   public:
//       using WorkFunctionModule::WorkFunctionModule;
//       WorkFunction id() const override { return WorkFunction::Display; }
//       void enter() override { /* open the Display window in host().mdiArea() */ }
//       void leave() override { /* close it */ }
//       void run() override { /* start monitoring on host().controller() */ }
//   };

#include "link/prompter.h"
#include "setup/edition.h"
#include "ui/controlleraccess.h"
#include "ui/qtprompter.h"
#include "ui/workfunctions.h"

#include <QObject>
#include <QString>
#include <functional>

class QAction;
class QDialog;
class QMainWindow;
class QMdiArea;
class QMdiSubWindow;
class QMenu;

namespace kelvanta {

// What the frame offers a work function.
class WorkFunctionHost : public StatusSink {
public:
    virtual Prompter& prompter() = 0;
    // The main window: the parent of dialogs and docks.
    virtual QMainWindow* frameWindow() = 0;
    virtual QMdiArea* mdiArea() = 0;
    // Nothing until the frame has a controller.
    virtual ControllerAccess* controller() = 0;
    virtual const BuildOptions& buildOptions() const = 0;
    // The active function, and switching to another one (as its button does).
    virtual WorkFunction activeFunction() const = 0;
    virtual void switchTo(WorkFunction f) = 0;

    // Menu items beyond the table: a function enables or disables them, then applies.
    virtual MenuStates& menuStates() = 0;
    virtual void applyMenuStates() = 0;
    virtual QMenu* editMenu() = 0;

    // Panel 4 of the status bar ("Executing ", "Halted " ...).
    virtual void setRunText(const QString& text) = 0;
    // The progress bar of a transfer, without the busy state.
    virtual void showTransfer(const QString& text) = 0;
    virtual void transferProgress(qint64 done, qint64 total) = 0;
    virtual void endTransfer() = 0;
    virtual void startStatusPoll() = 0;
    virtual void stopStatusPoll() = 0;

    // Modal dialogs and file choices go through the frame, so the tour and the tests can
    // step through them. The file choices give "" when cancelled.
    virtual int execDialog(QDialog& dialog) = 0;
    virtual QString chooseOpenFile(const QString& title, const QString& filter, const QString& preset) = 0;
    virtual QString chooseSaveFile(const QString& title, const QString& filter, const QString& preset,
                                   const QString& defaultSuffix) = 0;
    virtual void activateSubWindow(QMdiSubWindow* window) = 0;
    // Tells the frame's watchers (the tour, tests) that an operation of the function ended.
    virtual void operationFinished() = 0;
    // The settings snapshot "Def13.stp" after a program's Save As (the Setup function writes it).
    virtual void saveSettingsSnapshot() = 0;
    // The user chose Tools, Work Offline (and has not unticked it).
    virtual bool workingOffline() const { return false; }
    // Opens the manual at a page ("getting-started.md"); empty: the contents.
    virtual void showHelp(const QString& page) { Q_UNUSED(page); }
    // Whether the controller is in its error state, as a function saw it (monitoring): on
    // each new error the frame reads the most recent fault and says it in the status bar.
    virtual void controllerErrorState(bool inError) { Q_UNUSED(inError); }
};

// One work function behind the frame.
class WorkFunctionModule : public QObject {
    Q_OBJECT
public:
    explicit WorkFunctionModule(WorkFunctionHost& host, QObject* parent = nullptr) : QObject(parent), m_host(host) {}
    ~WorkFunctionModule() override = default;

    virtual WorkFunction id() const = 0;
    const WorkFunctionInfo& info() const { return workFunctionInfo(id()); }
    // Its toolbar's keys, in order.
    const QList<ToolbarKey>& toolbar() const { return toolbarKeys(id()); }
    // Sets the menu items its row of the menu table names; the others keep their state.
    virtual void applyMenuRow(MenuStates& states) const { applyMenuTable(static_cast<qint16>(id()), states); }

    // Becoming the active function, and being left for another one.
    virtual void enter() = 0;
    virtual void leave() = 0;
    // Whether it may be left now (a recording in progress, say); it tells the user why not.
    virtual bool mayLeave() { return true; }

    // Its part of the exit check, asked of every function before the tool closes (`active`:
    // it is the active one). Proceed: close without further question; Cancel: stay open;
    // AskFrame: nothing of its own to ask, the frame asks "Exit Kelvanta?".
    enum class ExitAnswer { Proceed, Cancel, AskFrame };
    virtual ExitAnswer exitCheck(bool active)
    {
        Q_UNUSED(active);
        return ExitAnswer::AskFrame;
    }

    // File commands.
    virtual void fileNew() {}
    virtual void fileOpen() {}
    // Opens a file named outside the tool (its command line): false when it was not read
    // (the reason has been given).
    virtual bool openFile(const QString& path)
    {
        Q_UNUSED(path);
        return false;
    }
    virtual void fileSave() {}
    virtual bool fileSaveAs() { return false; }
    virtual void filePrint() {}
    // Edit commands (Edit Line, Cut, Copy, Paste, Clear, Insert, Delete).
    virtual void editCommand(MenuItem item) { Q_UNUSED(item); }
    // Tools commands of its own (Check Syntax, View Source Code).
    virtual void toolsCommand(MenuItem item) { Q_UNUSED(item); }
    virtual void download() {}
    virtual void upload() {}
    virtual void run() {}
    virtual void stop() {}
    // Whether its Stop item stops a running program, so the status poll may take an enabled
    // Stop to mean that a program was started (false: Stop means something of its own).
    virtual bool stopEndsProgram() const { return true; }
    // False when a toolbar key may not run now (it has told the user why).
    virtual bool toolbarKeyAllowed(const QString& key)
    {
        Q_UNUSED(key);
        return true;
    }

    // What the frame passes on: a child window became active; the status poll ended.
    virtual void subWindowActivated(QMdiSubWindow* window) { Q_UNUSED(window); }
    virtual void statusPolled(const PollResult& result) { Q_UNUSED(result); }
    // The controller went online or offline.
    virtual void onlineChanged(bool online) { Q_UNUSED(online); }

protected:
    WorkFunctionHost& host() const { return m_host; }

private:
    WorkFunctionHost& m_host;
};

}  // namespace kelvanta
