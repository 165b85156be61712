#pragma once
// The Display window of the Display & Diagnostics function: a frame of panels (the inputs
// and outputs, the positions, the motion controls with the fault history, the live strip
// chart) that places them and routes the controller's samples to them.
//
// Every exchange runs on the controller thread. The 500 ms monitoring tick is submitted only
// while nothing else runs (a slow controller skips ticks, it never builds a backlog). Stop
// and Esc go ahead of anything queued.

#include "display/chartpanel_widget.h"
#include "display/iopanel_widget.h"
#include "display/motionpanel_widget.h"
#include "display/positionspanel_widget.h"
#include "ui/holdbutton_widget.h"
#include "ui/workfunction.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <memory>

class QGridLayout;
class QVBoxLayout;

namespace kelvanta {

class DisplayWindow : public QWidget {
    Q_OBJECT
    // Declared, and so created, first: ShowCommandedPosition refers to the positions panel's
    // flag. The panels are created in the order the focus moves through them.
    WorkFunctionHost& m_host;
    IoPanel* m_io;
    PositionsPanel* m_positions;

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

    // ---- The panels' controls and state, for the function and tests ----
    void ChangeInput(int index, int state) { m_io->ChangeInput(index, state); }
    void ChangeOutput(int index, int state) { m_io->ChangeOutput(index, state); }
    QString GetNewOutputValue() const { return m_io->GetNewOutputValue(); }
    void switchOutput(int index, bool on) { m_io->switchOutput(index, on); }
    void renameInput(int index) { m_io->renameInput(index); }
    void renameOutput(int index) { m_io->renameOutput(index); }
    void refreshNames() { m_io->refreshNames(); }
    void move() { m_motion->move(); }
    void stopMotion() { m_motion->stopMotion(); }
    void jog(bool forward, bool down) { m_motion->jog(forward, down); }
    void home(int direction) { m_motion->home(direction); }
    void controllerReset() { m_motion->controllerReset(); }
    void definePositionZero() { m_motion->definePositionZero(); }
    void showFaultHistory();

    QLabel* inputState(int i) const { return m_io->inputState(i); }
    QLabel* inputName(int i) const { return m_io->inputName(i); }
    QLabel* outputName(int i) const { return m_io->outputName(i); }
    QLabel* outputState(int i) const { return m_io->outputState(i); }
    LampWidget* inputLamp(int i) const { return m_io->inputLamp(i); }
    LampWidget* outputLamp(int i) const { return m_io->outputLamp(i); }
    QPushButton* closeButton(int i) const { return m_io->closeButton(i); }
    QPushButton* openButton(int i) const { return m_io->openButton(i); }
    QLineEdit* commandedBox() const { return m_positions->commandedBox(); }
    QLineEdit* actualBox() const { return m_positions->actualBox(); }
    QLineEdit* errorBox() const { return m_positions->errorBox(); }
    QLineEdit* brakeBox() const { return m_positions->brakeBox(); }
    HoldButton* forwardButton() const { return m_motion->forwardButton(); }
    HoldButton* backwardButton() const { return m_motion->backwardButton(); }
    QPushButton* startStopButton() const { return m_startStop; }
    StripChartWidget* chart() const { return m_chart; }
    // The commanded position box follows the controller (the positions panel's flag).
    bool& ShowCommandedPosition;
    int MonitorTick = 0;
    int MonitorErrors = 0;
    bool jogging() const { return m_motion->jogging(); }
    bool positionUnknown() const { return m_motion->knowledge().positionUnknown; }
    // What the tool knows of the carrier, shared with the work function so that it outlives
    // the window.
    void shareKnowledge(std::shared_ptr<CarrierKnowledge> known) { m_motion->shareKnowledge(std::move(known)); }
    bool homing() const { return m_motion->homing(); }
    QLabel* positionUnknownLabel() const { return m_positions->positionUnknownLabel(); }
    QLabel* jogSpeedLabel() const { return m_motion->jogSpeedLabel(); }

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
    // Short windows put the chart under the inputs and outputs, beside the position and
    // motion controls; others give it the whole width below them.
    void placeChart(bool beside);
    int topHeight() const;
    void tickDoneWith(const MonitorSample& sample);
    void retryTick();
    void showSample(const MonitorSample& sample);
    void noteErrorState(bool inError);
    // Once per new error state: a manual motion that was under way ended in the fault, which
    // the fault history then tells as such; a fault that loses the position makes it unknown.
    void errorStateSeen(bool inError);
    void refreshIfMonitoring();
    void setUnitLabels();
    ControllerAccess* controller() const { return m_host.controller(); }

    QTimer m_tick;
    bool m_tickInFlight = false;
    bool m_retrying = false;
    QElapsedTimer m_retryStarted;
    QElapsedTimer m_clock;  // since monitoring began, for the chart
    Figures m_figures;
    bool m_clearStatus = false;
    bool m_closing = false;
    bool m_pollError = false;
    bool m_monitorError = false;
    // The controller was seen in its error state (by monitoring or by the status poll).
    bool m_errorSeen = false;
    // The motion serial when the tick in flight was asked for.
    int m_tickMotion = 0;
    // Monitoring was on when a controller reset paused it.
    bool m_monitoringBeforeReset = false;

    MotionPanel* m_motion = nullptr;
    ChartPanel* m_chart = nullptr;
    QPushButton* m_startStop = nullptr;
    QGridLayout* m_grid = nullptr;
    QVBoxLayout* m_rightColumn = nullptr;
    bool m_chartBeside = false;
};

}  // namespace kelvanta
