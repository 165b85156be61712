/*
 * Lays out the Display & Diagnostics window (the I/O panel, the positions and motion column, and
 * the strip chart) and runs its monitoring. A 500 ms timer calls UpdateIO, which submits one
 * MonitorTick only while the controller is idle and hands the result to tickDoneWith. Good samples
 * go out to the I/O, positions, chart and motion panels; failures are counted and, past a limit,
 * stop monitoring. Error state comes both from samples (output 5) and from the frame's poll, and
 * its first rise reads the fault history. StartMonitoring and StopMonitoring keep the Run/Stop
 * menu states, the hidden button and monitoringChanged in step.
 */
#include "display/display_window.h"

#include "display/faulthistorybutton_widget.h"
#include "setup/settings.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QVBoxLayout>

namespace kelvanta {

namespace {

constexpr int ChartLeast = 150;      // the chart stays readable down to this height
constexpr int ChartPreferred = 180;  // below this the chart moves beside the controls

}  // namespace

DisplayWindow::DisplayWindow(WorkFunctionHost& host, QWidget* parent)
    : QWidget(parent),
      m_host(host),
      m_io(new IoPanel(host, this)),
      m_positions(new PositionsPanel(this)),
      ShowCommandedPosition(m_positions->ShowCommandedPosition)
{
    setObjectName(QStringLiteral("Display"));
    setWindowTitle(QStringLiteral("Display & Diagnostics"));
    m_tick.setInterval(500);
    // Each firing counts as due in the figures before UpdateIO decides whether it becomes a
    // refresh or a skip.
    connect(&m_tick, &QTimer::timeout, this, [this] {
        ++m_figures.due;
        UpdateIO();
    });
    buildUi();
    refreshNames();
    setUnitLabels();
    // An application-wide filter is what lets Esc be seen from any focused child; the destructor
    // removes it.
    qApp->installEventFilter(this);
    // Switching to another application ends any jog in progress.
    connect(qApp, &QApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            m_motion->endJog();
    });
}

DisplayWindow::~DisplayWindow()
{
    // Set first so that a StopMonitoring reached during teardown leaves the host's menu states
    // alone.
    m_closing = true;
    qApp->removeEventFilter(this);
    m_tick.stop();
    m_motion->closing();
}

void DisplayWindow::buildUi()
{
    m_grid = new QGridLayout(this);
    // The window's least size is minimumSizeHint(): the layout of the moment would ask for
    // the tall arrangement's.
    m_grid->setSizeConstraint(QLayout::SetNoConstraint);
    // The motion panel is given the positions panel, which the initializer list has already built.
    m_motion = new MotionPanel(m_host, *m_positions, this);
    m_rightColumn = new QVBoxLayout;
    m_rightColumn->addWidget(m_positions);
    m_rightColumn->addWidget(m_motion);
    m_rightColumn->addStretch(1);
    m_chart = new ChartPanel(m_host, this);
    m_chart->setMinimumHeight(ChartLeast);
    m_grid->setColumnStretch(1, 1);
    // Starts in the tall arrangement; resizeEvent switches arrangements when the height requires
    // it.
    placeChart(false);

    connect(m_io, &IoPanel::refreshWanted, this, &DisplayWindow::refreshIfMonitoring);
    connect(m_motion, &MotionPanel::refreshWanted, this, &DisplayWindow::refreshIfMonitoring);
    // A controller reset pauses the ticks; monitoring runs again once the controller is back.
    connect(m_motion, &MotionPanel::resetStarting, this, [this] {
        m_monitoringBeforeReset = monitoring();
        m_tick.stop();
    });
    connect(m_motion, &MotionPanel::restarted, this, [this] {
        // After a reset, monitoring resumes if it was on before the reset, or if the port is
        // connected in any case.
        if (m_monitoringBeforeReset || controller()->PortConnected())
            StartMonitoring();
    });

    // The start/stop button stays hidden: Run and Stop of the frame drive it.
    m_startStop = new QPushButton(QStringLiteral("&Start Monitoring"), this);
    m_startStop->setObjectName(QStringLiteral("btnUpdateIO"));
    // The click handler reads this tag, not the caption, to choose between stopping and starting.
    m_startStop->setProperty("tag", QStringLiteral("OFF"));
    m_startStop->hide();
    connect(m_startStop, &QPushButton::clicked, this, [this] {
        if (m_startStop->property("tag").toString() != QLatin1String("OFF"))
            StopMonitoring();
        else
            StartMonitoring();
    });
}

