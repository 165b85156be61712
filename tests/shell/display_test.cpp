// The Display window against the simulated controller, through the real controller thread:
// live monitoring, jogging that stops on release and on focus loss, a move to a typed
// position behind the motion warning, outputs, the fault history and the error reason in the
// status bar, and a controller that falls silent while monitored.
#include "display/display_function.h"
#include "display/display_window.h"
#include "display/faulthistory_dialog.h"
#include "display/stripchart_widget.h"
#include "link/prompter.h"
#include "shell/linkcontroller.h"
#include "shell/main_window.h"
#include "shell/statusbar_widget.h"
#include "shellsupport.h"
#include "support/frame_on_link.h"
#include "support/simprogram.h"
#include "ui/warning_dialog.h"

#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QScrollBar>
#include <QPushButton>
#include <QTest>
#include <QDir>
#include <gtest/gtest.h>

using namespace kelvanta;
using kelvanta::testing::SimProgram;

namespace {

using kelvanta::testing::waitFor;

// Reads a position box as a number; empty or non-numeric text gives 0.
double shown(QLineEdit* box) { return box->text().toDouble(); }

// Each test opens a fresh frame on a controller link, switches to the Display function, and waits
// until monitoring has run more than one tick.
class DisplayTest : public ::testing::Test {
protected:
    void SetUp() override { test::app(); }
    // The frame on `port` ("sim" or a device path), in the Display function, monitoring.
    void open(const QString& port)
    {
        // The frame uses the fixture's prompter, so tests can queue answers and read messages.
        frame = std::make_unique<kelvanta::testing::FrameOnLink>(prompter);
        frame->open(QSize(1200, 860));
        w = &frame->window;
        controller = frame->controller;
        ASSERT_TRUE(frame->choosePort(port));
        // The link check must finish and find the controller online before the Display function is
        // opened.
        ASSERT_TRUE(waitFor([&] { return frame->checked; }));
        ASSERT_TRUE(frame->online);
        w->btnFunction_Click(3);
        display = static_cast<DisplayFunction&>(w->function(WorkFunction::Display)).window();
        ASSERT_NE(display, nullptr);
        // Waiting past tick 1 means the boxes already hold values from the controller.
        ASSERT_TRUE(waitFor([&] { return display->monitoring() && display->MonitorTick > 1; }));
    }
    // The frame is destroyed before the fixture drops its own reference to the controller it
    // shares with the frame.
    void TearDown() override
    {
        if (w) {
            w->setForceClose(true);
            frame.reset();
            w = nullptr;
        }
        controller.reset();
    }
    // The actual position once two more ticks have refreshed it.
    double actualAfterTicks()
    {
        // Waits for two more ticks so the value comes from a refresh after the call. If the wait
        // times out, the last shown value is returned anyway.
        const int tick = display->MonitorTick;
        waitFor([&] { return display->MonitorTick >= tick + 2; }, 5000);
        return shown(display->actualBox());
    }

    ScriptedPrompter prompter;
    std::shared_ptr<LinkController> controller;
    std::unique_ptr<kelvanta::testing::FrameOnLink> frame;
    MainWindow* w = nullptr;
    DisplayWindow* display = nullptr;
};

}  // namespace

