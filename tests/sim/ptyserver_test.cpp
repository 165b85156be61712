// kelvanta-sim on a real pseudo-terminal: open the device it names, ask "dk", read the answer.

#include "support/qt_printers.h"

#include <QByteArray>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Reads from fd until the text ends with the prompt or timeoutMs passes; `reads` counts the
// reads it took.
QByteArray readUntilPrompt(int fd, int timeoutMs, int* reads = nullptr)
{
    using namespace std::chrono;
    // The deadline is fixed once, so the whole call waits at most timeoutMs however many reads it
    // takes.
    const auto deadline = steady_clock::now() + milliseconds(timeoutMs);
    QByteArray got;
    // The test runs on everything gathered so far, so a prompt split across two reads still ends
    // the loop.
    while (!got.endsWith("\n>")) {
        const auto left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
        if (left <= 0)
            break;
        pollfd p {fd, POLLIN, 0};
        // Each poll waits only for the time still left. A timeout (0) or an error (negative) ends
        // the loop, and the text gathered so far is returned for the caller to compare.
        if (::poll(&p, 1, static_cast<int>(left)) <= 0)
            break;
        char buffer[256];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // Zero means end of file, for example after the other side has gone, and negative means an
        // error; either stops reading.
        if (n <= 0)
            break;
        // The buffer has no terminator, so exactly n bytes are appended.
        got += QByteArray(buffer, static_cast<int>(n));
        if (reads)
            ++*reads;
    }
    return got;
}

class PtyServer : public ::testing::Test {
protected:
    // Starts kelvanta-sim with a link in a fresh folder and the given options.
    void start(const QStringList& options)
    {
        ASSERT_TRUE(dir.isValid());
        // The link sits inside the temporary folder, so each test gets its own path and the folder
        // goes away with the fixture.
        link = dir.filePath("kelvanta");
        sim.setProgram(QStringLiteral(KELVANTA_SIM_PATH));
        sim.setArguments(QStringList {"--link", link} + options);
        sim.start();
        ASSERT_TRUE(sim.waitForStarted(5000));
        // The simulator prints the device path as its first line on standard output; start waits
        // for that line before any test touches the device.
        ASSERT_TRUE(sim.waitForReadyRead(5000));
        device = QString::fromLocal8Bit(sim.readLine()).trimmed();
    }
    void TearDown() override
    {
        // Tests that have already waited for the process to finish skip this; otherwise SIGTERM,
        // then a kill if it is still running after 5 s.
        if (sim.state() != QProcess::NotRunning) {
            sim.terminate();
            if (!sim.waitForFinished(5000))
                sim.kill();
        }
    }
    int openDevice(const QString& path)
    {
        // O_NOCTTY keeps the pseudo-terminal from becoming the test process's controlling
        // terminal.
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY);
        if (fd >= 0) {
            termios tio {};
            tcgetattr(fd, &tio);
            // Raw mode turns off echo and CR/LF translation, so replies arrive byte for byte and
            // can be compared exactly.
            cfmakeraw(&tio);
            tcsetattr(fd, TCSANOW, &tio);
        }
        return fd;
    }

    QTemporaryDir dir;
    QString link;
    QString device;
    QProcess sim;
};

TEST_F(PtyServer, AnswersOnThePseudoTerminalAndCleansUp)
{
    start({});
    ASSERT_TRUE(device.startsWith("/dev/pts/")) << device.toStdString();
    ASSERT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), device);

    // A client opens, asks, closes; a second client does the same through the link.
    for (const QString& path : {device, link}) {
        // The same device is opened twice, once by its name and once through the symlink, and each
        // open must give a working conversation.
        const int fd = openDevice(path);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "dk\r", 3), 3);
        EXPECT_EQ(readUntilPrompt(fd, 3000), "\n SK=00001B17\r\n>");
        ::close(fd);
    }

    sim.terminate();
    ASSERT_TRUE(sim.waitForFinished(5000));
    EXPECT_EQ(sim.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(sim.exitCode(), 0);
    // exists() follows the link, so a dangling link would pass it; isSymLink() also catches a link
    // left behind.
    EXPECT_FALSE(QFileInfo::exists(link) || QFileInfo(link).isSymLink());
}

