/*
 * Tests how replies are handled. normaliseReply's rules turn raw controller output into reply text
 * or mark it as a start-up banner. The Link's exchanges run over a fake port with a manual clock:
 * reading to the prompt or to a time-out, skipping banners, refusing to send when halted or
 * offline, opening and switching ports, waiting for acknowledgements, emptying the input,
 * collecting long raw data and reporting failures. Elapsed times are read from the manual clock.
 */
#include "link/reply.h"
#include "linkfixture.h"

using namespace kelvanta;
using namespace kelvanta::testing;

TEST(ReplyNormalisation, EveryReplyForm)
{
    // name labels the rule under test; banner marks output that the normaliser reports as a
    // start-up banner rather than an answer.
    struct Case {
        const char* name;
        QByteArray raw;
        QString want;
        bool banner;
    } cases[] = {
        {"line feed and capital: drop the line feed and the '>'", "\nKP=01F4\r\n>", "KP=01F4\r\n", false},
        {"only the prompt", "\n>", "", false},
        {"no '>' at all", "\nKP=01F4\r\n", "", false},
        {"empty", "", "", false},
        {"a late prompt first", "\n>\r\nSK=0100\r\n>", "SK=0100\r\n", false},
        {"late prompt, too short for the rule", "\n>x", "", false},
        {"four characters beginning with the prompt", "\n>AB", "", false},
        {"blank second character, '>' at the end", "> 1234\r\n>", "1234", false},
        {"blank second character, too short for the rule", "a b>", "", false},
        {"line feed and a small letter", "\nkp=1\r\n>", "", false},
        {"start-up banner", "\r\nKelvanta controller ready\r\n>", "", true},
        {"not recognised", "\r\n?\r\n>", "", false},
    };
    for (const Case& c : cases) {
        const NormalisedReply r = normaliseReply(c.raw);
        EXPECT_EQ(r.text, c.want) << c.name;
        EXPECT_EQ(r.banner, c.banner) << c.name;
    }
}

class Exchange : public LinkFixture {};

TEST_F(Exchange, ReplyInPiecesIsCollectedToThePrompt)
{
    FakePort& p = addFake("/dev/fake1");
    goOnline(p);
    // The reply comes in pieces after a delay; the read ends at the prompt, well before any
    // time-out.
    p.setReplyTiming(30, 3, 5);
    p.answer("dP", "\nKP=01F4\r\n>");
    const qint64 start = clock.nowMs();
    ASSERT_TRUE(link.WriteCommand("dP"));
    EXPECT_EQ(link.ReadReply(), "KP=01F4\r\n");
    EXPECT_LT(clock.nowMs() - start, 200);  // ends at the prompt, not at the time-out
    // The command goes out ended by a carriage return.
    EXPECT_EQ(p.written, "dP\r");
}

TEST_F(Exchange, SilenceEndsAfterTheTimeOutWithAnEmptyReplyAndAReason)
{
    FakePort& p = addFake("/dev/fake1");
    goOnline(p);
    p.answer("dP", "\nKP=01");  // no prompt ever
    const qint64 start = clock.nowMs();
    ASSERT_TRUE(link.WriteCommand("dP"));
    // With a three-second limit and no prompt, the read returns empty after about 3000 ms and sets
    // CommErrorText naming the command and the port.
    EXPECT_EQ(link.ReadReply(3), "");
    EXPECT_GT(clock.nowMs() - start, 3000);
    EXPECT_LT(clock.nowMs() - start, 3100);
    EXPECT_TRUE(link.CommErrorText.contains("\"dP\"")) << link.CommErrorText.toStdString();
    EXPECT_TRUE(link.CommErrorText.contains("/dev/fake1"));
}

TEST_F(Exchange, BannerMeansTheAnswerComesNextEvenWhenRepeated)
{
    FakePort& p = addFake("/dev/fake1");
    goOnline(p);
    // The queued reply and a later arrival are both banners; each is skipped, and the reply after
    // them is read as the answer.
    p.queueReply("dP", "\r\nKelvanta controller ready\r\n>");
    ASSERT_TRUE(link.WriteCommand("dP"));
    p.arrive("\r\nKelvanta controller ready\r\n>", 300);
    p.arrive("\nKP=0010\r\n>", 600);
    EXPECT_EQ(link.ReadReply(), "KP=0010\r\n");
}

TEST_F(Exchange, EndlessBannersGiveUpWithAnEmptyReply)
{
    FakePort& p = addFake("/dev/fake1");
    goOnline(p);
    p.setResponder([](const QByteArray&) { return QByteArray(); });
    // Forty banners arrive 10 ms apart; the read gives up and returns empty rather than waiting on
    // them all.
    for (int i = 0; i < 40; ++i)
        p.arrive("\r\nKelvanta controller ready\r\n>", 10 * i);
    ASSERT_TRUE(link.WriteCommand("dP"));
    EXPECT_EQ(link.ReadReply(), "");
}

