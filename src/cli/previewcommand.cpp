/*
 * Runs the preview command. Its own options are split from the shared program options, and the
 * settings come from the options or, with --setup, from a setup file. The program is loaded, an
 * input script is read, and the preview runs; then the rows started, the messages, the findings
 * and the cycle time are printed. The trace is written as CSV here, or handed to the picture
 * writer registered through plotdrawing for .png and .svg. previewDrawsAPicture parses the options
 * in the same way, so a caller can tell beforehand whether drawing is needed.
 */
#include "cli/previewcommand.h"

#include "cli/clioptions.h"
#include "cli/cliprompter.h"
#include "cli/plotdrawing.h"
#include "cli/settingscommands.h"
#include "link/atomicfile.h"
#include "link/variablenames.h"
#include "preview/previewrun.h"
#include "program/programdocument.h"
#include "program/programfile.h"

#include <QFileInfo>

namespace kelvanta::cli {

namespace {

// The command name that every usage error of this file reports.
const QString PreviewName = QStringLiteral("preview");
// The byte limit handed to readWholeFile when an input script is read.
constexpr qint64 MaxScriptBytes = 65536;

// The preview's own options with their defaults: 60 s of program time, start at row 1, and no
// script, setup file or output named.
struct PreviewArgs {
    QString inputs;
    QString setup;
    double untilSeconds = 60;
    QString out;
    int startRow = 1;
    QStringList rest;  // for the shared program options
};

// The suffix test ignores case, so OUT.PNG and out.Svg both count as pictures; a name with no
// suffix does not.
bool isPicture(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == u"png" || suffix == u"svg";
}

// Takes the preview's own options out of args; the rest are the shared program options.
std::optional<PreviewArgs> takePreviewArgs(const QStringList& args, QString& error)
{
    PreviewArgs a;
    ArgumentReader r(args);
    // Each word is checked in turn: a preview option takes its value through takeValue, and any
    // other word is passed on in rest.
    while (!r.atEnd()) {
        OptionWord o = r.next();
        if (o.name == u"--inputs" || o.name == u"--setup" || o.name == u"--until" || o.name == u"-o"
            || o.name == u"--output" || o.name == u"--from") {
            if (!r.takeValue(o, error))
                return std::nullopt;
            bool ok = true;
            if (o.name == u"--inputs")
                a.inputs = o.value;
            else if (o.name == u"--setup")
                a.setup = o.value;
            else if (o.name == u"--until")
                a.untilSeconds = o.value.toDouble(&ok);
            else if (o.name == u"--from")
                a.startRow = o.value.toInt(&ok);
            else
                a.out = o.value;
            if (!ok || a.untilSeconds <= 0 || a.untilSeconds > 3600 || a.startRow < 1 || a.startRow > 100) {
                error = QStringLiteral("bad value \"%1\" for %2").arg(o.value, o.name);
                return std::nullopt;
            }
            continue;
        }
        // Words that are not preview options keep their order, so parseProgramOptions sees them as
        // they were given.
        a.rest << r.word();
    }
    // The output name is checked before anything is loaded: only .csv, .png or .svg in any case is
    // accepted, so trace.txt stops with a usage error.
    if (!a.out.isEmpty() && QFileInfo(a.out).suffix().toLower() != u"csv" && !isPicture(a.out)) {
        error = QStringLiteral("the trace is written as CSV or drawn as PNG or SVG: name a file ending in .csv, .png "
                               "or .svg, not %1").arg(a.out);
        return std::nullopt;
    }
    return a;
}

// Milliseconds as seconds with three decimals: 1500 gives "1.500" and 65 gives "0.065".
QString seconds(qint64 ms) { return QString::number(double(ms) / 1000.0, 'f', 3); }

// Writes a header line and then one line per sample. Outputs and inputs are written in binary,
// padded with zeros to 4 and 7 digits, so outputs 5 becomes 0101 and inputs 3 becomes 0000011;
// speed keeps one decimal.
QByteArray traceCsv(const PreviewResult& r)
{
    QByteArray csv = "time_s,row,commanded_counts,actual_counts,speed_counts_per_s,outputs,inputs\n";
    for (const PreviewSample& s : r.samples) {
        csv += QStringLiteral("%1,%2,%3,%4,%5,%6,%7\n")
                   .arg(seconds(s.timeMs))
                   .arg(s.row)
                   .arg(s.commanded)
                   .arg(s.actual)
                   .arg(QString::number(double(s.speed), 'f', 1))
                   .arg(QString::number(s.outputs, 2).rightJustified(4, u'0'))
                   .arg(QString::number(s.inputs, 2).rightJustified(7, u'0'))
                   .toLatin1();
    }
    return csv;
}

}  // namespace

QString previewHelp()
{
    return QStringLiteral(
               "Usage: kelvanta-cli preview [options] FILE\n\n"
               "Runs the program in FILE on a simulated controller in virtual time (set up from a\n"
               "setup file, or with its power-on settings: a 1 in. bore with a 10 in. stroke) and\n"
               "prints the rows in the order they started with their times, then the findings and the\n"
               "time of one pass. Exits with 0 when there are no findings, 1 when there are, 2 for bad\n"
               "input.\n\n"
               "Options:\n"
               "  --inputs SCRIPT          the input script (default: FILE's NAME.preview.txt when it exists)\n"
               "  --setup FILE.stp         sets the controller up with the settings of a setup file (for\n"
               "                           the --bore given), as a download of it would\n"
               "  --until S                the time limit in seconds of program time (default 60)\n"
               "  --from ROW               the row to start at (default 1)\n"
               "  -o, --output OUT.csv     writes the trace: time, row, commanded and actual position,\n"
               "                           speed, outputs 4-1 and inputs 7-1 (1: on, closed)\n"
               "  -o, --output OUT.png|svg draws the trace, 1000 x 700 pixels: position and speed against\n"
               "                           time with the row marks, the outputs and inputs under them\n") +
           programOptionsHelp();
}

// Parses the words as previewCommand does. Words that fail to parse give false rather than an
// error.
bool previewDrawsAPicture(const QStringList& args)
{
    QString error;
    const std::optional<PreviewArgs> a = takePreviewArgs(args, error);
    return a && isPicture(a->out);
}

int previewCommand(const QStringList& args, const Streams& io)
{
    QString error;
    const auto a = takePreviewArgs(args, error);
    if (!a)
        return usageError(PreviewName, error, io);
    const auto options = parseProgramOptions(a->rest, {}, error);
    if (!options)
        return usageError(PreviewName, error, io);
    // Help is only seen after both parses succeed, so --until 0 --help still ends with a usage
    // error.
    if (options->help) {
        io.print(previewHelp());
        return ExitOk;
    }
    auto settings = settingsFor(*options, error);
    if (!settings)
        return usageError(PreviewName, error, io);
    // A setup file sets the controller up as a download of it would; the program's numbers
    // are still read in the units the options name.
    std::optional<Settings> setup;
    if (!a->setup.isEmpty()) {
        setup = setupFileSettings(a->setup, options->edition, options->bore, error);
        if (!setup)
            return usageError(PreviewName, error, io);
        // The units are copied into the setup before it is assigned over settings; every other
        // field comes from the file.
        setup->DistanceUnit = settings->DistanceUnit;
        setup->SpeedUnit = settings->SpeedUnit;
        setup->TimeUnit = settings->TimeUnit;
        *settings = *setup;
    }
    InitVariableNames();
    CliPrompter prompter(io.err, options->yes);
    ProgramDocument doc(prompter);
    doc.FileName = options->file;
    // Unlike openProgram in programcommands, only Loaded goes on here; any other status ends with
    // ExitFailure.
    const LoadResult loaded = OpenProgram(doc, *settings, prompter);
    if (loaded.status != LoadResult::Loaded) {
        io.error(QStringLiteral("kelvanta-cli preview: %1 could not be loaded\n").arg(options->file));
        return ExitFailure;
    }

    // The script named, or the one kept beside the program.
    PreviewOptions run;
    // A script named with --inputs must be readable. The one beside the program is read only when
    // it exists, so its absence is not an error.
    const QString scriptPath = !a->inputs.isEmpty() ? a->inputs : inputScriptPath(options->file);
    if (!a->inputs.isEmpty() || QFileInfo::exists(scriptPath)) {
        QString why;
        const auto bytes = readWholeFile(scriptPath, MaxScriptBytes, QStringLiteral("an input script"), &why);
        // A script that readWholeFile rejects is a usage error. A script that parses with errors
        // is a failure, and each error is printed with the script's path.
        if (!bytes)
            return usageError(PreviewName, why, io);
        const ScriptParse script = parseInputScript(QString::fromUtf8(*bytes));
        if (!script.ok()) {
            for (const QString& e : script.errors)
                io.error(QStringLiteral("kelvanta-cli preview: %1: %2\n").arg(scriptPath, e));
            return ExitFailure;
        }
        run.script = script.script;
    }
    const auto program = previewProgram(doc.Lines, *settings, prompter);
    if (!program) {
        io.error(QStringLiteral("kelvanta-cli preview: the program text of %1 was not completed\n").arg(options->file));
        return ExitFailure;
    }
    // run.settings holds the setup file's settings, or stays empty without --setup. The program
    // text above was built from *settings in both cases.
    run.settings = setup;
    run.startRow = a->startRow;
    // Seconds are rounded to whole milliseconds: --until 2.5 gives 2500.
    run.untilMs = qRound64(a->untilSeconds * 1000.0);
    const PreviewResult r = runPreview(*program, run);

    io.print(QStringLiteral("Rows in the order they started (s, row):\n"));
    // Each time is right-aligned in nine characters, so row 3 at 1.5 s prints as "    1.500  3".
    for (const RowStart& s : r.rowsRun)
        io.print(QStringLiteral("%1  %2\n").arg(seconds(s.timeMs), 9).arg(s.row));
    if (r.rowsRunCut)
        io.print(QStringLiteral("(the first %1 row starts only)\n").arg(PreviewResult::MaxRowsRun));
    for (const PreviewMessage& m : r.messages)
        io.print(QStringLiteral("%1  row %2 shows \"%3\"%4\n")
                     .arg(seconds(m.timeMs), 9)
                     .arg(m.row)
                     .arg(m.text, m.prompt ? QStringLiteral(" and asks for a value") : QString()));
    io.print(QStringLiteral("Run: %1.\n").arg(endText(r)));
    io.print(r.findings.isEmpty() ? QStringLiteral("No findings.\n") : QStringLiteral("Findings:\n"));
    for (const PreviewFinding& f : r.findings)
        io.print((f.timeMs >= 0 ? QStringLiteral("%1 s: ").arg(seconds(f.timeMs)) : QString()) + f.text + u'\n');
    io.print(r.cycleMs >= 0 ? QStringLiteral("Cycle time: %1 s\n").arg(seconds(r.cycleMs))
                            : QStringLiteral("Cycle time: not known (no pass ended)\n"));
    if (!a->out.isEmpty()) {
        QString why;
        // takePreviewArgs has already limited the suffix to csv, png or svg, so anything that is
        // not csv here is a picture.
        const bool csv = QFileInfo(a->out).suffix().compare(u"csv", Qt::CaseInsensitive) == 0;
        const PreviewPictureWriter draw = previewPictureWriter();
        // When no picture writer was registered, a .png or .svg output fails only after the report
        // has been printed; CSV needs no writer.
        if (!csv && !draw) {
            io.error(QStringLiteral("kelvanta-cli preview: this program draws no pictures; kelvanta-cli preview does\n"));
            return ExitFailure;
        }
        if (csv ? !writeWholeFile(a->out, traceCsv(r), &why) : !draw(a->out, r, *settings, why)) {
            io.error(QStringLiteral("kelvanta-cli preview: cannot write %1: %2\n").arg(a->out, why));
            return ExitFailure;
        }
    }
    // A write failure above takes precedence. Otherwise any finding gives ExitFindings, even when
    // the trace was written.
    return r.findings.isEmpty() ? ExitOk : ExitFindings;
}

}  // namespace kelvanta::cli