// ---------------------------------------------------------------- placement

void DisplayWindow::placeChart(bool beside)
{
    m_chartBeside = beside;
    // Every piece is taken out before being re-added, so each appears in the grid exactly once.
    for (QWidget* w : {static_cast<QWidget*>(m_io), static_cast<QWidget*>(m_chart)})
        m_grid->removeWidget(w);
    m_grid->removeItem(m_rightColumn);
    m_grid->addWidget(m_io, 0, 0);
    if (beside) {
        // Beside: the column spans both rows and the chart sits under the I/O panel in column 0.
        // Tall: the chart spans both columns of row 1.
        m_grid->addLayout(m_rightColumn, 0, 1, 2, 1);
        m_grid->addWidget(m_chart, 1, 0);
    } else {
        m_grid->addLayout(m_rightColumn, 0, 1);
        m_grid->addWidget(m_chart, 1, 0, 1, 2);
    }
    m_grid->setRowStretch(1, 1);
}

int DisplayWindow::topHeight() const
{
    return qMax(m_io->sizeHint().height(), m_rightColumn->sizeHint().height());
}

QSize DisplayWindow::minimumSizeHint() const
{
    if (!m_grid)
        return QWidget::minimumSizeHint();
    const QMargins m = m_grid->contentsMargins();
    const int spacing = qMax(0, m_grid->verticalSpacing());
    // The least height leaves room for the I/O panel, one spacing and 150 for the chart, unless
    // the right column needs more. The least width always places both columns side by side.
    const int left = m_io->minimumSizeHint().height() + spacing + ChartLeast;
    const int height = qMax(left, m_rightColumn->minimumSize().height()) + m.top() + m.bottom();
    const int width = m_io->minimumSizeHint().width() + m_rightColumn->minimumSize().width() +
                      qMax(0, m_grid->horizontalSpacing()) + m.left() + m.right();
    return {width, height};
}

void DisplayWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const QMargins m = m_grid->contentsMargins();
    // With a top height of 300, spacing of 6 and margins of 9 and 9, the chart moves beside the
    // controls below 504 pixels. Re-placing happens only when the arrangement changes.
    const bool beside = height() < topHeight() + qMax(0, m_grid->verticalSpacing()) + ChartPreferred + m.top() + m.bottom();
    if (beside != m_chartBeside)
        placeChart(beside);
}

// ---------------------------------------------------------------- names and units

void DisplayWindow::setUnitLabels()
{
    // An empty unit name falls back to "in.".
    const QString unit = settings().DistanceUnit.name.isEmpty() ? QStringLiteral("in.") : settings().DistanceUnit.name;
    m_positions->setUnit(unit);
    m_chart->setUnit(unit);
}

// ---------------------------------------------------------------- monitoring

void DisplayWindow::StartMonitoring()
{
    m_startStop->setText(QStringLiteral("&Stop Monitoring"));
    m_startStop->setProperty("tag", QStringLiteral("ON"));
    m_host.menuStates()[MenuItem::Run].enabled = false;
    m_host.menuStates()[MenuItem::Stop].enabled = true;
    m_host.applyMenuStates();
    MonitorErrors = 0;
    // The first good sample after starting clears the status bar.
    m_clearStatus = true;
    // The clock starts only once, so chart times run on across Stop and Start.
    if (!m_clock.isValid())
        m_clock.start();
    // monitoringChanged is emitted only on the change from off to on; restarting a running timer
    // only restarts its interval.
    const bool wasOn = m_tick.isActive();
    m_tick.start();
    if (!wasOn)
        Q_EMIT monitoringChanged(true);
    // Refreshes at once rather than waiting for the first 500 ms tick.
    UpdateIO();
}