TEST_F(PtyServer, PacedLineTakesTheWireTimeBothWaysAndWritesInBursts)
{
    start({});
    const int fd = openDevice(device);
    ASSERT_GE(fd, 0);
    // A reply cannot end before command and reply have both crossed the line at 19200 baud.
    const auto before = std::chrono::steady_clock::now();
    ASSERT_EQ(::write(fd, "dk\r", 3), 3);
    ASSERT_EQ(readUntilPrompt(fd, 3000), "\n SK=00001B17\r\n>");
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - before).count();
    // Ten bits per character, 3 out and 16 back: 19 × 10 / 19.2 ≈ 9.9 ms. The 0.05 leaves room for
    // clock rounding.
    EXPECT_GE(ms, (3 + 16) * 10.0 / 19.2 - 0.05);

    // A long reply reaches the reader in bursts, not a character or two at a time.
    QByteArray program = "L\r";
    for (int i = 0; i < 60; ++i)
        program += "WT1F4\r";
    // After EN comes character 3 and CR, which close the download frame that "L\r" opened.
    program += "EN\r\x03\r";
    ASSERT_EQ(::write(fd, program.constData(), static_cast<size_t>(program.size())), program.size());
    qint64 acknowledgements = 0;  // of the load and its end
    // Each read stops at a prompt or after 300 ms of quiet; an empty read means the
    // acknowledgements are over. Their byte count feeds the traffic total below.
    for (QByteArray ack; !(ack = readUntilPrompt(fd, 300)).isEmpty();)
        acknowledgements += ack.size();
    ASSERT_GT(acknowledgements, 0);
    ASSERT_EQ(::write(fd, "l\r", 2), 2);
    int reads = 0;
    const QByteArray listing = readUntilPrompt(fd, 5000, &reads);
    ASSERT_TRUE(listing.endsWith("EN\r\n>"));
    // At least 16 bytes per read on average: a 426-byte listing may take at most 426 / 16 + 1 = 27
    // reads.
    EXPECT_LE(reads, listing.size() / 16 + 1) << listing.size();
    ::close(fd);

    // The console counts the bytes both ways.
    sim.write("traffic\n");
    QByteArray said;
    // The console answers on the process's standard output; reading stops at "ok\n" or after 3 s
    // without output.
    while (!said.contains("ok\n") && sim.waitForReadyRead(3000))
        said += sim.readAll();
    // Received is "dk\r" (3) + the program + "l\r" (2); sent is the 16-byte "dk" reply + the
    // acknowledgements + the listing.
    EXPECT_TRUE(said.contains(QByteArray("received %1  sent %2")
                                  .replace("%1", QByteArray::number(3 + program.size() + 2))
                                  .replace("%2", QByteArray::number(16 + acknowledgements + listing.size()))))
        << said.toStdString();
}

TEST_F(PtyServer, HangsUpWhenToldAndRemovesItsLink)
{
    // With a hang-up after one command, the first "dk" is answered and the second makes the
    // simulator exit with code 0.
    start({"--no-pace", "--hang-up-after", "1"});
    const int fd = openDevice(link);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "dk\r", 3), 3);
    EXPECT_EQ(readUntilPrompt(fd, 3000), "\n SK=00001B17\r\n>");
    ASSERT_EQ(::write(fd, "dk\r", 3), 3);
    ASSERT_TRUE(sim.waitForFinished(5000));
    EXPECT_EQ(sim.exitCode(), 0);
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    ::close(fd);
}

TEST_F(PtyServer, ConsoleLinesDriveInputsAndFaults)
{
    // Default inputs read 007F; input 2 closed clears bit 1, giving 007D, and input 3 closed later
    // clears bit 2, giving 0079.
    start({"--no-pace", "--input", "2=closed"});
    const int fd = openDevice(device);
    ASSERT_GE(fd, 0);
    auto ask = [&](const char* command, int timeoutMs) {
        const QByteArray c = QByteArray(command) + "\r";
        EXPECT_EQ(::write(fd, c.constData(), static_cast<size_t>(c.size())), c.size());
        return readUntilPrompt(fd, timeoutMs);
    };
    EXPECT_EQ(ask("di", 3000), "\n IP=007D   OP=0010   VO=0000\r\n>");
    // Each console line is confirmed with "ok" once it has taken effect.
    auto console = [&](const char* line) {
        sim.write(QByteArray(line) + "\n");
        QByteArray said;
        while (!said.contains("ok\n") && sim.waitForReadyRead(3000))
            said += sim.readAll();
        return said;
    };
    EXPECT_TRUE(console("input 3 closed").endsWith("ok\n"));
    EXPECT_TRUE(console("fault silent").endsWith("ok\n"));
    // With the silent fault no reply comes within 500 ms, so the read gives an empty text.
    EXPECT_EQ(ask("di", 500), "");
    EXPECT_TRUE(console("fault none").endsWith("ok\n"));
    // Once the fault is cleared, the reply shows input 3 still closed from the earlier console
    // line.
    EXPECT_EQ(ask("di", 3000), "\n IP=0079   OP=0010   VO=0000\r\n>");
    ::close(fd);
}

TEST_F(PtyServer, RefusesToReplaceAFileThatIsNotALink)
{
    ASSERT_TRUE(dir.isValid());
    // The path "--link" will name is first made a regular file with known contents.
    QFile precious(dir.filePath("kelvanta"));
    ASSERT_TRUE(precious.open(QIODevice::WriteOnly));
    precious.write("keep me");
    precious.close();
    QProcess p;
    p.start(QStringLiteral(KELVANTA_SIM_PATH), {"--link", precious.fileName()});
    ASSERT_TRUE(p.waitForFinished(5000));
    // The simulator must exit with a nonzero code rather than take the path, and the file must
    // still read "keep me".
    EXPECT_NE(p.exitCode(), 0);
    ASSERT_TRUE(precious.open(QIODevice::ReadOnly));
    EXPECT_EQ(precious.readAll(), "keep me");
}

}  // namespace
