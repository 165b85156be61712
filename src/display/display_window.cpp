#include "display/display_window.h"

#include "display/faulthistory_dialog.h"
#include "display/manualmotion.h"
#include "display/stripchart_widget.h"
#include "link/programtransfer.h"
#include "setup/motionspan.h"
#include "setup/settings.h"
#include "setup/units.h"
#include "ui/waiting_dialog.h"
#include "ui/warning_dialog.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace kelvanta {

// ---------------------------------------------------------------- LampWidget

LampWidget::LampWidget(QWidget* parent) : QWidget(parent)
{
    setFixedSize(16, 16);
}

void LampWidget::setFilled(bool filled)
{
    if (filled == m_filled)
        return;
    m_filled = filled;
    update();
}

void LampWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(QColor(200, 0, 0), 1.5));
    p.setBrush(m_filled ? QColor(220, 0, 0) : QColor(Qt::white));
    p.drawEllipse(QRectF(2, 2, width() - 4, height() - 4));
}

// ---------------------------------------------------------------- DisplayWindow

namespace {

QString defaultInputName(int i) { return i == 7 ? QStringLiteral("Enabled") : QStringLiteral("Input %1").arg(i + 1); }

QString defaultOutputName(int i)
{
    static const char* const fixed[] = {"In position", "Error/Fault", "Valve 1", "Valve 2"};
    return i < 4 ? QStringLiteral("Output %1").arg(i + 1) : QString::fromLatin1(fixed[i - 4]);
}

QLineEdit* positionBox(QWidget* parent, const QString& name, bool readOnly)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(readOnly);
    e->setAlignment(Qt::AlignRight);
    e->setMaximumWidth(110);
    if (readOnly)
        e->setFocusPolicy(Qt::NoFocus);
    return e;
}

}  // namespace

DisplayWindow::DisplayWindow(WorkFunctionHost& host, QWidget* parent) : QWidget(parent), m_host(host)
{
    setObjectName(QStringLiteral("Display"));
    setWindowTitle(QStringLiteral("Display & Diagnostics"));
    m_tick.setInterval(500);
    connect(&m_tick, &QTimer::timeout, this, [this] {
        ++m_figures.due;
        UpdateIO();
    });
    buildUi();
    refreshNames();
    setUnitLabels();
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            endJog();
    });
}

DisplayWindow::~DisplayWindow()
{
    m_closing = true;
    qApp->removeEventFilter(this);
    m_tick.stop();
    endJog();
    // A move or homing still under way ends with the window.
    if (m_motionStarted)
        if (ControllerAccess* c = controller())
            c->submitFirst([](Link& link) { StopMotion(link); });
}

bool DisplayWindow::rotary() const { return m_host.buildOptions().edition == Edition::Rotary; }

namespace {

constexpr int ChartLeast = 150;      // the chart stays readable down to this height
constexpr int ChartPreferred = 180;  // below this the chart moves beside the controls

}  // namespace

void DisplayWindow::placeChart(bool beside)
{
    m_chartBeside = beside;
    for (QWidget* w : {m_inputsBox, m_outputsBox, static_cast<QWidget*>(m_chart)})
        m_grid->removeWidget(w);
    m_grid->removeItem(m_rightColumn);
    m_grid->addWidget(m_inputsBox, 0, 0);
    m_grid->addWidget(m_outputsBox, 0, 1);
    if (beside) {
        m_grid->addLayout(m_rightColumn, 0, 2, 2, 1);
        m_grid->addWidget(m_chart, 1, 0, 1, 2);
    } else {
        m_grid->addLayout(m_rightColumn, 0, 2);
        m_grid->addWidget(m_chart, 1, 0, 1, 3);
    }
    m_grid->setRowStretch(1, 1);
}

int DisplayWindow::topHeight() const
{
    return qMax(qMax(m_inputsBox->sizeHint().height(), m_outputsBox->sizeHint().height()),
                m_rightColumn->sizeHint().height());
}

QSize DisplayWindow::minimumSizeHint() const
{
    if (!m_grid)
        return QWidget::minimumSizeHint();
    const QMargins m = m_grid->contentsMargins();
    const int spacing = qMax(0, m_grid->verticalSpacing());
    const int left = qMax(m_inputsBox->minimumSizeHint().height(), m_outputsBox->minimumSizeHint().height()) +
                     spacing + ChartLeast;
    const int height = qMax(left, m_rightColumn->minimumSize().height()) + m.top() + m.bottom();
    const int width = m_inputsBox->minimumSizeHint().width() + m_outputsBox->minimumSizeHint().width() +
                      m_rightColumn->minimumSize().width() + 2 * qMax(0, m_grid->horizontalSpacing()) + m.left() +
                      m.right();
    return {width, height};
}

void DisplayWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const QMargins m = m_grid->contentsMargins();
    const bool beside = height() < topHeight() + qMax(0, m_grid->verticalSpacing()) + ChartPreferred + m.top() + m.bottom();
    if (beside != m_chartBeside)
        placeChart(beside);
}

