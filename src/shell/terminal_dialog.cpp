/*
 * Implements the terminal dialog. Typed commands go to the controller one exchange at a time, and
 * each command with its reply is added to a transcript that is kept for as long as the dialog
 * exists. Key presses in the command box pass through eventFilter: Enter sends, and Up and Down
 * walk the history. send() disables the box until ControllerAccess calls back. append() then
 * redraws the whole transcript and scrolls to its end.
 */
#include "shell/terminal_dialog.h"

#include "ui/controlleraccess.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace kelvanta {

TerminalDialog::TerminalDialog(ControllerAccess* controller, QWidget* parent)
    : QDialog(parent), m_controller(controller)
{
    setObjectName(QStringLiteral("Terminal"));
    setWindowTitle(QStringLiteral("Terminal"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Send Command"), this));
    m_command = new QLineEdit(QStringLiteral(" "), this);
    m_command->setObjectName(QStringLiteral("txtCommand"));
    const QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    m_command->setFont(mono);
    // The dialog filters its own command box, so Enter and the arrow keys are taken before the
    // line edit can handle them.
    m_command->installEventFilter(this);
    layout->addWidget(m_command);
    layout->addWidget(new QLabel(QStringLiteral("Response"), this));
    m_dialogue = new QPlainTextEdit(this);
    m_dialogue->setObjectName(QStringLiteral("txtResponse"));
    m_dialogue->setReadOnly(true);
    m_dialogue->setFont(mono);
    m_dialogue->setMinimumSize(460, 300);
    layout->addWidget(m_dialogue, 1);
    auto* done = new QPushButton(QStringLiteral("Done"), this);
    // Not an auto-default button, so Enter is never taken as a press of Done.
    done->setAutoDefault(false);
    layout->addWidget(done, 0, Qt::AlignRight);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    m_command->setFocus();
}

bool TerminalDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_command && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            send();
            return true;
        case Qt::Key_Up:
            // The history receives the current text, so up() and down() can work from what is
            // typed at the moment.
            m_command->setText(m_history.up(m_command->text()));
            return true;
        case Qt::Key_Down:
            m_command->setText(m_history.down(m_command->text()));
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TerminalDialog::send()
{
    // While an exchange is pending, calls are dropped, not queued; a caller that sends twice in
    // quick succession loses the second command.
    if (m_waiting)
        return;  // one exchange at a time; the next Enter goes out when this one is answered
    const QString command = m_command->text();
    // The command goes into the history before the box is cleared, whether or not a controller is
    // present.
    m_history.add(command);
    m_command->clear();
    // Without a controller the command is still logged, paired with an empty reply.
    if (!m_controller) {
        append(command, QString());
        return;
    }
    m_waiting = true;
    m_command->setEnabled(false);
    // The reply can arrive after the dialog has been destroyed. The QPointer then reads null, and
    // the callback does nothing.
    QPointer<TerminalDialog> self(this);
    m_controller->terminalExchange(command, [self, command](const QString& reply) {
        if (!self)
            return;
        self->m_waiting = false;
        self->m_command->setEnabled(true);
        self->m_command->setFocus();
        self->append(command, reply);
    });
}

void TerminalDialog::append(const QString& command, const QString& reply)
{
    // The kept transcript uses CRLF. For example, command "x" with reply "y" adds "Command-->
    // x\r\ny\r\n".
    m_text += QStringLiteral("Command--> ") + command + QStringLiteral("\r\n") + reply + QStringLiteral("\r\n");
    QString shown = m_text;
    // CRLF is converted before lone CR; otherwise each CRLF would turn into two line breaks in the
    // view.
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // The whole transcript is set again on every exchange, and the cursor and scroll bar are then
    // moved to the end so the latest reply stays in view.
    m_dialogue->setPlainText(shown);
    m_dialogue->moveCursor(QTextCursor::End);
    m_dialogue->verticalScrollBar()->setValue(m_dialogue->verticalScrollBar()->maximum());
    // Emitted once per appended exchange, including the offline case with an empty reply.
    Q_EMIT exchanged();
}

}  // namespace kelvanta
