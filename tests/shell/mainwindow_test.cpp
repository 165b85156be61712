/*
 * Drives the main window through its work functions: switching between them, program windows and
 * their error log, the command palette, exit questions, the status strip, and the controller
 * operations download, upload, run and stop. The fixture replaces the program services with
 * lambdas that record the syntax-check mode, record saved file names and give a fixed source text,
 * and restores them in teardown; the controller is a fake whose log of operation names the tests
 * compare. A location window is answered by whenModal, which must be armed before the call that
 * opens it, because that call blocks until the window closes. Prompter answers are set before the
 * action that asks, and global state such as settings() and SourceUpToDate() is set by each test
 * that depends on it.
 */
#include "link/prgnum_dialog.h"
#include "program/errorlog_window.h"
#include "program/program_window.h"
#include "program/programgrid_widget.h"
#include "program/sourceuptodate.h"
#include "program/commandpalette_widget.h"
#include "program/programming_function.h"
#include "setup/settings.h"
#include "shell/main_window.h"
#include "program/programservices.h"
#include "setup/settings.h"
#include "shell/statusbar_widget.h"
#include "shellsupport.h"

#include <QAction>
#include <QDockWidget>
#include <QFile>
#include <QListWidget>
#include <QMenuBar>
#include <QSet>
#include <QTemporaryDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>

using namespace kelvanta;
using kelvanta::test::FakeController;

namespace {

// Runs `act` on the next modal window that opens (the location window, the print window).
void whenModal(std::function<void(QWidget*)> act)
{
    // Created without a parent and freed with deleteLater once it has acted; it polls every 10 ms
    // because the modal window only appears inside the blocking call made after whenModal returns.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        // activeModalWidget gives null until the window's modal loop has shown it; until then a
        // tick does nothing and the timer keeps running.
        if (QWidget* m = QApplication::activeModalWidget()) {
            // Stopped before act runs, so a later tick cannot act on the same window a second
            // time.
            timer->stop();
            timer->deleteLater();
            act(m);
        }
    });
    timer->start(10);
}

// Chooses a location in the next location window and confirms it.
void whenLocationChosen(int location)
{
    whenModal([location](QWidget* m) {
        auto* d = qobject_cast<PrgNumDialog*>(m);
        ASSERT_NE(d, nullptr);
        // option(n) is the radio button for location n; it is selected before OK confirms the
        // choice.
        d->option(location)->click();
        d->okButton()->click();
    });
}

// Fixture: the services, the fake controller and the shown main window are set up per test;
// checks, savedFiles and syntaxOk are the levers and records the service lambdas share with the
// tests.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::app();
        // A static setting reached through a reference; zero makes location windows close at once
        // after OK, and it is not put back in teardown.
        PrgNumDialog::closeDelayMs() = 0;
        // The previous services are copied so TearDown can restore them; the lambdas below capture
        // this and must not be left installed after the fixture is gone.
        saved = programServices();
        // Each check appends its mode to checks, which tests read as {2} for the menu check and
        // {1} for the check before a download; the log gets a single line that depends on
        // syntaxOk.
        programServices().checkSyntax = [this](ProgramDocument&, int mode, Prompter&, QStringList* log) {
            checks << mode;
            if (log)
                *log << (syntaxOk ? QStringLiteral("No errors found.") : QStringLiteral("Loop not closed"));
            return syntaxOk;
        };
        // Marks the source as current and always gives the same text, which is why the fake's log
        // reads "download 3 SP1B17\rEN\r".
        programServices().sourceCode = [](const ProgramDocument&, Prompter&) {
            SourceUpToDate() = true;
            return QStringLiteral("SP1B17\rEN\r");
        };
        // Writes nothing to disk: it records the file name and marks the document saved, so a save
        // always succeeds.
        programServices().save = [this](ProgramDocument& doc, Prompter&) {
            savedFiles << doc.FileName;
            doc.markSaved();
            return true;
        };
        // Ignores the path and always succeeds, leaving one EN line in the document.
        programServices().load = [](ProgramDocument& doc, const QString&, Prompter&) {
            doc.UpdateCurLine({.command = QStringLiteral("EN")});
            return true;
        };
        controller = std::make_shared<FakeController>();
        w = std::make_unique<MainWindow>();
        w->setPrompter(&prompter);
        w->setStartupScanEnabled(false);
        w->setController(controller);
        w->resize(1100, 760);
        w->show();
        // The fake runs no exchange, so the Setup function read nothing: these tests are not
        // about the settings, which stand as loaded.
        settings().loaded = true;
    }
    void TearDown() override
    {
        w->setForceClose(true);
        w.reset();
        // Restored only after the window is destroyed, so anything the window does while closing
        // still reaches the test's lambdas.
        programServices() = saved;
    }
    // Gives a window that is not saved: the WT 500 line in row 1 makes closing it ask the save
    // question, which a blank window never does.
    ProgramWindow* newWindowWithLine()
    {
        ProgramWindow* pw = w->programming().NewProgramWindow();
        pw->doc().SelectRow(1);
        pw->doc().UpdateCurLine({.command = QStringLiteral("WT"), .Data = 500});
        return pw;
    }

    ScriptedPrompter prompter;
    std::shared_ptr<FakeController> controller;
    std::unique_ptr<MainWindow> w;
    ProgramServices saved;
    QList<int> checks;
    QStringList savedFiles;
    // Tests set this to false to make the next syntax check fail and log "Loop not closed".
    bool syntaxOk = true;
};

}  // namespace

// Function 1 is active at start and its button is disabled while the others are enabled; only the
// Setup toolbar is visible.
TEST_F(MainWindowTest, StartsInSetupWithOnlyItsToolbar)
{
    EXPECT_EQ(w->ActiveFunction(), 1);
    EXPECT_FALSE(w->functionButton(1)->isEnabled());
    EXPECT_TRUE(w->functionButton(2)->isEnabled());
    EXPECT_TRUE(w->toolbar(WorkFunction::Setup)->isVisible());
    EXPECT_FALSE(w->toolbar(WorkFunction::Programming)->isVisible());
    EXPECT_FALSE(w->action(MenuItem::New)->isVisible());
    EXPECT_EQ(w->statusStrip()->linkText(), QStringLiteral("OFFLINE "));
    EXPECT_EQ(w->statusStrip()->runText(), QStringLiteral("Halted"));
    // "&&" in button text shows as one literal ampersand, so the label reads "DISPLAY &
    // DIAGNOSTICS".
    EXPECT_EQ(w->functionButton(3)->text(), QStringLiteral("DISPLAY && DIAGNOSTICS"));
}