void DisplayWindow::buildUi()
{
    m_grid = new QGridLayout(this);
    // The window's least size is minimumSizeHint(): the layout of the moment would ask for
    // the tall arrangement's.
    m_grid->setSizeConstraint(QLayout::SetNoConstraint);
    m_inputsBox = buildInputs();
    m_outputsBox = buildOutputs();
    m_rightColumn = new QVBoxLayout;
    m_rightColumn->addWidget(buildPositions());
    m_rightColumn->addWidget(buildMotion());
    m_rightColumn->addStretch(1);
    m_chart = new StripChartWidget(this);
    m_chart->setMinimumHeight(ChartLeast);
    m_grid->setColumnStretch(2, 1);
    placeChart(false);
    connect(m_chart, &StripChartWidget::saveRequested, this, &DisplayWindow::saveChart);

    // The start/stop button stays hidden: Run and Stop of the frame drive it.
    m_startStop = new QPushButton(QStringLiteral("&Start Monitoring"), this);
    m_startStop->setObjectName(QStringLiteral("btnUpdateIO"));
    m_startStop->setProperty("tag", QStringLiteral("OFF"));
    m_startStop->hide();
    connect(m_startStop, &QPushButton::clicked, this, [this] {
        if (m_startStop->property("tag").toString() != QLatin1String("OFF"))
            StopMonitoring();
        else
            StartMonitoring();
    });
}

QWidget* DisplayWindow::buildInputs()
{
    auto* box = new QGroupBox(QStringLiteral("Inputs"), this);
    auto* g = new QGridLayout(box);
    g->setVerticalSpacing(4);
    for (int i = 0; i < 8; ++i) {
        m_inputLamp[i] = new LampWidget(box);
        m_inputName[i] = new QLabel(box);
        m_inputName[i]->setObjectName(QStringLiteral("lblInput%1").arg(i));
        m_inputName[i]->setMinimumWidth(90);
        m_inputState[i] = new QLabel(box);  // no state until monitored
        m_inputState[i]->setObjectName(QStringLiteral("lblInputState%1").arg(i));
        m_inputState[i]->setMinimumWidth(48);
        if (i < 7) {
            m_inputName[i]->setCursor(Qt::PointingHandCursor);
        }
        g->addWidget(m_inputLamp[i], i, 0);
        g->addWidget(m_inputName[i], i, 1);
        g->addWidget(m_inputState[i], i, 2);
    }
    g->setRowStretch(8, 1);
    return box;
}

QWidget* DisplayWindow::buildOutputs()
{
    auto* box = new QGroupBox(QStringLiteral("Outputs"), this);
    auto* g = new QGridLayout(box);
    g->setVerticalSpacing(4);
    for (int i = 0; i < 8; ++i) {
        m_outputLamp[i] = new LampWidget(box);
        m_outputName[i] = new QLabel(box);
        m_outputName[i]->setObjectName(QStringLiteral("lblOutput%1").arg(i));
        m_outputName[i]->setMinimumWidth(90);
        g->addWidget(m_outputLamp[i], i, 0);
        g->addWidget(m_outputName[i], i, 1);
        if (i < 4) {
            m_outputName[i]->setCursor(Qt::PointingHandCursor);
            m_close[i] = new QPushButton(QStringLiteral("Close"), box);
            m_close[i]->setObjectName(QStringLiteral("btnClose%1").arg(i));
            m_open[i] = new QPushButton(QStringLiteral("Open"), box);
            m_open[i]->setObjectName(QStringLiteral("btnOpen%1").arg(i));
            m_open[i]->setEnabled(false);
            for (QPushButton* b : {m_close[i], m_open[i]}) {
                b->setAutoDefault(false);
                b->setMaximumWidth(60);
            }
            connect(m_close[i], &QPushButton::clicked, this, [this, i] { switchOutput(i, true); });
            connect(m_open[i], &QPushButton::clicked, this, [this, i] { switchOutput(i, false); });
            g->addWidget(m_close[i], i, 2);
            g->addWidget(m_open[i], i, 3);
        } else if (i != 5) {
            m_outputState[i] = new QLabel(box);
            m_outputState[i]->setObjectName(QStringLiteral("lblOutputState%1").arg(i));
            g->addWidget(m_outputState[i], i, 2);
        }
    }
    g->setRowStretch(8, 1);
    return box;
}

QWidget* DisplayWindow::buildPositions()
{
    auto* box = new QGroupBox(QStringLiteral("Position"), this);
    auto* g = new QGridLayout(box);
    m_commanded = positionBox(box, QStringLiteral("txtCommanded"), false);
    m_commanded->setToolTip(QStringLiteral("Type a target and press Move"));
    m_actual = positionBox(box, QStringLiteral("txtActual"), true);
    m_error = positionBox(box, QStringLiteral("txtError"), true);
    m_brake = positionBox(box, QStringLiteral("txtBrake"), true);
    const QList<std::pair<QString, QLineEdit*>> rows = {{QStringLiteral("Commanded position"), m_commanded},
                                                        {QStringLiteral("Actual position"), m_actual},
                                                        {QStringLiteral("Position Error"), m_error},
                                                        {QStringLiteral("Brake current"), m_brake}};
    for (int r = 0; r < rows.size(); ++r) {
        g->addWidget(new QLabel(rows[r].first, box), r, 0);
        g->addWidget(rows[r].second, r, 1);
        auto* unit = new QLabel(r == 3 ? QStringLiteral("mA") : QStringLiteral("in."), box);
        unit->setMinimumWidth(40);
        if (r < 3)
            m_unitLabels << unit;
        g->addWidget(unit, r, 2);
    }
    auto* buttons = new QHBoxLayout;
    m_move = new QPushButton(QStringLiteral("&Move"), box);
    m_move->setObjectName(QStringLiteral("btnMove"));
    m_move->setDefault(true);
    m_stop = new QPushButton(QStringLiteral("&Stop"), box);
    m_stop->setObjectName(QStringLiteral("btnStop"));
    m_stop->setToolTip(QStringLiteral("Stops the carrier at once (Esc)"));
    m_reset = new QPushButton(QStringLiteral("Controller &Reset"), box);
    m_reset->setObjectName(QStringLiteral("btnReset"));
    for (QPushButton* b : {m_move, m_stop, m_reset})
        buttons->addWidget(b);
    g->addLayout(buttons, 4, 0, 1, 3);
    m_unknownLabel = new QLabel(QStringLiteral("Position unknown until the carrier is homed"), box);
    m_unknownLabel->setObjectName(QStringLiteral("lblPositionUnknown"));
    m_unknownLabel->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold"));
    m_unknownLabel->hide();
    g->addWidget(m_unknownLabel, 5, 0, 1, 3);
    connect(m_move, &QPushButton::clicked, this, &DisplayWindow::move);
    connect(m_stop, &QPushButton::clicked, this, &DisplayWindow::stopMotion);
    connect(m_reset, &QPushButton::clicked, this, &DisplayWindow::controllerReset);
    return box;
}

