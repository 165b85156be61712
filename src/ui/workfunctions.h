#pragma once
// The four work functions and what each one shows: its button, its toolbar's keys and
// tooltips, and the state of every menu item while it is active.

#include "link/prompter.h"

#include <QList>
#include <QMap>
#include <QString>
#include <optional>

namespace kelvanta {

enum class WorkFunction : qint16 { Setup = 1, Programming = 2, Display = 3, Data = 4 };

struct WorkFunctionInfo {
    WorkFunction function;
    QString caption;  // the button's caption, "&&" showing as one ampersand
    QString tag;      // "Setup", "Programming", "Display", "Data"
};
const QList<WorkFunctionInfo>& workFunctions();
const WorkFunctionInfo& workFunctionInfo(WorkFunction f);
// The work function that opens a file, by its extension: .prg Programming, .stp Setup,
// .daq Data Acquisition; nothing for any other file.
std::optional<WorkFunction> functionForFile(const QString& path);

// The menu items whose state follows the active work function.
enum class MenuItem {
    New, Open, Save, SaveAs, FileSeparator, Print, PrintSetup, Exit,
    EditMenu, Undo, Redo, EditLine, Cut, Copy, Paste, PasteInserted, Clear, Insert, Delete,
    ToolsSetup, ToolsProgramming, ToolsDisplay, ToolsData,
    Download, Upload, Run, Stop, WorkOffline,
    CheckSyntax, ViewVariables, ViewSource, Preview, ShowTooltips, Terminal, AdvancedSettings, CompareWithController,
    WindowMenu,
};

struct ItemState {
    bool visible = true;
    bool enabled = true;
    bool operator==(const ItemState&) const = default;
};
using MenuStates = QMap<MenuItem, ItemState>;

// The states every item starts with.
MenuStates initialMenuStates();

// Sets the items that the work function names (visible, hidden, or visible and enabled);
// the others keep their state. False for a value that is no work function.
bool applyMenuTable(qint16 function, MenuStates& states);

struct ToolbarKey {
    QString key;      // "new", "open", ...
    QString tooltip;  // empty for help
};
// The keys of a work function's toolbar, in order.
const QList<ToolbarKey>& toolbarKeys(WorkFunction f);

// The menu item a toolbar key follows (nothing for help and keys without one).
std::optional<MenuItem> menuItemForKey(const QString& key);

// Whether a toolbar key of the Programming function needs a program window to be active.
bool keyNeedsProgramWindow(const QString& key);

// The status-bar icon for a message kind: 1 none, 2 information, 3 exclamation, 4 error.
int statusIconIndex(StatusKind kind);

}  // namespace kelvanta
