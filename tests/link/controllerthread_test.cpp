/*
 * Tests ControllerThread, which runs Link operations on its own thread in the order they are
 * submitted and calls each completion back on the user-interface thread. The fixture gives it one
 * fake device that answers "dk" and "dz", plus a scripted prompter. Tests pump the user-interface
 * event loop with runEventsUntil, so that completions, signals and questions delivered there can
 * run. The tests cover the busy and online signals, questions routed to the user-interface thread,
 * timer work that is only accepted while idle, the status poll and how it gives way to a command,
 * shutdown while a question waits, and a program round trip through the simulator.
 */
#include "link/controllerthread.h"
#include "link/fakeport.h"
#include "link/programtransfer.h"
#include "sim/simulatedport.h"
#include "support/qt_application.h"
#include "support/qt_printers.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <thread>

using namespace kelvanta;

namespace {

// The reply to "dk" that makes a check succeed.
const QByteArray SkReply = "\nSK=00001000\r\n>";

// Lets the user-interface thread's events run until `done` or 5 seconds.
template <class F>
bool runEventsUntil(F done)
{
    // Each pass processes events for up to 20 ms; the final call to done() means a condition met
    // on the last pass still counts.
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

class ControllerThreadTest : public ::testing::Test {
protected:
    ControllerThreadTest()
    {
        auto p = std::make_unique<FakePort>(clock, "/dev/fake1");
        fake = p.get();
        fake->answer("dk", SkReply);
        fake->answer("dz", "\nKelvanta Ver 1.25\r\n>");
        entry = ports.addPort({PortEntry::Kind::Device, "/dev/fake1", "/dev/fake1"}, std::move(p));
        // The thread keeps the port list, prompter and clock it is given, so they are declared
        // before controller and, being destroyed in reverse order, outlive it.
        controller = std::make_unique<ControllerThread>(ports, prompter, &clock);
        // Scans in these tests probe ports one after another, not in parallel.
        controller->link().parallelProbes = false;
    }

    ManualClock clock;
    ScriptedPrompter prompter;
    PortList ports;
    // Points into the port that ports now owns.
    FakePort* fake = nullptr;
    int entry = 0;
    std::unique_ptr<ControllerThread> controller;
};

}  // namespace

// The check runs off the user-interface thread while its completion runs on it; busyChanged fires
// true once and false once for the two queued operations together, and onlineStatusChanged fires
// once with true.
TEST_F(ControllerThreadTest, OperationsRunInOrderOnTheControllerThread)
{
    QSignalSpy online(controller.get(), &ControllerThread::onlineStatusChanged);
    QSignalSpy busy(controller.get(), &ControllerThread::busyChanged);
    const auto ui = std::this_thread::get_id();
    QStringList order;
    std::thread::id ranOn;
    bool checked = false;
    int doneCount = 0;
    controller->submitFor<bool>(
        [&, e = entry](Link& link) {
            ranOn = std::this_thread::get_id();
            order << "check";
            link.ComPort = e;
            return link.CheckLink();
        },
        [&](bool ok) {
            EXPECT_EQ(std::this_thread::get_id(), ui);
            checked = ok;
            ++doneCount;
        });
    controller->submit([&](Link&) { order << "second"; }, [&] { ++doneCount; });
    // Right after submitting, the controller does not count as idle.
    EXPECT_FALSE(controller->isIdle());
    ASSERT_TRUE(runEventsUntil([&] { return doneCount == 2; }));
    EXPECT_NE(ranOn, ui);
    EXPECT_TRUE(checked);
    EXPECT_EQ(order, (QStringList{"check", "second"}));
    EXPECT_TRUE(controller->isIdle());
    ASSERT_EQ(online.size(), 1);
    EXPECT_TRUE(online[0][0].toBool());
    ASSERT_EQ(busy.size(), 2);
    EXPECT_TRUE(busy[0][0].toBool());
    EXPECT_FALSE(busy[1][0].toBool());
}

TEST_F(ControllerThreadTest, QuestionsAreAnsweredOnTheUserInterfaceThread)
{
    // The No answer and the typed entry number are given on the user-interface thread's prompter,
    // which receives Connect's question and input prompt; the thread's own prompter keeps the last
    // answer.
    prompter.answer(Answer::No);
    prompter.answerInput(QString::number(entry));
    std::optional<bool> result;
    controller->submitFor<bool>([](Link& link) { return link.Connect(); }, [&](bool ok) { result = ok; });
    ASSERT_TRUE(runEventsUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(*result);
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].title, "Unknown Com port");
    EXPECT_EQ(prompter.inputPrompts.size(), 1);
    EXPECT_EQ(controller->threadPrompter().LastAnswer, Answer::No);
}