QWidget* DisplayWindow::buildMotion()
{
    auto* holder = new QWidget(this);
    auto* v = new QVBoxLayout(holder);
    v->setContentsMargins(0, 0, 0, 0);

    auto* jogBox = new QGroupBox(QStringLiteral("Jog"), holder);
    auto* jg = new QGridLayout(jogBox);
    m_backward = new HoldButton(rotary() ? QStringLiteral("<<  CCW") : QStringLiteral("<< Backward"), jogBox);
    m_backward->setObjectName(QStringLiteral("btnBackward"));
    m_forward = new HoldButton(rotary() ? QStringLiteral("CW  >>") : QStringLiteral("Forward   >>"), jogBox);
    m_forward->setObjectName(QStringLiteral("btnForward"));
    for (HoldButton* b : {m_backward, m_forward})
        b->setAutoDefault(false);
    jg->addWidget(m_backward, 0, 0);
    jg->addWidget(m_forward, 0, 1);
    auto* text = new QLabel(rotary() ? QStringLiteral("Hold down the buttons to move the shaft CW or CCW. Release them to stop.")
                                     : QStringLiteral("Hold down the buttons to move the carrier back and forward. Release "
                                                      "them to Stop immediately."),
                            jogBox);
    text->setWordWrap(true);
    // Two lines whatever the window's height: a squeezed window (1024 x 600) scrolls instead
    // of cutting the hint.
    text->setMinimumHeight(text->fontMetrics().lineSpacing() * 2 + 2);
    jg->addWidget(text, 1, 0, 1, 2);
    // A jog runs at the controller's default speed: shown here, as the controller has it.
    m_jogSpeed = new QLabel(QStringLiteral("Jog speed: not read yet"), jogBox);
    m_jogSpeed->setObjectName(QStringLiteral("lblJogSpeed"));
    m_jogSpeed->setToolTip(QStringLiteral("A jog runs at the controller's default speed. Lower it with the Speed field "
                                          "of the Setup window, and download the settings."));
    jg->addWidget(m_jogSpeed, 2, 0, 1, 2);
    m_zero = new QPushButton(QStringLiteral("Define current position as 0"), jogBox);
    m_zero->setObjectName(QStringLiteral("btnZero"));
    m_zero->setAutoDefault(false);
    jg->addWidget(m_zero, 3, 0, 1, 2);
    v->addWidget(jogBox);
    connect(m_forward, &HoldButton::held, this, [this](bool down) { jog(true, down); });
    connect(m_backward, &HoldButton::held, this, [this](bool down) { jog(false, down); });
    connect(m_zero, &QPushButton::clicked, this, &DisplayWindow::definePositionZero);

    auto* row = new QHBoxLayout;
    m_homeReverse = new QPushButton(QStringLiteral("Home Reverse"), holder);
    m_homeReverse->setObjectName(QStringLiteral("btnHomeReverse"));
    m_homeReverse->setToolTip(QStringLiteral("Away from Brake"));
    m_homeForward = new QPushButton(QStringLiteral("Home Forward"), holder);
    m_homeForward->setObjectName(QStringLiteral("btnHomeForward"));
    m_homeForward->setToolTip(QStringLiteral("Toward Brake"));
    m_faults = new QPushButton(QStringLiteral("Fault History"), holder);
    m_faults->setObjectName(QStringLiteral("btnFaultHistory"));
    for (QPushButton* b : {m_homeReverse, m_homeForward, m_faults}) {
        b->setAutoDefault(false);
        row->addWidget(b);
    }
    v->addLayout(row);
    connect(m_homeReverse, &QPushButton::clicked, this, [this] { home(0); });
    connect(m_homeForward, &QPushButton::clicked, this, [this] { home(1); });
    connect(m_faults, &QPushButton::clicked, this, &DisplayWindow::showFaultHistory);

    auto* warning = new QGroupBox(QStringLiteral("WARNING"), holder);
    warning->setObjectName(QStringLiteral("frmWarning"));
    warning->setStyleSheet(QStringLiteral("QGroupBox { color: #b00000; font-weight: bold; }"));
    auto* wl = new QVBoxLayout(warning);
    auto* wt = new QLabel(rotary() ? QStringLiteral("Shaft will move at valve's max flow rate when brake is not functioning.")
                                   : QStringLiteral("Carrier will move at valve's max flow rate when brake is not functioning"),
                          warning);
    wt->setWordWrap(true);
    wt->setStyleSheet(QStringLiteral("color: #b00000; font-weight: normal;"));
    wl->addWidget(wt);
    v->addWidget(warning);
    return holder;
}

