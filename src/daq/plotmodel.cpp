/*
 * Turns a recording into a plot model in twips. computePlot clips the zoom window and takes a
 * power-of-two sample period for the time scale. It finds the extremes, including any overlay, and
 * picks the zero line and a shift that makes the plotted values non-negative. It then builds the
 * traces, black lines and labels. The member functions run that geometry backwards for the
 * pointer, and xOfTime places overlay samples by time on the drawn scale. A model is drawable only
 * once computePlot sets ok at its end.
 */
#include "daq/plotmodel.h"

#include "daq/samples.h"
#include "setup/units.h"

#include <algorithm>
#include <cmath>

namespace kelvanta::daq {

double PlotModel::xOf(qsizetype index) const
{
    const qsizetype n = shown.size();
    // Entries are spread evenly: index 0 sits on Xleft and index n - 1 on Xleft + Xspan.
    return n < 2 ? Xleft : Xleft + double(index) / double(n - 1) * Xspan;
}

double PlotModel::xOfTime(double ms) const
{
    const qsizetype n = shown.size();
    if (n < 2 || msPerIndex <= 0)
        return Xleft;
    // The time becomes a fractional index in `shown` and is then scaled like xOf; offsetMs 320,
    // msPerIndex 32 and ms 384 give index 2.
    return Xleft + (ms - offsetMs) / msPerIndex / double(n - 1) * Xspan;
}

double PlotModel::yOf(double plotted) const { return Ybase - plotted / range * Yspan; }

double PlotModel::timeAt(double x) const { return offsetMs + (x - Xleft) / Xspan * totalMs; }

qsizetype PlotModel::sampleAt(double x) const
{
    const qsizetype n = shown.size();
    if (!ok || n < 2)
        return -1;
    // Rounds to the nearest entry and clamps it, so a pointer beyond either end reads the first or
    // last entry; adding `first` turns it into an index in the whole recording.
    const auto i = static_cast<qsizetype>(std::llround((x - Xleft) / Xspan * double(n - 1)));
    return first + std::clamp<qsizetype>(i, 0, n - 1);
}

PlotModel::Reading PlotModel::readingAt(double x) const
{
    Reading r;
    const qsizetype n = shown.size();
    if (!ok || n < 2)
        return r;
    qsizetype i = sampleAt(x) - first;
    const double period = totalMs / (type == CommandedAndActualSpeed ? n / 2.0 : double(n));
    if (type == CommandedAndActualSpeed) {
        // Even entries form the Actual trace and odd ones the Commanded, so i drops to its pair's
        // even entry, capped at n - 2 so that i + 1 exists; n = 10 and i = 9 give 8, at offsetMs
        // plus 4 periods.
        i = std::min<qsizetype>(i / 2 * 2, n - 2);
        r.commanded = shown[i + 1];
        r.timeMs = offsetMs + double(i / 2) * period;
    } else {
        r.timeMs = offsetMs + double(i) * period;
    }
    r.index = first + i;
    r.value = shown[i];
    if (recordedShown.size() == n) {
        r.smoothed = true;
        r.recorded = recordedShown[i];
    }
    return r;
}

PlotModel computePlot(const PlotInput& in, double width, double height)
{
    PlotModel m;
    m.width = width;
    m.height = height;
    m.type = in.type;
    m.yTitle = in.yTitle;
    // Geometry.
    m.Ybase = 0.82 * height;
    m.Yspan = 0.75 * height;
    m.Xleft = 0.13 * width;
    m.Xspan = 0.77 * width;

    // The samples shown (a type-5 recording keeps its pairs whole).
    const qsizetype total = in.values.size();
    qsizetype first = std::clamp<qsizetype>(in.first, 0, std::max<qsizetype>(0, total - 1));
    qsizetype count = in.count < 0 ? total - first : std::min(in.count, total - first);
    if (in.type == CommandedAndActualSpeed) {
        // A pair window starts on an even entry and holds whole pairs without passing the end;
        // first 5 and count 3 become first 4 and count 4.
        first -= first % 2;
        count = std::min(count + count % 2, total - first);
    }
    m.first = first;
    m.shown = in.values.mid(first, count);
    if (in.recorded.size() == total)
        m.recordedShown = in.recorded.mid(first, count);
    const qsizetype n = m.shown.size();
    if (n < 2) {
        m.message = QStringLiteral("There is only one value to plot, therefore, the graph cannot be plotted.");
        return m;
    }

    // Time axis span.
    const int periodMs = 1 << std::clamp(in.exponent, 0, 30);
    const bool pairs = in.type == CommandedAndActualSpeed;
    // In a pair recording two entries make one sample: 100 entries at 32 ms span 1600 ms, with 16
    // ms per entry.
    m.totalMs = (pairs ? n / 2.0 : double(n)) * periodMs;
    m.offsetMs = (pairs ? first / 2 : first) * double(periodMs);
    m.msPerIndex = pairs ? periodMs / 2.0 : double(periodMs);

    // The overlay's values on the time scale of the samples drawn (actual speed only for
    // pairs), so that the same recording compared with itself lies on its own curve.
    QVector<QPointF> overlay;  // (time ms, value)
    {
        const bool opairs = in.overlayType == CommandedAndActualSpeed;
        const double operiod = double(1 << std::clamp(in.overlayExponent, 0, 30));
        // Overlay entry j lies j periods (j / 2 for pairs, even entries only) after the start of
        // its own recording; points before the first or after the last shown entry's time are
        // dropped.
        const double lastMs = m.offsetMs + double(n - 1) * m.msPerIndex;
        for (qsizetype j = 0; j < in.overlay.size(); j += opairs ? 2 : 1) {
            const double t = opairs ? j * operiod / 2.0 : j * operiod;
            if (t >= m.offsetMs && t <= lastMs)
                overlay.append({t, in.overlay[j]});
        }
    }

    // Top and low, compared in single precision.
    float top = float(m.shown[0]);
    float low = top;
    for (double v : m.shown) {
        top = std::max(top, float(v));
        low = std::min(low, float(v));
    }
    for (const QPointF& p : overlay) {
        top = std::max(top, float(p.y()));
        low = std::min(low, float(p.y()));
    }
    m.top = top;
    m.low = low;

    // Placement of zero. Values that are all zero or below (the largest may be 0) take the
    // zero line at the top.
    QVector<double> s = m.shown;
    // All values are at or below zero here: the shift lifts low onto Ybase, and top reaches the
    // area's top, where the zero line is put.
    if (top <= 0 && low < 0) {
        m.range = std::abs(double(top) - double(low));
        m.shift = std::abs(double(low));
        m.Yzero = m.Ybase - m.Yspan;
    } else if (low < 0 && top > 0) {
        m.range = std::abs(double(top) - double(low));
        m.shift = std::abs(double(low));
        qsizetype t = 0;
        double smallest = top;
        for (qsizetype i = 0; i < n; ++i)
            if (std::abs(s[i]) < smallest) {
                smallest = std::abs(s[i]);
                t = i;
            }
        m.Yzero = m.Ybase - (s[t] + m.shift) / m.range * m.Yspan;
    } else {
        m.range = top;
        m.Yzero = m.Ybase;
    }
    // top is then 0 too, so every value is zero.
    if (low == 0 && m.range == 0) {
        m.message = QStringLiteral("All the data values are equal to zero, so there is nothing to plot.");
        return m;
    }
    // Only values that are all equal and negative reach this; the tiny range keeps yOf finite.
    if (m.range == 0)
        m.range = 0.0001;
    for (double& v : s)
        v += m.shift;

    const auto point = [&](qsizetype i) { return QPointF(m.xOf(i), m.yOf(s[i])); };

    // Traces.
    if (pairs) {
        PlotTrace commanded{PlotColor::Red, {QPointF(m.Xleft, m.yOf(s[0]))}};
        for (qsizetype i = 1; i <= n - 2; i += 2)
            commanded.points << point(i);
        PlotTrace actual{PlotColor::Blue, {QPointF(m.Xleft, m.yOf(s[0]))}};
        qsizetype lastBlue = -1;
        for (qsizetype i = 2; i <= n - 2; i += 2) {
            actual.points << point(i);
            lastBlue = i;
        }
        m.traces << commanded << actual;
        // From the second pair on, a red segment drops from the last actual point to Ybase at the
        // x one pair further right.
        if (lastBlue > 0)
            m.traces << PlotTrace{PlotColor::Red, {point(lastBlue), QPointF(m.xOf(lastBlue + 2), m.Ybase)}};
    } else {
        PlotTrace trace{PlotColor::Red, {}};
        for (qsizetype i = 0; i < n; ++i)
            trace.points << point(i);
        if (in.type == ActualSpeed || in.type == CommandedSpeed)
            trace.points << QPointF(m.xOf(n - 1), m.Yzero);
        m.traces << trace;
    }
    if (!overlay.isEmpty()) {
        PlotTrace compared{PlotColor::Green, {}};
        for (const QPointF& p : overlay)
            compared.points << QPointF(m.xOfTime(p.x()), m.yOf(p.y() + m.shift));
        m.traces << compared;
    }

    // Vertical axis and its ticks.
    const double topY = m.Ybase - m.Yspan;
    const double right = m.Xleft + 1.03 * m.Xspan;
    if (low < 0) {
        m.lines << PlotLine{{m.Xleft, 1.05 * m.Ybase}, {m.Xleft, 0.5 * topY}};
        m.lines << PlotLine{{m.Xleft - 40, m.Ybase}, {m.Xleft + 60, m.Ybase}};
    } else {
        m.lines << PlotLine{{m.Xleft, m.Ybase}, {m.Xleft, 0.5 * topY}};
    }
    m.lines << PlotLine{{m.Xleft - 40, topY}, {m.Xleft + 60, topY}};

    // Max and Min.
    const QString& fmt = in.valueFormat;
    const double labelX = m.Xleft - 100;
    m.maxLabel = {formatUnitValue(top, fmt), {labelX, topY}, PlotLabel::RightVCenter, true};
    m.minLabel = {low < 0 ? formatUnitValue(low, fmt) : QStringLiteral("0"), {labelX, m.Ybase},
                  PlotLabel::RightVCenter, true};

    // Grid and Y labels.
    if (low >= 0) {
        // Thirds of top: with top 3 the labels read 1, 2 and 3, the last one level with the max
        // label.
        for (int k = 1; k <= 3; ++k) {
            const double y = std::round(m.Ybase - m.Yspan * k / 3.0);
            m.lines << PlotLine{{m.Xleft - 40, y}, {right, y}};
            m.yLabels[k - 1] = {formatUnitValue(double(top) * k / 3.0, fmt), {labelX, y}, PlotLabel::RightVCenter, true};
        }
    } else if (top > 0) {
        // Mixed signs: lines a full span either side of the zero line and a single 0 label; the
        // painter clips whatever falls outside its target.
        m.lines << PlotLine{{m.Xleft - 40, std::round(m.Yzero - m.Yspan)}, {right, std::round(m.Yzero - m.Yspan)}};
        m.lines << PlotLine{{m.Xleft - 40, std::round(m.Yzero + m.Yspan)}, {right, std::round(m.Yzero + m.Yspan)}};
        m.yLabels[0] = {QStringLiteral("0"), {labelX, m.Yzero}, PlotLabel::RightVCenter, true};
    } else {
        // Thirds from top toward low: top -1 and low -4 give the labels -2, -3 and -4.
        for (int k = 1; k <= 3; ++k) {
            const double y = std::round(m.Yzero + m.Yspan * k / 3.0);
            m.lines << PlotLine{{m.Xleft - 40, y}, {right, y}};
            m.yLabels[k - 1] = {formatUnitValue((double(low) - double(top)) * k / 3.0 + double(top), fmt), {labelX, y},
                                PlotLabel::RightVCenter, true};
        }
    }

    // Zero line.
    m.zeroLine = PlotLine{{m.Xleft - 40, m.Yzero}, {right, m.Yzero}};
    m.lines << m.zeroLine;

    // Time axis.
    double step = m.totalMs / 6.0;
    double offset = m.offsetMs;
    if (in.timeInSeconds) {
        step /= 1000.0;
        offset /= 1000.0;
    }
    m.timeTitle = {in.timeInSeconds ? QStringLiteral("Time (sec)") : QStringLiteral("Time (msec)"),
                   {m.Xleft + m.Xspan / 2, std::max(m.Ybase, m.Yzero) + 330}, PlotLabel::CenterTop, true};
    for (int k = 1; k <= 6; ++k) {
        const double x = m.Xleft + m.Xspan * k / 6.0;
        m.lines << PlotLine{{x, m.Yzero - 40}, {x, m.Yzero + 40}};
        m.xLabels[k - 1] = {formatUnitValue(offset + step * k, QStringLiteral("0.0#")), {x, m.Yzero + 60},
                            PlotLabel::CenterTop, true};
    }
    m.yTitleCentre = QPointF(std::max(120.0, m.Xleft * 0.2), m.Ybase - m.Yspan / 2);
    // Set last, so every early return leaves a model the painter skips.
    m.ok = true;
    return m;
}

}  // namespace kelvanta::daq
