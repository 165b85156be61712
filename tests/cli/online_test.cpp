// The online commands against kelvanta-sim on a real pseudo-terminal, and their errors.
#include "cli/cliapp.h"
#include "cli/severalports.h"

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
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kelvanta;
using namespace kelvanta::testing;

namespace {

// Adds a temporary folder to the program fixture. saved() writes the fixture's document into it
// with the same Save call the tool uses.
class OnlineCli : public ProgramFixture {
protected:
    // The program saved as the tool saves it.
    QString saved(const QString& name)
    {
        // FileName is set before Save so Save writes into the temporary folder. The path is
        // returned for the tool's command line.
        doc.FileName = dir.filePath(name);
        EXPECT_TRUE(Save(doc, settings, prompter));
        return doc.FileName;
    }
    // The folder and every file saved in it are removed when the fixture is destroyed at the end
    // of the test.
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
    // Each scanned port is printed as the path, two spaces, "answers: " and the identity the
    // controller returned.
    EXPECT_TRUE(r.out.contains((port + "  answers: Kelvanta Ver 2.222\n").toLatin1())) << r.out.toStdString();

    r = runTool({"status", "--port", port});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    // The status text is exactly three lines: ONLINE, the identity and the state.
    EXPECT_EQ(r.out, "ONLINE\nIdentity: Kelvanta Ver 2.222\nState: Halted\n");

    // Every command the editors make, to a stored location and back.
    richProgram();
    // Its conditional jump lands inside the loop, which the check refuses; aim it before.
    ProgramLine jump = doc.Lines[28];
    ASSERT_EQ(jump.command, "GT");
    jump.LineNum = 2;
    put(28, jump);
    const QString file = saved("rich.prg");
    // Stored in location 4 rather than the RAM, so upload must read it back from that location.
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
    // Byte equality with the saved file shows the download and upload round trip keeps every byte,
    // line ends included.
    r = runTool({"upload", "--port", port, "--location", "4", "-o", back});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(bytesOf(back), bytesOf(file));

    // The examples through the RAM, printed instead of written.
    for (const char* example : {"pick_and_place.prg", "variables_and_call.prg"}) {
        // Without --location both commands use the RAM. Without -o, upload prints the program to
        // standard output.
        const QString path = QDir(examplesDir()).filePath(example);
        r = runTool({"download", "--port", port, path});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_EQ(r.out, "Program has been successfully downloaded to controller RAM.\n");
        r = runTool({"upload", "--port", port});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_EQ(r.out, bytesOf(path)) << example;
    }

