#pragma once
// The preview's graph: position and speed against program time (drawn by the recordings'
// plot painter), the outputs and inputs as a timeline under them, and a mark where each row
// starts. A click names the row that ran at that time; a selected row shows its spans.

#include "preview/previewpicture.h"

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
    int selectedRow() const { return m_picture.selectedRow(); }
    // The row that runs under a point of the widget (0 when none).
    int rowAtPoint(const QPointF& pos) const;

    QSize sizeHint() const override { return {760, 520}; }

Q_SIGNALS:
    void rowClicked(int row, qint64 timeMs);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    PreviewPicture m_picture;
};

}  // namespace kelvanta
