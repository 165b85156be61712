/*
 * Checks the shell's window-free tables and helpers. These cover menu visibility and enabling for
 * each work function, numbered 1 to 4 for Setup, Programming, Display and Data. They also cover
 * toolbar keys with their tooltips and menu items, the status kind to icon mapping,
 * command-history browsing, and the choice of function from a file's extension.
 */
#include "shell/commandhistory.h"
#include "ui/workfunctions.h"

#include <gtest/gtest.h>

#include "support/qt_printers.h"

using namespace kelvanta;

namespace {
// One expected row: visible[f - 1] is the item's visibility under function f.
struct Expect {
    MenuItem item;
    // visible in Setup, Programming, Display, Data
    bool visible[4];
};
}  // namespace

TEST(MenuTable, ItemsFollowTheActiveFunction)
{
    const Expect table[] = {
        {MenuItem::New, {false, true, false, false}},
        {MenuItem::Open, {true, true, false, true}},
        {MenuItem::FileSeparator, {true, true, false, true}},
        {MenuItem::Save, {true, true, false, true}},
        {MenuItem::CheckSyntax, {false, true, false, false}},
        {MenuItem::ViewSource, {false, true, false, false}},
        {MenuItem::CompareWithController, {false, true, false, false}},
        {MenuItem::Preview, {false, true, false, false}},
        {MenuItem::Run, {false, true, true, true}},
        {MenuItem::Stop, {false, true, true, false}},
        {MenuItem::EditMenu, {false, true, false, false}},
        {MenuItem::Cut, {false, true, false, false}},
        {MenuItem::Upload, {true, true, false, false}},
        {MenuItem::Download, {true, true, false, false}},
        {MenuItem::WindowMenu, {false, true, false, false}},
        {MenuItem::Print, {true, true, false, true}},
        {MenuItem::ToolsSetup, {false, true, true, true}},
        {MenuItem::ToolsProgramming, {true, false, true, true}},
        {MenuItem::ToolsDisplay, {true, true, false, true}},
        {MenuItem::ToolsData, {true, true, true, false}},
    };
    // Fresh initial states for each function, so no function's result carries into the next.
    for (int f = 1; f <= 4; ++f) {
        MenuStates states = initialMenuStates();
        ASSERT_TRUE(applyMenuTable(qint16(f), states));
        for (const Expect& e : table)
            EXPECT_EQ(states[e.item].visible, e.visible[f - 1]) << "function " << f << " item " << int(e.item);
    }
}

// applyMenuTable changes only what its table names for that function. Save and Download start
// disabled and Setup enables them, while Run stays disabled because Setup hides it without
// enabling it.
TEST(MenuTable, EnablesWhatTheTableEnablesAndLeavesTheRest)
{
    MenuStates states = initialMenuStates();
    states[MenuItem::Save].enabled = false;
    states[MenuItem::Download].enabled = false;
    states[MenuItem::Run].enabled = false;
    states[MenuItem::Undo].visible = false;
    applyMenuTable(1, states);  // Setup: Save, Save As, Download and Print visible and enabled
    EXPECT_TRUE(states[MenuItem::Save].enabled);
    EXPECT_TRUE(states[MenuItem::Download].enabled);
    EXPECT_FALSE(states[MenuItem::Run].enabled);    // hidden, enabled state kept
    EXPECT_FALSE(states[MenuItem::Undo].visible);   // Setup leaves Undo as it was

    // Disabled again to show that Programming makes Download visible but leaves its enabled flag
    // as it finds it.
    states[MenuItem::Download].enabled = false;
    applyMenuTable(2, states);  // Programming: only visible
    EXPECT_TRUE(states[MenuItem::Download].visible);
    EXPECT_FALSE(states[MenuItem::Download].enabled);
    EXPECT_TRUE(states[MenuItem::Undo].visible);  // programs can be edited back and forth
    EXPECT_TRUE(states[MenuItem::Redo].visible);
}

// Numbers outside 1 to 4 return false and leave every state equal to the copy taken before.
TEST(MenuTable, RejectsAnUnknownFunction)
{
    MenuStates states = initialMenuStates();
    const MenuStates before = states;
    EXPECT_FALSE(applyMenuTable(0, states));
    EXPECT_FALSE(applyMenuTable(5, states));
    EXPECT_EQ(states, before);
}

