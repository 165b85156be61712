/*
 * Builds the data acquisition window: a column of data-type radio buttons, a rate field, move
 * fields, a start button, a sine button shown only in service mode, and a legend, beside a
 * GraphWidget with readout, zoom-reset, compare and export buttons. The window mostly relays
 * clicks as its own signals, and its users read the fields through accessors. RateSpinBox keeps
 * the sampling period as a power-of-two exponent and rewrites the shown value from that exponent
 * after each step or typed entry. selectDataType and setCompareName share the legend grid and
 * together decide which legend rows show.
 */
#include "daq/daq_window.h"

#include "daq/graph_widget.h"
#include "daq/samples.h"
#include "ui/formrows.h"
#include "ui/icons.h"

#include <QDoubleValidator>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kelvanta {

RateSpinBox::RateSpinBox(QWidget* parent) : QSpinBox(parent)
{
    // The range is 8 to 512 ms, and the start value 32 matches the default exponent 5.
    setRange(8, 512);
    setValue(32);
    setAccelerated(false);
    // With keyboard tracking off, a typed number takes effect only when editing finishes, through
    // typed().
    setKeyboardTracking(false);
    connect(this, &QSpinBox::editingFinished, this, &RateSpinBox::typed);
}

void RateSpinBox::setExponent(int e)
{
    // The exponent is clamped before use, so an out-of-range request still yields a valid period.
    e = std::clamp(e, 0, daq::MaxRateExponent);
    const QSignalBlocker block(this);
    // QSpinBox's own signals are blocked for this write, and the shown value never goes below the
    // minimum; for example, e = 5 shows 32.
    setValue(std::max(1 << e, minimum()));
    // The stored exponent changes only when the clamped value differs, so setting the same
    // exponent again is a no-op.
    if (e != m_exponent) {
        m_exponent = e;
        Q_EMIT exponentChanged(e);
    }
}

// Steps start from the stored exponent, not from the shown text. Each of the |steps| moves passes
// the current period 2^e to daq::spinExponent, and setExponent clamps the result.
void RateSpinBox::stepBy(int steps)
{
    int e = m_exponent;
    for (int i = 0; i < std::abs(steps); ++i)
        e = daq::spinExponent(double(1 << e), steps > 0);
    setExponent(e);
}

void RateSpinBox::typed()
{
    // The period the recording will use is the one shown.
    interpretText();
    // The typed number is mapped to an exponent, and setExponent then replaces the shown value
    // with that exponent's power of two.
    setExponent(daq::exponentForRate(value()));
}

namespace {

// Draws a 28×10 transparent pixmap with a 2-pixel horizontal line in the given colour, used as a
// legend swatch.
QLabel* legendLine(const QColor& colour)
{
    QPixmap pm(28, 10);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QPen(colour, 2));
    p.drawLine(1, 5, 27, 5);
    auto* l = new QLabel;
    l->setPixmap(pm);
    return l;
}

}  // namespace

