#include "display/display_function.h"

namespace kelvanta {

DisplayFunction::DisplayFunction(WorkFunctionHost& host, QObject* parent)
    : PlaceholderFunction(host, WorkFunction::Display,
                          {QStringLiteral("Display & Diagnostics"), QStringLiteral("Display & Diagnostics"),
                           QStringLiteral("Live positions, inputs and outputs, jogging and the fault history come "
                                          "with their own release.")},
                          true, parent)
{
}

}  // namespace kelvanta
