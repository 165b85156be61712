#pragma once
// The Display window of the Display & Diagnostics function: live inputs, outputs, positions,
// position error and brake current; output switching; moves, jogging, stop, homing, reset,
// zeroing and the fault history; the live strip chart.
//
// Every exchange runs on the controller thread. The 500 ms monitoring tick is submitted only
// while nothing else runs (a slow controller skips ticks, it never builds a backlog). Stop
// and Esc go ahead of anything queued.

#include "display/manualmotion.h"
#include "display/monitoring.h"
#include "ui/holdbutton_widget.h"
#include "ui/workfunction.h"

#include <QElapsedTimer>
#include <QList>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <array>
#include <atomic>
#include <memory>

class QGroupBox;
class QGridLayout;
class QLabel;
class QVBoxLayout;
class QLineEdit;

namespace kelvanta {

class FaultHistoryDialog;
class StripChartWidget;

// A round indicator: filled (solid red) while closed or on, hollow while open or off.
class LampWidget : public QWidget {
    Q_OBJECT
public:
    explicit LampWidget(QWidget* parent = nullptr);
    void setFilled(bool filled);
    bool filled() const { return m_filled; }
    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_filled = false;
};

class DisplayWindow : public QWidget {
    Q_OBJECT
public:
    explicit DisplayWindow(WorkFunctionHost& host, QWidget* parent = nullptr);
    ~DisplayWindow() override;

    // ---- Monitoring ----
    void StartMonitoring();
    void StopMonitoring();
    bool monitoring() const { return m_tick.isActive(); }
    // One tick now (skipped while the controller is busy).
    void UpdateIO();
    // The window became active: units refreshed, commanded position shown again, monitoring
    // started when the controller is online.
    void activated();
    void pollResult(const PollResult& result);

    // ---- Controls and state, for the function and tests ----
    void ChangeInput(int index, int state);
    void ChangeOutput(int index, int state);
    QString GetNewOutputValue() const;
    void switchOutput(int index, bool on);
    void move();
    void stopMotion();
    void jog(bool forward, bool down);
    void home(int direction);
    void controllerReset();
    void definePositionZero();
    void showFaultHistory();
    void renameInput(int index);
    void renameOutput(int index);
    void refreshNames();

    QLabel* inputState(int i) const { return m_inputState[i]; }
    QLabel* inputName(int i) const { return m_inputName[i]; }
    QLabel* outputName(int i) const { return m_outputName[i]; }
    QLabel* outputState(int i) const { return m_outputState[i]; }
    LampWidget* inputLamp(int i) const { return m_inputLamp[i]; }
    LampWidget* outputLamp(int i) const { return m_outputLamp[i]; }
    QPushButton* closeButton(int i) const { return m_close[i]; }
    QPushButton* openButton(int i) const { return m_open[i]; }
    QLineEdit* commandedBox() const { return m_commanded; }
    QLineEdit* actualBox() const { return m_actual; }
    QLineEdit* errorBox() const { return m_error; }
    QLineEdit* brakeBox() const { return m_brake; }
    HoldButton* forwardButton() const { return m_forward; }
    HoldButton* backwardButton() const { return m_backward; }
    QPushButton* startStopButton() const { return m_startStop; }
    StripChartWidget* chart() const { return m_chart; }
    bool ShowCommandedPosition = true;
    int MonitorTick = 0;
    int MonitorErrors = 0;
    bool jogging() const { return m_jogHeld && *m_jogHeld; }
    bool positionUnknown() const { return m_known->positionUnknown; }
    // What the tool knows of the carrier, shared with the work function so that it outlives
    // the window.
    void shareKnowledge(std::shared_ptr<CarrierKnowledge> known);
    bool homing() const { return m_homing; }
    QLabel* positionUnknownLabel() const { return m_unknownLabel; }
    QLabel* jogSpeedLabel() const { return m_jogSpeed; }

