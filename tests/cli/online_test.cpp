// The online commands against kelvanta-sim on a real pseudo-terminal, and their errors.
#include "cli/cliapp.h"

#include "clirun.h"
#include "examples.h"
#include "link/serialdeviceport.h"
#include "program/programfile.h"
#include "program/programfixture.h"
#include "support/qt_application.h"
#include "support/qt_printers.h"
#include "support/disk_full.h"
#include "support/simprogram.h"

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kelvanta;
using namespace kelvanta::testing;

namespace {

class OnlineCli : public ProgramFixture {
protected:
    // The program saved as the tool saves it.
    QString saved(const QString& name)
    {
        doc.FileName = dir.filePath(name);
        EXPECT_TRUE(Save(doc, settings, prompter));
        return doc.FileName;
    }
    QTemporaryDir dir;
};

}  // namespace

TEST_F(OnlineCli, WholeSessionOnAPty)
{
    SimProgram sim;
    ASSERT_TRUE(sim.path().startsWith("/dev/")) << sim.path().toStdString();
    const QString port = sim.path();

    CliRun r = runTool({"ports", "--scan", "--no-system", "--add", port});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains((port + "  answers: Kelvanta Ver 2.222\n").toLatin1())) << r.out.toStdString();

    r = runTool({"status", "--port", port});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "ONLINE\nIdentity: Kelvanta Ver 2.222\nState: Halted\n");

    // Every command the editors make, to a stored location and back.
    richProgram();
    // Its conditional jump lands inside the loop, which the check refuses; aim it before.
    ProgramLine jump = doc.Lines[28];
    ASSERT_EQ(jump.command, "GT");
    jump.LineNum = 2;
    put(28, jump);
    const QString file = saved("rich.prg");
    r = runTool({"download", "--port", port, "--location", "4", file});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "Program has been successfully downloaded to controller location Program 4\n");

    r = runTool({"run", "--port", port, "--location", "4"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    r = runTool({"status", "--port", port});
    EXPECT_TRUE(r.out.endsWith("State: Executing\n")) << r.out.toStdString();
    r = runTool({"stop", "--port", port});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    r = runTool({"status", "--port", port});
    // Stopped: halted, or in error when the running program reached one of its faults (the
    // simulated device keeps time while it runs, so how far it got depends on the machine).
    EXPECT_TRUE(r.out.endsWith("State: Halted\n") || r.out.endsWith("State: Error\n")) << r.out.toStdString();

    const QString back = dir.filePath("back.prg");
    r = runTool({"upload", "--port", port, "--location", "4", "-o", back});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(bytesOf(back), bytesOf(file));

    // The examples through the RAM, printed instead of written.
    for (const char* example : {"pick_and_place.prg", "variables_and_call.prg"}) {
        const QString path = QDir(examplesDir()).filePath(example);
        r = runTool({"download", "--port", port, path});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_EQ(r.out, "Program has been successfully downloaded to controller RAM.\n");
        r = runTool({"upload", "--port", port});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_EQ(r.out, bytesOf(path)) << example;
    }

    r = runTool({"send", "--port", port, "dz"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "Kelvanta Ver 2.222\n");
}

TEST_F(OnlineCli, SilentControllerAndUsageErrors)
{
    SimProgram sim({"--silent"});
    ASSERT_FALSE(sim.path().isEmpty());
    struct Case {
        QStringList args;
        int code;
        const char* err;
    } cases[] = {
        {{"status", "--port", sim.path()}, 1, "did not answer the link check"},
        {{"run", "--port", sim.path()}, 1, "did not answer the link check"},
        {{"send", "--port", sim.path(), "dk"}, 1, "did not answer \"dk\""},
        {{"ports", "--scan", "--no-system", "--add", sim.path()}, 0, ""},  // the simulated one answers
        {{"status"}, 2, "--port PORT is required"},
        {{"status", "--port", "/dev/kelvanta-no-such-port"}, 1, "there is no device"},  // gone: a controller failure
        {{"upload", "--port", "sim", "--units", "parsecs"}, 2, "--units must be one of"},
        {{"run", "--port", "sim", "--location", "12"}, 2, "--location must be"},
        {{"upload", "--port", "sim", "extra"}, 2, "unexpected argument extra"},
        {{"download", "--port", "sim"}, 2, "no program file given"},
        {{"send", "--port", "sim"}, 2, "give the one command"},
    };
    for (const Case& c : cases) {
        const CliRun r = runTool(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(' ').toStdString() << "\n" << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.err)) << c.args.join(' ').toStdString() << "\n" << r.err.toStdString();
    }
}

TEST_F(OnlineCli, DownloadRefusesAProgramWithErrors)
{
    put(1, {.command = "RP", .Data = 3});  // a loop without its end
    put(2, {.command = "EN", .Data = 0});
    const QString file = saved("open_loop.prg");
    const CliRun r = runTool({"download", "--port", "sim", file});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("The program you are trying to download has errors.")) << r.err.toStdString();
}

