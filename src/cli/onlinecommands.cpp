/*
 * Implements the online commands (ports, status, download, upload, run, stop, send and verify) and
 * their help texts. Each command reads its options with a table built by online(), creates a
 * Session and picks the port; most then run the link check before talking to the controller. The
 * transfer commands share TransferOptions: readTransferOptions parses the location and the program
 * settings, loadProgramFile reads a program file, and uploadInto stops a running program and reads
 * the location back. Every helper returns an optional exit code: a value is returned by the caller
 * at once, and std::nullopt means carry on.
 */
#include "cli/onlinecommands.h"

#include "cli/clioptions.h"
#include "cli/clijson.h"
#include "cli/clisession.h"
#include "link/atomicfile.h"
#include "link/link.h"
#include "link/programtransfer.h"
#include "link/statuspoll.h"
#include "link/variablenames.h"
#include "program/programcompare.h"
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

// "ram" gives the RAM; 0 to 9 a stored program; demo0 to demo2 a demo location.
std::optional<int> parseLocation(const QString& text)
{
    // Trimmed and lowercased first, so " Demo1 " and "RAM" are accepted; an absent --location
    // arrives here as an empty string and selects the RAM.
    const QString t = text.trimmed().toLower();
    if (t.isEmpty() || t == QLatin1String("ram"))
        return RamLocation;
    // A single digit is the stored location itself, 0 to 9.
    if (t.size() == 1 && t.at(0).isDigit())
        return t.toInt();
    // The demo programs follow the stored ones: "demo0" gives 10 and "demo2" gives 12, while
    // "demo3" or "demo12" fall through to nullopt.
    if (t.size() == 5 && t.startsWith(QLatin1String("demo")) && t.at(4) >= QLatin1Char('0') && t.at(4) <= QLatin1Char('2'))
        return 10 + t.at(4).digitValue();
    return std::nullopt;
}

QString locationName(int location)
{
    // RamLocation is compared before the >= 10 test, so the RAM is named correctly whatever its
    // value.
    if (location == RamLocation)
        return QStringLiteral("RAM");
    // Undoes the offset from parseLocation: 12 becomes "Demo Program 2".
    if (location >= 10)
        return QStringLiteral("Demo Program %1").arg(location - 10);
    return QStringLiteral("Program %1").arg(location);
}

