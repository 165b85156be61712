/*
 * Tests the command-line tool against the tool's own functions. The example programs are built in
 * code and saved, and the saved bytes must match the stored example files. Each command's output
 * is then compared with what toolView gets by calling the same open, generate, describe and check
 * functions directly. Other tests cover syntax errors, unrecognised program commands with and
 * without --yes, exit code 2 with its reasons, help for every command, and the unit options.
 * runTool runs the tool and gives its exit code, standard output and error output.
 */
#include "cli/cliapp.h"

#include "clirun.h"
#include "examples.h"
#include "link/prompter.h"
#include "link/variablenames.h"
#include "program/linedescription.h"
#include "program/programfile.h"
#include "program/sourcegenerator.h"
#include "program/syntaxcheck.h"
#include "setup/settings.h"
#include "support/qt_printers.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kelvanta;
using namespace kelvanta::testing;

namespace {

// Pairs each stored example file with the function that builds its program.
struct Example {
    const char* file;
    void (*build)(ProgramDocument&);
};
const Example examples[] = {{"pick_and_place.prg", &pickAndPlace}, {"variables_and_call.prg", &variablesAndCall}};

// BoreIndex is set before Bore_Select is called, then speed, distance and time units are chosen by
// index; the prompter's messages are not looked at.
Settings toolSettings(Edition edition, int bore, int distanceUnit)
{
    Settings s;
    s.edition = edition;
    s.BoreIndex = static_cast<qint16>(bore);
    ScriptedPrompter quiet;
    Bore_Select(s, quiet, QString());
    s.chooseSpeedUnit(0);
    s.chooseDistanceUnit(distanceUnit);
    s.chooseTimeUnit(0);
    return s;
}

// What the tool itself shows for a program file: its text, its rows described, its check log.
struct ToolView {
    QString text;
    QString descriptions;
    QString checkLog;
    bool checkOk = false;
};

ToolView toolView(const QString& file, const Settings& shown)
{
    InitVariableNames();
    ScriptedPrompter prompter;
    ProgramDocument doc(prompter);
    doc.FileName = file;
    Settings s = shown;
    OpenProgram(doc, s, prompter);
    ToolView v;
    v.text = GetSourceCode(doc, s, prompter).text;
    // Rows are numbered from 1 up to lastUsedRow, one line each, in the form the describe command
    // prints.
    for (int row = 1; row <= doc.lastUsedRow(); ++row)
        v.descriptions += QString::number(row) + ". " + GetLineDescription(doc.Lines[row], s) + "\n";
    const SyntaxCheckResult check = CheckSyntax(doc.Lines, 2, prompter);
    v.checkLog = check.errorLog.join("\n") + "\n";
    v.checkOk = check.ok;
    return v;
}

}  // namespace

// The example files are what Save writes for the example programs. To write them again:
// KELVANTA_WRITE_EXAMPLES=1 cli_tests --gtest_filter='*Examples*'
TEST(CliExamples, FilesAreWhatSaveWrites)
{
    QTemporaryDir dir;
    // With the variable set, Save writes over the stored file, so the byte comparison then passes
    // trivially; otherwise it writes into a temporary directory.
    const bool rewrite = qEnvironmentVariableIsSet("KELVANTA_WRITE_EXAMPLES");
    for (const Example& e : examples) {
        SCOPED_TRACE(e.file);
        ScriptedPrompter prompter;
        ProgramDocument doc(prompter);
        e.build(doc);
        const Settings s = toolSettings(Edition::Linear, 0, 0);
        const QString stored = examplesDir() + "/" + e.file;
        doc.FileName = rewrite ? stored : dir.filePath(e.file);
        ASSERT_TRUE(Save(doc, s, prompter));
        EXPECT_EQ(bytesOf(doc.FileName), bytesOf(stored));
        // Saving an example must not show any message.
        EXPECT_TRUE(prompter.messages.isEmpty());
    }
}

