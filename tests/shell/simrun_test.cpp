// Run and Stop against the simulated controller: the menus, the toolbar and the status bar
// follow at once, not at the next status poll.
#include "link/prgnum_dialog.h"
#include "program/programming_function.h"
#include "program/sourceuptodate.h"
#include "shell/linkcontroller.h"
#include "shell/main_window.h"
#include "shell/statusbar_widget.h"
#include "shellsupport.h"

#include <QAction>
#include <QElapsedTimer>
#include <QRadioButton>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kelvanta;

namespace {

bool waitFor(const std::function<bool()>& done, int ms = 15000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QTest::qWait(20);
    return done();
}

}  // namespace

TEST(SimulatedRun, RunAndStopShowAtOnce)
{
    test::app();
    PrgNumDialog::closeDelayMs() = 0;
    ScriptedPrompter prompter;
    MainWindow window;
    window.setPrompter(&prompter);
    window.setStartupScanEnabled(false);
    auto link = std::make_shared<LinkController>(prompter);
    window.setController(link);
    window.show();
    bool online = false, chosen = false;
    ASSERT_TRUE(link->selectPort(QStringLiteral("sim"), [&](bool ok) {
        online = ok;
        chosen = true;
    }));
    ASSERT_TRUE(waitFor([&] { return chosen; }));
    ASSERT_TRUE(online);
    window.btnFunction_Click(2);

    // A program that waits long enough to be stopped, in the RAM.
    bool sent = false;
    link->downloadProgram(QStringLiteral("WT7530\rEN\r"), 20, [&](bool ok) { sent = ok; });
    ASSERT_TRUE(waitFor([&] { return sent; }));

    SourceUpToDate() = true;
    bool ended = false;
    QObject::connect(&window, &MainWindow::operationEnded, [&] { ended = true; });
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<PrgNumDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->option(20)->click();
        d->okButton()->click();
    });
    window.run();
    ASSERT_TRUE(waitFor([&] { return ended; }));
    EXPECT_TRUE(window.action(MenuItem::Stop)->isEnabled());
    EXPECT_FALSE(window.action(MenuItem::Run)->isEnabled());
    EXPECT_EQ(window.statusStrip()->runText(), QStringLiteral("Executing "));
    EXPECT_EQ(window.statusStrip()->messageText(), QStringLiteral("The program in the controller's RAM is running."));

    ended = false;
    window.stop();
    ASSERT_TRUE(waitFor([&] { return ended; }));
    EXPECT_TRUE(prompter.messages.isEmpty());
    EXPECT_FALSE(window.action(MenuItem::Stop)->isEnabled());
    EXPECT_TRUE(window.action(MenuItem::Run)->isEnabled());
    EXPECT_EQ(window.statusStrip()->runText(), QStringLiteral("Halted "));
    window.setForceClose(true);
}
