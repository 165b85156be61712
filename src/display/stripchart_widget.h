#pragma once
// The live strip chart under the Display window's indicators: commanded and actual position
// and the position error over the last span (10 s to 5 min), in the current distance unit.
// Pausing freezes the view while samples keep coming; the visible span can be saved as CSV
// and as a PNG picture.

#include "display/samplehistory.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QPushButton;

namespace kelvanta {

class StripChartWidget : public QWidget {
    Q_OBJECT
public:
    explicit StripChartWidget(QWidget* parent = nullptr);

    void addSample(const ChartSample& sample);
    void clear();
    void setUnit(const QString& unit);
    QString unit() const { return m_unit; }
    void setSpanSeconds(int seconds);
    int spanSeconds() const { return m_span; }
    void setPaused(bool paused);
    bool paused() const { return m_paused; }
    const SampleHistory& history() const { return m_history; }
    // What is on screen now (the frozen span while paused).
    QList<ChartSample> visibleSamples() const;

    // Writes the visible span; false with `error` set when it could not be written.
    bool saveCsv(const QString& path, QString* error) const;
    bool savePng(const QString& path, QString* error) const;

    QPushButton* saveButton() const { return m_save; }
    QCheckBox* pauseBox() const { return m_pause; }
    QComboBox* spanBox() const { return m_spanBox; }

Q_SIGNALS:
    // The user asked to save: the owner chooses the file (through the frame's file choice).
    void saveRequested();

private:
    class Plot;
    Plot* m_plot;
    QCheckBox* m_pause;
    QComboBox* m_spanBox;
    QPushButton* m_save;
    SampleHistory m_history;
    QString m_unit = QStringLiteral("in.");
    int m_span = SampleHistory::DefaultSpanSeconds;
    bool m_paused = false;
    qint64 m_frozenEnd = -1;
};

}  // namespace kelvanta
