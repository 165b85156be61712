/*
 * Tests how the Link connects, using fake ports from LinkFixture. A check sends "dk", and sends
 * "dz" as well when the identity is read on connect. Wrong answers are counted, and the fifth one
 * in a row loses the connection. Scans probe ports, skip those that will not open and name them in
 * the message. Connect asks the user for a port, and choosing a port checks it and starts the
 * status poll. Each test adds its own fakes and sets link.ComPort, then reads the result from the
 * link's fields, the fake's command record, the prompter and the fixture's log.
 */
#include "linkfixture.h"

using namespace kelvanta;
using namespace kelvanta::testing;

// Only names LinkFixture for these tests; it adds no members.
class Connection : public LinkFixture {};

TEST_F(Connection, GoodCheckGoesOnlineAndReadsTheIdentity)
{
    FakePort& p = addFake("/dev/fake1");
    answering(p, "\nKelvanta Servo Ver 2.03\r\n>");
    link.ComPort = entryOf(p);
    EXPECT_TRUE(link.CheckLink());
    EXPECT_TRUE(link.PortConnected);
    EXPECT_FALSE(link.WorkingOffline);
    EXPECT_EQ(log.online, QList<bool>{true});
    // The identity is the "dz" reply without its line feed, line end and prompt, and "2.03" parses
    // as major 2 and minor 3, which is at least 1.25.
    EXPECT_EQ(link.FirmwareIdentity, "Kelvanta Servo Ver 2.03");
    EXPECT_EQ(link.FirmwareVersion, (FirmwareVersionNumbers{2, 3}));
    EXPECT_TRUE(link.FirmwareSupports125);
    // A check is the single command "dk"; with identityOnConnect left on, the same check also
    // sends "dz".
    EXPECT_EQ(p.commands, (QList<QByteArray>{"dk", "dz"}));
}

TEST_F(Connection, IdentityLeftToTheOperationsThatUseIt)
{
    FakePort& p = addFake("/dev/fake1");
    answering(p, "\nKelvanta Ver 1.24\r\n>");
    // With identityOnConnect off, only "dk" is sent and the identity stays empty until an
    // operation asks for it.
    link.identityOnConnect = false;
    link.ComPort = entryOf(p);
    ASSERT_TRUE(link.CheckLink());
    EXPECT_EQ(p.commands, QList<QByteArray>{"dk"});
    EXPECT_TRUE(link.FirmwareIdentity.isEmpty());

    // Asked for once, then known until the connection changes.
    link.EnsureFirmwareVersion();
    // The second call sends nothing, since the version is already known.
    link.EnsureFirmwareVersion();
    EXPECT_EQ(p.commands, (QList<QByteArray>{"dk", "dz"}));
    EXPECT_EQ(link.FirmwareVersion, (FirmwareVersionNumbers{1, 24}));
    EXPECT_FALSE(link.FirmwareSupports125);

    // A failed check may mean another controller: asked again.
    p.queueReply("dk", "\nXX=0\r\n>");
    EXPECT_FALSE(link.CheckLink());
    ASSERT_TRUE(link.CheckLink());
    link.EnsureFirmwareVersion();
    EXPECT_EQ(p.commands, (QList<QByteArray>{"dk", "dz", "dk", "dk", "dz"}));
}

TEST_F(Connection, VersionIsReadOnceForBothUses)
{
    struct Case {
        QByteArray identity;
        bool supports125;
        FirmwareVersionNumbers version;  // {9, 9}: unchanged
    } cases[] = {
        {"\nKelvanta Ver 1.24\r\n>", false, {1, 24}},
        {"\nKelvanta Ver 1.25\r\n>", true, {1, 25}},
        {"\nKelvanta Ver 2.00\r\n>", true, {2, 0}},
        {"\nKelvanta Ver 2.222\r\n>", true, {2, 22}},
        {"\nKelvanta Ver 1.5\r\n>", false, {1, 5}},
        {"\nKelvanta Ver 0.30\r\n>", false, {0, 30}},
        {"\nOther Controller Ver 1.10\r\n>", true, {9, 9}},  // not ours: left alone
        {"\nKelvanta Servo\r\n>", true, {9, 9}},             // no version: still online
    };
    for (const Case& c : cases) {
        // Each case gets its own fake, named from the identity's hex bytes so that no two names
        // clash.
        FakePort& p = addFake("/dev/fake" + QString::fromLatin1(c.identity.toHex()));
        answering(p, c.identity);
        link.ComPort = entryOf(p);
        // The version is preset to {9, 9} so that a reply the check does not parse shows up as
        // untouched; the minor number is the digits after the point, at most two of them, so
        // "2.222" gives 22 and "1.5" gives 5, which is below 1.25.
        link.FirmwareVersion = {9, 9};
        EXPECT_TRUE(link.CheckLink()) << c.identity.toStdString();
        EXPECT_EQ(link.FirmwareSupports125, c.supports125) << c.identity.toStdString();
        EXPECT_EQ(link.FirmwareVersion, c.version) << c.identity.toStdString();
    }
}

