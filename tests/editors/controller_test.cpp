// The two editor windows that talk to the controller, on the built-in simulated controller:
// Teach jogs the carrier only while a button is held and hands back its position, with the
// window handling events throughout; Variables reads, writes and resets all 64 variables.
#include "editors/feed_dialog.h"
#include "editors/teach_dialog.h"
#include "editors/variables_dialog.h"
#include "editorsupport.h"
#include "link/programtransfer.h"
#include "link/variablenames.h"
#include "shell/linkcontroller.h"

#include <QElapsedTimer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QCheckBox>
#include <QTest>
#include <QPointer>
#include <QTimer>

using namespace kelvanta;
using kelvanta::test::EditorFixture;

namespace {

// Fixture that connects a LinkController to the simulated port "sim" before each test and makes it
// the controller the editors use; linkPrompter takes the link's own prompts, kept apart from the
// fixture's prompter that the tests inspect.
struct ControllerFixture : EditorFixture {
    ScriptedPrompter linkPrompter;
    std::unique_ptr<LinkController> link;

    void SetUp() override
    {
        // A fresh link per test means no connection state carries over between tests; selectPort
        // reports its outcome later through the callback, not on return.
        link = std::make_unique<LinkController>(linkPrompter);
        bool done = false;
        bool online = false;
        ASSERT_TRUE(link->selectPort(QStringLiteral("sim"), [&](bool ok) {
            online = ok;
            done = true;
        }));
        // Until the callback has run, online is still its initial false, so the event loop must
        // run first.
        waitFor([&] { return done; });
        ASSERT_TRUE(online);
        link->setStatusPoll(false);
        // The editors look their controller up through editorEnvironment, so this makes every
        // dialog under test use this link.
        editorEnvironment().controller = link.get();
    }

    // Runs the event loop until `ready` or 10 s; gives the number of 10 ms timer ticks handled.
    static int waitFor(const std::function<bool()>& ready, int ms = 10000)
    {
        // The ticks come from a separate 10 ms timer, so they count how often the event loop
        // actually ran; an 800 ms wait that never blocks gives about 80.
        int ticks = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
        tick.start(10);
        QElapsedTimer clock;
        clock.start();
        // qWait processes events while it waits, so ready is checked again every 20 ms; the wait
        // can run past ms by up to one step.
        while (!ready() && clock.elapsed() < ms)
            QTest::qWait(20);
        return ticks;
    }
    // The predicate never becomes true, so idle always waits the full ms while events keep
    // flowing.
    static void idle(int ms) { waitFor([] { return false; }, ms); }
    // Shows Teach and waits for the 200 ms poll to show the position; false when it did not.
    static bool shownWithPosition(TeachDialog& teach)
    {
        teach.show();
        bool shown = false;
        // The lambda holds a reference to the local shown, so the connection is dropped before
        // returning; a later positionShown would otherwise write to a dead variable.
        const auto connection = QObject::connect(&teach, &TeachDialog::positionShown, [&shown] { shown = true; });
        waitFor([&] { return shown; });
        QObject::disconnect(connection);
        return shown;
    }
};

}  // namespace

