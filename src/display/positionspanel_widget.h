#pragma once
// The Display window's Position box: commanded position (where a target is typed), actual
// position, position error and brake current, each in its unit; Move, Stop and Controller
// Reset; the warning that the position is unknown until the carrier is homed.
//
// The panel only shows: the motion panel gives its buttons their flow.

#include "display/monitoring.h"
#include "display/samplehistory.h"

#include <QGroupBox>
#include <QList>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kelvanta {

class PositionsPanel : public QGroupBox {
    Q_OBJECT
public:
    explicit PositionsPanel(QWidget* parent = nullptr);

    // The positions of a sample in display units, shown (the commanded position only while it
    // follows the controller and is not being typed); gives them as the chart takes them, at
    // `ms`.
    ChartSample showPositions(const MonitorSample& sample, qint64 ms);
    void showBrakeReading(qint32 reading);
    // The distance unit of the settings on the unit labels; a new unit clears the positions.
    void setUnit(const QString& unit);
    void showPositionUnknown(bool unknown);
    // A position in display units as the boxes show it.
    static QString distanceText(double shown);

    // The commanded position box follows the controller's commanded position; false while the
    // user types a target (from the moment the box takes the focus) and while a move starts.
    bool ShowCommandedPosition = true;

    QLineEdit* commandedBox() const { return m_commanded; }
    QLineEdit* actualBox() const { return m_actual; }
    QLineEdit* errorBox() const { return m_error; }
    QLineEdit* brakeBox() const { return m_brake; }
    QPushButton* moveButton() const { return m_move; }
    QPushButton* stopButton() const { return m_stop; }
    QPushButton* resetButton() const { return m_reset; }
    QLabel* positionUnknownLabel() const { return m_unknownLabel; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* m_commanded = nullptr;
    QLineEdit* m_actual = nullptr;
    QLineEdit* m_error = nullptr;
    QLineEdit* m_brake = nullptr;
    QList<QLabel*> m_unitLabels;
    QPushButton* m_move = nullptr;
    QPushButton* m_stop = nullptr;
    QPushButton* m_reset = nullptr;
    QLabel* m_unknownLabel = nullptr;
};

}  // namespace kelvanta
