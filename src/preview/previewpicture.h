#pragma once
// The preview's graph drawn with QPainter: position and speed against program time (by the
// recordings' plot painter), the outputs and inputs as a timeline under them, and a mark where
// each row starts, with the spans of a selected row shaded. QtGui only: the preview window
// shows it, and the command line draws it into PNG and SVG files.

#include "daq/plotmodel.h"
#include "preview/previewrun.h"

#include <QFont>
#include <QRectF>
#include <QSizeF>

class QPainter;

namespace kelvanta {

class PreviewPicture {
public:
    void setResult(const PreviewResult& result, const Settings& settings);
    void clear();
    bool hasResult() const { return m_hasResult; }
    const PreviewResult& result() const { return m_result; }
    // The row whose spans are shaded (0: none).
    void setSelectedRow(int row) { m_selectedRow = row; }
    int selectedRow() const { return m_selectedRow; }

    // Draws the graph filling a picture of `size`, labels in `font`.
    void paint(QPainter& painter, const QSizeF& size, const QFont& font) const;
    // The row that runs under a point of a picture of `size` (0 when none), and the program time
    // (ms) there on the position curve's scale.
    int rowAtPoint(const QSizeF& size, const QPointF& pos) const;
    double timeAtPoint(const QSizeF& size, const QPointF& pos) const;

private:
    struct Areas {
        QRectF position, speed, timeline;
    };
    static Areas areas(const QSizeF& size);
    static daq::PlotModel model(const daq::PlotInput& input, const QRectF& area);
    // x in the picture of a program time, on the scale of a plot drawn into `area`.
    double xOfTime(const daq::PlotModel& m, const QRectF& area, double ms) const;
    double timeOfX(const daq::PlotModel& m, const QRectF& area, double x) const;
    void paintRows(QPainter& p, const daq::PlotModel& m, const QRectF& area, const QFont& font, bool labels) const;
    void paintTimeline(QPainter& p, const daq::PlotModel& m, const QRectF& plotArea, const QRectF& area,
                       const QFont& font) const;

    PreviewResult m_result;
    daq::PlotInput m_position;
    daq::PlotInput m_speed;
    bool m_hasResult = false;
    int m_selectedRow = 0;
};

// The size of the pictures the command line draws.
inline constexpr QSize PreviewPictureSize{1000, 700};

// Draws a preview's trace into a PNG or SVG file (by the suffix of `path`) of
// PreviewPictureSize, positions and speeds in the settings' units. False, with `error`, when the
// suffix is another or the file cannot be written. Needs a QGuiApplication.
bool writePreviewPicture(const QString& path, const PreviewResult& result, const Settings& settings, QString& error);

}  // namespace kelvanta
