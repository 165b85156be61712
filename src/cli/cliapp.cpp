/*
 * Dispatches the kelvanta-cli command line to one subcommand from a fixed table. runCli handles
 * the program-wide words (help, --version) itself and looks the first word up in the table. It
 * then lets runOnSeveralPorts take the run when that returns a code, and otherwise calls the
 * command's function with the remaining words. Every command writes through the same Streams pair,
 * so runCliOnStandardStreams only binds that pair to the process's standard output and error.
 */
#include "cli/cliapp.h"

#include "cli/displaycommands.h"
#include "cli/daqcommands.h"
#include "cli/onlinecommands.h"
#include "cli/previewcommand.h"
#include "cli/programcommands.h"
#include "cli/settingscommands.h"
#include "cli/severalports.h"

#include <QFile>
#include <cstdio>

namespace kelvanta::cli {

const QList<Command>& commands()
{
    // Built once, on the first call, and kept for the program's life; find hands out pointers into
    // it, and its order is the order programHelp lists.
    static const QList<Command> table = {
        {QStringLiteral("source"), QStringLiteral("print the controller text of a program file"), sourceHelp(),
         &sourceCommand},
        {QStringLiteral("describe"), QStringLiteral("print the rows of a program file as sentences"),
         describeHelp(), &describeCommand},
        {QStringLiteral("check"), QStringLiteral("check the syntax of a program file"), checkHelp(),
         &checkCommand},
        {QStringLiteral("preview"), QStringLiteral("run a program file on a simulated controller in virtual time"),
         previewHelp(), &previewCommand},
        {QStringLiteral("ports"), QStringLiteral("list the serial ports; with --scan, which answer"), portsHelp(),
         &portsCommand},
        {QStringLiteral("status"), QStringLiteral("print the link and run state of the controller"), statusHelp(),
         &statusCommand},
        {QStringLiteral("download"), QStringLiteral("download a program file into the controller"), downloadHelp(),
         &downloadCommand},
        {QStringLiteral("upload"), QStringLiteral("read a program back from the controller"), uploadHelp(),
         &uploadCommand},
        {QStringLiteral("verify"), QStringLiteral("compare a program file with the program in the controller"),
         verifyHelp(), &verifyCommand},
        {QStringLiteral("run"), QStringLiteral("start a program in the controller"), runHelp(), &runCommand},
        {QStringLiteral("stop"), QStringLiteral("stop the running program"), stopHelp(), &stopCommand},
        {QStringLiteral("send"), QStringLiteral("send one command and print the reply"), sendHelp(), &sendCommand},
        {QStringLiteral("watch"), QStringLiteral("print the live positions, inputs and outputs as CSV"), watchHelp(),
         &watchCommand},
        {QStringLiteral("faults"), QStringLiteral("print (or clear) the controller's fault history"), faultsHelp(),
         &faultsCommand},
        {QStringLiteral("move"), QStringLiteral("move the carrier to a position and wait"), moveHelp(), &moveCommand},
        {QStringLiteral("home"), QStringLiteral("home the carrier forward or reverse and wait"), homeHelp(),
         &homeCommand},
        {QStringLiteral("output"), QStringLiteral("switch a general output on or off"), outputHelp(), &outputCommand},
        {QStringLiteral("capture"), QStringLiteral("record a move and write the data file"), captureHelp(),
         &captureCommand},
        {QStringLiteral("plot"), QStringLiteral("draw a data file as PNG, SVG or PDF, or write it as CSV"), plotHelp(),
         &plotCommand},
        {QStringLiteral("settings"), QStringLiteral("show a setup file; download or upload the actuator settings"),
         settingsHelp(), &settingsCommand},
    };
    return table;
}

namespace {

QString programHelp()
{
    QString text = QStringLiteral("Usage: kelvanta-cli COMMAND [options] [arguments]\n\n"
                                  "Tools for Kelvanta controller programs.\n\nCommands:\n");
    for (const Command& c : commands())
        text += QStringLiteral("  %1%2\n").arg(c.name, -10).arg(c.summary);
    text += QStringLiteral("\n'kelvanta-cli COMMAND --help' describes a command and its options;\n"
                           "'kelvanta-cli --version' gives the version.\n");
    return text;
}

const Command* find(const QString& name)
{
    // Linear scan with an exact, case-sensitive name match; the returned pointer stays valid
    // because the table is static.
    for (const Command& c : commands())
        if (c.name == name)
            return &c;
    return nullptr;
}

}  // namespace

int usageError(const QString& command, const QString& error, const Streams& io)
{
    io.error(QStringLiteral("kelvanta-cli %1: %2\nTry 'kelvanta-cli %1 --help'.\n").arg(command, error));
    return ExitFailure;
}

int refused(const QString& command, const QString& error, const Streams& io)
{
    io.error(QStringLiteral("kelvanta-cli %1: %2\n").arg(command, error));
    return ExitRefused;
}

int runCli(const QStringList& args, QIODevice& out, QIODevice& err)
{
    const Streams io{out, err};
    // With no words at all the overall help goes to the error stream and the run counts as failed,
    // unlike a help that was asked for.
    if (args.isEmpty()) {
        io.error(programHelp());
        return ExitFailure;
    }
    const QString& first = args.first();
    if (first == QLatin1String("--help") || first == QLatin1String("-h") || first == QLatin1String("help")) {
        // "help NAME" prints that command's own help; an unknown NAME fails instead of falling
        // back to the overall help.
        if (args.size() > 1) {
            if (const Command* c = find(args[1])) {
                io.print(c->help);
                return ExitOk;
            }
            io.error(QStringLiteral("kelvanta-cli: unknown command \"%1\"\n").arg(args[1]));
            return ExitFailure;
        }
        io.print(programHelp());
        return ExitOk;
    }
    if (first == QLatin1String("--version")) {
        // KELVANTA_VERSION must expand to a string literal for QStringLiteral to accept it.
        io.print(QStringLiteral("kelvanta-cli %1\n").arg(QStringLiteral(KELVANTA_VERSION)));
        return ExitOk;
    }
    const Command* command = find(first);
    if (!command) {
        io.error(QStringLiteral("kelvanta-cli: unknown command \"%1\"\nTry 'kelvanta-cli --help'.\n").arg(first));
        return ExitFailure;
    }
    // A returned code means runOnSeveralPorts ran the command itself; otherwise the command runs
    // once here. Both get the words after the command name.
    if (const auto code = runOnSeveralPorts(command->name, args.mid(1), io))
        return *code;
    return command->run(args.mid(1), io);
}

int runCliOnStandardStreams(const QStringList& args)
{
    QFile out;
    QFile err;
    // The QFile objects wrap the already open stdout and stderr; if either cannot be wrapped, no
    // command runs.
    if (!out.open(stdout, QIODevice::WriteOnly) || !err.open(stderr, QIODevice::WriteOnly))
        return ExitFailure;
    const int code = runCli(args, out, err);
    // Flushing makes sure the buffered text is written before the caller exits with the code.
    out.flush();
    err.flush();
    return code;
}

}  // namespace kelvanta::cli
