#pragma once
// Turns a program's rows into the controller's program text: lines of a two-letter command and
// a hexadecimal argument, separated by a single carriage return, ending with "EN" and a
// carriage return. The same text is downloaded, saved in program files and read back.

#include "program/syntaxcheck.h"

#include <QString>

namespace kelvanta {

class Prompter;
struct Settings;

struct GeneratedSource {
    QString text;          // "" when the user stopped the generation
    LineMapTable LineMap{};
    int LastRealRow = 0;
    bool completed = false;
};

// Generates the text of rows 1 to 101. An unknown command or a value that cannot be written
// asks through the prompter whether to go on; No gives an empty, incomplete result. A complete
// generation sets SourceUpToDate().
GeneratedSource GetSourceCode(const ProgramRows& lines, const Settings& settings, Prompter& prompter);
GeneratedSource GetSourceCode(const ProgramDocument& doc, const Settings& settings, Prompter& prompter);

// A move's first output is switched when Setting is 1 as a number ("1", "1.0").
bool firstOutputOn(const ProgramLine& line);

// The program text split into its controller lines (the separating carriage returns dropped).
QStringList controllerLines(const QString& text);

}  // namespace kelvanta
