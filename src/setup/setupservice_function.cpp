// The Setup function's service mode: its Tools item, autotune and the demonstration programs.
// Both make the actuator move on its own, so their buttons show only in service mode.
#include "setup/setup_function.h"

#include "link/link.h"
#include "link/motion.h"
#include "link/programtransfer.h"
#include "setup/autotune_dialog.h"
#include "setup/settingstransfer.h"
#include "setup/setup_window.h"
#include "ui/warning_dialog.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace kelvanta {

// Keeps the flag, the window's buttons and the menu tick in step. The tick is set only when it
// differs, because setChecked emits toggled, which calls back here; the second call then finds
// them equal and stops.
void SetupFunction::setServiceMode(bool on)
{
    m_service = on;
    if (m_view)
        m_view->showServiceButtons(on);
    if (m_serviceAction && m_serviceAction->isChecked() != on)
        m_serviceAction->setChecked(on);
}

// Tools > Service Mode: off by default, since its buttons make the actuator move on its own.
void SetupFunction::addServiceToggle()
{
    // Runs once: a second call, or a frame without a menu bar, adds nothing.
    if (m_serviceAction || !host().frameWindow()->menuBar())
        return;
    for (QAction* a : host().frameWindow()->menuBar()->actions()) {
        QMenu* menu = a->menu();
        // Only the first top-level menu whose text, with '&' mnemonics removed, starts with
        // "Tools" gets the item; with no such menu, nothing is added.
        if (!menu || !a->text().remove(QLatin1Char('&')).startsWith(QLatin1String("Tools")))
            continue;
        menu->addSeparator();
        m_serviceAction = menu->addAction(QStringLiteral("S&ervice Mode"));
        m_serviceAction->setCheckable(true);
        m_serviceAction->setChecked(m_service);
        m_serviceAction->setStatusTip(QStringLiteral("Shows autotune and the demo programs in the Setup window"));
        connect(m_serviceAction, &QAction::toggled, this, &SetupFunction::setServiceMode);
        return;
    }
}

// ---------------------------------------------------------------- autotune

void SetupFunction::autotune()
{
    ControllerAccess* c = host().controller();
    if (!c || m_tuning)
        return;
    // The status poll stays stopped for the whole autotune so its queries do not mix with the
    // tuning replies; every early return below restarts it.
    host().stopStatusPoll();
    if (!c->PortConnected()) {
        c->reportCommandFailure();
        host().startStatusPoll();
        return;
    }
    WarningDialog warning(host().frameWindow());
    host().execDialog(warning);
    if (warning.CancelRequested()) {
        host().startStatusPoll();
        return;
    }
    AutotuneDialog options(host().frameWindow());
    if (host().execDialog(options) != QDialog::Accepted) {
        host().startStatusPoll();
        return;
    }
    const QString command = options.command();
    // m_tuning blocks a second start and gates the tick and end handlers; m_tuneWarned lets the
    // unrecognized-reply message show once per run.
    m_tuning = true;
    m_tuneWarned = false;
    // Queued as one job: "s" first, then the command the options dialog built, each followed by
    // reading its response.
    c->submit([command](Link& link) {
        link.WriteCommand(QStringLiteral("s"));
        link.ReceiveResponse();
        link.WriteCommand(command);
        link.ReceiveResponse();
    });
    QPointer<SetupFunction> self(this);
    // The Stop button queues "X" with submitFirst rather than submit, and the dialog's
    // stopRequested then ends the run as failed.
    m_standBy = new StopMoveDialog(host().frameWindow(), [c] {
        c->submitFirst([](Link& link) {
            link.WriteCommand(QStringLiteral("X"));
            link.ReceiveResponse();
        });
    });
    m_standBy->setAttribute(Qt::WA_DeleteOnClose);
    m_standBy->setCaptionAndText(QStringLiteral("Auto Tuning..."),
                                 QStringLiteral("Please, stand by while the AutoTune command is being executed. Press "
                                                "the Stop button at any time to immediately stop the actuator."));
    connect(m_standBy, &StopMoveDialog::stopRequested, this, [this] { endAutotune(false); });
    m_standBy->show();
    m_tuneTimer = new QTimer(this);
    connect(m_tuneTimer, &QTimer::timeout, this, &SetupFunction::autotuneTick);
    // Every 250 ms, autotuneTick asks the controller whether tuning has ended.
    m_tuneTimer->start(250);
}

void SetupFunction::autotuneTick()
{
    ControllerAccess* c = host().controller();
    if (!c || !m_tuning)
        return;
    // Shared between the link job and the reply handler, which run apart; the handler reads what
    // the job stored.
    struct Look {
        bool ended = false;
        bool inPosition = false;
        QString reply;
    };
    auto look = std::make_shared<Look>();
    QPointer<SetupFunction> self(this);
    c->submitIfIdle(
        [look](Link& link) {
            if (!link.WriteCommand(QStringLiteral("dR")))
                return;
            look->reply = link.ReadReply();
            look->ended = autotuneEnded(look->reply);
            // Position is asked only once the reply reports the end; ended but not in position is
            // treated as an unrecognized reply.
            look->inPosition = look->ended && IsInPosition(link);
        },
        [self, look] {
            // self guards against this function being destroyed before the reply arrives; a reply
            // that does not report the end changes nothing, so polling goes on.
            if (!self || !self->m_tuning || !look->ended)
                return;
            if (look->inPosition) {
                self->endAutotune(true);
            } else if (!self->m_tuneWarned) {
                // Said once: the loop goes on until the end is reported or Stop is pressed.
                self->m_tuneWarned = true;
                self->host().prompter().message(
                    QStringLiteral("Unexpected error while autotuning. Unrecognized response:") + look->reply);
            }
        });
}

