/*
 * Tests the program transfers (download, upload, run, stop) and the status poll through the Link,
 * using LinkFixture's scripted fake port and manual clock. SetUp puts the link online on one fake
 * port and scripts the bare acknowledgement for each command the transfers send. Each test then
 * overrides single answers to make one step fail. The checks read three things: what the port
 * recorded (written bytes, commands, loads), what the prompter recorded (status lines and message
 * boxes), and CommErrorText. Together these show which commands went out, in what order, and how
 * each failure is reported.
 */
#include "link/programlocation.h"
#include "link/programtransfer.h"
#include "link/storedprograms.h"
#include "link/statuspoll.h"
#include "linkfixture.h"

using namespace kelvanta;
using namespace kelvanta::testing;

namespace {
// Source is a three-row program. Ack is the empty acknowledgement, a line end followed by the
// prompt.
const QString Source = QStringLiteral("SP0010\rMA00001000\rEN\r");
const QByteArray Ack = "\r\n>";
}  // namespace

class Transfer : public LinkFixture {
protected:
    void SetUp() override
    {
        port = &addFake("/dev/fake1");
        goOnline(*port);
        // All the transfer commands used below answer Ack by default. A test makes a step fail by
        // giving that command an empty or error reply with answer().
        for (const char* c : {"J3", "C1", "j3", "j5", "c2", "s", "r", "q", "X", "x"})
            port->answer(c, Ack);
    }
    FakePort* port = nullptr;
};

TEST_F(Transfer, DownloadToAStoredLocation)
{
    // The clock is manual, so the difference measured below counts only the waits the download
    // makes itself.
    const qint64 start = clock.nowMs();
    EXPECT_TRUE(DownloadProgram(link, Source, 3));
    // On the wire: "L\r", the source, the end byte 0x03 and "\r", then the store into location 3
    // as "J3\r".
    EXPECT_EQ(port->written, "L\r" + Source.toLatin1() + "\x03\rJ3\r");
    EXPECT_EQ(port->loads, QList<QByteArray>{Source.toLatin1()});
    EXPECT_GE(clock.nowMs() - start, 500);  // the 500 ms pause, the input emptied during it
    ASSERT_EQ(prompter.statuses.size(), 1);
    EXPECT_EQ(prompter.statuses[0].text, "Program has been successfully downloaded to controller location Program 3");
    EXPECT_EQ(prompter.statuses[0].kind, StatusKind::Info);
    // After a download the status poll is expected to be running again. The failure tests below
    // check the same.
    EXPECT_TRUE(link.StatusPollRunning);
}

TEST_F(Transfer, DownloadToRamAndToADemoLocation)
{
    // A RAM download sends only "L". Location 11 is stored with "C1" and called "Demo Program 1",
    // so 11 maps to demo program 1 (and 12 to demo 2 in the upload test).
    EXPECT_TRUE(DownloadProgram(link, Source, RamLocation));
    EXPECT_EQ(port->commands, QList<QByteArray>{"L"});
    EXPECT_EQ(prompter.statuses.last().text, "Program has been successfully downloaded to controller RAM.");
    EXPECT_TRUE(DownloadProgram(link, Source, 11));
    EXPECT_EQ(port->commands.last(), "C1");
    EXPECT_EQ(prompter.statuses.last().text,
              "Program has been successfully downloaded to controller location Demo Program 1");
}

TEST_F(Transfer, EmptySourceIsNotSent)
{
    // An empty source fails before any byte is written.
    EXPECT_FALSE(DownloadProgram(link, QString(), 3));
    EXPECT_EQ(port->written, "");
    EXPECT_EQ(prompter.statuses.last().kind, StatusKind::Error);
    EXPECT_EQ(prompter.statuses.last().text,
              "Program could not be downloaded. Use the Check Syntax function to identify the problem.");
}