TEST_F(MainWindowTest, AFileNamedAtStartOpensInItsWorkFunction)
{
    // The temporary directory holds the setup and data files written below; the program file is
    // taken from the examples under the source directory.
    QTemporaryDir dir;
    const QString program = QStringLiteral(KELVANTA_SOURCE_DIR "/examples/pick_and_place.prg");
    ASSERT_TRUE(w->openGivenFile(program));
    EXPECT_EQ(w->ActiveFunction(), 2);
    ASSERT_NE(w->programming().ActiveProgramWindow(), nullptr);
    EXPECT_EQ(w->programming().ActiveProgramWindow()->caption(), program);

    // Writes the bytes and reports through EXPECT if the file can't be opened or is only partly
    // written; the path is returned either way.
    const auto fileHolding = [&dir](const char* name, const QByteArray& bytes) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size()) << name;
        return path;
    };
    // A setup file with CRLF line ends; opening it switches to function 1 and its Stroke=21
    // reaches settings().StrokeLength as 21.
    const QString setup =
        fileHolding("cell.stp", "[General]\r\nReference=Harlenby Kelvanta Software\r\n[Setup]\r\nStroke=21\r\n");
    ASSERT_TRUE(w->openGivenFile(setup));
    EXPECT_EQ(w->ActiveFunction(), 1);
    EXPECT_DOUBLE_EQ(settings().StrokeLength, 21);

    // A data file with its header lines and two samples; opening it switches to function 4.
    const QString data = fileHolding(
        "move.daq", "#Kelvanta Data Acquisition data file. DO NOT MODIFY!\r\nVersion [L.2.1]\r\nDataType [1]\r\n"
                    "SamplingRate [3]\r\nMoveDistance [1]\r\nBoreSize [0]\r\nSpeed [1]\r\n\r\n'00000001'\r\n'00000002'\r\n");
    ASSERT_TRUE(w->openGivenFile(data));
    EXPECT_EQ(w->ActiveFunction(), 4);

    // Any other file is no work function's: nothing changes.
    EXPECT_FALSE(w->openGivenFile(dir.filePath(QStringLiteral("notes.txt"))));
    // "notes.txt" was never written, so the call fails and the active function stays 4.
    EXPECT_EQ(w->ActiveFunction(), 4);
}

TEST_F(MainWindowTest, SwitchingToProgrammingOpensAWindowThePaletteAndItsMenus)
{
    // Entering Programming with no program window opens Untitled1 and shows the palette.
    w->btnFunction_Click(2);
    EXPECT_EQ(w->ActiveFunction(), 2);
    ASSERT_EQ(w->programming().programWindows().size(), 1);
    EXPECT_EQ(w->programming().ActiveProgramWindow()->caption(), QStringLiteral("Untitled1"));
    EXPECT_TRUE(w->programming().commandPaletteShown());
    EXPECT_TRUE(w->toolbar(WorkFunction::Programming)->isVisible());
    EXPECT_FALSE(w->toolbar(WorkFunction::Setup)->isVisible());
    EXPECT_TRUE(w->action(MenuItem::New)->isVisible());
    EXPECT_TRUE(w->action(MenuItem::WindowMenu)->isVisible());
    EXPECT_FALSE(w->action(MenuItem::ToolsProgramming)->isVisible());
    // The line buffer is cleared by an operation of its own that writes "cs" and reads no
    // reply (the controller gives none), not by a command that waits for the prompt.
    EXPECT_TRUE(controller->log.contains(QStringLiteral("operation")));
    EXPECT_FALSE(controller->log.contains(QStringLiteral("send cs")));

    // Toolbar buttons follow their menu items.
    w->action(MenuItem::CheckSyntax)->setEnabled(false);
    // UpdateMenus recomputes the Check Syntax item, overriding the manual disable above, and the
    // toolbar button reports the recomputed state.
    w->UpdateMenus();
    EXPECT_TRUE(w->toolbarAction(WorkFunction::Programming, QStringLiteral("check"))->isEnabled());

    // Leaving hides the program windows and the palette; coming back shows them again.
    w->btnFunction_Click(4);
    EXPECT_FALSE(w->programming().commandPaletteShown());
    EXPECT_FALSE(w->programming().subWindowOf(w->programming().programWindows().first())->isVisible());
    // The Stop item is hidden while another function is active.
    EXPECT_FALSE(w->action(MenuItem::Stop)->isVisible());
    w->btnFunction_Click(2);
    EXPECT_TRUE(w->programming().subWindowOf(w->programming().programWindows().first())->isVisible());
    EXPECT_EQ(w->programming().programWindows().size(), 1);
}

// Untitled1 comes from entering Programming and the next window is Untitled2; after both close the
// counter is not reset, so the next is Untitled3.
TEST_F(MainWindowTest, WindowNumbersAreNeverReused)
{
    w->btnFunction_Click(2);
    ProgramWindow* second = w->programming().NewProgramWindow();
    EXPECT_EQ(second->caption(), QStringLiteral("Untitled2"));
    EXPECT_EQ(second->doc().FileName, QStringLiteral("Untitled2"));
    EXPECT_TRUE(second->doc().Saved);  // blank: nothing to save
    for (ProgramWindow* pw : w->programming().programWindows())
        w->programming().subWindowOf(pw)->close();  // blank programs close without a question
    // Lets the queued work of the closes finish before the window list is asked about.
    QApplication::processEvents();
    EXPECT_TRUE(prompter.messages.isEmpty());
    EXPECT_FALSE(w->programming().CheckIfPrgFrm());
    EXPECT_EQ(w->programming().NewProgramWindow()->caption(), QStringLiteral("Untitled3"));
}

TEST_F(MainWindowTest, ToolbarAsksForAProgramWindowWhenTheErrorLogIsActive)
{
    w->btnFunction_Click(2);
    // The menu check runs with mode 2, and its log is titled with the number of the program
    // checked.
    w->programming().checkSyntax();
    ASSERT_NE(w->programming().errorLog(), nullptr);
    EXPECT_EQ(w->programming().errorLog()->title(), QStringLiteral("Error log for Program #1"));
    EXPECT_EQ(w->programming().errorLog()->entries(), QStringList{QStringLiteral("No errors found.")});
    EXPECT_EQ(checks, QList<int>{2});

    // With the error log active, Save needs a program window and reports the problem; New needs
    // none, so it adds a window without a second message.
    w->mdiArea()->setActiveSubWindow(w->programming().subWindowOf(w->programming().errorLog()));
    QApplication::processEvents();
    w->toolbarClick(QStringLiteral("save"));
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].text, QStringLiteral("Please, select a program window to execute this function"));
    EXPECT_EQ(prompter.messages[0].title, QStringLiteral("No program window selected"));
    w->toolbarClick(QStringLiteral("new"));  // needs none
    EXPECT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(w->programming().programWindows().size(), 2);
}

