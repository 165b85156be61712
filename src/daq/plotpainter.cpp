/*
 * Renders a plot model with QPainter onto any paint device and writes it out as PNG, SVG or PDF.
 * paintPlot stretches the model's twips to a target rectangle and draws the black lines first. It
 * then draws the traces, thinned when they are denser than the device's columns, followed by the
 * labels, both titles and an optional legend. paintPage sets header lines above a graph computed
 * for the rest of the page at the device's resolution. Each writer renders into an in-memory
 * buffer first, and only then passes the bytes to a QSaveFile through commit.
 */
#include "daq/plotpainter.h"

#include "daq/samples.h"

#include <QBuffer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSvgGenerator>
#include <cmath>

namespace kelvanta::daq {

QColor plotColor(PlotColor c)
{
    switch (c) {
    case PlotColor::Red:
        return QColor(255, 0, 0);
    case PlotColor::Blue:
        return QColor(0, 0, 255);
    case PlotColor::Green:
        return QColor(0, 150, 0);
    case PlotColor::Black:
        break;
    }
    return QColor(0, 0, 0);
}

QVector<LegendEntry> legendFor(int type, const QString& comparedName)
{
    QVector<LegendEntry> legend;
    // Pairs get Actual in blue and Commanded in red, the colours computePlot gives the even and
    // odd entries.
    if (type == CommandedAndActualSpeed)
        legend << LegendEntry{PlotColor::Blue, QStringLiteral("Actual")}
               << LegendEntry{PlotColor::Red, QStringLiteral("Commanded")};
    if (!comparedName.isEmpty())
        legend << LegendEntry{PlotColor::Green, comparedName};
    return legend;
}

void drawRotatedText(QPainter& painter, const QString& text, const QPointF& centre, const QFont& font)
{
    painter.save();
    painter.setFont(font);
    const QFontMetricsF fm(font, painter.device());
    const double w = fm.horizontalAdvance(text);
    painter.translate(centre);
    // Rotating by -90 degrees makes the text read upwards. The baseline is offset by half of
    // ascent minus descent so the glyphs centre vertically on the point, and -w / 2 centres them
    // horizontally.
    painter.rotate(-90);
    painter.drawText(QPointF(-w / 2, fm.ascent() / 2 - fm.descent() / 2), text);
    painter.restore();
}

void paintPlot(QPainter& painter, const PlotModel& m, const QRectF& target, const PlotStyle& style)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The fill comes before the ok check, so a model with no plot still clears its area.
    if (style.whiteBackground)
        painter.fillRect(target, Qt::white);
    if (!m.ok || m.width <= 0 || m.height <= 0) {
        painter.restore();
        return;
    }
    // Separate horizontal and vertical scales stretch the model to the target's shape; penWidth
    // grows with the target, so a target 2100 units wide gives 3.
    const double sx = target.width() / m.width;
    const double sy = target.height() / m.height;
    const auto map = [&](const QPointF& p) { return QPointF(target.left() + p.x() * sx, target.top() + p.y() * sy); };
    const double penWidth = std::max(1.0, target.width() / 700.0);

    painter.setClipRect(target);
    // Black lines: axis, ticks, grid, zero line.
    painter.setPen(QPen(Qt::black, penWidth * 0.8));
    for (const PlotLine& l : m.lines)
        painter.drawLine(map(l.from), map(l.to));
    // Traces. A trace denser than the device's columns is drawn through the first, lowest,
    // highest and last point of each column: the same picture for a fraction of the work.
    for (const PlotTrace& t : m.traces) {
        painter.setPen(QPen(plotColor(t.color), penWidth * 1.2));
        QPolygonF poly;
        // Thinning starts once a trace has more than two points per device column. Each run of
        // consecutive points in one column shrinks to its first point, its highest and lowest in
        // the order they occurred, and its last. That keeps the polyline's shape with at most four
        // points per column.
        if (t.points.size() > 2 * target.width()) {
            poly.reserve(qsizetype(4 * target.width()) + 8);
            qsizetype i = 0;
            while (i < t.points.size()) {
                const QPointF first = map(t.points[i]);
                const int column = int(std::floor(first.x()));
                QPointF low = first, high = first, last = first;
                qsizetype lowAt = i, highAt = i;
                qsizetype j = i + 1;
                for (; j < t.points.size(); ++j) {
                    const QPointF p = map(t.points[j]);
                    if (int(std::floor(p.x())) != column)
                        break;
                    if (p.y() < low.y()) {
                        low = p;
                        lowAt = j;
                    }
                    if (p.y() > high.y()) {
                        high = p;
                        highAt = j;
                    }
                    last = p;
                }
                poly << first;
                // When every later point of the run shares the first one's y, only the first and
                // last are added.
                if (lowAt < highAt)
                    poly << low << high;
                else if (highAt < lowAt)
                    poly << high << low;
                poly << last;
                i = j;
            }
        } else {
            poly.reserve(t.points.size());
            for (const QPointF& p : t.points)
                poly << map(p);
        }
        painter.drawPolyline(poly);
    }

