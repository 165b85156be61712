#pragma once
// The offline commands on a program file: its controller text, its rows as sentences, and
// the syntax check's error log.

#include "cli/clicommand.h"

namespace kelvanta::cli {

int sourceCommand(const QStringList& args, const Streams& io);
int describeCommand(const QStringList& args, const Streams& io);
int checkCommand(const QStringList& args, const Streams& io);

QString sourceHelp();
QString describeHelp();
QString checkHelp();

}  // namespace kelvanta::cli
