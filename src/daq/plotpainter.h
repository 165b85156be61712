#pragma once
// Draws a plot model with QPainter: on screen, on the printer, into PDF, PNG and SVG. QtGui
// only, so the command line can draw without windows.

#include "daq/daqheader.h"
#include "daq/plotmodel.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QVector>

class QPainter;

namespace kelvanta::daq {

QColor plotColor(PlotColor c);

struct LegendEntry {
    PlotColor color;
    QString text;
};

struct PlotStyle {
    QFont font;                   // labels; the Y title is drawn bold in it
    QVector<LegendEntry> legend;  // drawn in the top right corner when not empty
    bool whiteBackground = true;
};

// The legend a recording needs: Actual/Commanded for type 5, and the compared file.
QVector<LegendEntry> legendFor(int type, const QString& comparedName);

// Draws the model into `target` (device coordinates); the model's twips are stretched to it.
void paintPlot(QPainter& painter, const PlotModel& model, const QRectF& target, const PlotStyle& style);

// The title reads upwards, centred on `centre`: the painter's own rotation, no font tricks.
void drawRotatedText(QPainter& painter, const QString& text, const QPointF& centre, const QFont& font);

// Twips of an area of `pixels` on a 96-dpi screen.
inline double twipsOf(double pixels) { return pixels * 15.0; }

// A page: the header lines, then the graph under them filling the rest of `page`.
void paintPage(QPainter& painter, const QRectF& page, const DaqHeader& header, const PlotInput& input,
               const PlotStyle& style);

// Files. Each gives false with `error` set when the file cannot be written.
bool writePlotPng(const QString& path, const PlotInput& input, const QSize& size, const PlotStyle& style,
                  QString& error);
bool writePlotSvg(const QString& path, const PlotInput& input, const QSize& size, const PlotStyle& style,
                  QString& error);
bool writePlotPdf(const QString& path, const DaqHeader& header, const PlotInput& input, const PlotStyle& style,
                  QString& error);

// A plot file as the command line writes it, by the suffix of `path`: a PNG or SVG picture of
// 900 x 600 pixels, or a PDF page with the header over the graph; Sans Serif 9 pt and the
// legend of a recording of `type`. Needs a QGuiApplication.
bool writePlotFile(const QString& path, const DaqHeader& header, const PlotInput& input, int type, QString& error);

}  // namespace kelvanta::daq