// Terminal output wants line feeds where the controller sends carriage returns.
QString terminalText(QString text)
{
    // Pairs are replaced first, so "\r\n" becomes one line feed, not two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// The shared options of the commands here: the port, and --yes/--no for the questions asked.
// With `json`, --json as well.
OptionTable online(QStringList valued = {}, QStringList flags = {}, bool keepUnknown = false, bool json = false)
{
    // Every table built here accepts --yes and --no, whatever the caller passes.
    flags << QStringLiteral("--yes") << QStringLiteral("--no");
    QStringList shared = {QStringLiteral("--port")};
    if (json)
        shared << QStringLiteral("--json");
    return {valued, flags, shared, keepUnknown};
}

// The settings that program numbers are read and written in, from the shared program options
// (edition, bore, units). `rest` must hold nothing else apart from at most one file name.
std::optional<int> programSettings(const QString& command, const QStringList& rest, bool wantsFile,
                                   ProgramOptions& options, Settings& settings, const Streams& io)
{
    QString error;
    // wantsFile is passed through, so the parser decides whether a single file name may remain.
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

// Picks the port and runs the link check: what the commands that talk to a program need.
std::optional<int> openChecked(Session& s, const CommandOptions& o)
{
    // A port that cannot be chosen ends the command before any link check is tried.
    if (const auto stop = s.choosePort(o.port()))
        return stop;
    return s.checkLink();
}

// The options of a command that moves a program to or from a location: the shared ones, the
// location, and the program options its numbers are read in.
struct TransferOptions {
    // The shared options as read, with `rest` holding whatever program options and file name
    // remain.
    CommandOptions given;
    // RAM unless --location names something else.
    int location = RamLocation;
    ProgramOptions program;
    Settings settings;
};

std::optional<int> readTransferOptions(const QString& command, const QString& help, const QStringList& args,
                                       QStringList valued, bool wantsFile, bool json, const Streams& io,
                                       TransferOptions& t)
{
    // keepUnknown is true so that program options such as edition and units stay in `rest` for
    // programSettings to parse after the location.
    valued << QStringLiteral("--location");
    if (const auto stop = readOptions(command, help, args, online(valued, {}, true, json), io, t.given))
        return stop;
    const QString text = t.given.value(QStringLiteral("--location"));
    const auto location = parseLocation(text);
    if (!location)
        return usageError(command, QStringLiteral("--location must be 0 to 9, demo0 to demo2 or ram, not \"%1\"").arg(text), io);
    t.location = *location;
    // Only reached with a valid location; the program options are read last.
    return programSettings(command, t.given.rest, wantsFile, t.program, t.settings, io);
}

// Loads the program file the options name into `doc`; the exit code when it cannot be.
std::optional<int> loadProgramFile(const QString& command, TransferOptions& t, Session& s, ProgramDocument& doc)
{
    InitVariableNames();
    // The file name is set before OpenProgram, which reads the document's FileName.
    doc.FileName = t.program.file;
    // Only the Loaded status counts; any other result gives ExitFailure with the file's name.
    if (OpenProgram(doc, t.settings, s.prompter).status == LoadResult::Loaded)
        return std::nullopt;
    s.io.error(QStringLiteral("kelvanta-cli %1: %2 could not be loaded\n").arg(command, t.program.file));
    return ExitFailure;
}

// Stops a running program and reads the program at the location into `doc`; the exit code
// when nothing (readable) came back. `title` receives the program's title.
std::optional<int> uploadInto(Session& s, TransferOptions& t, ProgramDocument& doc, QString* title = nullptr)
{
    // A running program is stopped before the upload is asked for.
    StopProgram(s.link());
    const UploadedProgram up = UploadProgram(s.link(), t.location);
    if (!up.ok)
        return s.refused(QStringLiteral("no program came back from %1").arg(locationName(t.location)));
    InitVariableNames();
    // The uploaded text is parsed with the same settings as a file would be, so the two documents
    // compare in the same units.
    if (LoadProgram(doc, up.text, t.settings, s.prompter).status != LoadResult::Loaded)
        return s.refused(QStringLiteral("the program from %1 could not be read").arg(locationName(t.location)));
    // The title is written only after both the upload and the parse succeeded.
    if (title)
        *title = up.title;
    return std::nullopt;
}

QString header(const char* usage, const char* what)
{
    // Every help text starts "Usage: kelvanta-cli …", then the description, then an "Options:"
    // heading that the caller's option lines follow.
    return QStringLiteral("Usage: kelvanta-cli %1\n\n%2\n\nOptions:\n").arg(QLatin1String(usage), QLatin1String(what));
}

// Shared by the commands that accept several ports; send lists its own single --port line instead.
const QString PortHelp = QStringLiteral(
    "  --port PORT              the controller's port: a device path, or sim; given again, the\n"
    "                           command runs on every port at once (not for send)\n"
    "  --ports FILE             the ports, one device path a line (# starts a comment)\n");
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
                          "  --json                   print the list as JSON\n"
                          "  --add PATH               a device the system does not list (a pty); may be repeated\n"
                          "  --no-system              leave out the system's serial ports\n"
                          "  --help                   this help\n");
}

QString statusHelp()
{
    return header("status --port PORT",
                  "Prints ONLINE or OFFLINE, the controller's identity, and its run state as the status\n"
                  "bar shows it: Executing, Halted, Error or Paused.") +
           PortHelp + QStringLiteral("  --json                   print the state as JSON\n  --help                   this help\n");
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
           QStringLiteral("  --port PORT              the controller's port: a device path, or sim\n"
                          "  --help                   this help\n");
}

QString verifyHelp()
{
    return header("verify --port PORT [--location N|ram] [options] FILE",
                  "Reads the program at the location back (stopping a running program, as upload does) and\n"
                  "compares it with the program in FILE row by row. Prints \"same\", or each differing row\n"
                  "as the file's description and the controller's side by side. Exits with 0 when they are\n"
                  "the same, 1 when they differ or the controller did not answer, 2 for bad input.") +
           PortHelp + LocationHelp + QStringLiteral("  --json                   print the comparison as JSON\n") +
           programOptionsHelp();
}

