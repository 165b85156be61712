#pragma once
// "kelvanta-cli settings": the actuator settings a setup file holds, and their download to and
// upload from a controller, for scripts that set up many actuators.

#include "cli/clicommand.h"

namespace kelvanta::cli {

int settingsCommand(const QStringList& args, const Streams& io);
QString settingsHelp();

}  // namespace kelvanta::cli