    // Monitoring figures (for the benchmark): ticks due, ticks submitted, ticks that
    // refreshed the positions, the longest gap between refreshes.
    struct Figures {
        int due = 0;
        int skipped = 0;
        int refreshed = 0;
        int failed = 0;
    };
    Figures figures() const { return m_figures; }
    void resetFigures() { m_figures = {}; }

Q_SIGNALS:
    // A monitoring tick ended (refreshed or not).
    void tickDone(bool refreshed);
    void monitoringChanged(bool on);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // What the window needs at the least: the chart beside the right-hand column when the
    // height is short (a 1024 x 600 screen), so that nothing scrolls.
    QSize minimumSizeHint() const override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    // Inputs and outputs shown without a state (not monitored).
    void showNoState();
    // Short windows put the chart under the inputs and outputs, beside the position and
    // motion controls; others give it the whole width below them.
    void placeChart(bool beside);
    int topHeight() const;
    QWidget* buildInputs();
    QWidget* buildOutputs();
    QWidget* buildPositions();
    QWidget* buildMotion();
    void tickDoneWith(const MonitorSample& sample);
    void retryTick();
    void showSample(const MonitorSample& sample);
    void noteErrorState(bool inError);
    void endJog();
    // A start that may have gone out unacknowledged: what was asked, why it is in doubt, and
    // where the carrier was.
    QString mayBeMovingText(const QString& what, const MoveResult& r) const;
    void saveChart();
    void setUnitLabels();
    ControllerAccess* controller() const { return m_host.controller(); }
    bool rotary() const;

    WorkFunctionHost& m_host;
    QTimer m_tick;
    bool m_tickInFlight = false;
    bool m_retrying = false;
    QElapsedTimer m_retryStarted;
    QElapsedTimer m_clock;  // since monitoring began, for the chart
    Figures m_figures;
    bool m_clearStatus = false;
    bool m_pollError = false;
    bool m_monitorError = false;
    quint8 m_outputsOn = 0;
    std::shared_ptr<std::atomic<bool>> m_jogHeld;
    bool m_closing = false;
    // A move or homing began in this window and has not been seen to end: closing the window
    // stops the carrier. `m_motionText` is what the status bar says meanwhile.
    bool m_motionStarted = false;
    // A homing run began in this window and has not been seen to end.
    bool m_homing = false;
    // Counts the moves and homing runs begun; a monitoring tick asked for before the latest
    // began may still show the carrier in position from before it.
    int m_motionSerial = 0;
    int m_tickMotion = 0;
    // After a controller reset, or a fault that loses the position, the position counts from
    // wherever the carrier stood: it is unknown until a homing run has ended in position.
    std::shared_ptr<CarrierKnowledge> m_known = std::make_shared<CarrierKnowledge>();
    QLabel* m_unknownLabel = nullptr;
    void setPositionUnknown(bool unknown, const QString& cause = {});
    // The controller was seen in its error state (by monitoring or by the status poll).
    bool m_errorSeen = false;
    void errorStateSeen(bool inError);
    QLabel* m_jogSpeed = nullptr;
    // Reads the controller's default speed, at which a jog runs, into the jog frame.
    void readJogSpeed();

    std::array<LampWidget*, 8> m_inputLamp{};
    std::array<QLabel*, 8> m_inputName{};
    std::array<QLabel*, 8> m_inputState{};
    std::array<LampWidget*, 8> m_outputLamp{};
    std::array<QLabel*, 8> m_outputName{};
    std::array<QLabel*, 8> m_outputState{};
    std::array<QPushButton*, 4> m_close{};
    std::array<QPushButton*, 4> m_open{};
    QLineEdit* m_commanded = nullptr;
    QLineEdit* m_actual = nullptr;
    QLineEdit* m_error = nullptr;
    QLineEdit* m_brake = nullptr;
    QList<QLabel*> m_unitLabels;
    QPushButton* m_startStop = nullptr;
    QPushButton* m_move = nullptr;
    QPushButton* m_stop = nullptr;
    QPushButton* m_reset = nullptr;
    HoldButton* m_backward = nullptr;
    HoldButton* m_forward = nullptr;
    QPushButton* m_zero = nullptr;
    QPushButton* m_homeReverse = nullptr;
    QPushButton* m_homeForward = nullptr;
    QPushButton* m_faults = nullptr;
    StripChartWidget* m_chart = nullptr;
    QGridLayout* m_grid = nullptr;
    QWidget* m_inputsBox = nullptr;
    QWidget* m_outputsBox = nullptr;
    QVBoxLayout* m_rightColumn = nullptr;
    bool m_chartBeside = false;
};

}  // namespace kelvanta
