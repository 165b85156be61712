#pragma once
// "kelvanta-cli settings": the actuator settings a setup file holds, and their download to and
// upload from a controller, for scripts that set up many actuators.

#include "cli/clicommand.h"
#include "setup/settings.h"

#include <optional>

namespace kelvanta::cli {

int settingsCommand(const QStringList& args, const Streams& io);
QString settingsHelp();

// The settings a setup file holds, read through the Setup window's field rules for an actuator
// of the edition and bore (distances become counts by its bore). Nothing, with why, when the file
// is missing, cannot be read, is not a setup file, or holds values the controller cannot take.
std::optional<Settings> setupFileSettings(const QString& file, Edition edition, int bore, QString& error);

}  // namespace kelvanta::cli