TEST_F(DisplayTest, MonitorsAndJogsWhileHeld)
{
    open(QStringLiteral("sim"));
    // While monitoring, Run is disabled and Stop is enabled.
    EXPECT_FALSE(w->action(MenuItem::Run)->isEnabled());
    EXPECT_TRUE(w->action(MenuItem::Stop)->isEnabled());
    EXPECT_EQ(display->inputState(0)->text(), "Open");
    EXPECT_EQ(display->inputState(7)->text(), "Closed") << "the controller is enabled";
    EXPECT_FALSE(display->actualBox()->text().isEmpty());

    // Held: the carrier runs; released: it stops where it is.
    const double start = actualAfterTicks();
    // Only a press is sent, so the jog lasts as long as the button is held.
    QTest::mousePress(display->forwardButton(), Qt::LeftButton);
    ASSERT_TRUE(display->jogging());
    ASSERT_TRUE(waitFor([&] { return shown(display->actualBox()) > start + 0.2; }, 5000));
    QTest::mouseRelease(display->forwardButton(), Qt::LeftButton);
    EXPECT_FALSE(display->jogging());
    // The pause lets the motion end before two readings taken two ticks apart are compared.
    QTest::qWait(400);
    const double stopped = actualAfterTicks();
    EXPECT_NEAR(actualAfterTicks(), stopped, 0.001) << "no motion after release";

    // Held, then the window loses focus: the carrier stops without a release.
    QTest::mousePress(display->backwardButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return shown(display->actualBox()) < stopped - 0.1; }, 5000));
    QWidget other;
    other.show();
    // Activating another window takes focus from the Display window, and that alone must end the
    // jog.
    QApplication::setActiveWindow(&other);
    QTest::qWait(50);
    EXPECT_FALSE(display->jogging());
    QTest::qWait(400);
    const double afterFocus = actualAfterTicks();
    EXPECT_NEAR(actualAfterTicks(), afterFocus, 0.001);
    display->grab().save(QDir::temp().filePath(QStringLiteral("kelvanta-display_window.png")));
}

// On a 1024 x 600 screen the whole window fits the work area: no scrolling, and a chart tall
// enough to read; a large window gives the chart the whole width again.
TEST_F(DisplayTest, TheWholeWindowFitsASmallScreen)
{
    open(QStringLiteral("sim"));
    struct Case {
        QSize frame;
        bool fullWidthChart;
    };
    // Small, large, then small again: the layout must shrink back after growing.
    for (const Case& c : {Case{{1024, 600}, false}, Case{{1400, 1000}, true}, Case{{1024, 600}, false}}) {
        w->resize(c.frame);
        ASSERT_TRUE(waitFor([&] { return w->size() == c.frame; }, 2000));
        QTest::qWait(100);
        QMdiArea* area = w->mdiArea();
        EXPECT_FALSE(area->verticalScrollBar()->isVisible()) << c.frame.height();
        EXPECT_FALSE(area->horizontalScrollBar()->isVisible()) << c.frame.height();
        // The window's rectangle is mapped into viewport coordinates so it can be compared with
        // the visible area.
        const QRect inArea(display->mapTo(area->viewport(), QPoint(0, 0)), display->size());
        EXPECT_TRUE(area->viewport()->rect().contains(inArea)) << c.frame.height();
        StripChartWidget* chart = display->chart();
        const QRect chartInArea(chart->mapTo(area->viewport(), QPoint(0, 0)), chart->size());
        EXPECT_TRUE(area->viewport()->rect().contains(chartInArea)) << c.frame.height();
        EXPECT_GE(chart->height(), 150) << c.frame.height();
        // The chart is wider than three quarters of the window only in the large frame.
        EXPECT_EQ(chart->width() > display->width() * 3 / 4, c.fullWidthChart) << c.frame.width();
    }
}

