// Every fault the simulated controller can show, against every online command: the exit code
// says what happened, a failure says why, nothing that failed is reported as done, and a
// failed command writes or changes no file.
#include "cli/cliapp.h"

#include "clirun.h"
#include "support/qt_application.h"
#include "support/qt_printers.h"
#include "support/simprogram.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>

using namespace kelvanta;
using namespace kelvanta::testing;

namespace {

// What location 3 holds at the start, and the program the download stores over it.
const QByteArray StoredText = "ST\rEN\r";
const QByteArray StoredFile = "ST\rEN\r\r\n";
const QByteArray NewFile = "WT1F4\rRP3\rWT64\rRE0\rEN\r\r\n";
const QByteArray StoredLine = "program.3=ST%0DEN%0D";
const QByteArray NewLine = "program.3=WT1F4%0DRP3%0DWT64%0DRE0%0DEN%0D";
const QByteArray OldOutput = "old contents\r\n";

struct Fault {
    const char* name;
    QStringList options;
    bool paced = false;  // at 19200 baud, replies in pieces
};

void PrintTo(const Fault& fault, std::ostream* out) { *out << fault.name; }

class FaultMatrix : public ::testing::TestWithParam<Fault> {
protected:
    void SetUp() override
    {
        eeprom = dir.filePath("eeprom.txt");
        writeFile(eeprom, "# the simulated controller's EEPROM\n" + StoredLine + "\n");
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
    // A fresh controller with the fault, for one command.
    CliRun run(QStringList args)
    {
        SimProgram sim(QStringList{"--eeprom", eeprom} + GetParam().options, GetParam().paced);
        EXPECT_FALSE(sim.path().isEmpty());
        for (QString& a : args)
            if (a == "PORT")
                a = sim.path();
        return runTool(args);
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

    QTemporaryDir dir;
    QString eeprom;
    QString program;
    QString output;
};

TEST_P(FaultMatrix, StatusAndStopAndSend)
{
    CliRun r = run({"status", "--port", "PORT"});
    commonChecks(r, "status");
    EXPECT_EQ(r.code == 0, r.out.startsWith("ONLINE\n")) << r.out.toStdString();

    r = run({"stop", "--port", "PORT"});
    commonChecks(r, "stop");
    EXPECT_EQ(r.code == 0, r.out == "Stopped\n") << r.out.toStdString();

    r = run({"send", "--port", "PORT", "dk"});
    commonChecks(r, "send");
    if (r.code == 0) {
        EXPECT_FALSE(r.out.trimmed().isEmpty());
    }
}

TEST_P(FaultMatrix, RunAndScan)
{
    CliRun r = run({"run", "--port", "PORT", "--location", "3"});
    commonChecks(r, "run");
    EXPECT_EQ(r.code == 0, r.out == "Running Program 3\n") << r.out.toStdString();

    r = run({"ports", "--scan", "--no-system", "--add", "PORT"});
    commonChecks(r, "ports");
}

TEST_P(FaultMatrix, DownloadIsStoredWhenItSaysSo)
{
    const CliRun r = run({"download", "--port", "PORT", "--location", "3", program});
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
}

TEST_P(FaultMatrix, UploadWritesOnlyAWholeProgram)
{
    CliRun r = run({"upload", "--port", "PORT", "--location", "3", "-o", output});
    commonChecks(r, "upload");
    QFile f(output);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), r.code == 0 ? StoredFile : OldOutput);

    r = run({"upload", "--port", "PORT", "--location", "3"});
    commonChecks(r, "upload");
    EXPECT_EQ(r.out, r.code == 0 ? StoredFile : QByteArray());
}

INSTANTIATE_TEST_SUITE_P(
    EveryFault, FaultMatrix,
    ::testing::Values(Fault{"none", {}}, Fault{"silent", {"--silent"}}, Fault{"drop2", {"--drop-every", "2"}},
                      Fault{"drop3", {"--drop-every", "3"}}, Fault{"garbage2", {"--garbage-every", "2"}},
                      Fault{"banner2", {"--banner-every", "2"}}, Fault{"banner3", {"--banner-every", "3"}},
                      Fault{"busy", {"--busy"}}, Fault{"hangup1", {"--hang-up-after", "1"}},
                      Fault{"hangup3", {"--hang-up-after", "3"}}, Fault{"hangup5", {"--hang-up-after", "5"}},
                      Fault{"paced_banner3", {"--banner-every", "3"}, true},
                      Fault{"paced_drop4", {"--drop-every", "4"}, true}),
    [](const ::testing::TestParamInfo<Fault>& info) { return std::string(info.param.name); });

}  // namespace