void DisplayWindow::StopMonitoring()
{
    const bool wasOn = m_tick.isActive();
    m_tick.stop();
    m_startStop->setText(QStringLiteral("&Start Monitoring"));
    m_startStop->setProperty("tag", QStringLiteral("OFF"));
    if (!m_closing) {
        m_host.menuStates()[MenuItem::Run].enabled = true;
        m_host.menuStates()[MenuItem::Stop].enabled = false;
        m_host.applyMenuStates();
    }
    // All eight inputs are shown as 1 and all outputs as 0 before the panel shows no state.
    for (int i = 0; i < 8; ++i) {
        m_io->ChangeInput(i, 1);
        m_io->ChangeOutput(i, 0);
    }
    m_io->showNoState();
    if (wasOn)
        Q_EMIT monitoringChanged(false);
}

void DisplayWindow::UpdateIO()
{
    ControllerAccess* c = controller();
    // Only one MonitorTick is ever in flight; a missing controller or a tick still outstanding
    // counts as skipped.
    if (!c || m_tickInFlight) {
        ++m_figures.skipped;
        return;
    }
    auto sample = std::make_shared<MonitorSample>();
    // The QPointer guards against the window being destroyed before the completion runs; the
    // shared sample outlives both callbacks.
    QPointer<DisplayWindow> self(this);
    m_tickInFlight = true;
    // The motion serial at submit time goes to sampleSeen along with the result.
    m_tickMotion = m_motion->motionSerial();
    const bool submitted = c->submitIfIdle([sample](Link& link) { *sample = kelvanta::MonitorTick(link, true); },
                                           [self, sample] {
                                               if (!self)
                                                   return;
                                               self->m_tickInFlight = false;
                                               self->tickDoneWith(*sample);
                                           });
    if (submitted)
        return;
    m_tickInFlight = false;
    // Something else runs (a status poll, a command): try again a little later within this
    // period rather than lose the whole refresh; never queue behind it.
    if (!monitoring() || m_retrying)
        return;
    m_retrying = true;
    m_retryStarted.start();
    retryTick();
}

void DisplayWindow::retryTick()
{
    // Retries every 30 ms while the controller stays busy, for up to the interval less 100 ms (400
    // ms at 500), after which the period counts as skipped. Monitoring stopping, or a tick already
    // in flight, ends the retrying.
    QTimer::singleShot(30, this, [this] {
        if (!monitoring() || m_tickInFlight) {
            m_retrying = false;
            return;
        }
        ControllerAccess* c = controller();
        if (c && c->busy()) {
            if (m_retryStarted.elapsed() < m_tick.interval() - 100) {
                retryTick();
                return;
            }
            m_retrying = false;
            ++m_figures.skipped;
            return;
        }
        m_retrying = false;
        UpdateIO();
    });
}

void DisplayWindow::tickDoneWith(const MonitorSample& sample)
{
    // A tick that was on its way when monitoring stopped shows nothing: the indicators stay
    // as stopping left them.
    if (!monitoring()) {
        Q_EMIT tickDone(false);
        return;
    }
    if (sample.ok) {
        ++m_figures.refreshed;
        showSample(sample);
        MonitorErrors = 0;
        ++MonitorTick;
        if (m_clearStatus) {
            m_clearStatus = false;
            m_host.ShowStatus(QString(), StatusKind::None);
        }
        Q_EMIT tickDone(true);
        return;
    }
    ++m_figures.failed;
    if (monitoring()) {
        // Six failures in a row are tolerated. The seventh ends jogging, stops monitoring and
        // reports the sample's error; any success resets the count.
        if (MonitorErrors < 6) {
            ++MonitorErrors;
        } else {
            MonitorErrors = 0;
            m_motion->endJog();
            StopMonitoring();
            m_host.ShowStatus(QStringLiteral("Error while updating Input/Output status: ") + sample.error,
                              StatusKind::Error);
        }
    }
    Q_EMIT tickDone(false);
}

