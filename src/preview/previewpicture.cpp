/*
 * Turns a PreviewResult into a drawing. setResult thins the samples into position and speed curves
 * for the recordings' plot painter. paint splits the picture into two stacked plots and an output
 * and input timeline, then lays the row marks, the selected row's spans and the lane bars over
 * them. Every conversion between time and x goes through xOfTime and timeOfX, which use the plot
 * model's scale, or a fixed linear scale when the model failed, so clicks, marks and bars line up
 * with the curves. writePreviewPicture draws the same picture into memory as PNG or SVG and writes
 * the file in one go.
 */
#include "preview/previewpicture.h"

#include "daq/daqexport.h"
#include "daq/plotpainter.h"
#include "link/atomicfile.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>

#include <algorithm>
#include <cmath>

namespace kelvanta {

namespace {
constexpr int MaxPlotted = 2000;  // samples a curve shows at most
constexpr int MaxMarks = 400;     // row marks drawn at most
// With Lanes this sets the timeline's height in areas: 11 × 11 + 24 = 145 px.
constexpr double LaneHeight = 11;
constexpr int Lanes = 11;          // outputs 1-4, inputs 1-7
// A curve the painter cannot draw (the carrier never moved) still has its time axis here.
constexpr double FallbackLeft = 110, FallbackRight = 20;

// Only the font differs from the painter's default style.
daq::PlotStyle plotStyle(const QFont& font)
{
    daq::PlotStyle s;
    s.font = font;
    return s;
}
}  // namespace

void PreviewPicture::clear()
{
    m_hasResult = false;
    m_result = {};
}

void PreviewPicture::setResult(const PreviewResult& result, const Settings& settings)
{
    m_result = result;
    // Fewer than two samples count as no result, and paint then shows the hint text instead of
    // curves.
    m_hasResult = result.samples.size() >= 2;
    // One sample every 2^e ms, few enough to draw.
    int e = 0;
    // Example: 10000 samples give 10000, 5000 and 2500, all above 2000, then 1250, so e = 3 and
    // every 8th sample is kept. e stops at 9 (a step of 512), so very long runs can still exceed
    // MaxPlotted.
    while (e < 9 && result.samples.size() / (1 << e) > MaxPlotted)
        ++e;
    const int step = 1 << e;
    daq::PlotInput pos, speed;
    for (int i = 0; i < result.samples.size(); i += step) {
        const PreviewSample& s = result.samples[i];
        // Counts become the settings' shown units only when the settings know their counts;
        // otherwise raw counts are plotted.
        pos.values << (settings.countsKnown() ? settings.countsToShownDistance(s.actual) : double(s.actual));
        speed.values << (settings.countsKnown() ? settings.countsToShownSpeed(s.speed) : double(s.speed));
    }
    pos.type = 1;
    speed.type = 2;
    // Both inputs get the same e, so both curves are thinned alike.
    pos.exponent = speed.exponent = e;
    pos.timeInSeconds = speed.timeInSeconds = true;
    pos.valueFormat = daq::valueFormat(1, settings);
    speed.valueFormat = daq::valueFormat(2, settings);
    pos.yTitle = daq::yAxisTitle(1, settings);
    speed.yTitle = daq::yAxisTitle(2, settings);
    m_position = pos;
    m_speed = speed;
}

PreviewPicture::Areas PreviewPicture::areas(const QSizeF& size)
{
    // The plots share what the timeline leaves, at least 100 px. For 1000 × 700 the plots get 555
    // px (277.5 px each) and the timeline 145 px; below a height of 245 px the timeline gets less
    // than 145 px.
    const double timelineHeight = Lanes * LaneHeight + 24;
    const double plots = std::max(100.0, size.height() - timelineHeight);
    Areas a;
    a.position = QRectF(0, 0, size.width(), plots / 2);
    a.speed = QRectF(0, plots / 2, size.width(), plots / 2);
    a.timeline = QRectF(0, plots, size.width(), size.height() - plots);
    return a;
}

daq::PlotModel PreviewPicture::model(const daq::PlotInput& input, const QRectF& area)
{
    // The plot model works in twips, so the pixel sizes are converted on the way in.
    return daq::computePlot(input, daq::twipsOf(area.width()), daq::twipsOf(area.height()));
}

double PreviewPicture::xOfTime(const daq::PlotModel& m, const QRectF& area, double ms) const
{
    // Fallback scale: time 0 sits 110 px from the left and endMs 20 px from the right. For a 1000
    // px area and an endMs of 5000, 2500 ms maps to 110 + 870 × 0.5 = 545. An endMs of 0 is taken
    // as 1 to avoid dividing by zero.
    if (!m.ok || m.msPerIndex <= 0) {
        const double span = std::max(1.0, area.width() - FallbackLeft - FallbackRight);
        return area.left() + FallbackLeft + span * ms / std::max<double>(1.0, double(m_result.endMs));
    }
    // The model answers in twips; dividing by the twips of one pixel brings the result back to
    // pixels.
    return area.left() + m.xOfTime(ms) / daq::twipsOf(1.0);
}

double PreviewPicture::timeOfX(const daq::PlotModel& m, const QRectF& area, double x) const
{
    if (!m.ok || m.msPerIndex <= 0) {
        const double span = std::max(1.0, area.width() - FallbackLeft - FallbackRight);
        // Inverse of xOfTime's fallback; with an endMs of 0, every x maps to 0 ms.
        return (x - area.left() - FallbackLeft) / span * double(m_result.endMs);
    }
    return m.timeAt(daq::twipsOf(x - area.left()));
}

void PreviewPicture::paintRows(QPainter& p, const daq::PlotModel& m, const QRectF& area, const QFont& font,
                               bool labels) const
{
    // Marks span the model's plot frame (from Ybase up by Yspan, in twips), or the area less 10 px
    // at each end when the model failed.
    const double top = m.ok ? area.top() + (m.Ybase - m.Yspan) / daq::twipsOf(1.0) : area.top() + 10;
    const double bottom = m.ok ? area.top() + m.Ybase / daq::twipsOf(1.0) : area.bottom() - 10;
    const double left = xOfTime(m, area, 0), right = xOfTime(m, area, double(m_result.endMs));
    // The spans of the selected row.
    if (m_selectedRow > 0) {
        for (int i = 0; i < m_result.rowsRun.size(); ++i) {
            if (m_result.rowsRun[i].row != m_selectedRow)
                continue;
            const double from = xOfTime(m, area, double(m_result.rowsRun[i].timeMs));
            // A start lasts until the next entry of rowsRun, whatever its row, or until the end of
            // the run for the last entry. The span is at least 1.5 px wide, so a row that ran for
            // less than a millisecond stays visible.
            const double to = i + 1 < m_result.rowsRun.size() ? xOfTime(m, area, double(m_result.rowsRun[i + 1].timeMs)) : right;
            p.fillRect(QRectF(QPointF(from, top), QPointF(std::max(to, from + 1.5), bottom)), QColor(255, 200, 0, 90));
        }
    }
    p.setPen(QPen(QColor(150, 150, 150), 0, Qt::DotLine));
    QFont small = font;
    small.setPointSizeF(std::max(6.0, small.pointSizeF() - 2));
    p.setFont(small);
    double lastLabel = -1e9;
    const int marks = std::min<int>(MaxMarks, m_result.rowsRun.size());
    for (int i = 0; i < marks; ++i) {
        const double x = xOfTime(m, area, double(m_result.rowsRun[i].timeMs));
        // Starts off the plotted time axis (outside 0 to endMs, with 1 px of slack) are skipped.
        if (x < left - 1 || x > right + 1)
            continue;
        p.drawLine(QPointF(x, top), QPointF(x, bottom));
        // A label needs 22 px from the previous label, so where marks are dense only some of them
        // get a number.
        if (labels && x - lastLabel > 22) {
            p.drawText(QPointF(x + 2, top + 10), QString::number(m_result.rowsRun[i].row));
            lastLabel = x;
        }
    }
}

void PreviewPicture::paintTimeline(QPainter& p, const daq::PlotModel& m, const QRectF& plotArea, const QRectF& area,
                                   const QFont& font) const
{
    const double left = xOfTime(m, plotArea, 0);
    const double right = xOfTime(m, plotArea, double(m_result.endMs));
    p.setFont(font);
    for (int lane = 0; lane < Lanes; ++lane) {
        const bool output = lane < 4;
        const int number = output ? lane + 1 : lane - 3;
        const double y = area.top() + 8 + lane * LaneHeight;
        p.setPen(Qt::black);
        const QString name = (output ? QStringLiteral("Out %1") : QStringLiteral("In %1")).arg(number);
        // Names are right-aligned in the margin to the left of time 0, where the curves' axis
        // begins.
        p.drawText(QRectF(0, y - 2, left - 6, LaneHeight), Qt::AlignRight | Qt::AlignVCenter, name);
        p.setPen(QColor(220, 220, 220));
        p.drawLine(QPointF(left, y + LaneHeight - 2), QPointF(right, y + LaneHeight - 2));
        const QColor on = output ? QColor(200, 40, 40) : QColor(30, 90, 200);
        // Runs of "on" (an output set, an input closed).
        qint64 from = -1;
        auto bit = [&](const PreviewSample& s) {
            // This tests bit number − 1. The inputs were stored inverted when sampled, so a set
            // bit means a closed input.
            return output ? (s.outputs >> (number - 1)) & 1 : (s.inputs >> (number - 1)) & 1;
        };
        auto bar = [&](qint64 a, qint64 b) {
            const double x0 = xOfTime(m, plotArea, double(a)), x1 = xOfTime(m, plotArea, double(b));
            p.fillRect(QRectF(QPointF(x0, y + 1), QPointF(std::max(x1, x0 + 1), y + LaneHeight - 3)), on);
        };
        // This uses every sample, not the thinned curve, so short pulses still appear. A run ends
        // at the first sample whose bit is clear.
        for (const PreviewSample& s : m_result.samples) {
            if (bit(s) && from < 0)
                from = s.timeMs;
            else if (!bit(s) && from >= 0) {
                bar(from, s.timeMs);
                from = -1;
            }
        }
        // A run that is still on at the last sample lasts until endMs.
        if (from >= 0)
            bar(from, m_result.endMs);
    }
}

void PreviewPicture::paint(QPainter& p, const QSizeF& size, const QFont& font) const
{
    const QRectF whole(QPointF(0, 0), size);
    p.fillRect(whole, Qt::white);
    if (!m_hasResult) {
        p.setPen(Qt::gray);
        p.setFont(font);
        p.drawText(whole, Qt::AlignCenter, QStringLiteral("Run the preview to see the move before the actuator makes it."));
        return;
    }
    const Areas a = areas(size);
    const daq::PlotStyle style = plotStyle(font);
    const daq::PlotModel pm = model(m_position, a.position);
    const daq::PlotModel sm = model(m_speed, a.speed);
    daq::paintPlot(p, pm, a.position, style);
    daq::paintPlot(p, sm, a.speed, style);
    if (!pm.ok) {
        p.setPen(Qt::gray);
        p.setFont(font);
        // The note is centred over both plot areas together.
        p.drawText(a.position.adjusted(0, 0, 0, a.speed.height()), Qt::AlignCenter,
                   QStringLiteral("The carrier stands still during the whole run."));
    }
    // The row marks and the selected row's spans over the curves (the painter fills its area).
    p.save();
    // save and restore keep paintRows' dotted pen and smaller font away from the timeline. Only
    // the upper plot gets row numbers.
    paintRows(p, pm, a.position, font, true);
    paintRows(p, sm, a.speed, font, false);
    p.restore();
    // The timeline takes the position plot's time scale, so its bars line up under the marks.
    paintTimeline(p, pm, a.position, a.timeline, font);
}

int PreviewPicture::rowAtPoint(const QSizeF& size, const QPointF& pos) const
{
    if (!m_hasResult)
        return 0;
    const Areas a = areas(size);
    // A point in the speed plot is measured on that plot's scale. Anywhere else, the timeline
    // included, is measured on the position plot's scale.
    const bool inSpeed = a.speed.contains(pos);
    const QRectF area = inSpeed ? a.speed : a.position;
    const double ms = timeOfX(model(inSpeed ? m_speed : m_position, area), area, pos.x());
    // Times outside the run give 0. Otherwise the rounded time is looked up with rowAt.
    if (ms < 0 || ms > double(m_result.endMs))
        return 0;
    return m_result.rowAt(qint64(std::lround(ms)));
}

double PreviewPicture::timeAtPoint(const QSizeF& size, const QPointF& pos) const
{
    const Areas a = areas(size);
    // Unlike rowAtPoint, this neither checks for a result nor limits the time to the run.
    return timeOfX(model(m_position, a.position), a.position, pos.x());
}

bool writePreviewPicture(const QString& path, const PreviewResult& result, const Settings& settings, QString& error)
{
    // Fonts and painting on images need a QGuiApplication, so a core-only application is refused
    // before anything is drawn.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        error = QStringLiteral("drawing needs the graphical libraries, which did not start");
        return false;
    }
    // The suffix is compared in lowercase, so .PNG and .Svg are accepted.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != QLatin1String("png") && suffix != QLatin1String("svg")) {
        error = QStringLiteral("no picture is drawn as .%1").arg(suffix);
        return false;
    }
    PreviewPicture picture;
    picture.setResult(result, settings);
    const QFont font(QStringLiteral("Sans Serif"), 9);
    const QSize size = PreviewPictureSize;
    // Everything is drawn into memory first, and only a complete picture is handed to
    // writeWholeFile.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (suffix == QLatin1String("png")) {
        // Opaque: an RGB PNG compresses far faster than an RGBA one.
        QImage image(size, QImage::Format_RGB32);
        {
            // The painter's scope ends before save, so the image is finished before it is encoded.
            QPainter p(&image);
            picture.paint(p, QSizeF(size), font);
        }
        if (!image.save(&buffer, "PNG")) {
            error = QStringLiteral("the picture could not be made");
            return false;
        }
    } else {
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setTitle(QStringLiteral("Preview"));
        // This painter ends with the else block, which completes the SVG in the buffer before the
        // file is written.
        QPainter p(&svg);
        picture.paint(p, QSizeF(size), font);
    }
    return writeWholeFile(path, bytes, &error);
}

}  // namespace kelvanta
