#pragma once
// The setup sheet: a header naming the setup file, the program and the controller, then one
// line per list of the Setup window with its current choice.

#include "setup/setupform.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace kelvanta {

struct SetupSheet {
    QStringList lines;  // every printed line, in order
    int boldLine = 4;   // the title's line (0-based)
};

// `firmware`: the reply to "dz", or nothing when no controller is connected.
SetupSheet setupSheet(const SetupForm& form, const QString& setupFileName, const QString& appTitle,
                      const std::optional<QString>& firmware, const QDateTime& now);

}  // namespace kelvanta