void DisplayWindow::showSample(const MonitorSample& sample)
{
    if (sample.io) {
        m_io->showIo(*sample.io);
        // Output 5 of the sample marks the controller's error; the poll's error also lights that
        // output.
        m_monitorError = sample.io->outputOn(5);
    }
    if (sample.brakeReading)
        m_positions->showBrakeReading(*sample.brakeReading);
    m_io->ChangeOutput(5, (m_pollError || m_monitorError) ? 1 : 0);
    noteErrorState(m_monitorError);
    // Chart times are milliseconds since monitoring was first started.
    m_chart->addSample(m_positions->showPositions(sample, m_clock.isValid() ? m_clock.elapsed() : 0));
    m_motion->sampleSeen(sample, m_tickMotion);
}

void DisplayWindow::refreshIfMonitoring()
{
    if (monitoring())
        UpdateIO();
}

void DisplayWindow::noteErrorState(bool inError)
{
    m_host.controllerErrorState(inError);
    errorStateSeen(inError || m_pollError);
}

void DisplayWindow::pollResult(const PollResult& result)
{
    // An error counts only while the controller is online; offline polls leave the error edge as
    // it was.
    m_pollError = result.online && result.error;
    if (monitoring())
        m_io->ChangeOutput(5, (m_pollError || m_monitorError) ? 1 : 0);
    if (result.online)
        errorStateSeen(m_pollError || m_monitorError);
}

void DisplayWindow::errorStateSeen(bool inError)
{
    // Acts only on a rise from no error to error, reading the fault history once; a cleared error
    // re-arms it.
    if (!inError) {
        m_errorSeen = false;
        return;
    }
    if (m_errorSeen)
        return;
    m_errorSeen = true;
    const bool manual = m_motion->endedByFault();
    m_motion->faultHistoryButton()->readAfterFault(manual);
}

void DisplayWindow::activated()
{
    setUnitLabels();
    refreshNames();
    // Each activation shows the commanded position again and restarts the tick count.
    ShowCommandedPosition = true;
    MonitorTick = 0;
    ControllerAccess* c = controller();
    // Activating the window again while it monitors leaves monitoring on.
    if (c && c->PortConnected())
        m_motion->readJogSpeed();
    // Starts monitoring when the port is connected; otherwise, if monitoring is off, Run is
    // enabled and Stop is disabled.
    if (c && c->PortConnected() && !monitoring())
        StartMonitoring();
    else if (!monitoring()) {
        m_host.menuStates()[MenuItem::Run].enabled = true;
        m_host.menuStates()[MenuItem::Stop].enabled = false;
        m_host.applyMenuStates();
    }
}

void DisplayWindow::showFaultHistory() { m_motion->faultHistoryButton()->showFaultHistory(); }

// ---------------------------------------------------------------- events

void DisplayWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();  // the event filter has stopped the carrier already
        return;
    }
    QWidget::keyPressEvent(event);
}

void DisplayWindow::hideEvent(QHideEvent* event)
{
    m_motion->endJog();
    QWidget::hideEvent(event);
}

void DisplayWindow::changeEvent(QEvent* event)
{
    // Losing activation ends any jog, just as hiding does.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        m_motion->endJog();
    QWidget::changeEvent(event);
}

bool DisplayWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Esc stops the carrier wherever the focus is in this window.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // Acts only for this window or its descendants and does not consume the event, so
        // keyPressEvent still receives the Esc and swallows it.
        if (auto* w = qobject_cast<QWidget*>(watched); w && (w == this || isAncestorOf(w)))
            m_motion->stopMotion();
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace kelvanta
