// kelvanta-cli preview: a program file run in virtual time, its rows, findings and trace.

#include "cli/clirun.h"

#include "sim/devicestate.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

using namespace kelvanta::testing;

namespace {

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return path;
}

TEST(CliPreview, PrintsRowsFindingsAndCycleAndWritesTheTrace)
{
    QTemporaryDir dir;
    // Wait 0.2 s, wait for input 2 to close, switch output 1 on, end.
    const QString program = writeFile(dir, "cell.prg", "WTC8\rWI00000002\rSO00010001\rEN0000\rEN\r\r\n");

    // Nobody closes input 2: a finding, exit 1.
    const CliRun waiting = runTool({"preview", program});
    EXPECT_EQ(waiting.code, 1) << waiting.err.constData();
    EXPECT_TRUE(waiting.out.contains("Row 2 waits for input 2 to close")) << waiting.out.constData();

    // The script beside the program closes it at 0.5 s; the trace goes to a CSV file.
    writeFile(dir, "cell.preview.txt", "at 0.5 s close input 2\n");
    const QString csv = dir.filePath("trace.csv");
    const CliRun done = runTool({"preview", program, "-o", csv});
    EXPECT_EQ(done.code, 0) << done.out.constData() << done.err.constData();
    EXPECT_TRUE(done.out.contains("    0.000  1\n    0.200  2\n    0.500  3\n    0.500  4\n")) << done.out.constData();
    EXPECT_TRUE(done.out.contains("No findings.\nCycle time: 0.501 s\n")) << done.out.constData();
    const QList<QByteArray> lines = bytesOf(csv).split('\n');
    ASSERT_GE(lines.size(), 500);
    EXPECT_EQ(lines[0], "time_s,row,commanded_counts,actual_counts,speed_counts_per_s,outputs,inputs");
    EXPECT_EQ(lines[1 + 499], "0.499,2,0,0,0.0,0000,0000000");
    // Rows 3 and 4 ran in the millisecond from 0.5 s: output 1 on, the program over.
    EXPECT_EQ(lines[1 + 501], "0.501,0,0,0,0.0,0001,0000010");

    // A script named on the command line, with a line that cannot be read: exit 2, named.
    const QString bad = writeFile(dir, "bad.txt", "at 0.5 s push input 2\n");
    const CliRun refused = runTool({"preview", "--inputs", bad, program});
    EXPECT_EQ(refused.code, 2);
    EXPECT_TRUE(refused.err.contains("Line 1: \"at 0.5 s push input 2\" is not an event")) << refused.err.constData();
    EXPECT_EQ(runTool({"preview", "--until", "0", program}).code, 2);
}

// A setup file in millimetres for the 1 in. bore: a 3 in. (76.2 mm) stroke, the forward
// software limit at 2.5 in. (63.5 mm) unless `soft` is "0".
QByteArray shortStrokeSetup(const char* soft)
{
    return QByteArray("[General]\r\nReference=Harlenby Kelvanta Software\r\n[Setup]\r\n"
                      "Monitor=1.5\r\nIn-Position Band=0.25\r\nIn Pos Timeout=2.5\r\nHolding Torque=50\r\n"
                      "AutoExec=0\r\nPassword=\r\nEnableSoft=") +
           soft +
           "\r\nSpeed Error=500.0\r\nSpeed Limit=1000.0\r\n"
           "Reverse Limit=-12.7\r\nForward Limit=63.5\r\nDistance Unit2=mm\r\nSpeed Unit=mm/sec\r\n"
           "Distance Unit=\r\nTime Unit=sec\r\nSpeed=127.0\r\nAccel Time=0.1\r\nDecel Time=0.1\r\n"
           "KT=30\r\nKV=8\r\nKI=3\r\nKP=40\r\nPos Comp=0\r\nCOM Port=Unknown\r\n"
           "Stroke=76.2\r\nIn Position Valves=Energized\r\nOrientation=Horizontal\r\n";
}

// The last actual position of a trace written as CSV.
int lastActual(const QString& csv)
{
    const QList<QByteArray> last = bytesOf(csv).trimmed().split('\n').last().split(',');
    return last.size() == 7 ? last[3].toInt() : -1;
}