TEST_F(ControllerFixture, TeachMovesTheCarrierOnlyWhileTheButtonIsHeld)
{
    TeachDialog teach(*link);
    ASSERT_TRUE(shownWithPosition(teach)) << "the 200 ms poll shows the position";
    const double start = teach.positionText().toDouble();

    QTest::mousePress(teach.forwardButton(), Qt::LeftButton);
    // Requiring more than 30 of the roughly 80 possible ticks shows that the held jog does not
    // block the event loop.
    const int ticks = waitFor([] { return false; }, 800);
    EXPECT_GT(ticks, 30) << "events kept flowing while the carrier moved and the poll ran";
    // A non-null grab shows the window could still be painted while the button was held.
    EXPECT_FALSE(teach.grab().isNull());
    QTest::mouseRelease(teach.forwardButton(), Qt::LeftButton);
    // Waiting after release lets the 200 ms poll show the final position before it is read.
    idle(800);
    const double stopped = teach.positionText().toDouble();
    EXPECT_GT(stopped, start) << "held forward, the carrier moved forward";
    // A second equal wait with no change shows that the carrier stopped on release.
    idle(800);
    EXPECT_DOUBLE_EQ(teach.positionText().toDouble(), stopped) << "released, the carrier stays";

    // The pointer leaving the button stops the jog as well.
    QTest::mousePress(teach.backwardButton(), Qt::LeftButton);
    idle(500);
    // The Leave event goes straight to the button while the press is still down, as if the pointer
    // had left it.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(teach.backwardButton(), &leave);
    EXPECT_FALSE(teach.backwardButton()->holding());
    idle(800);
    const double left = teach.positionText().toDouble();
    EXPECT_LT(left, stopped);
    idle(800);
    EXPECT_DOUBLE_EQ(teach.positionText().toDouble(), left);

    const QString position = teach.positionText();
    teach.okButton()->click();
    EXPECT_EQ(teach.result(), QDialog::Accepted);
    // Waiting until the link is idle keeps any request started by OK from running past the end of
    // the test.
    waitFor([&] { return !link->busy(); });

    // The move editor takes the position as an absolute move's distance.
    FeedDialog move(QStringLiteral("move"), ProgramLine{.command = "CO"});
    // The shown text is handed over unchanged; the editor turns the "CO" line into "FP" with that
    // value as Data.
    move.setTaughtPosition(position);
    move.pressOK();
    EXPECT_EQ(move.result().command, "FP");
    EXPECT_NEAR(move.result().Data.toDouble(), position.toDouble(), 1e-9);
}

TEST_F(ControllerFixture, VariablesAreReadEditedWrittenAndReset)
{
    // Done may delete the window, so it is made with new and watched by a QPointer that becomes
    // null then.
    auto* window = new ChngeVarDialog(*link);
    QPointer<ChngeVarDialog> guard(window);
    window->show();
    bool read = false;
    window->readAll([&] { read = true; });
    // readAll returns at once; busy and a visible progress bar right after the call show that the
    // read runs in the background.
    EXPECT_TRUE(window->busy());
    EXPECT_TRUE(window->progress()->isVisible());
    waitFor([&] { return read; });
    ASSERT_TRUE(read);
    EXPECT_EQ(window->grid()->item(12, 1)->text(), "Count1");
    EXPECT_EQ(window->grid()->item(12, 2)->text(), "0.00");
    // The tool keeps the values it read (the preview sets its controller up with them).
    EXPECT_EQ(VariableValues()[12], std::optional<qint32>(0));
    // With hex addresses, row 63 shows 803Fh, since 63 is 3F in hex.
    window->hexAddress()->setChecked(true);
    EXPECT_EQ(window->grid()->item(63, 0)->text(), "803Fh");

    window->grid()->item(3, 1)->setText(QStringLiteral("Parts"));
    window->grid()->item(3, 2)->setText(QStringLiteral("-25"));
    window->doneButton()->click();
    // Either deleted or hidden means Done has finished writing.
    waitFor([&] { return guard.isNull() || !guard->isVisible(); });
    EXPECT_EQ(VariableNames()[3], "Parts");

    // A second window reads the variables again, so "Parts" and "-25.00" show the write reached
    // the simulated controller.
    auto* again = new ChngeVarDialog(*link);
    again->show();
    read = false;
    again->readAll([&] { read = true; });
    waitFor([&] { return read; });
    EXPECT_EQ(again->grid()->item(3, 1)->text(), "Parts");
    EXPECT_EQ(again->grid()->item(3, 2)->text(), "-25.00");
    EXPECT_EQ(VariableValues()[3], std::optional<qint32>(-25));

    // Reset asks for confirmation first; the queued Yes lets it go ahead.
    prompter.answer(Answer::Yes);
    again->resetButton()->click();
    waitFor([&] { return !again->busy(); });
    // The grid may update on a later event-loop turn than the one that clears busy, so a second
    // wait is needed.
    waitFor([&] { return again->grid()->item(3, 2)->text() == QLatin1String("0.00"); });
    EXPECT_EQ(again->grid()->item(3, 2)->text(), "0.00");
    EXPECT_EQ(VariableValues()[3], std::optional<qint32>(0));
    delete again;
}

