// The graph widget's zoom and readout, the progress window's counter, and the painted graph.

#include "daq/graph_widget.h"
#include "daq/samples.h"
#include "daq/waitdaq_dialog.h"
#include "support/qt_printers.h"
#include "support/qt_widgets.h"

#include "setup/units.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace kelvanta;

namespace {

// Every widget test calls this first, so a QApplication exists before any widget is made.
QApplication& app() { return kelvanta::testing::widgetApplication("daq_tests"); }

// Builds n values 0, 0.01, 0.02 and so on. With exponent 3 the readout test below expects 8 ms
// between samples.
daq::PlotInput ramp(int n)
{
    daq::PlotInput in;
    for (int i = 0; i < n; ++i)
        in.values << i * 0.01;
    in.exponent = 3;
    in.valueFormat = QStringLiteral("0.0#");
    in.yTitle = QStringLiteral("Position (in)");
    return in;
}

TEST(ProgressWindow, CountsValuesByTheirWidthOnTheWire)
{
    // Values are counted by their width on the wire. A type 1 value takes 12 characters, so 120
    // characters make 10 values and 12 make none. A type 4 value takes 8, so 120 make 15. Type 5
    // takes 12, so 196608 make 16384.
    EXPECT_EQ(WaitDaqDialog::valuesFor(12, 1), 0);
    EXPECT_EQ(WaitDaqDialog::valuesFor(120, 1), 10);
    EXPECT_EQ(WaitDaqDialog::valuesFor(120, 4), 15);
    EXPECT_EQ(WaitDaqDialog::valuesFor(196608, 5), 16384);

    app();
    // The dialog reads the count through two levels of atomic pointer. Here it finds 240
    // characters of type 1, which shows as 20.
    std::atomic<qint64> length{240};
    std::atomic<std::atomic<qint64>*> received{&length};
    bool stopped = false;
    WaitDaqDialog d(nullptr, 1, &received, [&] { stopped = true; });
    d.show();
    d.refresh();
    EXPECT_EQ(d.counterText(), "20");
    d.stopButton()->click();
    EXPECT_TRUE(stopped);
    EXPECT_FALSE(d.isVisible());
}

TEST(Graph, DragZoomsDoubleClickShowsAllAndTheReadoutNamesTheNearestSample)
{
    app();
    GraphWidget g;
    g.resize(600, 400);
    g.valueUnit = QStringLiteral("in");
    g.setInput(ramp(101), {});
    g.show();
    ASSERT_TRUE(g.hasPlot());
    const daq::PlotModel& m = g.model();
    // The model is in twips; dividing by 15 gives pixels. A drag from a quarter to three quarters
    // of the 101-sample span shows about samples 25 to 75.
    const int left = int((m.Xleft + m.Xspan * 0.25) / 15);
    const int right = int((m.Xleft + m.Xspan * 0.75) / 15);
    QTest::mousePress(&g, Qt::LeftButton, {}, QPoint(left, 200));
    QTest::mouseMove(&g, QPoint(right, 200));
    QTest::mouseRelease(&g, Qt::LeftButton, {}, QPoint(right, 200));
    ASSERT_TRUE(g.zoomed());
    EXPECT_NEAR(g.model().first, 25, 1);
    EXPECT_NEAR(double(g.model().shown.size()), 51, 2);

    // The readout at the left edge of the zoomed plot: the first shown sample.
    const QString text = g.readoutAt(QPointF(g.model().Xleft / 15, 100));
    const qsizetype first = g.model().first;
    // At the left edge of the zoomed plot the readout gives that sample's time, first × 8 ms, and
    // its value, first × 0.01.
    EXPECT_EQ(text, QStringLiteral("t = %1 ms   %2 in").arg(first * 8).arg(formatUnitValue(first * 0.01, "0.0#")));

    QTest::mouseDClick(&g, Qt::LeftButton, {}, QPoint(300, 200));
    EXPECT_FALSE(g.zoomed());
    EXPECT_EQ(g.model().shown.size(), 101);

    // The wheel zooms around the pointer.
    g.zoomAround(300, 0.5);
    EXPECT_TRUE(g.zoomed());
    EXPECT_NEAR(double(g.model().shown.size()), 50, 1);
}

TEST(Graph, PictureShowsTheTraceAndTheRotatedTitle)
{
    app();
    GraphWidget g;
    g.resize(600, 400);
    g.setInput(ramp(50), {});
    const QImage image = g.picture();
    int red = 0;
    int darkInTitleStrip = 0;
    const daq::PlotModel& m = g.model();
    // Half the left margin in pixels marks the strip that holds the rotated title. More than 200
    // strongly red pixels show that the trace was drawn.
    const int titleRight = int(m.Xleft / 15 * 0.5);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            red += c.red() > 200 && c.green() < 60 && c.blue() < 60;
            if (x < titleRight && c.lightness() < 100)
                ++darkInTitleStrip;
        }
    EXPECT_GT(red, 200);
    EXPECT_GT(darkInTitleStrip, 50);  // the title, upright in the strip left of the labels
}

}  // namespace