TEST_F(Transfer, UnacknowledgedOrRefusedStoreIsAFailureNotASuccess)
{
    // No answer at all, and the controller's own report that it could not keep the program.
    // Only the store without any answer may have happened: its message says so, and how to look.
    const struct {
        QByteArray reply;
        const char* reason;
        bool mayHave;
    } cases[] = {{"", "\"J3\"", true}, {"\n EEPROM error\r\n>", "EEPROM error", false}};
    for (const auto& c : cases) {
        prompter.statuses.clear();
        prompter.messages.clear();
        // Replaces the J3 answer for this case only. The failure then shows as one message box and
        // no status line.
        port->answer("J3", c.reply);
        EXPECT_FALSE(DownloadProgram(link, Source, 3)) << c.reason;
        EXPECT_TRUE(prompter.statuses.isEmpty()) << c.reason;
        ASSERT_EQ(prompter.messages.size(), 1) << c.reason;
        EXPECT_TRUE(prompter.messages[0].text.contains(c.reason)) << prompter.messages[0].text.toStdString();
        EXPECT_TRUE(link.StatusPollRunning);
        EXPECT_EQ(prompter.messages[0].text.contains("may have been stored all the same: upload Program 3"), c.mayHave)
            << prompter.messages[0].text.toStdString();
    }
}

// A command that went out and was not acknowledged may have been carried out: the failure
// says so. One that never went out says nothing of the kind.
TEST_F(Transfer, AFailureAfterTheCommandWentOutSaysItMayHaveHappened)
{
    // With "X" unanswered the stop fails. The error names the command and says the stop may have
    // happened anyway.
    port->answer("X", "");
    EXPECT_FALSE(StopProgram(link)) << "a stop without its acknowledgement is no stop";
    EXPECT_TRUE(link.CommErrorText.contains("\"X\"")) << link.CommErrorText.toStdString();
    EXPECT_TRUE(link.CommErrorText.contains("may have stopped all the same")) << link.CommErrorText.toStdString();
    // StopProgram sends "q" then "X", so an unanswered "q" fails the stop even with "X" answered
    // again.
    port->answer("X", Ack);
    port->answer("q", "");
    EXPECT_FALSE(StopProgram(link));

    port->answer("r", "");
    EXPECT_FALSE(RunProgram(link, 3));
    EXPECT_TRUE(link.CommErrorText.contains("may have started all the same")) << link.CommErrorText.toStdString();
    // With failWrite the command never goes out, so neither the run nor the stop may claim it "may
    // have" happened.
    port->failWrite = true;
    EXPECT_FALSE(RunProgram(link, 3));
    EXPECT_FALSE(link.CommErrorText.contains("may have")) << link.CommErrorText.toStdString();
    EXPECT_FALSE(StopProgram(link));
    EXPECT_FALSE(link.CommErrorText.contains("may have")) << link.CommErrorText.toStdString();
    port->failWrite = false;

    // With loads unacknowledged, a RAM download fails with a message saying the program may have
    // been loaded.
    port->acknowledgeLoads = false;
    EXPECT_FALSE(DownloadProgram(link, Source, RamLocation));
    EXPECT_TRUE(prompter.messages.last().text.contains("may have been loaded into the controller's RAM"))
        << prompter.messages.last().text.toStdString();
}

// A status word that was not read is no answer: neither "not running" nor "halted".
TEST_F(Transfer, AnUnreadStatusWordSaysNothing)
{
    // "dx" is answered, so only the status word varies: no reply, a "?" error, and a word that is
    // not hex.
    port->answer("dx", "\nPS=0\r\n>");
    for (const char* reply : {"", "\n?\r\n>", "\nSR=zz\r\n>"}) {
        port->answer("dR", reply);
        EXPECT_FALSE(ReadProgramRunning(link).has_value()) << reply;
        EXPECT_FALSE(link.CommErrorText.isEmpty()) << reply;
        const StatusPollResult r = StatusPoll(link, false);
        // The link check still answers, so the poll stays online but reports stateRead false
        // instead of inventing a state.
        EXPECT_TRUE(r.online) << reply;
        EXPECT_FALSE(r.stateRead) << reply;
    }
    port->answer("dR", "\nSR=0000\r\n>");
    EXPECT_EQ(ReadProgramRunning(link), false);
    EXPECT_TRUE(StatusPoll(link, false).stateRead);

    // A download stops a program that may be running.
    port->answer("dR", "");
    port->commands.clear();
    // The steps are the syntax check, the location choice and the source. Even though the status
    // word could not be read, "x" is sent before the failing syntax check ends the command.
    EXPECT_EQ(DownloadCommand(link, DownloadSteps{[] { return false; }, [] { return 3; }, [] { return Source; }}),
              NoLocation);
    EXPECT_EQ(port->commands, (QList<QByteArray>{"dR", "x"}));
}