TEST_F(MainWindowTest, ExitAsksEachUnsavedWindowAndCancelKeepsRunning)
{
    w->btnFunction_Click(2);
    ProgramWindow* pw = newWindowWithLine();
    // Cancel on the save question makes close() return false; both windows stay and the main
    // window stays shown.
    prompter.answer(Answer::Cancel);
    EXPECT_FALSE(w->close());
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].text, QStringLiteral("Do you want to save the changes you made to 'Untitled2'?"));
    EXPECT_EQ(prompter.messages[0].buttons, Buttons::YesNoCancel);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->programming().programWindows().size(), 2);

    // No for every unsaved window: they close and the tool ends without "Exit Kelvanta?".
    prompter.answer(Answer::No);
    // Only Untitled2 holds a line, so one save question is asked per attempt, two in all.
    EXPECT_TRUE(w->close());
    EXPECT_EQ(prompter.messages.size(), 2);
    Q_UNUSED(pw);
}

TEST_F(MainWindowTest, ExitFromSetupStillAsksAboutUnsavedPrograms)
{
    w->btnFunction_Click(2);
    newWindowWithLine();
    // Back in Setup the program windows still exist, and closing still asks about the unsaved one.
    w->btnFunction_Click(1);
    prompter.answer(Answer::Cancel);
    EXPECT_FALSE(w->close());
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages[0].text.startsWith(QStringLiteral("Do you want to save the changes")));
}

TEST_F(MainWindowTest, ExitWithNothingUnsavedAsksOnce)
{
    // With nothing unsaved, close asks the exit question once; No keeps the window open and Yes
    // lets it close.
    prompter.answer(Answer::No);
    EXPECT_FALSE(w->close());
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].text, QStringLiteral("Exit Kelvanta?"));
    EXPECT_EQ(prompter.messages[0].icon, Icon::Question);
    prompter.answer(Answer::Yes);
    EXPECT_TRUE(w->close());
}

TEST_F(MainWindowTest, ExitFromProgrammingClosesUntouchedWindowsWithoutAQuestion)
{
    w->btnFunction_Click(2);
    // Both windows are blank, so closing from Programming asks neither a save question nor the
    // exit question, unlike a close from Setup.
    w->programming().NewProgramWindow();
    ASSERT_EQ(w->programming().programWindows().size(), 2);
    EXPECT_TRUE(w->close());
    EXPECT_TRUE(prompter.messages.isEmpty());
}

TEST_F(MainWindowTest, SaveQuestionYesGoesThroughSaveAsAndACancelledDialogKeepsTheWindow)
{
    w->btnFunction_Click(2);
    ProgramWindow* pw = newWindowWithLine();
    QStringList presets;
    // The dialog gets title, filter and preset name; an empty return counts as cancelled, so the
    // sub window's close fails and nothing is saved.
    w->saveDialog = [&presets](const QString& title, const QString&, const QString& preset) {
        presets << title + QLatin1Char('|') + preset;
        return QString();  // cancelled
    };
    prompter.answer(Answer::Yes);
    EXPECT_FALSE(w->programming().subWindowOf(pw)->close());
    EXPECT_EQ(presets, QStringList{QStringLiteral("Save Program File|Untitled2")});
    EXPECT_TRUE(savedFiles.isEmpty());

    // A path given without an extension is saved with ".prg" added: "/tmp/kelvanta-shell-test"
    // becomes "/tmp/kelvanta-shell-test.prg".
    w->saveDialog = [](const QString&, const QString&, const QString&) { return QStringLiteral("/tmp/kelvanta-shell-test"); };
    prompter.answer(Answer::Yes);
    EXPECT_TRUE(w->programming().subWindowOf(pw)->close());
    EXPECT_EQ(savedFiles, QStringList{QStringLiteral("/tmp/kelvanta-shell-test.prg")});
}

TEST_F(MainWindowTest, PaletteWithoutAProgramWindowOffersANewOne)
{
    w->btnFunction_Click(2);
    // Every program window is closed so the palette has no target.
    for (ProgramWindow* pw : w->programming().programWindows())
        w->programming().subWindowOf(pw)->close();
    QApplication::processEvents();
    // No to the new-program question: no window is opened and nothing is inserted.
    prompter.answer(Answer::No);
    w->programming().paletteClick(QStringLiteral("EndSub"));
    EXPECT_FALSE(w->programming().CheckIfPrgFrm());
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].text, QStringLiteral("Do you want to open a new program to insert this command?"));

    prompter.answer(Answer::Yes);
    // Yes opens Untitled2, since Untitled1 is used up; EndSub inserts RE with data 54 in row 1,
    // the current row moves to 2, and the palette is hidden.
    w->programming().paletteClick(QStringLiteral("EndSub"));
    ProgramWindow* pw = w->programming().ActiveProgramWindow();
    ASSERT_NE(pw, nullptr);
    EXPECT_EQ(pw->caption(), QStringLiteral("Untitled2"));
    EXPECT_EQ(pw->doc().Lines[1].command, QStringLiteral("RE"));
    EXPECT_EQ(pw->doc().Lines[1].Data, LineValue(54));
    EXPECT_EQ(pw->doc().CurrentRow, 2);
    EXPECT_FALSE(w->programming().commandPaletteShown());

    // end_repeat inserts the same RE command with data 0 instead, in row 2 where the cursor now
    // stands.
    w->programming().paletteClick(QStringLiteral("end_repeat"));
    EXPECT_EQ(pw->doc().Lines[2].command, QStringLiteral("RE"));
    EXPECT_EQ(pw->doc().Lines[2].Data, LineValue(0));
}

TEST_F(MainWindowTest, PaletteShowsTheTwentyCommandsInTheirGroups)
{
    int shown = 0;
    // Counts the palette entries marked shown and requires a button for each; a tag without one
    // gives nullptr.
    for (const PaletteCommand& c : paletteCommands())
        if (c.shown) {
            ++shown;
            ASSERT_NE(w->programming().palette()->button(c.tag), nullptr) << c.tag.toStdString();
        }
    EXPECT_EQ(shown, 20);
    // The tag keeps a single "&", while the button text uses "&&" so a literal ampersand shows.
    EXPECT_EQ(w->programming().palette()->button(QStringLiteral("move&output"))->text(), QStringLiteral("Move && Output"));
    EXPECT_EQ(w->programming().palette()->button(QStringLiteral("torque")), nullptr);
}