TEST_F(Exchange, HaltedLinkAndOfflineSendWriteNothing)
{
    FakePort& p = addFake("/dev/fake1");
    goOnline(p);
    // A halted link refuses WriteCommand, and offline SendCommand refuses with "OFFLINE" in its
    // reason; neither writes a byte, and since a port is already chosen no question is asked.
    link.LinkHalted = true;
    EXPECT_FALSE(link.WriteCommand("dk"));
    EXPECT_TRUE(link.CommErrorText.contains("\"dk\""));
    link.LinkHalted = false;
    link.SetOnlineStatus(false);
    EXPECT_FALSE(link.SendCommand("r"));
    EXPECT_TRUE(link.CommErrorText.contains("OFFLINE"));
    EXPECT_EQ(p.written, "");
    EXPECT_EQ(prompter.messages.size(), 0);  // a known port: no question
}

TEST_F(Exchange, SendWithoutAPortAsksForOne)
{
    addFake("/dev/fake1");
    // With no port chosen, SendCommand asks the port question, and Cancel makes the send fail.
    prompter.answer(Answer::Cancel);
    EXPECT_FALSE(link.SendCommand("r"));
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].title, "Unknown Com port");
}

TEST_F(Exchange, OpenPortKeepsAnOpenPortAndSwitchesBetweenPorts)
{
    FakePort& a = addFake("/dev/fake1");
    FakePort& b = addFake("/dev/fake2");
    // Entry 0 and ports.count() both fail; opening the port that is already open does not reopen
    // it; switching ports closes the previous one; a port that will not open fails.
    EXPECT_FALSE(link.OpenPort(0));
    EXPECT_FALSE(link.OpenPort(ports.count()));
    EXPECT_TRUE(link.OpenPort(entryOf(a)));
    EXPECT_TRUE(link.OpenPort(entryOf(a)));
    EXPECT_EQ(a.opens, 1);
    EXPECT_EQ(a.closes, 0);
    EXPECT_TRUE(link.OpenPort(entryOf(b)));
    EXPECT_EQ(a.closes, 1);
    EXPECT_TRUE(b.isOpen());
    b.failOpen = true;
    b.close();
    EXPECT_FALSE(link.OpenPort(entryOf(b)));
}

TEST_F(Exchange, AcknowledgementWaitsOneSecondAtMost)
{
    FakePort& p = addFake("/dev/fake1");
    goOnline(p);
    p.answer("s", "\r\n>");
    ASSERT_TRUE(link.WriteCommand("s"));
    // A bare "\r\n>" counts as an acknowledgement; with no answer the wait fails after at least
    // one second and names the command.
    EXPECT_TRUE(link.ReceiveResponse());
    const qint64 start = clock.nowMs();
    ASSERT_TRUE(link.WriteCommand("g"));
    EXPECT_FALSE(link.ReceiveResponse());
    EXPECT_GE(clock.nowMs() - start, 1000);
    EXPECT_TRUE(link.CommErrorText.contains("\"g\""));
}

TEST_F(Exchange, EmptyingTheInputDropsALateReply)
{
    FakePort& p = addFake("/dev/fake1");
    goOnline(p);
    p.arrive("\nKP=01F4\r\n>", 50);
    // The reply that arrives after the last exchange is dropped, so the next read gets its own
    // answer.
    link.EmptyInputBuffer();
    EXPECT_EQ(p.bytesWaiting(), 0);
    p.answer("dI", "\nKI=0002\r\n>");
    ASSERT_TRUE(link.WriteCommand("dI"));
    EXPECT_EQ(link.ReadReply(), "KI=0002\r\n");
}

TEST_F(Exchange, EmptyingTheInputWaitsOnlyWhileSomethingMayCome)
{
    FakePort& p = addFake("/dev/fake1");
    goOnline(p);
    // After a reply that ended at its prompt nothing is on its way: no wait at all.
    qint64 start = clock.nowMs();
    link.EmptyInputBuffer();
    EXPECT_EQ(clock.nowMs() - start, 0);

    // A port just opened: what waited on it is stale and dropped as it opens, without a wait.
    link.ClosePort();
    p.arrive("\nKP=01F4\r\n>");
    start = clock.nowMs();
    ASSERT_TRUE(link.OpenPort(entryOf(p)));
    EXPECT_EQ(p.bytesWaiting(), 0);
    link.EmptyInputBuffer();
    EXPECT_EQ(clock.nowMs() - start, 0);

    // A command whose answer has not begun: its answer is waited for and dropped.
    p.queueReply("dI", "\nKI=0002\r\n>");
    // The answer begins 30 ms after the command, and the wait to drop it ends 5 to 6 ms after that
    // delay.
    p.setReplyTiming(30);
    ASSERT_TRUE(link.WriteCommand("dI"));
    start = clock.nowMs();
    link.EmptyInputBuffer();
    EXPECT_EQ(p.bytesWaiting(), 0);
    EXPECT_GE(clock.nowMs() - start, 30 + 5);
    EXPECT_LE(clock.nowMs() - start, 30 + 6);

    // An answer that never comes is waited for 100 ms, as long as the controller is given.
    ASSERT_TRUE(link.WriteCommand("dI"));
    start = clock.nowMs();
    link.EmptyInputBuffer();
    EXPECT_EQ(clock.nowMs() - start, 100);
}

