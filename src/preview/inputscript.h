#pragma once
// What the outside world does while a program is previewed, one event a line:
//
//     at 2.5 s close input 3
//     when row 7 is reached open input 1
//     answer 25 to the prompt of row 4
//     stop when row 9 is reached
//
// Words may be in any case, "#" starts a comment, blank lines are skipped. The script is kept
// beside the program file as PROGRAM.preview.txt.

#include <QString>
#include <QStringList>
#include <QVector>

namespace kelvanta {

struct ScriptEvent {
    enum class Kind { AtTime, AtRow, Answer, StopAtRow };
    Kind kind = Kind::AtTime;
    qint64 timeMs = 0;  // AtTime: program time of the change
    int row = 0;        // AtRow, Answer, StopAtRow
    int input = 0;      // AtTime, AtRow: 1 to 7
    bool close = false;  // AtTime, AtRow: close (true) or open the input
    double answer = 0;  // Answer: the operator's value, in the program's units
    int line = 0;       // line of the script (from 1)

    bool operator==(const ScriptEvent&) const = default;
};

struct InputScript {
    QVector<ScriptEvent> events;
};

struct ScriptParse {
    InputScript script;
    QStringList errors;  // "Line 3: ...", one for each line that could not be read
    bool ok() const { return errors.isEmpty(); }
};

// Reads a script; the lines that can be read are kept even when others cannot.
ScriptParse parseInputScript(const QString& text);

// One event as a script line (what the preview window's table saves).
QString scriptLine(const ScriptEvent& event);

// The script file that belongs to a program file ("/a/PICK.prg" -> "/a/PICK.preview.txt").
QString inputScriptPath(const QString& programPath);

}  // namespace kelvanta
