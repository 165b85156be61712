// Every fault the simulated controller can show, against every online command: the exit code
// says what happened, a failure says why, nothing that failed is reported as done, a failure
// after the command reached the controller says that it may have been done all the same, and a
// failed command writes or changes no file. What happened is read from the controller itself:
// its EEPROM file and the state kelvanta-sim reports when it ends.
#include "cli/cliapp.h"
#include "cli/clioptions.h"

#include "clirun.h"
#include "support/qt_application.h"
#include "support/qt_printers.h"
#include "support/simprogram.h"

#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <ostream>

using namespace kelvanta;
using namespace kelvanta::testing;

namespace {

// What location 3 holds at the start, and the program the download stores over it; location 4
// holds a program that runs for half a minute.
const QByteArray StoredText = "ST\rEN\r";
const QByteArray StoredFile = "ST\rEN\r\r\n";
const QByteArray NewFile = "WT1F4\rRP3\rWT64\rRE0\rEN\r\r\n";
const QByteArray StoredLine = "program.3=ST%0DEN%0D";
const QByteArray LongLine = "program.4=WT7FFF%0DEN%0D";
const QByteArray NewLine = "program.3=WT1F4%0DRP3%0DWT64%0DRE0%0DEN%0D";
const QByteArray OldOutput = "old contents\r\n";
constexpr int HomedBit = 1 << 2;

struct Fault {
    const char* name;
    QStringList console;  // the fault, as typed on the simulator's console
    bool paced = false;   // at 19200 baud, replies in pieces
};

void PrintTo(const Fault& fault, std::ostream* out) { *out << fault.name; }

// The controller at the end of a run: "position P  commanded C  status S  outputs O  running R
// faults F", word by word.
struct SimState {
    QMap<QString, QString> words;
    bool known() const { return !words.isEmpty(); }
    qint64 number(const char* word, int base = 10) const { return words.value(QLatin1String(word)).toLongLong(nullptr, base); }
    bool running() const { return number("running") == 1; }
    QString faults() const { return words.value(QStringLiteral("faults")); }
};

SimState parseState(const QString& line)
{
    SimState s;
    const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        s.words.insert(parts[i], parts[i + 1]);
    return s;
}

struct Outcome {
    CliRun r;
    SimState sim;
};

class FaultMatrix : public ::testing::TestWithParam<Fault> {
protected:
    void SetUp() override
    {
        eeprom = dir.filePath("eeprom.txt");
        writeFile(eeprom, "# the simulated controller's EEPROM\n" + StoredLine + "\n" + LongLine + "\n");
        program = dir.filePath("new.prg");
        writeFile(program, NewFile);
        output = dir.filePath("out.prg");
        writeFile(output, OldOutput);
    }
    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A fresh controller with the fault, for one command. `before` are console lines for the
    // simulated hardware first (a fault to report); with `running` the long program is started
    // (on a clean line) before the fault comes.
    Outcome run(QStringList args, bool running = false, const QStringList& before = {})
    {
        SimProgram sim(QStringList{"--eeprom", eeprom}, GetParam().paced);
        EXPECT_FALSE(sim.path().isEmpty());
        for (const QString& line : before)
            EXPECT_TRUE(sim.command(line)) << line.toStdString();
        if (running) {
            const CliRun started = runTool({"run", "--port", sim.path(), "--location", "4"});
            EXPECT_EQ(started.code, 0) << started.err.toStdString();
        }
        for (const QString& line : GetParam().console)
            EXPECT_TRUE(sim.command(line)) << line.toStdString();
        for (QString& a : args)
            if (a == "PORT")
                a = sim.path();
        Outcome o{runTool(args), parseState(sim.finalState())};
        EXPECT_TRUE(o.sim.known()) << "kelvanta-sim gave no final state";
        return o;
    }
    // The checks every command shares: a known exit code, and a reason with every failure.
    static void commonChecks(const CliRun& r, const QString& command)
    {
        EXPECT_TRUE(r.code == 0 || r.code == 1) << "exit " << r.code << "\n" << r.err.toStdString();
        if (r.code != 0) {
            const QByteArray prefix = "kelvanta-cli " + command.toLatin1() + ": ";
            ASSERT_TRUE(r.err.contains(prefix)) << r.err.toStdString();
            const QByteArray why = r.err.mid(r.err.indexOf(prefix) + prefix.size()).trimmed();
            EXPECT_FALSE(why.isEmpty()) << r.err.toStdString();
        }
    }
    // A failure while the action happened all the same must say that it may have.
    static void failureSaysMayHave(const CliRun& r, bool happened)
    {
        if (r.code != 0 && happened) {
            EXPECT_TRUE(r.err.contains("may have")) << r.err.toStdString();
        }
    }
    static double countsFor(double inches)
    {
        QString error;
        const auto s = cli::settingsFor(cli::ProgramOptions{}, error);
        return s ? s->distanceToCounts(inches) : 0;
    }

