#pragma once
// The terminal: any command typed by hand goes to the controller as it stands, and the whole
// dialogue stays in view while the window is open.

#include "shell/commandhistory.h"

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;

namespace kelvanta {

class ControllerAccess;

class TerminalDialog : public QDialog {
    Q_OBJECT
public:
    explicit TerminalDialog(ControllerAccess* controller, QWidget* parent = nullptr);
    QLineEdit* commandBox() const { return m_command; }
    QPlainTextEdit* dialogueBox() const { return m_dialogue; }
    // The dialogue as kept (with carriage returns and line feeds).
    QString dialogue() const { return m_text; }
    void send();
    bool waiting() const { return m_waiting; }

Q_SIGNALS:
    void exchanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void append(const QString& command, const QString& reply);

    ControllerAccess* m_controller;
    QLineEdit* m_command;
    QPlainTextEdit* m_dialogue;
    QString m_text;
    CommandHistory m_history;
    bool m_waiting = false;
};

}  // namespace kelvanta