TEST(Cli, GivesExactlyWhatTheToolGivesForTheExamples)
{
    struct Options {
        QStringList args;
        Edition edition;
        int bore;
        int distanceUnit;
    };
    // Each variant pairs CLI options with the settings they should mean: "--bore 1 --units mm"
    // gives Linear, bore 1 and distance unit 1, and the "=" forms must be accepted too.
    const Options variants[] = {
        {{}, Edition::Linear, 0, 0},
        {{"--bore", "1", "--units", "mm"}, Edition::Linear, 1, 1},
        {{"--edition=rotary", "--bore=3"}, Edition::Rotary, 3, 0},
    };
    for (const Example& e : examples) {
        const QString file = examplesDir() + "/" + e.file;
        for (const Options& o : variants) {
            SCOPED_TRACE(QString(e.file + (" " + o.args.join(' '))).toStdString());
            const ToolView tool = toolView(file, toolSettings(o.edition, o.bore, o.distanceUnit));

            const CliRun source = runTool(QStringList{"source", file} << o.args);
            EXPECT_EQ(source.code, 0);
            // The tool's text separates lines with '\r'. Plain source output uses '\n', while
            // --raw must give the tool's text unchanged as Latin-1 bytes.
            EXPECT_EQ(QString::fromLatin1(source.out), QString(tool.text).replace('\r', '\n'));
            const CliRun raw = runTool(QStringList{"source", "--raw", file} << o.args);
            EXPECT_EQ(raw.out, tool.text.toLatin1());

            const CliRun describe = runTool(QStringList{"describe", file} << o.args);
            EXPECT_EQ(describe.code, 0);
            EXPECT_EQ(QString::fromUtf8(describe.out), tool.descriptions);

            const CliRun check = runTool(QStringList{"check", file} << o.args);
            EXPECT_EQ(QString::fromUtf8(check.out), tool.checkLog);
            EXPECT_EQ(check.code, tool.checkOk ? 0 : 1);
            // None of the three commands may write anything to error output for the examples.
            EXPECT_TRUE(source.err.isEmpty() && describe.err.isEmpty() && check.err.isEmpty());
        }
    }
    // The saved file is the download text plus the line end of the file.
    const QString file = examplesDir() + "/pick_and_place.prg";
    // The stored file ends in "\r\n" after the raw text, so the two together must equal the file's
    // bytes.
    EXPECT_EQ(runTool({"source", "--raw", file}).out + "\r\n", bytesOf(file));
}

TEST(Cli, ExampleTextsAndSentences)
{
    const QString file = examplesDir() + "/pick_and_place.prg";
    const CliRun source = runTool({"source", file});
    // In these literals "\\0" is a backslash followed by a zero as printed, not a NUL byte.
    EXPECT_TRUE(source.out.startsWith("NOPick and place cell, 10 parts a batch\\0\nSL1\nSP56B\nHM0\n"));
    EXPECT_TRUE(source.out.endsWith("FI00000007\\0005\nST\nEN\n"));
    const CliRun describe = runTool({"describe", file});
    EXPECT_TRUE(describe.out.startsWith("1.  Pick and place cell, 10 parts a batch\n")) << describe.out.toStdString();
    // 15 line ends means 15 described rows.
    EXPECT_EQ(describe.out.count('\n'), 15);
}

TEST(Cli, CheckReportsErrorsWithExitCode1)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("loop.prg");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Rows end in '\r' and the file ends in "\r\r\n". The expected log reports row 2 as an End
    // Loop with no Begin Loop and one Begin Loop left open, and any error gives exit code 1.
    f.write("ST\rRE0\rRP3\rEN\r\r\n");
    f.close();
    const CliRun check = runTool({"check", file});
    EXPECT_EQ(check.code, 1);
    EXPECT_EQ(check.out, "Line 2 has an End Loop, without a corresponding Begin Loop.\n"
                         "There is 1 Begin Loop command without a corresponding End Loop.\n");
    const CliRun clean = runTool({"check", examplesDir() + "/variables_and_call.prg"});
    EXPECT_EQ(clean.code, 0);
    EXPECT_EQ(clean.out, "No errors found.\n");
}

