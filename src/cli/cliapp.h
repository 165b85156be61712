#pragma once
// kelvanta-cli: a table of subcommands, each a function over its own arguments and the two
// output streams, so that every command runs the same from a shell and from a test.

#include "cli/clicommand.h"

#include <QList>

namespace kelvanta::cli {

// Every subcommand, in the order the help lists them.
const QList<Command>& commands();

// Runs the command line (without the program name); gives the exit code.
int runCli(const QStringList& args, QIODevice& out, QIODevice& err);

// runCli on the process's standard output and error.
int runCliOnStandardStreams(const QStringList& args);

}  // namespace kelvanta::cli