TEST(CliPreview, TheControllerIsSetUpFromASetupFile)
{
    QTemporaryDir dir;
    // Forward 5 in. at 10 in/s, end: inside the power-on 10 in. stroke.
    const QString program = writeFile(dir, "long.prg", "SP1B17\rTA64\rTD64\rFLD8B\rEN0000\rEN\r\r\n");
    const QString csv = dir.filePath("trace.csv");
    const CliRun plain = runTool({"preview", program, "-o", csv});
    EXPECT_EQ(plain.code, 0) << plain.out.constData();
    EXPECT_TRUE(plain.out.contains("No findings.")) << plain.out.constData();
    EXPECT_NEAR(lastActual(csv), 0xD8B, 20);

    // The same program on a controller with a 3 in. stroke: the soft limit at 2.5 in. refuses
    // the move before the carrier moves; without soft limits it runs against the end of the stroke.
    const int stroke = static_cast<int>(std::lround(3.0 / kelvanta::sim::inchesPerCount(0)));
    const struct {
        const char* soft;
        const char* finding;
        int low, high;  // where the carrier ends
    } cases[] = {{"1", "Row 1: the move reaches the forward software limit (1734 counts)", 0, 0},
                 {"0", "Row 1: the move drives the carrier against the forward end of its travel", stroke - 30, stroke + 30}};
    for (const auto& c : cases) {
        const QString setup = writeFile(dir, QStringLiteral("short%1.stp").arg(c.soft), shortStrokeSetup(c.soft));
        const CliRun r = runTool({"preview", program, "--setup", setup, "-o", csv});
        EXPECT_EQ(r.code, 1) << c.soft << r.out.constData() << r.err.constData();
        EXPECT_TRUE(r.out.contains(c.finding)) << r.out.constData();
        EXPECT_GE(lastActual(csv), c.low) << c.soft;
        EXPECT_LE(lastActual(csv), c.high) << c.soft;
    }

    // A setup file that cannot be used: a clear message, exit 2, nothing run.
    QByteArray notNumber = shortStrokeSetup("1");
    notNumber.replace("Stroke=76.2", "Stroke=long");
    QByteArray foreign = shortStrokeSetup("1");
    foreign.replace("Harlenby Kelvanta Software", "Somebody Else");
    const struct {
        QString file;
        const char* message;
    } bad[] = {{dir.filePath("missing.stp"), "there is no setup file"},
               {writeFile(dir, "notnumber.stp", notNumber), "was not loaded"},
               {writeFile(dir, "foreign.stp", foreign), "is not a setup file of this program"}};
    for (const auto& b : bad) {
        const CliRun r = runTool({"preview", program, "--setup", b.file});
        EXPECT_EQ(r.code, 2) << b.message;
        EXPECT_TRUE(r.err.contains("kelvanta-cli preview: ")) << r.err.constData();
        EXPECT_TRUE(r.err.contains(b.message)) << r.err.constData();
        EXPECT_FALSE(r.out.contains("Rows in the order")) << r.out.constData();
    }
}

// kelvanta-cli hands a preview drawn as a picture to kelvanta-cli-plot, which draws it.
TEST(CliPreview, DrawsTheTraceAsPngOrSvg)
{
    QTemporaryDir dir;
    const QString program = writeFile(dir, "moves.prg",
                                      "SP1B17\rTA64\rTD64\rFL56B\rSO00010001\rWT12C\rSP1B17\rTA64\rTD64\r"
                                      "FLFFFFFD4B\rSO00010002\rEN0000\rEN\r\r\n");
    for (const char* name : {"trace.png", "trace.svg", "TRACE.PNG", "--output=trace2.svg"}) {
        const bool option = QByteArray(name).startsWith("--");
        const QString file = dir.filePath(option ? QString::fromLatin1(name).mid(9) : QString::fromLatin1(name));
        QProcess tool;
        tool.start(QStringLiteral(KELVANTA_CLI_PROGRAM),
                   option ? QStringList{"preview", program, "--output=" + file} : QStringList{"preview", program, "-o", file});
        ASSERT_TRUE(tool.waitForFinished(30000));
        EXPECT_EQ(tool.exitCode(), 0) << name << tool.readAllStandardError().toStdString();
        EXPECT_TRUE(tool.readAllStandardOutput().contains("No findings.")) << name;
        const QByteArray bytes = bytesOf(file);
        if (file.endsWith(".svg")) {
            EXPECT_TRUE(bytes.contains("<svg")) << name;
            EXPECT_TRUE(bytes.contains("viewBox=\"0 0 1000 700\"")) << bytes.left(600).constData();
            EXPECT_TRUE(bytes.contains("<path") || bytes.contains("<polyline")) << name;
        } else {
            const QImage image = QImage::fromData(bytes, "PNG");
            ASSERT_FALSE(image.isNull()) << name;
            EXPECT_EQ(image.size(), QSize(1000, 700));
            // Something is drawn in red (the curve, output 1's bar) on the white page.
            bool red = false;
            for (int y = 0; y < image.height() && !red; y += 2)
                for (int x = 0; x < image.width() && !red; x += 2)
                    red = qRed(image.pixel(x, y)) > 150 && qGreen(image.pixel(x, y)) < 80;
            EXPECT_TRUE(red) << name;
        }
    }
    // Another kind of file: exit 2, named, nothing written.
    const QString pdf = dir.filePath("trace.pdf");
    const CliRun r = runTool({"preview", program, "-o", pdf});
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.err.contains("name a file ending in .csv, .png or .svg")) << r.err.constData();
    EXPECT_FALSE(QFile::exists(pdf));
}

}  // namespace

