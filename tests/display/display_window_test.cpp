// The Display window's safety and bookkeeping with a controller that runs each operation at
// once over the in-process simulated controller (time moves only when the link waits): jogs
// end on release, on the pointer leaving, on focus loss, on hiding and on a failed jog
// command; Stop goes ahead of the queue; a move that never confirms says so; the chart keeps
// and saves its samples; names can be changed.
#include "display/display_window.h"
#include "display/faulthistory_dialog.h"
#include "display/manualmotion.h"
#include "display/samplehistory.h"
#include "display/stripchart_widget.h"
#include "link/programtransfer.h"
#include "link/prompter.h"
#include "setup/settings.h"
#include "sim/simulatedport.h"
#include "support/qt_printers.h"
#include "support/simulated_link.h"
#include "support/qt_widgets.h"
#include "ui/warning_dialog.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace kelvanta;

namespace {

// Drives a real DisplayWindow between two test doubles. DirectController implements
// ControllerAccess by running every operation at once on its simulated link and logging whether it
// came through submit, submitFirst or submitIfIdle. FakeHost implements WorkFunctionHost and
// records status texts and poll starts and stops; it also gives a hook for dialogs and a fixed
// save path. The fixture wires the host to the controller and shows the window active with bore 0
// settings. Tests press buttons, send events and advance the simulator's clock, then judge the
// window by the log, the simulator's state and the host's records.
QApplication& app() { return kelvanta::testing::widgetApplication("display_tests"); }

// Runs every operation at once on a link to the simulated controller; records how each was
// asked for.
class DirectController : public ControllerAccess, public kelvanta::testing::SimulatedLink {
public:
    // Connects while being constructed, so the window built later in the fixture finds the port
    // already connected.
    DirectController() { SimulatedLink::connect(); }
    bool PortConnected() const override { return link.PortConnected; }
    bool portChosen() const override { return true; }
    // busyFlag lets a test make submitIfIdle refuse, which is how ticks get dropped.
    bool busy() const override { return busyFlag; }
    void setStatusPoll(bool run) override { polling = run; }
    bool statusPollRunning() const override { return polling; }
    void pollNow() override {}
    // Each callback-taking query answers at once with success or an empty result. Window code that
    // waits on a callback therefore carries on within the same call.
    void startupScan(std::function<void(bool)> done) override { done(true); }
    void checkLink(std::function<void(bool)> done) override { done(true); }
    void isProgramRunning(std::function<void(bool)> done) override { done(false); }
    void sendCommand(const QString&, std::function<void(bool)> done) override { done(true); }
    void downloadProgram(const QString&, int, std::function<void(bool)> done) override { done(true); }
    void uploadProgram(int, std::function<void(bool, const QString&, const QString&)> done) override
    {
        done(false, {}, {});
    }
    void runProgram(int, std::function<void(bool)> done) override { done(true); }
    void stopProgram(std::function<void(bool)> done) override { done(true); }
    void terminalExchange(const QString&, std::function<void(const QString&)> done) override { done({}); }
    void firmwareVersion(std::function<void(std::optional<QString>)> done) override { done(std::nullopt); }
    void workOffline() override {}
    // A reported failure goes into the same log as the submit kinds, so a test can see where it
    // came in the sequence.
    void reportCommandFailure() override { log << QStringLiteral("failure"); }
    void submit(Operation op, std::function<void()> done) override { run(QStringLiteral("submit"), op, done); }
    void submitFirst(Operation op, std::function<void()> done) override { run(QStringLiteral("first"), op, done); }
    // Refuses without running anything while busyFlag is set. The caller gets false back, and
    // nothing is queued.
    bool submitIfIdle(Operation op, std::function<void()> done) override
    {
        if (busyFlag)
            return false;
        run(QStringLiteral("idle"), op, done);
        return true;
    }
    // The kind is logged before the operation runs. After mark(), the first entry therefore tells
    // how the window asked for its first operation, such as first for a stop that goes ahead of
    // the queue.
    void run(const QString& kind, const Operation& op, const std::function<void()>& done)
    {
        log << kind;
        op(link);
        if (done)
            done();
    }
    // Talks to the link directly, so it adds nothing to the log. Parsing starts 17 characters in,
    // where the actual-position digits follow the commanded field and its gap in the replies seen
    // here.
    qint32 position()
    {
        link.WriteCommand(QStringLiteral("p"));
        return link.ReadReply().mid(17).toUInt(nullptr, 16);
    }