void DisplayWindow::refreshNames()
{
    const Settings& s = settings();
    for (int i = 0; i < 8; ++i) {
        // An unnamed input or output keeps the number as its name: shown "Input 3", not "3".
        const QString in = i < 7 ? s.InputNames.value(i).trimmed() : QString();
        const bool inNamed = !in.isEmpty() && in != QString::number(i + 1);
        m_inputName[i]->setText(inNamed ? in : defaultInputName(i));
        const QString out = i < 4 ? s.OutputNames.value(i).trimmed() : QString();
        const bool outNamed = !out.isEmpty() && out != QString::number(i + 1);
        m_outputName[i]->setText(outNamed ? out : defaultOutputName(i));
    }
}

void DisplayWindow::setUnitLabels()
{
    const QString unit = settings().DistanceUnit.name.isEmpty() ? QStringLiteral("in.") : settings().DistanceUnit.name;
    if (!m_unitLabels.isEmpty() && m_unitLabels.first()->text() != unit) {
        m_commanded->clear();
        m_actual->clear();
        m_error->clear();
    }
    for (QLabel* l : m_unitLabels)
        l->setText(unit);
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
    m_clearStatus = true;
    if (!m_clock.isValid())
        m_clock.start();
    const bool wasOn = m_tick.isActive();
    m_tick.start();
    if (!wasOn)
        Q_EMIT monitoringChanged(true);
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
    for (int i = 0; i < 8; ++i) {
        ChangeInput(i, 1);
        ChangeOutput(i, 0);
    }
    showNoState();
    if (wasOn)
        Q_EMIT monitoringChanged(false);
}

void DisplayWindow::UpdateIO()
{
    ControllerAccess* c = controller();
    if (!c || m_tickInFlight) {
        ++m_figures.skipped;
        return;
    }
    auto sample = std::make_shared<MonitorSample>();
    QPointer<DisplayWindow> self(this);
    m_tickInFlight = true;
    m_tickMotion = m_motionSerial;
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
        if (MonitorErrors < 6) {
            ++MonitorErrors;
        } else {
            MonitorErrors = 0;
            endJog();
            StopMonitoring();
            m_host.ShowStatus(QStringLiteral("Error while updating Input/Output status: ") + sample.error,
                              StatusKind::Error);
        }
    }
    Q_EMIT tickDone(false);
}

void DisplayWindow::showSample(const MonitorSample& sample)
{
    const Settings& s = settings();
    if (sample.io) {
        for (int i = 0; i < 8; ++i)
            ChangeInput(i, sample.io->inputOpen(i) ? 1 : 0);
        for (int i = 0; i < 6; ++i)
            ChangeOutput(i, sample.io->outputOn(i) ? 1 : 0);
        if (sample.io->valvesRead) {
            ChangeOutput(6, sample.io->valve1 ? 1 : 0);
            ChangeOutput(7, sample.io->valve2 ? 1 : 0);
        }
        m_monitorError = sample.io->outputOn(5);
    }
    if (sample.brakeReading)
        m_brake->setText(formatBrakeCurrent(brakeCurrentMilliamps(*sample.brakeReading, s.BoreSize)));
    ChangeOutput(5, (m_pollError || m_monitorError) ? 1 : 0);
    noteErrorState(m_monitorError);

    const double cmd = s.countsToShownDistance(sample.positions.commanded);
    const double act = s.countsToShownDistance(sample.positions.actual);
    const double err = s.countsToShownDistance(sample.positionError);
    const QString format = s.DistanceUnit.format.isEmpty() ? QStringLiteral("0.000") : s.DistanceUnit.format;
    if (ShowCommandedPosition && !m_commanded->hasFocus())
        m_commanded->setText(formatUnitValue(cmd, format));
    m_actual->setText(formatUnitValue(act, format));
    m_error->setText(formatUnitValue(err, s.DistanceUnit.index != 0 ? format : QStringLiteral("0.000")));
    m_chart->addSample({m_clock.isValid() ? m_clock.elapsed() : 0, cmd, act, err});
    // Only a tick asked for after the motion began can see it end.
    if (m_motionStarted && m_tickMotion == m_motionSerial && sample.io && sample.io->outputOn(4)
        && !sample.io->outputOn(5)) {
        m_motionStarted = false;
        m_host.ShowStatus(QStringLiteral("In position at %1 %2").arg(formatUnitValue(act, format), s.DistanceUnit.name),
                          StatusKind::Info);
        // A homing run that ended in position has found the carrier's zero.
        if (m_homing) {
            m_homing = false;
            setPositionUnknown(false);
        }
    }
}

void DisplayWindow::noteErrorState(bool inError)
{
    m_host.controllerErrorState(inError);
    errorStateSeen(inError || m_pollError);
}

void DisplayWindow::pollResult(const PollResult& result)
{
    m_pollError = result.online && result.error;
    if (monitoring())
        ChangeOutput(5, (m_pollError || m_monitorError) ? 1 : 0);
    if (result.online)
        errorStateSeen(m_pollError || m_monitorError);
}

