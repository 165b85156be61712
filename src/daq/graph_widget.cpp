/*
 * Draws a recording and lets the user zoom into it. m_input holds the samples and a window of
 * first and count, where −1 means the whole recording. m_model is computePlot's layout for the
 * widget size in twips, rebuilt on each input, zoom or resize, and paintEvent and the mouse code
 * read it. Dragging across a span, turning the wheel or double-clicking changes the window through
 * zoomTo, zoomAround or resetZoom. Mouse moves emit a readout of the sample under the cursor.
 */
#include "daq/graph_widget.h"

#include "daq/samples.h"
#include "setup/units.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace kelvanta {

GraphWidget::GraphWidget(QWidget* parent) : QWidget(parent)
{
    // paintEvent fills the whole rectangle, so the background need not be cleared first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Tracking reports moves with no button pressed, so the readout follows the cursor.
    setMouseTracking(true);
    setMinimumSize(320, 220);
    setCursor(Qt::CrossCursor);
    setToolTip(QStringLiteral("Drag across a span or turn the wheel to zoom; double-click shows the whole recording."));
}

daq::PlotStyle GraphWidget::style() const
{
    daq::PlotStyle s;
    s.font = font();
    s.legend = m_legend;
    return s;
}

void GraphWidget::setInput(const daq::PlotInput& input, const QVector<daq::LegendEntry>& legend)
{
    m_input = input;
    // New data always starts unzoomed. updateInput instead keeps the current window.
    m_input.first = 0;
    m_input.count = -1;
    m_legend = legend;
    recompute();
    Q_EMIT zoomChanged();
}

void GraphWidget::updateInput(const daq::PlotInput& input, const QVector<daq::LegendEntry>& legend)
{
    const qsizetype first = m_input.first;
    const qsizetype count = m_input.count;
    m_input = input;
    m_input.first = first;
    m_input.count = count;
    m_legend = legend;
    recompute();
}

void GraphWidget::clear()
{
    m_input = {};
    m_legend.clear();
    m_model = {};
    update();
}

void GraphWidget::recompute()
{
    // The model is laid out in twips of the widget's width and height.
    m_model = m_input.values.isEmpty() ? daq::PlotModel{}
                                       : daq::computePlot(m_input, twipX(width()), twipX(height()));
    update();
}

void GraphWidget::zoomTo(qsizetype first, qsizetype count)
{
    const qsizetype n = m_input.values.size();
    // Type 5 interleaves actual and commanded values, so four values make two plotted points;
    // other types need two.
    const qsizetype least = m_input.type == daq::CommandedAndActualSpeed ? 4 : 2;
    if (n < 2)
        return;
    // With n = 100, first −5 and count 200 are clamped to 0 and 100. That covers everything, so
    // resetZoom runs.
    first = std::clamp<qsizetype>(first, 0, n - 1);
    count = std::clamp<qsizetype>(count, least, n - first);
    if (first + count > n)
        first = std::max<qsizetype>(0, n - count);
    // A window covering the whole recording is stored as count −1, so zoomed() stays consistent.
    if (first == 0 && count >= n) {
        resetZoom();
        return;
    }
    m_input.first = first;
    m_input.count = count;
    recompute();
    Q_EMIT zoomChanged();
}

void GraphWidget::resetZoom()
{
    m_input.first = 0;
    m_input.count = -1;
    recompute();
    Q_EMIT zoomChanged();
}

void GraphWidget::zoomAround(double x, double factor)
{
    if (!m_model.ok)
        return;
    const qsizetype n = m_input.values.size();
    const qsizetype shown = m_model.shown.size();
    // This is the sample under the cursor, around which the new window is placed.
    const qsizetype centre = m_model.sampleAt(twipX(x));
    // A factor of 0.8 narrows the window, zooming in, and 1.25 widens it.
    const qsizetype count = std::clamp<qsizetype>(qsizetype(shown * factor), 2, n);
    const double where = std::clamp((twipX(x) - m_model.Xleft) / m_model.Xspan, 0.0, 1.0);
    // The cursor keeps its fractional place. With 100 samples shown, factor 0.8 and the cursor at
    // the middle, the window is 80 samples starting 40 before the centre.
    zoomTo(centre - qsizetype(where * count), count);
}

