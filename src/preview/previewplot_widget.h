#pragma once
// The preview's graph: position and speed against program time (drawn by the recordings'
// plot painter), the outputs and inputs as a timeline under them, and a mark where each row
// starts. A click names the row that ran at that time; a selected row shows its spans.

#include "daq/plotmodel.h"
#include "preview/previewrun.h"

#include <QWidget>

namespace kelvanta {

class PreviewPlotWidget : public QWidget {
    Q_OBJECT
public:
    explicit PreviewPlotWidget(QWidget* parent = nullptr);

    void setResult(const PreviewResult& result, const Settings& settings);
    void clear();
    // The row whose spans are shaded (0: none).
    void setSelectedRow(int row);
    int selectedRow() const { return m_selectedRow; }
    // The row that runs under a point of the widget (0 when none).
    int rowAtPoint(const QPointF& pos) const;

    QSize sizeHint() const override { return {760, 520}; }

Q_SIGNALS:
    void rowClicked(int row, qint64 timeMs);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    struct Areas {
        QRectF position, speed, timeline;
    };
    Areas areas() const;
    daq::PlotModel model(const daq::PlotInput& input, const QRectF& area) const;
    // x in the widget of a program time, on the scale of a plot drawn into `area`.
    double xOfTime(const daq::PlotModel& m, const QRectF& area, double ms) const;
    double timeOfX(const daq::PlotModel& m, const QRectF& area, double x) const;
    void paintRows(QPainter& p, const daq::PlotModel& m, const QRectF& area, bool labels) const;
    void paintTimeline(QPainter& p, const daq::PlotModel& m, const QRectF& plotArea, const QRectF& area) const;

    PreviewResult m_result;
    daq::PlotInput m_position;
    daq::PlotInput m_speed;
    bool m_hasResult = false;
    int m_selectedRow = 0;
};

}  // namespace kelvanta