TEST_F(Transfer, OfflineDownloadReportsAndRestartsThePoll)
{
    // Offline, the download writes nothing, reports OFFLINE and still restarts the poll.
    link.SetOnlineStatus(false);
    EXPECT_FALSE(DownloadProgram(link, Source, 3));
    EXPECT_EQ(port->written, "");
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages[0].text.contains("OFFLINE"));
    EXPECT_TRUE(link.StatusPollRunning);
}

TEST_F(Transfer, UploadFromRamSendsOnlyTheListingRequest)
{
    // up.text is the reply without its leading "\n" and its final ">":
    // "\nSP0010\rMA00001000\rEN\r\n>" becomes "SP0010\rMA00001000\rEN\r\n".
    port->answer("l", "\nSP0010\rMA00001000\rEN\r\n>");
    const UploadedProgram up = UploadProgram(link, RamLocation);
    EXPECT_TRUE(up.ok);
    EXPECT_EQ(port->commands, QList<QByteArray>{"l"});
    EXPECT_EQ(up.title, "Program in controller RAM");
    EXPECT_EQ(up.text, "SP0010\rMA00001000\rEN\r\n");
}

TEST_F(Transfer, UploadFromAStoredOrDemoLocationLoadsItFirst)
{
    port->answer("l", "\nEN\r\n>");
    // A stored location is loaded into RAM before "l": location 3 with "j3", location 12 with "c2"
    // (demo 2).
    UploadedProgram up = UploadProgram(link, 3);
    EXPECT_EQ(port->commands, (QList<QByteArray>{"j3", "l"}));
    EXPECT_EQ(up.title, "Uploaded Program #3");
    up = UploadProgram(link, 12);
    EXPECT_EQ(port->commands.mid(2), (QList<QByteArray>{"c2", "l"}));
    EXPECT_EQ(up.title, "Uploaded Demo Program #2");
}

// What the tool knows a location holds lasts as long as the connection, and only while every
// store there was acknowledged: a store without an answer, or one the controller could not
// keep, leaves the location unknown; a port opened anew may have another controller behind it.
TEST_F(Transfer, StoredProgramsAreKnownUntilAStoreFailsOrThePortCloses)
{
    // Two kinds of failed store, no reply and "EEPROM error". Each follows a good store and must
    // make location 3 unknown again.
    for (const QByteArray& failure : {QByteArray(), QByteArray("\n EEPROM error\r\n>")}) {
        port->answer("J3", Ack);
        ASSERT_TRUE(DownloadProgram(link, Source, 3));
        EXPECT_EQ(knownStoredProgram(3), Source);
        port->answer("J3", failure);
        EXPECT_FALSE(DownloadProgram(link, QStringLiteral("EN\r"), 3));
        EXPECT_EQ(knownStoredProgram(3), "") << failure.toStdString();
    }
    port->answer("J3", Ack);
    port->answer("l", "\nEN\r\n>");
    ASSERT_TRUE(DownloadProgram(link, Source, 3));
    // An upload also records what the uploaded location holds, here the listing text of location
    // 5.
    ASSERT_TRUE(UploadProgram(link, 5).ok);
    EXPECT_EQ(knownStoredProgram(3), Source);
    EXPECT_EQ(knownStoredProgram(5), "EN\r\n");
    EXPECT_EQ(knownStoredProgram(4), "");
    // Closing the port forgets every location.
    link.ClosePort();
    EXPECT_EQ(knownStoredProgram(3), "");
    EXPECT_EQ(knownStoredProgram(5), "");
}