int portsCommand(const QStringList& args, const Streams& io)
{
    CommandOptions o;
    if (const auto stop = readOptionsOnly(QStringLiteral("ports"), portsHelp(), args,
                                          online({QStringLiteral("--add")},
                                                 {QStringLiteral("--scan"), QStringLiteral("--no-system")}, false, true),
                                          io, o))
        return *stop;
    Session s(QStringLiteral("ports"), io, o.yes);
    if (!o.has(QStringLiteral("--no-system")))
        s.ports.addSystemPorts();
    s.ports.addSimulated();
    // Each --add path must already exist; the first missing one gives a usage error before
    // anything is listed or scanned.
    for (const QString& path : o.values.value(QStringLiteral("--add"))) {
        if (!QFileInfo::exists(path))
            return s.usage(QStringLiteral("there is no device %1").arg(path));
        s.ports.addDevice(path);
    }
    Link link(s.ports, s.clock, s.prompter);
    QList<int> entries;
    // Entry 0 of the port list is left out of both the listing and the scan; entries holds the
    // indices from 1 onwards.
    for (int i = 1; i < s.ports.count(); ++i)
        entries << i;
    const bool scan = o.has(QStringLiteral("--scan"));
    QList<Link::ProbeResult> results;
    if (scan)
        results = link.probeAll(entries, true, false);
    bool anyAnswered = false;
    QJsonArray listed;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const PortEntry& e = s.ports.entry(entries[i]);
        // The simulated entry is shown as "sim", the same word --port takes for it.
        const QString name = e.kind == PortEntry::Kind::Simulated ? QStringLiteral("sim") : e.device;
        QString line = name;
        QJsonObject port{{QStringLiteral("port"), name}, {QStringLiteral("label"), e.label}};
        // The label is added only when it differs from the name, so a device whose label is its
        // path shows once.
        if (e.label != line)
            line += QStringLiteral("  ") + e.label;
        if (scan) {
            const Link::ProbeResult& r = results[i];
            anyAnswered = anyAnswered || r.answered;
            line += r.answered ? QStringLiteral("  answers: ") + r.identity : QStringLiteral("  no answer");
            port[QStringLiteral("answers")] = r.answered;
            if (r.answered)
                port[QStringLiteral("identity")] = r.identity;
        }
        // Text is printed line by line; JSON is collected and printed once after the loop.
        if (!o.json)
            io.print(line + QLatin1Char('\n'));
        listed.append(port);
    }
    if (o.json)
        printJson(io, {{QStringLiteral("ports"), listed}});
    // The list has already been printed; only a scan in which no port answered turns the result
    // into a failure, and without --scan the exit is always ExitOk.
    if (scan && !anyAnswered)
        return s.refused(QStringLiteral("no controller answered on any port"));
    return ExitOk;
}

int statusCommand(const QStringList& args, const Streams& io)
{
    CommandOptions o;
    if (const auto stop = readOptionsOnly(QStringLiteral("status"), statusHelp(), args, online({}, {}, false, true), io, o))
        return *stop;
    Session s(QStringLiteral("status"), io, o.yes);
    // No link check here: the status poll itself decides between ONLINE and OFFLINE.
    if (const auto stop = s.choosePort(o.port()))
        return *stop;
    QJsonObject json{{QStringLiteral("port"), o.port()}};
    const StatusPollResult r = StatusPoll(s.link(), false);
    json[QStringLiteral("online")] = r.online;
    // Offline still prints the JSON object, with "online" false, before the failure exit.
    if (!r.online) {
        if (o.json)
            printJson(io, json);
        else
            io.print(QStringLiteral("OFFLINE\n"));
        return s.refused(s.noAnswerText());
    }
    // The identity is fetched only once the controller has answered.
    s.link().EnsureFirmwareVersion();
    json[QStringLiteral("identity")] = s.link().FirmwareIdentity;
    if (!o.json)
        io.print(QStringLiteral("ONLINE\nIdentity: %1\n").arg(s.link().FirmwareIdentity));
    // Without a readable run state, the JSON has port, online and identity but no "state" key, and
    // the command fails.
    if (!r.stateRead) {
        if (o.json)
            printJson(io, json);
        return s.refused(QStringLiteral("the controller's run state could not be read: %1")
                             .arg(s.link().CommErrorText.isEmpty() ? QStringLiteral("no readable answer")
                                                                   : s.link().CommErrorText));
    }
    // runStateText is trimmed so that neither output carries padding.
    const QString state = runStateText(r.state).trimmed();
    json[QStringLiteral("state")] = state;
    if (o.json)
        printJson(io, json);
    else
        io.print(QStringLiteral("State: %1\n").arg(state));
    return ExitOk;
}