TEST_F(MainWindowTest, StatusMessagesAreHeldWhileBusy)
{
    // An Info message shows with icon index 2.
    w->ShowStatus(QStringLiteral("Saved"), StatusKind::Info);
    EXPECT_EQ(w->statusStrip()->messageText(), QStringLiteral("Saved"));
    EXPECT_EQ(w->statusStrip()->iconIndex(), 2);
    // Busy sets StatusMessagesMode to 2 and shows the progress bar; while it lasts ShowStatus is
    // held, so "held" never replaces "Downloading".
    w->BeginBusy(QStringLiteral("Downloading"));
    EXPECT_EQ(w->statusStrip()->messageText(), QStringLiteral("Downloading"));
    EXPECT_FALSE(w->statusStrip()->progressBar()->isHidden());
    EXPECT_EQ(w->StatusMessagesMode, 2);
    w->ShowStatus(QStringLiteral("held"), StatusKind::Error);
    EXPECT_EQ(w->statusStrip()->messageText(), QStringLiteral("Downloading"));
    // EndBusy puts the mode back to 1, hides the bar and clears the message with icon index 1; the
    // held message is not shown afterwards.
    w->EndBusy();
    EXPECT_TRUE(w->statusStrip()->progressBar()->isHidden());
    EXPECT_EQ(w->StatusMessagesMode, 1);
    EXPECT_EQ(w->statusStrip()->messageText(), QString());
    EXPECT_EQ(w->statusStrip()->iconIndex(), 1);
    // The exact text matters: the start shows "OFFLINE " with a trailing space, while these calls
    // give "ONLINE" and "OFFLINE" without one.
    w->SetOnlineStatus(1);
    EXPECT_EQ(w->statusStrip()->linkText(), QStringLiteral("ONLINE"));
}

TEST_F(MainWindowTest, StatusPollFollowsTheProgramAndStopsItWhenItEnds)
{
    w->btnFunction_Click(2);
    // The fake answers the next poll with these flags; executing gives "Executing " and turns Run
    // off and Stop on, on the toolbar as well.
    controller->poll = {.online = true, .executing = true};
    w->pollNow();
    EXPECT_EQ(w->statusStrip()->runText(), QStringLiteral("Executing "));
    EXPECT_EQ(w->statusStrip()->linkText(), QStringLiteral("ONLINE"));
    EXPECT_FALSE(w->action(MenuItem::Run)->isEnabled());
    EXPECT_TRUE(w->action(MenuItem::Stop)->isEnabled());
    EXPECT_FALSE(w->toolbarAction(WorkFunction::Programming, QStringLiteral("run"))->isEnabled());

    controller->log.clear();
    // An error state shows "Error " and sends a stop; a second poll in the same state sends none,
    // so the stop follows the change only.
    controller->poll = {.online = true, .error = true};
    w->pollNow();
    EXPECT_EQ(w->statusStrip()->runText(), QStringLiteral("Error "));
    EXPECT_TRUE(w->action(MenuItem::Run)->isEnabled());
    EXPECT_FALSE(w->action(MenuItem::Stop)->isEnabled());
    EXPECT_TRUE(controller->log.contains(QStringLiteral("stop")));

    controller->log.clear();
    w->pollNow();  // already halted: nothing more is sent
    EXPECT_FALSE(controller->log.contains(QStringLiteral("stop")));

    // Offline gives "OFFLINE" and "Halted"; online and paused gives "Paused".
    controller->poll = {.online = false};
    w->pollNow();
    EXPECT_EQ(w->statusStrip()->linkText(), QStringLiteral("OFFLINE"));
    EXPECT_EQ(w->statusStrip()->runText(), QStringLiteral("Halted"));
    controller->poll = {.online = true, .paused = true};
    w->pollNow();
    EXPECT_EQ(w->statusStrip()->runText(), QStringLiteral("Paused"));
}

TEST_F(MainWindowTest, DownloadChecksThenSendsToTheChosenLocation)
{
    w->btnFunction_Click(2);
    newWindowWithLine();
    // With a program running on the controller, "send x" is logged between the isRunning query and
    // the download.
    controller->running = true;
    controller->log.clear();
    whenModal([](QWidget* m) {
        auto* d = qobject_cast<PrgNumDialog*>(m);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Download"));
        d->option(3)->click();
        d->okButton()->click();
    });
    w->download();
    // The check before a download uses mode 1; location 3 becomes both ProgramIndex and
    // LastProgramIndex, and the status poll is running afterwards.
    EXPECT_EQ(checks, QList<int>{1});
    EXPECT_EQ(controller->log,
              (QStringList{QStringLiteral("isRunning"), QStringLiteral("send x"), QStringLiteral("download 3 SP1B17\rEN\r")}));
    EXPECT_EQ(w->programming().ProgramIndex, 3);
    EXPECT_EQ(w->programming().LastProgramIndex, 3);
    EXPECT_TRUE(w->statusPollRunning());

    // A program with errors is not sent.
    syntaxOk = false;
    // With errors only the isRunning query is logged; nothing is sent and the status strip gives
    // the reason.
    controller->running = false;
    controller->log.clear();
    w->download();
    EXPECT_EQ(controller->log, QStringList{QStringLiteral("isRunning")});
    EXPECT_EQ(w->statusStrip()->messageText(), QStringLiteral("The program you are trying to download has errors."));
}

TEST_F(MainWindowTest, DownloadWarnsOfMovesOutsideTheStrokeAndStillSends)
{
    // settings() is global, so a copy is kept and put back after each download.
    const Settings kept = settings();
    // Stroke of 4 with soft limits from 0.5 to 3.5, set again before each download because the
    // settings are restored in between.
    auto limit = [] {
        settings().StrokeLength = 4.0;
        settings().SoftLimits = true;
        settings().ReverseLimit = 0.5f;
        settings().ForwardLimit = 3.5f;
    };
    limit();
    w->btnFunction_Click(2);
    ProgramWindow* pw = w->programming().NewProgramWindow();
    auto put = [pw](int row, const ProgramLine& line) {
        pw->doc().SelectRow(row);
        pw->doc().UpdateCurLine(line);
    };
    // A move to an absolute position in inches, with the other fields fixed.
    auto moveTo = [](double inches) {
        return ProgramLine{.command = "FP", .Data = inches, .Setting = "0", .Speed = 10.0, .AccelTime = 100,
                           .Deceltime = 100, .Setting2 = 0};
    };
    // 5.0 is past the stroke of 4 and is named "beyond the stroke"; 3.75 is within the stroke but
    // above the forward limit 3.5 and is named "outside the software limits"; 2.0 lies inside 0.5
    // to 3.5 and is not named.
    put(1, moveTo(5.0));
    put(2, moveTo(3.75));
    put(3, moveTo(2.0));
    controller->log.clear();
    // Armed before download because download blocks in the location window.
    whenLocationChosen(3);
    w->download();
    // Put back right after the call and before the checks, so a failed ASSERT below does not leave
    // the limits set for later tests.
    settings() = kept;
    // Both lines that leave the span are named, the one inside it is not; the warning stops
    // nothing, and it comes before the location is chosen.
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].title, QStringLiteral("Download"));
    EXPECT_EQ(prompter.messages[0].icon, Icon::Exclamation);
    // Warnings are joined with '\r', one per line, so two lines mean exactly two warnings.
    const QStringList lines = prompter.messages[0].text.split(QLatin1Char('\r'));
    ASSERT_EQ(lines.size(), 2) << prompter.messages[0].text.toStdString();
    EXPECT_TRUE(lines[0].startsWith("Warning: line 1 moves to 5")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains("beyond the stroke")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith("Warning: line 2 moves to 3.75")) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains("outside the software limits")) << lines[1].toStdString();
    // The last log entry is still the download to location 3: the warning stopped nothing.
    EXPECT_EQ(controller->log.value(controller->log.size() - 1), QStringLiteral("download 3 SP1B17\rEN\r"));

    // Within the span nothing is said.
    prompter.messages.clear();
    put(1, moveTo(1.0));
    put(2, {.command = "WT", .Data = 500});
    limit();
    whenLocationChosen(3);
    w->download();
    settings() = kept;
    EXPECT_TRUE(prompter.messages.isEmpty()) << prompter.messages.value(0).text.toStdString();
}