TEST(Toolbars, KeysTooltipsAndTheirMenuItems)
{
    const auto& prog = toolbarKeys(WorkFunction::Programming);
    // Index 4 is the fifth key of each toolbar.
    ASSERT_EQ(prog.size(), 20);
    EXPECT_EQ(prog.first().key, QStringLiteral("new"));
    EXPECT_EQ(prog.first().tooltip, QStringLiteral("New Program"));
    EXPECT_EQ(prog.at(4).tooltip, QStringLiteral("View source code"));
    EXPECT_EQ(toolbarKeys(WorkFunction::Display).size(), 3);
    EXPECT_EQ(toolbarKeys(WorkFunction::Data).at(4).tooltip, QStringLiteral("Copy Graph as a picture in Clipboard"));
    EXPECT_EQ(toolbarKeys(WorkFunction::Setup).at(4).tooltip, QStringLiteral("Download Settings to Controller"));

    EXPECT_EQ(menuItemForKey(QStringLiteral("insert")), MenuItem::Insert);
    EXPECT_EQ(menuItemForKey(QStringLiteral("view")), MenuItem::ViewSource);
    EXPECT_EQ(menuItemForKey(QStringLiteral("preview")), MenuItem::Preview);
    EXPECT_EQ(menuItemForKey(QStringLiteral("undo")), MenuItem::Undo);
    EXPECT_EQ(menuItemForKey(QStringLiteral("redo")), MenuItem::Redo);
    // A key with no menu item gives an empty optional rather than a default item.
    EXPECT_FALSE(menuItemForKey(QStringLiteral("help")).has_value());

    for (const char* free : {"new", "open", "upload", "help"})
        EXPECT_FALSE(keyNeedsProgramWindow(QString::fromLatin1(free)));
    for (const char* needs : {"save", "print", "check", "preview", "cut", "download", "run", "stop"})
        EXPECT_TRUE(keyNeedsProgramWindow(QString::fromLatin1(needs)));
}

TEST(StatusIcons, KindsMapToTheFourIcons)
{
    // The indexes start at 1, and Info and Tip share icon 2.
    EXPECT_EQ(statusIconIndex(StatusKind::None), 1);
    EXPECT_EQ(statusIconIndex(StatusKind::Info), 2);
    EXPECT_EQ(statusIconIndex(StatusKind::Tip), 2);
    EXPECT_EQ(statusIconIndex(StatusKind::Exclamation), 3);
    EXPECT_EQ(statusIconIndex(StatusKind::Error), 4);
}

TEST(CommandHistory, UpAndDownWalkTheCommandsAndReturnToTheDraft)
{
    CommandHistory h;
    // With nothing in the history, up returns the draft unchanged.
    EXPECT_EQ(h.up(QStringLiteral("typed")), QStringLiteral("typed"));  // nothing sent yet
    h.add(QStringLiteral("dk"));
    h.add(QStringLiteral("dz"));
    h.add(QStringLiteral("dz"));  // a repeat is kept once
    h.add(QStringLiteral(" "));   // a blank line is sent but not remembered
    EXPECT_EQ(h.entries(), (QStringList{QStringLiteral("dk"), QStringLiteral("dz")}));

    // The first up keeps "dR" as the draft and returns the newest entry; a later down past the
    // newest gives the draft back.
    EXPECT_EQ(h.up(QStringLiteral("dR")), QStringLiteral("dz"));
    EXPECT_EQ(h.up(QStringLiteral("dz")), QStringLiteral("dk"));
    EXPECT_EQ(h.up(QStringLiteral("dk")), QStringLiteral("dk"));  // stays at the oldest
    EXPECT_EQ(h.down(QStringLiteral("dk")), QStringLiteral("dz"));
    EXPECT_EQ(h.down(QStringLiteral("dz")), QStringLiteral("dR"));  // back to the draft
    EXPECT_EQ(h.down(QStringLiteral("dR")), QStringLiteral("dR"));

    // up starts browsing and add ends it, so the next up starts again from the newest entry, "x".
    h.up(QString());
    h.add(QStringLiteral("x"));  // sending ends browsing
    EXPECT_EQ(h.up(QString()), QStringLiteral("x"));
}

TEST(FilesNamedAtStart, OpenInTheFunctionOfTheirExtension)
{
    struct Case {
        const char* path;
        std::optional<WorkFunction> function;
    };
    // The extension match ignores case (CELL.PRG) and looks only at the last path part
    // ("/home/a.prg/notes" gives none); a bare "prg" with no dot gives none.
    const Case cases[] = {
        {"cell.prg", WorkFunction::Programming},
        {"/home/a/CELL.PRG", WorkFunction::Programming},
        {"setup.stp", WorkFunction::Setup},
        {"run 3.daq", WorkFunction::Data},
        {"notes.txt", std::nullopt},
        {"prg", std::nullopt},
        {"/home/a.prg/notes", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(functionForFile(QString::fromUtf8(c.path)), c.function) << c.path;
}
