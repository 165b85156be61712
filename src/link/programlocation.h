#pragma once
// What the location window and the scans' waiting window say and ask, for the windows that
// show them.

#include "link/prompter.h"

#include <QString>

namespace kelvanta {

// Why the location window is open.
enum class ProgramAction { Upload = 1, Download = 2, Run = 3 };

struct LocationWindowTexts {
    QString caption;
    QString firstLabel;
    QString secondLabel;
    QString ramOption;
    QString progressLabel;
};
LocationWindowTexts locationWindowTexts(ProgramAction action);

// The option of a location: "Program 0" to "Program 9", "Demo Program 0" to "Demo Program 2".
// The RAM's option depends on the action (LocationWindowTexts::ramOption).
QString locationOptionText(int location);

// The waiting window's Cancel: asks whether to stop the scan; true for Yes.
bool confirmCancelWaiting(Prompter& prompter);

inline const QString WaitingCaption = QStringLiteral("Please, wait ...");

}  // namespace kelvanta