    bool busyFlag = false;
    bool polling = true;
    QStringList log;
};

class FakeHost : public WorkFunctionHost {
public:
    // mdi is a member, not a heap child. The destructor takes it back before the main window's own
    // destruction could delete it.
    FakeHost() { window.setCentralWidget(&mdi); }
    ~FakeHost() override { window.takeCentralWidget(); }
    Prompter& prompter() override { return scripted; }
    QMainWindow* frameWindow() override { return &window; }
    QMdiArea* mdiArea() override { return &mdi; }
    ControllerAccess* controller() override { return access; }
    const BuildOptions& buildOptions() const override { return options; }
    WorkFunction activeFunction() const override { return WorkFunction::Display; }
    void switchTo(WorkFunction) override {}
    MenuStates& menuStates() override { return states; }
    void applyMenuStates() override {}
    QMenu* editMenu() override { return nullptr; }
    void setRunText(const QString&) override {}
    void showTransfer(const QString&) override {}
    void transferProgress(qint64, qint64) override {}
    void endTransfer() override {}
    void startStatusPoll() override { ++pollStarts; }
    void stopStatusPoll() override { ++pollStops; }
    // Nothing is shown modally. onDialog may act on the dialog, for example by clicking a button,
    // and whatever result the dialog then holds is returned.
    int execDialog(QDialog& dialog) override
    {
        if (onDialog)
            onDialog(dialog);
        return dialog.result();
    }
    QString chooseOpenFile(const QString&, const QString&, const QString&) override { return {}; }
    // A save dialog answers with saveAs, so a test sets the path beforehand; an open dialog
    // answers with an empty path.
    QString chooseSaveFile(const QString&, const QString&, const QString&, const QString&) override { return saveAs; }
    void activateSubWindow(QMdiSubWindow*) override {}
    void operationFinished() override {}
    void saveSettingsSnapshot() override {}
    // Keeps every status text, so a test can check the latest one or search all of them.
    void ShowStatus(const QString& text, StatusKind) override { statuses << text; }
    void BeginBusy(const QString&) override {}
    void EndBusy() override {}

    ScriptedPrompter scripted;
    QMainWindow window;
    QMdiArea mdi;
    ControllerAccess* access = nullptr;
    BuildOptions options;
    MenuStates states = initialMenuStates();
    int pollStarts = 0;
    int pollStops = 0;
    std::function<void(QDialog&)> onDialog;
    QString saveAs;
    QStringList statuses;
};

struct ApplicationFirst {
    // As a base of the fixture, this is constructed before any of the fixture's members, so the
    // QApplication exists before any widget is created.
    ApplicationFirst() { app(); }
};

class DisplayWindowTest : public ::testing::Test, ApplicationFirst {
protected:
    // Settings are global and are set before the window reads them: bore 0, the simulator's inches
    // per count for bore 0, and distance unit 0.
    DisplayWindowTest()
    {
        Settings& s = settings();
        s.BoreIndex = 0;
        s.BoreSize = 0;
        s.DistancePerCount = sim::inchesPerCount(0);
        s.chooseDistanceUnit(0);
        host.access = &controller;
        window = std::make_unique<DisplayWindow>(host);
        window->resize(1100, 700);
        window->show();
        // The window is made the active one, so focus and activation-change events behave as they
        // would with a user.
        QApplication::setActiveWindow(window.get());
    }
    // The log of how the operations were asked for, from now on.
    void mark() { controller.log.clear(); }
    // The motion warning is answered Continue.
    void continueWarnings()
    {
        // Only a WarningDialog is acted on; other dialogs are returned with their default result.
        host.onDialog = [](QDialog& d) {
            if (auto* w = qobject_cast<WarningDialog*>(&d))
                w->continueButton()->click();
        };
    }

    // Members are destroyed in reverse order, so the window goes first while the host and
    // controller it refers to still exist.
    DirectController controller;
    FakeHost host;
    std::unique_ptr<DisplayWindow> window;
};

}  // namespace