TEST_F(MainWindowTest, RunWithAnUpToDateSourceAsksNothingAndRunsTheChosenLocation)
{
    w->btnFunction_Click(2);
    // A current source means run asks no download question and opens the location window directly;
    // location 0 is preselected at first.
    SourceUpToDate() = true;
    controller->log.clear();
    whenModal([](QWidget* m) {
        auto* d = qobject_cast<PrgNumDialog*>(m);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Run"));
        EXPECT_TRUE(d->option(0)->isChecked());  // the location chosen last, 0 at first
        d->option(20)->click();
        d->okButton()->click();
    });
    w->run();
    EXPECT_TRUE(prompter.messages.isEmpty());
    EXPECT_EQ(controller->log, QStringList{QStringLiteral("run 20")});
    EXPECT_FALSE(w->action(MenuItem::Run)->isEnabled());
    EXPECT_TRUE(w->action(MenuItem::Stop)->isEnabled());

    controller->log.clear();
    // Stop sends one stop; when the fake reports the stop as failed a critical message follows.
    w->stop();
    EXPECT_EQ(controller->log, QStringList{QStringLiteral("stop")});
    controller->stopOk = false;
    w->stop();
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].icon, Icon::Critical);
}

TEST_F(MainWindowTest, UploadOpensTheProgramInANewWindow)
{
    w->btnFunction_Click(2);
    whenModal([](QWidget* m) {
        auto* d = qobject_cast<PrgNumDialog*>(m);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Upload"));
        // In the Upload window location 20 reads "From RAM"; a stop is logged before the upload,
        // and the window is named for the controller's RAM.
        EXPECT_EQ(d->option(20)->text(), QStringLiteral("From RAM"));
        d->option(20)->click();
        d->okButton()->click();
    });
    controller->log.clear();
    w->upload();
    EXPECT_EQ(controller->log.mid(0, 2), (QStringList{QStringLiteral("stop"), QStringLiteral("upload 20")}));
    ProgramWindow* pw = w->programming().ActiveProgramWindow();
    ASSERT_NE(pw, nullptr);
    EXPECT_EQ(pw->caption(), QStringLiteral("Program in controller RAM"));
    EXPECT_EQ(pw->doc().FileName, QStringLiteral("Program in controller RAM"));

    // Disconnected, only the failure report is logged and no upload is attempted.
    controller->connected = false;
    controller->log.clear();
    w->upload();
    EXPECT_EQ(controller->log, QStringList{QStringLiteral("failure")});
}

TEST_F(MainWindowTest, AFailedUploadIsReportedOnceByTheTransferAlone)
{
    w->btnFunction_Click(2);
    whenModal([](QWidget* m) {
        auto* d = qobject_cast<PrgNumDialog*>(m);
        ASSERT_NE(d, nullptr);
        d->option(3)->click();
        d->okButton()->click();
    });
    // Connected at the start, but the listing never comes: the transfer has told the user.
    controller->failUpload = true;
    const int windows = int(w->programming().programWindows().size());
    controller->log.clear();
    w->upload();
    // The upload was tried, yet no failure report follows and no window is added.
    EXPECT_TRUE(controller->log.contains(QStringLiteral("upload 3")));
    EXPECT_FALSE(controller->log.contains(QStringLiteral("failure")));
    EXPECT_EQ(w->programming().programWindows().size(), windows);
}

TEST_F(MainWindowTest, LocationWindowCancelGivesMinusOne)
{
    w->btnFunction_Click(2);
    SourceUpToDate() = true;
    // RunProgramIndex decides the preselected option; Cancel sets ProgramIndex to -1 and sends
    // nothing.
    w->programming().RunProgramIndex = 7;
    controller->log.clear();
    whenModal([](QWidget* m) {
        auto* d = qobject_cast<PrgNumDialog*>(m);
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(d->option(7)->isChecked());
        d->cancelButton()->click();
    });
    w->run();
    EXPECT_EQ(w->programming().ProgramIndex, -1);
    EXPECT_TRUE(controller->log.isEmpty());
}

TEST_F(MainWindowTest, WorkOfflineStopsThePoll)
{
    // workOffline stops the poll, shows OFFLINE and logs "offline" on the controller.
    w->startStatusPoll();
    EXPECT_TRUE(w->statusPollRunning());
    w->workOffline();
    EXPECT_FALSE(w->statusPollRunning());
    EXPECT_EQ(w->statusStrip()->linkText(), QStringLiteral("OFFLINE"));
    EXPECT_TRUE(controller->log.contains(QStringLiteral("offline")));
}

TEST_F(MainWindowTest, RunAfterAFailedDownloadRunsNothing)
{
    w->btnFunction_Click(2);
    newWindowWithLine();
    // An outdated source makes run ask to download first; Yes then meets the failing check, so
    // only isRunning is logged, no "run 4", and Run stays enabled.
    SourceUpToDate() = false;
    w->programming().ProgramIndex = 4;  // confirmed earlier
    syntaxOk = false;
    controller->log.clear();
    prompter.answer(Answer::Yes);
    w->run();
    QApplication::processEvents();
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].text, QStringLiteral("Do you want to download the current program first"));
    EXPECT_EQ(controller->log, QStringList{QStringLiteral("isRunning")});  // no "run 4"
    EXPECT_TRUE(w->action(MenuItem::Run)->isEnabled());

    // Downloaded: the location just written runs.
    syntaxOk = true;
    controller->log.clear();
    prompter.answer(Answer::Yes);
    // Only one location window is answered: after downloading to location 2, run asks for no
    // second location and runs 2 instead of the earlier 4.
    whenModal([](QWidget* m) {
        auto* d = qobject_cast<PrgNumDialog*>(m);
        ASSERT_NE(d, nullptr);
        d->option(2)->click();
        d->okButton()->click();
    });
    // Set false again so run takes the download-first path once more.
    SourceUpToDate() = false;
    w->run();
    QApplication::processEvents();
    EXPECT_EQ(controller->log.last(), QStringLiteral("run 2"));
}

