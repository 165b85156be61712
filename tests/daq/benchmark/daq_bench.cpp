// Speed of the recording path (a benchmark, not a test): run it by hand on a quiet machine.
//
//   QT_QPA_PLATFORM=offscreen build/tests/daq_bench [path/to/kelvanta-sim [path/to/kelvanta-cli]]
//
// 1. Decoding, scaling, smoothing and plotting a full buffer of 16384 samples: the sample
//    text decoded, the values scaled and smoothed, the plot model computed and drawn once;
//    goal: under 50 ms.
// 2. With the simulator program: a full recording (16384 eight-digit samples, 196608
//    characters) fetched from kelvanta-sim paced at 19200 baud on a pseudo-terminal; goal: at
//    most 1.05 times its wire time.
// 3. A short recording as the user waits for it: the whole `kelvanta-cli capture` of a 1-inch
//    move at 2 in/s sampled every 8 ms (87 samples), from process start to exit, against kelvanta-sim paced at 19200
//    baud; the median of 5 runs (out to 1 inch and back to 0 in turn). The ratio is the time
//    over the motion time (the samples times their period: the controller records from the
//    start of the move until the carrier has settled) plus the wire time of every byte both
//    ways, as the simulator counts them; goal: at most 1.3.

#include "daq/capture.h"
#include "daq/plotpainter.h"
#include "daq/samples.h"
#include "link/link.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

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

// Starts kelvanta-sim (paced at 19200 baud); the path of its pseudo-terminal, or "" when it did
// not start.
QString startSimulator(QProcess& sim, const QString& simProgram)
{
    sim.start(simProgram, {});
    if (!sim.waitForStarted(5000) || !sim.waitForReadyRead(5000)) {
        std::printf("kelvanta-sim did not start\n");
        return QString();
    }
    return QString::fromLocal8Bit(sim.readLine()).trimmed();
}

void transfer(const QString& simProgram)
{
    QProcess sim;
    const QString path = startSimulator(sim, simProgram);
    if (path.isEmpty())
        return;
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

// Bytes received plus bytes sent by the simulator so far, from its console.
qint64 traffic(QProcess& sim)
{
    sim.write("traffic\n");
    for (;;) {
        if (!sim.canReadLine() && !sim.waitForReadyRead(2000))
            return -1;
        while (sim.canReadLine()) {
            const QList<QByteArray> words = sim.readLine().simplified().split(' ');
            if (words.size() == 4 && words[0] == "received")
                return words[1].toLongLong() + words[3].toLongLong();
        }
    }
}

void shortRecording(const QString& simProgram, const QString& cliProgram)
{
    QProcess sim;
    const QString path = startSimulator(sim, simProgram);
    if (path.isEmpty())
        return;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("move.daq"));
    static const QRegularExpression written(QStringLiteral("^(\\d+) samples every (\\d+) ms"));
    std::vector<double> ratios;
    std::printf("short recording, kelvanta-cli capture of 1 inch at 8 ms:\n");
    for (int run = 0; run < 5; ++run) {
        const qint64 before = traffic(sim);
        QProcess cli;
        QElapsedTimer t;
        t.start();
        cli.start(cliProgram, {QStringLiteral("capture"), QStringLiteral("--port"), path, QStringLiteral("--type"),
                               QStringLiteral("position"), QStringLiteral("--rate"), QStringLiteral("8"),
                               QStringLiteral("--to"), run % 2 == 0 ? QStringLiteral("1") : QStringLiteral("0"),
                               QStringLiteral("--speed"), QStringLiteral("2"), QStringLiteral("-o"), file});
        cli.waitForFinished(60000);
        const double ms = t.nsecsElapsed() / 1e6;
        const qint64 bytes = traffic(sim) - before;
        const QRegularExpressionMatch m = written.match(QString::fromLocal8Bit(cli.readAllStandardOutput()));
        if (cli.exitCode() != 0 || !m.hasMatch()) {
            std::printf("  run %d failed: %s\n", run + 1, cli.readAllStandardError().constData());
            continue;
        }
        const double motion = m.captured(1).toDouble() * m.captured(2).toDouble();
        const double wire = bytes * MsPerChar;
        ratios.push_back(ms / (motion + wire));
        std::printf("  run %d: %.0f ms; %s samples, motion %.0f ms; %lld bytes, wire %.0f ms; ratio %.3f\n", run + 1,
                    ms, qPrintable(m.captured(1)), motion, static_cast<long long>(bytes), wire, ratios.back());
    }
    if (!ratios.empty()) {
        std::sort(ratios.begin(), ratios.end());
        std::printf("short recording: median ratio %.3f (goal <= 1.3; best %.3f)\n", ratios[ratios.size() / 2],
                    ratios.front());
    }
    sim.terminate();
    sim.waitForFinished(3000);
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QString simProgram = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(KELVANTA_SIM_PROGRAM);
    const QString cliProgram = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(KELVANTA_CLI_PROGRAM);
    plotting();
    transfer(simProgram);
    shortRecording(simProgram, cliProgram);
    return 0;
}
