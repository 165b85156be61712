#pragma once
// Reads a program text in the controller language back into program rows: the lines a move is
// spread over are folded into one row, jump targets go from controller lines back to rows.

#include <QString>

namespace kelvanta {

class ProgramDocument;
class Prompter;
struct Settings;

// Where the text comes from: a file must end with its "EN" line; a reply from the controller
// that stops short keeps its complete lines.
enum class ProgramOrigin { File, Controller };

struct LoadResult {
    enum Status {
        Loaded,   // every line read (after any question answered Yes)
        Stopped,  // the user stopped the reading; the rows stored so far stay
        Refused,  // nothing to read (empty, incomplete, controller busy); the document is untouched
    };
    Status status = Refused;
    int rows = 0;            // rows stored
    bool truncated = false;  // lines beyond row 100 were dropped (after the question)
};

// Loads `text` into rows 1 to 100 of the document. The text is checked first; only a text
// that can be read empties the document and fills it from row 1. An "AU" line sets
// AutoExecute in the settings. Questions and messages go through the prompter.
LoadResult LoadSourceCode(ProgramDocument& doc, const QString& text, ProgramOrigin origin, Settings& settings,
                          Prompter& prompter);

}  // namespace kelvanta
