// The window never waits on the serial line: with a controller that never answers, every
// exchange runs on the controller thread while the user-interface thread goes on handling
// events and repainting.
#include "link/prompter.h"
#include "shell/linkcontroller.h"
#include "shell/main_window.h"
#include "shellsupport.h"
#include "support/simprogram.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kelvanta;
using kelvanta::testing::SimProgram;

namespace {

// Runs the event loop until `done` or 15 s pass; gives how many timer ticks the loop handled.
int runUntil(const bool& done)
{
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
    tick.start(10);
    QElapsedTimer limit;
    limit.start();
    while (!done && limit.elapsed() < 15000)
        QTest::qWait(20);
    return ticks;
}

}  // namespace

TEST(Responsiveness, SilentControllerNeverBlocksTheWindow)
{
    test::app();
    SimProgram sim({QStringLiteral("--silent")});
    ASSERT_FALSE(sim.path().isEmpty());

    ScriptedPrompter prompter;
    MainWindow window;
    window.setPrompter(&prompter);
    window.setStartupScanEnabled(false);
    window.show();
    LinkController link(prompter);

    // Choosing the port runs the link check, which waits for a reply that never comes.
    bool checked = false;
    bool online = true;
    ASSERT_TRUE(link.selectPort(sim.path(), [&](bool ok) {
        online = ok;
        checked = true;
    }));
    EXPECT_FALSE(checked) << "the check must not run on the user-interface thread";
    EXPECT_TRUE(link.busy());
    EXPECT_FALSE(window.grab().isNull()) << "the window repaints while the check waits";
    EXPECT_GT(runUntil(checked), 10) << "events kept flowing while the controller was silent";
    EXPECT_TRUE(checked);
    EXPECT_FALSE(online);

    // A download to the silent controller is just as much in the background.
    bool downloaded = false;
    link.downloadProgram(QStringLiteral("WT1F4\rEN\r"), -1, [&](bool) { downloaded = true; });
    EXPECT_FALSE(downloaded);
    EXPECT_GT(runUntil(downloaded), 10);
    EXPECT_TRUE(downloaded);
    window.setForceClose(true);
}