// Once per new error state: a manual move that was under way ended in the fault, which the
// fault history then tells as such; a fault that loses the position makes it unknown.
void DisplayWindow::errorStateSeen(bool inError)
{
    if (!inError) {
        m_errorSeen = false;
        return;
    }
    if (m_errorSeen)
        return;
    m_errorSeen = true;
    const bool manual = m_motionStarted || jogging() || m_homing;
    m_motionStarted = false;
    m_homing = false;
    ControllerAccess* c = controller();
    if (!c)
        return;
    QPointer<DisplayWindow> self(this);
    c->submitFor<FaultHistoryResult>([](Link& link) { return ReadFaultHistory(link); },
                                     [self, manual](FaultHistoryResult r) {
                                         if (!self || !r.available)
                                             return;
                                         if (manual)
                                             self->m_known->noteManualFault(r);
                                         if (self->m_known->notePositionLost(r))
                                             self->setPositionUnknown(true, self->m_known->unknownCause);
                                         self->m_host.operationFinished();
                                     });
}

void DisplayWindow::activated()
{
    setUnitLabels();
    refreshNames();
    ShowCommandedPosition = true;
    MonitorTick = 0;
    ControllerAccess* c = controller();
    // Activating the window again while it monitors leaves monitoring on.
    if (c && c->PortConnected())
        readJogSpeed();
    if (c && c->PortConnected() && !monitoring())
        StartMonitoring();
    else if (!monitoring()) {
        m_host.menuStates()[MenuItem::Run].enabled = true;
        m_host.menuStates()[MenuItem::Stop].enabled = false;
        m_host.applyMenuStates();
    }
}

void DisplayWindow::showNoState()
{
    // Not monitored: no state is known, and "Enabled: Open" would read as a disabled controller.
    for (int i = 0; i < 8; ++i) {
        m_inputState[i]->clear();
        m_inputLamp[i]->setFilled(false);
        if (m_outputState[i])
            m_outputState[i]->clear();
        m_outputLamp[i]->setFilled(false);
    }
}

void DisplayWindow::ChangeInput(int index, int state)
{
    if (index < 0 || index > 7 || (state != 0 && state != 1)) {
        m_host.prompter().message(QStringLiteral("Error in ChangeInput module. Input number is %1. Input value is %2. "
                                                 "Error description: ")
                                      .arg(index)
                                      .arg(state),
                                  Icon::Exclamation);
        return;
    }
    m_inputState[index]->setText(state == 1 ? QStringLiteral("Open") : QStringLiteral("Closed"));
    m_inputLamp[index]->setFilled(state == 0);
}

void DisplayWindow::ChangeOutput(int index, int state)
{
    if (index < 0 || index > 7 || (state != 0 && state != 1)) {
        m_host.ShowStatus(QStringLiteral("Error in ChangeOutput module. Output number is %1. Output value is %2. Error "
                                         "description: ")
                              .arg(index)
                              .arg(state),
                          StatusKind::Error);
        return;
    }
    const bool on = state == 1;
    if (index < 4) {
        m_close[index]->setEnabled(!on);
        m_open[index]->setEnabled(on);
        m_outputsOn = on ? (m_outputsOn | (1 << index)) : (m_outputsOn & ~(1 << index));
    } else if (m_outputState[index]) {
        m_outputState[index]->setText(on ? QStringLiteral("Closed") : QStringLiteral("Open"));
    }
    m_outputLamp[index]->setFilled(on);
}

QString DisplayWindow::GetNewOutputValue() const
{
    quint8 mask = 0;
    for (int i = 0; i < 4; ++i)
        if (m_open[i]->isEnabled())
            mask |= quint8(1 << i);
    return outputMaskText(mask);
}

void DisplayWindow::switchOutput(int index, bool on)
{
    if (index < 0 || index > 3)
        return;
    m_close[index]->setEnabled(!on);
    m_open[index]->setEnabled(on);
    m_outputLamp[index]->setFilled(on);
    const QString command = QStringLiteral("n") + GetNewOutputValue();
    ControllerAccess* c = controller();
    if (!c)
        return;
    QPointer<DisplayWindow> self(this);
    c->submitFor<bool>(
        [command](Link& link) {
            if (!link.SendCommand(command))
                return false;
            link.ReceiveResponse();
            return true;
        },
        [self](bool sent) {
            if (!self)
                return;
            if (!sent)
                self->controller()->reportCommandFailure();
            if (self->monitoring())
                self->UpdateIO();
            self->m_host.operationFinished();
        });
}

// ---------------------------------------------------------------- motion

