#pragma once
// The structure check of a program before it goes to the controller (loop nesting, the place
// of the auto-start command, jumps to themselves, jumps into a loop from outside it) and the
// row-to-controller-line table that source generation needs.

#include "program/programdocument.h"
#include "program/programline.h"

#include <QStringList>
#include <array>

namespace kelvanta {

class Prompter;

using ProgramLines = std::array<ProgramLine, ProgramDocument::RowCount>;

// LineMap[row], rows 1 to 101: the number (from 0) of the first controller line that the row
// produces. Index 0 is unused and 0.
using LineMapTable = std::array<int, ProgramDocument::RowCount>;

// How many controller lines a row produces wherever it stands before the last command:
// a move 4 to 6, a homing or feed-to-sensor row 2, a row without a command or with a command
// the controller language does not know 0, every other row 1.
int controllerLineCount(const ProgramLine& line);

// True for the commands the controller language has a text for ("CO" and "" included).
bool isKnownCommand(const QString& command);

// The table for rows 1 to 101.
LineMapTable BuildLineMap(const ProgramLines& lines);

struct SyntaxCheckResult {
    bool ok = false;        // no error was found
    QStringList errorLog;   // mode 2: every error in order, or "No errors found."
    LineMapTable LineMap{}; // always filled, whatever the verdict
};

// myOutput 0: reports nothing (source generation, only for LineMap);
// 1: shows the first error in a message box ("Error in program") and stops there (download);
// 2: collects every error in errorLog, or "No errors found." (the Check Syntax command).
// An unusable jump target is reported in every mode as "Unexpected error while checking
// program syntax: ..." and gives false.
SyntaxCheckResult CheckSyntax(const ProgramLines& lines, int myOutput, Prompter& prompter);
SyntaxCheckResult CheckSyntax(const ProgramDocument& doc, int myOutput);

}  // namespace kelvanta