    // send prints the controller's reply to the given command as one line.
    r = runTool({"send", "--port", port, "dz"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "Kelvanta Ver 2.222\n");
}

TEST_F(OnlineCli, SilentControllerAndUsageErrors)
{
    SimProgram sim({"--silent"});
    ASSERT_FALSE(sim.path().isEmpty());
    // Each case holds the arguments, the exit code (1 for a controller failure, 2 for a usage
    // error) and a substring of the error text. An empty substring is always contained, so the
    // ports case checks only its exit code.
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
    // Row 1 opens a loop that row 2 ends the program without closing. The tool must refuse to
    // download it and exit with 1.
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
    // The test opens the pseudo-terminal first and keeps it open through the loop. Each command
    // must report the port as in use, not as a controller that did not answer.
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
    // Three option sets are tried: values as separate arguments, values joined with "=", and units
    // alone.
    for (const QStringList& options : {QStringList{"--units", "mm", "--bore", "1", "--edition", "rotary"},
                                       QStringList{"--units=mm", "--bore=1"}, QStringList{"--units", "mm"}}) {
        SCOPED_TRACE(options.join(' ').toStdString());
        r = runTool(QStringList{"upload", "--port", sim.path()} + options);
        // The rotary edition rejects mm with exit code 2 and lists its own units. Every other set
        // must print the program, which starts with "SP".
        if (options.contains("rotary")) {  // mm is no unit of the rotary edition: refused as such
            EXPECT_EQ(r.code, 2);
            EXPECT_TRUE(r.err.contains("--units must be one of deg|rad")) << r.err.toStdString();
            continue;
        }
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.startsWith("SP")) << r.out.toStdString();
    }
    // The rotary edition with its default units uploads without error.
    r = runTool({"upload", "--port", sim.path(), "--edition", "rotary", "--bore", "4"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
}

TEST_F(OnlineCli, AStoreTheControllerCannotKeepIsAFailure)
{
    put(1, {.command = "ST"});
    const QString file = saved("stop.prg");
    // A path under /dev/null cannot be created as a file, so the simulator has nowhere to keep
    // EEPROM data.
    SimProgram sim({"--eeprom", "/dev/null/eeprom"});  // an EEPROM that cannot be written
    CliRun r = runTool({"download", "--port", sim.path(), "--location", "3", file});
    EXPECT_EQ(r.code, 1) << r.out.toStdString();
    // A failed store prints nothing on standard output, so no success line can be mistaken for a
    // result.
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains("EEPROM error")) << r.err.toStdString();
    // The RAM needs no EEPROM.
    r = runTool({"download", "--port", sim.path(), "--location", "ram", file});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
}

TEST_F(OnlineCli, UploadOnAFullDiskKeepsTheOldFile)
{
    // Thirty long comment rows make the uploaded program larger than the space DiskFull leaves.
    for (int row = 1; row <= 30; ++row)
        put(row, {.command = "NO", .Data = QStringLiteral("a comment long enough to fill the disk")});
    const QString file = saved("comments.prg");
    const QString out = dir.filePath("out.prg");
    // The output file already holds a small program, so the test can show the failed upload leaves
    // it untouched.
    QFile old(out);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("ST\rEN\r\r\n");
    old.close();
    SimProgram sim;
    ASSERT_EQ(runTool({"download", "--port", sim.path(), file}).code, 0);
    CliRun r;
    {
        // The braces limit DiskFull to this upload. Once it is destroyed the space is back, and
        // the second upload below succeeds.
        DiskFull full(256);  // room for the port's lock file, not for the program
        r = runTool({"upload", "--port", sim.path(), "-o", out});
    }
    // A write failure exits with 2. The message names the file and gives a non-empty reason after
    // the colon.
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.err.contains("cannot write " + out.toLatin1() + ": ")) << r.err.toStdString();
    EXPECT_FALSE(r.err.endsWith(": \n"));
    EXPECT_EQ(bytesOf(out), "ST\rEN\r\r\n");
    // With space back, the same upload replaces the old file with the downloaded program byte for
    // byte.
    r = runTool({"upload", "--port", sim.path(), "-o", out});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(bytesOf(out), bytesOf(file));
}

TEST_F(OnlineCli, VerifyTellsAChangedRowAMissingRowAndTheSameProgramApart)
{
    put(1, {.command = "WT", .Data = 500});
    put(2, {.command = "FL", .Data = 1.0, .Setting = "0", .Speed = 10.0, .AccelTime = 100, .Deceltime = 100,
            .Setting2 = 0});
    put(3, {.command = "EN", .Data = 0});
    const QString held = saved("held.prg");
    SimProgram sim;
    ASSERT_FALSE(sim.path().isEmpty());
    ASSERT_EQ(runTool({"download", "--port", sim.path(), "--location", "2", held}).code, 0);

    // An unchanged program prints just "same" and exits with 0.
    CliRun r = runTool({"verify", "--port", sim.path(), "--location", "2", held});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "same\n");

    // The wait of row 1 changed: that row alone, the file's reading beside the controller's.
    put(1, {.command = "WT", .Data = 700});
    const QString changed = saved("changed.prg");
    r = runTool({"verify", "--port", sim.path(), "--location", "2", changed});
    EXPECT_EQ(r.code, 1) << r.err.toStdString();
    // Splitting on '\n' gives three parts: the heading, the one changed row, and the empty part
    // after the final line feed.
    const QList<QByteArray> lines = r.out.split('\n');
    ASSERT_EQ(lines.size(), 3) << r.out.toStdString();  // the heading, the row, the final line feed
    EXPECT_TRUE(lines[1].startsWith("1 | ")) << r.out.toStdString();
    // The row line shows the file's value 700 beside the controller's 500.
    EXPECT_TRUE(lines[1].contains("700") && lines[1].contains("500")) << r.out.toStdString();

    // A row the controller does not hold.
    put(1, {.command = "WT", .Data = 500});
    put(3, {.command = "WT", .Data = 100});
    put(4, {.command = "EN", .Data = 0});
    const QString longer = saved("longer.prg");
    r = runTool({"verify", "--port", sim.path(), "--location=2", longer});
    EXPECT_EQ(r.code, 1) << r.err.toStdString();
    // A file row with no counterpart on the controller shows "(no row)" on the controller side.
    // Matching rows 1 and 2 must not be listed.
    EXPECT_TRUE(r.out.contains("\n4 | ") && r.out.contains("| (no row)\n")) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains("\n1 | ") || r.out.contains("\n2 | ")) << r.out.toStdString();

    // Another location holds another program; bad input is told apart from a difference.
    r = runTool({"verify", "--port", sim.path(), "--location", "3", held});
    EXPECT_EQ(r.code, 1) << r.out.toStdString();
    EXPECT_EQ(runTool({"verify", "--port", sim.path(), dir.filePath("none.prg")}).code, 2);
    EXPECT_EQ(runTool({"verify", "--port", sim.path(), "--location", "11x", held}).code, 2);
    EXPECT_EQ(runTool({"verify", held}).code, 2);
}