TEST_F(DisplayWindowTest, JogEndsOnReleaseLeaveHideAndFailure)
{
    struct Case {
        const char* name;
        std::function<void(DisplayWindow&)> end;
    };
    // Five ways to end a forward jog: a mouse release, a Leave event, activation moving to another
    // window, hiding, and Escape in the commanded box.
    const Case cases[] = {
        {"release", [](DisplayWindow& w) { QTest::mouseRelease(w.forwardButton(), Qt::LeftButton); }},
        {"pointer leaves",
         [](DisplayWindow& w) {
             QEvent leave(QEvent::Leave);
             QApplication::sendEvent(w.forwardButton(), &leave);
         }},
        {"focus lost",
         [](DisplayWindow& w) {
             QEvent change(QEvent::ActivationChange);
             QWidget other;
             other.show();
             QApplication::setActiveWindow(&other);
             QApplication::sendEvent(&w, &change);
         }},
        {"hidden", [](DisplayWindow& w) { w.hide(); }},
        {"Esc",
         [](DisplayWindow& w) { QTest::keyClick(w.commandedBox(), Qt::Key_Escape); }},
    };
    // The window is shown and made active again each time, because earlier cases hide it or move
    // activation away.
    for (const Case& c : cases) {
        window->show();
        QApplication::setActiveWindow(window.get());
        QTest::mousePress(window->forwardButton(), Qt::LeftButton);
        ASSERT_TRUE(window->jogging()) << c.name;
        controller.clock.advance(300);
        const qint32 moving = controller.position();
        EXPECT_GT(moving, 0) << c.name;
        mark();
        c.end(*window);
        EXPECT_FALSE(window->jogging()) << c.name;
        ASSERT_FALSE(controller.log.isEmpty()) << c.name;
        EXPECT_EQ(controller.log.first(), "first") << c.name << ": the stop goes ahead of the queue";
        // Two position reads 400 ms apart must agree, which shows the motion ended rather than
        // slowed.
        controller.clock.advance(400);
        const qint32 stopped = controller.position();
        controller.clock.advance(400);
        EXPECT_EQ(controller.position(), stopped) << c.name << ": the carrier stays stopped";
        // Releases the button, which a case that ended the jog another way may have left pressed.
        QTest::mouseRelease(window->forwardButton(), Qt::LeftButton);
    }

    // A jog command the controller never takes ends the jog and says so.
    window->show();
    // With the controller silent, the backward jog command is never confirmed. The press leaves no
    // jog running, and the status bar says the jog stopped.
    controller.sim().setFaults({.silent = true});
    QTest::mousePress(window->backwardButton(), Qt::LeftButton);
    EXPECT_FALSE(window->jogging());
    EXPECT_TRUE(host.statuses.last().startsWith("Jog stopped")) << host.statuses.last().toStdString();
}

TEST_F(DisplayWindowTest, TicksAreSkippedNotQueuedAndSevenFailuresStop)
{
    // Starting monitoring refreshes once straight away and fills the actual-position box.
    window->StartMonitoring();
    EXPECT_TRUE(window->monitoring());
    EXPECT_EQ(window->figures().refreshed, 1);
    EXPECT_FALSE(window->actualBox()->text().isEmpty());

    // While busy, UpdateIO submits nothing, so a tick is dropped rather than queued behind other
    // work.
    controller.busyFlag = true;
    mark();
    window->UpdateIO();
    EXPECT_TRUE(controller.log.isEmpty()) << "a busy controller gets no tick";
    controller.busyFlag = false;

    // Six failed ticks in a row leave monitoring running. The seventh stops it, reports the error,
    // blanks the input states and leaves the output buttons enabled.
    controller.sim().setFaults({.silent = true});
    for (int i = 0; i < 6; ++i)
        window->UpdateIO();
    EXPECT_TRUE(window->monitoring()) << "six failed ticks are absorbed";
    window->UpdateIO();
    EXPECT_FALSE(window->monitoring());
    EXPECT_TRUE(host.statuses.last().startsWith("Error while updating Input/Output status: "));
    EXPECT_EQ(window->inputState(0)->text(), QString()) << "no state shown without monitoring";
    EXPECT_TRUE(window->closeButton(0)->isEnabled());
}

TEST_F(DisplayWindowTest, MoveThatNeverConfirmsSaysSo)
{
    continueWarnings();
    // 1.25 in is reached within 0.011 in after 3 s of simulated time, and the status poll that
    // stopped for the move starts again.
    window->commandedBox()->setText(QStringLiteral("1.25"));
    window->move();
    controller.clock.advance(3000);
    EXPECT_NEAR(controller.position() * settings().DistancePerCount, 1.25, 0.011);
    EXPECT_TRUE(window->ShowCommandedPosition);
    EXPECT_EQ(host.pollStops, host.pollStarts) << "the status poll runs again";

    // With the controller silent the move is never confirmed, and the message names the target
    // together with its unit.
    controller.sim().setFaults({.silent = true});
    window->commandedBox()->setText(QStringLiteral("2"));
    window->move();
    ASSERT_FALSE(host.scripted.messages.isEmpty());
    EXPECT_TRUE(host.scripted.messages.last().text.startsWith("The move to 2 in was not started"))
        << host.scripted.messages.last().text.toStdString();

    // Not a number: asked again, nothing sent.
    controller.sim().setFaults({});
    // Text that is not a number reaches no operation, so the log stays empty.
    window->commandedBox()->setText(QStringLiteral("abc"));
    mark();
    window->move();
    EXPECT_TRUE(controller.log.isEmpty());
}

