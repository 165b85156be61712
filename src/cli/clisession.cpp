/*
 * Reads the options shared by the commands that talk to a controller and holds one connection for
 * such a command. readOptions sorts the words into a CommandOptions. A Session then picks the port
 * (a device or the simulated controller), checks the link, asks for the bore and builds the
 * Settings. readStrokeAndLimits needs checkLink to have run first because it uses the link-check
 * reply. A returned exit code means the command stops with it; nothing means carry on.
 */
#include "cli/clisession.h"

#include "cli/clioptions.h"
#include "setup/motionspan.h"
#include "sim/simulatedport.h"

#include <QFile>
#include <QFileInfo>

namespace kelvanta::cli {

std::optional<QStringList> readPortsFile(const QString& path, QString& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        error = QStringLiteral("cannot read the ports file %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    QStringList ports;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        QString line = QString::fromUtf8(raw);
        // Everything from "#" on is a comment: "/dev/ttyUSB0  # left rig" gives "/dev/ttyUSB0",
        // and blank lines are dropped.
        if (const auto hash = line.indexOf(QLatin1Char('#')); hash >= 0)
            line.truncate(hash);
        line = line.trimmed();
        if (!line.isEmpty())
            ports << line;
    }
    if (ports.isEmpty()) {
        error = QStringLiteral("the ports file %1 names no port").arg(path);
        return std::nullopt;
    }
    return ports;
}

std::optional<int> readOptions(const QString& command, const QString& help, const QStringList& args,
                               const OptionTable& table, const Streams& io, CommandOptions& o)
{
    // Earlier contents are cleared so that nothing from a previous call remains.
    o = CommandOptions{};
    QString error;
    QStringList portFiles;
    bool timeoutGiven = false;
    QString timeoutText;
    ArgumentReader reader(args);
    while (!reader.atEnd()) {
        OptionWord w = reader.next();
        const QString& arg = w.name;
        static const QStringList sharedWithValues = {QStringLiteral("--port"), QStringLiteral("--ports"),
                                                     QStringLiteral("--edition"), QStringLiteral("--units"),
                                                     QStringLiteral("--timeout")};
        // A shared option with a value is honoured only when the command's table lists it as
        // shared; otherwise the name is looked up as a command-specific valued option.
        const bool sharedValued = sharedWithValues.contains(arg) && table.shared.contains(arg);
        if (sharedValued || table.valued.contains(arg)) {
            if (!reader.takeValue(w, error))
                return usageError(command, error, io);
            if (arg == QLatin1String("--port") && sharedValued)
                o.ports << w.value;
            else if (arg == QLatin1String("--ports") && sharedValued)
                portFiles << w.value;
            else if (arg == QLatin1String("--edition") && sharedValued)
                o.edition = w.value;
            else if (arg == QLatin1String("--units") && sharedValued)
                o.units = w.value;
            else if (arg == QLatin1String("--timeout") && sharedValued) {
                timeoutGiven = true;
                timeoutText = w.value;
            } else
                o.values[arg == QLatin1String("--output") ? QStringLiteral("-o") : arg] << w.value;
            continue;
        }
        // Flags, --help and --json only match without "=value"; "--json=1" goes on to the
        // unknown-option check.
        if (!w.hasValue) {
            if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
                o.help = true;
                continue;
            }
            if (arg == QLatin1String("--json") && table.shared.contains(arg)) {
                o.json = true;
                continue;
            }
            if (table.flags.contains(arg)) {
                o.flags << arg;
                if (arg == QLatin1String("--yes") || arg == QLatin1String("--no"))
                    o.yes = arg == QLatin1String("--yes");
                continue;
            }
        }
        // Single-dash words and plain arguments are kept in `rest` as written, "=" part included;
        // unknown double-dash options are refused unless the table keeps them.
        if (!table.keepUnknown && arg.startsWith(QLatin1String("--"))) {
            return usageError(command, QStringLiteral("unknown option %1").arg(arg), io);
        }
        o.rest << reader.word();
    }
    // Help is handled only after every word has been read, so a bad option anywhere on the line
    // still ends in a usage error.
    if (o.help) {
        io.print(help);
        return ExitOk;
    }
    if (timeoutGiven) {
        bool ok = false;
        const double seconds = timeoutText.toDouble(&ok);
        // The accepted range is above 0 up to 3600 seconds; "2.5" gives 2500 ms.
        if (!ok || !(seconds > 0 && seconds <= 3600))  // NaN fails the range too
            return usageError(command, QStringLiteral("--timeout must be a number of seconds from 0 to 3600"), io);
        o.timeoutMs = int(seconds * 1000);
    }
    // Ports from files come after every --port, whatever the order on the command line.
    for (const QString& path : portFiles) {
        const auto listed = readPortsFile(path, error);
        if (!listed)
            return usageError(command, error, io);
        o.ports << *listed;
    }
    return std::nullopt;
}