// Several controllers at once, through the program itself: one silent controller fails alone.
TEST(SeveralPorts, ADownloadToThreeControllersWithOneSilent)
{
    QTemporaryDir dir;
    const QByteArray program = "WT1F4\rRP3\rWT64\rRE0\rEN\r\r\n";
    // The stored form in the EEPROM file: the key for location 3, each carriage return written as
    // %0D, and no trailing CR LF.
    const QByteArray stored = "program.3=WT1F4%0DRP3%0DWT64%0DRE0%0DEN%0D";
    const QString file = dir.filePath("new.prg");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(program);
    f.close();
    // Three EEPROM files, each starting with only a comment line, one per simulator.
    QStringList eeproms;
    for (int i = 0; i < 3; ++i) {
        eeproms << dir.filePath(QStringLiteral("eeprom%1.txt").arg(i));
        QFile e(eeproms.last());
        ASSERT_TRUE(e.open(QIODevice::WriteOnly));
        e.write("# the simulated controller's EEPROM\n");
    }
    SimProgram first({"--eeprom", eeproms[0]});
    // The middle controller is silent and is expected to be the one that fails.
    SimProgram silent({"--eeprom", eeproms[1], "--silent"});
    SimProgram third({"--eeprom", eeproms[2]});
    const QStringList ports = {first.path(), silent.path(), third.path()};
    for (const QString& p : ports)
        ASSERT_TRUE(p.startsWith("/dev/")) << p.toStdString();

    // Two given with --port, one in a ports file with a comment.
    const QString list = dir.filePath("line.txt");
    QFile l(list);
    ASSERT_TRUE(l.open(QIODevice::WriteOnly));
    // The ports file has a comment line, the third port followed by an inline comment, and a blank
    // line. All three kinds must be handled.
    l.write(("# the third station\n" + ports[2] + "  # spare\n\n").toUtf8());
    l.close();
    QProcess tool;
    // Two ports are given with --port and the third comes from the ports file. All three must
    // receive the download.
    tool.start(QStringLiteral(KELVANTA_CLI_PROGRAM), {"download", "--port", ports[0], "--port", ports[1], "--ports",
                                                       list, "--location", "3", file});
    ASSERT_TRUE(tool.waitForFinished(60000));
    const QString out = QString::fromUtf8(tool.readAllStandardOutput());
    const QString err = QString::fromUtf8(tool.readAllStandardError());
    // The run exits with 1 because one controller failed, even though the other two succeeded.
    EXPECT_EQ(tool.exitCode(), 1) << out.toStdString() << err.toStdString();
    for (const int i : {0, 2}) {
        EXPECT_TRUE(out.contains(ports[i] + ": Program has been successfully downloaded")) << out.toStdString();
        // The summary line for each successful port: the port, spaces, "ok", and the time taken in
        // seconds.
        EXPECT_TRUE(QRegularExpression("\n" + QRegularExpression::escape(ports[i]) + " +ok +[0-9.]+ s\n").match(out).hasMatch())
            << out.toStdString();
    }
    // Each error line on standard error is prefixed with its port, so the failures of several
    // controllers can be told apart.
    EXPECT_TRUE(err.contains(ports[1] + ": kelvanta-cli download: the controller did not answer")) << err.toStdString();
    // The summary marks the silent port as failed with its exit code and reason.
    EXPECT_TRUE(QRegularExpression("\n" + QRegularExpression::escape(ports[1]) + " +failed \\(exit 1\\): the controller did not answer")
                    .match(out)
                    .hasMatch())
        << out.toStdString();
    EXPECT_TRUE(out.endsWith("2 of 3 controllers succeeded\n")) << out.toStdString();

    // Uploads into a folder, one file a port, named from the port.
    const QString folder = dir.filePath("back");
    ASSERT_TRUE(QDir().mkpath(folder));
    // A folder given to -o with a trailing slash receives one file per port. Only the first and
    // third ports are asked.
    tool.start(QStringLiteral(KELVANTA_CLI_PROGRAM),
               {"upload", "--port", ports[0], "--port", ports[2], "--location", "3", "-o", folder + "/"});
    ASSERT_TRUE(tool.waitForFinished(60000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    for (const int i : {0, 2})
        EXPECT_EQ(bytesOf(QDir(folder).filePath(cli::fileNameForPort(ports[i], ".prg"))), program) << i;

    // What the controllers hold.
    first.finalState();
    silent.finalState();
    third.finalState();
    EXPECT_TRUE(bytesOf(eeproms[0]).contains(stored));
    EXPECT_FALSE(bytesOf(eeproms[1]).contains(stored));
    EXPECT_TRUE(bytesOf(eeproms[2]).contains(stored));
}