    // Labels.
    painter.setPen(Qt::black);
    painter.setFont(style.font);
    // Metrics come from the painter's device, so text widths match the printer or PDF resolution
    // rather than the screen's.
    const QFontMetricsF fm(style.font, painter.device());
    const auto label = [&](const PlotLabel& l) {
        if (!l.visible || l.text.isEmpty())
            return;
        const QPointF at = map(l.at);
        const double w = fm.horizontalAdvance(l.text);
        const double h = fm.height();
        QRectF r;
        switch (l.anchor) {
        case PlotLabel::RightVCenter:
            // A right-anchored label wider than the room is pushed right, to stay 2 units inside
            // the target's left edge, instead of being clipped.
            r = QRectF(std::max(target.left() + 2, at.x() - w), at.y() - h / 2, w, h);
            break;
        case PlotLabel::CenterTop:
            r = QRectF(at.x() - w / 2, at.y(), w, h);
            break;
        case PlotLabel::CenterVCenter:
            r = QRectF(at.x() - w / 2, at.y() - h / 2, w, h);
            break;
        }
        painter.drawText(r, Qt::AlignCenter, l.text);
    };
    label(m.maxLabel);
    label(m.minLabel);
    for (const PlotLabel& l : m.yLabels)
        label(l);
    for (const PlotLabel& l : m.xLabels)
        label(l);
    QFont bold = style.font;
    bold.setBold(true);
    {
        painter.setFont(bold);
        const QFontMetricsF bm(bold, painter.device());
        const QPointF at = map(m.timeTitle.at);
        const double w = bm.horizontalAdvance(m.timeTitle.text);
        painter.drawText(QRectF(at.x() - w / 2, at.y(), w, bm.height()), Qt::AlignCenter, m.timeTitle.text);
    }
    drawRotatedText(painter, m.yTitle, map(m.yTitleCentre), bold);

    // Legend.
    if (!style.legend.isEmpty()) {
        // The font goes back from bold. The box hugs the top right, half a line height inside the
        // edge, with one row per entry plus half a row. A colour sample about three line heights
        // wide comes before each text.
        painter.setFont(style.font);
        const double h = fm.height();
        double w = 0;
        for (const LegendEntry& e : style.legend)
            w = std::max(w, fm.horizontalAdvance(e.text));
        const double line = 3 * h;
        const QRectF box(target.right() - w - line - h * 1.5, target.top() + h * 0.4, w + line + h,
                         h * (style.legend.size() + 0.5));
        painter.setPen(QPen(Qt::gray, 1));
        painter.setBrush(Qt::white);
        painter.drawRect(box);
        for (qsizetype i = 0; i < style.legend.size(); ++i) {
            const double y = box.top() + h * (i + 0.75);
            painter.setPen(QPen(plotColor(style.legend[i].color), penWidth * 1.5));
            painter.drawLine(QPointF(box.left() + h * 0.3, y), QPointF(box.left() + h * 0.3 + line - h * 0.6, y));
            painter.setPen(Qt::black);
            painter.drawText(QRectF(box.left() + line, y - h / 2, w + h * 0.5, h), Qt::AlignLeft | Qt::AlignVCenter,
                             style.legend[i].text);
        }
    }
    painter.restore();
}

void paintPage(QPainter& painter, const QRectF& page, const DaqHeader& header, const PlotInput& input,
               const PlotStyle& style)
{
    painter.save();
    // Header lines use a 10-point typewriter-style font, one per line spacing, with the line at
    // header.boldLine in bold.
    QFont mono(QStringLiteral("Monospace"), 10);
    mono.setStyleHint(QFont::TypeWriter);
    const QFontMetricsF fm(mono, painter.device());
    double y = page.top();
    for (int i = 0; i < header.lines.size(); ++i) {
        QFont f = mono;
        f.setBold(i == header.boldLine);
        painter.setFont(f);
        painter.setPen(Qt::black);
        painter.drawText(QPointF(page.left(), y + fm.ascent()), header.lines[i]);
        y += fm.lineSpacing();
    }
    // The graph takes the space left under the header, but never more than three quarters of the
    // page width in height and never less than 10 units.
    const double graphHeight = std::min(page.bottom() - y, page.width() * 0.75);
    const QRectF area(page.left(), y, page.width(), std::max(graphHeight, 10.0));
    // The model in twips of the area at the device's resolution.
    const double twipsPerUnit = 1440.0 / painter.device()->logicalDpiX();
    const PlotModel m = computePlot(input, area.width() * twipsPerUnit, area.height() * twipsPerUnit);
    PlotStyle s = style;
    s.whiteBackground = false;
    paintPlot(painter, m, area, s);
    painter.restore();
}

