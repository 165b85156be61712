#pragma once
// The program routines the workspace calls on a program window's document: source
// generation, the syntax check, program files and loading an uploaded listing. One place
// binds them to the program library, so the windows stay independent of its layout.

#include <QString>
#include <QStringList>
#include <functional>

namespace kelvanta {

class ProgramDocument;
class Prompter;

struct ProgramServices {
    // The controller text of the program; "" when the user abandoned it.
    std::function<QString(const ProgramDocument&, Prompter&)> sourceCode;
    // Mode 1 stops at the first error with a message box; mode 2 collects every error (or
    // "No errors found.") in the log. True when no error was found.
    std::function<bool(ProgramDocument&, int mode, Prompter&, QStringList* log)> checkSyntax;
    // Writes the program to the document's FileName.
    std::function<bool(ProgramDocument&, Prompter&)> save;
    // Reads the file named in the document's FileName into the document.
    std::function<bool(ProgramDocument&, Prompter&)> open;
    // Reads a listing received from the controller into the document.
    std::function<bool(ProgramDocument&, const QString& listing, Prompter&)> load;
};

ProgramServices& programServices();

}  // namespace kelvanta
