#pragma once
// Program files: nothing but the program's controller text, one byte per character (Latin-1),
// followed by a carriage return and a line feed. The same loading serves files and programs
// uploaded from the controller.

#include "program/sourceloader.h"

#include <QByteArray>
#include <QString>

namespace kelvanta {

class ProgramDocument;
class Prompter;
struct Settings;

// A program file is read whole and must be smaller than this.
constexpr qint64 MaxProgramFileSize = 32768;

// The bytes a program file holds for a program text.
QByteArray programFileBytes(const QString& text);

// Writes the document's program to doc.FileName. The text is generated first and written
// atomically, so a generation the user stops or a failed write leaves any existing file as it
// was. True when the file was written; Saved then becomes true.
bool Save(ProgramDocument& doc, const Settings& settings, Prompter& prompter);

// Reads the file doc.FileName into the document. A file that cannot be read, or is too large,
// is reported and leaves the document as it was (status Refused).
LoadResult OpenProgram(ProgramDocument& doc, Settings& settings, Prompter& prompter);

// Loads program text (bytes as they came from a file or from the controller) into the
// document, redraws it and selects row 1. For a text that cannot be read the document is left
// as it was.
LoadResult loadProgramText(ProgramDocument& doc, const QByteArray& bytes, ProgramOrigin origin, Settings& settings,
                           Prompter& prompter);

// Fills the document from the controller's reply to the program listing request (as bytes, or
// as the text they decode to one character a byte).
LoadResult LoadProgram(ProgramDocument& doc, const QByteArray& reply, Settings& settings, Prompter& prompter);
LoadResult LoadProgram(ProgramDocument& doc, const QString& reply, Settings& settings, Prompter& prompter);

}  // namespace kelvanta