TEST_F(Connection, FourWrongAnswersThenAGoodOneShowNoMessage)
{
    FakePort& p = addFake("/dev/fake1");
    // The four queued wrong replies to "dk" are used first; after them the standing answer SkReply
    // applies.
    p.answer("dz", IdentityReply);
    for (int i = 0; i < 4; ++i)
        p.queueReply("dk", "\nXX=0\r\n>");
    p.answer("dk", SkReply);
    link.ComPort = entryOf(p);
    // Each wrong reply raises FailedChecks by one and leaves the port disconnected; the good check
    // that follows resets the count to 0 without any message.
    for (int i = 1; i <= 4; ++i) {
        EXPECT_FALSE(link.CheckLink());
        EXPECT_EQ(link.FailedChecks, i);
        EXPECT_FALSE(link.PortConnected);
    }
    EXPECT_TRUE(link.CheckLink());
    EXPECT_EQ(link.FailedChecks, 0);
    EXPECT_TRUE(prompter.messages.isEmpty());
}

TEST_F(Connection, FifthWrongAnswerLosesTheConnection)
{
    FakePort& p = addFake("/dev/fake1");
    goOnline(p);
    p.answer("dk", "");  // silence from now on
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(link.CheckLink());
    EXPECT_TRUE(prompter.messages.isEmpty());
    // The fifth failure in a row shows one message, closes the port, resets ComPort and
    // FailedChecks to 0 and leaves the link offline.
    EXPECT_FALSE(link.CheckLink());
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].text, "Lost Connection, cycle power on controller and reselect port");
    EXPECT_EQ(prompter.messages[0].icon, Icon::None);
    EXPECT_FALSE(p.isOpen());
    EXPECT_EQ(link.ComPort, 0);
    EXPECT_EQ(link.FailedChecks, 0);
    EXPECT_TRUE(link.WorkingOffline);
    EXPECT_FALSE(link.PortConnected);
    // The fixture's log shows that entry 0 was selected.
    EXPECT_EQ(log.selected, QList<int>{0});
    // The poll stops for the message, and the "Unknown" selection starts it again.
    EXPECT_EQ(log.poll, (QList<bool>{false, true}));
}

TEST_F(Connection, PortsThatCannotOpenOrWriteDoNotCountAsWrongAnswers)
{
    FakePort& p = addFake("/dev/fake1");
    link.ComPort = entryOf(p);
    // A port that will not open, and then one that will not write, both fail the check but leave
    // FailedChecks at 0; only a wrong or missing answer counts towards losing the connection.
    p.failOpen = true;
    EXPECT_FALSE(link.CheckLink());
    p.failOpen = false;
    p.failWrite = true;
    EXPECT_FALSE(link.CheckLink());
    EXPECT_EQ(link.FailedChecks, 0);
    EXPECT_TRUE(link.WorkingOffline);
}

TEST_F(Connection, StartupScanFindsTheControllerOnTheThirdPort)
{
    FakePort& a = addFake("/dev/fake1");
    // The second port will not open and is skipped; the first is probed once with "dk" and closed
    // again because it did not answer.
    addFake("/dev/fake2").failOpen = true;
    FakePort& c = addFake("/dev/fake3");
    answering(c);
    EXPECT_TRUE(link.StartupScan());
    EXPECT_EQ(link.ComPort, entryOf(c));
    EXPECT_TRUE(link.PortConnected);
    EXPECT_TRUE(c.isOpen());
    EXPECT_FALSE(a.isOpen());
    EXPECT_EQ(a.commands, QList<QByteArray>{"dk"});
    EXPECT_EQ(log.selected.last(), entryOf(c));
    EXPECT_TRUE(link.StatusPollRunning);
    EXPECT_TRUE(prompter.messages.isEmpty());
    link.StartupScan();  // runs only once
    // One command still recorded on the first port shows that the second scan probed nothing.
    EXPECT_EQ(a.commands.size(), 1);
}