TEST_F(ControllerThreadTest, TimersSubmitOnlyWhileIdle)
{
    // The first operation holds the thread until release is set, so the timer-style submissions
    // below meet a busy controller.
    std::atomic<bool> release{false};
    std::atomic<bool> started{false};
    bool done = false;
    controller->submit(
        [&](Link&) {
            started = true;
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        },
        [&] { done = true; });
    // Waits until the blocking operation has started, so the controller is surely busy.
    while (!started)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    int ran = 0;
    // While busy, submitIfIdle refuses and pollNow does nothing; after release the refused work
    // never runs, no poll result arrives and the port has seen no command.
    EXPECT_FALSE(controller->submitIfIdle([&](Link&) { ++ran; }));
    QSignalSpy polled(controller.get(), &ControllerThread::statusPolled);
    controller->pollNow();
    release = true;
    ASSERT_TRUE(runEventsUntil([&] { return done; }));
    // One more event pass, so that any late callback would have shown up.
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(polled.size(), 0);
    EXPECT_TRUE(fake->commands.isEmpty());
}

TEST_F(ControllerThreadTest, StatusPollRunsWhileTheLinkWantsIt)
{
    fake->answer("dx", "\nPS=0\r\n>");
    fake->answer("dR", "\nSR=0008\r\n>");
    fake->answer("q", "\r\n>");
    fake->answer("X", "\r\n>");
    // After SelectPort connects, the poll runs every 10 ms; with these replies it reports online
    // and RunState::Executing, and WorkOffline ends it.
    controller->setStatusPollInterval(10);
    QSignalSpy polled(controller.get(), &ControllerThread::statusPolled);
    controller->submit([e = entry](Link& link) { link.SelectPort(e); });
    ASSERT_TRUE(runEventsUntil([&] { return polled.size() >= 2; }));
    EXPECT_TRUE(controller->statusPollActive());
    const auto r = polled[0][0].value<StatusPollResult>();
    EXPECT_TRUE(r.online);
    EXPECT_EQ(r.state, RunState::Executing);
    controller->submit([](Link& link) { link.WorkOffline(); });
    ASSERT_TRUE(runEventsUntil([&] { return !controller->statusPollActive(); }));
}