TEST_F(DisplayWindowTest, OutputsAndRenaming)
{
    // Close turns an output on and open turns it off. Closing outputs 1 and 3 gives 0b0101, and
    // opening 1 then leaves 0b0100.
    window->closeButton(0)->click();
    window->closeButton(2)->click();
    EXPECT_EQ(controller.sim().outputs(), 0b0101);
    window->openButton(0)->click();
    EXPECT_EQ(controller.sim().outputs(), 0b0100);

    // A rename asks through the prompter and stores the answer in settings. An empty answer brings
    // back the default 'Input 3'.
    host.scripted.answerInput(QStringLiteral("Part present"));
    window->renameInput(2);
    EXPECT_EQ(window->inputName(2)->text(), "Part present");
    EXPECT_EQ(settings().InputNames[2], "Part present");
    host.scripted.answerInput(QString());
    window->renameInput(2);
    EXPECT_EQ(window->inputName(2)->text(), "Input 3") << "an empty name gives the default back";
    host.scripted.answerInput(QStringLiteral("Gripper"));
    window->renameOutput(1);
    EXPECT_EQ(window->outputName(1)->text(), "Gripper");
    // Settings are global, so the changed output name is cleared for the tests that follow.
    settings().OutputNames[1].clear();
}

// Unnamed inputs and outputs keep their numbers as names and show as "Input 3"; without
// monitoring no state is shown (an "Enabled: Open" would read as a disabled controller).
TEST_F(DisplayWindowTest, DefaultNamesAndNoStateWithoutMonitoring)
{
    // A name equal to the input's or output's own number shows as 'Input 3' or 'Output 4'. Input 8
    // is shown as Enabled.
    settings().InputNames[2] = QStringLiteral("3");
    settings().OutputNames[3] = QStringLiteral("4");
    window->refreshNames();
    EXPECT_EQ(window->inputName(2)->text(), "Input 3");
    EXPECT_EQ(window->outputName(3)->text(), "Output 4");
    EXPECT_EQ(window->inputName(7)->text(), "Enabled");

    window->StartMonitoring();
    // Waits up to 5 s of real time, processing events, until a state shows; stopping monitoring
    // must then blank every state.
    QTRY_COMPARE_WITH_TIMEOUT(window->inputState(7)->text().isEmpty(), false, 5000);
    window->StopMonitoring();
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(window->inputState(i)->text(), QString()) << i;
    EXPECT_EQ(window->outputState(4)->text(), QString());
}

TEST(SampleHistoryTest, AStretchWithoutSamplesIsAGap)
{
    QList<ChartSample> samples;
    for (int i = 0; i < 10; ++i)
        samples.append({i * 600LL, 0, 0, 0});
    // 600 ms ticks give 2000 ms, just above three ticks' 1800. A 3300 ms pause must exceed the new
    // threshold. 1500 ms ticks give 4500, three ticks' worth.
    EXPECT_EQ(gapThresholdMs(samples), 2000);
    samples.append({5400 + 3300, 0, 0, 0});  // a reset of 3.3 s
    EXPECT_LT(gapThresholdMs(samples), 3300);
    QList<ChartSample> slow;
    for (int i = 0; i < 10; ++i)
        slow.append({i * 1500LL, 0, 0, 0});
    EXPECT_EQ(gapThresholdMs(slow), 4500) << "a slow link's ordinary ticks are no gap";
}

TEST(SampleHistoryTest, SpansAndCsv)
{
    SampleHistory h;
    // 701 samples every 500 ms cover 0 to 350 s. Only the last five minutes, from 50 s onwards,
    // are kept.
    for (int i = 0; i <= 700; ++i)
        h.append({i * 500LL, i * 0.01, i * 0.01 - 0.001, -0.001});
    EXPECT_EQ(h.samples().first().ms, 50000) << "five minutes kept";
    // A 30 s span at 500 ms is 61 samples, both ends included. A 5 s span is widened to 10 s, 21
    // samples. The second argument sets the span's end time.
    EXPECT_EQ(h.visible(30).size(), 61);
    EXPECT_EQ(h.visible(5).size(), 21) << "at least 10 s";
    EXPECT_EQ(h.visible(30, 100000).last().ms, 100000);
    // Time is written in seconds with three decimals, values in shortest form, and the column
    // names carry the unit.
    const QString csv = SampleHistory::csv({{1500, 1.0, 0.5, 0.25}}, QStringLiteral("mm"));
    EXPECT_EQ(csv, "time_s,commanded_mm,actual_mm,error_mm\n1.500,1,0.5,0.25\n");
    // A time earlier than the newest sample discards all that was kept.
    h.append({10, 0, 0, 0});
    EXPECT_EQ(h.samples().size(), 1) << "a restart of the clock starts afresh";
}