TEST_F(Connection, StartupScanWithoutControllerWorksOffline)
{
    addFake("/dev/fake1");
    addFake("/dev/fake2");
    // When no port answers, there is one exclamation message, the link stays offline with no poll,
    // and the log records one advancedSettings call.
    EXPECT_FALSE(link.StartupScan());
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].title, "Port not detected");
    EXPECT_EQ(prompter.messages[0].icon, Icon::Exclamation);
    EXPECT_TRUE(prompter.messages[0].text.startsWith(
        "Could not detect port, make sure RS232 cable is properly connected to computer and controller\r\r"));
    EXPECT_TRUE(link.WorkingOffline);
    EXPECT_FALSE(link.PortConnected);
    EXPECT_FALSE(link.StatusPollRunning);
    EXPECT_EQ(log.advancedSettings, 1);
}

TEST_F(Connection, StartupScanNamesPortsThatWouldNotOpen)
{
    // The two permission failures differ only in their port names, so they appear as the first
    // text followed by "(and 1 more ports)", while the port in use gets its own line; the device
    // that does not exist is not in this list.
    for (const char* name : {"/dev/fake1", "/dev/fake2"}) {
        FakePort& denied = addFake(name);
        denied.failOpen = true;
        denied.failOpenText = QStringLiteral("permission denied on %1: the device belongs to the group \"dialout\"")
                                  .arg(QString::fromLatin1(name));
    }
    FakePort& busy = addFake("/dev/fake3");
    busy.failOpen = true;
    busy.failOpenText = QStringLiteral("/dev/fake3 is in use by another program");
    FakePort& gone = addFake("/dev/fake4");
    gone.failOpen = true;
    gone.failOpenText = QStringLiteral("there is no device /dev/fake4");
    EXPECT_FALSE(link.StartupScan());
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages[0].text.endsWith(
        "\r\rSome ports could not be opened:\r"
        "permission denied on /dev/fake1: the device belongs to the group \"dialout\" (and 1 more ports)\r"
        "/dev/fake3 is in use by another program"))
        << prompter.messages[0].text.toStdString();
}

TEST_F(Connection, UserScanReportsFailureButNotACancel)
{
    addFake("/dev/fake1");
    // A user scan shows the "Checking serial port..." status, and when it fails it shows one
    // message and selects entry 0.
    EXPECT_FALSE(link.ScanPorts());
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages[0].text.startsWith("Could not detect port, make sure RS232 is properly connected"));
    EXPECT_EQ(prompter.statuses.first().text, "Checking serial port...");
    EXPECT_EQ(link.ComPort, 0);
    EXPECT_EQ(log.selected, QList<int>{0});

    prompter.messages.clear();
    // The waitingLabel hook sets CancelRequested, so the scan fails but shows no message.
    link.hooks.waitingLabel = [this](const QString&) { link.CancelRequested = true; };
    EXPECT_FALSE(link.ScanPorts());
    EXPECT_TRUE(prompter.messages.isEmpty());
}

TEST_F(Connection, ScanLeavesTheSimulatedControllerToAnExplicitChoice)
{
    FakePort& dev = addFake("/dev/fake1");
    auto sim = std::make_unique<FakePort>(clock, SimulatedPortName);
    answering(*sim);
    const int simEntry = ports.addPort({PortEntry::Kind::Simulated, QString(), SimulatedPortName}, std::move(sim));
    // Simulated entries are not scan candidates, so the scan fails even though the simulated port
    // answers; only an explicit SelectPort connects to it.
    EXPECT_EQ(ports.scanCandidates(), QList<int>{entryOf(dev)});
    EXPECT_FALSE(link.ScanPorts());
    link.SelectPort(simEntry);
    EXPECT_TRUE(link.PortConnected);
}

