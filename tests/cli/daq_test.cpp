// capture and plot: a recorded move on kelvanta-sim over a pseudo-terminal, written as a data
// file, then drawn and exported.

#include "cli/plotdrawing.h"
#include "clirun.h"
#include "daq/daqfile.h"
#include "daq/plotpainter.h"
#include "support/qt_printers.h"
#include "support/simprogram.h"

#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kelvanta;
using namespace kelvanta::testing;

namespace {

// Drawing needs the graphical libraries (offscreen under ctest).
class GuiEnvironment : public ::testing::Environment {
public:
    // Runs once before any test. An application is made only when none exists yet, and the
    // offscreen platform is chosen only when QT_QPA_PLATFORM is unset, so a platform the caller
    // picked stands.
    void SetUp() override
    {
        if (!QCoreApplication::instance()) {
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
                qputenv("QT_QPA_PLATFORM", "offscreen");
            // The argument count and vector are members because the application object keeps
            // referring to them for its whole life.
            m_app = std::make_unique<QGuiApplication>(m_argc, m_argv);
        }
        // What kelvanta-cli-plot does before it runs the command line.
        cli::setPlotFileWriter(&daq::writePlotFile);
    }
    // Runs after every test has finished; resetting an empty pointer does nothing when an existing
    // application was reused.
    void TearDown() override { m_app.reset(); }

private:
    int m_argc = 1;
    // Writable storage for the program name, since argv holds char pointers and not string
    // literals.
    char m_name[8] = "cli";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QGuiApplication> m_app;
};
// Registration happens during static initialisation, before main runs the tests; gtest owns the
// environment from then on.
const auto* const guiEnvironment = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

TEST(DaqCli, CaptureOnAPtyThenPlotEveryKind)
{
    SimProgram sim;
    // A path under /dev shows the simulator is reached through a device node, the pseudo-terminal,
    // and not through a plain file.
    ASSERT_TRUE(sim.path().startsWith("/dev/"));
    QTemporaryDir dir;
    const QString daqFile = dir.filePath("move.daq");
    // A 16 ms rate must reach the file as exponent 4, and the later CSV rows must step 16 ms
    // apart.
    const CliRun r = runTool({"capture", "--port", sim.path(), "--type", "position", "--rate", "16", "--to", "2",
                              "--speed", "10", "-o", daqFile});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("every 16 ms"));

    const daq::OpenResult file = daq::OpenDAQFile(daqFile);
    ASSERT_EQ(file.status, daq::OpenResult::Ok);
    EXPECT_EQ(file.capture.exponent, 4);
    EXPECT_EQ(file.capture.moveDistance, 2);
    // More than 20 samples, with the first one near rest and the last one above 1000, shows a
    // whole ramp in raw units; the CSV below scales the same values to inches.
    ASSERT_GT(file.capture.samples.size(), 20);
    // The move's ramp: from rest up to the target (2 in at 1 in bore).
    EXPECT_LT(file.capture.samples.first(), 10);
    const double last = file.capture.samples.last();
    EXPECT_GT(last, 1000);

    // CSV: the scaled samples, time in ms.
    const QString csv = dir.filePath("move.csv");
    ASSERT_EQ(runTool({"plot", daqFile, "-o", csv}).code, 0);
    // The file ends in a newline, so splitting leaves an empty last element; the last row of data
    // is therefore at size() - 2.
    const QList<QByteArray> lines = bytesOf(csv).split('\n');
    EXPECT_EQ(lines[0].trimmed(), "Time (ms),Position (in)");
    EXPECT_TRUE(lines[1].startsWith("0,"));
    EXPECT_TRUE(lines[2].startsWith("16,"));
    const QByteArray lastLine = lines[lines.size() - 2].trimmed();
    // Once scaled, the final position must be within 0.01 in of the 2 in target.
    EXPECT_NEAR(lastLine.split(',')[1].toDouble(), 2.0, 0.01);
    const QString mm = dir.filePath("mm.csv");
    // With --units mm only the unit changes in the header; the column name stays the same.
    ASSERT_EQ(runTool({"plot", daqFile, "--units", "mm", "-o", mm}).code, 0);
    EXPECT_TRUE(bytesOf(mm).startsWith("Time (ms),Position (mm)"));

    // Pictures and the printed page.
    const QString png = dir.filePath("move.png");
    // The format is picked from the extension of -o: this call and the next two write png, svg and
    // pdf from the same data file.
    ASSERT_EQ(runTool({"plot", daqFile, "-o", png}).code, 0);
    const QImage image(png);
    ASSERT_FALSE(image.isNull());
    EXPECT_FALSE(image.hasAlphaChannel());  // an opaque plot: RGB, quicker to compress than RGBA
    // Every second pixel is checked in both directions, which is a quarter of the image, and only
    // exact pure red counts. More than 50 hits means the trace was drawn.
    int red = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            red += image.pixelColor(x, y) == QColor(255, 0, 0);
    EXPECT_GT(red, 50);  // the trace
    const QString svg = dir.filePath("move.svg");
    ASSERT_EQ(runTool({"plot", daqFile, "-o", svg}).code, 0);
    EXPECT_TRUE(bytesOf(svg).contains("<svg"));
    const QString pdf = dir.filePath("move.pdf");
    ASSERT_EQ(runTool({"plot", daqFile, "-o", pdf}).code, 0);
    EXPECT_TRUE(bytesOf(pdf).startsWith("%PDF"));
}

