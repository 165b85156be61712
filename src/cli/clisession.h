#pragma once
// What every command that talks to a controller shares: one reader for the options they have in
// common (the port, the edition and units, the time-out, the output format, the answer to the
// questions asked) and one session on the port (clock, prompter, port list, link), with the
// link check, the bore and the stroke read once. A command is its own options and its work.

#include "cli/clicommand.h"
#include "cli/cliprompter.h"
#include "link/clock.h"
#include "link/link.h"
#include "link/portlist.h"
#include "setup/settings.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace kelvanta::cli {

// The options a command takes besides the shared ones it names.
struct OptionTable {
    QStringList valued;  // its own options with a value ("-o", "--to")
    QStringList flags;   // its own flags ("--scan")
    // Which shared options it takes: "--port", "--edition", "--units", "--timeout", "--json".
    // --help and --yes/--no are taken by every command.
    QStringList shared;
    // Options it does not know are left in `rest` (for the program options read after), rather
    // than refused.
    bool keepUnknown = false;
};

// A command line as the shared reader leaves it.
struct CommandOptions {
    QStringList ports;  // every --port, then the device paths of --ports FILE
    QString edition;    // --edition as given; empty: linear
    QString units;      // --units as given; empty: the edition's first
    int timeoutMs = 30000;
    bool json = false;
    bool yes = false;
    bool help = false;
    // The command's own valued options ("--output" kept as "-o"), each value given in order.
    QMap<QString, QStringList> values;
    QStringList flags;              // the command's own flags that were given
    QStringList rest;               // the other words, in order

    QString port() const { return ports.value(0); }
    // The value given last.
    QString value(const QString& name, const QString& fallback = {}) const
    {
        return values.contains(name) ? values.value(name).constLast() : fallback;
    }
    bool has(const QString& flag) const { return flags.contains(flag); }
    bool given(const QString& name) const { return values.contains(name); }
};

// Reads a command's words. Gives the exit code to stop with: 0 after printing `help` for
// --help, 2 for a bad option (the message written); nothing when the command is to run.
std::optional<int> readOptions(const QString& command, const QString& help, const QStringList& args,
                               const OptionTable& table, const Streams& io, CommandOptions& options);

// As readOptions, for a command that takes no arguments besides its options.
std::optional<int> readOptionsOnly(const QString& command, const QString& help, const QStringList& args,
                                   const OptionTable& table, const Streams& io, CommandOptions& options);

// The device paths of a ports file: one a line, blank lines and "#" comments left out.
std::optional<QStringList> readPortsFile(const QString& path, QString& error);

// A prompter that also keeps the status messages, so that a command can print what the tool
// would show in its status bar.
class SessionPrompter : public CliPrompter {
public:
    using CliPrompter::CliPrompter;
    void status(const QString& text, StatusKind kind) override
    {
        statuses << text;
        CliPrompter::status(text, kind);
    }
    QString lastStatus() const { return statuses.value(statuses.size() - 1); }
    QStringList statuses;
};

// One controller on one port, for the length of a command.
class Session {
public:
    Session(const QString& command, const Streams& io, bool yes = false);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Picks the port: "sim" (the built-in simulated controller, of the edition) or a device path
    // that exists. A device that is not there is a controller failure (1), or with
    // `goneIsUsage` a wrong command line (2). Gives the exit code to stop with.
    std::optional<int> choosePort(const QString& port, Edition edition = Edition::Linear, bool goneIsUsage = false);
    // Opens the port and runs the link check; its reply (the stroke) is kept.
    std::optional<int> checkLink();
    // choosePort, checkLink, then the controller's bore ("db") and the settings in the units
    // given: what the commands that show or send positions need.
    std::optional<int> connectWithSettings(const CommandOptions& options, bool goneIsUsage = true);
    // The stroke (from the link check's reply) and the software limits ("dm") into `settings`.
    std::optional<int> readStrokeAndLimits();

    // Why the link check failed: the port would not open (and why), or the controller was silent.
    QString noAnswerText() const;

    // "kelvanta-cli COMMAND: WHY" and exit 1 (a controller refusal or silence).
    int refused(const QString& why) const;
    // "kelvanta-cli COMMAND: WHY", where the help is, and exit 2.
    int usage(const QString& why) const;

    Link& link() { return *m_link; }
    const QString command;
    const Streams& io;
    SystemClock clock;
    SessionPrompter prompter;
    PortList ports;
    QString portName;
    Settings settings;  // after connectWithSettings: the bore read, the units chosen
    Edition edition = Edition::Linear;

private:
    std::unique_ptr<Link> m_link;
    int m_entry = 0;
    QString m_strokeReply;
};

}  // namespace kelvanta::cli