TEST_F(Connection, ParallelScanPicksTheFirstAnsweringPortInListOrder)
{
    // With parallel probes, both the third and the fourth port answer, and the one earlier in the
    // list is chosen.
    link.parallelProbes = true;
    addFake("/dev/fake1");
    addFake("/dev/fake2");
    FakePort& third = addFake("/dev/fake3");
    FakePort& fourth = addFake("/dev/fake4");
    addFake("/dev/fake5");
    answering(third);
    answering(fourth);
    EXPECT_TRUE(link.ScanPorts());
    EXPECT_EQ(link.ComPort, entryOf(third));
    EXPECT_TRUE(link.PortConnected);
}

TEST_F(Connection, ConnectAsksForAPort)
{
    FakePort& p = addFake("/dev/fake1");
    addFake("/dev/fake2");
    // answer is the choice made in the "Unknown Com port" question; typed is the text entered
    // after No, with nullopt when none is given; invalid says whether a second "Invalid port
    // number" message follows.
    struct Case {
        Answer answer;
        std::optional<QString> typed;
        bool result;
        int comPort;
        bool invalid;
    } cases[] = {
        {Answer::No, QString("0"), false, 0, true},
        {Answer::No, QString("3"), false, 0, true},  // past the end of the list
        {Answer::No, QString(""), false, 0, true},
        {Answer::No, QString("abc"), false, 0, true},
        {Answer::No, std::nullopt, false, 0, true},
        {Answer::No, QString("2"), true, 2, false},
        {Answer::No, QString("/dev/fake1"), true, 1, false},
        {Answer::Cancel, std::nullopt, false, 0, false},
    };
    // Entry 0, "3" (past the two fakes), empty text, non-numeric text and no input are all
    // refused; "2" selects entry 2, and a device path selects its entry; Cancel gives no second
    // message.
    for (const Case& c : cases) {
        link.ComPort = 0;
        prompter.messages.clear();
        prompter.answer(c.answer);
        if (c.answer == Answer::No)
            prompter.answerInput(c.typed);
        EXPECT_EQ(link.Connect(), c.result);
        EXPECT_EQ(link.ComPort, c.comPort);
        EXPECT_EQ(prompter.messages.first().title, "Unknown Com port");
        EXPECT_EQ(prompter.messages.first().buttons, Buttons::YesNoCancel);
        EXPECT_EQ(prompter.messages.size() == 2 && prompter.messages[1].text == "Invalid port number", c.invalid);
    }
    EXPECT_EQ(p.opens, 0);  // the port is opened by the next check, not here
}

TEST_F(Connection, ConnectYesScans)
{
    FakePort& p = addFake("/dev/fake1");
    answering(p);
    // Answering Yes to the port question runs a scan, which finds the answering port and connects
    // to it.
    prompter.answer(Answer::Yes);
    EXPECT_TRUE(link.Connect());
    EXPECT_EQ(link.ComPort, entryOf(p));
    EXPECT_TRUE(link.PortConnected);
}

TEST_F(Connection, WorkOfflineKeepsThePortOpen)
{
    FakePort& p = addFake("/dev/fake1");
    goOnline(p);
    // WorkOffline stops the poll but leaves the port open.
    link.WorkOffline();
    EXPECT_TRUE(link.WorkingOffline);
    EXPECT_FALSE(link.PortConnected);
    EXPECT_EQ(log.poll, QList<bool>{false});
    EXPECT_TRUE(p.isOpen());
    link.SelectPort(link.ComPort);  // choosing the port again brings the poll back
    EXPECT_TRUE(link.StatusPollRunning);
}

TEST_F(Connection, ChoosingAPortChecksIt)
{
    FakePort& a = addFake("/dev/fake1");
    FakePort& b = addFake("/dev/fake2");
    answering(b);
    // A port that does not answer stays disconnected; a port that answers is checked with "dk"
    // first and then starts the poll.
    link.SelectPort(entryOf(a));
    EXPECT_FALSE(link.PortConnected);
    link.SelectPort(entryOf(b));
    EXPECT_TRUE(link.PortConnected);
    EXPECT_EQ(b.commands.first(), "dk");
    EXPECT_TRUE(link.StatusPollRunning);
    const int before = b.commands.size();
    link.SelectPort(entryOf(b));  // the same entry: no new check
    EXPECT_EQ(b.commands.size(), before);
}
