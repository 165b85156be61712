/*
 * Wraps a PreviewPicture in a widget. Results and the selected row pass straight to the picture
 * and trigger a repaint, painting draws the picture at the widget's size, and a left click on a
 * row emits rowClicked.
 */
#include "preview/previewplot_widget.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace kelvanta {

PreviewPlotWidget::PreviewPlotWidget(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(420, 320);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("Click the graph to select the row that ran at that time."));
}

void PreviewPlotWidget::clear()
{
    m_picture.clear();
    update();
}

void PreviewPlotWidget::setResult(const PreviewResult& result, const Settings& settings)
{
    m_picture.setResult(result, settings);
    update();
}

void PreviewPlotWidget::setSelectedRow(int row)
{
    // An unchanged row skips the repaint.
    if (row == m_picture.selectedRow())
        return;
    m_picture.setSelectedRow(row);
    update();
}

void PreviewPlotWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    m_picture.paint(p, QSizeF(size()), font());
}

int PreviewPlotWidget::rowAtPoint(const QPointF& pos) const { return m_picture.rowAtPoint(QSizeF(size()), pos); }

void PreviewPlotWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_picture.hasResult())
        return;
    const int row = rowAtPoint(event->position());
    if (row <= 0)
        return;
    // The click also shades the row, then reports it with the rounded time on the position curve's
    // scale. Clicks on no row do nothing.
    setSelectedRow(row);
    Q_EMIT rowClicked(row, qint64(std::lround(m_picture.timeAtPoint(QSizeF(size()), event->position()))));
}

}  // namespace kelvanta