TEST_F(ControllerThreadTest, StatusPollGivesWayToACommandAfterOneExchange)
{
    fake->answer("dx", "\nPS=0\r\n>");
    fake->answer("dR", "\nSR=0000\r\n>");
    fake->answer("dI", "\nKI=0002\r\n>");
    std::optional<bool> online;
    controller->submitFor<bool>(
        [e = entry](Link& link) {
            link.ComPort = e;
            return link.CheckLink();
        },
        [&](bool ok) { online = ok; });
    ASSERT_TRUE(runEventsUntil([&] { return online.has_value() && controller->isIdle(); }));
    ASSERT_TRUE(*online);

    // The user's command comes while the poll's "dk" is on the line.
    std::atomic<bool> submitted{false};
    bool done = false;
    // Dropping the standing "dk" answer leaves every "dk" reply to the responder below.
    fake->forget("dk");
    // The first "dk" of the poll submits a user command from inside the exchange, so the command
    // is queued while the poll is still on the line.
    fake->setResponder([&](const QByteArray& command) {
        if (command == "dk" && !submitted.exchange(true))
            controller->submit(
                [](Link& link) {
                    link.WriteCommand("dI");
                    link.ReadReply();
                },
                [&] { done = true; });
        return command == "dk" ? SkReply : QByteArray();
    });
    fake->commands.clear();
    QSignalSpy polled(controller.get(), &ControllerThread::statusPolled);
    controller->pollNow();
    ASSERT_TRUE(runEventsUntil([&] { return done && controller->isIdle(); }));
    // The poll stopped after its "dk" exchange and let "dI" run, without sending "dx" or "dR".
    EXPECT_EQ(fake->commands, (QList<QByteArray>{"dk", "dI"}));
    EXPECT_EQ(polled.size(), 0);  // a tick that gave way tells nothing

    controller->pollNow();  // the next tick is whole
    ASSERT_TRUE(runEventsUntil([&] { return polled.size() == 1; }));
    // A whole tick is "dk", "dx" and "dR".
    EXPECT_EQ(fake->commands, (QList<QByteArray>{"dk", "dI", "dk", "dx", "dR"}));
}

TEST_F(ControllerThreadTest, ClosingWhileAnOperationWaitsForAnAnswerDoesNotHang)
{
    std::atomic<bool> asked{false};
    std::atomic<int> answer{-1};
    // The operation waits in a question that only the user-interface thread could answer.
    controller->submit([&](Link& link) {
        asked = true;
        answer = static_cast<int>(link.prompter().message("Continue?", Icon::Question, Buttons::YesNo));
    });
    while (!asked)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    controller.reset();  // the user-interface thread never ran the question
    // Destroying the controller makes the waiting question return No, and the question never
    // reaches the scripted prompter.
    EXPECT_EQ(answer, static_cast<int>(Answer::No));
    EXPECT_TRUE(prompter.messages.isEmpty());
}

TEST(ControllerThreadWithSimulator, ProgramRoundTripThroughTheThread)
{
    ManualClock clock;
    ScriptedPrompter prompter;
    PortList ports;
    // The factory makes the simulated entry a SimulatedPort, so the download and upload go through
    // the simulated controller.
    ports.setSimulatedFactory([&clock] { return std::make_unique<SimulatedPort>(clock); });
    const int sim = ports.addSimulated();
    ControllerThread controller(ports, prompter, &clock);
    QSignalSpy online(&controller, &ControllerThread::onlineStatusChanged);
    const QString program = QStringLiteral("SL1\rHM0\rWT1F4\rEN\r");
    std::optional<UploadedProgram> back;
    controller.submit([sim](Link& link) { link.SelectPort(sim); });
    controller.submitFor<bool>([&](Link& link) { return DownloadProgram(link, program, 7); }, [](bool ok) {
        EXPECT_TRUE(ok);
    });
    controller.submitFor<UploadedProgram>([](Link& link) { return UploadProgram(link, 7); },
                                          [&](UploadedProgram up) { back = up; });
    ASSERT_TRUE(runEventsUntil([&] { return back.has_value(); }));
    EXPECT_TRUE(back->ok);
    // The uploaded text carries line feeds, which are removed before comparing it with what was
    // downloaded.
    EXPECT_EQ(back->text.remove('\n'), program);
    EXPECT_EQ(back->title, "Uploaded Program #7");
    ASSERT_GE(online.size(), 1);
    EXPECT_TRUE(online.last()[0].toBool());
    // The status bar heard of the download through the user-interface thread.
    ASSERT_TRUE(runEventsUntil([&] { return !prompter.statuses.isEmpty(); }));
    EXPECT_EQ(prompter.statuses.last().text, "Program has been successfully downloaded to controller location Program 7");
}
