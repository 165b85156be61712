// The Programming function's exchanges with the controller: Download, Upload, Run and Stop.
#include "program/programming_function.h"

#include "link/prgnum_dialog.h"
#include "link/programtransfer.h"
#include "program/errorlog_window.h"
#include "program/programcompare.h"
#include "program/programservices.h"
#include "program/sourceuptodate.h"
#include "program/syntaxwarnings.h"
#include "setup/settings.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

namespace kelvanta {

namespace {

QString emptyLocationText(int location)
{
    // Location 20 is the RAM. Locations 10 to 12 are named demo locations 0 to 2, so 11 gives demo
    // location 1. Any other location is named by its own number.
    if (location == 20)
        return QStringLiteral("The controller's RAM holds no program.");
    if (location >= 10 && location <= 12)
        return QStringLiteral("Demo program location %1 holds no program.").arg(location - 10);
    return QStringLiteral("Program location %1 holds no program.").arg(location);
}

}  // namespace

// ---------------------------------------------------------------- the controller

void ProgrammingFunction::download(std::function<void(bool downloaded)> then)
{
    // Every way out reports whether a program went to the controller.
    auto finish = [this, then](bool downloaded) {
        // then runs before operationFinished, so a caller can start a follow-on step knowing
        // whether the download succeeded.
        if (then)
            then(downloaded);
        host().operationFinished();
    };
    ProgramWindow* w = ActiveProgramWindow();
    ControllerAccess* c = host().controller();
    if (!w) {
        finish(false);
        return;
    }
    if (!c || !c->PortConnected()) {
        reportOffline();
        finish(false);
        return;
    }
    // Distances and speeds become counts through the settings: never from placeholders.
    if (!settings().loaded) {
        prompter().message(settingsNotLoadedText(), Icon::Exclamation);
        finish(false);
        return;
    }
    // From here on the status poll is stopped; next restarts it on each of its paths.
    host().stopStatusPoll();
    // A QPointer is used because the window may close while the controller answers. A closed
    // window leaves ok false, and nothing is sent.
    QPointer<ProgramWindow> target(w);
    c->isProgramRunning([this, c, target, finish](bool running) {
        auto next = [this, c, target, finish] {
            bool downloaded = false;
            bool ok = false;
            // The syntax check must pass before any location is asked for; a window that closed in
            // the meantime gets no error message.
            if (target && programServices().checkSyntax)
                ok = programServices().checkSyntax(target->doc(), 1, prompter(), nullptr);
            if (ok) {
                // Lines that are legal but would send the carrier beyond the stroke or the
                // software limits are pointed out once more before they go to the controller.
                const QStringList warnings = syntaxWarnings(target->doc().Lines, settings());
                if (!warnings.isEmpty())
                    prompter().message(warnings.join(QLatin1Char('\r')), Icon::Exclamation, Buttons::OK,
                                       QStringLiteral("Download"));
                // The dialog is shown through execDialog and uses transfer to send the program to
                // the chosen location; the chosen locations are read back once it returns.
                PrgNumDialog dialog(PrgNumDialog::Download, LastProgramIndex, host().frameWindow());
                dialog.transfer = [this, c, target, &downloaded](int location, std::function<void()> finished) {
                    QString source;
                    if (target && programServices().sourceCode)
                        source = programServices().sourceCode(target->doc(), prompter());
                    // An empty text from sourceCode means the source could not be built, so
                    // nothing is sent and the dialog is told the transfer has ended.
                    if (source.isEmpty()) {
                        host().ShowStatus(QStringLiteral("Program could not be downloaded. Use the Check Syntax "
                                                         "function to identify the problem."),
                                          StatusKind::Error);
                        finished();
                        return;
                    }
                    host().showTransfer(QStringLiteral("Downloading program..."));
                    c->downloadProgram(source, location, [this, finished, &downloaded, location](bool sent) {
                        downloaded = sent;
                        // A location that took the program becomes the one the Run dialog offers
                        // next.
                        if (sent)
                            RunProgramIndex = location;
                        host().endTransfer();
                        finished();
                    });
                };
                host().execDialog(dialog);
                LastProgramIndex = dialog.LastProgramIndex();
                ProgramIndex = dialog.ProgramIndex();
            } else if (target) {
                host().ShowStatus(QStringLiteral("The program you are trying to download has errors."),
                                  StatusKind::Exclamation);
            }
            // The poll restarts whether or not the program went out.
            host().startStatusPoll();
            finish(downloaded);
        };
        // A running program is first sent the "x" command. Once it answers, the run state is shown
        // as halted whatever the reply, and the download goes on.
        if (running)
            c->sendCommand(QStringLiteral("x"), [this, next](bool) {
                setRunState(false);
                next();
            });
        else
            next();
    });
}

void ProgrammingFunction::upload()
{
    ControllerAccess* c = host().controller();
    // The poll is stopped before the controller check, so the offline path must restart it.
    host().stopStatusPoll();
    if (!c || !c->PortConnected()) {
        reportOffline();
        host().startStatusPoll();
        host().operationFinished();
        return;
    }
    // The dialog opens after the stop reply, whether or not the stop succeeded.
    c->stopProgram([this, c](bool) {
        PrgNumDialog dialog(PrgNumDialog::Upload, LastProgramIndex, host().frameWindow());
        dialog.transfer = [this, c](int location, std::function<void()> finished) {
            host().showTransfer(QStringLiteral("Uploading program..."));
            // A failed upload has been reported by the transfer itself.
            c->uploadProgram(location, [this, finished, location](bool ok, const QString& listing,
                                                                  const QString& title) {
                host().endTransfer();
                // An empty location is reported both in the status line and in a message box, and
                // no window is opened.
                if (ok && listingIsEmpty(listing)) {
                    const QString text = emptyLocationText(location);
                    host().ShowStatus(text, StatusKind::Info);
                    prompter().message(text, Icon::Information, Buttons::OK, QStringLiteral("Upload"));
                } else if (ok) {
                    // A filled location opens a new window whose grid is reset before the listing
                    // is loaded; the title returned with the listing becomes both its caption and
                    // its FileName.
                    if (ProgramWindow* w = NewProgramWindow()) {
                        w->InitializeGrid();
                        if (programServices().load)
                            programServices().load(w->doc(), listing, prompter());
                        w->setCaption(title);
                        w->doc().FileName = title;
                        w->AdjustSize();
                    }
                }
                finished();
            });
        };
        // When the dialog returns, the chosen locations are kept, the poll restarts and the
        // operation ends, whatever happened to the transfer.
        host().execDialog(dialog);
        LastProgramIndex = dialog.LastProgramIndex();
        ProgramIndex = dialog.ProgramIndex();
        host().startStatusPoll();
        host().operationFinished();
    });
}

void ProgrammingFunction::run()
{
    // Without a controller there is nothing to run: say so before asking anything.
    ControllerAccess* c = host().controller();
    if (!c || !c->PortConnected()) {
        reportOffline();
        host().operationFinished();
        return;
    }
    auto choose = [this] {
        PrgNumDialog dialog(PrgNumDialog::Run, RunProgramIndex, host().frameWindow());
        host().execDialog(dialog);
        LastProgramIndex = dialog.LastProgramIndex();
        ProgramIndex = dialog.ProgramIndex();
        runStep(ProgramIndex);
    };
    // An up-to-date source, or a No to the question, goes straight to choosing a location among
    // the programs the controller already holds, with the last run location offered.
    if (SourceUpToDate()) {
        choose();
        return;
    }
    if (prompter().message(QStringLiteral("Do you want to download the current program first"), Icon::None,
                           Buttons::YesNo) == Answer::No) {
        choose();
        return;
    }
    // Asked to download first: only a program that reached the controller is run, never the
    // one stored there before.
    download([this](bool downloaded) {
        // A failed download, or a download dialog that left ProgramIndex at -1, ends here;
        // download has already called operationFinished.
        if (!downloaded || ProgramIndex == -1)
            return;
        // Deferred to the event loop so that runStep starts only after download has called
        // operationFinished for its own operation; the location is the one just downloaded to.
        QTimer::singleShot(0, this, [this] { runStep(ProgramIndex); });
    });
}

void ProgrammingFunction::runStep(int location)
{
    ControllerAccess* c = host().controller();
    // A location of -1 from the dialog ends the operation without a run.
    if (location == -1) {
        host().operationFinished();
        return;
    }
    if (!c || !c->PortConnected()) {
        reportOffline();
        host().operationFinished();
        return;
    }
    // Stored before the start is tried, so the next Run offers this location even if the start
    // fails.
    RunProgramIndex = location;
    c->runProgram(location, [this, location](bool ok) {
        if (ok) {
            setRunState(true);
            host().ShowStatus(location == 20 ? QStringLiteral("The program in the controller's RAM is running.")
                                             : QStringLiteral("Program %1 is running.").arg(location),
                              StatusKind::Info);
        } else {
            host().ShowStatus(QStringLiteral("The program could not be started."), StatusKind::Error);
        }
        host().operationFinished();
    });
}

void ProgrammingFunction::setRunState(bool running)
{
    MenuStates& states = host().menuStates();
    // After this call exactly one of Run and Stop is enabled, and the run text reads Executing or
    // Halted to match.
    states[MenuItem::Run].enabled = !running;
    states[MenuItem::Stop].enabled = running;
    host().applyMenuStates();
    host().setRunText(running ? QStringLiteral("Executing ") : QStringLiteral("Halted "));
}

void ProgrammingFunction::reportOffline()
{
    ControllerAccess* c = host().controller();
    // Working offline is explained together with how to connect again; a controller that exists
    // but is not connected reports its own failure; with no controller at all a plain message is
    // shown.
    if (host().workingOffline()) {
        prompter().message(QStringLiteral("Kelvanta is working offline. Untick Tools, Work Offline to connect to "
                                          "the controller again."),
                           Icon::Information, Buttons::OK, QStringLiteral("Working offline"));
    } else if (c) {
        c->reportCommandFailure();
    } else {
        prompter().message(QStringLiteral("No controller is connected."), Icon::Exclamation);
    }
}

void ProgrammingFunction::stop()
{
    const QString failed =
        QStringLiteral("The program could not be stopped. You can try to reset the controller power.");
    ControllerAccess* c = host().controller();
    if (!c) {
        prompter().message(failed, Icon::Critical);
        return;
    }
    if (!c->PortConnected()) {
        reportOffline();
        host().operationFinished();
        return;
    }
    // On success the menus and the run text switch to halted; on failure the message suggests
    // resetting the controller power.
    c->stopProgram([this, failed](bool ok) {
        if (ok) {
            setRunState(false);
            host().ShowStatus(QStringLiteral("The program has been stopped."), StatusKind::Info);
        } else {
            prompter().message(failed, Icon::Critical);
        }
        host().operationFinished();
    });
}

}  // namespace kelvanta
