#pragma once
// The graph area of the Data Acquisition window: draws the plot model, and lets the user zoom
// (drag across a span, or the wheel; a double-click shows everything again) and read the
// nearest sample under the pointer.

#include "daq/plotmodel.h"
#include "daq/plotpainter.h"

#include <QImage>
#include <QWidget>

namespace kelvanta {

class GraphWidget : public QWidget {
    Q_OBJECT
public:
    explicit GraphWidget(QWidget* parent = nullptr);

    // The recording to draw (the whole of it); the zoom starts over.
    void setInput(const daq::PlotInput& input, const QVector<daq::LegendEntry>& legend);
    // Same recording, other units or overlay: the zoom is kept.
    void updateInput(const daq::PlotInput& input, const QVector<daq::LegendEntry>& legend);
    void clear();
    bool hasPlot() const { return m_model.ok; }
    const daq::PlotModel& model() const { return m_model; }
    const daq::PlotInput& input() const { return m_input; }
    QString valueUnit;  // shown in the readout ("in", "in/sec", "mA")
    QString emptyText = QStringLiteral("Record a move with Start, or open a data file.");

    // Zoom to the samples [first, first + count); resetZoom shows them all.
    void zoomTo(qsizetype first, qsizetype count);
    void resetZoom();
    bool zoomed() const { return m_input.first > 0 || m_input.count >= 0; }
    // Zooms in (factor < 1) or out around the sample at x (widget pixels).
    void zoomAround(double x, double factor);

    // The graph as a picture (the clipboard, exports), the size of the widget unless given.
    QImage picture(QSize size = {}) const;
    // The readout for a point of the widget: "t = 120 ms   2.35 in".
    QString readoutAt(const QPointF& pos) const;

Q_SIGNALS:
    void readout(const QString& text);
    void zoomChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void recompute();
    double twipX(double px) const { return daq::twipsOf(px); }
    daq::PlotStyle style() const;

    daq::PlotInput m_input;
    QVector<daq::LegendEntry> m_legend;
    daq::PlotModel m_model;
    bool m_dragging = false;
    double m_dragFrom = 0;
    double m_dragTo = 0;
};

}  // namespace kelvanta
