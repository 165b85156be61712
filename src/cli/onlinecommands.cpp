#include "cli/onlinecommands.h"

#include "cli/clioptions.h"
#include "cli/cliprompter.h"
#include "link/atomicfile.h"
#include "link/link.h"
#include "link/programtransfer.h"
#include "link/statuspoll.h"
#include "link/variablenames.h"
#include "program/programdocument.h"
#include "program/programfile.h"
#include "program/sourcegenerator.h"
#include "program/syntaxcheck.h"
#include "program/syntaxwarnings.h"
#include "setup/motionspan.h"
#include "sim/simulatedport.h"

#include <QFileInfo>
#include <memory>
#include <optional>

namespace kelvanta::cli {

namespace {

// The options of the online commands; whatever else is given stays in `rest`.
struct OnlineOptions {
    QString port;
    QString location;
    QString output;
    bool scan = false;
    bool noSystem = false;
    bool help = false;
    bool yes = false;
    QStringList added;
    QStringList rest;
};

std::optional<OnlineOptions> parseOnline(const QStringList& args, const QStringList& valued, const QStringList& flags,
                                         QString& error)
{
    OnlineOptions o;
    ArgumentReader reader(args);
    while (!reader.atEnd()) {
        OptionWord w = reader.next();
        const QString& arg = w.name;
        if (valued.contains(arg)) {
            if (!reader.takeValue(w, error))
                return std::nullopt;
            if (arg == QLatin1String("--port"))
                o.port = w.value;
            else if (arg == QLatin1String("--location"))
                o.location = w.value;
            else if (arg == QLatin1String("-o") || arg == QLatin1String("--output"))
                o.output = w.value;
            else if (arg == QLatin1String("--add"))
                o.added << w.value;
            continue;
        }
        if (flags.contains(arg) && !w.hasValue) {
            if (arg == QLatin1String("--scan"))
                o.scan = true;
            else if (arg == QLatin1String("--no-system"))
                o.noSystem = true;
            else if (arg == QLatin1String("--help") || arg == QLatin1String("-h"))
                o.help = true;
            else if (arg == QLatin1String("--yes"))
                o.yes = true;
            else if (arg == QLatin1String("--no"))
                o.yes = false;
            continue;
        }
        o.rest << reader.word();
    }
    return o;
}

int controllerError(const QString& command, const QString& error, const Streams& io)
{
    const QString why = error.trimmed().isEmpty() ? QStringLiteral("the controller did not do what was asked") : error;
    io.error(QStringLiteral("kelvanta-cli %1: %2\n").arg(command, why));
    return ExitController;
}

// "ram" gives the RAM; 0 to 9 a stored program; demo0 to demo2 a demo location.
std::optional<int> parseLocation(const QString& text)
{
    const QString t = text.trimmed().toLower();
    if (t.isEmpty() || t == QLatin1String("ram"))
        return RamLocation;
    if (t.size() == 1 && t.at(0).isDigit())
        return t.toInt();
    if (t.size() == 5 && t.startsWith(QLatin1String("demo")) && t.at(4) >= QLatin1Char('0') && t.at(4) <= QLatin1Char('2'))
        return 10 + t.at(4).digitValue();
    return std::nullopt;
}

QString locationName(int location)
{
    if (location == RamLocation)
        return QStringLiteral("RAM");
    if (location >= 10)
        return QStringLiteral("Demo Program %1").arg(location - 10);
    return QStringLiteral("Program %1").arg(location);
}

// Terminal output wants line feeds where the controller sends carriage returns.
QString terminalText(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// A prompter that also keeps the status messages, so a command can print what the tool would
// show in its status bar.
class SessionPrompter : public CliPrompter {
public:
    using CliPrompter::CliPrompter;
    void status(const QString& text, StatusKind kind) override
    {
        statuses << text;
        CliPrompter::status(text, kind);
    }
    QStringList statuses;
};

// One controller on one port, for the length of a command.
struct Session {
    explicit Session(const Streams& io, bool yes) : prompter(io.err, yes)
    {
        ports.setSimulatedFactory([this] { return std::make_unique<SimulatedPort>(clock); });
    }
    SystemClock clock;
    SessionPrompter prompter;
    PortList ports;
    std::unique_ptr<Link> link;
    int entry = 0;
    QString portName;

    void start()
    {
        link = std::make_unique<Link>(ports, clock, prompter);
        link->identityOnConnect = false;  // read by the commands that show or use it
    }
};

// Picks the port named by --port: "sim" or a device path that exists. Gives the exit code to
// stop with, or nothing when the session is ready.
std::optional<int> choosePort(const QString& command, const OnlineOptions& o, Session& s, const Streams& io)
{
    if (o.port.isEmpty())
        return usageError(command, QStringLiteral("--port PORT is required (a device path, or sim)"), io);
    if (o.port == QLatin1String("sim") || o.port == SimulatedPortName) {
        s.entry = s.ports.addSimulated();
    } else {
        // A controller whose device has gone is a controller failure, not a wrong command line.
        if (!QFileInfo::exists(o.port))
            return controllerError(command, QStringLiteral("there is no device %1").arg(o.port), io);
        s.entry = s.ports.addDevice(o.port);
    }
    s.portName = o.port;
    s.start();
    s.link->ComPort = s.entry;
    return std::nullopt;
}

// Why the link check failed: the port would not open (and why), or the controller was silent.
QString noAnswerText(const Session& s)
{
    if (!s.link->OpenErrorText.isEmpty())
        return QStringLiteral("cannot open %1: %2").arg(s.portName, s.link->OpenErrorText);
    return QStringLiteral("the controller did not answer the link check on %1").arg(s.portName);
}

// Opens the port and runs the link check.
std::optional<int> connect(const QString& command, Session& s, const Streams& io)
{
    s.link->ComPort = s.entry;
    if (s.link->CheckLink())
        return std::nullopt;
    return controllerError(command, noAnswerText(s), io);
}

// Picks the port and runs the link check: what the commands that talk to a program need.
std::optional<int> openChecked(const QString& command, const OnlineOptions& o, Session& s, const Streams& io)
{
    if (const auto stop = choosePort(command, o, s, io))
        return stop;
    return connect(command, s, io);
}

// The options a command shares, parsed; the exit code when it is to stop (help, errors).
std::optional<int> prepare(const QString& command, const QString& help, const QStringList& args,
                           const QStringList& valued, const QStringList& flags, const Streams& io, OnlineOptions& o)
{
    QString error;
    const auto parsed = parseOnline(args, valued, flags, error);
    if (!parsed)
        return usageError(command, error, io);
    o = *parsed;
    if (o.help) {
        io.print(help);
        return ExitOk;
    }
    return std::nullopt;
}

// As prepare, for a command that takes options only.
std::optional<int> prepareWithoutArguments(const QString& command, const QString& help, const QStringList& args,
                                           const QStringList& valued, const QStringList& flags, const Streams& io,
                                           OnlineOptions& o)
{
    if (const auto stop = prepare(command, help, args, valued, flags, io, o))
        return stop;
    if (!o.rest.isEmpty())
        return usageError(command, QStringLiteral("unexpected argument %1").arg(o.rest.first()), io);
    return std::nullopt;
}

const QStringList CommonFlags = {QStringLiteral("--help"), QStringLiteral("-h"), QStringLiteral("--yes"),
                                 QStringLiteral("--no")};

QStringList withCommon(QStringList flags)
{
    flags << CommonFlags;
    return flags;
}

// The settings that program numbers are read and written in, from the shared program options
// (edition, bore, units). `rest` must hold nothing else apart from at most one file name.
std::optional<int> programSettings(const QString& command, const QStringList& rest, bool wantsFile,
                                   ProgramOptions& options, Settings& settings, const Streams& io)
{
    QString error;
    const auto parsed = parseProgramOptions(rest, {}, error, wantsFile);
    if (!parsed)
        return usageError(command, error, io);
    options = *parsed;
    const auto s = settingsFor(options, error);
    if (!s)
        return usageError(command, error, io);
    settings = *s;
    return std::nullopt;
}

QString header(const char* usage, const char* what)
{
    return QStringLiteral("Usage: kelvanta-cli %1\n\n%2\n\nOptions:\n").arg(QLatin1String(usage), QLatin1String(what));
}

const QString PortHelp = QStringLiteral("  --port PORT              the controller's port: a device path, or sim\n");
const QString LocationHelp = QStringLiteral(
    "  --location N|ram         a stored program 0 to 9, demo0 to demo2, or the RAM (default ram)\n");

}  // namespace

QString portsHelp()
{
    return header("ports [--scan] [--add PATH]... [--no-system]",
                  "Lists the ports a controller can be on: the system's serial ports, the simulated\n"
                  "controller and the device paths given with --add. With --scan, each is tried with the\n"
                  "link check at the same time, and the identity of every controller that answers is\n"
                  "shown. Exits with 1 when a scan finds no controller.") +
           QStringLiteral("  --scan                   try every port\n"
                          "  --add PATH               a device the system does not list (a pty); may be repeated\n"
                          "  --no-system              leave out the system's serial ports\n"
                          "  --help                   this help\n");
}

QString statusHelp()
{
    return header("status --port PORT",
                  "Prints ONLINE or OFFLINE, the controller's identity, and its run state as the status\n"
                  "bar shows it: Executing, Halted, Error or Paused.") +
           PortHelp + QStringLiteral("  --help                   this help\n");
}

QString downloadHelp()
{
    return header("download --port PORT [--location N|ram] [options] FILE",
                  "Checks the program in FILE, stops a running program and downloads the program into the\n"
                  "controller's RAM, then stores it at the location.") +
           PortHelp + LocationHelp + programOptionsHelp();
}

QString uploadHelp()
{
    return header("upload --port PORT [--location N|ram] [-o FILE] [options]",
                  "Stops a running program and reads the program at the location back. Writes it as a\n"
                  "program file to FILE, or prints the program file's text.") +
           PortHelp + LocationHelp +
           QStringLiteral("  -o FILE                  the program file to write (replaced whole)\n") + programOptionsHelp();
}

QString runHelp()
{
    return header("run --port PORT [--location N|ram]", "Starts the program at the location (\"s\", \"j\" N, \"r\").") +
           PortHelp + LocationHelp + QStringLiteral("  --help                   this help\n");
}

QString stopHelp()
{
    return header("stop --port PORT", "Stops the running program (\"q\", \"X\").") + PortHelp +
           QStringLiteral("  --help                   this help\n");
}

QString sendHelp()
{
    return header("send --port PORT TEXT",
                  "Writes TEXT as one command, as the terminal window does (no link check first), and\n"
                  "prints the controller's reply. Exits with 1 when no reply came.") +
           PortHelp + QStringLiteral("  --help                   this help\n");
}

int portsCommand(const QStringList& args, const Streams& io)
{
    const QString command = QStringLiteral("ports");
    OnlineOptions o;
    if (const auto stop = prepareWithoutArguments(command, portsHelp(), args, {QStringLiteral("--add")},
                                                  withCommon({QStringLiteral("--scan"), QStringLiteral("--no-system")}),
                                                  io, o))
        return *stop;
    Session s(io, o.yes);
    if (!o.noSystem)
        s.ports.addSystemPorts();
    s.ports.addSimulated();
    for (const QString& path : o.added) {
        if (!QFileInfo::exists(path))
            return usageError(command, QStringLiteral("there is no device %1").arg(path), io);
        s.ports.addDevice(path);
    }
    s.start();
    QList<int> entries;
    for (int i = 1; i < s.ports.count(); ++i)
        entries << i;
    QList<Link::ProbeResult> results;
    if (o.scan)
        results = s.link->probeAll(entries, true, false);
    bool anyAnswered = false;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const PortEntry& e = s.ports.entry(entries[i]);
        QString line = e.kind == PortEntry::Kind::Simulated ? QStringLiteral("sim") : e.device;
        if (e.label != line)
            line += QStringLiteral("  ") + e.label;
        if (o.scan) {
            const Link::ProbeResult& r = results[i];
            anyAnswered = anyAnswered || r.answered;
            line += r.answered ? QStringLiteral("  answers: ") + r.identity : QStringLiteral("  no answer");
        }
        io.print(line + QLatin1Char('\n'));
    }
    if (o.scan && !anyAnswered)
        return controllerError(command, QStringLiteral("no controller answered on any port"), io);
    return ExitOk;
}

int statusCommand(const QStringList& args, const Streams& io)
{
    const QString command = QStringLiteral("status");
    OnlineOptions o;
    if (const auto stop =
            prepareWithoutArguments(command, statusHelp(), args, {QStringLiteral("--port")}, CommonFlags, io, o))
        return *stop;
    Session s(io, o.yes);
    if (const auto stop = choosePort(command, o, s, io))
        return *stop;
    const StatusPollResult r = StatusPoll(*s.link, false);
    if (!r.online) {
        io.print(QStringLiteral("OFFLINE\n"));
        return controllerError(command, noAnswerText(s), io);
    }
    io.print(QStringLiteral("ONLINE\n"));
    s.link->EnsureFirmwareVersion();
    io.print(QStringLiteral("Identity: %1\n").arg(s.link->FirmwareIdentity));
    if (!r.stateRead)
        return controllerError(command, QStringLiteral("the controller's run state could not be read: %1")
                                            .arg(s.link->CommErrorText.isEmpty() ? QStringLiteral("no readable answer")
                                                                                 : s.link->CommErrorText),
                               io);
    io.print(QStringLiteral("State: %1\n").arg(runStateText(r.state).trimmed()));
    return ExitOk;
}

int downloadCommand(const QStringList& args, const Streams& io)
{
    const QString command = QStringLiteral("download");
    OnlineOptions o;
    if (const auto stop = prepare(command, downloadHelp(), args, {QStringLiteral("--port"), QStringLiteral("--location")},
                                  CommonFlags, io, o))
        return *stop;
    const auto location = parseLocation(o.location);
    if (!location)
        return usageError(command, QStringLiteral("--location must be 0 to 9, demo0 to demo2 or ram, not \"%1\"").arg(o.location), io);
    ProgramOptions options;
    Settings settings;
    if (const auto stop = programSettings(command, o.rest, true, options, settings, io))
        return *stop;

    Session s(io, o.yes);
    InitVariableNames();
    ProgramDocument doc(s.prompter);
    doc.FileName = options.file;
    const LoadResult loaded = OpenProgram(doc, settings, s.prompter);
    if (loaded.status != LoadResult::Loaded) {
        io.error(QStringLiteral("kelvanta-cli %1: %2 could not be loaded\n").arg(command, options.file));
        return ExitFailure;
    }
    if (const auto stop = openChecked(command, o, s, io))
        return *stop;

    Link& link = *s.link;
    // A program that may be running (its state could not be read) is stopped as well.
    if (ReadProgramRunning(link).value_or(true)) {
        link.SendCommand(QStringLiteral("x"));
        link.ReceiveResponse();
    }
    if (!CheckSyntax(doc.Lines, 1, s.prompter).ok) {
        io.error(QStringLiteral("kelvanta-cli %1: The program you are trying to download has errors.\n").arg(command));
        return ExitFindings;
    }
    const GeneratedSource source = GetSourceCode(doc, settings, s.prompter);
    if (!source.completed || source.text.isEmpty()) {
        io.error(QStringLiteral("kelvanta-cli %1: the program text of %2 was not completed\n").arg(command, options.file));
        return ExitFailure;
    }
    // Moves beyond the controller's stroke or software limits are pointed out; they do not
    // stop the download.
    Settings held = settings;
    if (readStrokeAndLimits(link, held))
        for (const QString& warning : syntaxWarnings(doc.Lines, held))
            io.error(warning + QLatin1Char('\n'));
    // The reason has been told; when an answer was missing, the program may be there all the same.
    if (!DownloadProgram(link, source.text, *location))
        return controllerError(command,
                               link.AcknowledgementCame() ? QStringLiteral("the program was not downloaded")
                                                          : QStringLiteral("the download was not confirmed"),
                               io);
    io.print(s.prompter.statuses.value(s.prompter.statuses.size() - 1) + QLatin1Char('\n'));
    return ExitOk;
}

int uploadCommand(const QStringList& args, const Streams& io)
{
    const QString command = QStringLiteral("upload");
    OnlineOptions o;
    if (const auto stop = prepare(command, uploadHelp(), args,
                                  {QStringLiteral("--port"), QStringLiteral("--location"), QStringLiteral("-o"),
                                   QStringLiteral("--output")},
                                  CommonFlags, io, o))
        return *stop;
    const auto location = parseLocation(o.location);
    if (!location)
        return usageError(command, QStringLiteral("--location must be 0 to 9, demo0 to demo2 or ram, not \"%1\"").arg(o.location), io);
    ProgramOptions options;
    Settings settings;
    if (const auto stop = programSettings(command, o.rest, false, options, settings, io))
        return *stop;

    Session s(io, o.yes);
    if (const auto stop = openChecked(command, o, s, io))
        return *stop;
    StopProgram(*s.link);
    const UploadedProgram up = UploadProgram(*s.link, *location);
    if (!up.ok)
        return controllerError(command, QStringLiteral("no program came back from %1").arg(locationName(*location)), io);

    InitVariableNames();
    ProgramDocument doc(s.prompter);
    const LoadResult loaded = LoadProgram(doc, up.text, settings, s.prompter);
    if (loaded.status != LoadResult::Loaded)
        return controllerError(command, QStringLiteral("the program from %1 could not be read").arg(locationName(*location)), io);
    const GeneratedSource source = GetSourceCode(doc, settings, s.prompter);
    if (!source.completed)
        return controllerError(command, QStringLiteral("the program from %1 could not be written out").arg(locationName(*location)), io);
    const QByteArray bytes = programFileBytes(source.text);
    if (o.output.isEmpty()) {
        io.out.write(bytes);
        return ExitOk;
    }
    QString why;
    if (!writeWholeFile(o.output, bytes, &why)) {
        io.error(QStringLiteral("kelvanta-cli %1: cannot write %2: %3\n").arg(command, o.output, why));
        return ExitFailure;
    }
    io.print(QStringLiteral("%1 written from %2 (%3)\n").arg(o.output, locationName(*location), up.title));
    return ExitOk;
}

int runCommand(const QStringList& args, const Streams& io)
{
    const QString command = QStringLiteral("run");
    OnlineOptions o;
    if (const auto stop = prepareWithoutArguments(command, runHelp(), args,
                                                  {QStringLiteral("--port"), QStringLiteral("--location")}, CommonFlags,
                                                  io, o))
        return *stop;
    const auto location = parseLocation(o.location);
    if (!location || (*location >= 10 && *location != RamLocation))
        return usageError(command, QStringLiteral("--location must be 0 to 9 or ram, not \"%1\"").arg(o.location), io);
    Session s(io, o.yes);
    if (const auto stop = openChecked(command, o, s, io))
        return *stop;
    if (!RunProgram(*s.link, *location))
        return controllerError(command, s.link->CommErrorText, io);
    io.print(QStringLiteral("Running %1\n").arg(locationName(*location)));
    return ExitOk;
}

int stopCommand(const QStringList& args, const Streams& io)
{
    const QString command = QStringLiteral("stop");
    OnlineOptions o;
    if (const auto stop =
            prepareWithoutArguments(command, stopHelp(), args, {QStringLiteral("--port")}, CommonFlags, io, o))
        return *stop;
    Session s(io, o.yes);
    if (const auto stop = openChecked(command, o, s, io))
        return *stop;
    if (!StopCommand(*s.link))
        return controllerError(command, s.link->CommErrorText, io);
    io.print(QStringLiteral("Stopped\n"));
    return ExitOk;
}

int sendCommand(const QStringList& args, const Streams& io)
{
    const QString command = QStringLiteral("send");
    OnlineOptions o;
    if (const auto stop = prepare(command, sendHelp(), args, {QStringLiteral("--port")}, CommonFlags, io, o))
        return *stop;
    if (o.rest.size() != 1)
        return usageError(command, QStringLiteral("give the one command TEXT to send"), io);
    Session s(io, o.yes);
    if (const auto stop = choosePort(command, o, s, io))
        return *stop;
    Link& link = *s.link;
    if (!link.OpenPort(s.entry))
        return controllerError(command, QStringLiteral("cannot open %1: %2").arg(s.portName, link.OpenErrorText), io);
    if (!link.WriteCommand(o.rest.first()))
        return controllerError(command, link.CommErrorText, io);
    const QString reply = link.ReadReply();
    if (!link.LastRawReply.contains('>'))
        return controllerError(command, link.CommErrorText, io);
    io.print(terminalText(reply));
    if (!reply.isEmpty() && !reply.endsWith(QLatin1Char('\n')) && !reply.endsWith(QLatin1Char('\r')))
        io.print(QStringLiteral("\n"));
    return ExitOk;
}

}  // namespace kelvanta::cli
