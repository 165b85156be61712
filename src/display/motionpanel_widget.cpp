/*
 * Builds the Display window's motion controls (jog, zeroing, homing, fault history and a warning)
 * and runs the manual-motion operations from the user-interface thread. Each action submits work
 * to the ControllerAccess and handles the result in a callback guarded by a QPointer, so a panel
 * destroyed meanwhile ignores it. m_motionStarted, m_motionSerial and m_homing track a move or
 * homing until sampleSeen sees it in position or a stop or fault clears them. The panel shares a
 * CarrierKnowledge with its FaultHistoryButton, and pauses status polling around moves, jogs and
 * the reset.
 */
#include "display/motionpanel_widget.h"

#include "display/faulthistorybutton_widget.h"
#include "display/positionspanel_widget.h"
#include "link/programtransfer.h"
#include "setup/motionspan.h"
#include "setup/settings.h"
#include "setup/units.h"
#include "ui/controlleraccess.h"
#include "ui/holdbutton_widget.h"
#include "ui/waiting_dialog.h"
#include "ui/warning_dialog.h"
#include "ui/workfunction.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvanta {

MotionPanel::MotionPanel(WorkFunctionHost& host, PositionsPanel& positions, QWidget* parent)
    : QWidget(parent), m_host(host), m_positions(positions)
{
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);

    auto* jogBox = new QGroupBox(QStringLiteral("Jog"), this);
    auto* jg = new QGridLayout(jogBox);
    // The button texts follow the edition: shaft directions for the rotary edition, carrier
    // directions otherwise.
    m_backward = new HoldButton(rotary() ? QStringLiteral("<<  CCW") : QStringLiteral("<< Backward"), jogBox);
    m_backward->setObjectName(QStringLiteral("btnBackward"));
    m_forward = new HoldButton(rotary() ? QStringLiteral("CW  >>") : QStringLiteral("Forward   >>"), jogBox);
    m_forward->setObjectName(QStringLiteral("btnForward"));
    for (HoldButton* b : {m_backward, m_forward})
        b->setAutoDefault(false);
    jg->addWidget(m_backward, 0, 0);
    jg->addWidget(m_forward, 0, 1);
    auto* text = new QLabel(rotary() ? QStringLiteral("Hold down the buttons to move the shaft CW or CCW. Release them to stop.")
                                     : QStringLiteral("Hold down the buttons to move the carrier back and forward. Release "
                                                      "them to Stop immediately."),
                            jogBox);
    text->setWordWrap(true);
    // Two lines whatever the window's height: a squeezed window (1024 x 600) scrolls instead
    // of cutting the hint.
    text->setMinimumHeight(text->fontMetrics().lineSpacing() * 2 + 2);
    jg->addWidget(text, 1, 0, 1, 2);
    // A jog runs at the controller's default speed: shown here, as the controller has it.
    m_jogSpeed = new QLabel(QStringLiteral("Jog speed: not read yet"), jogBox);
    m_jogSpeed->setObjectName(QStringLiteral("lblJogSpeed"));
    m_jogSpeed->setToolTip(QStringLiteral("A jog runs at the controller's default speed. Lower it with the Speed field "
                                          "of the Setup window, and download the settings."));
    jg->addWidget(m_jogSpeed, 2, 0, 1, 2);
    m_zero = new QPushButton(QStringLiteral("Define current position as 0"), jogBox);
    m_zero->setObjectName(QStringLiteral("btnZero"));
    m_zero->setAutoDefault(false);
    jg->addWidget(m_zero, 3, 0, 1, 2);
    v->addWidget(jogBox);
    // A HoldButton reports both the press (true) and the release (false); both go to jog.
    connect(m_forward, &HoldButton::held, this, [this](bool down) { jog(true, down); });
    connect(m_backward, &HoldButton::held, this, [this](bool down) { jog(false, down); });
    connect(m_zero, &QPushButton::clicked, this, &MotionPanel::definePositionZero);

    auto* row = new QHBoxLayout;
    m_homeReverse = new QPushButton(QStringLiteral("Home Reverse"), this);
    m_homeReverse->setObjectName(QStringLiteral("btnHomeReverse"));
    m_homeReverse->setToolTip(QStringLiteral("Away from Brake"));
    m_homeForward = new QPushButton(QStringLiteral("Home Forward"), this);
    m_homeForward->setObjectName(QStringLiteral("btnHomeForward"));
    m_homeForward->setToolTip(QStringLiteral("Toward Brake"));
    m_faults = new FaultHistoryButton(host, this);
    // The button gets the same CarrierKnowledge object, so what either notes in it is seen by
    // both.
    m_faults->shareKnowledge(m_known);
    connect(m_faults, &FaultHistoryButton::positionLost, this, [this](const QString& cause) {
        setPositionUnknown(true, cause);
    });
    for (QPushButton* b : {m_homeReverse, m_homeForward, static_cast<QPushButton*>(m_faults)}) {
        b->setAutoDefault(false);
        row->addWidget(b);
    }
    v->addLayout(row);
    connect(m_homeReverse, &QPushButton::clicked, this, [this] { home(0); });
    connect(m_homeForward, &QPushButton::clicked, this, [this] { home(1); });

    auto* warning = new QGroupBox(QStringLiteral("WARNING"), this);
    warning->setObjectName(QStringLiteral("frmWarning"));
    warning->setStyleSheet(QStringLiteral("QGroupBox { color: #b00000; font-weight: bold; }"));
    auto* wl = new QVBoxLayout(warning);
    auto* wt = new QLabel(rotary() ? QStringLiteral("Shaft will move at valve's max flow rate when brake is not functioning.")
                                   : QStringLiteral("Carrier will move at valve's max flow rate when brake is not functioning"),
                          warning);
    wt->setWordWrap(true);
    wt->setStyleSheet(QStringLiteral("color: #b00000; font-weight: normal;"));
    wl->addWidget(wt);
    v->addWidget(warning);

    // The move, stop and reset buttons belong to the PositionsPanel; only their actions are wired
    // here.
    connect(m_positions.moveButton(), &QPushButton::clicked, this, &MotionPanel::move);
    connect(m_positions.stopButton(), &QPushButton::clicked, this, &MotionPanel::stopMotion);
    connect(m_positions.resetButton(), &QPushButton::clicked, this, &MotionPanel::controllerReset);
}

