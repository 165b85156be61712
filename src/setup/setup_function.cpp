#include "setup/setup_function.h"

namespace kelvanta {

SetupFunction::SetupFunction(WorkFunctionHost& host, QObject* parent)
    : PlaceholderFunction(
          host, WorkFunction::Setup,
          {QStringLiteral("Setup"), QStringLiteral("Actuator Setup"),
           QStringLiteral("The actuator settings window (bore, stroke, motion defaults, limits, gains and units) comes "
                          "with its own release.\n\nUntil then the tool works with the default settings of the 1 in. "
                          "bore, in inches and inches per second. Programs can be written, checked, saved, downloaded "
                          "and run: press PROGRAMMING.")},
          false, parent)
{
}

void SetupFunction::toolsCommand(MenuItem item)
{
    if (item == MenuItem::AdvancedSettings)
        host().prompter().message(QStringLiteral("The Advanced Settings window is not part of this build yet; the 1 "
                                                 "in. bore is in use."),
                                  Icon::Information);
}

// Settings go to and come from the controller through the Setup window, which is not part
// of this build yet: say so rather than show an empty failure.
void SetupFunction::transferUnavailable()
{
    host().prompter().message(QStringLiteral("Settings are sent to and read from the controller by the Setup window, "
                                             "which is not part of this build yet."),
                              Icon::Information);
    host().operationFinished();
}

}  // namespace kelvanta