TEST_F(Transfer, UploadWithoutListingFails)
{
    // "l" has no scripted answer, so the upload gets no listing.
    const UploadedProgram up = UploadProgram(link, RamLocation);
    EXPECT_FALSE(up.ok);
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages[0].text.contains("complete program listing"));
    EXPECT_TRUE(link.StatusPollRunning);
}

TEST_F(Transfer, OnlyAWholeListingIsAnUpload)
{
    // An identity banner. The cases below mix it into listings, and each one must be rejected.
    const QByteArray banner = "\r\nKelvanta Ver 2.222\r\nMaker\r\n>";
    const QByteArray cases[] = {
        "\nSP0010\r\nMA00001000\r\n",                             // cut short: no prompt
        "\nSP0010\r\nMGa>b\\0\r\nMA000",                          // cut short, a '>' in a message
        "\nSP0010\r\nMA00001000\r\n>",                            // a prompt, but no closing line
        "\nSP0010\r\nMA" + banner,                               // the banner in the middle
        "\nSP0010\r\nEN0000\r\nKelvanta Ver 2.222\r\nMaker\r\nEN\r\n>",  // the banner's lines inside
    };
    for (const QByteArray& reply : cases) {
        SCOPED_TRACE(reply.toStdString());
        prompter.messages.clear();
        // Each case scripts its own reply for "l".
        port->queueReply("l", reply);
        const UploadedProgram up = UploadProgram(link, RamLocation);
        EXPECT_FALSE(up.ok);
        EXPECT_TRUE(up.text.isEmpty());
        ASSERT_EQ(prompter.messages.size(), 1);
        EXPECT_TRUE(prompter.messages[0].text.contains("complete program listing")) << prompter.messages[0].text.toStdString();
        // Clears the rejected reply's leftovers so they cannot spill into the next case.
        link.EmptyInputBuffer();
    }
    // A stored program with an end-of-program row before its closing line is whole.
    EXPECT_TRUE(isCompleteListing("\nST\r\nEN0000\r\nWT1\r\nEN\r\n>"));
    EXPECT_TRUE(isCompleteListing("\nEN\r\n>"));

    // A "Prg running" reply is reported as a busy controller, not as a broken listing.
    port->queueReply("l", "\n Prg running\r\n>");
    prompter.messages.clear();
    EXPECT_FALSE(UploadProgram(link, RamLocation).ok);
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages[0].text.startsWith("The controller is busy executing a program."));
}

TEST_F(Transfer, UploadOfALocationThatWasNotLoadedFails)
{
    // When the load is not acknowledged, "l" is never sent, so RAM contents are not passed off as
    // location 3.
    port->answer("j3", "");  // the load of location 3 is not acknowledged
    port->answer("l", "\nEN\r\n>");
    EXPECT_FALSE(UploadProgram(link, 3).ok);
    EXPECT_EQ(port->commands, QList<QByteArray>{"j3"});  // the RAM is not read in its place
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages[0].text.contains("\"j3\""));
}

TEST_F(Transfer, LoadWithoutAcknowledgementIsAFailure)
{
    // For both RAM and location 3 the load fails with a message naming "L (program download)", and
    // "J3" is never sent.
    port->acknowledgeLoads = false;  // the controller went in the middle of the load
    for (int location : {RamLocation, 3}) {
        prompter.messages.clear();
        prompter.statuses.clear();
        EXPECT_FALSE(DownloadProgram(link, Source, location));
        EXPECT_TRUE(prompter.statuses.isEmpty());
        ASSERT_EQ(prompter.messages.size(), 1);
        EXPECT_TRUE(prompter.messages[0].text.contains("L (program download)")) << prompter.messages[0].text.toStdString();
        EXPECT_TRUE(link.StatusPollRunning);
    }
    EXPECT_FALSE(port->commands.contains("J3"));  // nothing stored after a failed load
}