ControllerAccess* MotionPanel::controller() const { return m_host.controller(); }

bool MotionPanel::rotary() const { return m_host.buildOptions().edition == Edition::Rotary; }

void MotionPanel::move()
{
    ControllerAccess* c = controller();
    if (!c)
        return;
    // Polling stops, and the commanded box stops following the controller so the typed target is
    // not overwritten. finish undoes both on every path out, including the result callback.
    m_host.stopStatusPoll();
    m_positions.ShowCommandedPosition = false;
    auto finish = [this] {
        m_positions.ShowCommandedPosition = true;
        m_host.startStatusPoll();
    };
    WarningDialog warning(m_host.frameWindow());
    m_host.execDialog(warning);
    // Cancelling the warning ends here with nothing sent.
    if (warning.CancelRequested()) {
        finish();
        return;
    }
    const Settings& s = settings();
    bool isNumber = false;
    const double shown = m_positions.commandedBox()->text().trimmed().toDouble(&isNumber);
    // Text that is not a number, or a value the settings cannot turn into whole counts, stops the
    // move with a message naming the distance unit.
    const auto target = isNumber ? moveTargetCounts(shown, s) : std::nullopt;
    if (!target) {
        m_host.prompter().message(QStringLiteral("Type the target position as a number (%1) in the Commanded position box.")
                                      .arg(s.DistanceUnit.name),
                                  Icon::Exclamation, Buttons::OK, QStringLiteral("Move"));
        finish();
        return;
    }
    // With an unknown position the user must answer Yes to go on; any other answer ends the move.
    if (m_known->positionUnknown
        && m_host.prompter().message(QStringLiteral("The position is unknown since %1: the carrier may not be where the "
                                                    "display says, and the move may run into the end of the stroke. "
                                                    "Home the carrier first.\r\rMove anyway?")
                                         .arg(m_known->unknownCause),
                                     Icon::Question, Buttons::YesNo, QStringLiteral("Move"))
               != Answer::Yes) {
        finish();
        return;
    }
    // motionTargetProblem checks the target in counts against the settings; its text goes both to
    // the status bar and to a message.
    if (const QString problem = motionTargetProblem(*target, s); !problem.isEmpty()) {
        m_host.ShowStatus(problem, StatusKind::Exclamation);
        m_host.prompter().message(problem, Icon::Exclamation, Buttons::OK, QStringLiteral("Move"));
        finish();
        return;
    }
    const QString shownText = m_positions.commandedBox()->text().trimmed() + QLatin1Char(' ') + s.DistanceUnit.name;
    QPointer<MotionPanel> self(this);
    // Set before submitting, with a new serial, so only monitoring ticks asked for from now on can
    // report this move's end.
    m_motionStarted = true;
    ++m_motionSerial;
    c->submitFor<MoveResult>([t = *target](Link& link) { return StartMove(link, t); },
                             [self, finish, shownText](MoveResult r) {
                                 if (!self)
                                     return;
                                 // Stays true only if nothing cleared it while the request was
                                 // under way (a stop does) and the move started or may be moving.
                                 self->m_motionStarted = self->m_motionStarted && (r.started || r.mayBeMoving);
                                 if (r.started) {
                                     self->m_host.ShowStatus(QStringLiteral("Moving to %1").arg(shownText), StatusKind::Info);
                                 } else {
                                     const QString why =
                                         r.mayBeMoving
                                             ? self->mayBeMovingText(QStringLiteral("The move to %1").arg(shownText), r)
                                             : QStringLiteral("The move to %1 was not started: %2").arg(shownText, r.error);
                                     self->m_host.ShowStatus(why, StatusKind::Exclamation);
                                     self->m_host.prompter().message(why, Icon::Exclamation, Buttons::OK,
                                                                     QStringLiteral("Move"));
                                 }
                                 // Whatever the outcome, polling resumes and the commanded box
                                 // follows the controller again; refreshWanted then asks for fresh
                                 // values.
                                 finish();
                                 Q_EMIT self->refreshWanted();
                                 self->m_host.operationFinished();
                             });
}

