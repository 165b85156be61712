#pragma once
// The Display & Diagnostics commands: watching the live positions, inputs and outputs, the
// fault history, moves, homing and output switching. Each takes --port PORT (a device path,
// or "sim" for the built-in simulated controller).

#include "cli/clicommand.h"

namespace kelvanta::cli {

int watchCommand(const QStringList& args, const Streams& io);
int faultsCommand(const QStringList& args, const Streams& io);
int moveCommand(const QStringList& args, const Streams& io);
int homeCommand(const QStringList& args, const Streams& io);
int outputCommand(const QStringList& args, const Streams& io);

QString watchHelp();
QString faultsHelp();
QString moveHelp();
QString homeHelp();
QString outputHelp();

}  // namespace kelvanta::cli