TEST_F(Transfer, FailedRunTellsItsFirstFailure)
{
    // The run goes on through "j3" and "r" after the lost "s", but the error names "s", the first
    // failure.
    port->answer("s", "");  // the first acknowledgement is lost; the later ones come
    EXPECT_FALSE(RunProgram(link, 3));
    EXPECT_EQ(port->commands, (QList<QByteArray>{"s", "j3", "r"}));
    EXPECT_TRUE(link.CommErrorText.contains("\"s\"")) << link.CommErrorText.toStdString();
    port->answer("s", Ack);
    port->answer("j3", "");
    EXPECT_FALSE(RunProgram(link, 3));
    EXPECT_TRUE(link.CommErrorText.contains("\"j3\"")) << link.CommErrorText.toStdString();
    // With writes failing, the stop's error names "q", its first command.
    port->failWrite = true;
    EXPECT_FALSE(StopProgram(link));
    EXPECT_TRUE(link.CommErrorText.contains("\"q\"")) << link.CommErrorText.toStdString();
}

TEST_F(Transfer, RunSequences)
{
    // A RAM run is "s" then "r". A stored location adds "j3" between them. NoLocation fails, and
    // offline sends nothing.
    EXPECT_TRUE(RunProgram(link, RamLocation));
    EXPECT_EQ(port->commands, (QList<QByteArray>{"s", "r"}));
    port->commands.clear();
    EXPECT_TRUE(RunProgram(link, 3));
    EXPECT_EQ(port->commands, (QList<QByteArray>{"s", "j3", "r"}));
    port->commands.clear();
    port->answer("r", "");  // not acknowledged: not started, though every command went out
    EXPECT_FALSE(RunProgram(link, 3));
    EXPECT_EQ(port->commands, (QList<QByteArray>{"s", "j3", "r"}));
    port->commands.clear();
    EXPECT_FALSE(RunProgram(link, NoLocation));
    link.SetOnlineStatus(false);
    EXPECT_FALSE(RunProgram(link, 3));
    EXPECT_TRUE(port->commands.isEmpty());
}

TEST_F(Transfer, StopAndRunningState)
{
    EXPECT_TRUE(StopProgram(link));
    EXPECT_EQ(port->commands, (QList<QByteArray>{"q", "X"}));
    // SR=0008 (bit 3) counts as running. SR=0030 has bits 4 and 5 set but not bit 3, so it does
    // not.
    port->answer("dR", "\nSR=0008\r\n>");
    EXPECT_TRUE(IsProgramRunning(link));
    port->answer("dR", "\nSR=0030\r\n>");  // executing bits, but not "running"
    EXPECT_FALSE(IsProgramRunning(link));
    port->failWrite = true;
    // StopCommand, the user-level stop, reports its failure in a critical message box.
    EXPECT_FALSE(StopCommand(link));
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].text, "The program could not be stopped. You can try to reset the controller power.");
    EXPECT_EQ(prompter.messages[0].icon, Icon::Critical);
}

TEST_F(Transfer, DownloadCommandStopsARunningProgramAndChecksFirst)
{
    // A running program is stopped with "x" first. The failing syntax check then ends the command
    // before a location is asked for. log.poll shows the poll stopped and restarted.
    port->answer("dR", "\nSR=0008\r\n>");
    bool asked = false;
    DownloadSteps steps{[] { return false; }, [&] { asked = true; return 3; }, [] { return Source; }};
    EXPECT_EQ(DownloadCommand(link, steps), NoLocation);
    EXPECT_EQ(port->commands, (QList<QByteArray>{"dR", "x"}));
    EXPECT_FALSE(asked);
    EXPECT_EQ(prompter.statuses.last().text, "The program you are trying to download has errors.");
    EXPECT_EQ(prompter.statuses.last().kind, StatusKind::Exclamation);
    EXPECT_EQ(log.poll, (QList<bool>{false, true}));

    // With the syntax check passing, the command returns the chosen location 3 and sends one load.
    steps.checkSyntax = [] { return true; };
    EXPECT_EQ(DownloadCommand(link, steps), 3);
    EXPECT_TRUE(asked);
    EXPECT_EQ(port->loads.size(), 1);
}

