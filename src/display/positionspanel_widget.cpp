/*
 * Builds the Position box as a grid of caption, box and unit rows with the Move, Stop and
 * Controller Reset buttons and a hidden warning beneath, then fills the boxes as monitoring
 * samples arrive. showPositions converts each position from counts to the shown unit through the
 * settings and returns the same values for the chart. The commanded box is written only while
 * ShowCommandedPosition holds and the box lacks focus, and the event filter clears that flag when
 * the box takes the focus. setUnit relabels the distance rows and clears numbers that belong to
 * the old unit.
 */
#include "display/positionspanel_widget.h"

#include "setup/settings.h"
#include "setup/units.h"
#include "ui/formrows.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kelvanta {

namespace {

// A read-only box also gets NoFocus, so it can be taken neither by Tab nor by a click.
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

PositionsPanel::PositionsPanel(QWidget* parent) : QGroupBox(QStringLiteral("Position"), parent)
{
    auto* g = new QGridLayout(this);
    m_commanded = positionBox(this, QStringLiteral("txtCommanded"), false);
    m_commanded->setToolTip(QStringLiteral("Type a target and press Move"));
    // Watching this box lets the moment it takes the focus stop it from following the controller,
    // before anything is typed.
    m_commanded->installEventFilter(this);
    m_actual = positionBox(this, QStringLiteral("txtActual"), true);
    m_error = positionBox(this, QStringLiteral("txtError"), true);
    m_brake = positionBox(this, QStringLiteral("txtBrake"), true);
    const QList<std::pair<QString, QLineEdit*>> rows = {{QStringLiteral("Commanded position"), m_commanded},
                                                        {QStringLiteral("Actual position"), m_actual},
                                                        {QStringLiteral("Position Error"), m_error},
                                                        {QStringLiteral("Brake current"), m_brake}};
    for (const auto& [caption, box] : rows) {
        // Only the brake row reads in mA. The three distance rows start in inches and are
        // collected in m_unitLabels so that setUnit can relabel them.
        auto* unit = new QLabel(box == m_brake ? QStringLiteral("mA") : QStringLiteral("in."), this);
        unit->setMinimumWidth(40);
        if (box != m_brake)
            m_unitLabels << unit;
        addFieldRow(g, caption, box, unit);
    }
    auto* buttons = new QHBoxLayout;
    m_move = new QPushButton(QStringLiteral("&Move"), this);
    m_move->setObjectName(QStringLiteral("btnMove"));
    m_move->setDefault(true);
    m_stop = new QPushButton(QStringLiteral("&Stop"), this);
    m_stop->setObjectName(QStringLiteral("btnStop"));
    m_stop->setToolTip(QStringLiteral("Stops the carrier at once (Esc)"));
    m_reset = new QPushButton(QStringLiteral("Controller &Reset"), this);
    m_reset->setObjectName(QStringLiteral("btnReset"));
    for (QPushButton* b : {m_move, m_stop, m_reset})
        buttons->addWidget(b);
    // rowCount() after the four field rows puts the buttons on the next free row, spanning all
    // three columns.
    g->addLayout(buttons, g->rowCount(), 0, 1, 3);
    m_unknownLabel = new QLabel(QStringLiteral("Position unknown until the carrier is homed"), this);
    m_unknownLabel->setObjectName(QStringLiteral("lblPositionUnknown"));
    m_unknownLabel->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold"));
    m_unknownLabel->hide();
    g->addWidget(m_unknownLabel, g->rowCount(), 0, 1, 3);
}

QString PositionsPanel::distanceText(double shown)
{
    const Settings& s = settings();
    // An empty format in the settings falls back to the 0.000 pattern.
    return formatUnitValue(shown, s.DistanceUnit.format.isEmpty() ? QStringLiteral("0.000") : s.DistanceUnit.format);
}

ChartSample PositionsPanel::showPositions(const MonitorSample& sample, qint64 ms)
{
    const Settings& s = settings();
    const double cmd = s.countsToShownDistance(sample.positions.commanded);
    const double act = s.countsToShownDistance(sample.positions.actual);
    const double err = s.countsToShownDistance(sample.positionError);
    // While the box has focus a new sample leaves the typed target alone instead of overwriting
    // it.
    if (ShowCommandedPosition && !m_commanded->hasFocus())
        m_commanded->setText(distanceText(cmd));
    m_actual->setText(distanceText(act));
    // With unit index 0 the error always uses the 0.000 pattern, whatever format the settings
    // give.
    m_error->setText(s.DistanceUnit.index != 0 ? distanceText(err) : formatUnitValue(err, QStringLiteral("0.000")));
    // The chart gets the converted commanded value even when the box was not updated.
    return {ms, cmd, act, err};
}

void PositionsPanel::showBrakeReading(qint32 reading)
{
    m_brake->setText(formatBrakeCurrent(brakeCurrentMilliamps(reading, settings().BoreSize)));
}

void PositionsPanel::setUnit(const QString& unit)
{
    // The numbers are cleared only when the first label's text differs, so a repeat call with the
    // same unit keeps them. Otherwise old-unit numbers would stand under the new label until the
    // next sample. The brake box keeps its value because its unit is fixed.
    if (!m_unitLabels.isEmpty() && m_unitLabels.first()->text() != unit) {
        m_commanded->clear();
        m_actual->clear();
        m_error->clear();
    }
    for (QLabel* l : m_unitLabels)
        l->setText(unit);
}

void PositionsPanel::showPositionUnknown(bool unknown) { m_unknownLabel->setVisible(unknown); }

bool PositionsPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_commanded && event->type() == QEvent::FocusIn)
        ShowCommandedPosition = false;
    // The event is still passed to the base class, so the box handles its focus normally.
    return QGroupBox::eventFilter(watched, event);
}

}  // namespace kelvanta