TEST_F(DisplayWindowTest, ChartSavesVisibleSpanAsCsvAndPng)
{
    StripChartWidget* chart = window->chart();
    // 100 samples from 0 to 49.5 s.
    for (int i = 0; i < 100; ++i)
        chart->addSample({i * 500LL, i * 0.1, i * 0.1 - 0.01, 0.01});
    // Pausing freezes the view, so the sample added at 60 s stays out of it.
    chart->setSpanSeconds(10);
    chart->setPaused(true);
    chart->addSample({60000, 9, 9, 0});
    EXPECT_EQ(chart->visibleSamples().last().ms, 49500) << "paused: the view stays";
    QTemporaryDir dir;
    host.saveAs = dir.filePath(QStringLiteral("run.csv"));
    chart->saveButton()->click();
    QFile csv(host.saveAs);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = csv.readAll().trimmed().split('\n');
    EXPECT_EQ(lines.first(), "time_s,commanded_in,actual_in,error_in");
    // A header plus 21 rows, the 10 s span at 500 ms with both ends included. The PNG is written
    // beside the CSV under the same base name.
    EXPECT_EQ(lines.size(), 22);
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("run.png"))));

    // A path in a directory that does not exist makes the save fail, and the failure is reported
    // as a message.
    host.saveAs = QStringLiteral("/nonexistent-dir/x.csv");
    chart->saveButton()->click();
    ASSERT_FALSE(host.scripted.messages.isEmpty());
    EXPECT_TRUE(host.scripted.messages.last().text.startsWith("The chart could not be saved"));
}

TEST_F(DisplayWindowTest, ResetAndZeroAskFirst)
{
    // No: nothing is sent.
    host.scripted.answer(Answer::No);
    mark();
    window->controllerReset();
    EXPECT_TRUE(controller.log.isEmpty());
    EXPECT_EQ(host.scripted.messages.last().title, "Controller Reset");

    // n5 turns on outputs 1 and 3, so the restart's clearing of outputs can be seen.
    controller.link.WriteCommand(QStringLiteral("n5"));
    controller.link.ReceiveResponse();
    host.scripted.answer(Answer::Yes);
    window->controllerReset();
    EXPECT_EQ(controller.sim().outputs(), 0) << "the controller restarted";
    EXPECT_TRUE(window->monitoring()) << "monitoring runs again after the reset";
    EXPECT_EQ(host.pollStarts, host.pollStops);

    // Zero: the question names the program in RAM; No keeps it.
    controller.link.WriteCommand(QStringLiteral("L\rWT1F4\rEN\r\x03"));
    controller.link.EmptyInputBuffer();
    host.scripted.answer(Answer::No);
    window->definePositionZero();
    EXPECT_TRUE(host.scripted.messages.last().text.contains("replaces the program in the controller's RAM"));
    EXPECT_EQ(controller.sim().ramProgram().remove(u'\n'), "WT1F4\rEN\r");

    // Yes replaces the RAM program with DP0, ST and EN, and leaves the frame window enabled
    // afterwards.
    host.scripted.answer(Answer::Yes);
    window->definePositionZero();
    EXPECT_EQ(controller.sim().ramProgram().remove(u'\n'), "DP0\rST\rEN\r");
    EXPECT_TRUE(host.frameWindow()->isEnabled());
}

TEST_F(DisplayWindowTest, RotaryEditionTexts)
{
    // With the rotary edition, the jog buttons read CCW and CW, and a label warns about the
    // shaft's speed when the brake does not work.
    host.options.edition = Edition::Rotary;
    DisplayWindow rotary(host);
    EXPECT_EQ(rotary.backwardButton()->text(), "<<  CCW");
    EXPECT_EQ(rotary.forwardButton()->text(), "CW  >>");
    bool warned = false;
    for (QLabel* l : rotary.findChildren<QLabel*>())
        warned = warned || l->text() == "Shaft will move at valve's max flow rate when brake is not functioning.";
    EXPECT_TRUE(warned);
}

namespace {

// The actuator of the simulated controller: a 10 in stroke, software limits as given; the
// settings are put back afterwards.
struct StrokeSettings {
    // Copies the whole global Settings and restores it on destruction, so each case's stroke and
    // limits last only for its scope.
    explicit StrokeSettings(bool limits = false, float reverse = 0, float forward = 0) : saved(settings())
    {
        Settings& s = settings();
        s.StrokeLength = 10;
        s.SoftLimits = limits;
        s.ReverseLimit = reverse;
        s.ForwardLimit = forward;
    }
    ~StrokeSettings() { settings() = saved; }
    Settings saved;
};

// The two ways the user stops the carrier from the window.
struct StopWay {
    const char* name;
    std::function<void(DisplayWindow&)> stop;
};
const StopWay stopWays[] = {
    {"Stop", [](DisplayWindow& w) { w.findChild<QPushButton*>(QStringLiteral("btnStop"))->click(); }},
    {"Esc", [](DisplayWindow& w) { QTest::keyClick(w.commandedBox(), Qt::Key_Escape); }},
};

// Counts any command starting with P, a move target, or a bare g as motion; reads and other
// traffic do not count.
bool sendsMotion(const QStringList& commands)
{
    for (const QString& c : commands)
        if (c.startsWith(u'P') || c == u"g")
            return true;
    return false;
}

}  // namespace