void MotionPanel::readJogSpeed()
{
    ControllerAccess* c = controller();
    if (!c)
        return;
    QPointer<MotionPanel> self(this);
    c->submitFor<std::optional<qint32>>([](Link& link) { return ReadDefaultSpeed(link); },
                                        [self](std::optional<qint32> counts) {
                                            if (!self)
                                                return;
                                            const Settings& s = settings();
                                            // Counts are converted through the settings on this
                                            // thread and shown in the speed unit's format.
                                            self->m_jogSpeed->setText(
                                                counts ? QStringLiteral("Jog speed: %1 %2 (the controller's default speed)")
                                                             .arg(formatUnitValue(s.countsToShownSpeed(*counts),
                                                                                  s.SpeedUnit.format),
                                                                  s.SpeedUnit.name)
                                                       : QStringLiteral("Jog speed: could not be read"));
                                            self->m_host.operationFinished();
                                        });
}

void MotionPanel::setPositionUnknown(bool unknown, const QString& cause)
{
    m_known->positionUnknown = unknown;
    // The cause is kept only while the position is unknown, for the question asked before a move.
    m_known->unknownCause = unknown ? cause : QString();
    m_positions.showPositionUnknown(unknown);
    if (unknown) {
        // For example "the controller was reset" becomes "The controller was reset: the position
        // is unknown until the carrier is homed.", its first letter raised because causes are
        // worded to follow "since".
        QString text = cause + QStringLiteral(": the position is unknown until the carrier is homed.");
        text[0] = text[0].toUpper();
        m_host.ShowStatus(text, StatusKind::Exclamation);
    }
}

void MotionPanel::shareKnowledge(std::shared_ptr<CarrierKnowledge> known)
{
    // A null pointer is ignored, and the current knowledge stays in place.
    if (!known)
        return;
    m_known = std::move(known);
    m_faults->shareKnowledge(m_known);
    // Shows the shared state at once, since it may already be unknown.
    m_positions.showPositionUnknown(m_known->positionUnknown);
}

void MotionPanel::sampleSeen(const MonitorSample& sample, int serial)
{
    // Only a tick asked for after the motion began can see it end.
    if (!m_motionStarted || serial != m_motionSerial || !sample.io || !sample.io->outputOn(4) || sample.io->outputOn(5))
        return;
    // The tick must carry I/O with output 4 (in position) on and output 5 (error) off. The motion
    // then counts as over, and the status shows the actual position.
    m_motionStarted = false;
    const Settings& s = settings();
    m_host.ShowStatus(QStringLiteral("In position at %1 %2")
                          .arg(PositionsPanel::distanceText(s.countsToShownDistance(sample.positions.actual)),
                               s.DistanceUnit.name),
                      StatusKind::Info);
    // A homing run that ended in position has found the carrier's zero.
    if (m_homing) {
        m_homing = false;
        // Clears the cause as well.
        setPositionUnknown(false);
    }
}

bool MotionPanel::endedByFault()
{
    // True when a move, jog or homing was under way, so the caller can treat the fault as manual;
    // the move and homing flags are cleared either way.
    const bool manual = m_motionStarted || jogging() || m_homing;
    m_motionStarted = false;
    m_homing = false;
    return manual;
}