int downloadCommand(const QStringList& args, const Streams& io)
{
    const QString command = QStringLiteral("download");
    TransferOptions t;
    if (const auto stop = readTransferOptions(command, downloadHelp(), args, {}, true, false, io, t))
        return *stop;
    const ProgramOptions& options = t.program;
    Settings& settings = t.settings;
    Session s(command, io, t.given.yes);
    ProgramDocument doc(s.prompter);
    // The file is loaded before the port is opened, so an unreadable file fails without any
    // traffic to the controller.
    if (const auto stop = loadProgramFile(command, t, s, doc))
        return *stop;
    if (const auto stop = openChecked(s, t.given))
        return *stop;

    Link& link = s.link();
    // A program that may be running (its state could not be read) is stopped as well.
    if (ReadProgramRunning(link).value_or(true)) {
        // The reply to "x" is read before the syntax check and the download begin.
        link.SendCommand(QStringLiteral("x"));
        link.ReceiveResponse();
    }
    // A program with syntax errors ends with ExitFindings rather than ExitFailure, after the
    // running program has already been stopped.
    if (!CheckSyntax(doc.Lines, 1, s.prompter).ok) {
        io.error(QStringLiteral("kelvanta-cli %1: The program you are trying to download has errors.\n").arg(command));
        return ExitFindings;
    }
    const GeneratedSource source = GetSourceCode(doc, settings, s.prompter);
    // An empty generated text counts as incomplete, as does source.completed being false.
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
    if (!DownloadProgram(link, source.text, t.location))
        return s.refused(link.AcknowledgementCame() ? QStringLiteral("the program was not downloaded")
                                                    : QStringLiteral("the download was not confirmed"));
    // On success the prompter's last status line is the command's only output.
    io.print(s.prompter.lastStatus() + QLatin1Char('\n'));
    return ExitOk;
}

int uploadCommand(const QStringList& args, const Streams& io)
{
    const QString command = QStringLiteral("upload");
    TransferOptions t;
    if (const auto stop = readTransferOptions(command, uploadHelp(), args, {QStringLiteral("-o"), QStringLiteral("--output")},
                                              false, false, io, t))
        return *stop;
    const CommandOptions& o = t.given;
    // Wrapped in an optional only for the *location uses below; readTransferOptions has always set
    // it by this point.
    const std::optional<int> location = t.location;
    Settings& settings = t.settings;
    Session s(command, io, o.yes);
    if (const auto stop = openChecked(s, o))
        return *stop;
    ProgramDocument doc(s.prompter);
    QString title;
    if (const auto stop = uploadInto(s, t, doc, &title))
        return *stop;
    const GeneratedSource source = GetSourceCode(doc, settings, s.prompter);
    // A completed source is required; empty text is not treated as a failure here, unlike in
    // download.
    if (!source.completed)
        return s.refused(QStringLiteral("the program from %1 could not be written out").arg(locationName(*location)));
    const QByteArray bytes = programFileBytes(source.text);
    const QString output = o.value(QStringLiteral("-o"));
    // Without -o the program file's bytes go to standard output unchanged, with no trailing
    // message.
    if (output.isEmpty()) {
        io.out.write(bytes);
        return ExitOk;
    }
    QString why;
    // writeWholeFile replaces the whole file, and on failure `why` holds the reason that is
    // printed.
    if (!writeWholeFile(output, bytes, &why)) {
        io.error(QStringLiteral("kelvanta-cli %1: cannot write %2: %3\n").arg(command, output, why));
        return ExitFailure;
    }
    // The title read back from the controller is shown in parentheses after the location's name.
    io.print(QStringLiteral("%1 written from %2 (%3)\n").arg(output, locationName(*location), title));
    return ExitOk;
}

int runCommand(const QStringList& args, const Streams& io)
{
    const QString command = QStringLiteral("run");
    CommandOptions o;
    if (const auto stop = readOptionsOnly(command, runHelp(), args, online({QStringLiteral("--location")}), io, o))
        return *stop;
    const auto location = parseLocation(o.value(QStringLiteral("--location")));
    // Demo locations 10 to 12 are rejected for run; RamLocation is exempted from the >= 10 test
    // explicitly, whatever its value.
    if (!location || (*location >= 10 && *location != RamLocation))
        return usageError(command, QStringLiteral("--location must be 0 to 9 or ram, not \"%1\"").arg(o.value(QStringLiteral("--location"))), io);
    Session s(command, io, o.yes);
    if (const auto stop = openChecked(s, o))
        return *stop;
    // The link's communication error text is the message when the start fails.
    if (!RunProgram(s.link(), *location))
        return s.refused(s.link().CommErrorText);
    io.print(QStringLiteral("Running %1\n").arg(locationName(*location)));
    return ExitOk;
}

int stopCommand(const QStringList& args, const Streams& io)
{
    CommandOptions o;
    if (const auto stop = readOptionsOnly(QStringLiteral("stop"), stopHelp(), args, online(), io, o))
        return *stop;
    Session s(QStringLiteral("stop"), io, o.yes);
    if (const auto stop = openChecked(s, o))
        return *stop;
    // As with run, any failure is reported with the link's communication error text.
    if (!StopCommand(s.link()))
        return s.refused(s.link().CommErrorText);
    io.print(QStringLiteral("Stopped\n"));
    return ExitOk;
}

