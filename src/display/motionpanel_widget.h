#pragma once
// The Display window's motion: the Jog box (hold-to-move Backward and Forward, the jog speed,
// Define current position as 0), Home Reverse, Home Forward and the Fault History button,
// and the warning about a brake that does not work; and the flow behind them and behind
// Move, Stop and Controller Reset of the Position box.
//
// A jog holds a shared flag: its release (or the pointer leaving the button, focus loss,
// hiding, a failed jog command, the window closing) clears it and sends the stop ahead of
// anything queued. A move or homing begun here and not yet seen to end is stopped when the
// window closes.

#include "display/manualmotion.h"
#include "display/monitoring.h"

#include <QWidget>
#include <atomic>
#include <memory>

class QLabel;
class QPushButton;

namespace kelvanta {

class ControllerAccess;
class FaultHistoryButton;
class HoldButton;
class PositionsPanel;
class WorkFunctionHost;

class MotionPanel : public QWidget {
    Q_OBJECT
public:
    // Gives Move, Stop and Controller Reset of `positions` their flow.
    MotionPanel(WorkFunctionHost& host, PositionsPanel& positions, QWidget* parent = nullptr);

    void move();
    void stopMotion();
    void jog(bool forward, bool down);
    // Ends a jog held now: the stop goes ahead of anything queued.
    void endJog();
    // 0 reverse (away from the brake), 1 forward (toward it).
    void home(int direction);
    void controllerReset();
    void definePositionZero();
    // Reads the controller's default speed, at which a jog runs, into the jog frame.
    void readJogSpeed();
    // The window closes: a jog ends, and a move or homing still under way is stopped.
    void closing();

    bool jogging() const { return m_jogHeld && *m_jogHeld; }
    bool homing() const { return m_homing; }
    // Counts the moves and homing runs begun; a monitoring tick asked for before the latest
    // began may still show the carrier in position from before it.
    int motionSerial() const { return m_motionSerial; }
    // A monitoring sample of a tick asked for at `serial`: a move or homing it sees in
    // position has ended (a homing run that ended so has found the carrier's zero).
    void sampleSeen(const MonitorSample& sample, int serial);
    // The controller entered its error state: a manual motion that was under way ended in
    // the fault. True when there was one.
    bool endedByFault();

    // What the tool knows of the carrier, shared with the work function so that it outlives
    // the window.
    void shareKnowledge(std::shared_ptr<CarrierKnowledge> known);
    const CarrierKnowledge& knowledge() const { return *m_known; }
    // After a controller reset, or a fault that loses the position, the position counts from
    // wherever the carrier stood: it is unknown until a homing run has ended in position.
    void setPositionUnknown(bool unknown, const QString& cause = {});

    HoldButton* forwardButton() const { return m_forward; }
    HoldButton* backwardButton() const { return m_backward; }
    QLabel* jogSpeedLabel() const { return m_jogSpeed; }
    FaultHistoryButton* faultHistoryButton() const { return m_faults; }

Q_SIGNALS:
    // Something changed that monitoring shows: read the indicators again when monitoring.
    void refreshWanted();
    // The controller restarts: monitoring pauses until `restarted`.
    void resetStarting();
    void restarted();

private:
    // A start that may have gone out unacknowledged: what was asked, why it is in doubt, and
    // where the carrier was.
    QString mayBeMovingText(const QString& what, const MoveResult& r) const;
    ControllerAccess* controller() const;
    bool rotary() const;

    WorkFunctionHost& m_host;
    PositionsPanel& m_positions;
    std::shared_ptr<std::atomic<bool>> m_jogHeld;
    bool m_closing = false;
    // A move or homing began here and has not been seen to end.
    bool m_motionStarted = false;
    // A homing run began here and has not been seen to end.
    bool m_homing = false;
    int m_motionSerial = 0;
    std::shared_ptr<CarrierKnowledge> m_known = std::make_shared<CarrierKnowledge>();

    HoldButton* m_backward = nullptr;
    HoldButton* m_forward = nullptr;
    QLabel* m_jogSpeed = nullptr;
    QPushButton* m_zero = nullptr;
    QPushButton* m_homeReverse = nullptr;
    QPushButton* m_homeForward = nullptr;
    FaultHistoryButton* m_faults = nullptr;
};

}  // namespace kelvanta
