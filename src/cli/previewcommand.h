#pragma once
// "preview": a program file run on a simulated controller in virtual time, with the rows in the
// order they ran, the findings and the cycle time, and the trace as CSV.

#include "cli/clicommand.h"

namespace kelvanta::cli {

int previewCommand(const QStringList& args, const Streams& io);
QString previewHelp();
// True when the words after "preview" ask for the trace drawn as a picture (-o OUT.png or
// OUT.svg), which only the drawing program can do.
bool previewDrawsAPicture(const QStringList& args);

}  // namespace kelvanta::cli