void DisplayWindow::move()
{
    ControllerAccess* c = controller();
    if (!c)
        return;
    m_host.stopStatusPoll();
    ShowCommandedPosition = false;
    auto finish = [this] {
        ShowCommandedPosition = true;
        m_host.startStatusPoll();
    };
    WarningDialog warning(m_host.frameWindow());
    m_host.execDialog(warning);
    if (warning.CancelRequested()) {
        finish();
        return;
    }
    const Settings& s = settings();
    bool isNumber = false;
    const double shown = m_commanded->text().trimmed().toDouble(&isNumber);
    const auto target = isNumber ? moveTargetCounts(shown, s) : std::nullopt;
    if (!target) {
        m_host.prompter().message(QStringLiteral("Type the target position as a number (%1) in the Commanded position box.")
                                      .arg(s.DistanceUnit.name),
                                  Icon::Exclamation, Buttons::OK, QStringLiteral("Move"));
        finish();
        return;
    }
    if (m_known->positionUnknown
        && m_host.prompter().message(QStringLiteral("The position is unknown since %1: the carrier may not be where the "
                                                    "display says, and the move may run into the end of the stroke. "
                                                    "Home the carrier first.\r\rMove anyway?")
                                         .arg(m_known->unknownCause),
                                     Icon::Question, Buttons::YesNo, QStringLiteral("Move"))
               != Answer::Yes) {
        finish();
        return;
    }
    if (const QString problem = motionTargetProblem(*target, s); !problem.isEmpty()) {
        m_host.ShowStatus(problem, StatusKind::Exclamation);
        m_host.prompter().message(problem, Icon::Exclamation, Buttons::OK, QStringLiteral("Move"));
        finish();
        return;
    }
    const QString shownText = m_commanded->text().trimmed() + QLatin1Char(' ') + s.DistanceUnit.name;
    QPointer<DisplayWindow> self(this);
    m_motionStarted = true;
    ++m_motionSerial;
    c->submitFor<MoveResult>([t = *target](Link& link) { return StartMove(link, t); },
                             [self, finish, shownText](MoveResult r) {
                                 if (!self)
                                     return;
                                 self->m_motionStarted = self->m_motionStarted && (r.started || r.mayBeMoving);
                                 if (r.started) {
                                     self->m_host.ShowStatus(QStringLiteral("Moving to %1").arg(shownText), StatusKind::Info);
                                 } else {
                                     const QString why =
                                         r.mayBeMoving
                                             ? self->mayBeMovingText(QStringLiteral("The move to %1").arg(shownText), r)
                                             : QStringLiteral("The move to %1 was not started: %2").arg(shownText, r.error);
                                     self->m_host.ShowStatus(why, StatusKind::Exclamation);
                                     self->m_host.prompter().message(why, Icon::Exclamation, Buttons::OK,
                                                                     QStringLiteral("Move"));
                                 }
                                 finish();
                                 if (self->monitoring())
                                     self->UpdateIO();
                                 self->m_host.operationFinished();
                             });
}

void DisplayWindow::readJogSpeed()
{
    ControllerAccess* c = controller();
    if (!c)
        return;
    QPointer<DisplayWindow> self(this);
    c->submitFor<std::optional<qint32>>([](Link& link) { return ReadDefaultSpeed(link); },
                                        [self](std::optional<qint32> counts) {
                                            if (!self)
                                                return;
                                            const Settings& s = settings();
                                            self->m_jogSpeed->setText(
                                                counts ? QStringLiteral("Jog speed: %1 %2 (the controller's default speed)")
                                                             .arg(formatUnitValue(s.countsToShownSpeed(*counts),
                                                                                  s.SpeedUnit.format),
                                                                  s.SpeedUnit.name)
                                                       : QStringLiteral("Jog speed: could not be read"));
                                            self->m_host.operationFinished();
                                        });
}

void DisplayWindow::setPositionUnknown(bool unknown, const QString& cause)
{
    m_known->positionUnknown = unknown;
    m_known->unknownCause = unknown ? cause : QString();
    m_unknownLabel->setVisible(unknown);
    if (unknown) {
        QString text = cause + QStringLiteral(": the position is unknown until the carrier is homed.");
        text[0] = text[0].toUpper();
        m_host.ShowStatus(text, StatusKind::Exclamation);
    }
}

void DisplayWindow::shareKnowledge(std::shared_ptr<CarrierKnowledge> known)
{
    if (!known)
        return;
    m_known = std::move(known);
    m_unknownLabel->setVisible(m_known->positionUnknown);
}

QString DisplayWindow::mayBeMovingText(const QString& what, const MoveResult& r) const
{
    const Settings& s = settings();
    const QString where =
        r.actual ? QStringLiteral("it was at %1 %2")
                       .arg(formatUnitValue(s.countsToShownDistance(*r.actual), s.DistanceUnit.format), s.DistanceUnit.name)
                 : QStringLiteral("its position could not be read");
    return QStringLiteral("%1 may have started: %2 The carrier may be moving; %3.").arg(what, r.error, where);
}

void DisplayWindow::stopMotion()
{
    endJog();
    m_motionStarted = false;
    // A homing run that was stopped has not found the zero: an unknown position stays so.
    m_homing = false;
    if (ControllerAccess* c = controller()) {
        QPointer<DisplayWindow> self(this);
        auto [stop, done] = withResult<bool>(
            [](Link& link) { return StopMotion(link); },
            [self](bool stopped) {
                if (!self)
                    return;
                // The stop replaces whatever the status bar said about the motion.
                self->m_host.ShowStatus(stopped ? QStringLiteral("Stopped.")
                                                : QStringLiteral("The stop was sent, but the controller did not "
                                                                 "acknowledge it: the carrier may still be moving."),
                                        stopped ? StatusKind::Info : StatusKind::Exclamation);
                self->m_host.operationFinished();
            });
        c->submitFirst(std::move(stop), std::move(done));
    }
}