TEST_F(Transfer, RunAfterAFailedDownloadRunsNothing)
{
    int chosen = 0;
    RunSteps steps;
    steps.sourceUpToDate = false;
    steps.chooseLocation = [&] { ++chosen; return 5; };
    steps.download = [] { return NoLocation; };  // the syntax check failed
    // The answer Yes means "download first". That download fails, so nothing runs and no location
    // is chosen.
    prompter.answer(Answer::Yes);
    EXPECT_EQ(RunCommand(link, steps), NoLocation);
    EXPECT_EQ(prompter.messages[0].text, "Do you want to download the current program first");
    EXPECT_EQ(chosen, 0);
    EXPECT_TRUE(port->commands.isEmpty());

    // The answer No runs without downloading, at the chosen location 5: "s", "j5", "r".
    prompter.answer(Answer::No);
    EXPECT_EQ(RunCommand(link, steps), 5);
    EXPECT_EQ(port->commands, (QList<QByteArray>{"s", "j5", "r"}));

    steps.sourceUpToDate = true;
    port->commands.clear();
    EXPECT_EQ(RunCommand(link, steps), 5);
    // Still two messages: no new question was asked.
    EXPECT_EQ(prompter.messages.size(), 2);  // up to date: no question
}

TEST_F(Transfer, OfflineCommandsSayWhy)
{
    link.SetOnlineStatus(false);
    // Offline, each command shows one message starting with the not-connected text and writes
    // nothing.
    EXPECT_EQ(DownloadCommand(link, DownloadSteps{[] { return true; }, [] { return 3; }, [] { return Source; }}),
              NoLocation);
    EXPECT_FALSE(UploadCommand(link, UploadSteps{[] { return 3; }}).ok);
    ASSERT_EQ(prompter.messages.size(), 2);
    for (const auto& m : prompter.messages)
        EXPECT_TRUE(m.text.startsWith("The controller is not connected (OFFLINE).")) << m.text.toStdString();
    EXPECT_TRUE(port->written.isEmpty());
}

TEST_F(Transfer, UploadCommandStopsTheProgramAndHonoursCancel)
{
    // The program is stopped ("q", "X") before the location is asked for. A cancel then ends the
    // command quietly and restarts the poll.
    const UploadedProgram up = UploadCommand(link, UploadSteps{[] { return NoLocation; }});
    EXPECT_FALSE(up.ok);
    EXPECT_EQ(port->commands, (QList<QByteArray>{"q", "X"}));
    EXPECT_TRUE(prompter.messages.isEmpty());
    EXPECT_EQ(log.poll, (QList<bool>{false, true}));
}

TEST(StatusDecoding, RunStateFromDxAndDR)
{
    // A 1 in PS means paused, whatever the status word. Bits 0x0008, 0x0010, 0x0020 and 0x0080
    // mean executing. 0x0200 alone is an error but gives way to 0x0008. A zero or missing word
    // means halted.
    struct Case {
        const char* dx;
        const char* dR;
        RunState want;
    } cases[] = {
        {"PS=1\r\n", "SR=0008\r\n", RunState::Paused},
        {"PS=0\r\n", "SR=0008\r\n", RunState::Executing},
        {"PS=0\r\n", "SR=0010\r\n", RunState::Executing},
        {"PS=0\r\n", "SR=0020\r\n", RunState::Executing},
        {"PS=0\r\n", "SR=0080\r\n", RunState::Executing},
        {"PS=0\r\n", "SR=0200\r\n", RunState::Error},
        {"PS=0\r\n", "SR=0208\r\n", RunState::Executing},
        {"PS=0\r\n", "SR=0000\r\n", RunState::Halted},
        {"PS=0\r\n", "SR=8008\r\n", RunState::Executing},  // bit 15 does not hide bit 3
        {"PS=x\r\n", "SR=0001\r\n", RunState::Halted},     // not a digit: not paused
        {"", "", RunState::Halted},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decodeRunState(c.dx, c.dR), c.want) << c.dx << " " << c.dR;
    // The Executing text keeps a trailing space, and Offline reads "Halted".
    EXPECT_EQ(runStateText(RunState::Executing), "Executing ");
    EXPECT_EQ(runStateText(RunState::Offline), "Halted");
}

