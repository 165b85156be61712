#pragma once
// The sentence and the icon number that show a program row in the grid and on printouts.
// Sentences use the current display units of the settings passed in (the running tool passes
// settings()), the edition's wording (forward/backward or CW/CCW) and the variable names of
// VariableNames().

#include "program/programline.h"

#include <QList>
#include <QString>

namespace kelvanta {

struct Settings;

// The row as a sentence: a blank followed by the text ("Move actuator 1 in  at 10.0 in/sec
// forward"); an empty row gives a single blank. Marks the generated source as out of date
// (SourceUpToDate() becomes false).
QString GetLineDescription(const ProgramLine& line, const Settings& s);

// The number of the row's picture in the command image list, 1 to 27 (1 is the blank picture
// of an empty row, 17 the unknown-command picture).
qint16 GetLineIconIndex(const ProgramLine& line);

// The command image list: for each image number its short name, which the views map to a
// picture file ("move" -> move.svg). Numbers run from 1 to LineIconCount.
struct LineIcon {
    qint16 index;
    const char* name;
};
constexpr int LineIconCount = 27;
const QList<LineIcon>& lineIcons();
// The short name of an image number, or "unknown" for a number outside the list.
QString lineIconName(int index);

}  // namespace kelvanta
