#pragma once
// The controller's EEPROM kept in a file: the settings saved by "y", the variables saved by
// "yV" and the stored and demo programs. A plain text file of "key=value" lines; program
// texts and names are percent-encoded. Written whole and atomically.

#include "sim/devicestate.h"

#include <QString>

namespace kelvanta::sim {

struct EepromContents {
    Registers registers = defaultRegisters();
    std::array<Variable, 64> variables;
    std::array<QString, ProgramLocations> programs;
    std::array<QString, DemoLocations> demos;
};

// The contents of a controller fresh from the factory.
EepromContents factoryEeprom();

// Reads the file over the factory contents. False (and the factory contents) when the file is
// missing or cannot be read; unknown or malformed lines are skipped.
bool loadEeprom(const QString& path, EepromContents& contents);
// The registers as the file keeps them, "key=value" pairs separated by blanks.
QString registersText(const Registers& registers);

// Writes the file atomically; false when it cannot be written.
bool saveEeprom(const QString& path, const EepromContents& contents);

}  // namespace kelvanta::sim