void MotionPanel::closing()
{
    // m_closing keeps endJog from restarting the status poll for a closing window.
    m_closing = true;
    endJog();
    // A move or homing still under way ends with the window.
    if (m_motionStarted)
        if (ControllerAccess* c = controller())
            c->submitFirst([](Link& link) { StopMotion(link); });
}

QString MotionPanel::mayBeMovingText(const QString& what, const MoveResult& r) const
{
    const Settings& s = settings();
    const QString where =
        r.actual ? QStringLiteral("it was at %1 %2")
                       .arg(formatUnitValue(s.countsToShownDistance(*r.actual), s.DistanceUnit.format), s.DistanceUnit.name)
                 : QStringLiteral("its position could not be read");
    // For example: "The move to 10 mm may have started: <error> The carrier may be moving; it was
    // at 9.5 mm."
    return QStringLiteral("%1 may have started: %2 The carrier may be moving; %3.").arg(what, r.error, where);
}

void MotionPanel::stopMotion()
{
    // A held jog is released first, which sends its own "x".
    endJog();
    m_motionStarted = false;
    // A homing run that was stopped has not found the zero: an unknown position stays so.
    m_homing = false;
    if (ControllerAccess* c = controller()) {
        QPointer<MotionPanel> self(this);
        // withResult pairs the stop with its callback; it goes out through submitFirst, like the
        // other stops of this panel.
        auto [stop, done] = withResult<bool>(
            [](Link& link) { return StopMotion(link); },
            [self](bool stopped) {
                if (!self)
                    return;
                // The stop replaces whatever the status bar said about the motion.
                self->m_host.ShowStatus(stopped ? QStringLiteral("Stopped.")
                                                : QStringLiteral("The stop was sent, but the controller did not "
                                                                 "acknowledge it: the carrier may still be moving."),
                                        stopped ? StatusKind::Info : StatusKind::Exclamation);
                self->m_host.operationFinished();
            });
        c->submitFirst(std::move(stop), std::move(done));
    }
}

void MotionPanel::jog(bool forward, bool down)
{
    if (!down) {
        endJog();
        return;
    }
    ControllerAccess* c = controller();
    // A second press while a jog is held is ignored.
    if (!c || jogging())
        return;
    if (!c->PortConnected()) {
        (forward ? m_forward : m_backward)->endHold();
        m_host.ShowStatus(QStringLiteral("The controller is not connected: nothing moves."), StatusKind::Exclamation);
        return;
    }
    m_host.stopStatusPoll();
    // A jog changes the commanded position: the box follows the controller again.
    m_positions.ShowCommandedPosition = true;
    // A fresh flag for each jog, shared with the worker: the release writes false, and the worker
    // reads it before and after JogStart.
    m_jogHeld = std::make_shared<std::atomic<bool>>(true);
    auto held = m_jogHeld;
    auto ok = std::make_shared<bool>(false);
    QPointer<MotionPanel> self(this);
    // The release may come before the jog has even gone out: then it does not go out, and
    // if it did, the stop follows it at once.
    c->submit(
        [held, ok, forward](Link& link) {
            if (!*held)
                return;
            *ok = JogStart(link, forward);
            // A failed start, or a release that came during JogStart, sends "x" at once.
            if (!*ok || !*held)
                StopMotion(link);
        },
        [self, held, ok] {
            // A released jog or a destroyed panel needs nothing more; only a failed start is
            // reported, and endJog then restores polling.
            if (!self || !*held)
                return;
            if (!*ok) {
                self->m_host.ShowStatus(QStringLiteral("Jog stopped: the controller did not take the jog command."),
                                        StatusKind::Error);
                self->endJog();
            }
        });
}

void MotionPanel::endJog()
{
    // Returns when no jog was started or it has already ended, so repeated calls send no further
    // stop.
    if (!m_jogHeld || !*m_jogHeld)
        return;
    *m_jogHeld = false;
    if (ControllerAccess* c = controller())
        c->submitFirst([](Link& link) { StopMotion(link); });
    if (m_forward)
        m_forward->endHold();
    if (m_backward)
        m_backward->endHold();
    if (!m_closing)
        m_host.startStatusPoll();
}