void SetupFunction::endAutotune(bool succeeded)
{
    // Both Stop and a successful tick can call this; the flag lets only the first call take
    // effect.
    if (!m_tuning)
        return;
    m_tuning = false;
    if (m_tuneTimer) {
        m_tuneTimer->stop();
        m_tuneTimer->deleteLater();
    }
    // On failure, the stand-by dialog is left as it is here.
    if (m_standBy && succeeded)
        m_standBy->finish();
    ControllerAccess* c = host().controller();
    QPointer<SetupFunction> self(this);
    // The gains are read back whether or not tuning succeeded: "dP", "dI", "dV", "dt" in that
    // order, matching KP, KI, KV, KT below.
    c->submitFor<QList<double>>(
        [](Link& link) {
            QList<double> gains;
            for (QChar letter : {QLatin1Char('P'), QLatin1Char('I'), QLatin1Char('V'), QLatin1Char('t')}) {
                link.WriteCommand(QStringLiteral("d") + letter);
                gains << gainFromReply(link.ReadReply(), letter);
            }
            return gains;
        },
        [self, succeeded](QList<double> gains) {
            if (!self)
                return;
            const SetupField fields[] = {SetupField::KP, SetupField::KI, SetupField::KV, SetupField::KT};
            // A gain outside its field's range is held to it, and said once.
            QStringList changed;
            // showControllerValue returns a value only when the kept gain differs from the one
            // read, e.g. a reply above the field's highest keeps that highest and adds one line;
            // the size check covers fewer replies than fields.
            for (int i = 0; i < 4 && i < gains.size(); ++i)
                if (const auto kept = self->form().showControllerValue(fields[i], gains[i]))
                    changed << QStringLiteral("%1: the autotune found %2; %3 is kept.")
                                   .arg(fieldName(fields[i]), QString::number(gains[i]), QString::number(*kept));
            if (!changed.isEmpty())
                self->host().prompter().message(QStringLiteral("Some gains the autotune found lie outside the range of "
                                                               "their fields:\n") +
                                                    changed.join(QLatin1Char('\n')),
                                                Icon::Exclamation);
            self->host().ShowStatus(succeeded ? QStringLiteral("AutoTunning has been successfully completed")
                                              : QStringLiteral("AutoTunning has not been finished!"),
                                    succeeded ? StatusKind::Info : StatusKind::Error);
            // The poll stopped when autotune began restarts only here, after the gains are shown.
            self->host().startStatusPoll();
            self->host().operationFinished();
        });
}

// ---------------------------------------------------------------- demo programs

void SetupFunction::demoPrograms()
{
    ControllerAccess* c = host().controller();
    if (!c)
        return;
    // Unlike autotune, the status poll is not stopped here.
    if (!c->PortConnected()) {
        c->reportCommandFailure();
        return;
    }
    QPointer<SetupFunction> self(this);
    // Nothing opens while a program is running.
    c->isProgramRunning([self, c](bool running) {
        if (!self || running)
            return;
        auto* dialog = new DemoProgramsDialog(self->host().frameWindow());
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // While it is open the rest of the tool takes no input.
        dialog->setWindowModality(Qt::ApplicationModal);
        QPointer<DemoProgramsDialog> window(dialog);
        connect(dialog, &DemoProgramsDialog::runRequested, self, [c](int n) { c->runProgram(n, {}); });
        connect(dialog, &DemoProgramsDialog::stopRequested, self, [c] { c->stopProgram({}); });
        dialog->show();
        dialog->setProgress(15);
        // The demo sources are built from a copy of the settings taken now, so later edits in the
        // form do not change the queued programs.
        const Settings snapshot = self->m_form->settings();
        // Progress starts at 15, then after each program becomes stored[i] when positive,
        // otherwise after[i]: 45, 75, then 90 for the last, which also completes the window.
        const int after[] = {30, 60, 90};
        const int stored[] = {45, 75, -1};
        // Shared by the three jobs: each sets it before writing and clears it only once "J" is
        // written, so one failed write makes the later jobs skip.
        auto failed = std::make_shared<bool>(false);
        for (int i = 0; i < 3; ++i) {
            const int n = 7 + i;
            QString source;
            // The program's lines are joined with carriage returns into one source sent in a
            // single download frame.
            for (const QString& line : demoProgram(snapshot, n))
                source += line + QLatin1Char('\r');
            auto ok = std::make_shared<bool>(false);
            c->submit(
                [source, n, ok, failed](Link& link) {
                    if (*failed)
                        return;
                    *failed = true;
                    if (!link.WriteCommand(downloadFrame(source)))
                        return;
                    // After the download, the job waits 500 ms and empties the input buffer before
                    // sending "J" with the program number, 7, 8 or 9.
                    link.clock().sleepMs(500);
                    link.EmptyInputBuffer();
                    if (!link.WriteCommand(QStringLiteral("J%1").arg(n)))
                        return;
                    *failed = false;
                    link.ReceiveResponse();
                    *ok = true;
                },
                [window, ok, i, after, stored, self] {
                    // A failed job leaves ok false, so the bar stops where it is and done() is
                    // never called.
                    if (!window || !*ok)
                        return;  // errors end the download quietly; the window stays
                    window->setProgress(stored[i] > 0 ? stored[i] : after[i]);
                    if (i == 2) {
                        window->done();
                        if (self)
                            self->host().operationFinished();
                    }
                });
        }
    });
}

}  // namespace kelvanta