TEST(Cli, UnknownCommandIsAnsweredFromTheCommandLine)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("odd.prg");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Row 2 holds a command the tool does not recognise.
    f.write("ST\rZZ1\rWT64\rEN\r\r\n");
    f.close();

    const CliRun no = runTool({"source", file});
    // Without --yes, keeping the unrecognised row is refused, so the run stops with exit code 2
    // and nothing on standard output.
    EXPECT_EQ(no.code, 2);
    EXPECT_TRUE(no.out.isEmpty());
    EXPECT_TRUE(no.err.contains("Unrecognized command in program line #2")) << no.err.toStdString();
    EXPECT_TRUE(no.err.contains("stopped"));

    // Kept with --yes: generation asks again and leaves the row out.
    const CliRun yes = runTool({"source", "--yes", file});
    EXPECT_EQ(yes.code, 0);
    EXPECT_EQ(yes.out, "ST\nWT64\nEN\n");
    // Exactly two warnings: one when the file is read and one while generating.
    EXPECT_EQ(yes.err.count("Unrecognized command in program line #2"), 2);
    const CliRun describe = runTool({"describe", file, "--yes"});
    // describe keeps the unrecognised row and names it, where source leaves it out; options may
    // also follow the file name.
    EXPECT_EQ(describe.out, "1.  Stop\n2.  Unknown command !\n3.  Wait for 100 msec\n");
}

TEST(Cli, FailuresExitWith2AndSayWhy)
{
    QTemporaryDir dir;
    const QString example = examplesDir() + "/pick_and_place.prg";
    const QString empty = dir.filePath("empty.prg");
    // The file is created empty and closed when the temporary QFile is destroyed.
    QFile(empty).open(QIODevice::WriteOnly);
    struct Case {
        QStringList args;
        const char* says;
    };
    // Each case must exit with 2, print nothing on standard output and give its reason on error
    // output. The bore limit depends on the edition (0 or 1 for linear, 0 to 4 for rotary), and
    // --raw is accepted by source only.
    const Case cases[] = {
        {{}, "Usage: kelvanta-cli"},
        {{"print", example}, "unknown command \"print\""},
        {{"source"}, "no program file given"},
        {{"source", example, example}, "only one program file"},
        {{"describe", "--bore", "2", example}, "--bore must be 0 or 1"},
        {{"describe", "--edition", "rotary", "--bore", "5", example}, "--bore must be 0 to 4"},
        {{"describe", "--units", "furlong", example}, "--units must be one of in|mm"},
        {{"describe", "--speed-unit", "km/h", example}, "--speed-unit must be one of"},
        {{"describe", "--time-unit", "min", example}, "--time-unit must be one of msec|sec"},
        {{"describe", "--edition", "hydraulic", example}, "--edition must be linear or rotary"},
        {{"check", "--bore"}, "option --bore needs a value"},
        {{"check", "--raw", example}, "unknown option --raw"},
        {{"source", dir.filePath("missing.prg")}, "could not be read"},
        {{"source", empty}, "The program contains no data."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliRun r = runTool(c.args);
        EXPECT_EQ(r.code, 2);
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
}

TEST(Cli, HelpOnTheProgramAndEveryCommand)
{
    const CliRun program = runTool({"--help"});
    EXPECT_EQ(program.code, 0);
    for (const kelvanta::cli::Command& c : kelvanta::cli::commands()) {
        SCOPED_TRACE(c.name.toStdString());
        // The program's help lists every command indented by two spaces.
        EXPECT_TRUE(program.out.contains("  " + c.name.toUtf8()));
        const CliRun help = runTool({c.name, "--help"});
        EXPECT_EQ(help.code, 0);
        EXPECT_TRUE(help.out.startsWith("Usage: kelvanta-cli " + c.name.toUtf8()));
        // Commands that read or write programs or recordings, or show positions, take a unit
        // option; the others do not.
        const bool takesUnits = QStringList{"source", "describe", "check", "preview", "download", "upload", "verify", "watch",
                                            "move", "home", "output", "capture", "plot"}
                                    .contains(c.name);
        EXPECT_EQ(help.out.contains("--units"), takesUnits);
        // "help NAME" must print exactly what "NAME --help" prints.
        EXPECT_EQ(runTool({"help", c.name}).out, help.out);
    }
    EXPECT_TRUE(runTool({"source", "--help"}).out.contains("--raw"));
}

TEST(Cli, SpeedAndTimeUnitsShowInTheSentences)
{
    const QString file = examplesDir() + "/pick_and_place.prg";
    const CliRun r = runTool({"describe", file, "--speed-unit", "mm/sec", "--time-unit", "sec"});
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(r.out.contains("mm/sec")) << r.out.toStdString();
    // The leading space and the line end tell the time unit " sec" apart from the "mm/sec" speed
    // unit.
    EXPECT_TRUE(r.out.contains(" sec\n"));
}
