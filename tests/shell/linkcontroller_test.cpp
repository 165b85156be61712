// The workspace's access to the controller: operations of the work functions run on the
// controller thread, and failures are reported for what they are.
#include "link/link.h"
#include "link/programtransfer.h"
#include "shell/linkcontroller.h"
#include "shellsupport.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace kelvanta;

TEST(LinkControllerTest, OfflineFailureSaysOfflineNotAnEarlierExchangesReason)
{
    test::app();
    ScriptedPrompter prompter;
    LinkController controller(prompter);
    // An earlier exchange left its reason behind; the tool is offline now.
    bool ran = false;
    controller.submit([](Link& link) {
        link.CommErrorText = QStringLiteral("The controller did not acknowledge \"cs\" within 1 second.");
    }, [&ran] { ran = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return ran; }, 5000));
    controller.reportCommandFailure();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !prompter.messages.isEmpty(); }, 5000));
    EXPECT_EQ(prompter.messages[0].text, NotConnectedText);
}

TEST(LinkControllerTest, OperationsRunInOrderOnTheControllerThreadAndStopGoesFirst)
{
    test::app();
    ScriptedPrompter prompter;
    LinkController controller(prompter);
    QStringList order;
    std::atomic<bool> release{false};
    // The first operation holds the thread while more are queued behind it.
    controller.submit([&](Link&) {
        while (!release)
            QThread::msleep(1);
    });
    controller.submit([&](Link&) { order << QStringLiteral("queued"); });
    controller.submitFirst([&](Link&) { order << QStringLiteral("stop"); });
    EXPECT_FALSE(controller.submitIfIdle([&](Link&) { order << QStringLiteral("tick"); }))
        << "a timer tick is skipped while operations wait";
    int answer = 0;
    controller.submitFor<int>([](Link&) { return 42; }, [&answer](int v) { answer = v; });
    release = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer == 42; }, 5000));
    EXPECT_EQ(order, (QStringList{QStringLiteral("stop"), QStringLiteral("queued")}));
    EXPECT_FALSE(controller.busy());
}
