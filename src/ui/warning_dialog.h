#pragma once
// The motion warning window (Warning): shown before any command that makes the actuator move
// on its own. Continue lets the motion go ahead; Cancel, Esc or closing the window stop it.
//
//   WarningDialog warning(host.frameWindow());
//   host.execDialog(warning);
//   if (warning.CancelRequested()) return;

#include <QDialog>

class QPushButton;

namespace kelvanta {

class WarningDialog : public QDialog {
    Q_OBJECT
public:
    explicit WarningDialog(QWidget* parent = nullptr);
    // True unless the user pressed "Continue >".
    bool CancelRequested() const { return m_cancelRequested; }
    QPushButton* continueButton() const { return m_continue; }
    QPushButton* cancelButton() const { return m_cancel; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QPushButton* m_continue;
    QPushButton* m_cancel;
    bool m_cancelRequested = true;
};

}  // namespace kelvanta
