#pragma once
// The Data Acquisition window (DAQ): the data type, the sampling rate, the move to record, the
// start button, the legend and the graph with its zoom, readout, compare and export controls.

#include "daq/daqfile.h"

#include <QSpinBox>
#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kelvanta {

class GraphWidget;

// The rate field: its spin buttons step through the powers of two from 8 to 256 ms; a typed
// number becomes the nearest power of two from 8 to 512 ms when the field is left.
class RateSpinBox : public QSpinBox {
    Q_OBJECT
public:
    explicit RateSpinBox(QWidget* parent = nullptr);
    int exponent() const { return m_exponent; }
    void setExponent(int e);
    void stepBy(int steps) override;
    // Takes a rate typed and not yet confirmed (as leaving the field does).
    void commitTyped() { typed(); }

Q_SIGNALS:
    void exponentChanged(int e);

private:
    void typed();
    int m_exponent = 5;
};

class DaqWindow : public QWidget {
    Q_OBJECT
public:
    explicit DaqWindow(bool serviceMode, QWidget* parent = nullptr);

    // The data type of the selected option (1 to 5), and selecting one (shows the legend for 5).
    int dataType() const { return m_type; }
    void selectDataType(int type);
    // The pending exponent (what the next recording uses).
    int rateExponent() const { return m_rate->exponent(); }
    void setRateExponent(int e) { m_rate->setExponent(e); }
    QString positionText() const;
    QString speedText() const;
    void setPositionText(const QString& text);
    void setSpeedText(const QString& text);
    void setUnitNames(const QString& distance, const QString& speed);
    void setCapturing(bool capturing);
    void setCompareName(const QString& name);
    void setReadout(const QString& text);

    GraphWidget* graph() const { return m_graph; }
    QPushButton* startButton() const { return m_start; }
    QPushButton* sineButton() const { return m_sine; }
    QPushButton* compareButton() const { return m_compare; }
    QPushButton* exportButton() const { return m_export; }
    QPushButton* resetZoomButton() const { return m_resetZoom; }
    QRadioButton* option(int type) const;
    RateSpinBox* rateField() const { return m_rate; }
    QLineEdit* positionField() const { return m_position; }
    QLineEdit* speedField() const { return m_speed; }
    QGroupBox* legend() const { return m_legend; }

Q_SIGNALS:
    void startClicked();
    void sineClicked();
    void compareClicked();
    void exportClicked();
    void dataTypeClicked(int type);

private:
    int m_type = 1;
    QRadioButton* m_options[5] = {};
    RateSpinBox* m_rate;
    QLineEdit* m_position;
    QLineEdit* m_speed;
    QLabel* m_distanceUnit;
    QLabel* m_speedUnit;
    QGroupBox* m_legend;
    QLabel* m_compareLegend;
    QPushButton* m_start;
    QPushButton* m_sine;
    QPushButton* m_compare;
    QPushButton* m_export;
    QPushButton* m_resetZoom;
    QLabel* m_readout;
    GraphWidget* m_graph;
};

}  // namespace kelvanta