std::optional<int> readOptionsOnly(const QString& command, const QString& help, const QStringList& args,
                                   const OptionTable& table, const Streams& io, CommandOptions& o)
{
    // Same as readOptions, but also refuses any leftover plain argument, reporting the first.
    if (const auto stop = readOptions(command, help, args, table, io, o))
        return stop;
    if (!o.rest.isEmpty())
        return usageError(command, QStringLiteral("unexpected argument %1").arg(o.rest.first()), io);
    return std::nullopt;
}

Session::Session(const QString& name, const Streams& streams, bool yes)
    : command(name), io(streams), prompter(streams.err, yes)
{
    // The default factory refers to this session's clock; choosePort swaps it for an
    // edition-specific one when "sim" is chosen.
    ports.setSimulatedFactory([this] { return std::make_unique<SimulatedPort>(clock); });
}

std::optional<int> Session::choosePort(const QString& port, Edition chosen, bool goneIsUsage)
{
    if (port.isEmpty())
        return usage(QStringLiteral("--port PORT is required (a device path, or sim)"));
    edition = chosen;
    if (port == QLatin1String("sim") || port == SimulatedPortName) {
        useSimulatedController(ports, clock, edition);
        m_entry = ports.addSimulated();
    } else {
        if (!QFileInfo::exists(port)) {
            const QString why = QStringLiteral("there is no device %1").arg(port);
            // goneIsUsage decides whether a missing device counts as the user's mistake
            // (ExitFailure) or as a refusal (ExitRefused).
            return goneIsUsage ? usage(why) : refused(why);
        }
        m_entry = ports.addDevice(port);
    }
    portName = port;
    // A new Link replaces any earlier one and uses the port entry just added.
    m_link = std::make_unique<Link>(ports, clock, prompter);
    m_link->identityOnConnect = false;  // read by the commands that show or use it
    m_link->ComPort = m_entry;
    return std::nullopt;
}

std::optional<int> Session::checkLink()
{
    m_link->ComPort = m_entry;
    if (!m_link->CheckLink())
        return refused(noAnswerText());
    // The link-check reply is kept for readStrokeAndLimits.
    m_strokeReply = m_link->LinkCheckReply;
    return std::nullopt;
}

std::optional<int> Session::connectWithSettings(const CommandOptions& o, bool goneIsUsage)
{
    if (o.port().isEmpty())
        return usage(QStringLiteral("--port PORT is required (a device path, or sim)"));
    QString error;
    const auto chosen = editionOption(o.edition, o.units, error);
    if (!chosen)
        return usage(error);
    if (const auto stop = choosePort(o.port(), *chosen, goneIsUsage))
        return stop;
    if (const auto stop = checkLink())
        return stop;
    ProgramOptions po;
    po.edition = edition;
    po.units = o.units;
    // If "db" cannot be written, the bore stays 0 and the edition is not checked against the
    // controller.
    if (m_link->WriteCommand(QStringLiteral("db"))) {
        const auto bore = boreFromReply(m_link->ReadReply(), edition, error);
        if (!bore)
            return refused(error);
        po.bore = *bore;
    }
    const auto s = settingsFor(po, error);
    if (!s)
        return usage(error);
    settings = *s;
    return std::nullopt;
}

std::optional<int> Session::readStrokeAndLimits()
{
    if (kelvanta::readStrokeAndLimits(*m_link, settings, m_strokeReply))
        return std::nullopt;
    return refused(QStringLiteral("the controller's stroke and limits could not be read: nothing was moved"));
}

QString Session::noAnswerText() const
{
    if (!m_link->OpenErrorText.isEmpty())
        return QStringLiteral("cannot open %1: %2").arg(portName, m_link->OpenErrorText);
    return QStringLiteral("the controller did not answer the link check on %1").arg(portName);
}

int Session::refused(const QString& why) const
{
    // A blank reason is replaced by a generic one, so the message never ends in an empty error.
    return cli::refused(command,
                        why.trimmed().isEmpty() ? QStringLiteral("the controller did not do what was asked") : why, io);
}

int Session::usage(const QString& why) const
{
    return usageError(command, why, io);
}

}  // namespace kelvanta::cli
