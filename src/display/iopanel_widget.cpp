/*
 * Draws the inputs and outputs panel: LampWidget circles and name labels that indicatorBox lays
 * out in two group boxes, with buildInputs and buildOutputs adding state labels and, for outputs 0
 * to 3, Close and Open buttons. showIo passes a monitoring sample through ChangeInput and
 * ChangeOutput, which set the text, the lamp and the buttons; showNoState blanks them. Whether an
 * Open button is enabled is the panel's record of which general output is on: GetNewOutputValue
 * builds the mask from it, and switchOutput sets it before sending the "n" command and then asks
 * for a refresh. Names come from the settings, and clicks on name labels, caught by the event
 * filter, rename them.
 */
#include "display/iopanel_widget.h"

#include "setup/settings.h"
#include "ui/workfunction.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>

namespace kelvanta {

// ---------------------------------------------------------------- LampWidget

LampWidget::LampWidget(QWidget* parent) : QWidget(parent)
{
    // Fixed at 16 x 16; the ellipse is inset by 2 pixels on each side, so the drawn circle is 12
    // pixels across.
    setFixedSize(16, 16);
}

void LampWidget::setFilled(bool filled)
{
    // Repaints only on a change, so repeated identical samples cause no paint.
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

// ---------------------------------------------------------------- IoPanel

namespace {

// Index 7 is the input named Enabled; the others are numbered from 1, so index 2 gives "Input 3".
QString defaultInputName(int i) { return i == 7 ? QStringLiteral("Enabled") : QStringLiteral("Input %1").arg(i + 1); }

QString defaultOutputName(int i)
{
    // Outputs 0 to 3 are numbered; 4 to 7 take fixed names from this table at i - 4, so i must
    // stay below 8.
    static const char* const fixed[] = {"In position", "Error/Fault", "Valve 1", "Valve 2"};
    return i < 4 ? QStringLiteral("Output %1").arg(i + 1) : QString::fromLatin1(fixed[i - 4]);
}

}  // namespace

IoPanel::IoPanel(WorkFunctionHost& host, QWidget* parent) : QWidget(parent), m_host(host)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    // Each build runs indicatorBox, which parents its group box to this panel before the box is
    // added to the row.
    m_inputsBox = buildInputs();
    m_outputsBox = buildOutputs();
    row->addWidget(m_inputsBox);
    row->addWidget(m_outputsBox);
}

QWidget* IoPanel::indicatorBox(const QString& title, const QString& nameObject, std::array<LampWidget*, 8>& lamps,
                              std::array<QLabel*, 8>& names, const std::function<void(QGridLayout*, int)>& rest)
{
    auto* box = new QGroupBox(title, this);
    auto* g = new QGridLayout(box);
    g->setVerticalSpacing(4);
    // Eight rows per box; the stretch on row 8 keeps the rows packed at the top when the box is
    // taller than they need.
    for (int i = 0; i < 8; ++i) {
        lamps[i] = new LampWidget(box);
        names[i] = new QLabel(box);
        names[i]->setObjectName(nameObject.arg(i));
        names[i]->setMinimumWidth(90);
        g->addWidget(lamps[i], i, 0);
        g->addWidget(names[i], i, 1);
        // rest runs after the lamp and the name exist, so the callbacks can use names[i].
        rest(g, i);
    }
    g->setRowStretch(8, 1);
    return box;
}

QWidget* IoPanel::buildInputs()
{
    return indicatorBox(QStringLiteral("Inputs"), QStringLiteral("lblInput%1"), m_inputLamp, m_inputName,
                        [this](QGridLayout* g, int i) {
                            m_inputState[i] = new QLabel(g->parentWidget());  // no state until monitored
                            m_inputState[i]->setObjectName(QStringLiteral("lblInputState%1").arg(i));
                            m_inputState[i]->setMinimumWidth(48);
                            g->addWidget(m_inputState[i], i, 2);
                            // Input 7 (Enabled) gets no cursor and no filter, so a click cannot
                            // rename it.
                            if (i < 7) {
                                m_inputName[i]->setCursor(Qt::PointingHandCursor);
                                m_inputName[i]->installEventFilter(this);
                            }
                        });
}

QWidget* IoPanel::buildOutputs()
{
    return indicatorBox(QStringLiteral("Outputs"), QStringLiteral("lblOutput%1"), m_outputLamp, m_outputName,
                        [this](QGridLayout* g, int i) {
                            QWidget* box = g->parentWidget();
                            // General outputs 0 to 3 get Close and Open instead of a state label;
                            // Open starts disabled, which reads as off.
                            if (i < 4) {
                                m_outputName[i]->setCursor(Qt::PointingHandCursor);
                                m_outputName[i]->installEventFilter(this);
                                m_close[i] = new QPushButton(QStringLiteral("Close"), box);
                                m_close[i]->setObjectName(QStringLiteral("btnClose%1").arg(i));
                                m_open[i] = new QPushButton(QStringLiteral("Open"), box);
                                m_open[i]->setObjectName(QStringLiteral("btnOpen%1").arg(i));
                                m_open[i]->setEnabled(false);
                                for (QPushButton* b : {m_close[i], m_open[i]}) {
                                    // Not auto-default, so a focused button does not become the
                                    // default for Enter.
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
                        });
}

void IoPanel::refreshNames()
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

void IoPanel::showIo(const IoState& io)
{
    // inputOpen maps to 1, which ChangeInput shows as "Open" with a hollow lamp; closed inputs
    // fill the lamp.
    for (int i = 0; i < 8; ++i)
        ChangeInput(i, io.inputOpen(i) ? 1 : 0);
    // Outputs 0 to 5 come from the output bits; 6 and 7 are the valves, updated only when the
    // sample read them and otherwise left as last shown.
    for (int i = 0; i < 6; ++i)
        ChangeOutput(i, io.outputOn(i) ? 1 : 0);
    if (io.valvesRead) {
        ChangeOutput(6, io.valve1 ? 1 : 0);
        ChangeOutput(7, io.valve2 ? 1 : 0);
    }
}

void IoPanel::showNoState()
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

void IoPanel::ChangeInput(int index, int state)
{
    // A bad input index or state raises a message box, while ChangeOutput reports the same case in
    // the status line.
    if (index < 0 || index > 7 || (state != 0 && state != 1)) {
        m_host.prompter().message(QStringLiteral("Error in ChangeInput module. Input number is %1. Input value is %2. "
                                                 "Error description: ")
                                      .arg(index)
                                      .arg(state),
                                  Icon::Exclamation);
        return;
    }
    m_inputState[index]->setText(state == 1 ? QStringLiteral("Open") : QStringLiteral("Closed"));
    // The lamp is filled at state 0, so a closed input shows solid.
    m_inputLamp[index]->setFilled(state == 0);
}

void IoPanel::ChangeOutput(int index, int state)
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
    // General outputs show their state only through which button is enabled: on disables Close and
    // enables Open.
    if (index < 4) {
        m_close[index]->setEnabled(!on);
        m_open[index]->setEnabled(on);
    } else if (m_outputState[index]) {
        m_outputState[index]->setText(on ? QStringLiteral("Closed") : QStringLiteral("Open"));
    }
    m_outputLamp[index]->setFilled(on);
}

QString IoPanel::GetNewOutputValue() const
{
    // Bit i is set for each general output whose Open button is enabled, that is, which is on;
    // outputs 0 and 2 on give mask 5.
    quint8 mask = 0;
    for (int i = 0; i < 4; ++i)
        if (m_open[i]->isEnabled())
            mask |= quint8(1 << i);
    return outputMaskText(mask);
}

void IoPanel::switchOutput(int index, bool on)
{
    // Only the four general outputs can be switched; other indices are ignored.
    if (index < 0 || index > 3)
        return;
    // The display changes before the command is built, so GetNewOutputValue already includes this
    // switch; with no controller the change stays shown and nothing is sent.
    m_close[index]->setEnabled(!on);
    m_open[index]->setEnabled(on);
    m_outputLamp[index]->setFilled(on);
    const QString command = QStringLiteral("n") + GetNewOutputValue();
    ControllerAccess* c = m_host.controller();
    if (!c)
        return;
    QPointer<IoPanel> self(this);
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
                self->m_host.controller()->reportCommandFailure();
            // A refresh is asked for whether or not the send worked, so the indicators go back to
            // what the controller reports.
            Q_EMIT self->refreshWanted();
            self->m_host.operationFinished();
        });
}