TEST_F(Transfer, StatusPollTick)
{
    port->answer("dx", "\nPS=0\r\n>");
    port->answer("dR", "\nSR=0008\r\n>");
    StatusPollResult r = StatusPoll(link, false);
    EXPECT_TRUE(r.online);
    EXPECT_EQ(r.state, RunState::Executing);
    EXPECT_FALSE(r.programEnded);

    port->answer("dR", "\nSR=0000\r\n>");
    port->commands.clear();
    // With true passed and the word now 0000, the tick reports the end of the program and sends
    // "q" and "X" after its reads.
    r = StatusPoll(link, true);
    EXPECT_EQ(r.state, RunState::Halted);
    EXPECT_TRUE(r.programEnded);
    // The identity was read when the link went online; the poll does not ask again.
    EXPECT_EQ(port->commands, (QList<QByteArray>{"dk", "dx", "dR", "q", "X"}));

    // An unanswered link check takes the link offline and halts it, after which writes are
    // refused.
    port->answer("dk", "");
    r = StatusPoll(link, true);
    EXPECT_FALSE(r.online);
    EXPECT_EQ(r.state, RunState::Offline);
    EXPECT_TRUE(link.LinkHalted);
    EXPECT_FALSE(link.WriteCommand("dR"));
}

TEST_F(Transfer, StatusPollGivesWayToAWaitingCommand)
{
    port->answer("dx", "\nPS=0\r\n>");
    port->answer("dR", "\nSR=0000\r\n>");
    // A new connection: the identity is due, but a waiting command goes first.
    link.ClosePort();
    port->commands.clear();
    const StatusPollResult r = StatusPoll(link, true, [] { return true; });
    EXPECT_TRUE(r.online);
    EXPECT_TRUE(r.gaveWay);
    EXPECT_FALSE(r.programEnded);
    EXPECT_EQ(port->commands, QList<QByteArray>{"dk"});

    // Left for the next tick, which reads it.
    port->commands.clear();
    int asked = 0;
    // The callback stays false for the first ten asks, so the full tick runs and takes the
    // identity from the "dz" reply.
    EXPECT_FALSE(StatusPoll(link, false, [&] { return ++asked > 10; }).gaveWay);
    EXPECT_EQ(port->commands, (QList<QByteArray>{"dk", "dz", "dx", "dR"}));
    EXPECT_EQ(link.FirmwareIdentity, "Kelvanta Ver 1.25");

    // A command that comes while the run state is read waits for that one exchange.
    port->commands.clear();
    asked = 0;
    // False at the first ask and true at the second: "dk" and "dx" go out, then the tick gives
    // way.
    EXPECT_TRUE(StatusPoll(link, true, [&] { return ++asked > 1; }).gaveWay);
    EXPECT_EQ(port->commands, (QList<QByteArray>{"dk", "dx"}));
}

TEST_F(Transfer, IdentityIsReadAgainAfterAFailedCheck)
{
    port->commands.clear();
    EXPECT_TRUE(link.CheckLink());
    // A single bad "dk" reply fails the check. The next check sends "dk" and then "dz" again to
    // re-read the identity.
    port->queueReply("dk", "\nXX=0\r\n>");
    EXPECT_FALSE(link.CheckLink());
    EXPECT_TRUE(link.CheckLink());
    EXPECT_EQ(port->commands, (QList<QByteArray>{"dk", "dk", "dk", "dz"}));
}