    QTemporaryDir dir;
    QString eeprom;
    QString program;
    QString output;
};

TEST_P(FaultMatrix, StatusSaysWhatTheControllerDoes)
{
    for (const bool running : {false, true}) {
        const Outcome o = run({"status", "--port", "PORT"}, running);
        commonChecks(o.r, "status");
        if (o.r.code == 0) {
            EXPECT_TRUE(o.r.out.startsWith("ONLINE\n")) << o.r.out.toStdString();
            EXPECT_TRUE(o.r.out.contains(o.sim.running() ? "State: Executing\n" : "State: Halted\n"))
                << o.r.out.toStdString() << " running " << o.sim.running();
        }
    }
}

TEST_P(FaultMatrix, StopAndRunAreWhatHappened)
{
    Outcome o = run({"stop", "--port", "PORT"}, true);
    commonChecks(o.r, "stop");
    if (o.r.code == 0) {
        EXPECT_EQ(o.r.out, "Stopped\n");
        EXPECT_FALSE(o.sim.running()) << "said Stopped, but the program runs";
    }
    failureSaysMayHave(o.r, !o.sim.running());

    o = run({"run", "--port", "PORT", "--location", "4"});
    commonChecks(o.r, "run");
    if (o.r.code == 0) {
        EXPECT_EQ(o.r.out, "Running Program 4\n");
        EXPECT_TRUE(o.sim.running()) << "said Running, but nothing runs";
    }
    failureSaysMayHave(o.r, o.sim.running());
}

TEST_P(FaultMatrix, SendAndScan)
{
    CliRun r = run({"send", "--port", "PORT", "dk"}).r;
    commonChecks(r, "send");
    if (r.code == 0) {
        EXPECT_FALSE(r.out.trimmed().isEmpty());
    }
    r = run({"ports", "--scan", "--no-system", "--add", "PORT"}).r;
    commonChecks(r, "ports");
}

TEST_P(FaultMatrix, DownloadIsStoredWhenItSaysSo)
{
    const CliRun r = run({"download", "--port", "PORT", "--location", "3", program}).r;
    commonChecks(r, "download");
    QFile f(eeprom);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray stored = f.readAll();
    if (r.code == 0) {
        EXPECT_EQ(r.out, "Program has been successfully downloaded to controller location Program 3\n");
        EXPECT_TRUE(stored.contains(NewLine)) << stored.toStdString();
    } else {
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
    failureSaysMayHave(r, stored.contains(NewLine));
}

TEST_P(FaultMatrix, UploadWritesOnlyAWholeProgram)
{
    CliRun r = run({"upload", "--port", "PORT", "--location", "3", "-o", output}).r;
    commonChecks(r, "upload");
    QFile f(output);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), r.code == 0 ? StoredFile : OldOutput);

    r = run({"upload", "--port", "PORT", "--location", "3"}).r;
    commonChecks(r, "upload");
    EXPECT_EQ(r.out, r.code == 0 ? StoredFile : QByteArray());
}

TEST_P(FaultMatrix, FaultHistoryReadAndCleared)
{
    Outcome o = run({"faults", "--port", "PORT"}, false, {"raise 3"});
    commonChecks(o.r, "faults");
    if (o.r.code == 0) {
        EXPECT_TRUE(o.r.out.contains("03-Position fault")) << o.r.out.toStdString();
    }

    o = run({"faults", "--port", "PORT", "--clear", "--yes"}, false, {"raise 3"});
    commonChecks(o.r, "faults");
    const bool cleared = !o.sim.faults().contains(QLatin1Char('3'));
    if (o.r.code == 0) {
        EXPECT_TRUE(o.r.err.contains("The fault history has been deleted.")) << o.r.err.toStdString();
        EXPECT_TRUE(cleared) << "said deleted, but the controller holds " << o.sim.faults().toStdString();
    }
    failureSaysMayHave(o.r, cleared);
}

TEST_P(FaultMatrix, OutputIsSwitchedWhenItSaysSo)
{
    const Outcome o = run({"output", "--port", "PORT", "2", "on"});
    commonChecks(o.r, "output");
    const bool on = o.sim.number("outputs") & 0x2;
    if (o.r.code == 0) {
        EXPECT_TRUE(o.r.out.startsWith("Output 2 is on")) << o.r.out.toStdString();
        EXPECT_TRUE(on) << "said on, but the controller's outputs are " << o.sim.number("outputs");
    }
    failureSaysMayHave(o.r, on);
}

