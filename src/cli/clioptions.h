#pragma once
// The options every offline program command shares: the actuator, units and edition that the
// program's numbers are read and shown in, and the answer to questions asked while loading.

#include "setup/settings.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace kelvanta {
class Clock;
class PortList;
}  // namespace kelvanta

namespace kelvanta::cli {

// A word of a command line as every command reads it: "--name=value" is split at the "=".
struct OptionWord {
    QString name;   // the word, or its part before "="
    QString value;  // the part after "=", or the next word once taken
    bool hasValue = false;
};

// Reads a command's words in order. An option that takes a value has it after "=" or as the
// next word.
class ArgumentReader {
public:
    explicit ArgumentReader(const QStringList& args) : m_args(args) {}
    bool atEnd() const { return m_next >= m_args.size(); }
    // The next word; an option (a word of more than "-") with "=" in it comes split.
    OptionWord next();
    // The word `next` gave, as it stands.
    const QString& word() const { return m_args[m_next - 1]; }
    // The option's value: after "=", else the next word. False, with `error`, when there is none.
    bool takeValue(OptionWord& option, QString& error);
    // The words after the one `next` gave.
    QStringList remaining() const { return m_args.mid(m_next); }

private:
    const QStringList& m_args;
    qsizetype m_next = 0;
};

// "linear" or "rotary"; nothing for any other name.
std::optional<Edition> editionNamed(const QString& name);
// The value of an --edition option (empty is linear) with the --units given beside it (empty:
// the edition's first). Nothing, with `error`, for another edition or a unit it lacks.
std::optional<Edition> editionOption(const QString& value, const QString& units, QString& error);
// The bore of a controller's "db" reply ("BR=1", hexadecimal) for the edition: linear 0 or 1, rotary 0 (its
// piston changes nothing the command line shows). Nothing, with `error`, when the controller
// is of the other edition (a rotary controller reports bore 99).
std::optional<int> boreFromReply(const QString& reply, Edition edition, QString& error);
// Makes `ports`' built-in simulated controller the edition's: a rotary one drives a shaft.
void useSimulatedController(PortList& ports, Clock& clock, Edition edition);


struct ProgramOptions {
    Edition edition = Edition::Linear;
    int bore = 0;
    QString units;      // distance unit name; empty: the edition's first
    QString speedUnit;  // empty: the one the distance unit chooses
    QString timeUnit;   // empty: msec
    bool yes = false;   // answer to the questions asked while loading
    bool help = false;
    QString file;
    QStringList flags;  // command-specific flags that were given (for example "--raw")
};

// The option lines of the shared options, for the commands' help texts.
QString programOptionsHelp();

// Parses args. Flags in `extraFlags` (for example "--raw") are accepted and collected. Gives
// nothing and sets `error` for a bad option, a missing or surplus file name.
// With `wantsFile` false no file name is taken, and any argument that is not an option or
// an option's value is refused.
std::optional<ProgramOptions> parseProgramOptions(const QStringList& args, const QStringList& extraFlags,
                                                  QString& error, bool wantsFile = true);

// Settings for the options: bore, distance per count, units. Gives nothing and sets `error`
// when a unit name does not exist in the edition.
std::optional<Settings> settingsFor(const ProgramOptions& options, QString& error);

}  // namespace kelvanta::cli
