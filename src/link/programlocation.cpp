/*
 * Supplies the fixed wording of the program location window and the waiting window's cancel
 * question. Each action gets its five texts, and each location number from 0 to 12 gets its option
 * text. The cancel answer is read from a Yes/No/Cancel box shown through the Prompter.
 */
#include "link/programlocation.h"

namespace kelvanta {

LocationWindowTexts locationWindowTexts(ProgramAction action)
{
    switch (action) {
    case ProgramAction::Upload:
        return {QStringLiteral("Upload"), QString(),
                QStringLiteral("Select which program you want to upload from the controller:"),
                QStringLiteral("From RAM"), QStringLiteral("Uploading ...")};
    case ProgramAction::Download:
        return {QStringLiteral("Download"), QStringLiteral("The current program will be downloaded"),
                QStringLiteral("Select at which location you want to download the current program:"),
                QStringLiteral("Only to RAM"), QStringLiteral("Downloading . . . . . . . ")};
    case ProgramAction::Run:
        return {QStringLiteral("Run"), QString(), QStringLiteral("Select a location of the program you want to run"),
                QStringLiteral("RAM"), QStringLiteral("Running ...")};
    }
    // Reached only for a value outside the three actions; every text is then empty.
    return {};
}

QString locationOptionText(int location)
{
    if (location >= 0 && location <= 9)
        return QStringLiteral("Program %1").arg(location);
    // Locations 10 to 12 become demo programs 0 to 2, so 11 gives "Demo Program 1"; the RAM (20)
    // and any other number give an empty text.
    if (location >= 10 && location <= 12)
        return QStringLiteral("Demo Program %1").arg(location - 10);
    return {};
}

bool confirmCancelWaiting(Prompter& prompter)
{
    return prompter.message(QStringLiteral("Are you sure you want to cancel this action?\r\rIt is recommended to let "
                                           "the program finish, unless the program is not responding."),
                            Icon::Information, Buttons::YesNoCancel)
           == Answer::Yes;
}

}  // namespace kelvanta
