// The graph as numbers: zero placement, labels, grid, traces and the time axis.

#include "daq/plotmodel.h"
#include "daq/samples.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

using namespace kelvanta::daq;

namespace {

// Checks computePlot through small hand-made series. plot fills a PlotInput and lays it out on a
// fixed 9000 by 6000 canvas, and each test reads back from the resulting PlotModel the zero-line
// position, label texts, grid lines, traces and time-axis labels. texts flattens a label array
// into strings, so a whole row of labels compares in one check. The plot area is a fixed fraction
// of the canvas, so the other tests state expected coordinates through Ybase, Yspan, Xleft and
// Xspan instead of raw numbers.
constexpr double W = 9000;
constexpr double H = 6000;

// Brake current gets the whole-number format '#' and every other type gets '0.0#'. The default
// exponent 5 is a 32 ms sample period (2^5, as totalMs below shows), with times in milliseconds. A
// test therefore names only what it varies.
PlotModel plot(QVector<double> values, int type = Position, int exponent = 5, bool seconds = false)
{
    PlotInput in;
    in.values = std::move(values);
    in.type = type;
    in.exponent = exponent;
    in.valueFormat = type == BrakeCurrent ? QStringLiteral("#") : QStringLiteral("0.0#");
    in.timeInSeconds = seconds;
    return computePlot(in, W, H);
}

// Reads n entries from a raw array, so n must not exceed the array's length. A hidden label
// becomes '-', which lets a test see which positions are suppressed.
QStringList texts(const PlotLabel* labels, int n)
{
    QStringList t;
    for (int i = 0; i < n; ++i)
        t << (labels[i].visible ? labels[i].text : QStringLiteral("-"));
    return t;
}

TEST(PlotModel, Geometry)
{
    const PlotModel m = plot({1, 2, 3});
    // Worked numbers: Ybase = 0.82 * 6000 = 4920, Yspan = 4500, Xleft = 1170 and Xspan = 6930. The
    // plot's bottom edge is at Ybase and its top edge at Ybase - Yspan.
    EXPECT_DOUBLE_EQ(m.Ybase, 0.82 * H);
    EXPECT_DOUBLE_EQ(m.Yspan, 0.75 * H);
    EXPECT_DOUBLE_EQ(m.Xleft, 0.13 * W);
    EXPECT_DOUBLE_EQ(m.Xspan, 0.77 * W);
}

TEST(PlotModel, AllPositive)
{
    const PlotModel m = plot({1, 2, 3});
    ASSERT_TRUE(m.ok);
    EXPECT_EQ(m.top, 3);
    EXPECT_EQ(m.low, 1);
    // With every value positive, the scale starts at zero. So range equals top (3) rather than top
    // - low (2), and minLabel reads 0.
    EXPECT_EQ(m.range, 3);
    EXPECT_EQ(m.Yzero, m.Ybase);
    EXPECT_EQ(texts(m.yLabels, 3), QStringList({"1.0", "2.0", "3.0"}));
    // Label 2.0 sits two thirds of the way up: 4920 - 4500 * 2 / 3 = 1920, rounded to whole units.
    EXPECT_EQ(m.yLabels[1].at.y(), std::round(m.Ybase - m.Yspan * 2 / 3));
    EXPECT_EQ(m.minLabel.text, "0");
    EXPECT_EQ(m.maxLabel.text, "3.0");
    // Samples on the trace: x evenly from Xleft to Xleft + Xspan, y by value / range.
    ASSERT_EQ(m.traces.size(), 1);
    // Three samples give two intervals, so the first point is at Xleft and the last at Xleft +
    // Xspan. Value 1 of range 3 sits a third of the way up.
    EXPECT_EQ(m.traces[0].points[0], QPointF(m.Xleft, m.Ybase - m.Yspan / 3));
    EXPECT_EQ(m.traces[0].points[2], QPointF(m.Xleft + m.Xspan, m.Ybase - m.Yspan));
}

TEST(PlotModel, AllNegative)
{
    const PlotModel m = plot({-3, -2, -1});
    ASSERT_TRUE(m.ok);
    // When every value is negative, range is top - low = -1 - (-3) = 2, not |low|, and the zero
    // line moves to the top of the plot area.
    EXPECT_EQ(m.range, 2);
    EXPECT_EQ(m.Yzero, m.Ybase - m.Yspan);  // zero line at the top
    // The labels step down from the maximum of -1 by range / 3: -1.67, -2.33, then -3.0. The
    // '0.0#' format keeps one decimal on the last one.
    EXPECT_EQ(texts(m.yLabels, 3), QStringList({"-1.67", "-2.33", "-3.0"}));
    EXPECT_LT(m.yLabels[0].at.y(), m.yLabels[2].at.y());  // downwards from the zero line
    EXPECT_EQ(m.maxLabel.text, "-1.0");
    EXPECT_EQ(m.minLabel.text, "-3.0");
    EXPECT_EQ(m.traces[0].points[0].y(), m.Ybase);  // -3 raised by 3
}

TEST(PlotModel, AroundZero)
{
    const PlotModel m = plot({-1, 0, 2});
    ASSERT_TRUE(m.ok);
    // range = 2 - (-1) = 3, and zero sits |low| / range = 1/3 of Yspan above the base.
    EXPECT_EQ(m.range, 3);
    EXPECT_DOUBLE_EQ(m.Yzero, m.Ybase - m.Yspan / 3);
    // Only the label at the zero line shows; the other two are hidden.
    EXPECT_EQ(texts(m.yLabels, 3), QStringList({"0", "-", "-"}));
    EXPECT_EQ(m.yLabels[0].at.y(), m.Yzero);
    bool above = false;
    bool below = false;
    // Looks for horizontal grid lines a full Yspan above and below the zero line, at rounded
    // heights. Both lie outside the plot area itself.
    for (const PlotLine& l : m.lines) {
        above |= l.from.y() == std::round(m.Yzero - m.Yspan) && l.to.y() == l.from.y();
        below |= l.from.y() == std::round(m.Yzero + m.Yspan) && l.to.y() == l.from.y();
    }
    EXPECT_TRUE(above);
    EXPECT_TRUE(below);
    EXPECT_EQ(m.zeroLine.from.y(), m.Yzero);
    EXPECT_EQ(m.minLabel.text, "-1.0");
}

TEST(PlotModel, NothingToPlot)
{
    // A single value and an all-zero series each produce an explanatory message instead of a plot.
    // The zero case also reports ok as false.
    EXPECT_EQ(plot({5}).message, "There is only one value to plot, therefore, the graph cannot be plotted.");
    EXPECT_EQ(plot({0, 0, 0}).message, "All the data values are equal to zero, so there is nothing to plot.");
    EXPECT_FALSE(plot({0, 0, 0}).ok);
}

TEST(PlotModel, ValuesUpToZeroPutTheZeroLineAtTheTop)
{
    // A maximum of exactly zero puts the zero line at the top, as with all-negative data, and
    // range = 0 - (-3) = 3. The loop allows 1e-9 of floating error at both edges.
    const PlotModel m = plot({-3, -1, 0});
    ASSERT_TRUE(m.ok);
    EXPECT_EQ(m.range, 3);
    EXPECT_EQ(m.Yzero, m.Ybase - m.Yspan);
    for (const QPointF& p : m.traces[0].points)
        EXPECT_TRUE(p.y() >= m.Ybase - m.Yspan - 1e-9 && p.y() <= m.Ybase + 1e-9);
}

TEST(PlotModel, TypeFiveTraces)
{
    QVector<double> v;
    for (int i = 1; i <= 10; ++i)
        v << i;
    // This type interleaves two series in one array. The expected result is a red trace starting
    // at sample 1 and then through the even samples, a blue trace through the odd samples, and a
    // third two-point trace. That third trace runs from sample 9 to index 11, past the tenth
    // sample, and ends at Ybase. Ten samples are five pairs, so totalMs is 5 * 32.
    const PlotModel m = plot(v, CommandedAndActualSpeed);
    ASSERT_TRUE(m.ok);
    ASSERT_EQ(m.traces.size(), 3);
    const auto xs = [&](const PlotTrace& t) {
        QList<double> out;
        for (const QPointF& p : t.points)
            out << std::round((p.x() - m.Xleft) / m.Xspan * 9 + 1);  // 1-based index
        return out;
    };
    EXPECT_EQ(m.traces[0].color, PlotColor::Red);
    EXPECT_EQ(xs(m.traces[0]), QList<double>({1, 2, 4, 6, 8}));
    EXPECT_EQ(m.traces[1].color, PlotColor::Blue);
    EXPECT_EQ(xs(m.traces[1]), QList<double>({1, 3, 5, 7, 9}));
    EXPECT_EQ(m.traces[1].points[0].y(), m.yOf(1));  // from sample 1's height
    EXPECT_EQ(xs(m.traces[2]), QList<double>({9, 11}));
    EXPECT_EQ(m.traces[2].points[1].y(), m.Ybase);
    EXPECT_DOUBLE_EQ(m.totalMs, 5 * 32);  // pairs
}

TEST(PlotModel, SpeedTraceEndsOnTheZeroLine)
{
    // Three samples give four points: the fourth drops straight down from the last sample to the
    // zero line at the same x.
    const PlotModel m = plot({1, 5, 3}, ActualSpeed);
    const auto& pts = m.traces[0].points;
    ASSERT_EQ(pts.size(), 4);
    EXPECT_EQ(pts[3], QPointF(pts[2].x(), m.Yzero));
}

TEST(PlotModel, TimeAxisInSeconds)
{
    // 100 samples at 32 ms span 3200 ms. Six labels split that into sixths of 533.3 ms each, shown
    // in seconds as 0.53 to 3.2. The third label, 1.6, sits at mid-span, 60 units below the zero
    // line.
    const PlotModel m = plot(QVector<double>(100, 1.0), Position, 5, true);
    EXPECT_EQ(texts(m.xLabels, 6), QStringList({"0.53", "1.07", "1.6", "2.13", "2.67", "3.2"}));
    EXPECT_EQ(m.timeTitle.text, "Time (sec)");
    EXPECT_EQ(m.xLabels[2].at, QPointF(m.Xleft + m.Xspan / 2, m.Yzero + 60));
    EXPECT_EQ(plot({1, 2}).timeTitle.text, "Time (msec)");
}

TEST(PlotModel, BrakeCurrentLabelsAreWholeNumbers)
{
    // The '#' format drops the decimals that '0.0#' would show.
    const PlotModel m = plot({100, 412}, BrakeCurrent);
    EXPECT_EQ(m.maxLabel.text, "412");
}

TEST(PlotModel, ZoomShowsASpanWithItsOwnTimes)
{
    PlotInput in;
    for (int i = 0; i < 120; ++i)
        in.values << i;
    in.exponent = 3;  // 8 ms
    in.valueFormat = "0.0#";
    // first and count select samples 60 to 119 of the 120. Times stay absolute: sampleAt maps the
    // left edge to sample 60, and readingAt maps the right edge to sample 119 at 119 * 8 = 952 ms.
    in.first = 60;
    in.count = 60;
    const PlotModel m = computePlot(in, W, H);
    ASSERT_TRUE(m.ok);
    EXPECT_EQ(m.shown.size(), 60);
    EXPECT_EQ(m.xLabels[5].text, "960.0");  // (60 + 60) * 8
    EXPECT_EQ(m.sampleAt(m.Xleft), 60);
    const PlotModel::Reading r = m.readingAt(m.Xleft + m.Xspan);
    EXPECT_EQ(r.index, 119);
    EXPECT_EQ(r.value, 119);
    EXPECT_EQ(r.timeMs, 119 * 8);
}

TEST(PlotModel, ComparedRecordingSharesTheAxes)
{
    // The overlay shares the value scale. top becomes 8, the overlay's maximum, so overlay value 8
    // reaches the top edge while the main trace, at most 3, stays lower.
    PlotInput in;
    in.values = {0, 1, 2, 3};
    in.overlay = {0, 4, 8};
    in.overlayType = Position;
    in.valueFormat = "0.0#";
    const PlotModel m = computePlot(in, W, H);
    ASSERT_EQ(m.traces.size(), 2);
    EXPECT_EQ(m.traces[1].color, PlotColor::Green);
    EXPECT_EQ(m.top, 8);
    EXPECT_EQ(m.traces[1].points[2].y(), m.Ybase - m.Yspan);
}

}  // namespace
