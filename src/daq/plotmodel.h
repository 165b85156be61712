#pragma once
// The graph of a recording, as numbers: geometry, traces, axis, grid, zero line, labels and the
// time axis, computed from the plotted values and the size of the area. Coordinates are the
// area's own, in twips (1/1440 inch; 15 to a pixel on a 96-dpi screen), y growing downwards.
// Drawing it (screen, printer, PDF, pictures) is the painter's job.

#include <QPointF>
#include <QString>
#include <QVector>

namespace kelvanta::daq {

enum class PlotColor { Red, Blue, Black, Green };

struct PlotTrace {
    PlotColor color = PlotColor::Red;
    QVector<QPointF> points;  // one polyline
};

struct PlotLine {
    QPointF from;
    QPointF to;
};

// A label placed against a point: Right means its right edge touches the point's x, Center
// that it is centred on it; VCenter centres it vertically on y, Top puts its top at y.
struct PlotLabel {
    enum Anchor { RightVCenter, CenterTop, CenterVCenter };
    QString text;
    QPointF at;
    Anchor anchor = RightVCenter;
    bool visible = false;
};

struct PlotInput {
    QVector<double> values;  // scaled and smoothed samples (the whole recording)
    // The same samples as recorded (scaled, not smoothed) when `values` are smoothed; empty
    // when the samples are drawn as recorded.
    QVector<double> recorded;
    int type = 1;
    int exponent = 5;
    QString valueFormat;     // distance or speed format; "#" for brake current
    QString yTitle;          // "Position (inch)" ...
    bool timeInSeconds = false;
    // Zoom: the samples shown (0-based first, and how many; -1: to the end).
    qsizetype first = 0;
    qsizetype count = -1;
    // Compare: a second recording drawn over the first, on the same axes.
    QVector<double> overlay;
    int overlayType = 0;
    int overlayExponent = 5;
};

struct PlotModel {
    bool ok = false;
    QString message;  // why nothing is drawn ("There is only one value ...")

    double width = 0, height = 0;
    double Ybase = 0, Yspan = 0, Xleft = 0, Xspan = 0, Yzero = 0;
    double top = 0, low = 0, range = 0, shift = 0;
    qsizetype first = 0;        // first sample shown (0-based)
    QVector<double> shown;      // the plotted values of the samples shown, before the shift
    QVector<double> recordedShown;  // their recorded values, when `shown` is smoothed
    int type = 1;
    double offsetMs = 0;        // time of the left edge
    double totalMs = 0;         // time the axis spans

    QVector<PlotTrace> traces;  // red (type 5: commanded red, actual blue), then the overlay
    QVector<PlotLine> lines;    // black: axis, ticks, grid, zero line
    PlotLine zeroLine;
    PlotLabel maxLabel, minLabel;
    PlotLabel yLabels[3];
    PlotLabel xLabels[6];
    PlotLabel timeTitle;
    QString yTitle;
    QPointF yTitleCentre;       // where the rotated title is centred

    double xOf(qsizetype index) const;  // 0-based index into `shown`
    // The x of a time (ms) on the scale of the samples drawn: a second recording with the
    // same samples falls on the same points.
    double xOfTime(double ms) const;
    double msPerIndex = 0;      // time between two neighbouring entries of `shown`
    double yOf(double plotted) const;   // a value after the shift
    // The sample nearest to x: its index in `shown`, time in ms and value (display units);
    // -1 when there is no plot.
    struct Reading {
        qsizetype index = -1;
        double timeMs = 0;
        double value = 0;
        double commanded = 0;  // type 5: the commanded speed of the same pair
        // The sample as recorded, when the curve is smoothed (`value` is then the smoothed one).
        bool smoothed = false;
        double recorded = 0;
    };
    Reading readingAt(double x) const;
    // The time at x (ms) and the sample index (in the whole recording) nearest to it.
    double timeAt(double x) const;
    qsizetype sampleAt(double x) const;
};

// Computes the graph in an area of width x height twips.
PlotModel computePlot(const PlotInput& input, double width, double height);

}  // namespace kelvanta::daq
