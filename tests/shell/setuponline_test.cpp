// The Setup function against kelvanta-sim on a pseudo-terminal through the controller
// thread: settings download and upload, and autotune in service mode.
#include "editors/editor_dialog.h"
#include "editors/feed_dialog.h"
#include "editors/teach_dialog.h"
#include "link/prgnum_dialog.h"
#include "program/commandpalette_widget.h"
#include "program/programming_function.h"
#include "setup/appinfo.h"
#include "setup/autotune_dialog.h"
#include "setup/setup_function.h"
#include "setup/setup_window.h"
#include "setup/setupfile.h"
#include "setup/units.h"
#include "sim/eepromfile.h"
#include "shell/linkcontroller.h"
#include "shell/main_window.h"
#include "shell/statusbar_widget.h"
#include "shellsupport.h"
#include "support/frame_on_link.h"
#include "support/odd_registers.h"
#include "support/simprogram.h"
#include "ui/warning_dialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kelvanta;
using kelvanta::testing::SimProgram;

namespace {

// The same as the shared waitFor, but the timeout defaults to 30 s, which suits exchanges over the
// simulated serial line.
bool waitFor(const std::function<bool()>& done, int ms = 30000) { return kelvanta::testing::waitFor(done, ms); }

// Runs `act` on each modal window that opens, in turn.
void onModals(QList<std::function<bool(QWidget*)>> acts)
{
    // The timer has no parent and deletes itself once every act has been used. The queue is held
    // through a shared_ptr so the lambda's copy outlives this call.
    auto* timer = new QTimer;
    auto queue = std::make_shared<QList<std::function<bool(QWidget*)>>>(std::move(acts));
    // Every 20 ms the current modal widget goes to the first act that has not run yet. An act
    // returns true only when it handled that modal, so a modal of another kind leaves the queue as
    // it is and polling goes on.
    QObject::connect(timer, &QTimer::timeout, [timer, queue] {
        QWidget* m = QApplication::activeModalWidget();
        if (m && !queue->isEmpty() && queue->first()(m))
            queue->removeFirst();
        if (queue->isEmpty()) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(20);
}

}  // namespace

// The answers and modal handlers are always set up before the call that opens the question or
// dialog, because those calls block in a modal loop until the handler acts.
TEST(SetupOnline, DownloadUploadAndAutotuneThroughTheControllerThread)
{
    test::app();
    SimProgram sim;
    ASSERT_FALSE(sim.path().isEmpty());
    kelvanta::testing::FrameOnLink frame;
    frame.open();
    MainWindow& w = frame.window;
    ScriptedPrompter& prompter = frame.prompter;
    const std::shared_ptr<LinkController>& controller = frame.controller;
    ASSERT_TRUE(frame.choosePort(sim.path()));
    ASSERT_TRUE(waitFor([&] { return frame.checked; }));
    ASSERT_TRUE(frame.online);
    // The Setup window is only built after the port check, so the test waits until it exists and
    // the controller is idle before it edits the form.
    auto& setup = static_cast<SetupFunction&>(w.function(WorkFunction::Setup));
    ASSERT_TRUE(waitFor([&] { return setup.window() != nullptr && !controller->busy(); }));

    SetupForm& form = setup.form();
    form.chooseMetric();
    form.setText(SetupField::Stroke, "300.0");
    form.setText(SetupField::Speed, "150.0");
    form.setText(SetupField::KP, "44");
    // Download asks a question first, and this No is its answer; the success status shows the
    // download went ahead.
    prompter.answer(Answer::No);
    setup.download();
    ASSERT_TRUE(waitFor([&] { return !controller->busy(); }));
    EXPECT_EQ(prompter.statuses.last().text, "Settings have been downloaded successfully.");

    // The form is then changed to British units and junk values. Upload must replace them with
    // what the controller holds: KP 44, the metric figures and mm as the distance unit.
    form.chooseBritish();
    form.setText(SetupField::Stroke, "1");
    form.setText(SetupField::KP, "1");
    setup.upload();
    ASSERT_TRUE(waitFor([&] { return !controller->busy() && form.text(SetupField::KP) == "44"; }));
    EXPECT_EQ(setup.window()->field(SetupField::Stroke)->text(), "300.0");
    EXPECT_EQ(setup.window()->field(SetupField::Speed)->text(), "150.0");
    EXPECT_EQ(settings().DistanceUnit.name, "mm");

    // Autotune is offered in service mode only.
    EXPECT_FALSE(setup.window()->button("&Auto Tune")->isVisibleTo(setup.window()));
    setup.setServiceMode(true);
    EXPECT_TRUE(setup.window()->button("&Auto Tune")->isVisibleTo(setup.window()));
    // Autotune opens two modal windows in order: a warning, answered with Continue, and then the
    // options dialog, answered with Begin.
    onModals({[](QWidget* m) {
                  auto* warning = qobject_cast<WarningDialog*>(m);
                  if (warning)
                      warning->continueButton()->click();
                  return warning != nullptr;
              },
              [](QWidget* m) {
                  auto* options = qobject_cast<AutotuneDialog*>(m);
                  if (options) {
                      options->grab().save("/tmp/kelvanta-autotune.png");
                      options->beginButton()->click();
                  }
                  return options != nullptr;
              }});
    // KP is set to 0 before the tune, so a GainKP above zero afterwards shows the tune wrote a
    // gain of its own.
    form.setText(SetupField::KP, "0");
    setup.startAutotune();
    ASSERT_TRUE(waitFor([&] { return w.statusStrip()->messageText().startsWith("AutoTunning"); }, 60000))
        << w.statusStrip()->messageText().toStdString();
    EXPECT_EQ(w.statusStrip()->messageText(), "AutoTunning has been successfully completed");
    for (const auto& m : prompter.messages)
        EXPECT_FALSE(m.text.startsWith("Unexpected")) << m.text.toStdString();
    EXPECT_GT(settings().GainKP, 0);
    setup.setServiceMode(false);
    w.setForceClose(true);
}

namespace {

// Every register differs from its power-on default, with flags of their own and a speed error
// limit above what the carrier's lag needs for the move.
sim::Registers heldRegisters(int bore, int units)
{
    // The speed error limit is set to 14321 counts, and the test expects the Setup window to show
    // it again as 14321 × distance per count in the chosen unit.
    sim::Registers r = test::oddRegisters(bore, units);
    r.flags = 1;
    r.speedErrorLimit = 14321;
    return r;
}

// kelvanta-sim with those registers in its EEPROM, as after a power cycle.
QString eepromWith(const QTemporaryDir& dir, const sim::Registers& r)
{
    // The simulator is given factory EEPROM contents with only the register block replaced. The
    // file lives in the caller's temporary folder, so it goes away with it.
    sim::EepromContents c = sim::factoryEeprom();
    c.registers = r;
    const QString path = dir.filePath("eeprom.txt");
    sim::saveEeprom(path, c);
    return path;
}

// The tool started online on a port, as `--port PATH` starts it.
struct OnlineTool {
    // The settings file points into an empty temporary folder and settings().loaded is cleared.
    // Any settings that load afterwards must therefore have come from the controller, not from a
    // file on disk.
    explicit OnlineTool(const QString& port)
    {
        test::app();
        // A zero close delay keeps the program-number window from lingering after OK in the test's
        // download and run steps.
        PrgNumDialog::closeDelayMs() = 0;
        IniFileName() = dir.filePath("Kelvan.ini");  // no default configuration
        SettingsFolder() = dir.path();
        settings().loaded = false;
        frame.open(QSize(1366, 768));
        controller = frame.controller;
        chosen = frame.choosePort(port);
    }
    ~OnlineTool() { w.setForceClose(true); }
    SetupFunction& setup() { return static_cast<SetupFunction&>(w.function(WorkFunction::Setup)); }
    bool idle() { return !controller->busy(); }

    // Members are built in the order they are declared, so this comma expression creates the
    // application before FrameOnLink builds any widget. The prompter and window references come
    // after frame, so they bind to members that already exist.
    bool appReady = (test::app(), true);  // before any widget
    QTemporaryDir dir;
    kelvanta::testing::FrameOnLink frame;
    ScriptedPrompter& prompter = frame.prompter;
    MainWindow& w = frame.window;
    std::shared_ptr<LinkController> controller;
    bool chosen = false;
    const bool& online = frame.online;
};

// Converts inches to encoder counts using the bore's distance per count. For 2 in. that is 2 /
// 0.001441941937 ≈ 1387.0 counts at bore 0 and 2 / 0.001922077960 ≈ 1040.54, rounded to 1041, at
// bore 1.
double counts(double inches, int bore) { return inches / (bore ? 0.001922077960 : 0.001441941937); }

}  // namespace

// Runs every combination of bore (0 or 1) and unit (inches, or 1 for mm). For each it starts a
// simulator whose EEPROM already holds the odd registers, then checks what the tool shows, a 2 in.
// move, a teach round trip, and an upload followed by a download.
TEST(SetupOnline, StartedOnlineTheToolHoldsWhatTheControllerHolds)
{
    for (int bore : {0, 1})
        for (int units : {0, 1}) {
            SCOPED_TRACE(QStringLiteral("bore %1 units %2").arg(bore).arg(units).toStdString());
            QTemporaryDir simDir;
            const sim::Registers held = heldRegisters(bore, units);
            SimProgram sim({"--eeprom", eepromWith(simDir, held)});
            ASSERT_FALSE(sim.path().isEmpty());
            // The simulator's registers are confirmed before the tool connects, so any later
            // mismatch comes from the tool, not from the simulator's start.
            ASSERT_EQ(sim.askValue("registers", "registers"), sim::registersText(held));
            OnlineTool t(sim.path());
            ASSERT_TRUE(t.chosen);
            SetupForm& form = t.setup().form();
            // Read as the controller connected: nobody went back to Setup.
            ASSERT_TRUE(waitFor([&] { return settings().loaded && t.idle() && t.setup().window(); }));
            SetupWindow* view = t.setup().window();

            // Every value the controller holds, in its units.
            const double ds = units ? 25.4 : 1.0;
            // Each expected value is counts × distance per count × unit scale. For example, the
            // stroke of 6001 counts at bore 0 in inches is 6001 × 0.001441941937 ≈ 8.653, before
            // formatting.
            const double dpc = bore ? 0.001922077960 : 0.001441941937;
            const QString df = units ? "0.0" : "0.0#";
            const QString sf = units ? "0.0" : "0.0#";
            const QList<QPair<SetupField, QString>> shown = {
                {SetupField::Stroke, formatUnitValue(6001 * dpc * ds, df)},
                {SetupField::Speed, formatUnitValue(12345 * dpc * ds, sf)},
                {SetupField::Accel, "0.15"},
                {SetupField::Decel, "0.275"},
                {SetupField::Band, formatUnitValue(13 * dpc * ds, df)},
                {SetupField::InPosTimeout, "2.5"},
                {SetupField::Torque, "44"},
                {SetupField::KP, "37"},
                {SetupField::KI, "5"},
                {SetupField::KV, "9"},
                {SetupField::KT, "41"},
                {SetupField::Monitor, "0.035"},
                {SetupField::Reverse, formatUnitValue(-1234 * dpc * ds, df)},
                {SetupField::Forward, formatUnitValue(5678 * dpc * ds, df)},
                {SetupField::MaxSpeed, formatUnitValue(34567 * dpc * ds, sf)},
                {SetupField::SpeedError, formatUnitValue(14321 * dpc * ds, sf)},
            };
            for (const auto& [f, text] : shown)
                EXPECT_EQ(view->field(f)->text(), text) << fieldName(f).toStdString();
            EXPECT_EQ(view->list(SetupList::Distance2)->currentText(), units ? "mm" : "in");
            EXPECT_EQ(view->list(SetupList::Orientation)->currentText(), "Vertical");
            EXPECT_EQ(view->list(SetupList::Valves)->currentText(), "Energized");
            EXPECT_EQ(view->boreCaption()->text(), bore ? "1.5 in." : "1 in.");
            EXPECT_TRUE(form.tick(SetupTick::EnableSoft));
            EXPECT_TRUE(form.tick(SetupTick::PosComp));
            // Values read from the controller must not mark the Setup window as changed or raise
            // any message.
            EXPECT_FALSE(t.setup().subWindow()->isWindowModified());
            EXPECT_TRUE(t.prompter.messages.isEmpty()) << t.prompter.messages.value(0).text.toStdString();

            // A program with a 2 in. move, written through the move editor, downloaded and run.
            t.w.functionButton(2)->click();
            ProgrammingFunction& p = t.w.programming();
            QString title;
            onModals({[&](QWidget* m) {
                auto* feed = dynamic_cast<FeedDialog*>(m);
                if (!feed)
                    return false;
                title = feed->windowTitle();
                // Row 3 of the move editor takes the distance in the shown unit, so 2.0 in. or
                // 50.8 mm, which are both 2 in.
                feed->row(3)->field()->setValue(units ? 50.8 : 2.0);
                feed->pressOK();
                return true;
            }});
            p.palette()->button("move")->click();
            EXPECT_EQ(title, "Move Actuator");
            // The position is read before the run so the move can be measured against it. Field 2
            // is the commanded position and field 0 is the carrier's.
            const QString start = sim.askValue("state", "position");
            bool ended = false;
            QObject::connect(&t.w, &MainWindow::operationEnded, [&] { ended = true; });
            // The location window, answered with Program 1.
            const auto programOne = [](QWidget* m) {
                auto* location = qobject_cast<PrgNumDialog*>(m);
                if (location) {
                    location->option(1)->click();
                    location->okButton()->click();
                }
                return location != nullptr;
            };
            // A handler for the location window is queued before each trigger, because Download
            // and Run both ask for a program number in a modal window.
            onModals({programOne});
            t.w.action(MenuItem::Download)->trigger();
            ASSERT_TRUE(waitFor([&] { return ended && t.idle(); }));
            EXPECT_TRUE(t.prompter.statuses.last().text.startsWith("Program has been successfully downloaded"))
                << t.prompter.statuses.last().text.toStdString();
            ended = false;
            onModals({programOne});
            t.w.action(MenuItem::Run)->trigger();
            ASSERT_TRUE(waitFor([&] { return ended; }));
            EXPECT_EQ(t.w.statusStrip()->runText(), "Executing ");
            ASSERT_TRUE(waitFor([&] { return t.w.statusStrip()->runText() == "Halted "; }, 30000))
                << t.w.statusStrip()->runText().toStdString() << " / " << sim.askValue("state", "position").toStdString();
            QTest::qWait(300);
            const QStringList after = sim.askValue("state", "position").split(' ', Qt::SkipEmptyParts);
            const QStringList before = start.split(' ', Qt::SkipEmptyParts);
            ASSERT_GE(after.size(), 3);
            // The commanded position moved by 2 in. exactly; the carrier lies within the band.
            EXPECT_EQ(after[2].toInt() - before.value(2).toInt(), qRound(counts(2.0, bore)));
            // The carrier may end up to 13 counts from the target, which is the band held in the
            // registers (Band is 13 counts above).
            EXPECT_NEAR(after[0].toInt() - before.value(0).toInt(), counts(2.0, bore), 13);

            // Teach opened and closed from the move editor: the holding torque as it was.
            bool taught = false;
            // The teach window is modal and opens from inside the move editor's handler. A second
            // timer catches it, lets it run for 600 ms and then rejects it. Only after that does
            // teachButton()->click() return, and the move editor is cancelled.
            auto* teachTimer = new QTimer;
            QObject::connect(teachTimer, &QTimer::timeout, [&taught, teachTimer] {
                if (auto* teach = qobject_cast<TeachDialog*>(QApplication::activeModalWidget())) {
                    teachTimer->stop();
                    teachTimer->deleteLater();
                    QTest::qWait(600);  // a few of its polls
                    taught = true;
                    teach->reject();
                }
            });
            onModals({[&](QWidget* m) {
                auto* feed = dynamic_cast<FeedDialog*>(m);
                if (!feed)
                    return false;
                teachTimer->start(20);
                feed->teachButton()->click();
                feed->reject();
                return true;
            }});
            p.ActiveProgramWindow()->EditLine();
            p.palette()->button("move")->click();
            ASSERT_TRUE(waitFor([&] { return taught && t.idle(); }));
            QTest::qWait(300);
            // After teach closes, every register, including the holding torque, must read as it
            // did at power-on.
            EXPECT_EQ(sim.askValue("registers", "registers"), sim::registersText(held));

            // Upload, then Download: every register as it was.
            t.w.functionButton(1)->click();
            ASSERT_TRUE(waitFor([&] { return t.idle() && t.setup().window(); }));
            // Upload followed by download must leave every register exactly as held. This catches
            // any rounding drift in the unit conversions. The No answers the question download
            // asks.
            t.setup().upload();
            ASSERT_TRUE(waitFor([&] { return t.idle(); }));
            t.prompter.answer(Answer::No);
            t.setup().download();
            ASSERT_TRUE(waitFor([&] { return t.idle(); }));
            EXPECT_EQ(t.prompter.statuses.last().text, "Settings have been downloaded successfully.");
            EXPECT_EQ(sim.askValue("registers", "registers"), sim::registersText(held));
        }
}