TEST_F(MainWindowTest, AboutNamesTheFirmwareWhenConnected)
{
    // Connected, the firmware line follows the version; disconnected that line is empty, giving
    // three '\r' in a row.
    w->about();
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages[0].text.startsWith(QStringLiteral("Kelvanta 2.1\rFirmware Kelvanta Ver 2.05\r\r")));
    EXPECT_EQ(prompter.messages[0].title, QStringLiteral("About"));
    EXPECT_EQ(prompter.messages[0].icon, Icon::Information);
    controller->connected = false;
    w->about();
    EXPECT_TRUE(prompter.messages[1].text.startsWith(QStringLiteral("Kelvanta 2.1\r\r\r")));
}

// ---------------------------------------------------------------- what a new user met

TEST_F(MainWindowTest, ErrorLogShowsItsEntriesAgainAfterItsWindowWasClosed)
{
    w->btnFunction_Click(2);
    newWindowWithLine();
    w->programming().checkSyntax();
    // Closing the log through its title bar only hides it: the same sub window is shown again by
    // the next check.
    QMdiSubWindow* log = w->programming().subWindowOf(w->programming().errorLog());
    ASSERT_NE(log, nullptr);
    log->close();  // the title-bar button
    QApplication::processEvents();
    EXPECT_FALSE(log->isVisible());

    syntaxOk = false;
    w->programming().checkSyntax();
    EXPECT_TRUE(log->isVisible());
    EXPECT_TRUE(w->programming().errorLog()->isVisible());
    EXPECT_TRUE(w->programming().errorLog()->list()->isVisible());
    EXPECT_EQ(w->programming().errorLog()->entries(), QStringList{QStringLiteral("Loop not closed")});

    // A log the user closed stays closed when the function is entered again.
    log->close();
    // A log the user hid stays hidden when leaving function 2 and entering it again.
    w->btnFunction_Click(1);
    w->btnFunction_Click(2);
    EXPECT_FALSE(log->isVisible());
}

TEST_F(MainWindowTest, ErrorLogClosesWithItsProgram)
{
    w->btnFunction_Click(2);
    ProgramWindow* first = newWindowWithLine();
    ProgramWindow* checked = newWindowWithLine();
    w->mdiArea()->setActiveSubWindow(w->programming().subWindowOf(checked));
    w->programming().checkSyntax();
    // QPointer turns null when the sub window is deleted, which is how its destruction is
    // observed.
    QPointer<QMdiSubWindow> log = w->programming().subWindowOf(w->programming().errorLog());
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(w->programming().errorLog()->title(), QStringLiteral("Error log for Program #%1").arg(checked->Index()));

    // Another program closing leaves the log alone.
    first->doc().Saved = true;
    // Marked saved so closing asks nothing.
    w->programming().subWindowOf(first)->close();
    QApplication::processEvents();
    ASSERT_FALSE(log.isNull());
    EXPECT_TRUE(log->isVisible());

    checked->doc().Saved = true;
    w->programming().subWindowOf(checked)->close();
    QApplication::processEvents();
    // Objects freed with deleteLater are only deleted when DeferredDelete events are delivered;
    // this delivers them so the QPointer can turn null.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(log.isNull());
    EXPECT_EQ(w->programming().errorLog(), nullptr);
    for (QMdiSubWindow* s : w->mdiArea()->subWindowList())
        EXPECT_EQ(qobject_cast<ErrorLogWindow*>(s->widget()), nullptr);

    // A later check opens a fresh log for the program it checks.
    ProgramWindow* next = newWindowWithLine();
    // A fresh log is titled with the number of the newly checked program.
    w->programming().checkSyntax();
    ASSERT_NE(w->programming().errorLog(), nullptr);
    EXPECT_EQ(w->programming().errorLog()->title(), QStringLiteral("Error log for Program #%1").arg(next->Index()));
}

TEST_F(MainWindowTest, CtrlXCutsLinesAndOnlyCtrlQExits)
{
    // Exit has only Ctrl+Q, so Ctrl+X is free for Cut, which also has Shift+Delete.
    EXPECT_EQ(w->action(MenuItem::Exit)->shortcuts(), QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_Q)});
    EXPECT_TRUE(w->action(MenuItem::Cut)->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_X)));
    EXPECT_TRUE(w->action(MenuItem::Cut)->shortcuts().contains(QKeySequence(Qt::SHIFT | Qt::Key_Delete)));

    w->btnFunction_Click(2);
    ProgramWindow* pw = newWindowWithLine();
    pw->doc().SelectRow(1);
    // The window is made active and the grid given focus so the key press reaches the grid as a
    // real one would.
    QApplication::setActiveWindow(w.get());
    pw->grid()->setFocus();
    QTest::keyClick(pw->grid(), Qt::Key_X, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_TRUE(prompter.messages.isEmpty()) << "no exit question";
    EXPECT_TRUE(w->isVisible());
    // Row 1 no longer holds WT, and the shared clipboard's first row does: the line was cut, and
    // no exit question came.
    EXPECT_NE(pw->doc().Lines[1].command, QStringLiteral("WT"));
    ASSERT_FALSE(sharedLineClipboard().rows.empty());
    EXPECT_EQ(sharedLineClipboard().rows.front().command, QStringLiteral("WT"));
}

TEST_F(MainWindowTest, EveryMenuItemHasAnAccessKeyUniqueInItsMenu)
{
    w->btnFunction_Click(2);
    // Only the top-level menus are walked; submenus are not.
    for (QMenu* menu : w->menuBar()->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly)) {
        // The Window menu builds its entries when about to show, so the signal is emitted to fill
        // it.
        Q_EMIT menu->aboutToShow();  // the Window menu fills itself
        QSet<QChar> keys;
        for (QAction* a : menu->actions()) {
            if (a->isSeparator() || !a->isVisible())
                continue;
            const QString text = a->text();
            // "&&" is replaced by two spaces so a literal ampersand isn't taken for the marker
            // while positions stay the same; in "Save &As" the marker is at 5 and the key is 'a'.
            const qsizetype amp = QString(text).replace(QLatin1String("&&"), QLatin1String("  ")).indexOf(QLatin1Char('&'));
            ASSERT_GE(amp, 0) << menu->title().toStdString() << ": " << text.toStdString();
            const QChar key = text.at(amp + 1).toLower();
            // A repeated key fails unless it is a digit; digit keys may repeat.
            EXPECT_FALSE(keys.contains(key) && !key.isDigit())
                << menu->title().toStdString() << ": " << text.toStdString() << " repeats " << QString(key).toStdString();
            keys.insert(key);
        }
    }
}

