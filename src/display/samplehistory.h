#pragma once
// The monitoring samples behind the live strip chart: commanded and actual position and the
// position error against time, kept for the longest span the chart can show, and the visible
// span written out as CSV.

#include <QList>
#include <QString>
#include <QtGlobal>

namespace kelvanta {

struct ChartSample {
    qint64 ms = 0;  // since monitoring began
    double commanded = 0;
    double actual = 0;
    double error = 0;
};

class SampleHistory {
public:
    // Spans the chart offers, in seconds.
    static constexpr int MinSpanSeconds = 10;
    static constexpr int MaxSpanSeconds = 300;
    static constexpr int DefaultSpanSeconds = 30;

    void append(const ChartSample& sample);
    void clear() { m_samples.clear(); }
    bool isEmpty() const { return m_samples.isEmpty(); }
    const QList<ChartSample>& samples() const { return m_samples; }

    // The samples of the last `spanSeconds` up to `endMs` (the newest sample when negative).
    QList<ChartSample> visible(int spanSeconds, qint64 endMs = -1) const;

    // "time_s,commanded_UNIT,actual_UNIT,error_UNIT" and one line per sample.
    static QString csv(const QList<ChartSample>& samples, const QString& unit);

private:
    QList<ChartSample> m_samples;
};

// The longest time between two samples that the chart still joins with a line: three times
// the usual time between samples, at least 2 seconds. A longer stretch without samples is a gap.
qint64 gapThresholdMs(const QList<ChartSample>& samples);

// A span clamped to what the chart offers.
int clampSpanSeconds(int seconds);

}  // namespace kelvanta