// ---------------------------------------------------------------- names

void IoPanel::renameInput(int index)
{
    // Inputs 0 to 6 only; input 7 keeps its default name.
    if (index >= 0 && index <= 6)
        rename(true, index);
}

void IoPanel::renameOutput(int index)
{
    if (index >= 0 && index <= 3)
        rename(false, index);
}

void IoPanel::rename(bool input, int index)
{
    // The prompt starts from the current label text and names the default that an empty entry
    // restores.
    const auto name = m_host.prompter().input(
        QStringLiteral("Name of %1 %2 (empty for \"%3\"):")
            .arg(input ? QStringLiteral("input") : QStringLiteral("output"))
            .arg(index + 1)
            .arg(input ? defaultInputName(index) : defaultOutputName(index)),
        input ? QStringLiteral("Rename Input") : QStringLiteral("Rename Output"),
        (input ? m_inputName : m_outputName)[index]->text());
    // A cancelled prompt leaves the settings untouched.
    if (!name)
        return;
    // Stored as typed, at most 24 characters; an empty name gives the default back.
    (input ? settings().InputNames : settings().OutputNames)[index] = name->trimmed().left(24);
    refreshNames();
}

bool IoPanel::eventFilter(QObject* watched, QEvent* event)
{
    // Index 0 to 6 covers the input labels that got the filter, and for i below 4 the output
    // labels too.
    for (int i = 0; i < 7; ++i) {
        const bool input = watched == m_inputName[i];
        const bool output = i < 4 && watched == m_outputName[i];
        if (!input && !output)
            continue;
        // Hovering shows a hint in the status line; the event still passes on.
        if (event->type() == QEvent::Enter)
            m_host.ShowStatus(input ? QStringLiteral("Click here to rename Input %1").arg(i + 1)
                                    : QStringLiteral("Click here to rename Output %1").arg(i + 1),
                              StatusKind::Info);
        else if (event->type() == QEvent::MouseButtonRelease) {
            if (input)
                renameInput(i);
            else
                renameOutput(i);
            // The release is consumed, so the label does nothing else with it.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace kelvanta