TEST_F(MainWindowTest, TabLeavesTheGridAndCtrlTabGoesToTheNextProgram)
{
    w->btnFunction_Click(2);
    ProgramWindow* first = w->programming().ActiveProgramWindow();
    ProgramWindow* second = w->programming().NewProgramWindow();
    // Tab navigation is off in the grid so Tab leaves it; Ctrl+Tab from the second of two windows
    // makes the first current.
    EXPECT_FALSE(second->grid()->tabKeyNavigation());
    QApplication::setActiveWindow(w.get());
    second->grid()->setFocus();
    QTest::keyClick(second->grid(), Qt::Key_Tab, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(w->mdiArea()->currentSubWindow(), w->programming().subWindowOf(first));
}

TEST_F(MainWindowTest, PaletteKeepsTheProgramBeingEditedInFront)
{
    w->btnFunction_Click(2);
    ProgramWindow* first = w->programming().ActiveProgramWindow();
    ProgramWindow* second = w->programming().NewProgramWindow();
    w->activateSubWindow(w->programming().subWindowOf(first));
    QApplication::setActiveWindow(w.get());
    // The palette is opened with the first window in front; focusing and clicking a button must
    // not move the edit to the second window.
    w->programming().openCommandPalette();
    // The click gives the button the focus; hiding the palette hands it on.
    QPushButton* button = w->programming().palette()->button(QStringLiteral("EndSub"));
    button->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    QTest::mouseClick(button, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(w->mdiArea()->currentSubWindow(), w->programming().subWindowOf(first));
    EXPECT_EQ(w->programming().ActiveProgramWindow(), first);
    EXPECT_EQ(first->doc().Lines[1].command, QStringLiteral("RE"));
    EXPECT_NE(second->doc().Lines[1].command, QStringLiteral("RE"));
}

TEST_F(MainWindowTest, AFileThatIsNoProgramLeavesNoWindow)
{
    w->btnFunction_Click(2);
    QTemporaryDir dir;
    // Three files that are not programs: plain text, the first bytes of a PNG, and 40000 bytes of
    // 'W'. Each must give nullptr, a message, no new window and no window titled with its name.
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // The PNG bytes are given with an explicit length of 16 because they contain NUL bytes that
    // would otherwise end the string.
    const QList<Case> cases = {
        {"notes.prg", "Shopping list\r\nmilk\r\n"},
        {"picture.png", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
        {"huge.prg", QByteArray(40000, 'W')},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        const int before = int(w->programming().programWindows().size());
        const int messages = int(prompter.messages.size());
        prompter.answer(Answer::No);  // should a question come, the reading stops
        EXPECT_EQ(w->programming().openProgramFile(path), nullptr) << c.name;
        EXPECT_GT(prompter.messages.size(), messages) << c.name << ": the reason is given";
        EXPECT_EQ(w->programming().programWindows().size(), before) << c.name;
        for (QMdiSubWindow* s : w->mdiArea()->subWindowList())
            EXPECT_FALSE(s->windowTitle().contains(QString::fromLatin1(c.name))) << c.name;
    }
    // The numbers of the failed windows are not used up.
    EXPECT_EQ(w->programming().NewProgramWindow()->caption(), QStringLiteral("Untitled2"));
}

TEST_F(MainWindowTest, UploadingAnEmptyLocationSaysSoAndOpensNothing)
{
    w->btnFunction_Click(2);
    const int before = int(w->programming().programWindows().size());
    // The listing holds only EN and the prompt, so location 9 is reported empty and no window
    // opens.
    controller->listing = QStringLiteral("EN\r\n>");
    whenModal([](QWidget* m) {
        auto* d = qobject_cast<PrgNumDialog*>(m);
        ASSERT_NE(d, nullptr);
        d->option(9)->click();
        d->okButton()->click();
    });
    w->upload();
    EXPECT_EQ(w->programming().programWindows().size(), before);
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].text, QStringLiteral("Program location 9 holds no program."));
}

TEST_F(MainWindowTest, RunAndStopUpdateTheMenusAndTheStatusAtOnce)
{
    w->btnFunction_Click(2);
    SourceUpToDate() = true;
    // Run replaces this message with "Program 3 is running." and shows "Executing " at once,
    // without waiting for a poll.
    w->ShowStatus(QStringLiteral("Program has been successfully downloaded to controller location Program 3."));
    whenModal([](QWidget* m) {
        auto* d = qobject_cast<PrgNumDialog*>(m);
        ASSERT_NE(d, nullptr);
        d->option(3)->click();
        d->okButton()->click();
    });
    w->run();
    EXPECT_FALSE(w->toolbarAction(WorkFunction::Programming, QStringLiteral("run"))->isEnabled());
    EXPECT_TRUE(w->toolbarAction(WorkFunction::Programming, QStringLiteral("stop"))->isEnabled());
    EXPECT_EQ(w->statusStrip()->runText(), QStringLiteral("Executing "));
    EXPECT_EQ(w->statusStrip()->messageText(), QStringLiteral("Program 3 is running."));

    // Stop shows "Halted " with a trailing space, unlike the "Halted" a poll gives.
    w->stop();
    EXPECT_TRUE(w->action(MenuItem::Run)->isEnabled());
    EXPECT_FALSE(w->action(MenuItem::Stop)->isEnabled());
    EXPECT_TRUE(w->toolbarAction(WorkFunction::Programming, QStringLiteral("run"))->isEnabled());
    EXPECT_EQ(w->statusStrip()->runText(), QStringLiteral("Halted "));
    EXPECT_EQ(w->statusStrip()->messageText(), QStringLiteral("The program has been stopped."));

    // A run the controller did not acknowledge changes nothing and says so.
    controller->runOk = false;
    // Clicks OK on whichever location is preselected; the fake refuses the run, so the menus stay
    // as after the stop.
    whenModal([](QWidget* m) { qobject_cast<PrgNumDialog*>(m)->okButton()->click(); });
    w->run();
    EXPECT_TRUE(w->action(MenuItem::Run)->isEnabled());
    EXPECT_FALSE(w->action(MenuItem::Stop)->isEnabled());
    EXPECT_EQ(w->statusStrip()->messageText(), QStringLiteral("The program could not be started."));
}

TEST_F(MainWindowTest, LosingTheControllerMidRunOffersRunNotStop)
{
    w->btnFunction_Click(2);
    // A poll that finds the program running, then one that finds the link gone: Stop is turned off
    // and Run on, on the toolbar too.
    controller->poll = {.online = true, .executing = true};
    w->pollNow();
    ASSERT_TRUE(w->action(MenuItem::Stop)->isEnabled());
    controller->poll = {.online = false};
    w->pollNow();
    EXPECT_EQ(w->statusStrip()->linkText(), QStringLiteral("OFFLINE"));
    EXPECT_EQ(w->statusStrip()->runText(), QStringLiteral("Halted"));
    EXPECT_FALSE(w->action(MenuItem::Stop)->isEnabled());
    EXPECT_FALSE(w->toolbarAction(WorkFunction::Programming, QStringLiteral("stop"))->isEnabled());
    EXPECT_TRUE(w->toolbarAction(WorkFunction::Programming, QStringLiteral("run"))->isEnabled());
}

TEST_F(MainWindowTest, WorkOfflineIsATickThatUntickingUndoes)
{
    w->btnFunction_Click(2);
    newWindowWithLine();
    QAction* offline = w->action(MenuItem::WorkOffline);
    // The item is a checkable tick; triggering it ticks it, stops the poll and shows OFFLINE.
    ASSERT_TRUE(offline->isCheckable());
    w->startStatusPoll();
    offline->trigger();
    EXPECT_TRUE(offline->isChecked());
    EXPECT_TRUE(w->workingOffline());
    EXPECT_FALSE(w->statusPollRunning());
    EXPECT_EQ(w->statusStrip()->linkText(), QStringLiteral("OFFLINE"));

    // Run and Download say why nothing happens.
    SourceUpToDate() = true;
    controller->log.clear();
    // No location window is armed here, so run must refuse before opening one; otherwise it would
    // block.
    w->run();  // refused before the location window opens
    w->download();
    ASSERT_EQ(prompter.messages.size(), 2);
    for (const auto& m : prompter.messages)
        EXPECT_TRUE(m.text.startsWith(QStringLiteral("Kelvanta is working offline."))) << m.text.toStdString();
    EXPECT_FALSE(controller->log.join(QLatin1Char(' ')).contains(QStringLiteral("run")));

    // Unticking checks the link and starts the poll again.
    controller->connected = true;
    controller->log.clear();
    // Unticking logs a link check, starts the poll again and reports the controller found.
    offline->trigger();
    EXPECT_FALSE(offline->isChecked());
    EXPECT_FALSE(w->workingOffline());
    EXPECT_TRUE(controller->log.contains(QStringLiteral("checkLink")));
    EXPECT_TRUE(w->statusPollRunning());
    EXPECT_EQ(w->statusStrip()->messageText(), QStringLiteral("Controller found"));
}

TEST_F(MainWindowTest, APortThatWouldNotOpenSaysWhy)
{
    // With an open error, the message names the port and carries the reason, not the no-answer
    // text.
    controller->openError = QStringLiteral("permission denied on /dev/ttyUSB0: the device belongs to the group "
                                           "\"dialout\", which your user is not in.");
    w->reportPortProblem(QStringLiteral("/dev/ttyUSB0"));
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages[0].text.contains(QStringLiteral("\"dialout\"")));
    EXPECT_TRUE(prompter.messages[0].text.startsWith(QStringLiteral("Kelvanta could not open /dev/ttyUSB0")));
    EXPECT_FALSE(prompter.messages[0].text.contains(QStringLiteral("did not answer")));

    // Without an open error no new message is shown; the status strip says the controller did not
    // answer on that port.
    controller->openError.clear();
    w->reportPortProblem(QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(w->statusStrip()->messageText().startsWith(QStringLiteral("The controller did not answer on /dev/ttyUSB0")));
}

TEST_F(MainWindowTest, RunOffersTheLocationLastDownloadedToNotTheOneUploadedFrom)
{
    w->btnFunction_Click(2);
    newWindowWithLine();
    whenModal([](QWidget* m) {
        auto* d = qobject_cast<PrgNumDialog*>(m);
        d->option(3)->click();
        d->okButton()->click();
    });
    w->download();
    // The upload from location 9 must not change the location run offers, which stays 3 from the
    // download.
    controller->listing = QStringLiteral("EN\r");
    whenModal([](QWidget* m) {
        auto* d = qobject_cast<PrgNumDialog*>(m);
        d->option(9)->click();
        d->okButton()->click();
    });
    w->upload();
    SourceUpToDate() = true;
    bool preselected = false;
    whenModal([&preselected](QWidget* m) {
        auto* d = qobject_cast<PrgNumDialog*>(m);
        preselected = d->option(3)->isChecked();
        d->cancelButton()->click();
    });
    w->run();
    EXPECT_TRUE(preselected);
}

TEST_F(MainWindowTest, OnASmallScreenThePaletteNeverCoversAProgramWindow)
{
    // A 1024 by 600 window; the palette is hidden and shown again so its placement is worked out
    // at this size.
    w->resize(1024, 600);
    QApplication::processEvents();
    w->btnFunction_Click(2);
    w->programming().NewProgramWindow();
    w->programming().showCommandPalette(false);
    QApplication::processEvents();
    w->programming().showCommandPalette(true);
    QApplication::processEvents();
    ASSERT_TRUE(w->programming().commandPaletteShown());
    // The viewport rect is in the viewport's own coordinates, as are the sub windows' geometries;
    // the palette and each sub window are mapped to the main window to test for overlap.
    const QRect area = w->mdiArea()->viewport()->rect();
    const QRect palette(w->programming().paletteDock()->mapTo(w.get(), QPoint(0, 0)), w->programming().paletteDock()->size());
    for (ProgramWindow* pw : w->programming().programWindows()) {
        QMdiSubWindow* s = w->programming().subWindowOf(pw);
        EXPECT_TRUE(area.contains(s->geometry())) << pw->caption().toStdString();
        const QRect onFrame(s->mapTo(w.get(), QPoint(0, 0)), s->size());
        EXPECT_FALSE(onFrame.intersects(palette)) << pw->caption().toStdString();
    }
    // Saved for a person to look at; nothing checks the picture.
    w->grab().save(QStringLiteral("/tmp/kelvanta-1024x600.png"));
}

TEST_F(MainWindowTest, FileFiltersSayTheirPatternsOnce)
{
    // Each "description|patterns" pair becomes "description" with a space before "(" if missing;
    // patterns split by ';' are joined by spaces, "*.*" becomes "*", and pairs are joined by ";;".
    EXPECT_EQ(qtFileFilter(QStringLiteral("Program files (*.prg)|*.prg")), QStringLiteral("Program files (*.prg)"));
    EXPECT_EQ(qtFileFilter(QStringLiteral("Application Files(*.prg)|*.prg")), QStringLiteral("Application Files (*.prg)"));
    EXPECT_EQ(qtFileFilter(QStringLiteral("Program files (*.prg)|*.prg;*.PRG|All files (*.*)|*.*")),
              QStringLiteral("Program files (*.prg *.PRG);;All files (*)"));

    // The program's Save As offers "Program files (*.prg)".
    w->btnFunction_Click(2);
    QString filter;
    // Captures the filter handed to the save dialog; the empty return cancels the save.
    w->saveDialog = [&filter](const QString&, const QString& f, const QString&) {
        filter = f;
        return QString();
    };
    w->fileSaveAs();
    EXPECT_EQ(qtFileFilter(filter), QStringLiteral("Program files (*.prg)"));
}