// A port that will not open is not reported as a silent controller.
TEST_F(OnlineCli, APortHeldByAnotherProgramSaysSo)
{
    SimProgram sim;
    ASSERT_FALSE(sim.path().isEmpty());
    SerialDevicePort holder(sim.path());
    ASSERT_TRUE(holder.open()) << holder.errorText().toStdString();
    for (const QStringList& args : {QStringList{"status", "--port", sim.path()}, QStringList{"run", "--port", sim.path()},
                                    QStringList{"send", "--port", sim.path(), "dk"}}) {
        const CliRun r = runTool(args);
        EXPECT_EQ(r.code, 1) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains("in use by another program")) << args.join(' ').toStdString() << "\n" << r.err.toStdString();
        EXPECT_FALSE(r.err.contains("did not answer")) << r.err.toStdString();
    }
}

TEST_F(OnlineCli, UploadTakesItsProgramOptionsInBothForms)
{
    put(1, {.command = "FL", .Data = 1.0, .Setting = "0", .Speed = 10.0, .AccelTime = 100, .Deceltime = 100,
            .Setting2 = 0});
    put(2, {.command = "EN", .Data = 0});
    const QString file = saved("move.prg");
    SimProgram sim;
    ASSERT_FALSE(sim.path().isEmpty());
    CliRun r = runTool({"download", "--port", sim.path(), file});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    for (const QStringList& options : {QStringList{"--units", "mm", "--bore", "1", "--edition", "rotary"},
                                       QStringList{"--units=mm", "--bore=1"}, QStringList{"--units", "mm"}}) {
        SCOPED_TRACE(options.join(' ').toStdString());
        r = runTool(QStringList{"upload", "--port", sim.path()} + options);
        if (options.contains("rotary")) {  // mm is no unit of the rotary edition: refused as such
            EXPECT_EQ(r.code, 2);
            EXPECT_TRUE(r.err.contains("--units must be one of deg|rad")) << r.err.toStdString();
            continue;
        }
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.startsWith("SP")) << r.out.toStdString();
    }
    r = runTool({"upload", "--port", sim.path(), "--edition", "rotary", "--bore", "4"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
}

TEST_F(OnlineCli, AStoreTheControllerCannotKeepIsAFailure)
{
    put(1, {.command = "ST"});
    const QString file = saved("stop.prg");
    SimProgram sim({"--eeprom", "/dev/null/eeprom"});  // an EEPROM that cannot be written
    CliRun r = runTool({"download", "--port", sim.path(), "--location", "3", file});
    EXPECT_EQ(r.code, 1) << r.out.toStdString();
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains("EEPROM error")) << r.err.toStdString();
    // The RAM needs no EEPROM.
    r = runTool({"download", "--port", sim.path(), "--location", "ram", file});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
}

TEST_F(OnlineCli, UploadOnAFullDiskKeepsTheOldFile)
{
    for (int row = 1; row <= 30; ++row)
        put(row, {.command = "NO", .Data = QStringLiteral("a comment long enough to fill the disk")});
    const QString file = saved("comments.prg");
    const QString out = dir.filePath("out.prg");
    QFile old(out);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("ST\rEN\r\r\n");
    old.close();
    SimProgram sim;
    ASSERT_EQ(runTool({"download", "--port", sim.path(), file}).code, 0);
    CliRun r;
    {
        DiskFull full(256);  // room for the port's lock file, not for the program
        r = runTool({"upload", "--port", sim.path(), "-o", out});
    }
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.err.contains("cannot write " + out.toLatin1() + ": ")) << r.err.toStdString();
    EXPECT_FALSE(r.err.endsWith(": \n"));
    EXPECT_EQ(bytesOf(out), "ST\rEN\r\r\n");
    r = runTool({"upload", "--port", sim.path(), "-o", out});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(bytesOf(out), bytesOf(file));
}
