// Run and Stop against the simulated controller: the menus, the toolbar and the status bar
// follow at once, not at the next status poll. Compare with Controller: the program in its RAM
// read back and compared with the active program row by row.
#include "link/prgnum_dialog.h"
#include "link/programtransfer.h"
#include "program/programming_function.h"
#include "program/programservices.h"
#include "program/sourceuptodate.h"
#include "shell/linkcontroller.h"
#include "shell/main_window.h"
#include "shell/statusbar_widget.h"
#include "shellsupport.h"
#include "support/frame_on_link.h"

#include <QAction>
#include <QElapsedTimer>
#include <QRadioButton>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kelvanta;

namespace {

using kelvanta::testing::waitFor;

}  // namespace

// Runs and stops a program on the simulated port and checks the menus and status strip as soon as
// operationEnded fires, before any status poll could update them.
TEST(SimulatedRun, RunAndStopShowAtOnce)
{
    test::app();
    // With the close delay at zero, the number dialog closes once OK is clicked and the run does
    // not wait on it.
    PrgNumDialog::closeDelayMs() = 0;
    kelvanta::testing::FrameOnLink frame;
    frame.open();
    MainWindow& window = frame.window;
    ScriptedPrompter& prompter = frame.prompter;
    const std::shared_ptr<LinkController>& link = frame.controller;
    ASSERT_TRUE(frame.choosePort(QStringLiteral("sim")));
    ASSERT_TRUE(waitFor([&] { return frame.checked; }));
    ASSERT_TRUE(frame.online);
    // Function 2 is Programming, one of the functions whose menu shows both Run and Stop.
    window.btnFunction_Click(2);

    // A program that waits long enough to be stopped, in the RAM.
    bool sent = false;
    // Location 20 must match the option the dialog handler clicks below, so that Run starts this
    // program.
    link->downloadProgram(QStringLiteral("WT7530\rEN\r"), 20, [&](bool ok) { sent = ok; });
    ASSERT_TRUE(waitFor([&] { return sent; }));

    SourceUpToDate() = true;
    bool ended = false;
    QObject::connect(&window, &MainWindow::operationEnded, [&] { ended = true; });
    // Queued before run() so that it fires inside the modal loop the number dialog opens; a failed
    // ASSERT_NE there only leaves the lambda, and the wait for ended then times out.
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<PrgNumDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->option(20)->click();
        d->okButton()->click();
    });
    window.run();
    ASSERT_TRUE(waitFor([&] { return ended; }));
    // These checks come straight after operationEnded, so they pass only if Run itself updated the
    // actions and the status strip.
    EXPECT_TRUE(window.action(MenuItem::Stop)->isEnabled());
    EXPECT_FALSE(window.action(MenuItem::Run)->isEnabled());
    EXPECT_EQ(window.statusStrip()->runText(), QStringLiteral("Executing "));
    EXPECT_EQ(window.statusStrip()->messageText(), QStringLiteral("The program in the controller's RAM is running."));

    // Cleared so that the next wait sees the end of Stop, not the end of Run.
    ended = false;
    window.stop();
    ASSERT_TRUE(waitFor([&] { return ended; }));
    // An empty prompter shows that Stop ended without putting up a message.
    EXPECT_TRUE(prompter.messages.isEmpty());
    EXPECT_FALSE(window.action(MenuItem::Stop)->isEnabled());
    EXPECT_TRUE(window.action(MenuItem::Run)->isEnabled());
    EXPECT_EQ(window.statusStrip()->runText(), QStringLiteral("Halted "));
    window.setForceClose(true);
}

// Downloads a three-row program to RAM, compares it unchanged, then edits it and checks the report
// and the selected row.
TEST(CompareWithController, SaysSameOrListsTheRowsAndSelectsTheFirst)
{
    test::app();
    kelvanta::testing::FrameOnLink frame;
    frame.open();
    MainWindow& w = frame.window;
    ScriptedPrompter& prompter = frame.prompter;
    const std::shared_ptr<LinkController>& link = frame.controller;
    ASSERT_TRUE(frame.choosePort(QStringLiteral("sim")));
    ASSERT_TRUE(waitFor([&] { return frame.checked && !link->busy(); }));

    w.functionButton(2)->click();
    ProgrammingFunction& p = w.programming();
    ProgramWindow* pw = p.ActiveProgramWindow();
    ASSERT_NE(pw, nullptr);
    ProgramDocument& doc = pw->doc();
    // Each edit selects its row first, so CurrentRow follows the last put.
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
    // Waiting for the link to be idle keeps the compare from queueing behind the download.
    ASSERT_TRUE(waitFor([&] { return downloaded && !link->busy(); }));

    // Triggers the menu action and waits until the prompter has one more message, then returns the
    // newest text, or an empty string if there is none.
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
    // Row 1 is rewritten unchanged so that it is the selected row, and the later CurrentRow of 2
    // can only come from the compare. Against the RAM (WT 500, WT 250, EN), rows 2, 3 and 4
    // differ, and row 4 has no controller row.
    put(1, {.command = "WT", .Data = 500});
    const QString text = compare();
    EXPECT_TRUE(text.startsWith(QStringLiteral("3 rows differ"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Row 2\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("controller: (no row)"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Row 1\n"))) << text.toStdString();
    EXPECT_EQ(doc.CurrentRow, 2);
}
