// The frame's status strip (messages, the busy state, the transfer's progress) and its wiring
// to the controller: the port choice, working offline, the status poll and what its replies
// change in the menus and the status strip.
#include "shell/main_window.h"

#include "display/manualmotion.h"
#include "shell/statusbar_widget.h"
#include "ui/waiting_dialog.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QInputDialog>
#include <QPointer>
#include <QProgressBar>

namespace kelvanta {

// ---------------------------------------------------------------- status strip

void MainWindow::ShowStatus(const QString& text, StatusKind kind)
{
    // Only mode 1 shows messages. BeginBusy leaves the mode at 2 (or 0), so calls made while busy
    // are dropped, not queued.
    if (StatusMessagesMode != 1)
        return;
    // A null text, the default argument, falls back to DefaultStatusText. An empty but non-null
    // string blanks the message instead.
    m_status->setMessageText(text.isNull() ? DefaultStatusText : text);
    m_status->setIconIndex(statusIconIndex(kind));
}

void MainWindow::SetOnlineStatus(int state)
{
    // Any nonzero state reads ONLINE; only 0 reads OFFLINE.
    m_status->setLinkText(state == 0 ? QStringLiteral("OFFLINE") : QStringLiteral("ONLINE"));
}

void MainWindow::BeginBusy(const QString& text)
{
    // m_busyDepth counts the override cursors pushed here, so EndBusy pops only as many as were
    // pushed. A stray EndBusy still hides the bar and resets the message.
    ++m_busyDepth;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The mode is forced to 1 so the busy text itself shows, then set to hold back other messages.
    // For example, mode 1 shows the text and becomes 2, and mode 0 shows it and stays 0.
    const int remembered = StatusMessagesMode;
    StatusMessagesMode = 1;
    ShowStatus(text);
    StatusMessagesMode = remembered <= 0 ? 0 : 2;
    m_status->progressBar()->setValue(1);
    m_status->progressBar()->show();
    m_status->progressBar()->raise();
}

void MainWindow::EndBusy()
{
    if (m_busyDepth > 0) {
        --m_busyDepth;
        QApplication::restoreOverrideCursor();
    }
    m_status->progressBar()->hide();
    // Only the busy mode 2 returns to 1. A mode of 0 stays 0, so the ShowStatus below shows
    // nothing in that case.
    if (StatusMessagesMode == 2)
        StatusMessagesMode = 1;
    // With no argument this puts DefaultStatusText back, subject to the mode.
    ShowStatus();
}

void MainWindow::setRunText(const QString& text) { m_status->setRunText(text); }

// The progress bar of a transfer. Status messages stay free, so the link's report of the
// outcome is not held back.
void MainWindow::showTransfer(const QString& text)
{
    ShowStatus(text);
    QProgressBar* bar = m_status->progressBar();
    // A 0..0 range makes Qt draw an indeterminate busy bar until transferProgress learns a total.
    bar->setRange(0, 0);
    bar->show();
}

void MainWindow::transferProgress(qint64 done, qint64 total)
{
    QProgressBar* bar = m_status->progressBar();
    // A total of zero or less keeps the busy bar and avoids dividing by zero.
    if (total > 0) {
        bar->setRange(0, 1000);
        // Progress is kept in thousandths: 300 of 1200 gives 250. A done value above total is
        // clamped to 1000.
        bar->setValue(int(qBound<qint64>(0, done * 1000 / total, qint64(1000))));
    }
}

void MainWindow::endTransfer()
{
    QProgressBar* bar = m_status->progressBar();
    // The range returns to 0..100 so BeginBusy's value of 1 lands on a determinate bar again.
    bar->setRange(0, 100);
    bar->hide();
}

// ---------------------------------------------------------------- the controller

void MainWindow::choosePort()
{
    if (!m_controller)
        return;
    const QStringList labels = m_controller->portLabels();
    // Label 0 is never offered. Choice i is entry i+1, so fewer than two labels leaves nothing to
    // choose.
    if (labels.size() < 2)
        return;
    QStringList choices = labels.mid(1);
    const int current = m_controller->currentEntry();
    bool ok = false;
    const QString chosen = QInputDialog::getItem(this, QStringLiteral("Controller Port"),
                                                 QStringLiteral("Port the controller is connected to:"), choices,
                                                 qMax(0, current - 1), false, &ok);
    if (!ok)
        return;
    // indexOf maps the chosen label back to its entry number. With duplicate labels, the first one
    // wins.
    const int entry = int(choices.indexOf(chosen)) + 1;
    ShowStatus(QStringLiteral("Checking serial port..."));
    // Picking a port implies going online, so Work Offline is unticked before the link is tried.
    setWorkOfflineTicked(false);
    // The callback runs when the port check ends. operationFinished emits operationEnded, so
    // anyone waiting on the command learns it is over.
    m_controller->selectPort(entry, [this, chosen](bool online) {
        ShowStatus(online ? QStringLiteral("Controller found") : QString(), online ? StatusKind::Info : StatusKind::None);
        if (!online)
            reportPortProblem(chosen);
        operationFinished();
    });
}

// A port that would not open says why; one that opened but did not answer says that.
void MainWindow::reportPortProblem(const QString& port)
{
    if (!m_controller)
        return;
    const QString why = m_controller->portOpenError();
    // A non-empty portOpenError means the port failed to open. An empty one means it opened but
    // nothing answered.
    if (!why.isEmpty()) {
        prompter().message(QStringLiteral("Kelvanta could not open %1:\r\r").arg(port) + why, Icon::Exclamation,
                           Buttons::OK, QStringLiteral("Controller Port"));
        ShowStatus(QStringLiteral("Could not open %1").arg(port), StatusKind::Error);
    } else {
        ShowStatus(QStringLiteral("The controller did not answer on %1. Check the cable and the controller's power.")
                       .arg(port),
                   StatusKind::Exclamation);
    }
}

// The menu entry only goes offline; coming back online goes through setWorkOffline(false).
void MainWindow::workOffline() { setWorkOffline(true); }

// Ticked: the link is left alone and the tool shows OFFLINE. Unticked: the link check runs
// and the status poll starts again.
void MainWindow::setWorkOffline(bool offline)
{
    setWorkOfflineTicked(offline);
    if (offline) {
        // Going offline stops the poll and marks the strip even when there is no controller.
        if (m_controller)
            m_controller->workOffline();
        stopStatusPoll();
        SetOnlineStatus(0);
        followOnlineState(false);
        ShowStatus(QStringLiteral("Working offline. Untick Tools, Work Offline to connect again."), StatusKind::Info);
        return;
    }
    // Without a controller, unticking changes only the tick.
    if (!m_controller)
        return;
    ShowStatus(QStringLiteral("Checking serial port..."));
    m_controller->checkLink([this](bool online) {
        ShowStatus(online ? QStringLiteral("Controller found")
                          : QStringLiteral("The controller did not answer; the status poll keeps trying."),
                   online ? StatusKind::Info : StatusKind::Exclamation);
        // The poll restarts whether or not the check found the controller, so it keeps retrying.
        startStatusPoll();
        operationFinished();
    });
}

void MainWindow::setWorkOfflineTicked(bool ticked)
{
    m_workingOffline = ticked;
    if (QAction* a = m_actions.value(MenuItem::WorkOffline)) {
        // Blocking signals means this programmatic tick emits no toggled signal to the action's
        // handlers.
        const QSignalBlocker block(a);
        a->setChecked(ticked);
    }
}

// Without a controller nothing runs: Stop is of no use, and Run says why it cannot start.
void MainWindow::followOnlineState(bool online)
{
    // Online does nothing here; afterPoll sets Run and Stop from each reply.
    if (online)
        return;
    m_menuStates[MenuItem::Run].enabled = true;
    m_menuStates[MenuItem::Stop].enabled = false;
    applyMenuStates();
}

void MainWindow::setController(std::shared_ptr<ControllerAccess> controller)
{
    // A null controller simply detaches, because every method here checks m_controller first.
    m_controller = std::move(controller);
    if (!m_controller)
        return;
    m_controller->onPoll = [this](const PollResult& r) { afterPoll(r); };
    m_controller->onProgress = [this](qint64 done, qint64 total) { transferProgress(done, total); };
    m_controller->onWaitingWindow = [this](bool shown) {
        if (shown) {
            // One waiting dialog is made and reused. The QPointer clears if it is destroyed, so a
            // fresh one is made next time.
            if (!m_waiting) {
                m_waiting = new WaitingDialog(prompter(), this);
                // Cancel only asks the controller to cancel; the work itself is ended by the
                // controller.
                m_waiting->cancelled = [this] {
                    if (m_controller)
                        m_controller->requestCancel();
                };
            }
            m_waiting->show();
        } else if (m_waiting) {
            m_waiting->hide();
        }
    };
    m_controller->onWaitingLabel = [this](const QString& text) {
        if (m_waiting)
            m_waiting->setStatusText(text);
    };
    // No controller answered the start-up scan: the bore choice for offline work.
    m_controller->onAdvancedSettings = [this] {
        function(WorkFunction::Setup).toolsCommand(MenuItem::AdvancedSettings);
    };
    m_controller->onOnline = [this](bool online) {
        SetOnlineStatus(online ? 1 : 0);
        followOnlineState(online);
        // Every module is told. All four entries of m_functions must be set before the controller
        // reports, because they are dereferenced without a check.
        for (WorkFunctionModule* f : m_functions)
            f->onlineChanged(online);
    };
    m_controller->onClipboardText = [](const QString& text) { QGuiApplication::clipboard()->setText(text); };
    m_controller->stopEnabled = [this] {
        // Stop counts as enabled only if the menu state allows it and the active module says Stop
        // ends the program.
        return m_menuStates.value(MenuItem::Stop).enabled && activeModule().stopEndsProgram();
    };
}

void MainWindow::startStatusPoll()
{
    if (m_controller)
        m_controller->setStatusPoll(true);
}

void MainWindow::stopStatusPoll()
{
    if (m_controller)
        m_controller->setStatusPoll(false);
}

void MainWindow::pollNow()
{
    if (m_controller)
        m_controller->pollNow();
}

void MainWindow::afterPoll(const PollResult& r)
{
    SetOnlineStatus(r.online ? 1 : 0);
    m_status->setRunText(r.runText());
    // Offline replies first reset Run and Stop here. Online and not paused, executing takes
    // precedence over programEnded, and a reply with neither leaves the menus as they were.
    followOnlineState(r.online);
    if (r.online && !r.paused) {
        if (r.executing) {
            m_menuStates[MenuItem::Run].enabled = false;
            m_menuStates[MenuItem::Stop].enabled = true;
            applyMenuStates();
        } else if (r.programEnded) {
            m_menuStates[MenuItem::Run].enabled = true;
            m_menuStates[MenuItem::Stop].enabled = false;
            applyMenuStates();
        }
    }
    // The error state is read only from online replies, so an offline reply leaves
    // m_errorReasonShown untouched.
    if (r.online)
        controllerErrorState(r.error);
    // Only the active module sees the reply, and pollFinished is emitted last, after all menu
    // changes.
    activeModule().statusPolled(r);
    Q_EMIT pollFinished();
}

// Once per new error state: the most recent fault of the controller's history says why.
void MainWindow::controllerErrorState(bool inError)
{
    if (!inError) {
        // Clearing the flag re-arms it, so the next error gets its reason shown once.
        m_errorReasonShown = false;
        return;
    }
    if (m_errorReasonShown || !m_controller)
        return;
    m_errorReasonShown = true;
    // The reply may arrive after the window is gone; the QPointer makes it do nothing then. An
    // unavailable history shows nothing, yet the flag stays set until the error clears.
    QPointer<MainWindow> self(this);
    m_controller->submitFor<FaultHistoryResult>([](Link& link) { return ReadFaultHistory(link); },
                                                [self](FaultHistoryResult r) {
                                                    if (!self || !r.available)
                                                        return;
                                                    self->ShowStatus(r.faults.isEmpty()
                                                                         ? QStringLiteral("Error: the controller's fault history is empty")
                                                                         : QStringLiteral("Error: ") + r.faults.first(),
                                                                     StatusKind::Error);
                                                });
}

void MainWindow::runStartupScan()
{
    if (m_startupScanDone || !m_controller)
        return;
    // The flag is set before the scan starts, so a second call during the scan returns at once.
    m_startupScanDone = true;
    ShowStatus(QStringLiteral("Checking serial port..."));
    // Not found: the scan itself says so, goes offline and opens the bore choice.
    m_controller->startupScan([this](bool found) {
        // When nothing is found, the default text is shown, since the scan reports the failure
        // itself.
        ShowStatus(found ? QStringLiteral("Controller found") : QString(), found ? StatusKind::Info : StatusKind::None);
        operationFinished();
    });
}

}  // namespace kelvanta
