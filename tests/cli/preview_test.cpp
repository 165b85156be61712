// kelvanta-cli preview: a program file run in virtual time, its rows, findings and trace.

#include "cli/clirun.h"

#include <QFile>
#include <QTemporaryDir>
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
    EXPECT_EQ(runTool({"preview", program, "-o", dir.filePath("trace.png")}).code, 2);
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