QImage GraphWidget::picture(QSize size) const
{
    // An invalid size falls back to the widget's own size.
    if (!size.isValid())
        size = this->size();
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    // The model is computed again for the requested size, not taken from m_model, so an exported
    // image is laid out at its own size.
    const daq::PlotModel m = daq::computePlot(m_input, twipX(size.width()), twipX(size.height()));
    daq::paintPlot(p, m, QRectF(QPointF(0, 0), QSizeF(size)), style());
    return image;
}

QString GraphWidget::readoutAt(const QPointF& pos) const
{
    if (!m_model.ok)
        return QString();
    const double x = twipX(pos.x());
    // The readout works up to 60 twips beyond either edge of the plot, and is empty further out.
    if (x < m_model.Xleft - 60 || x > m_model.Xleft + m_model.Xspan + 60)
        return QString();
    const daq::PlotModel::Reading r = m_model.readingAt(x);
    if (r.index < 0)
        return QString();
    const QString seconds = m_input.timeInSeconds ? formatUnitValue(r.timeMs / 1000.0, QStringLiteral("0.0##")) +
                                                        QStringLiteral(" sec")
                                                  : QString::number(r.timeMs, 'f', 0) + QStringLiteral(" ms");
    // Without a value format, "0.0#" is used.
    const QString fmt = m_input.valueFormat.isEmpty() ? QStringLiteral("0.0#") : m_input.valueFormat;
    // The sample as recorded, and the smoothed curve's value beside it when smoothing is on.
    const QString value = r.smoothed ? QStringLiteral("recorded %1 %3, smoothed %2 %3")
                                           .arg(formatUnitValue(r.recorded, fmt), formatUnitValue(r.value, fmt), valueUnit)
                                     : formatUnitValue(r.value, fmt) + QLatin1Char(' ') + valueUnit;
    if (m_input.type == daq::CommandedAndActualSpeed)
        return QStringLiteral("t = %1   actual %2, commanded %3 %4")
            .arg(seconds, value, formatUnitValue(r.commanded, fmt), valueUnit);
    return QStringLiteral("t = %1   %2").arg(seconds, value);
}

void GraphWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    daq::paintPlot(p, m_model, QRectF(rect()), style());
    if (!m_model.ok) {
        p.setPen(Qt::gray);
        p.drawText(rect(), Qt::AlignCenter, emptyText);
    }
    // The drag band appears only after a movement of more than 2 pixels.
    if (m_dragging && std::abs(m_dragTo - m_dragFrom) > 2) {
        const QRectF span(QPointF(std::min(m_dragFrom, m_dragTo), 0), QPointF(std::max(m_dragFrom, m_dragTo), height()));
        p.fillRect(span, QColor(0, 120, 215, 50));
        p.setPen(QColor(0, 120, 215));
        p.drawLine(QPointF(span.left(), 0), QPointF(span.left(), height()));
        p.drawLine(QPointF(span.right(), 0), QPointF(span.right(), height()));
    }
}

void GraphWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The model depends on the widget size, so each resize lays the plot out again.
    recompute();
}

void GraphWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_model.ok)
        return;
    m_dragging = true;
    m_dragFrom = m_dragTo = event->position().x();
}

void GraphWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging) {
        m_dragTo = event->position().x();
        update();
    }
    Q_EMIT readout(readoutAt(event->position()));
}

void GraphWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_dragging || event->button() != Qt::LeftButton)
        return;
    m_dragging = false;
    m_dragTo = event->position().x();
    update();
    // A release less than 6 pixels from the press is a click and does not zoom.
    if (std::abs(m_dragTo - m_dragFrom) < 6)
        return;
    const qsizetype a = m_model.sampleAt(twipX(std::min(m_dragFrom, m_dragTo)));
    const qsizetype b = m_model.sampleAt(twipX(std::max(m_dragFrom, m_dragTo)));
    // The span is inclusive of both end samples. It must cover at least two samples that map to
    // valid indices.
    if (a >= 0 && b > a)
        zoomTo(a, b - a + 1);
}

void GraphWidget::mouseDoubleClickEvent(QMouseEvent*)
{
    m_dragging = false;
    resetZoom();
}

void GraphWidget::wheelEvent(QWheelEvent* event)
{
    // A wheel notch is 120 units. Smaller partial deltas give 0 steps and are ignored.
    const int steps = event->angleDelta().y() / 120;
    if (steps == 0 || !m_model.ok)
        return;
    zoomAround(event->position().x(), steps > 0 ? 0.8 : 1.25);
    event->accept();
}

void GraphWidget::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    // Leaving the widget clears the readout.
    Q_EMIT readout(QString());
}

}  // namespace kelvanta
