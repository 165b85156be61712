/*
 * Keeps a time-ordered record of chart samples that never runs longer than MaxSpanSeconds, and
 * serves slices of it for display and export. visible() picks the samples within a clamped span
 * ending at a given time, csv() writes them with the unit in the column names, and
 * gapThresholdMs() derives from their spacing the step long enough to count as a gap.
 */
#include "display/samplehistory.h"

#include <algorithm>

namespace kelvanta {

int clampSpanSeconds(int seconds)
{
    return std::clamp(seconds, SampleHistory::MinSpanSeconds, SampleHistory::MaxSpanSeconds);
}

void SampleHistory::append(const ChartSample& sample)
{
    // Time never runs backwards in the chart: a sample older than the last starts afresh.
    if (!m_samples.isEmpty() && sample.ms < m_samples.constLast().ms)
        m_samples.clear();
    m_samples.append(sample);
    // Samples are in time order, so the scan from the front stops at the first one inside the
    // span.
    const qint64 oldest = sample.ms - qint64(MaxSpanSeconds) * 1000;
    qsizetype drop = 0;
    while (drop < m_samples.size() && m_samples.at(drop).ms < oldest)
        ++drop;
    if (drop > 0)
        m_samples.remove(0, drop);
}

QList<ChartSample> SampleHistory::visible(int spanSeconds, qint64 endMs) const
{
    if (m_samples.isEmpty())
        return {};
    // A negative endMs ends the slice at the newest sample.
    const qint64 end = endMs < 0 ? m_samples.constLast().ms : endMs;
    const qint64 start = end - qint64(clampSpanSeconds(spanSeconds)) * 1000;
    QList<ChartSample> out;
    for (const ChartSample& s : m_samples)
        if (s.ms >= start && s.ms <= end)
            out.append(s);
    return out;
}

QString SampleHistory::csv(const QList<ChartSample>& samples, const QString& unit)
{
    // A blank unit names the columns in counts.
    const QString u = unit.trimmed().isEmpty() ? QStringLiteral("counts") : unit.trimmed();
    QString text = QStringLiteral("time_s,commanded_%1,actual_%1,error_%1\n").arg(u);
    for (const ChartSample& s : samples)
        text += QStringLiteral("%1,%2,%3,%4\n")
                    .arg(QString::number(s.ms / 1000.0, 'f', 3), QString::number(s.commanded, 'g', 10),
                         QString::number(s.actual, 'g', 10), QString::number(s.error, 'g', 10));
    return text;
}

qint64 gapThresholdMs(const QList<ChartSample>& samples)
{
    QList<qint64> steps;
    for (qsizetype i = 1; i < samples.size(); ++i)
        steps << samples[i].ms - samples[i - 1].ms;
    if (steps.isEmpty())
        return 2000;
    // nth_element finds the median step. For steps of 100, 100 and 500 ms that is 100, and 3 × 100
    // is raised to the 2000 ms floor; steps of 1000 ms give 3000.
    std::nth_element(steps.begin(), steps.begin() + steps.size() / 2, steps.end());
    return std::max<qint64>(2000, 3 * steps[steps.size() / 2]);
}

}  // namespace kelvanta
