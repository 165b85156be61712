#pragma once
// The stand-by window (StopMove): shown while the actuator moves on its own (autotune, a
// recorded move), without blocking the caller. While it is open the rest of the tool takes no
// input; its Stop button, Esc, or closing it in any way stops the actuator at once.
//
//   auto* standBy = new StopMoveDialog(host.frameWindow(), [c] { c->submitFirst(stopActuator); });
//   standBy->setCaptionAndText(QStringLiteral("Recording..."), QStringLiteral("..."));
//   standBy->show();
//   ... standBy->finish();   // the motion ended by itself: closes without stopping

#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;

namespace kelvanta {

class StopMoveDialog : public QDialog {
    Q_OBJECT
public:
    // `stop` sends the stop to the controller (ahead of anything queued); it runs once, on
    // the Stop button or on any close that `finish` did not ask for.
    StopMoveDialog(QWidget* parent, std::function<void()> stop);
    void setCaptionAndText(const QString& caption, const QString& text);
    // Set once the user stopped the motion.
    bool CancelRequested() const { return m_cancelRequested; }
    QPushButton* stopButton() const { return m_stop; }
    QString text() const;
    // Closes the window without stopping (the motion has ended).
    void finish();

Q_SIGNALS:
    void stopRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void requestStop();

    std::function<void()> m_stopAction;
    QLabel* m_text;
    QPushButton* m_stop;
    bool m_cancelRequested = false;
    bool m_finishing = false;
};

}  // namespace kelvanta
