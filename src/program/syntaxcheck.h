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

using ProgramRows = std::array<ProgramLine, ProgramDocument::RowCount>;  // rows 0 .. 101

// LineMap[row], rows 1 to 101: the number (from 0) of the first controller line that the row
// produces (a move four to six lines, homing and feed to sensor two, a row without a command
// or with a command the language does not know none, every other row one). Entry 0 stays 0.
using LineMapTable = std::array<int, ProgramDocument::RowCount>;

struct SyntaxCheckResult {
    bool ok = false;        // no error was found
    QStringList errorLog;   // mode 2: every error in order, or "No errors found."
    LineMapTable LineMap{}; // always filled, whatever the verdict
};

// myOutput 0: reports nothing (source generation, only for LineMap);
// 1: shows the first error in a message box ("Error in program") and stops there (download);
// 2: collects every error in errorLog, or "No errors found." (the Check Syntax command).
// A line jump to a row that does not exist gives false, with the message "Unexpected error
// while checking program syntax: ..." in modes 1 and 2. LineMap is filled in every case.
SyntaxCheckResult CheckSyntax(const ProgramRows& lines, int myOutput, Prompter& prompter);
SyntaxCheckResult CheckSyntax(const ProgramDocument& doc, int myOutput);

// The highest row from 100 down to 1 whose command is neither "CO" nor ""; 0 when none.
int lastRealRow(const ProgramRows& lines);

}  // namespace kelvanta