namespace {

bool commit(QSaveFile& file, const QByteArray& bytes, QString& error)
{
    // A short write or a failed flush cancels the save file, so commit is never attempted and the
    // destination stays as it was.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        error = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

}  // namespace

bool writePlotPng(const QString& path, const PlotInput& input, const QSize& size, const PlotStyle& style,
                  QString& error)
{
    // The plot is opaque: an image without an alpha channel is written as an RGB PNG, which
    // compresses in a fraction of the time an RGBA one takes.
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The painter is scoped so it ends painting before the image is encoded.
        QPainter p(&image);
        // twipsOf sizes the model as if the pixels were on a 96-dpi screen: 900 pixels become
        // 13500 twips.
        const PlotModel m = computePlot(input, twipsOf(size.width()), twipsOf(size.height()));
        paintPlot(p, m, QRectF(QPointF(0, 0), QSizeF(size)), style);
    }
    // Encoding into memory first means the file is opened only once a picture exists.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
        error = QStringLiteral("the picture could not be made");
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
        return false;
    }
    return commit(file, bytes, error);
}

bool writePlotSvg(const QString& path, const PlotInput& input, const QSize& size, const PlotStyle& style,
                  QString& error)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The generator and painter are scoped so the SVG is complete in the buffer before it is
        // saved; the view box equals the size, so one unit is one pixel.
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setTitle(input.yTitle);
        QPainter p(&svg);
        const PlotModel m = computePlot(input, twipsOf(size.width()), twipsOf(size.height()));
        paintPlot(p, m, QRectF(QPointF(0, 0), QSizeF(size)), style);
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
        return false;
    }
    return commit(file, bytes, error);
}

bool writePlotPdf(const QString& path, const DaqHeader& header, const PlotInput& input, const PlotStyle& style,
                  QString& error)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter pdf(&buffer);
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                                      QPageLayout::Millimeter));
        pdf.setResolution(300);
        pdf.setTitle(QStringLiteral("Data Acquisition"));
        // The painter has to end, and the writer has to finish, before the buffer holds the whole
        // PDF, which is why they are scoped; an inactive painter means the writer could not start.
        QPainter p(&pdf);
        if (!p.isActive()) {
            error = QStringLiteral("the PDF could not be started");
            return false;
        }
        // Painting coordinates start at the printable area's top-left, so the paint rectangle in
        // pixels is moved to the origin before it is used as the page.
        paintPage(p, QRectF(pdf.pageLayout().paintRectPixels(pdf.resolution()).translated(
                              -pdf.pageLayout().paintRectPixels(pdf.resolution()).topLeft())),
                  header, input, style);
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
        return false;
    }
    return commit(file, bytes, error);
}

bool writePlotFile(const QString& path, const DaqHeader& header, const PlotInput& input, int type, QString& error)
{
    // Fonts and painting need a QGuiApplication; under a plain QCoreApplication the cast fails,
    // and an error is returned instead.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        error = QStringLiteral("drawing needs the graphical libraries, which did not start");
        return false;
    }
    PlotStyle style;
    style.font = QFont(QStringLiteral("Sans Serif"), 9);
    style.legend = legendFor(type, QString());
    // The suffix is lowercased, so .PNG and .png are treated alike; the legend carries no compared
    // entry.
    const QString suffix = QFileInfo(path).suffix().toLower();
    const QSize size(900, 600);
    if (suffix == QLatin1String("png"))
        return writePlotPng(path, input, size, style, error);
    if (suffix == QLatin1String("svg"))
        return writePlotSvg(path, input, size, style, error);
    if (suffix == QLatin1String("pdf"))
        return writePlotPdf(path, header, input, style, error);
    error = QStringLiteral("no picture is drawn as .%1").arg(suffix);
    return false;
}

}  // namespace kelvanta::daq
