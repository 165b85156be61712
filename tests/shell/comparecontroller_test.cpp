// Tools, Compare with Controller in Programming, against the built-in simulated controller:
// the program in its RAM read back and compared with the active program row by row.
#include "link/programtransfer.h"
#include "program/programming_function.h"
#include "program/programservices.h"
#include "shell/linkcontroller.h"
#include "shell/main_window.h"
#include "shellsupport.h"

#include <QAction>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace kelvanta;

namespace {

// Polls done() every 20 ms while Qt processes events, so the simulated link's callbacks can run;
// gives up after ms milliseconds and returns done() as it stands then.
bool waitFor(const std::function<bool()>& done, int ms = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QTest::qWait(20);
    return done();
}

}  // namespace

// One window with a scripted prompter and the startup scan turned off is linked to the simulated
// port; the test waits for the port callback and for the link to go idle before touching the
// program.
TEST(CompareWithController, SaysSameOrListsTheRowsAndSelectsTheFirst)
{
    test::app();
    ScriptedPrompter prompter;
    MainWindow w;
    w.setPrompter(&prompter);
    w.setStartupScanEnabled(false);
    auto link = std::make_shared<LinkController>(prompter);
    w.setController(link);
    w.show();
    bool chosen = false;
    ASSERT_TRUE(link->selectPort(QStringLiteral("sim"), [&](bool) { chosen = true; }));
    ASSERT_TRUE(waitFor([&] { return chosen && !link->busy(); }));

    // Function button 2 opens Programming, which must then have an active program window.
    w.functionButton(2)->click();
    ProgrammingFunction& p = w.programming();
    ProgramWindow* pw = p.ActiveProgramWindow();
    ASSERT_NE(pw, nullptr);
    ProgramDocument& doc = pw->doc();
    // Selects a row and replaces its line, so each put leaves that row selected.
    const auto put = [&doc](int row, const ProgramLine& line) {
        doc.SelectRow(row);
        doc.UpdateCurLine(line);
    };
    put(1, {.command = "WT", .Data = 500});
    put(2, {.command = "WT", .Data = 250});
    put(3, {.command = "EN", .Data = 0});

    // The controller's RAM gets the program as it stands.
    bool downloaded = false;
    link->downloadProgram(programServices().sourceCode(doc, prompter), RamLocation,
                          [&](bool ok) { downloaded = ok; });
    ASSERT_TRUE(waitFor([&] { return downloaded && !link->busy(); }));

    // Triggers the menu action and waits for one more prompter message, whose text is the
    // comparison result; an empty string means no message came.
    const auto compare = [&] {
        const qsizetype before = prompter.messages.size();
        w.action(MenuItem::CompareWithController)->trigger();
        EXPECT_TRUE(waitFor([&] { return prompter.messages.size() > before; }));
        return prompter.messages.isEmpty() ? QString() : prompter.messages.last().text;
    };
    EXPECT_TRUE(w.action(MenuItem::CompareWithController)->isVisible());
    EXPECT_EQ(compare(), QStringLiteral("The program is the same as the one in the controller's RAM."));

    // Row 2 changed and a row added: both listed, the first of them selected.
    put(2, {.command = "WT", .Data = 750});
    put(3, {.command = "WT", .Data = 100});
    put(4, {.command = "EN", .Data = 0});
    // Row 1 is rewritten unchanged, so it is not listed and it moves the selection away from row
    // 2; CurrentRow being 2 afterwards shows the comparison selected it. Rows 2, 3 and 4 differ,
    // and row 4 has no counterpart in the controller's RAM.
    put(1, {.command = "WT", .Data = 500});
    const QString text = compare();
    EXPECT_TRUE(text.startsWith(QStringLiteral("3 rows differ"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Row 2\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("controller: (no row)"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Row 1\n"))) << text.toStdString();
    EXPECT_EQ(doc.CurrentRow, 2);
}
