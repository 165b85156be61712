/*
 * Runs the Teach window: two hold buttons queue jog commands for the controller through
 * ControllerAccess, a timer asks for the position, and OK passes on the last shown position. Each
 * jog task carries a shared atomic flag that a later jog or a release sets, so a task that has not
 * run yet sends nothing. Stop and restore sequences go in with submitFirst, ahead of queued work.
 * Polls use submitIfIdle and return their result through a callback guarded by a QPointer.
 * restoreServo acts once, from done, closeEvent or the destructor, whichever comes first.
 */
#include "editors/teach_dialog.h"

#include "editors/editor_dialog.h"
#include "editors/editorlogic.h"
#include "link/encodings.h"
#include "link/link.h"
#include "link/prompter.h"
#include "setup/motionspan.h"
#include "setup/settings.h"
#include "ui/controlleraccess.h"
#include "ui/formrows.h"
#include "ui/windowplacement.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

namespace kelvanta {

// ---------------------------------------------------------------- TeachDialog

TeachDialog::TeachDialog(ControllerAccess& controller, QWidget* parent) : QDialog(parent), m_controller(controller)
{
    setObjectName(QStringLiteral("Teach"));
    setWindowTitle(QStringLiteral("Teach Function"));
    setModal(true);
    const Settings& s = settings();
    // The edition only picks wording here: rotor and CW/CCW for a rotary unit, carrier and
    // forward/backward otherwise.
    const bool rotary = s.edition == Edition::Rotary;
    auto* layout = new QVBoxLayout(this);
    auto* instructions = new QLabel(
        rotary ? QStringLiteral("Hold down the buttons to move the rotor clockwise (CW) or counter clockwise (CCW) to "
                                "the desired position. Then, press OK to update the Angle field of the previous screen "
                                "with the value.")
               : QStringLiteral("Hold down the Move Backward and Move Forward buttons to move the carrier of the "
                                "actuator to the desired position. Then, press OK to update the Distance field of the "
                                "previous screen with this value."),
        this);
    instructions->setWordWrap(true);
    layout->addWidget(instructions);
    auto* release = new QLabel(QStringLiteral("Release buttons to immediately stop the actuator."), this);
    release->setStyleSheet(QStringLiteral("font-weight: bold;"));
    layout->addWidget(release);

    auto* moves = new QHBoxLayout;
    m_backward = new HoldButton(rotary ? QStringLiteral("<< Move CCW") : QStringLiteral("<<   Move Backward"), this);
    m_forward = new HoldButton(rotary ? QStringLiteral("Move CW >>") : QStringLiteral("Move Forward   >>"), this);
    // Held with the mouse only: the keyboard never starts a move here.
    for (HoldButton* b : {m_backward, m_forward}) {
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
    }
    m_backward->setObjectName(QStringLiteral("btnBackward"));
    m_forward->setObjectName(QStringLiteral("btnForward"));
    m_backward->setMinimumHeight(40);
    m_forward->setMinimumHeight(40);
    moves->addWidget(m_backward);
    moves->addWidget(m_forward);
    layout->addLayout(moves);

    m_position = new QLineEdit(this);
    m_position->setObjectName(QStringLiteral("txtPosition"));
    m_position->setReadOnly(true);
    m_position->setAlignment(Qt::AlignRight);
    // Shows zero in the distance unit's format until the first poll reply arrives.
    m_position->setText(formatUnitValue(0, s.DistanceUnit.format));
    addFieldRow(addFieldGrid(layout), QStringLiteral("Current Position"), m_position, s.DistanceUnit.name);

    auto* servoRow = new QHBoxLayout;
    m_manual = new QPushButton(QStringLiteral("Move Carrier Manually"), this);
    m_manual->setObjectName(QStringLiteral("btnManual"));
    m_servo = new QPushButton(QStringLiteral("Enable Servo"), this);
    m_servo->setObjectName(QStringLiteral("btnServo"));
    m_manual->setAutoDefault(false);
    m_servo->setAutoDefault(false);
    servoRow->addWidget(m_manual);
    servoRow->addWidget(m_servo);
    layout->addLayout(servoRow);

    auto* warning = new QGroupBox(QStringLiteral("WARNING"), this);
    auto* wl = new QHBoxLayout(warning);
    auto* icon = new QLabel(warning);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    wl->addWidget(icon);
    wl->addWidget(new QLabel((rotary ? QStringLiteral("Rotor will move!") : QStringLiteral("Carrier will move!")) +
                                 QStringLiteral("\nTake precautions to avoid injury."),
                             warning),
                  1);
    layout->addWidget(warning);

    auto* buttons = new QHBoxLayout;
    auto* help = new QPushButton(QStringLiteral("Help"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("btnOK"));
    help->setAutoDefault(false);
    cancel->setAutoDefault(false);
    // OK is the only default button, so Enter accepts; every other button has auto-default turned
    // off.
    m_ok->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(help);
    buttons->addWidget(cancel);
    buttons->addWidget(m_ok);
    layout->addLayout(buttons);

    // held(true) on press starts a jog in that direction, and held(false) on release stops it.
    connect(m_forward, &HoldButton::held, this, [this](bool down) { down ? startJog(true) : stopJog(); });
    connect(m_backward, &HoldButton::held, this, [this](bool down) { down ? startJog(false) : stopJog(); });
    connect(m_manual, &QPushButton::clicked, this, &TeachDialog::moveManually);
    connect(m_servo, &QPushButton::clicked, this, &TeachDialog::enableServo);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);

    // The timer starts with the dialog, so polling runs from the start; restoreServo and the
    // seventh failed poll stop it.
    m_timer = new QTimer(this);
    m_timer->setInterval(200);
    connect(m_timer, &QTimer::timeout, this, &TeachDialog::poll);
    m_timer->start();
}

TeachDialog::~TeachDialog() { restoreServo(); }

QString TeachDialog::positionText() const { return m_position->text(); }

QString TeachDialog::torqueCommand() const
{
    // H followed by the holding torque setting as four hex digits from get4digitshex. Callers
    // capture the result by value, so each queued task carries the text made when it was queued.
    return QStringLiteral("H") + get4digitshex(double(settings().HoldingTorque));
}

void TeachDialog::startJog(bool forward)
{
    // Also marks the previous jog's flag, so an earlier jog still waiting in the queue is dropped
    // rather than run after this one.
    if (m_jogEnded)
        m_jogEnded->store(true);
    // A fresh flag for each jog; shared ownership keeps it alive for the queued task even if the
    // dialog is gone when the task runs.
    auto ended = std::make_shared<std::atomic<bool>>(false);
    m_jogEnded = ended;
    m_controller.submit([forward, ended](Link& link) {
        // The button was released, or another jog began, before this task reached the controller:
        // nothing is sent, so no move starts after the release.
        if (ended->load())
            return;
        link.WriteCommand(QStringLiteral("s"));
        link.ReceiveResponse();
        if (forward)
            link.SendCommand(QStringLiteral("e1"));
        else
            link.WriteCommand(QStringLiteral("e0"));
        link.ReceiveResponse();
    });
}

void TeachDialog::stopJog()
{
    if (m_jogEnded)
        m_jogEnded->store(true);
    // Ahead of anything still queued: the carrier stops the moment the button is let go.
    m_controller.submitFirst([](Link& link) {
        link.WriteCommand(QStringLiteral("x"));
        link.ReceiveResponse();
    });
    // Asks for the position at once rather than waiting for the next timer tick.
    poll();
}

void TeachDialog::moveManually()
{
    // With the servo released the hold buttons are off; enableServo turns them back on.
    m_forward->setEnabled(false);
    m_backward->setEnabled(false);
    m_controller.submit([](Link& link) {
        // H0 has the same H form as torqueCommand, with a zero value.
        link.WriteCommand(QStringLiteral("H0"));
        link.WriteCommand(QStringLiteral("X"));
        // Their prompts are not read one by one; none is left for a later command.
        link.EmptyInputBuffer();
    });
    poll();
}

void TeachDialog::enableServo()
{
    m_forward->setEnabled(true);
    m_backward->setEnabled(true);
    m_controller.submit([torque = torqueCommand()](Link& link) {
        link.WriteCommand(torque);
        link.WriteCommand(QStringLiteral("s"));
        link.WriteCommand(QStringLiteral("x"));
        link.EmptyInputBuffer();
    });
}

void TeachDialog::restoreServo()
{
    // done, closeEvent and the destructor all call this. The flag makes the first call the only
    // one that stops the timer and queues the restore commands.
    if (m_restored)
        return;
    m_restored = true;
    m_timer->stop();
    m_forward->endHold();
    m_backward->endHold();
    // Whatever happened, the carrier stops and the holding torque comes back.
    m_controller.submitFirst([torque = torqueCommand()](Link& link) {
        link.WriteCommand(QStringLiteral("s"));
        link.WriteCommand(QStringLiteral("x"));
        link.WriteCommand(torque);
        link.EmptyInputBuffer();
    });
}

void TeachDialog::poll()
{
    // Set by done: no new poll is queued once the dialog is closing.
    if (m_closing)
        return;
    struct Outcome {
        bool written = false;
        QString reply;
    };
    // Shared by the task and its completion callback, and kept alive until both have run.
    auto outcome = std::make_shared<Outcome>();
    // Becomes null if the dialog is destroyed before the callback runs.
    QPointer<TeachDialog> self(this);
    m_controller.submitIfIdle(
        [outcome](Link& link) {
            outcome->written = link.WriteCommand(QStringLiteral("p"));
            if (outcome->written)
                outcome->reply = link.ReadReply();
        },
        [self, outcome] {
            if (!self || self->m_closing)
                return;
            if (outcome->written) {
                // A reply that readPositionReply cannot parse leaves the box as it was and is not
                // counted as a failure.
                if (const std::optional<qint32> counts = readPositionReply(outcome->reply))
                    self->showCounts(*counts);
                return;
            }
            // Counts failed writes over the dialog's life. The first six only raise m_failures;
            // the seventh stops polling, reports the lost link and rejects. For example, after six
            // failures m_failures is 6, so the next failure fails this test and closes the window.
            if (self->m_failures < 6) {
                ++self->m_failures;
                return;
            }
            self->m_timer->stop();
            editorPrompter().message(QStringLiteral("Communications with the controller has been lost."),
                                     Icon::Exclamation);
            self->reject();
        });
}

void TeachDialog::showCounts(qint32 counts)
{
    const Settings& s = settings();
    // Keeps the raw count for the limit check in done; the box gets the value converted to display
    // units.
    m_counts = counts;
    const QString text = formatUnitValue(s.countsToShownDistance(counts), s.DistanceUnit.format);
    m_position->setText(text);
    Q_EMIT positionShown(text);
}

void TeachDialog::changeEvent(QEvent* event)
{
    // A jog stops when the window loses the focus.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) {
        m_forward->endHold();
        m_backward->endHold();
    }
    QDialog::changeEvent(event);
}

