/*
 * Picks the panel's run text from a poll result: offline first, then paused, then executing, then
 * error, otherwise halted with a trailing blank.
 */
#include "ui/controlleraccess.h"

namespace kelvanta {

QString PollResult::runText() const
{
    if (!online)
        return QStringLiteral("Halted");
    if (paused)
        return QStringLiteral("Paused");
    if (executing)
        return QStringLiteral("Executing ");
    return error ? QStringLiteral("Error ") : QStringLiteral("Halted ");
}

}  // namespace kelvanta
