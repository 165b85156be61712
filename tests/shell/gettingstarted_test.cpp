// The manual's getting-started page, followed step by step on the simulated controller: each
// step does what the page says it does, and the program ends up running.
#include "editors/editor_dialog.h"
#include "editors/feed_dialog.h"
#include "editors/simple_dialog.h"
#include "link/prgnum_dialog.h"
#include "program/commandpalette_widget.h"
#include "program/errorlog_window.h"
#include "program/programgrid_widget.h"
#include "program/programming_function.h"
#include "shell/linkcontroller.h"
#include "shell/main_window.h"
#include "shell/statusbar_widget.h"
#include "shellsupport.h"
#include "support/frame_on_link.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kelvanta;

namespace {

bool waitFor(const std::function<bool()>& done, int ms = 20000) { return kelvanta::testing::waitFor(done, ms); }

// Runs `act` on the next modal window.
void onModal(std::function<void(QDialog*)> act)
{
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(d);
        }
    });
    timer->start(10);
}

// A command's editor: its title, the number the page types into its first field, OK.
void fillForm(double value, QString* seenTitle)
{
    onModal([=](QDialog* d) {
        *seenTitle = d->windowTitle();
        if (auto* feed = dynamic_cast<FeedDialog*>(d))
            feed->row(3)->field()->setValue(value);  // Position / Distance
        else if (auto* simple = dynamic_cast<ValueOrVariableDialog*>(d))
            simple->valueField()->setValue(value);
        if (auto* editor = dynamic_cast<EditorDialog*>(d))
            editor->pressOK();
        else
            d->reject();
    });
}

}  // namespace

TEST(GettingStarted, ThePageFollowedLiterallyRunsAProgram)
{
    test::app();
    PrgNumDialog::closeDelayMs() = 0;
    kelvanta::testing::FrameOnLink frame;
    frame.open(QSize(1366, 768));
    MainWindow& w = frame.window;
    ScriptedPrompter& prompter = frame.prompter;
    const std::shared_ptr<LinkController>& link = frame.controller;

    // 1. Started on the simulated controller: ONLINE and Halted.
    ASSERT_TRUE(frame.choosePort(QStringLiteral("sim")));
    ASSERT_TRUE(waitFor([&] { return frame.checked; }));
    EXPECT_EQ(w.statusStrip()->linkText(), QStringLiteral("ONLINE"));
    ASSERT_TRUE(waitFor([&] { return w.statusStrip()->runText().startsWith(QStringLiteral("Halted")); }, 6000));
    // The controller's settings are read as it connects; the first steps use them.
    ASSERT_TRUE(waitFor([&] { return !link->busy(); }, 6000));

    // 2. PROGRAMMING: Untitled1, the Program Options panel, row 1 selected.
    w.functionButton(2)->click();
    ProgrammingFunction& p = w.programming();
    ProgramWindow* pw = p.ActiveProgramWindow();
    ASSERT_NE(pw, nullptr);
    EXPECT_EQ(pw->caption(), QStringLiteral("Untitled1"));
    EXPECT_TRUE(p.commandPaletteShown());
    EXPECT_EQ(pw->doc().CurrentRow, 1);
    auto describe = [&](int row) { return linePresentation().description(pw->doc().Lines[row]).trimmed(); };

    // 3. Three rows.
    QString title;
    fillForm(1, &title);
    p.palette()->button(QStringLiteral("move"))->click();
    EXPECT_EQ(title, QStringLiteral("Move Actuator"));
    EXPECT_TRUE(describe(1).startsWith(QStringLiteral("Move actuator to absolute position"))) << describe(1).toStdString();
    EXPECT_EQ(pw->doc().CurrentRow, 2);

    pw->EditLine();  // the double-click on row 2
    EXPECT_TRUE(p.commandPaletteShown());
    fillForm(0.5, &title);
    p.palette()->button(QStringLiteral("time"))->click();
    EXPECT_EQ(title, QStringLiteral("Wait Time"));
    EXPECT_EQ(describe(2), QStringLiteral("Wait for 0.5 sec"));

    pw->EditLine();
    fillForm(0, &title);
    p.palette()->button(QStringLiteral("move"))->click();
    EXPECT_TRUE(describe(3).startsWith(QStringLiteral("Move actuator to absolute position"))) << describe(3).toStdString();

    // 4. Check Syntax.
    w.action(MenuItem::CheckSyntax)->trigger();
    ASSERT_NE(p.errorLog(), nullptr);
    EXPECT_EQ(p.errorLog()->entries(), QStringList{QStringLiteral("No errors found.")});

    // 5. Save As "first".
    QTemporaryDir dir;
    w.saveDialog = [&dir](const QString&, const QString&, const QString&) { return dir.filePath(QStringLiteral("first")); };
    w.action(MenuItem::SaveAs)->trigger();
    EXPECT_TRUE(pw->caption().endsWith(QStringLiteral("first.prg"))) << pw->caption().toStdString();

    // 6. Download to Program 1.
    bool ended = false;
    QObject::connect(&w, &MainWindow::operationEnded, [&] { ended = true; });
    onModal([](QDialog* d) {
        auto* location = qobject_cast<PrgNumDialog*>(d);
        ASSERT_NE(location, nullptr);
        EXPECT_EQ(location->windowTitle(), QStringLiteral("Download"));
        EXPECT_EQ(location->option(1)->text(), QStringLiteral("Program 1"));
        location->option(1)->click();
        location->okButton()->click();
    });
    w.action(MenuItem::Download)->trigger();
    ASSERT_TRUE(waitFor([&] { return ended; }));
    // The link reports through the prompter, which in the tool writes the status bar.
    ASSERT_FALSE(prompter.statuses.isEmpty());
    EXPECT_EQ(prompter.statuses.last().text,
              QStringLiteral("Program has been successfully downloaded to controller location Program 1"));

    // 7. Run Program 1, offered first.
    ended = false;
    bool offered = false;
    onModal([&offered](QDialog* d) {
        auto* location = qobject_cast<PrgNumDialog*>(d);
        ASSERT_NE(location, nullptr);
        offered = location->option(1)->isChecked();
        location->okButton()->click();
    });
    w.action(MenuItem::Run)->trigger();
    ASSERT_TRUE(waitFor([&] { return ended; }));
    EXPECT_TRUE(offered);
    EXPECT_EQ(w.statusStrip()->runText(), QStringLiteral("Executing "));
    EXPECT_EQ(w.statusStrip()->messageText(), QStringLiteral("Program 1 is running."));
    EXPECT_TRUE(w.action(MenuItem::Stop)->isEnabled());
    EXPECT_FALSE(w.action(MenuItem::Run)->isEnabled());
    EXPECT_TRUE(prompter.messages.isEmpty()) << prompter.messages.value(0).text.toStdString();

    // The program ends by itself and the poll shows Halted again.
    EXPECT_TRUE(waitFor([&] { return w.statusStrip()->runText() == QStringLiteral("Halted "); }, 30000));
    w.setForceClose(true);
}