TEST_F(ControllerFixture, TeachWarnsOfAPositionOutsideTheSoftwareLimits)
{
    // With limits 1 to 5 and the carrier resting at 0, the taught position lies below the reverse
    // limit.
    settings().StrokeLength = 10;
    settings().SoftLimits = true;
    settings().ReverseLimit = 1;  // the carrier rests at 0, below it
    settings().ForwardLimit = 5;
    TeachDialog teach(*link);
    ASSERT_TRUE(shownWithPosition(teach));
    // Counting the earlier messages first lets the test check that OK added a new one.
    const qsizetype before = prompter.messages.size();
    teach.okButton()->click();
    waitFor([&] { return !link->busy(); });
    ASSERT_GT(prompter.messages.size(), before);
    EXPECT_TRUE(prompter.messages.last().text.contains(
        "lies outside the software limits: the carrier can be sent from 1"))
        << prompter.messages.last().text.toStdString();
    EXPECT_EQ(teach.result(), QDialog::Accepted) << "the position is still handed over";
}

TEST_F(ControllerFixture, TeachButtonsMoveOnlyForTheLeftMouseButton)
{
    TeachDialog teach(*link);
    ASSERT_TRUE(shownWithPosition(teach));
    const double start = teach.positionText().toDouble();

    // Right and middle presses must not start a jog; each is checked against the same start
    // position.
    for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
        SCOPED_TRACE(button == Qt::RightButton ? "right" : "middle");
        QTest::mousePress(teach.forwardButton(), button);
        EXPECT_FALSE(teach.forwardButton()->holding());
        idle(600);
        QTest::mouseRelease(teach.forwardButton(), button);
        idle(400);
        EXPECT_DOUBLE_EQ(teach.positionText().toDouble(), start) << "the carrier did not move";
    }

    // The left button moves it, so the carrier stood still above for the button alone.
    QTest::mousePress(teach.forwardButton(), Qt::LeftButton);
    // holding turns true at once on a left press and false at once on release.
    EXPECT_TRUE(teach.forwardButton()->holding());
    idle(500);
    QTest::mouseRelease(teach.forwardButton(), Qt::LeftButton);
    EXPECT_FALSE(teach.forwardButton()->holding());
    idle(800);
    EXPECT_GT(teach.positionText().toDouble(), start);
}

// Uses the plain fixture so no link is connected; both a null controller and a link with no port
// chosen must refuse.
TEST_F(EditorFixture, TeachWhileOfflineSaysWhyAndOpensNothing)
{
    ScriptedPrompter linkPrompter;
    LinkController offline(linkPrompter);  // no port chosen: not connected
    struct Case {
        const char* name;
        ControllerAccess* controller;
    };
    const Case cases[] = {{"no controller", nullptr}, {"not connected", &offline}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editorEnvironment().controller = c.controller;
        int opened = 0;
        // Counts any window the editor opens through nested; a non-zero count would mean Teach
        // opened.
        nested = [&opened](QDialog&) {
            ++opened;
            return int(QDialog::Rejected);
        };
        prompter.messages.clear();
        FeedDialog move(QStringLiteral("move"), ProgramLine{.command = "CO"});
        move.absoluteOption()->setChecked(true);
        // Teach is enabled here, so the refusal comes from the missing connection and not from a
        // disabled button.
        ASSERT_TRUE(move.teachButton()->isEnabled());
        move.teachButton()->click();
        EXPECT_EQ(opened, 0) << "no Teach window";
        ASSERT_EQ(prompter.messages.size(), 1);
        EXPECT_EQ(prompter.messages[0].text,
                  QStringLiteral("To use the Teach function, the controller needs to be connected\n") + NotConnectedText);
        EXPECT_EQ(prompter.messages[0].buttons, Buttons::OK);
    }
    // offline is destroyed when the test ends, so the environment must not keep pointing at it.
    editorEnvironment().controller = nullptr;
}