TEST_P(FaultMatrix, WatchShowsWhereTheCarrierIs)
{
    const Outcome o = run({"watch", "--port", "PORT", "--count", "2", "--interval", "50"});
    commonChecks(o.r, "watch");
    if (o.r.code == 0) {
        QList<QByteArray> lines = o.r.out.trimmed().split('\n');
        ASSERT_EQ(lines.size(), 3) << o.r.out.toStdString();
        lines.removeFirst();  // the column names
        const double inches = o.sim.number("position") / countsFor(1.0);
        for (const QByteArray& line : lines) {
            const QList<QByteArray> fields = line.split(',');
            ASSERT_GE(fields.size(), 3) << line.toStdString();
            EXPECT_NEAR(fields[2].toDouble(), inches, 0.001) << line.toStdString();
        }
    }
}

// A motion that did not end in position says where it stopped on the standard output.
void motionChecks(const CliRun& r, const QString& command)
{
    EXPECT_TRUE(r.code == 0 || r.code == 1) << "exit " << r.code << "\n" << r.err.toStdString();
    if (r.code != 0) {
        EXPECT_TRUE(r.err.contains("kelvanta-cli " + command.toLatin1() + ": ") || r.out.startsWith("Not in position"))
            << r.out.toStdString() << r.err.toStdString();
    }
}

TEST_P(FaultMatrix, MoveAndHomeEndWhereTheySay)
{
    Outcome o = run({"move", "--port", "PORT", "--to", "1", "--timeout", "5"});
    motionChecks(o.r, "move");
    if (o.r.code == 0) {
        EXPECT_NEAR(double(o.sim.number("position")), countsFor(1.0), 20) << o.r.out.toStdString();
    }

    o = run({"home", "--port", "PORT", "--direction", "reverse", "--timeout", "5"});
    motionChecks(o.r, "home");
    if (o.r.code == 0) {
        EXPECT_TRUE(o.sim.number("status", 16) & HomedBit) << o.r.out.toStdString();
    }
}

TEST_P(FaultMatrix, CaptureWritesOnlyAWholeRecording)
{
    const QString daq = dir.filePath("move.daq");
    writeFile(daq, OldOutput);
    const Outcome o = run({"capture", "--port", "PORT", "--type", "position", "--rate", "16", "--to", "1", "--speed",
                           "10", "-o", daq});
    commonChecks(o.r, "capture");
    if (o.r.code == 0) {
        EXPECT_NEAR(double(o.sim.number("position")), countsFor(1.0), 20) << o.r.out.toStdString();
        EXPECT_NE(bytesOf(daq), OldOutput);
    } else {
        EXPECT_EQ(bytesOf(daq), OldOutput);
    }
}

TEST_P(FaultMatrix, SettingsUploadWritesOnlyWholeSettings)
{
    const QString stp = dir.filePath("out.stp");
    writeFile(stp, OldOutput);
    const Outcome o = run({"settings", "upload", "--port", "PORT", "-o", stp});
    commonChecks(o.r, "settings");
    if (o.r.code != 0) {
        EXPECT_EQ(bytesOf(stp), OldOutput);
    } else {
        EXPECT_TRUE(bytesOf(stp).contains("[Setup]")) << bytesOf(stp).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryFault, FaultMatrix,
    ::testing::Values(Fault{"none", {}}, Fault{"silent", {"fault silent"}}, Fault{"drop2", {"fault drop 2"}},
                      Fault{"garbage2", {"fault garbage 2"}}, Fault{"banner2", {"fault banner 2"}},
                      Fault{"banner3", {"fault banner 3"}}, Fault{"busy", {"fault busy"}},
                      Fault{"hangup1", {"fault hangup 1"}}, Fault{"hangup3", {"fault hangup 3"}},
                      Fault{"late", {"fault late 1500"}}, Fault{"paced_banner3", {"fault banner 3"}, true}),
    [](const ::testing::TestParamInfo<Fault>& info) { return std::string(info.param.name); });

// A recording whose transfer is cut off (the controller hangs up halfway through the samples)
// is no recording: the command fails, says so, and leaves the data file as it was.
TEST(CutRecording, IsAFailureAndWritesNothing)
{
    QTemporaryDir dir;
    const QString daq = dir.filePath("move.daq");
    QFile f(daq);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(OldOutput);
    f.close();
    SimProgram sim({"--cut-longer-than", "300"});
    ASSERT_FALSE(sim.path().isEmpty());
    const CliRun r = runTool({"capture", "--port", sim.path(), "--type", "position", "--rate", "8", "--to", "2",
                              "--speed", "5", "-o", daq});
    EXPECT_EQ(r.code, 1) << r.out.toStdString();
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains("before its end")) << r.err.toStdString();
    EXPECT_EQ(bytesOf(daq), OldOutput);
}

}  // namespace
