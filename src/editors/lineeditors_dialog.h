#pragma once
// Opens the command editors: for a row being edited (by its command) and for a new line
// chosen on the command palette (by the palette's tag). The frame registers them once.

#include "program/programline.h"

#include <QString>
#include <functional>
#include <memory>

class QDialog;

namespace kelvanta {

class EditorDialog;
class ProgramWindow;
class WorkFunctionHost;

// The editor for a palette tag ("move", "move&output", "time", ...) on a line, or nullptr
// for a tag without an editor. A line of another command (an emptied row) opens as a new line.
std::unique_ptr<EditorDialog> editorForTag(const QString& tag, const ProgramLine& current);
// Whether the editor of a palette tag edits lines of this command.
bool editorOwns(const QString& tag, const QString& command);
// The palette tag whose editor edits a stored line ("" for none: "EN", "RE", "ST", ...).
QString tagForLine(const ProgramLine& line);

// Makes the editors the ones program windows open (EditLine and the palette) and routes
// their modal dialogs, messages and controller exchanges through the frame. reopenPalette
// runs when an editor is cancelled; namesChanged when variable names changed.
void registerLineEditors(WorkFunctionHost& host, std::function<void()> reopenPalette,
                         std::function<void()> namesChanged);

// Opens the editor on the current row of a program window; OK stores the line there.
void runLineEditor(ProgramWindow& window, const QString& tag);

}  // namespace kelvanta

namespace kelvanta {
// Opens the Variables window (one at a time, not modal) on the frame's controller.
void showVariablesWindow(WorkFunctionHost& host);
}  // namespace kelvanta
