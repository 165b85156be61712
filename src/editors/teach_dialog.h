#pragma once
// Teach: bring the carrier to a position with two hold-to-move buttons (or by hand with the
// servo released) and hand that position to the move editor. Every exchange runs on the
// controller thread; the position is polled every 200 ms while the window is open.

#include "ui/holdbutton_widget.h"

#include <QDialog>
#include <QPushButton>
#include <atomic>
#include <memory>
#include <optional>

class QLineEdit;
class QTimer;

namespace kelvanta {

class ControllerAccess;

class TeachDialog : public QDialog {
    Q_OBJECT
public:
    TeachDialog(ControllerAccess& controller, QWidget* parent = nullptr);
    ~TeachDialog() override;

    // The position box's text, in display units.
    QString positionText() const;
    HoldButton* forwardButton() const { return m_forward; }
    HoldButton* backwardButton() const { return m_backward; }
    QPushButton* manualButton() const { return m_manual; }
    QPushButton* servoButton() const { return m_servo; }
    QPushButton* okButton() const { return m_ok; }
    QTimer* pollTimer() const { return m_timer; }
    int failedPolls() const { return m_failures; }
    // One position poll now (also what the timer runs).
    void poll();

Q_SIGNALS:
    void positionShown(const QString& text);

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    void startJog(bool forward);
    void stopJog();
    void moveManually();
    void enableServo();
    void restoreServo();
    void showCounts(qint32 counts);
    QString torqueCommand() const;

    ControllerAccess& m_controller;
    HoldButton* m_forward;
    HoldButton* m_backward;
    QPushButton* m_manual;
    QPushButton* m_servo;
    QPushButton* m_ok;
    QLineEdit* m_position;
    QTimer* m_timer;
    int m_failures = 0;
    std::optional<qint32> m_counts;  // the position last shown
    bool m_closing = false;
    bool m_restored = false;
    // Set when the hold ends: a jog that has not started yet is dropped.
    std::shared_ptr<std::atomic<bool>> m_jogEnded;
};

}  // namespace kelvanta