TEST_F(DisplayTest, MoveBehindTheWarningArrivesAndOutputsSwitch)
{
    open(QStringLiteral("sim"));
    // Cancel on the warning: nothing moves.
    int warnings = 0;
    bool continueMove = false;
    // Each warning dialog is answered as soon as it is shown: Continue or Cancel, depending on
    // continueMove.
    w->dialogShown = [&](QWidget* d) {
        if (auto* warning = qobject_cast<WarningDialog*>(d)) {
            ++warnings;
            (continueMove ? warning->continueButton() : warning->cancelButton())->click();
        }
    };
    display->commandedBox()->setText(QStringLiteral("2.5"));
    display->move();
    EXPECT_EQ(warnings, 1);
    QTest::qWait(300);
    // After Cancel the actual position stays at the start, within 0.01.
    EXPECT_NEAR(actualAfterTicks(), 0.0, 0.01);

    continueMove = true;
    display->commandedBox()->setText(QStringLiteral("2.5"));
    display->move();
    EXPECT_EQ(warnings, 2);
    ASSERT_TRUE(waitFor([&] { return std::abs(shown(display->actualBox()) - 2.5) < 0.01; }, 10000))
        << display->actualBox()->text().toStdString();
    // The move left samples in the chart's history.
    EXPECT_EQ(display->chart()->history().samples().isEmpty(), false);

    display->closeButton(1)->click();
    // Closing output 1 lights its lamp and disables its own close button once the controller
    // confirms.
    ASSERT_TRUE(waitFor([&] { return display->outputLamp(1)->filled() && !display->closeButton(1)->isEnabled(); }));
    EXPECT_EQ(display->GetNewOutputValue(), "2");
    display->closeButton(3)->click();
    EXPECT_EQ(display->GetNewOutputValue(), "A");
    display->openButton(1)->click();
    ASSERT_TRUE(waitFor([&] { return !display->outputLamp(1)->filled() && display->outputLamp(3)->filled(); }));
    display->grab().save(QDir::temp().filePath(QStringLiteral("kelvanta-display_after_move.png")));
}

TEST_F(DisplayTest, FaultHistoryMostRecentFirstAndErrorReason)
{
    // A separate simulator process gives the test a device path and a command channel for raising
    // faults.
    SimProgram sim;
    ASSERT_FALSE(sim.path().isEmpty());
    open(sim.path());
    sim.send(QStringLiteral("raise 4"));
    sim.send(QStringLiteral("raise 5"));
    // Monitoring sees the fault output: the status bar says why, from the history.
    ASSERT_TRUE(waitFor([&] { return w->statusStrip()->messageText() == "Error: 05-Forward position limit"; }))
        << w->statusStrip()->messageText().toStdString();
    EXPECT_TRUE(display->outputLamp(5)->filled());

    QStringList listed;
    w->dialogShown = [&](QWidget* d) {
        if (auto* history = qobject_cast<FaultHistoryDialog*>(d)) {
            listed = history->faults();
            history->grab().save(QDir::temp().filePath(QStringLiteral("kelvanta-fault_history.png")));
            // The answer is queued before Clear, so the confirmation it asks is accepted.
            prompter.answer(Answer::Yes);
            history->clearButton()->click();
            waitFor([&] { return history->list()->count() == 0; }, 5000);
            history->okButton()->click();
        }
    };
    display->showFaultHistory();
    ASSERT_TRUE(waitFor([&] { return !listed.isEmpty(); }));
    // The history lists the newest fault first.
    EXPECT_EQ(listed, (QStringList{"05-Forward position limit at program #0", "04-Reverse position limit at program #0"}));
}

TEST_F(DisplayTest, SilentControllerStopsMonitoringAfterSevenTicks)
{
    SimProgram sim;
    ASSERT_FALSE(sim.path().isEmpty());
    open(sim.path());
    // A 50 ms timer repaints the window throughout, so the count shows the event loop kept running
    // while the controller was silent.
    int repaints = 0;
    QTimer counter;
    QObject::connect(&counter, &QTimer::timeout, [&] {
        display->update();
        display->grab();
        ++repaints;
    });
    counter.start(50);
    sim.send(QStringLiteral("fault silent"));
    // The wait allows up to 40 s for monitoring to give up.
    ASSERT_TRUE(waitFor([&] { return !display->monitoring(); }, 40000));
    EXPECT_TRUE(w->statusStrip()->messageText().startsWith("Error while updating Input/Output status: "))
        << w->statusStrip()->messageText().toStdString();
    // At least seven ticks must fail before monitoring stops.
    EXPECT_GE(display->figures().failed, 7);
    EXPECT_GT(repaints, 50) << "the window kept repainting while the controller was silent";
    // Once monitoring has stopped, Run is enabled again and the input states are blank.
    EXPECT_TRUE(w->action(MenuItem::Run)->isEnabled());
    EXPECT_EQ(display->inputState(0)->text(), QString()) << "no state shown without monitoring";
}
