#pragma once
// One command on several controllers at once: each port gets its own kelvanta-cli run, all of
// them at the same time; every line they print comes prefixed with the port, and a table of
// ports, results and times ends it. A failure on one port never stops the others.

#include "cli/cliapp.h"

#include <QStringList>
#include <optional>

namespace kelvanta::cli {

// The ports of a command line (--port given more than once, or --ports FILE) when `command`
// is one that runs on several, with the exit code to stop with when they cannot be read.
// Nothing when the command runs on one port as usual.
std::optional<int> runOnSeveralPorts(const QString& command, const QStringList& args, const Streams& io);

// The file name an upload to a folder gives the port's program or settings: the device path
// without "/dev/", its slashes as "-", and the suffix.
QString fileNameForPort(const QString& port, const QString& suffix);

}  // namespace kelvanta::cli
