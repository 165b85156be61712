#pragma once
// The recording commands: "capture" records a move on a controller and writes the data file;
// "plot" draws a data file as a picture (PNG, SVG), a PDF page, or writes its samples as CSV.

#include "cli/clicommand.h"

namespace kelvanta::cli {

int captureCommand(const QStringList& args, const Streams& io);
int plotCommand(const QStringList& args, const Streams& io);
QString captureHelp();
QString plotHelp();

}  // namespace kelvanta::cli