void MotionPanel::home(int direction)
{
    ControllerAccess* c = controller();
    if (!c)
        return;
    QPointer<MotionPanel> self(this);
    // Homing counts as a motion too, so sampleSeen can mark the position known when it ends in
    // position.
    m_motionStarted = true;
    ++m_motionSerial;
    m_homing = true;
    c->submitFor<MoveResult>([direction](Link& link) { return StartHoming(link, direction); },
                             [self, direction](MoveResult r) {
                                 if (!self)
                                     return;
                                 self->m_motionStarted = self->m_motionStarted && (r.started || r.mayBeMoving);
                                 // Homing stays flagged only while the motion does.
                                 self->m_homing = self->m_homing && self->m_motionStarted;
                                 const QString what = direction == 1 ? QStringLiteral("Homing forward (toward the brake)")
                                                                     : QStringLiteral("Homing reverse (away from the brake)");
                                 if (r.started)
                                     self->m_host.ShowStatus(what, StatusKind::Info);
                                 else if (r.mayBeMoving)
                                     self->m_host.ShowStatus(self->mayBeMovingText(what, r), StatusKind::Exclamation);
                                 else
                                     self->m_host.ShowStatus(what + QStringLiteral(" was not started: ") + r.error,
                                                             StatusKind::Exclamation);
                                 self->m_host.operationFinished();
                             });
}

void MotionPanel::controllerReset()
{
    ControllerAccess* c = controller();
    if (!c)
        return;
    if (m_host.prompter().message(QStringLiteral("Any unsaved controller setting or motion program has to be "
                                                 "re-downloaded after reset. Are you sure to reset Kelvanta controller?"),
                                  Icon::Question, Buttons::YesNo, QStringLiteral("Controller Reset"))
        != Answer::Yes)
        return;
    endJog();
    // resetStarting is emitted before polling stops and before anything goes out.
    Q_EMIT resetStarting();
    m_host.stopStatusPoll();
    auto* waiting = new WaitingDialog(m_host.prompter(), m_host.frameWindow());
    // The dialog is not deleted on close; the result callback hides it and deletes it later, and
    // the QPointer covers a dialog already gone.
    waiting->setAttribute(Qt::WA_DeleteOnClose, false);
    // With the cancel button hidden, the wait lasts until the result arrives.
    waiting->cancelButton()->hide();
    waiting->setStatusText(QStringLiteral("Please, wait while the controller restarts..."));
    waiting->show();
    QPointer<WaitingDialog> w(waiting);
    QPointer<MotionPanel> self(this);
    c->submitFor<bool>([](Link& link) { return ResetController(link); },
                       [self, w](bool written) {
                           if (w) {
                               w->hide();
                               w->deleteLater();
                           }
                           if (!self)
                               return;
                           // A "Q" that was written makes the position unknown until homing; a
                           // failed write is reported through the controller access. Polling
                           // restarts and restarted is emitted either way.
                           if (!written)
                               self->controller()->reportCommandFailure();
                           else
                               self->setPositionUnknown(true, QStringLiteral("the controller was reset"));
                           self->m_host.startStatusPoll();
                           Q_EMIT self->restarted();
                           self->m_host.operationFinished();
                       });
}

void MotionPanel::definePositionZero()
{
    ControllerAccess* c = controller();
    if (!c)
        return;
    // Checked here as well as in DefinePositionZero, so the user is told before any question is
    // asked.
    if (!c->PortConnected()) {
        m_host.prompter().message(NotConnectedText, Icon::Exclamation, Buttons::OK,
                                  QStringLiteral("Define current position as 0"));
        return;
    }
    if (m_host.prompter().message(
            QStringLiteral("Defining the current position as 0 replaces the program in the controller's RAM with a "
                           "short program of its own, and runs it. A program in RAM that is not stored in a program "
                           "location is lost.\r\rDefine the current position as 0?"),
            Icon::Question, Buttons::YesNo, QStringLiteral("Define current position as 0"))
        != Answer::Yes)
        return;
    QPointer<MotionPanel> self(this);
    // The running check comes after the user's Yes; a running program cancels the zeroing with a
    // status message.
    c->isProgramRunning([self](bool running) {
        if (!self)
            return;
        if (running) {
            self->m_host.ShowStatus(QStringLiteral("A program is running: the current position was not changed."),
                                    StatusKind::Exclamation);
            self->m_host.operationFinished();
            return;
        }
        // The frame window stays disabled until the result arrives, so no other action can start
        // meanwhile.
        self->m_host.frameWindow()->setEnabled(false);
        self->controller()->submitFor<bool>([](Link& link) { return DefinePositionZero(link); },
                                            [self](bool ok) {
                                                if (!self)
                                                    return;
                                                self->m_host.frameWindow()->setEnabled(true);
                                                if (!ok)
                                                    self->controller()->reportCommandFailure();
                                                else
                                                    self->m_host.ShowStatus(QStringLiteral("The current position is now 0."),
                                                                            StatusKind::Info);
                                                Q_EMIT self->refreshWanted();
                                                self->m_host.operationFinished();
                                            });
    });
}

}  // namespace kelvanta