TEST_F(DisplayWindowTest, MoveOutsideTheStrokeOrLimitsSendsNothing)
{
    continueWarnings();
    struct Case {
        const char* name;
        const char* target;
        bool limits;
        const char* says;
    };
    // The stroke is 0 to 10 in, with limits 1 to 5 when enabled. 11 and -0.5 lie outside the
    // stroke, and 6 and 0.5 outside the limits. Each message names the allowed span and ends with
    // the unit.
    const Case cases[] = {
        {"beyond the end", "11", false, "The target 11"},
        {"before the start", "-0.5", false, "lies outside the stroke: the carrier can be sent from 0"},
        {"beyond the forward limit", "6", true, "lies outside the software limits: the carrier can be sent from 1"},
        {"before the reverse limit", "0.5", true, "outside the software limits"},
    };
    for (const Case& c : cases) {
        StrokeSettings stroke(c.limits, 1, 5);
        controller.sim().clearCommandLog();
        window->commandedBox()->setText(QString::fromLatin1(c.target));
        window->move();
        EXPECT_FALSE(sendsMotion(controller.sim().commandLog())) << c.name;
        ASSERT_FALSE(host.scripted.messages.isEmpty()) << c.name;
        EXPECT_TRUE(host.scripted.messages.last().text.contains(QLatin1String(c.says)))
            << c.name << ": " << host.scripted.messages.last().text.toStdString();
        EXPECT_TRUE(host.scripted.messages.last().text.endsWith(" in."))
            << host.scripted.messages.last().text.toStdString();
    }
    // Inside the span the move goes.
    StrokeSettings stroke(true, 1, 5);
    controller.sim().clearCommandLog();
    // 4 lies inside both the stroke and the limits, so the move is sent.
    window->commandedBox()->setText(QStringLiteral("4"));
    window->move();
    EXPECT_TRUE(sendsMotion(controller.sim().commandLog()));
}

TEST_F(DisplayWindowTest, StopAndEscEndHomingAndSaySo)
{
    for (const StopWay& c : stopWays) {
        const qint32 from = controller.position();
        // The position must rise while homing in direction 1, so the stop below interrupts a real
        // motion.
        window->home(1);
        controller.clock.advance(300);
        const qint32 moving = controller.position();
        EXPECT_GT(moving, from) << c.name << ": homing toward the brake";
        mark();
        c.stop(*window);
        ASSERT_FALSE(controller.log.isEmpty()) << c.name;
        EXPECT_EQ(controller.log.first(), "first") << c.name << ": the stop goes ahead of the queue";
        // After the stop, the status bar reads Stopped. and no longer says homing.
        EXPECT_EQ(host.statuses.last(), "Stopped.") << c.name << ": the status bar no longer says homing";
        controller.clock.advance(400);
        const qint32 stopped = controller.position();
        controller.clock.advance(400);
        EXPECT_EQ(controller.position(), stopped) << c.name;
        EXPECT_LT(stopped, 6000) << c.name << ": short of the end of the stroke";
    }
}

TEST_F(DisplayWindowTest, ClosingTheWindowDuringAMoveStopsTheCarrier)
{
    StrokeSettings stroke;
    continueWarnings();
    window->commandedBox()->setText(QStringLiteral("9"));
    window->move();
    controller.clock.advance(300);
    EXPECT_GT(controller.position(), 0);
    mark();
    // Destroying the window mid-move must submit a stop ahead of the queue, and the carrier must
    // halt short of the 9 in target.
    window.reset();
    EXPECT_TRUE(controller.log.contains("first")) << controller.log.join(' ').toStdString();
    controller.clock.advance(400);
    const qint32 stopped = controller.position();
    controller.clock.advance(400);
    EXPECT_EQ(controller.position(), stopped);
    EXPECT_LT(stopped * settings().DistancePerCount, 8.5) << "stopped short of the target";
}

TEST_F(DisplayWindowTest, AfterAResetThePositionIsUnknownUntilHomed)
{
    StrokeSettings stroke;
    continueWarnings();
    host.scripted.answer(Answer::Yes);
    window->controllerReset();
    // A reset marks the position unknown, shows the label and posts a status line. A later move
    // asks first, and starting a homing run does not clear the flag.
    EXPECT_TRUE(window->positionUnknown());
    EXPECT_TRUE(window->positionUnknownLabel()->isVisible());
    EXPECT_TRUE(host.statuses.contains(
        "The controller was reset: the position is unknown until the carrier is homed."));

    // A move asks first; No sends nothing.
    host.scripted.answer(Answer::No);
    controller.sim().clearCommandLog();
    window->commandedBox()->setText(QStringLiteral("1"));
    window->move();
    EXPECT_TRUE(host.scripted.messages.last().text.startsWith("The position is unknown since the controller was reset"));
    EXPECT_FALSE(sendsMotion(controller.sim().commandLog()));

    // Starting to home is not yet knowing where the carrier is.
    window->home(0);
    EXPECT_TRUE(window->positionUnknown());
}

