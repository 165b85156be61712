/*
 * Holds the fixed tables behind the work functions: button captions and tags, toolbar keys with
 * tooltips, the menu table of item states, and lookups from files, keys and message kinds. Lookups
 * index by WorkFunction value 1 to 4, so the enum's numbering and the order of the lists must
 * agree. The frame starts from initialMenuStates and applies a function's row with applyMenuTable;
 * items a row leaves unchanged keep whatever the previous function set.
 */
#include "ui/workfunctions.h"

#include "link/prompter.h"

namespace kelvanta {

const QList<WorkFunctionInfo>& workFunctions()
{
    // Kept in enum order 1 to 4, which workFunctionInfo relies on; "&&" keeps Qt from taking the
    // ampersand as a mnemonic marker.
    static const QList<WorkFunctionInfo> list = {
        {WorkFunction::Setup, QStringLiteral("SETUP"), QStringLiteral("Setup")},
        {WorkFunction::Programming, QStringLiteral("PROGRAMMING"), QStringLiteral("Programming")},
        {WorkFunction::Display, QStringLiteral("DISPLAY && DIAGNOSTICS"), QStringLiteral("Display")},
        {WorkFunction::Data, QStringLiteral("DATA ACQUISITION"), QStringLiteral("Data")},
    };
    return list;
}

const WorkFunctionInfo& workFunctionInfo(WorkFunction f)
{
    // Values are 1-based: Display (3) reads element 2. A value outside 1 to 4 is out of range for
    // at().
    return workFunctions().at(static_cast<int>(f) - 1);
}

std::optional<WorkFunction> functionForFile(const QString& path)
{
    // The last dot has to be in the file name itself: for "a.dir/prog" the '/' after the dot gives
    // nothing. The comparison ignores case, so "RUN.PRG" opens in Programming, and "file." gives
    // nothing.
    const int dot = path.lastIndexOf(u'.');
    if (dot < 0 || path.indexOf(u'/', dot) >= 0)
        return std::nullopt;
    const QString extension = path.mid(dot + 1).toLower();
    if (extension == u"prg")
        return WorkFunction::Programming;
    if (extension == u"stp")
        return WorkFunction::Setup;
    if (extension == u"daq")
        return WorkFunction::Data;
    return std::nullopt;
}

MenuStates initialMenuStates()
{
    MenuStates s;
    // Walks the enum from New to WindowMenu, so it depends on WindowMenu being last and the values
    // running without gaps; every item starts visible and enabled.
    for (int i = static_cast<int>(MenuItem::New); i <= static_cast<int>(MenuItem::WindowMenu); ++i)
        s.insert(static_cast<MenuItem>(i), ItemState{});
    return s;
}

namespace {

enum class Change { Unchanged, Visible, Hidden, Enabled };

void apply(MenuStates& states, MenuItem item, Change c)
{
    // operator[] adds a default, visible and enabled state for an item the map lacks.
    ItemState& s = states[item];
    switch (c) {
    case Change::Unchanged:
        break;
    case Change::Visible:
        s.visible = true;
        break;
    case Change::Hidden:
        s.visible = false;
        break;
    // Enabled also makes the item visible. No Change value ever clears enabled.
    case Change::Enabled:
        s.visible = true;
        s.enabled = true;
        break;
    }
}

}  // namespace

bool applyMenuTable(qint16 function, MenuStates& states)
{
    // The range matches the WorkFunction values; the column used below is function minus 1.
    if (function < 1 || function > 4)
        return false;
    constexpr Change V = Change::Visible, H = Change::Hidden, E = Change::Enabled, U = Change::Unchanged;
    struct Row {
        QList<MenuItem> items;
        Change by[4];
    };
    // Each row lists items and their change for Setup, Programming, Display and Data, in that
    // order. For Display (column 2), Run and Stop become visible and Save is hidden. Items in no
    // row, such as Exit, Terminal or Insert, are never touched here.
    const QList<Row> table = {
        {{MenuItem::New}, {H, V, H, H}},
        {{MenuItem::Open, MenuItem::FileSeparator}, {V, V, H, V}},
        {{MenuItem::Save, MenuItem::SaveAs}, {E, E, H, V}},
        {{MenuItem::CheckSyntax, MenuItem::ViewSource, MenuItem::CompareWithController, MenuItem::Preview}, {H, V, H, H}},
        {{MenuItem::Run}, {H, V, V, V}},
        {{MenuItem::Stop}, {H, V, V, H}},
        {{MenuItem::EditMenu, MenuItem::Cut, MenuItem::Copy, MenuItem::Paste, MenuItem::PasteInserted}, {H, V, H, H}},
        {{MenuItem::Undo, MenuItem::Redo}, {U, V, U, U}},
        {{MenuItem::Upload}, {V, V, H, H}},
        {{MenuItem::Download}, {E, V, H, H}},
        {{MenuItem::WindowMenu}, {H, V, H, H}},
        {{MenuItem::Print}, {E, E, H, V}},
    };
    const int col = function - 1;
    for (const Row& row : table)
        for (MenuItem item : row.items)
            apply(states, item, row.by[col]);
    // The active function's own Tools item is hidden and the other three are shown: in Programming
    // (column 1), ToolsProgramming is hidden.
    const MenuItem tools[] = {MenuItem::ToolsSetup, MenuItem::ToolsProgramming, MenuItem::ToolsDisplay,
                              MenuItem::ToolsData};
    for (int i = 0; i < 4; ++i)
        apply(states, tools[i], i == col ? H : V);
    return true;
}

const QList<ToolbarKey>& toolbarKeys(WorkFunction f)
{
    // Every key here except help has an entry in menuItemForKey.
    static const QList<ToolbarKey> setup = {
        {QStringLiteral("new"), QStringLiteral("New Settings")},
        {QStringLiteral("open"), QStringLiteral("Open Settings")},
        {QStringLiteral("save"), QStringLiteral("Save Settings")},
        {QStringLiteral("print"), QStringLiteral("Print Settings")},
        {QStringLiteral("download"), QStringLiteral("Download Settings to Controller")},
        {QStringLiteral("upload"), QStringLiteral("Upload Settings from Controller")},
        {QStringLiteral("help"), QString()},
    };
    static const QList<ToolbarKey> programming = {
        {QStringLiteral("new"), QStringLiteral("New Program")},
        {QStringLiteral("open"), QStringLiteral("Open Program")},
        {QStringLiteral("save"), QStringLiteral("Save Program")},
        {QStringLiteral("print"), QStringLiteral("Print Program")},
        {QStringLiteral("view"), QStringLiteral("View source code")},
        {QStringLiteral("check"), QStringLiteral("Check Syntax")},
        {QStringLiteral("preview"), QStringLiteral("Preview Program")},
        {QStringLiteral("cut"), QStringLiteral("Cut lines")},
        {QStringLiteral("copy"), QStringLiteral("Copy lines")},
        {QStringLiteral("paste"), QStringLiteral("Paste lines")},
        {QStringLiteral("insert"), QStringLiteral("Insert line")},
        {QStringLiteral("delete"), QStringLiteral("Delete lines")},
        {QStringLiteral("clear"), QStringLiteral("Clear lines")},
        {QStringLiteral("undo"), QStringLiteral("Undo")},
        {QStringLiteral("redo"), QStringLiteral("Redo")},
        {QStringLiteral("download"), QStringLiteral("Download Program to Controller")},
        {QStringLiteral("upload"), QStringLiteral("Upload Program from Controller")},
        {QStringLiteral("run"), QStringLiteral("Run Program")},
        {QStringLiteral("stop"), QStringLiteral("Stop Program")},
        {QStringLiteral("help"), QString()},
    };
    static const QList<ToolbarKey> display = {
        {QStringLiteral("run"), QStringLiteral("Start monitoring")},
        {QStringLiteral("stop"), QStringLiteral("Stop Monitoring")},
        {QStringLiteral("help"), QString()},
    };
    static const QList<ToolbarKey> data = {
        {QStringLiteral("new"), QStringLiteral("New DAQ File")},
        {QStringLiteral("open"), QStringLiteral("Open DAQ File")},
        {QStringLiteral("save"), QStringLiteral("Save DAQ data to file")},
        {QStringLiteral("print"), QStringLiteral("Print DAQ Graph")},
        {QStringLiteral("copy"), QStringLiteral("Copy Graph as a picture in Clipboard")},
        {QStringLiteral("run"), QStringLiteral("Start Data Acquisition")},
        {QStringLiteral("stop"), QStringLiteral("Stop DAQ")},
        {QStringLiteral("help"), QString()},
    };
    switch (f) {
    case WorkFunction::Setup:
        return setup;
    case WorkFunction::Programming:
        return programming;
    case WorkFunction::Display:
        return display;
    case WorkFunction::Data:
        // Data falls through to the return below, so any value outside the enum also gets the Data
        // toolbar.
        break;
    }
    return data;
}

std::optional<MenuItem> menuItemForKey(const QString& key)
{
    // help has no entry, so it gives nothing, as any unknown key does.
    static const QMap<QString, MenuItem> map = {
        {QStringLiteral("new"), MenuItem::New},         {QStringLiteral("open"), MenuItem::Open},
        {QStringLiteral("save"), MenuItem::Save},       {QStringLiteral("print"), MenuItem::Print},
        {QStringLiteral("check"), MenuItem::CheckSyntax}, {QStringLiteral("view"), MenuItem::ViewSource},
        {QStringLiteral("preview"), MenuItem::Preview},
        {QStringLiteral("cut"), MenuItem::Cut},         {QStringLiteral("copy"), MenuItem::Copy},
        {QStringLiteral("paste"), MenuItem::Paste},     {QStringLiteral("insert"), MenuItem::Insert},
        {QStringLiteral("delete"), MenuItem::Delete},   {QStringLiteral("clear"), MenuItem::Clear},
        {QStringLiteral("download"), MenuItem::Download}, {QStringLiteral("upload"), MenuItem::Upload},
        {QStringLiteral("run"), MenuItem::Run},         {QStringLiteral("stop"), MenuItem::Stop},
        {QStringLiteral("undo"), MenuItem::Undo},       {QStringLiteral("redo"), MenuItem::Redo},
    };
    const auto it = map.find(key);
    if (it == map.end())
        return std::nullopt;
    return *it;
}

bool keyNeedsProgramWindow(const QString& key)
{
    // Every key except these four acts on the program in the active window, and an unknown key
    // also counts as needing one.
    return key != QLatin1String("new") && key != QLatin1String("open") && key != QLatin1String("upload") &&
           key != QLatin1String("help");
}

int statusIconIndex(StatusKind kind)
{
    switch (kind) {
    case StatusKind::Info:
    case StatusKind::Tip:
        // Info and Tip share the information icon.
        return 2;
    case StatusKind::Exclamation:
        return 3;
    case StatusKind::Error:
        return 4;
    case StatusKind::None:
        break;
    }
    // None, and any value outside the enum, get icon 1.
    return 1;
}

}  // namespace kelvanta