#include "sim/devicestate.h"
#include "support/simprogram.h"

#include <QElapsedTimer>
#include <QThread>
#include <cmath>

namespace {

// The preview against kelvanta-sim paced at 19200 baud on a pseudo-terminal, running the same
// program file in real time: the same final position, outputs, and about the same run time.
TEST(CliPreview, AgreesWithThePacedSimulatorRunningTheSameProgram)
{
    QTemporaryDir dir;
    // Forward 2 in., output 1 on, wait 0.3 s, back 1 in., output 2 on, end (power-on settings).
    const QString program = writeFile(dir, "moves.prg",
                                      "SP1B17\rTA64\rTD64\rFL56B\rSO00010001\rWT12C\rSP1B17\rTA64\rTD64\r"
                                      "FLFFFFFD4B\rSO00010002\rEN0000\rEN\r\r\n");
    const QString csv = dir.filePath("trace.csv");
    const CliRun preview = runTool({"preview", program, "-o", csv});
    ASSERT_EQ(preview.code, 0) << preview.out.constData();
    const QList<QByteArray> last = bytesOf(csv).trimmed().split('\n').last().split(',');
    ASSERT_EQ(last.size(), 7);
    const double previewSeconds = last[0].toDouble();
    const int previewPosition = last[3].toInt();
    EXPECT_EQ(last[5], "0011");

    SimProgram sim({}, true);
    ASSERT_TRUE(sim.path().startsWith("/dev/")) << sim.path().toStdString();
    ASSERT_EQ(runTool({"download", "--port", sim.path(), program}).code, 0);
    ASSERT_EQ(runTool({"run", "--port", sim.path(), "--location", "ram"}).code, 0);
    QElapsedTimer clock;
    clock.start();
    CliRun status;
    do {
        QThread::msleep(50);
        status = runTool({"status", "--port", sim.path()});
    } while (status.out.endsWith("State: Executing\n") && clock.elapsed() < 10000);
    const double realSeconds = double(clock.elapsed()) / 1000.0;
    EXPECT_TRUE(status.out.endsWith("State: Halted\n")) << status.out.constData();
    // The run ended within the time one status exchange takes of the preview's.
    EXPECT_GT(realSeconds, previewSeconds - 0.3);
    EXPECT_LT(realSeconds, previewSeconds + 0.6);

    const CliRun p = runTool({"send", "--port", sim.path(), "p"});
    ASSERT_EQ(p.code, 0);
    // "CP=xxxxxxxx AP=xxxxxxxx": the actual position is the second value.
    const int at = p.out.indexOf("AP=");
    ASSERT_GE(at, 0) << p.out.constData();
    const int actual = static_cast<int>(p.out.mid(at + 3, 8).toUInt(nullptr, 16));
    // A carrier in real time comes to rest anywhere inside the in-position band (the
    // controller's default, 0.01 in) that the preview's carrier also stopped in.
    const int band = static_cast<int>(std::lround(0.01 / kelvanta::sim::inchesPerCount(0)));
    EXPECT_NEAR(actual, previewPosition, band);
    const CliRun io = runTool({"send", "--port", sim.path(), "di"});
    EXPECT_TRUE(io.out.contains("OP=0013") || io.out.contains("OP=0003")) << io.out.constData();
}

}  // namespace