DaqWindow::DaqWindow(bool serviceMode, QWidget* parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("DAQ"));
    auto* side = new QVBoxLayout;

    auto* types = new QGroupBox(QStringLiteral("Select Data Type "));
    auto* tl = new QVBoxLayout(types);
    // Each entry pairs a data type with its caption. The "&&" shows as a single ampersand, because
    // Qt reads a lone "&" as a mnemonic marker.
    const QList<std::pair<int, QString>> shown = {{daq::Position, QStringLiteral("Position")},
                                                  {daq::BrakeCurrent, QStringLiteral("Brake current")},
                                                  {daq::CommandedAndActualSpeed, QStringLiteral("Commanded && Actual Speed")},
                                                  {daq::ActualSpeed, QStringLiteral("Actual Speed")},
                                                  {daq::CommandedSpeed, QStringLiteral("Commanded Speed")}};
    for (const auto& [type, caption] : shown) {
        auto* b = new QRadioButton(caption);
        // Buttons are stored at index type − 1, so the five types 1 to 5 fill m_options exactly.
        m_options[type - 1] = b;
        tl->addWidget(b);
        // Actual Speed and Commanded Speed stay hidden, but they are still stored, so
        // selectDataType can check them.
        b->setVisible(type != daq::ActualSpeed && type != daq::CommandedSpeed);
        // The type is captured by value. A click first selects the type, which updates the legend,
        // and only then emits dataTypeClicked.
        connect(b, &QRadioButton::clicked, this, [this, t = type] {
            selectDataType(t);
            Q_EMIT dataTypeClicked(t);
        });
    }
    side->addWidget(types);

    auto* rate = new QGroupBox(QStringLiteral("Sampling Rate"));
    auto* rl = new QHBoxLayout(rate);
    rl->addWidget(new QLabel(QStringLiteral("Sampling Rate")));
    m_rate = new RateSpinBox;
    m_rate->setToolTip(QStringLiteral("Sampling period: 8 to 512 ms, in powers of two"));
    rl->addWidget(m_rate);
    rl->addWidget(new QLabel(QStringLiteral("ms.")));
    side->addWidget(rate);

    auto* move = new QGroupBox(QStringLiteral("Move Parameters "));
    auto* ml = new QGridLayout(move);
    m_position = new QLineEdit;
    m_speed = new QLineEdit;
    for (QLineEdit* e : {m_position, m_speed}) {
        auto* v = new QDoubleValidator(e);
        v->setNotation(QDoubleValidator::StandardNotation);
        // The C locale makes the decimal separator a dot whatever the system locale is. Together
        // with standard notation, this keeps the text parseable as a plain number.
        v->setLocale(QLocale::c());
        e->setValidator(v);
        e->setMaximumWidth(90);
    }
    m_position->setToolTip(QStringLiteral("The absolute position the actuator moves to while recording"));
    m_speed->setToolTip(QStringLiteral("The speed of the recorded move"));
    m_distanceUnit = new QLabel(QStringLiteral("inch"));
    m_speedUnit = new QLabel(QStringLiteral("inch/sec"));
    addFieldRow(ml, QStringLiteral("Position"), m_position, m_distanceUnit);
    addFieldRow(ml, QStringLiteral("Speed"), m_speed, m_speedUnit);
    side->addWidget(move);

    m_start = new QPushButton(toolbarPicture(QStringLiteral("run")), QStringLiteral("Start"));
    m_start->setObjectName(QStringLiteral("btnStartDAQ"));
    m_start->setToolTip(QStringLiteral("Start Data Acquisition: the actuator moves to the position while it is recorded"));
    m_start->setMinimumHeight(36);
    connect(m_start, &QPushButton::clicked, this, &DaqWindow::startClicked);
    side->addWidget(m_start);

    m_sine = new QPushButton(QStringLiteral("sinewave"));
    m_sine->setVisible(serviceMode);
    connect(m_sine, &QPushButton::clicked, this, &DaqWindow::sineClicked);
    side->addWidget(m_sine);

    m_legend = new QGroupBox(QStringLiteral("Legend"));
    auto* ll = new QGridLayout(m_legend);
    ll->addWidget(legendLine(QColor(0, 0, 255)), 0, 0);
    ll->addWidget(new QLabel(QStringLiteral("Actual")), 0, 1);
    ll->addWidget(legendLine(QColor(255, 0, 0)), 1, 0);
    ll->addWidget(new QLabel(QStringLiteral("Commanded")), 1, 1);
    ll->addWidget(legendLine(QColor(0, 150, 0)), 2, 0);
    m_compareLegend = new QLabel;
    ll->addWidget(m_compareLegend, 2, 1);
    // Row 2, the compare swatch and its name, starts hidden until setCompareName receives a
    // non-empty name. setCompareName finds these widgets by grid position, so the layout must stay
    // as built.
    ll->itemAtPosition(2, 0)->widget()->hide();
    m_compareLegend->hide();
    side->addWidget(m_legend);
    side->addStretch();

    auto* graphSide = new QVBoxLayout;
    m_graph = new GraphWidget;
    graphSide->addWidget(m_graph, 1);
    auto* tools = new QHBoxLayout;
    m_readout = new QLabel;
    m_readout->setObjectName(QStringLiteral("readout"));
    m_readout->setMinimumWidth(260);
    tools->addWidget(m_readout, 1);
    m_resetZoom = new QPushButton(QStringLiteral("Whole Recording"));
    m_resetZoom->setToolTip(QStringLiteral("Show the whole recording again (or double-click the graph)"));
    m_resetZoom->setEnabled(false);
    m_compare = new QPushButton(QStringLiteral("Compare..."));
    m_compare->setToolTip(QStringLiteral("Draw a second data file over this graph"));
    m_export = new QPushButton(QStringLiteral("Export..."));
    m_export->setToolTip(QStringLiteral("Save the samples as CSV or the graph as PNG or SVG"));
    tools->addWidget(m_resetZoom);
    tools->addWidget(m_compare);
    tools->addWidget(m_export);
    graphSide->addLayout(tools);
    connect(m_resetZoom, &QPushButton::clicked, m_graph, &GraphWidget::resetZoom);
    connect(m_compare, &QPushButton::clicked, this, &DaqWindow::compareClicked);
    connect(m_export, &QPushButton::clicked, this, &DaqWindow::exportClicked);
    connect(m_graph, &GraphWidget::readout, this, &DaqWindow::setReadout);
    // Whole Recording is enabled only while the graph reports that it is zoomed.
    connect(m_graph, &GraphWidget::zoomChanged, this, [this] { m_resetZoom->setEnabled(m_graph->zoomed()); });

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(side);
    layout->addLayout(graphSide, 1);
    // This must come after the legend is built, because selectDataType calls setCompareName, which
    // reads m_compareLegend and the legend grid.
    selectDataType(daq::Position);
}

