#pragma once
// Controller lines are numbered from 0 in the order of the program text, and jumps name a line
// by its number. LineMap gives, for each row, the number of the first line the row produces,
// so that every jump target is known before the text is written.

#include "program/programdocument.h"
#include "program/programline.h"

#include <QString>
#include <array>

namespace kelvanta {

using ProgramRows = std::array<ProgramLine, ProgramDocument::RowCount>;  // rows 0 .. 101
using LineMapTable = std::array<int, ProgramDocument::RowCount>;        // index = row

// The commands the controller language has a text for ("" and "CO" included).
bool isKnownCommand(const QString& command);

// A move's first output is switched when Setting is 1 as a number ("1", "1.0").
bool firstOutputOn(const ProgramLine& line);

// How many controller lines the row produces: a move four to six, homing and feed to sensor
// two, a row without a command none, every other known row one. A row with a command the
// language does not know produces none (generation drops it when the user keeps it), so it
// must not move the rows after it.
int linesProducedBy(const ProgramLine& line);

// LineMap for rows 1 to 101 (entry 0 stays 0).
LineMapTable computeLineMap(const ProgramRows& lines);

// The highest row from 100 down to 1 whose command is neither "CO" nor ""; 0 when none.
int lastRealRow(const ProgramRows& lines);

}  // namespace kelvanta
