/*
 * Implements source, describe and check, which share one loading path. openProgram parses the
 * options, builds the settings and opens the file into a LoadedProgram, which owns the prompter
 * and the document. Each command then works on that document: it generates the controller text,
 * describes rows 1 to lastUsedRow, or runs the syntax check with the warnings. The result is
 * printed as text or JSON.
 */
#include "cli/programcommands.h"

#include "cli/clioptions.h"
#include "cli/clijson.h"
#include "cli/cliprompter.h"
#include "link/variablenames.h"
#include "program/linedescription.h"
#include "program/programdocument.h"
#include "program/programfile.h"
#include "program/sourcegenerator.h"
#include "program/syntaxcheck.h"
#include "program/syntaxwarnings.h"

#include <memory>

namespace kelvanta::cli {

namespace {

// A program file loaded the way the tool opens it, with the settings it is read in.
struct LoadedProgram {
    // The options and settings are copies, and the prompter and document are owned here. The
    // document is built with a reference to the prompter and is declared after it, so it is
    // destroyed first.
    ProgramOptions options;
    Settings settings;
    std::unique_ptr<CliPrompter> prompter;
    std::unique_ptr<ProgramDocument> doc;
};

// Parses the options and opens the file. Gives the exit code to stop with, or nothing when
// the program is loaded (or when help was printed, then `helped` is set).
std::optional<int> openProgram(const QString& command, const QString& help, const QStringList& args,
                               const QStringList& flags, const Streams& io, LoadedProgram& p)
{
    QString error;
    const auto options = parseProgramOptions(args, flags, error);
    if (!options)
        return usageError(command, error, io);
    // Help is returned as ExitOk, so the caller stops with it like any other exit code.
    if (options->help) {
        io.print(help);
        return ExitOk;
    }
    const auto settings = settingsFor(*options, error);
    if (!settings)
        return usageError(command, error, io);
    p.options = *options;
    p.settings = *settings;
    InitVariableNames();

    // The prompter must exist before the document, which keeps a reference to it.
    p.prompter = std::make_unique<CliPrompter>(io.err, options->yes);
    p.doc = std::make_unique<ProgramDocument>(*p.prompter);
    p.doc->FileName = options->file;
    const LoadResult result = OpenProgram(*p.doc, p.settings, *p.prompter);
    // Only Refused and Stopped end the command here, each with its own message. Every other status
    // returns nothing, and the caller goes on.
    if (result.status == LoadResult::Refused) {
        io.error(QStringLiteral("kelvanta-cli %1: %2 could not be loaded\n").arg(command, options->file));
        return ExitFailure;
    }
    if (result.status == LoadResult::Stopped) {
        io.error(QStringLiteral("kelvanta-cli %1: loading of %2 was stopped\n").arg(command, options->file));
        return ExitFailure;
    }
    return std::nullopt;
}

// Builds the common help heading. For example, header("source [options] FILE", ...) begins "Usage:
// kelvanta-cli source [options] FILE", followed by the description and "Options:".
QString header(const char* usage, const char* what)
{
    return QStringLiteral("Usage: kelvanta-cli %1\n\n%2\n\nOptions:\n").arg(QLatin1String(usage), QLatin1String(what));
}

}  // namespace

// Each help adds the line for its own flag and then the shared program options.
QString sourceHelp()
{
    return header("source [options] FILE",
                  "Prints the controller text that the program in FILE generates, one controller line per\n"
                  "output line. With --raw, writes the exact bytes a download sends: lines separated by\n"
                  "carriage returns, ending with \"EN\" and a carriage return.") +
           QStringLiteral("  --raw                    the bytes a download sends\n") + programOptionsHelp();
}

QString describeHelp()
{
    return header("describe [options] FILE",
                  "Prints one line per program row, from row 1 to the last row that holds a command: the\n"
                  "row number, \". \" and the row's description as the program window shows it.") +
           QStringLiteral("  --json                   print the rows as JSON\n") + programOptionsHelp();
}

QString checkHelp()
{
    return header("check [options] FILE",
                  "Checks the program in FILE as the \"Check Syntax\" command does and prints its error\n"
                  "log, one entry per line. Exits with 0 when no errors were found and 1 otherwise.") +
           QStringLiteral("  --json                   print the errors and warnings as JSON\n") + programOptionsHelp();
}

int sourceCommand(const QStringList& args, const Streams& io)
{
    LoadedProgram p;
    // --raw is the one extra flag this command allows. Any stop value, including ExitOk after
    // help, is returned at once.
    if (const auto stop = openProgram(QStringLiteral("source"), sourceHelp(), args, {QStringLiteral("--raw")}, io, p))
        return *stop;
    const GeneratedSource source = GetSourceCode(*p.doc, p.settings, *p.prompter);
    if (!source.completed) {
        io.error(QStringLiteral("kelvanta-cli source: the program text of %1 was not completed\n").arg(p.options.file));
        return ExitFailure;
    }
    if (p.options.flags.contains(QStringLiteral("--raw"))) {
        // Raw output goes out as Latin-1 bytes without print, so the text's own separators are
        // written unchanged.
        io.out.write(source.text.toLatin1());
        return ExitOk;
    }
    // controllerLines splits the text, and each line is printed with a newline.
    for (const QString& line : controllerLines(source.text))
        io.print(line + QLatin1Char('\n'));
    return ExitOk;
}

int describeCommand(const QStringList& args, const Streams& io)
{
    LoadedProgram p;
    if (const auto stop = openProgram(QStringLiteral("describe"), describeHelp(), args, {QStringLiteral("--json")}, io, p))
        return *stop;
    // Lines is indexed by row number from 1. When lastUsedRow is 0, both forms print no rows.
    const int last = p.doc->lastUsedRow();
    if (p.options.flags.contains(QStringLiteral("--json"))) {
        QJsonArray rows;
        // The JSON form trims each description; the text form prints it untrimmed.
        for (int row = 1; row <= last; ++row)
            rows.append(QJsonObject{{QStringLiteral("row"), row},
                                    {QStringLiteral("command"), p.doc->Lines[row].command},
                                    {QStringLiteral("description"), GetLineDescription(p.doc->Lines[row], p.settings).trimmed()}});
        printJson(io, {{QStringLiteral("file"), p.options.file}, {QStringLiteral("rows"), rows}});
        return ExitOk;
    }
    for (int row = 1; row <= last; ++row)
        io.print(QString::number(row) + QStringLiteral(". ") + GetLineDescription(p.doc->Lines[row], p.settings) +
                 QLatin1Char('\n'));
    return ExitOk;
}

int checkCommand(const QStringList& args, const Streams& io)
{
    LoadedProgram p;
    if (const auto stop = openProgram(QStringLiteral("check"), checkHelp(), args, {QStringLiteral("--json")}, io, p))
        return *stop;
    // The exit code below depends only on result.ok; the warnings never change it.
    const SyntaxCheckResult result = CheckSyntax(p.doc->Lines, 2, *p.prompter);
    if (p.options.flags.contains(QStringLiteral("--json"))) {
        printJson(io, {{QStringLiteral("file"), p.options.file},
                       {QStringLiteral("ok"), result.ok},
                       // A clean check logs "No errors found.": no error.
                       {QStringLiteral("errors"), QJsonArray::fromStringList(result.ok ? QStringList() : result.errorLog)},
                       {QStringLiteral("warnings"), QJsonArray::fromStringList(syntaxWarnings(p.doc->Lines, p.settings))}});
        return result.ok ? ExitOk : ExitFindings;
    }
    // The text form prints errorLog whether or not the check passed.
    for (const QString& entry : result.errorLog)
        io.print(entry + QLatin1Char('\n'));
    // Warnings follow the errors; they do not change the exit code.
    for (const QString& warning : syntaxWarnings(p.doc->Lines, p.settings))
        io.print(warning + QLatin1Char('\n'));
    return result.ok ? ExitOk : ExitFindings;
}

}  // namespace kelvanta::cli