TEST_F(Transfer, LongListingThatKeepsComingIsReadToItsEnd)
{
    // A 4406-byte listing. The upload keeps reading while bytes keep arriving, so the text is 4404
    // bytes and the manual clock has passed 4000 ms.
    QByteArray listing = "\n";
    for (int i = 0; i < 400; ++i)
        listing += "MA00001000\r";
    listing += "EN\r\n>";
    port->setReplyTiming(0, 16, 16);  // about 5 seconds on the line
    port->answer("l", listing);
    const UploadedProgram up = UploadProgram(link, RamLocation);
    EXPECT_TRUE(up.ok);
    EXPECT_EQ(up.text.size(), listing.size() - 2);
    EXPECT_GT(clock.nowMs(), 4000);
}

TEST_F(Transfer, LongDownloadReportsProgress)
{
    QList<qint64> done;
    link.hooks.progress = [&](qint64 d, qint64 total) {
        done << d;
        // The total is "L\r", the 2000 source bytes, and the end byte with its "\r".
        EXPECT_EQ(total, 2 + 2000 + 2);
    };
    EXPECT_TRUE(DownloadProgram(link, QString(2000, QLatin1Char('A')), RamLocation));
    EXPECT_GT(done.size(), 5);
    EXPECT_EQ(done.last(), 2 + 2000 + 2);
    EXPECT_EQ(port->loads.first().size(), 2000);
}

TEST_F(Transfer, StoreWaitsUntilALongProgramIsOnTheLine)
{
    qint64 storedAt = -1;
    // The responder notes when "J3" arrives. "J3" is forgotten so that the responder answers it
    // instead of the scripted Ack.
    port->setResponder([&](const QByteArray& command) {
        if (command == "J3")
            storedAt = clock.nowMs();
        return QByteArray("\r\n>");
    });
    port->forget("J3");
    port->acknowledgeLoads = false;  // the answer to the load comes late, below
    const QString program(1920 - 5, QLatin1Char('A'));  // 1920 characters on the line: 1000 ms
    const qint64 start = clock.nowMs();
    // The load's answer is set to arrive at 1400 ms. That is before the program's line time plus
    // the 500 ms pause have passed, so "J3" must still wait until at least 1500 ms.
    port->arrive("\n>", 1000 + 400);  // the controller's answer to the load, while still loading
    EXPECT_TRUE(DownloadProgram(link, program, 3));
    EXPECT_GE(storedAt - start, 1000 + 500);  // the input is emptied within the pause
}

TEST(LocationWindow, TextsForEachAction)
{
    // Location 3 is "Program 3", 12 is "Demo Program 2", and 20, outside both ranges, has no text.
    const LocationWindowTexts download = locationWindowTexts(ProgramAction::Download);
    EXPECT_EQ(download.caption, "Download");
    EXPECT_EQ(download.ramOption, "Only to RAM");
    EXPECT_EQ(download.progressLabel, "Downloading . . . . . . . ");
    EXPECT_EQ(locationWindowTexts(ProgramAction::Upload).ramOption, "From RAM");
    EXPECT_EQ(locationWindowTexts(ProgramAction::Run).firstLabel, "");
    EXPECT_EQ(locationOptionText(3), "Program 3");
    EXPECT_EQ(locationOptionText(12), "Demo Program 2");
    EXPECT_EQ(locationOptionText(20), "");

    ScriptedPrompter prompter;
    // Answers are used in order: No makes confirmCancelWaiting false, then Yes makes it true.
    prompter.answer(Answer::No);
    prompter.answer(Answer::Yes);
    EXPECT_FALSE(confirmCancelWaiting(prompter));
    EXPECT_TRUE(confirmCancelWaiting(prompter));
    EXPECT_EQ(prompter.messages[0].buttons, Buttons::YesNoCancel);
    EXPECT_TRUE(prompter.messages[0].text.startsWith("Are you sure you want to cancel this action?\r\r"));
}
