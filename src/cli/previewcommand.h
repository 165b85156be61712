#pragma once
// "preview": a program file run on a simulated controller in virtual time, with the rows in the
// order they ran, the findings and the cycle time, and the trace as CSV.

#include "cli/clicommand.h"

namespace kelvanta::cli {

int previewCommand(const QStringList& args, const Streams& io);
QString previewHelp();

}  // namespace kelvanta::cli
