#pragma once
// The commands that talk to a controller: the candidate ports and which of them answer, the
// link and run state, program download and upload, run, stop, and one raw command as the
// terminal window sends it. Each takes --port PORT: a device path, or "sim" for the built-in
// simulated controller (which lives only as long as the command).

#include "cli/cliapp.h"

namespace kelvanta::cli {

// Exit code for a controller that refused a command or did not answer.
inline constexpr int ExitController = 1;

int portsCommand(const QStringList& args, const Streams& io);
int statusCommand(const QStringList& args, const Streams& io);
int downloadCommand(const QStringList& args, const Streams& io);
int uploadCommand(const QStringList& args, const Streams& io);
int runCommand(const QStringList& args, const Streams& io);
int stopCommand(const QStringList& args, const Streams& io);
int sendCommand(const QStringList& args, const Streams& io);
int verifyCommand(const QStringList& args, const Streams& io);

QString portsHelp();
QString statusHelp();
QString downloadHelp();
QString uploadHelp();
QString runHelp();
QString stopHelp();
QString sendHelp();
QString verifyHelp();

}  // namespace kelvanta::cli