TEST_F(Exchange, EmptyingTheInputDropsTheRestOfAReplyCutOffByItsTimeOut)
{
    FakePort& p = addFake("/dev/fake1");
    goOnline(p);
    p.queueReply("dI", "\nKI=0002 KD=0030\r\n>");
    p.setReplyTiming(1990, 4, 4);  // its last piece comes at 2010 ms
    ASSERT_TRUE(link.WriteCommand("dI"));
    // The last piece arrives after ReadReply's time-out, so the read returns empty; the drop that
    // follows clears the tail within 20 ms, so the next "dk" reads its own reply.
    EXPECT_EQ(link.ReadReply(), "");
    const qint64 start = clock.nowMs();
    link.EmptyInputBuffer();
    EXPECT_EQ(p.bytesWaiting(), 0);
    EXPECT_LE(clock.nowMs() - start, 20);
    p.setReplyTiming(0);
    ASSERT_TRUE(link.WriteCommand("dk"));
    EXPECT_EQ(link.ReadReply(), "SK=00001000\r\n");

    // A line that keeps talking is given 100 ms, no more.
    for (int i = 0; i < 100; ++i)
        p.arrive("#", 2 * i);
    const qint64 talking = clock.nowMs();
    link.EmptyInputBuffer();
    EXPECT_EQ(clock.nowMs() - talking, 100);
}

TEST_F(Exchange, LongDataIsCollectedRawWithProgressAndGoesToTheClipboard)
{
    FakePort& p = addFake("/dev/fake1");
    goOnline(p);
    QList<qint64> progress;
    // Every progress call records the count collected so far.
    link.hooks.progress = [&](qint64 done, qint64) { progress << done; };
    const QByteArray data = "\"0001\"\"0002\"\"0003\"\r\n>";
    p.setReplyTiming(0, 4, 30);
    p.answer("u1", data);
    ASSERT_TRUE(link.WriteCommand("u1"));
    // The data comes back raw, prompt included; its length is recorded, progress is reported more
    // than three times, and the text goes to the clipboard hook.
    EXPECT_EQ(link.ReceiveLongData(), data);
    EXPECT_EQ(link.ReceivedLength, data.size());
    EXPECT_GT(progress.size(), 3);
    EXPECT_EQ(log.clipboard, QStringList{QString::fromLatin1(data)});
}

// The prompt ends the data at once: no further pass is waited out after it (a recording's
// fetch would otherwise end a pass late).
TEST_F(Exchange, LongDataEndsWhenThePromptArrives)
{
    FakePort& p = addFake("/dev/fake1");
    goOnline(p);
    const qint64 start = clock.nowMs();
    p.arrive("\"0001\"\"0002\"", 5);
    p.arrive("\"0003\"\r\n>", 45);
    EXPECT_EQ(link.ReceiveLongData(), QByteArray("\"0001\"\"0002\"\"0003\"\r\n>"));
    // The call returns at 45 ms, when the prompt arrived.
    EXPECT_EQ(clock.nowMs() - start, 45);
}

TEST_F(Exchange, LongDataStopsOnCancel)
{
    FakePort& p = addFake("/dev/fake1");
    goOnline(p);
    for (int i = 0; i < 100; ++i)
        p.arrive("\"0001\"", 20 * i);
    // The progress hook requests a cancel once 30 bytes are in, so collection stops with fewer
    // than the 600 bytes sent.
    link.hooks.progress = [&](qint64 done, qint64) {
        if (done >= 30)
            link.CancelRequested = true;
    };
    const QByteArray got = link.ReceiveLongData();
    EXPECT_GE(got.size(), 30);
    EXPECT_LT(got.size(), 100 * 6);
    EXPECT_LT(clock.nowMs(), 150000);
}

TEST_F(Exchange, FailureReportNamesTheCommandAndEmptiesTheInput)
{
    FakePort& p = addFake("/dev/fake1");
    goOnline(p);
    ASSERT_TRUE(link.WriteCommand("dP"));
    EXPECT_EQ(link.ReadReply(), "");
    p.arrive("\nlate\r\n>");
    // After a failed read, the report shows one exclamation message that names the command, and it
    // empties the input of the late reply.
    link.ReportCommandFailure();
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].icon, Icon::Exclamation);
    EXPECT_TRUE(prompter.messages[0].text.contains("did not answer \"dP\"")) << prompter.messages[0].text.toStdString();
    EXPECT_EQ(p.bytesWaiting(), 0);
}

TEST_F(Exchange, WriteFailureSaysWhy)
{
    FakePort& p = addFake("/dev/fake1");
    goOnline(p);
    p.failWrite = true;
    EXPECT_FALSE(link.WriteCommand("dP"));
    // The reason names the command, the port and the port's own error text.
    EXPECT_EQ(link.CommErrorText, "The command \"dP\" could not be sent on /dev/fake1: write refused.");
}
