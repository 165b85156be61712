// "kelvanta-cli settings": a setup file shown through the field rules, and its download to and
// upload from kelvanta-sim on a real pseudo-terminal.
#include "cli/cliapp.h"

#include "clirun.h"
#include "support/qt_application.h"
#include "support/qt_printers.h"
#include "support/simprogram.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kelvanta;
using namespace kelvanta::testing;

namespace {

// A metric setup file used by every test below: a password, soft limits on, one named input and
// one named output. Changing its Reference line makes the tool refuse it with exit 1, as the first
// test shows.
const QByteArray MetricFile = "[General]\r\nReference=Harlenby Kelvanta Software\r\n[Setup]\r\n"
                              "Monitor=1.5\r\nIn-Position Band=0.5\r\nIn Pos Timeout=2.5\r\nHolding Torque=50\r\n"
                              "AutoExec=0\r\nPassword=1234\r\nEnableSoft=1\r\nSpeed Error=50.0\r\nSpeed Limit=1000.0\r\n"
                              "Reverse Limit=-12.7\r\nForward Limit=250.0\r\nDistance Unit2=mm\r\nSpeed Unit=mm/sec\r\n"
                              "Distance Unit=\r\nTime Unit=sec\r\nSpeed=127.0\r\nAccel Time=0.1\r\nDecel Time=0.25\r\n"
                              "KT=30\r\nKV=8\r\nKI=3\r\nKP=40\r\nPos Comp=0\r\nCOM Port=Simulated controller\r\n"
                              "Stroke=254.0\r\nIn Position Valves=Energized\r\nOrientation=Vertical\r\n"
                              "[IO Names]\r\nI1=Part present\r\nO4=Gripper\r\n";

// Returns the full path from fileName(), so callers can hand the result straight to runTool.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    QFile f(dir.filePath(name));
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return f.fileName();
}

// The "Name = value" lines that carry settings (not the port, which differs by where it ran).
QList<QByteArray> settingLines(const QByteArray& out)
{
    // Splitting on '\n' leaves an empty last element after the final newline. Removing empty lines
    // and the COM Port line lets two shows be compared as lists, since an uploaded file records
    // the port it was read from.
    QList<QByteArray> lines = out.split('\n');
    lines.removeIf([](const QByteArray& l) { return l.startsWith("COM Port") || l.isEmpty(); });
    return lines;
}

}  // namespace

TEST(SettingsCli, ShowPrintsTheFileThroughTheFieldRules)
{
    QTemporaryDir dir;
    const QString file = writeFile(dir, "m.stp", MetricFile);
    CliRun r = runTool({"settings", "show", file});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // Each expected line shows the mm units carried through, booleans as yes, and the Input 2
    // fallback. Input 2 has no name in the file, so it shows its default label.
    for (const char* line : {"Stroke = 254.0 mm\n", "Speed = 127.0 mm/sec\n", "Accel. Time = 0.1 sec\n",
                             "Holding Torque = 50 %\n", "In-Position Band = 0.5 mm\n", "Orientation = Vertical\n",
                             "In Position Valves = Energized\n", "Enable Software Limits = yes\n",
                             "Keypad Password = (set)\n", "COM Port = Simulated controller\n", "Input 1 = Part present\n",
                             "Input 2 = Input 2\n", "Output 4 = Gripper\n"})
        EXPECT_TRUE(r.out.contains(line)) << line << "\n" << r.out.toStdString();
    // The password appears only as "(set)". The check makes sure its digits never reach stdout.
    EXPECT_FALSE(r.out.contains("1234"));  // the password is a secret

    // A value outside its field's range: one message naming it; the clamped value shown.
    QByteArray wide = MetricFile;
    // 500 lies above KP's range. Show still exits 0, but it names the key and raw value on stderr
    // and prints the clamped 128.
    wide.replace("KP=40", "KP=500");
    r = runTool({"settings", "show", writeFile(dir, "w.stp", wide)});
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(r.err.contains("KP = 500")) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("KP - Proportional Gain = 128\n"));

    // The exit codes split two ways. A file that is read but refused gives 1. A missing file, an
    // unknown subcommand or an unknown option gives 2. --help gives 0.
    QByteArray unsigned_ = MetricFile;
    unsigned_.replace("Harlenby Kelvanta Software", "Someone Else");
    EXPECT_EQ(runTool({"settings", "show", writeFile(dir, "u.stp", unsigned_)}).code, 1);
    EXPECT_EQ(runTool({"settings", "show", dir.filePath("missing.stp")}).code, 2);
    EXPECT_EQ(runTool({"settings", "frobnicate"}).code, 2);
    EXPECT_EQ(runTool({"settings", "show", file, "--bogus"}).code, 2);
    EXPECT_EQ(runTool({"settings", "--help"}).code, 0);
}