// The programs as a user runs them: kelvanta-cli starts without the graphical libraries and
// hands "plot" to kelvanta-cli-plot beside it, which draws.
TEST(DaqCli, PlotIsDrawnByTheProgramBesideTheCommandLine)
{
    QProcess ldd;
    // ldd lists the shared libraries the command-line program links. It must have the serial-port
    // library and not the GUI one, so drawing has to happen in the companion program.
    ldd.start(QStringLiteral("ldd"), {QStringLiteral(KELVANTA_CLI_PROGRAM)});
    // waitForFinished returns false on a 10 s timeout or when ldd cannot be started.
    ASSERT_TRUE(ldd.waitForFinished(10000));
    const QByteArray libraries = ldd.readAllStandardOutput();
    EXPECT_TRUE(libraries.contains("libQt6SerialPort")) << libraries.toStdString();
    EXPECT_FALSE(libraries.contains("libQt6Gui")) << libraries.toStdString();

    SimProgram sim;
    QTemporaryDir dir;
    const QString daqFile = dir.filePath("move.daq");
    const CliRun captured = runTool({"capture", "--port", sim.path(), "--type", "position", "--rate", "16", "--to",
                                     "1", "--speed", "10", "-o", daqFile});
    ASSERT_EQ(captured.code, 0) << captured.err.toStdString();
    const QString png = dir.filePath("move.png");
    QProcess plot;
    plot.start(QStringLiteral(KELVANTA_CLI_PROGRAM), {QStringLiteral("plot"), daqFile, QStringLiteral("-o"), png});
    // A 30 s limit allows for launching the companion program and rendering.
    ASSERT_TRUE(plot.waitForFinished(30000));
    EXPECT_EQ(plot.exitCode(), 0) << plot.readAllStandardError().toStdString();
    // The companion's one-line report must come through unchanged on standard output.
    EXPECT_EQ(plot.readAllStandardOutput(), png.toLocal8Bit() + " written\n");
    EXPECT_FALSE(QImage(png).isNull());
}

TEST(DaqCli, RefusalsAndUsage)
{
    QTemporaryDir dir;
    const QString bad = dir.filePath("bad.daq");
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The first line is the expected one, followed by a header line the reader refuses.
        f.write("#Kelvanta Data Acquisition data file. DO NOT MODIFY!\r\nDataType [9]\r\n");
    }
    // A simulator that never answers makes capture fail at the controller, giving exit 1, not a
    // usage error.
    SimProgram silent({"--silent"});
    struct Case {
        QStringList args;
        int code;
        QByteArray err;
    };
    // Exit 2 is for arguments refused before anything is opened: the port "sim" and x.daq are
    // never used there. Exit 1 is for a failure at the controller.
    const QList<Case> cases = {
        {{"capture", "--port", silent.path(), "--type", "position", "--rate", "32", "--to", "1", "--speed", "5", "-o",
          dir.filePath("x.daq")},
         1, "did not answer"},
        {{"capture", "--port", "sim", "--type", "angle", "--rate", "32", "--to", "1", "--speed", "5", "-o", "x.daq"},
         2, "--type must be"},
        {{"capture", "--port", "sim", "--type", "position", "--rate", "4", "--to", "1", "--speed", "5", "-o", "x.daq"},
         2, "--rate must be"},
        {{"capture", "--port", "sim", "--type", "position", "--rate", "32", "--to", "1", "--speed", "-5", "-o", "x.daq"},
         2, "positive value for Speed"},
        {{"capture", "--port", "sim", "--type", "position", "--rate", "32", "--to", "1", "--speed", "5"}, 2,
         "-o is required"},
        {{"plot", bad, "-o", dir.filePath("x.png")}, 2, "problem in the header"},
        {{"plot", bad, "-o", dir.filePath("x.gif")}, 2, "must end in"},
        {{"plot", "-o", dir.filePath("x.png")}, 2, "no data file given"},
    };
    for (const Case& c : cases) {
        const CliRun r = runTool(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(' ').toStdString() << "\n" << r.err.toStdString();
        // Only a fragment of each message is checked, so wording around it may change.
        EXPECT_TRUE(r.err.contains(c.err)) << r.err.toStdString();
    }
    // Neither refused plot to x.png created it.
    EXPECT_FALSE(QFile::exists(dir.filePath("x.png")));
}

}  // namespace