int sendCommand(const QStringList& args, const Streams& io)
{
    const QString command = QStringLiteral("send");
    CommandOptions o;
    // readOptions rather than readOptionsOnly, so the free argument remains in `rest` as the TEXT
    // to send.
    if (const auto stop = readOptions(command, sendHelp(), args, online(), io, o))
        return *stop;
    // Exactly one free argument is accepted: zero or two give a usage error.
    if (o.rest.size() != 1)
        return usageError(command, QStringLiteral("give the one command TEXT to send"), io);
    Session s(command, io, o.yes);
    if (const auto stop = s.choosePort(o.port()))
        return *stop;
    Link& link = s.link();
    // send opens the port itself instead of using openChecked, so no link check is sent ahead of
    // TEXT.
    if (!link.OpenPort(link.ComPort))
        return s.refused(QStringLiteral("cannot open %1: %2").arg(s.portName, link.OpenErrorText));
    if (!link.WriteCommand(o.rest.first()))
        return s.refused(link.CommErrorText);
    const QString reply = link.ReadReply();
    // A reply counts only when the raw bytes hold a '>'; anything else is refused with the link's
    // error text, even if some text came back.
    if (!link.LastRawReply.contains('>'))
        return s.refused(link.CommErrorText);
    io.print(terminalText(reply));
    // A line feed is added when the reply does not end in one, so output ends on a fresh line; an
    // empty reply adds nothing.
    if (!reply.isEmpty() && !reply.endsWith(QLatin1Char('\n')) && !reply.endsWith(QLatin1Char('\r')))
        io.print(QStringLiteral("\n"));
    return ExitOk;
}

int verifyCommand(const QStringList& args, const Streams& io)
{
    const QString command = QStringLiteral("verify");
    TransferOptions t;
    if (const auto stop = readTransferOptions(command, verifyHelp(), args, {}, true, true, io, t))
        return *stop;
    const CommandOptions& o = t.given;
    const std::optional<int> location = t.location;
    Settings& settings = t.settings;
    // verify requires --port before anything else is done, checked ahead of loading the file.
    if (o.port().isEmpty())
        return usageError(command, QStringLiteral("--port PORT is required (a device path, or sim)"), io);
    Session s(command, io, o.yes);
    ProgramDocument file(s.prompter);
    // The file is loaded before the port is opened, so a bad file is reported without any traffic
    // to the controller.
    if (const auto stop = loadProgramFile(command, t, s, file))
        return *stop;
    if (const auto stop = openChecked(s, o))
        return *stop;
    ProgramDocument held(s.prompter);
    if (const auto stop = uploadInto(s, t, held))
        return *stop;

    // An empty list means the file and the controller's program match row for row.
    const QList<RowDifference> differences = compareProgramRows(file, held, settings);
    if (o.json) {
        QJsonArray rows;
        for (const RowDifference& d : differences)
            rows.append(QJsonObject{{QStringLiteral("row"), d.row},
                                    {QStringLiteral("file"), d.first.isEmpty() ? QJsonValue() : QJsonValue(d.first.trimmed())},
                                    {QStringLiteral("controller"),
                                     d.second.isEmpty() ? QJsonValue() : QJsonValue(d.second.trimmed())}});
        printJson(io, {{QStringLiteral("port"), o.port()},
                       {QStringLiteral("file"), t.program.file},
                       {QStringLiteral("location"), locationName(*location)},
                       {QStringLiteral("same"), differences.isEmpty()},
                       {QStringLiteral("differences"), rows}});
        // The exit code is the same in both output forms: ExitOk when identical and ExitFindings
        // when rows differ.
        return differences.isEmpty() ? ExitOk : ExitFindings;
    }
    if (differences.isEmpty()) {
        io.print(QStringLiteral("same\n"));
        return ExitOk;
    }
    // Marks the side that has no such row, for example when the controller's program is shorter
    // than the file.
    const QString none = QStringLiteral("(no row)");
    // The header names the columns: the file's path and the location it was compared with.
    io.print(QStringLiteral("Row | %1 | %2\n").arg(t.program.file, locationName(*location)));
    for (const RowDifference& d : differences)
        io.print(QStringLiteral("%1 | %2 | %3\n")
                     .arg(d.row)
                     .arg(d.first.isEmpty() ? none : d.first.trimmed(), d.second.isEmpty() ? none : d.second.trimmed()));
    return ExitFindings;
}

}  // namespace kelvanta::cli