void DisplayWindow::jog(bool forward, bool down)
{
    if (!down) {
        endJog();
        return;
    }
    ControllerAccess* c = controller();
    if (!c || jogging())
        return;
    if (!c->PortConnected()) {
        (forward ? m_forward : m_backward)->endHold();
        m_host.ShowStatus(QStringLiteral("The controller is not connected: nothing moves."), StatusKind::Exclamation);
        return;
    }
    m_host.stopStatusPoll();
    // A jog changes the commanded position: the box follows the controller again.
    ShowCommandedPosition = true;
    m_jogHeld = std::make_shared<std::atomic<bool>>(true);
    auto held = m_jogHeld;
    auto ok = std::make_shared<bool>(false);
    QPointer<DisplayWindow> self(this);
    // The release may come before the jog has even gone out: then it does not go out, and
    // if it did, the stop follows it at once.
    c->submit(
        [held, ok, forward](Link& link) {
            if (!*held)
                return;
            *ok = JogStart(link, forward);
            if (!*ok || !*held)
                StopMotion(link);
        },
        [self, held, ok] {
            if (!self || !*held)
                return;
            if (!*ok) {
                self->m_host.ShowStatus(QStringLiteral("Jog stopped: the controller did not take the jog command."),
                                        StatusKind::Error);
                self->endJog();
            }
        });
}

void DisplayWindow::endJog()
{
    if (!m_jogHeld || !*m_jogHeld)
        return;
    *m_jogHeld = false;
    if (ControllerAccess* c = controller())
        c->submitFirst([](Link& link) { StopMotion(link); });
    if (m_forward)
        m_forward->endHold();
    if (m_backward)
        m_backward->endHold();
    if (!m_closing)
        m_host.startStatusPoll();
}

void DisplayWindow::home(int direction)
{
    ControllerAccess* c = controller();
    if (!c)
        return;
    QPointer<DisplayWindow> self(this);
    m_motionStarted = true;
    ++m_motionSerial;
    m_homing = true;
    c->submitFor<MoveResult>([direction](Link& link) { return StartHoming(link, direction); },
                             [self, direction](MoveResult r) {
                                 if (!self)
                                     return;
                                 self->m_motionStarted = self->m_motionStarted && (r.started || r.mayBeMoving);
                                 self->m_homing = self->m_homing && self->m_motionStarted;
                                 const QString what = direction == 1 ? QStringLiteral("Homing forward (toward the brake)")
                                                                     : QStringLiteral("Homing reverse (away from the brake)");
                                 if (r.started)
                                     self->m_host.ShowStatus(what, StatusKind::Info);
                                 else if (r.mayBeMoving)
                                     self->m_host.ShowStatus(self->mayBeMovingText(what, r), StatusKind::Exclamation);
                                 else
                                     self->m_host.ShowStatus(what + QStringLiteral(" was not started: ") + r.error,
                                                             StatusKind::Exclamation);
                                 self->m_host.operationFinished();
                             });
}

void DisplayWindow::controllerReset()
{
    ControllerAccess* c = controller();
    if (!c)
        return;
    if (m_host.prompter().message(QStringLiteral("Any unsaved controller setting or motion program has to be "
                                                 "re-downloaded after reset. Are you sure to reset Kelvanta controller?"),
                                  Icon::Question, Buttons::YesNo, QStringLiteral("Controller Reset"))
        != Answer::Yes)
        return;
    endJog();
    const bool wasMonitoring = monitoring();
    m_tick.stop();
    m_host.stopStatusPoll();
    auto* waiting = new WaitingDialog(m_host.prompter(), m_host.frameWindow());
    waiting->setAttribute(Qt::WA_DeleteOnClose, false);
    waiting->cancelButton()->hide();
    waiting->setStatusText(QStringLiteral("Please, wait while the controller restarts..."));
    waiting->show();
    QPointer<WaitingDialog> w(waiting);
    QPointer<DisplayWindow> self(this);
    c->submitFor<bool>([](Link& link) { return ResetController(link); },
                       [self, w, wasMonitoring](bool written) {
                           if (w) {
                               w->hide();
                               w->deleteLater();
                           }
                           if (!self)
                               return;
                           if (!written)
                               self->controller()->reportCommandFailure();
                           else
                               self->setPositionUnknown(true, QStringLiteral("the controller was reset"));
                           self->m_host.startStatusPoll();
                           if (wasMonitoring || self->controller()->PortConnected())
                               self->StartMonitoring();
                           self->m_host.operationFinished();
                       });
}

void DisplayWindow::definePositionZero()
{
    ControllerAccess* c = controller();
    if (!c)
        return;
    if (!c->PortConnected()) {
        m_host.prompter().message(NotConnectedText, Icon::Exclamation, Buttons::OK,
                                  QStringLiteral("Define current position as 0"));
        return;
    }
    if (m_host.prompter().message(
            QStringLiteral("Defining the current position as 0 replaces the program in the controller's RAM with a "
                           "short program of its own, and runs it. A program in RAM that is not stored in a program "
                           "location is lost.\r\rDefine the current position as 0?"),
            Icon::Question, Buttons::YesNo, QStringLiteral("Define current position as 0"))
        != Answer::Yes)
        return;
    QPointer<DisplayWindow> self(this);
    c->isProgramRunning([self](bool running) {
        if (!self)
            return;
        if (running) {
            self->m_host.ShowStatus(QStringLiteral("A program is running: the current position was not changed."),
                                    StatusKind::Exclamation);
            self->m_host.operationFinished();
            return;
        }
        self->m_host.frameWindow()->setEnabled(false);
        self->controller()->submitFor<bool>([](Link& link) { return DefinePositionZero(link); },
                                            [self](bool ok) {
                                                if (!self)
                                                    return;
                                                self->m_host.frameWindow()->setEnabled(true);
                                                if (!ok)
                                                    self->controller()->reportCommandFailure();
                                                else
                                                    self->m_host.ShowStatus(QStringLiteral("The current position is now 0."),
                                                                            StatusKind::Info);
                                                if (self->monitoring())
                                                    self->UpdateIO();
                                                self->m_host.operationFinished();
                                            });
    });
}

