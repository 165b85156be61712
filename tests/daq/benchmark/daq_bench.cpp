// Speed of the recording path (a benchmark, not a test): run it by hand on a quiet machine.
//
//   QT_QPA_PLATFORM=offscreen build/tests/daq_bench [path/to/kelvanta-sim]
//
// 1. Decoding, scaling, smoothing and plotting a full buffer of 16384 samples: the sample
//    text decoded, the values scaled and smoothed, the plot model computed and drawn once;
//    goal: under 50 ms.
// 2. With the simulator program: a full recording (16384 eight-digit samples, 196608
//    characters) fetched from kelvanta-sim paced at 19200 baud on a pseudo-terminal; goal: at
//    most 1.05 times its wire time.

#include "daq/capture.h"
#include "daq/plotpainter.h"
#include "daq/samples.h"
#include "link/link.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <cmath>
#include <cstdio>

using namespace kelvanta;

namespace {

constexpr double MsPerChar = 10.0 * 1000.0 / 19200.0;

void plotting()
{
    QString text;
    for (int i = 0; i < 16384; ++i)
        text += QStringLiteral("'%1'\r\n").arg(quint32(5000 * (1 - std::cos(i / 2000.0))), 8, 16, QLatin1Char('0')).toUpper();
    text += QStringLiteral("Kelvanta Ver 2.222\r\nHarlenby, Inc.\r\n>");
    double best = 1e9;
    for (int run = 0; run < 5; ++run) {
        QString copy = text;
        QElapsedTimer t;
        t.start();
        QVector<double> table;
        daq::PutValuesInArray(copy, table);
        const double decodeMs = t.nsecsElapsed() / 1e6;
        daq::PlotInput in;
        in.values = daq::plottedValues(table, daq::Position, 0, {0.0003, 0.0003});
        in.valueFormat = QStringLiteral("0.0#");
        in.yTitle = QStringLiteral("Position (in)");
        QImage image(1000, 600, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&image);
        const double scaleMs = t.nsecsElapsed() / 1e6;
        const daq::PlotModel m = daq::computePlot(in, daq::twipsOf(1000), daq::twipsOf(600));
        const double modelMs = t.nsecsElapsed() / 1e6;
        daq::PlotStyle style;
        daq::paintPlot(p, m, QRectF(0, 0, 1000, 600), style);
        p.end();
        const double total = double(t.nsecsElapsed()) / 1e6;
        if (total < best)
            std::printf("  decode %.1f, scale and smooth %.1f, model %.1f, draw %.1f ms\n", decodeMs,
                        scaleMs - decodeMs, modelMs - scaleMs, total - modelMs);
        best = std::min(best, total);
        if (table.size() != 16384 || !m.ok)
            std::printf("decoding failed: %lld samples\n", static_cast<long long>(table.size()));
    }
    std::printf("decode, scale, smooth, plot and draw 16384 samples: %.1f ms (goal < 50 ms; ratio %.2f)\n", best,
                best / 50.0);
}

void transfer(const QString& simProgram)
{
    QProcess sim;
    sim.start(simProgram, {});
    if (!sim.waitForStarted(5000) || !sim.waitForReadyRead(5000)) {
        std::printf("kelvanta-sim did not start\n");
        return;
    }
    const QString path = QString::fromLocal8Bit(sim.readLine()).trimmed();
    SystemClock clock;
    ScriptedPrompter prompter;
    PortList ports;
    const int entry = ports.addDevice(path);
    Link link(ports, clock, prompter);
    link.parallelProbes = false;
    link.ComPort = entry;
    if (!link.CheckLink()) {
        std::printf("kelvanta-sim did not answer on %s\n", qPrintable(path));
        return;
    }
    // 1 ms samples of a slow move: the buffer fills.
    const daq::CaptureRequest r{daq::Position, 0, 0x1451, 0x100};
    if (!daq::armCapture(link, r).ok || !daq::moveAndRecord(link, r, nullptr).ok) {
        std::printf("the recording could not be made\n");
        return;
    }
    link.SendCommand(QStringLiteral("u0"));
    QElapsedTimer t;
    t.start();
    const QByteArray text = link.ReceiveLongData();
    const double ms = t.elapsed();
    const double wire = text.size() * MsPerChar;
    QString s = QString::fromLatin1(text);
    QVector<double> table;
    daq::PutValuesInArray(s, table);
    std::printf("full recording: %lld characters, %lld samples in %.0f ms; wire time %.0f ms; ratio %.3f (goal <= 1.05)\n",
                static_cast<long long>(text.size()), static_cast<long long>(table.size()), ms, wire, ms / wire);
    sim.terminate();
    sim.waitForFinished(3000);
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    plotting();
    if (argc > 1)
        transfer(QString::fromLocal8Bit(argv[1]));
    return 0;
}