void TeachDialog::closeEvent(QCloseEvent* event)
{
    // Closing from the title bar also goes through restoreServo.
    restoreServo();
    QDialog::closeEvent(event);
}

void TeachDialog::done(int result)
{
    // Only an accepted dialog warns and queues the extra stop. If no position has been shown yet,
    // m_counts is empty and no limit check is made.
    if (result == QDialog::Accepted) {
        // The move editor keeps a taught position outside the stroke or the software limits;
        // the user hears of it here, as Check Syntax and Download will say again.
        if (const QString problem = m_counts ? motionTargetProblem(*m_counts, settings()) : QString(); !problem.isEmpty())
            editorPrompter().message(problem + QStringLiteral(" The move editor takes the position; Check Syntax "
                                                              "and Download warn about the line."),
                                     Icon::Exclamation, Buttons::OK, QStringLiteral("Teach Function"));
        // OK sends the stop and the torque itself, and once more on closing.
        m_controller.submitFirst([torque = torqueCommand()](Link& link) {
            link.WriteCommand(QStringLiteral("s"));
            link.WriteCommand(QStringLiteral("x"));
            link.WriteCommand(torque);
            link.EmptyInputBuffer();
        });
    }
    // Set before restoreServo so poll callbacks still pending return without touching the dialog.
    m_closing = true;
    restoreServo();
    QDialog::done(result);
}

}  // namespace kelvanta