void DisplayWindow::showFaultHistory()
{
    ControllerAccess* c = controller();
    if (!c)
        return;
    QPointer<DisplayWindow> self(this);
    c->submitFor<FaultHistoryResult>([](Link& link) { return ReadFaultHistory(link); }, [self](FaultHistoryResult r) {
        if (!self)
            return;
        // Shown from the event loop, not from inside the controller's callback.
        QTimer::singleShot(0, self, [self, r] {
            if (!self)
                return;
            if (!r.sent) {
                self->controller()->reportCommandFailure();
                self->m_host.operationFinished();
                return;
            }
            if (!r.available)
                self->m_host.prompter().message(
                    QStringLiteral("Fault history is either not available, or not supported in this firmware version"),
                    Icon::Exclamation);
            FaultHistoryDialog dialog(self->m_host.frameWindow());
            // Faults of manual moves are told as such, not by the program that sat in RAM.
            const QList<int> manual = self->m_known->manualEntries(r);
            const auto lines = manual.isEmpty() ? std::nullopt : decodeFaultHistory(r.reply, r.supports125, manual);
            dialog.setFaults(lines ? *lines : r.lines);
            const bool supports125 = r.supports125;
            dialog.clearLog = [self, supports125](std::function<void(bool)> cleared) {
                if (!self)
                    return;
                Prompter& prompter = self->m_host.prompter();
                if (!supports125) {
                    prompter.message(QStringLiteral("The firmware version of your controller doesn't support this "
                                                    "function. This function is only supported since version "
                                                    "1.25.\r\nContact Harlenby for more information."),
                                     Icon::Information);
                    return;
                }
                if (prompter.message(QStringLiteral("Do you want to delete the fault history in the controller?"),
                                     Icon::Question, Buttons::YesNo)
                    != Answer::Yes)
                    return;
                self->controller()->submitFor<bool>([](Link& link) { return ClearFaultHistory(link); },
                                                    [self, cleared](bool ok) {
                                                        if (!self)
                                                            return;
                                                        if (!ok)
                                                            self->controller()->reportCommandFailure();
                                                        else
                                                            self->m_known->forgetManualFaults();
                                                        cleared(ok);
                                                        self->m_host.operationFinished();
                                                    });
            };
            self->m_host.operationFinished();
            self->m_host.execDialog(dialog);
        });
    });
}

// ---------------------------------------------------------------- names

void DisplayWindow::renameInput(int index)
{
    if (index < 0 || index > 6)
        return;
    Settings& s = settings();
    const auto name = m_host.prompter().input(QStringLiteral("Name of input %1 (empty for \"%2\"):")
                                                  .arg(index + 1)
                                                  .arg(defaultInputName(index)),
                                              QStringLiteral("Rename Input"), m_inputName[index]->text());
    if (!name)
        return;
    s.InputNames[index] = name->trimmed().left(24);
    refreshNames();
}

void DisplayWindow::renameOutput(int index)
{
    if (index < 0 || index > 3)
        return;
    Settings& s = settings();
    const auto name = m_host.prompter().input(QStringLiteral("Name of output %1 (empty for \"%2\"):")
                                                  .arg(index + 1)
                                                  .arg(defaultOutputName(index)),
                                              QStringLiteral("Rename Output"), m_outputName[index]->text());
    if (!name)
        return;
    s.OutputNames[index] = name->trimmed().left(24);
    refreshNames();
}

// ---------------------------------------------------------------- chart

void DisplayWindow::saveChart()
{
    const QString csv = m_host.chooseSaveFile(QStringLiteral("Save Chart"), QStringLiteral("CSV files (*.csv)|*.csv"),
                                              QStringLiteral("chart.csv"), QStringLiteral("csv"));
    if (csv.isEmpty())
        return;
    QString png = csv;
    if (png.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
        png.chop(4);
    png += QStringLiteral(".png");
    QString error;
    if (!m_chart->saveCsv(csv, &error) || !m_chart->savePng(png, &error)) {
        m_host.prompter().message(QStringLiteral("The chart could not be saved: ") + error, Icon::Exclamation);
        return;
    }
    m_host.ShowStatus(QStringLiteral("Chart saved as %1 and %2").arg(csv, png), StatusKind::Info);
}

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
    endJog();
    QWidget::hideEvent(event);
}

void DisplayWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        endJog();
    QWidget::changeEvent(event);
}

bool DisplayWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Esc stops the carrier wherever the focus is in this window.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        if (auto* w = qobject_cast<QWidget*>(watched); w && (w == this || isAncestorOf(w)))
            stopMotion();
    }
    if (watched == m_commanded && event->type() == QEvent::FocusIn)
        ShowCommandedPosition = false;
    for (int i = 0; i < 7; ++i) {
        const bool input = watched == m_inputName[i];
        const bool output = i < 4 && watched == m_outputName[i];
        if (!input && !output)
            continue;
        if (event->type() == QEvent::Enter)
            m_host.ShowStatus(input ? QStringLiteral("Click here to rename Input %1").arg(i + 1)
                                    : QStringLiteral("Click here to rename Output %1").arg(i + 1),
                              StatusKind::Info);
        else if (event->type() == QEvent::MouseButtonRelease) {
            if (input)
                renameInput(i);
            else
                renameOutput(i);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace kelvanta