// Returns nullptr for any value that is not a data type.
QRadioButton* DaqWindow::option(int type) const { return daq::isDataType(type) ? m_options[type - 1] : nullptr; }

void DaqWindow::selectDataType(int type)
{
    if (!daq::isDataType(type))
        return;
    m_type = type;
    // Setting the button checked does not emit clicked, so no dataTypeClicked is sent from here.
    m_options[type - 1]->setChecked(true);
    // The current compare name is applied again so that the legend rows follow the new type.
    setCompareName(m_compareLegend->text());
}

QString DaqWindow::positionText() const { return m_position->text(); }
QString DaqWindow::speedText() const { return m_speed->text(); }
void DaqWindow::setPositionText(const QString& text) { m_position->setText(text); }
void DaqWindow::setSpeedText(const QString& text) { m_speed->setText(text); }

void DaqWindow::setUnitNames(const QString& distance, const QString& speed)
{
    m_distanceUnit->setText(distance);
    m_speedUnit->setText(speed);
}

void DaqWindow::setCapturing(bool capturing)
{
    // Start is disabled while a recording runs, so a second capture cannot be started.
    m_start->setEnabled(!capturing);
    m_start->setText(capturing ? QStringLiteral("Recording...") : QStringLiteral("Start"));
}

void DaqWindow::setCompareName(const QString& name)
{
    m_compareLegend->setText(name);
    m_compareLegend->setVisible(!name.isEmpty());
    // Row 2 holds the compare swatch, which shows only when there is a compare name.
    if (auto* item = static_cast<QGridLayout*>(m_legend->layout())->itemAtPosition(2, 0))
        item->widget()->setVisible(!name.isEmpty());
    // The Actual and Commanded rows, 0 and 1, show only for the Commanded & Actual Speed type. For
    // example, type Position with the name "run2" shows only row 2.
    const bool pair = m_type == daq::CommandedAndActualSpeed;
    const auto* grid = static_cast<QGridLayout*>(m_legend->layout());
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 2; ++col)
            grid->itemAtPosition(row, col)->widget()->setVisible(pair);
    // The whole group is hidden when there is neither a speed pair nor a compare name.
    m_legend->setVisible(pair || !name.isEmpty());
}

void DaqWindow::setReadout(const QString& text) { m_readout->setText(text); }

}  // namespace kelvanta