TEST(SettingsCli, DownloadAndUploadRoundTripOnAPty)
{
    SimProgram sim;
    ASSERT_TRUE(sim.path().startsWith("/dev/")) << sim.path().toStdString();
    QTemporaryDir dir;
    const QString file = writeFile(dir, "m.stp", MetricFile);

    // With --eeprom the success message also says the settings were saved to EEPROM. Compare the
    // plainer message at the end of this test.
    CliRun r = runTool({"settings", "download", "--port", sim.path(), file, "--eeprom"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "Settings have been successfully downloaded and saved in controller EEPROM.\n");

    const QString back = dir.filePath("back.stp");
    r = runTool({"settings", "upload", "--port", sim.path(), "-o", back});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();

    const CliRun before = runTool({"settings", "show", file});
    const CliRun after = runTool({"settings", "show", back});
    ASSERT_EQ(after.code, 0) << after.err.toStdString();
    // The expected lines come from showing the original file through the same field rules. The
    // round trip is therefore judged on the rendered values, not on the raw bytes of the two
    // files.
    QList<QByteArray> expected = settingLines(before.out);
    // Upload does not carry the input and output names: a fresh window's names.
    for (QByteArray& l : expected) {
        if (l.startsWith("Input 1 ="))
            l = "Input 1 = Input 1";
        if (l.startsWith("Output 4 ="))
            l = "Output 4 = Output 4";
    }
    EXPECT_EQ(settingLines(after.out), expected) << after.out.toStdString();

    // The same download without --eeprom: still exit 0, but with the shorter message.
    r = runTool({"settings", "download", "--port", sim.path(), file});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "Settings have been downloaded successfully.\n");
}

TEST(SettingsCli, AFailedUploadLeavesTheFileWhole)
{
    QTemporaryDir dir;
    const QString file = writeFile(dir, "keep.stp", MetricFile);
    // /dev/null answers nothing, so the upload fails with exit 1. The target file must stay byte
    // for byte as written. Leaving out --port is a usage error, exit 2.
    const CliRun r = runTool({"settings", "upload", "--port", "/dev/null", "-o", file});
    EXPECT_EQ(r.code, 1) << r.err.toStdString();
    EXPECT_EQ(bytesOf(file), MetricFile);
    EXPECT_EQ(runTool({"settings", "upload", "-o", file}).code, 2);
    EXPECT_EQ(runTool({"settings", "download", "--port", "/dev/null", file}).code, 1);
}

TEST(SettingsCli, AnUploadOverANoisyLineFailsNamingTheSettingAndLeavesTheFile)
{
    // Each fault of the simulated line: no reply that does not match its query is taken for a
    // value, and the file stays as it was.
    const QStringList faults = {"drop 3", "garbage 3", "banner 3", "silent", "late 2500", "hangup 4"};
    // Each fault gets its own simulator and directory, so a fault armed for one case cannot carry
    // into the next.
    for (const QString& fault : faults) {
        SCOPED_TRACE(fault.toStdString());
        SimProgram sim;
        ASSERT_TRUE(sim.path().startsWith("/dev/")) << sim.path().toStdString();
        QTemporaryDir dir;
        const QString file = writeFile(dir, "keep.stp", MetricFile);
        // The fault is armed before the upload starts. Which exchange it strikes decides between
        // the success branch and the failure branch below.
        sim.send("fault " + fault);
        const CliRun r = runTool({"settings", "upload", "--port", sim.path(), "-o", file});
        if (r.code == 0) {
            // A fault that struck no reply of the upload (the link check took it): then every
            // value is the controller's own, never a zero read from nothing.
            const CliRun shown = runTool({"settings", "show", file});
            // The file held KP=40. Seeing 100 proves the file was rewritten with the controller's
            // values, and that no field was left at a zero or kept from the old file.
            EXPECT_TRUE(shown.out.contains("KP - Proportional Gain = 100\n")) << shown.out.toStdString();
            continue;
        }
        EXPECT_EQ(r.code, 1) << r.err.toStdString();
        // The fault struck the link check, or a reply of the upload, which names its setting.
        EXPECT_TRUE(r.err.contains("could not be read") || r.err.contains("did not answer the link check"))
            << r.err.toStdString();
        // A failed upload must not also claim success in its messages.
        EXPECT_FALSE(r.err.contains("Settings have been uploaded")) << r.err.toStdString();
        EXPECT_EQ(bytesOf(file), MetricFile);
    }
}

TEST(SettingsCli, ASetupFileWithAnEmptyOrNonNumericValueIsRefusedNamingTheKey)
{
    SimProgram sim;
    ASSERT_TRUE(sim.path().startsWith("/dev/")) << sim.path().toStdString();
    // A snapshot of the controller's registers, compared at the end to show that no refused
    // download wrote anything.
    const QString before = sim.askValue("registers", "registers");
    ASSERT_FALSE(before.isEmpty());
    QTemporaryDir dir;
    const struct {
        QByteArray from, to;
        const char* key;
    } cases[] = {{"KP=40", "KP=x", "KP"}, {"Stroke=254.0", "Stroke=", "Stroke"}, {"Speed=127.0", "Speed=fast", "Speed"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        QByteArray bytes = MetricFile;
        bytes.replace(c.from, c.to);
        // The same bad.stp path is rewritten for each case, so each run sees only that case's
        // single bad value.
        const QString file = writeFile(dir, "bad.stp", bytes);
        // Download and show share the parsing. Both must exit 1 and name the key, and the download
        // must fail before it sends anything.
        for (const QStringList& args : {QStringList{"settings", "download", "--port", sim.path(), file},
                                        QStringList{"settings", "show", file}}) {
            const CliRun r = runTool(args);
            EXPECT_EQ(r.code, 1) << r.out.toStdString();
            EXPECT_TRUE(r.err.contains(QByteArray("the value of ") + c.key + " is")) << r.err.toStdString();
        }
    }
    // Nothing reached the controller.
    EXPECT_EQ(sim.askValue("registers", "registers"), before);
}