namespace {

// Monitoring ticks until `done` or 30 s of the controller's time.
void tickUntil(DirectController& controller, DisplayWindow& window, const std::function<bool()>& done)
{
    // 150 ticks of 200 ms make the 30 s bound. Each tick advances the clock first, then runs
    // UpdateIO.
    for (int i = 0; i < 150 && !done(); ++i) {
        controller.clock.advance(200);
        window.UpdateIO();
    }
}

// A controller command and its prompt, as the tool would send it.
void send(DirectController& controller, const QString& command)
{
    // The reply is read off, so the window's next exchange starts on an empty buffer.
    ASSERT_TRUE(controller.link.SendCommand(command)) << command.toStdString();
    controller.link.ReceiveResponse();
}

}  // namespace

TEST_F(DisplayWindowTest, AFaultThatLosesThePositionMakesItUnknown)
{
    StrokeSettings stroke;
    continueWarnings();
    struct Case {
        const char* name;
        QChar fault;
        bool byStatusPoll;
        bool lost;
    };
    // Fault 3 loses the position whether a monitoring tick sees it or a status poll that reports
    // an error does. Faults 9 and 4 leave the position known.
    const Case cases[] = {
        {"position fault, seen by monitoring", u'3', false, true},
        {"position fault, seen by the status poll", u'3', true, true},
        {"in-position time-out", u'9', false, false},
        {"reverse position limit", u'4', true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new window for each case starts with the position known, as the assertion below
        // requires.
        window = std::make_unique<DisplayWindow>(host);
        window->show();
        send(controller, QStringLiteral("s"));  // the controller out of any earlier error
        window->StartMonitoring();
        window->UpdateIO();
        ASSERT_FALSE(window->positionUnknown());
        host.statuses.clear();

        controller.sim().raiseFault(c.fault);
        if (c.byStatusPoll)
            window->pollResult(PollResult{.online = true, .error = true});
        else
            window->UpdateIO();
        EXPECT_EQ(window->positionUnknown(), c.lost);
        EXPECT_EQ(window->positionUnknownLabel()->isVisible(), c.lost);
        if (!c.lost)
            continue;
        EXPECT_TRUE(host.statuses.contains("The controller reported 03-Position fault: the position is unknown until the "
                                           "carrier is homed."))
            << host.statuses.join('|').toStdString();
        // A move asks first; No sends nothing.
        host.scripted.answer(Answer::No);
        controller.sim().clearCommandLog();
        window->commandedBox()->setText(QStringLiteral("1"));
        window->move();
        EXPECT_TRUE(host.scripted.messages.last().text.startsWith(
            "The position is unknown since the controller reported 03-Position fault: "))
            << host.scripted.messages.last().text.toStdString();
        EXPECT_FALSE(sendsMotion(controller.sim().commandLog()));
    }
}

TEST_F(DisplayWindowTest, OnlyAHomingRunThatEndsInPositionMakesThePositionKnown)
{
    StrokeSettings stroke;
    host.scripted.answer(Answer::Yes);
    window->controllerReset();
    ASSERT_TRUE(window->positionUnknown());
    window->StartMonitoring();

    // Stop, Escape and fault 7 raised during homing each end the run before the controller finds
    // its zero, so the position stays unknown.
    std::vector<StopWay> ends(std::begin(stopWays), std::end(stopWays));
    ends.push_back({"a fault", [this](DisplayWindow& w) {
                        controller.sim().raiseFault(u'7');
                        w.UpdateIO();
                    }});
    for (const StopWay& c : ends) {
        SCOPED_TRACE(c.name);
        window->home(1);
        controller.clock.advance(150);  // a short way: each run starts where the last one stopped
        window->UpdateIO();
        EXPECT_TRUE(window->homing());
        EXPECT_TRUE(window->positionUnknown()) << "homing, not yet homed";
        c.stop(*window);
        // Ticks the full 30 s, so a late end of homing would still be noticed.
        tickUntil(controller, *window, [] { return false; });
        EXPECT_FALSE(controller.sim().device().motion.homed()) << "the controller has not found its zero";
        EXPECT_TRUE(window->positionUnknown());
        EXPECT_TRUE(window->positionUnknownLabel()->isVisible());
    }

    // Only this homing run, ticked until it ends uninterrupted, makes the position known again.
    window->home(1);
    tickUntil(controller, *window, [this] { return !window->homing(); });
    EXPECT_TRUE(controller.sim().device().motion.homed());
    EXPECT_FALSE(window->positionUnknown());
    EXPECT_FALSE(window->positionUnknownLabel()->isVisible());
}

TEST_F(DisplayWindowTest, TheUnknownPositionOutlivesTheWindow)
{
    // The knowledge object is shared, so a new window handed the same object starts with the
    // position unknown.
    auto known = std::make_shared<CarrierKnowledge>();
    window->shareKnowledge(known);
    host.scripted.answer(Answer::Yes);
    window->controllerReset();
    window.reset();
    window = std::make_unique<DisplayWindow>(host);
    window->shareKnowledge(known);
    window->show();
    EXPECT_TRUE(window->positionUnknown());
    EXPECT_TRUE(window->positionUnknownLabel()->isVisible());
}

TEST_F(DisplayWindowTest, AManualMoveFaultIsNotListedAsAFaultOfTheProgramInRam)
{
    StrokeSettings stroke;
    continueWarnings();
    // Program 1, a long wait, stored and loaded into RAM: the controller names it for any fault.
    ASSERT_TRUE(controller.link.WriteCommand(downloadFrame(QStringLiteral("WT7530\rEN\r"))));
    controller.link.EmptyInputBuffer();
    send(controller, QStringLiteral("J1"));
    send(controller, QStringLiteral("j1"));
    window->StartMonitoring();

    // A move from the window ends in a position fault.
    window->commandedBox()->setText(QStringLiteral("5"));
    // Fault 3 is raised during the window's own move and seen by a tick. s then clears the error,
    // r runs the program, and the program ends in fault 2.
    window->move();
    controller.clock.advance(200);
    controller.sim().raiseFault(u'3');
    window->UpdateIO();
    // The program then runs and ends in a fault of its own.
    send(controller, QStringLiteral("s"));
    window->UpdateIO();
    send(controller, QStringLiteral("r"));
    controller.clock.advance(100);
    ASSERT_TRUE(controller.sim().programRunning());
    controller.sim().raiseFault(u'2');
    window->UpdateIO();
    // The newest code is rightmost, so 3 came first and then 2.
    ASSERT_EQ(controller.sim().faultCodes().right(2), "32");

    QStringList listed;
    // The fault list is captured through the host's dialog hook. The short wait lets queued work
    // finish before the list is compared.
    host.onDialog = [&listed](QDialog& d) {
        if (auto* f = qobject_cast<FaultHistoryDialog*>(&d))
            listed = f->faults();
    };
    window->showFaultHistory();
    QTest::qWait(50);
    // Only the program's own fault is attributed to program 1; the move's fault is told as manual.
    EXPECT_EQ(listed, (QStringList{"02-Brake current fault at program #1", "03-Position fault during a manual move"}));
}

TEST_F(DisplayWindowTest, JogSpeedIsShownAsTheControllerHasIt)
{
    // activated reads the jog speed from the controller, and the label shows it in the settings'
    // speed unit.
    window->activated();
    // The simulated controller's default speed is 10 in/s.
    EXPECT_TRUE(window->jogSpeedLabel()->text().startsWith("Jog speed: 10"))
        << window->jogSpeedLabel()->text().toStdString();
    EXPECT_TRUE(window->jogSpeedLabel()->text().contains(settings().SpeedUnit.name));
}

TEST_F(DisplayWindowTest, KeyboardJogStopsOnReleaseAndTheCommandedPositionFollows)
{
    window->StartMonitoring();
    // While the commanded box has focus it stops following the controller, so a target can be
    // typed.
    window->commandedBox()->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(window->ShowCommandedPosition) << "typing a target";
    window->commandedBox()->setText(QStringLiteral("5.0"));

    window->forwardButton()->setFocus();
    // Space on the focused button starts a jog, and its release ends the jog as a mouse release
    // would.
    QTest::keyPress(window->forwardButton(), Qt::Key_Space);
    ASSERT_TRUE(window->jogging());
    controller.clock.advance(300);
    QTest::keyRelease(window->forwardButton(), Qt::Key_Space);
    EXPECT_FALSE(window->jogging()) << "the key's release ends the jog as the button's does";
    controller.clock.advance(400);
    const qint32 stopped = controller.position();
    controller.clock.advance(400);
    EXPECT_EQ(controller.position(), stopped);
    EXPECT_GT(stopped, 0);

    // Focus has left the box, so the next tick puts the controller's commanded position back in
    // it, replacing the typed 5.0.
    window->UpdateIO();
    EXPECT_NEAR(window->commandedBox()->text().toDouble(),
                controller.sim().commandedPosition() * settings().DistancePerCount, 0.01)
        << "the box shows the controller's commanded position again, not the target typed before";
}
