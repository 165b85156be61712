#pragma once
// The options every offline program command shares: the actuator, units and edition that the
// program's numbers are read and shown in, and the answer to questions asked while loading.

#include "setup/settings.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace kelvanta::cli {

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
