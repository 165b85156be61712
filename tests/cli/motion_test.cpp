// move, home and capture against kelvanta-sim on a pseudo-terminal, read on the simulated
// controller's side: a target outside the stroke or the software limits sends nothing that
// moves; a time-out, SIGINT, SIGTERM and SIGHUP leave the carrier standing; a lost
// acknowledgement, a hang-up and a silent controller are reported as they are.
#include "clirun.h"
#include "support/qt_application.h"
#include "support/simprogram.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

using namespace kelvanta;
using namespace kelvanta::testing;

namespace {

// The command lines the simulated controller has taken so far.
QStringList commandsTaken(SimProgram& sim)
{
    // mid(9) drops the nine characters of the leading "commands " word of the reply. The rest is
    // split into one entry per command.
    return sim.ask(QStringLiteral("commands"), QStringLiteral("commands")).mid(9).split(u' ', Qt::SkipEmptyParts);
}

// A command that makes the carrier move, or sets where it goes.
bool movesOrTargets(const QString& c)
{
    // Anything starting with P, or exactly g, e0, e1, h0 or h1, counts as a command that moves the
    // carrier or sets its target.
    return c.startsWith(u'P') || c == u"g" || c == u"e0" || c == u"e1" || c == u"h0" || c == u"h1";
}

// The carrier's position (counts), from the simulator's "state" line.
qint64 carrierCounts(SimProgram& sim)
{
    // The second word of the reply is the position in counts. If it is missing, -999999 comes
    // back: it lies below every threshold used here, so wait loops keep waiting and comparisons
    // fail visibly.
    const QStringList words = sim.ask(QStringLiteral("state"), QStringLiteral("position")).split(u' ', Qt::SkipEmptyParts);
    return words.size() > 1 ? words[1].toLongLong() : -999999;
}

// Every capture here records position at rate 8. The speed defaults to "10" unless a case gives
// one.
QStringList captureArgs(const QString& port, const QString& to, const QString& file, const QString& speed = "10")
{
    return {"capture", "--port", port, "--type", "position", "--rate", "8", "--to", to, "--speed", speed, "-o", file};
}

}  // namespace

TEST(MotionCli, TargetsOutsideTheStrokeOrLimitsMoveNothing)
{
    SimProgram sim;
    ASSERT_FALSE(sim.path().isEmpty());
    const QString port = sim.path();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("capture.daq"));

    struct Case {
        const char* name;
        QStringList args;
        const char* says;
    };
    const auto check = [&](const Case& c) {
        // The command count is taken before the run, and the log is sliced after it, so only the
        // commands of this run are checked.
        const qsizetype before = commandsTaken(sim).size();
        const CliRun r = runTool(c.args);
        // Every refused target must exit with 2, and its message must contain the expected phrase.
        EXPECT_EQ(r.code, 2) << c.name << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.says)) << c.name << ": " << r.err.toStdString();
        const QStringList sent = commandsTaken(sim).mid(before);
        for (const QString& command : sent)
            EXPECT_FALSE(movesOrTargets(command)) << c.name << " sent " << command.toStdString();
        // A refused capture must not leave an output file behind either.
        EXPECT_FALSE(QFileInfo::exists(file)) << c.name;
    };
    // The simulated actuator: a 10 in stroke (254 mm), software limits off.
    const Case stroke[] = {
        {"move beyond the end", {"move", "--port", port, "--to", "11"}, "outside the stroke: the carrier can be sent from 0"},
        {"move before the start", {"move", "--port", port, "--to", "-0.5"}, "outside the stroke"},
        {"move in mm", {"move", "--port", port, "--to", "9999", "--units", "mm"}, " mm."},
        {"move out of range", {"move", "--port", port, "--to", "1e300"}, "outside the controller's range"},
        {"capture beyond the end", captureArgs(port, "11", file), "outside the stroke"},
        {"capture 1e300", captureArgs(port, "1e300", file), "outside the stroke"},
        {"capture 1e9", captureArgs(port, "1e9", file), "outside the stroke"},
        {"capture nan", captureArgs(port, "nan", file), "Absolute Position"},
        {"capture inf", captureArgs(port, "inf", file), "Absolute Position"},
        {"capture speed inf", captureArgs(port, "5", file, "inf"), "Speed"},
        {"capture speed nan", captureArgs(port, "5", file, "nan"), "Speed"},
        {"capture speed too small", captureArgs(port, "5", file, "1e-9"), "cannot be sent"},
        {"capture unwritable", captureArgs(port, "5", QStringLiteral("/no-such-folder/x.daq")), "could not be written"},
    };
    for (const Case& c : stroke)
        check(c);

    // Software limits from 0 to about 5 in (3467 counts), switched on in the controller.
    ASSERT_EQ(runTool({"send", "--port", port, "AD8B"}).code, 0);
    ASSERT_EQ(runTool({"send", "--port", port, "L1"}).code, 0);
    const Case limits[] = {
        {"move beyond the forward limit", {"move", "--port", port, "--to", "6"}, "outside the software limits"},
        {"capture beyond the forward limit", captureArgs(port, "6", file), "outside the software limits"},
    };
    for (const Case& c : limits)
        check(c);

    // Inside the span the move goes.
    const CliRun r = runTool({"move", "--port", port, "--to", "4.5"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    // Multiplying counts by 0.001442 gives inches: 3467 counts × 0.001442 ≈ 5.0 in, matching the
    // limit in the comment above. The tolerance is 0.02 in.
    EXPECT_NEAR(carrierCounts(sim) * 0.001442, 4.5, 0.02);
}

TEST(MotionCli, TimeOutAndSignalsLeaveTheCarrierStanding)
{
    SimProgram sim;
    ASSERT_FALSE(sim.path().isEmpty());
    const QString port = sim.path();
    QTemporaryDir dir;

    struct Case {
        const char* name;
        QStringList args;
        int signal;  // 0: the time-out ends it
        // The expected exit code is 1 for a time-out and 128 plus the signal number otherwise; for
        // example, SIGINT (2) gives 130 on Linux.
        int code;
    };
    const QStringList move = {"move", "--port", port, "--to", "9.5"};
    const QStringList home = {"home", "--port", port, "--direction", "forward"};
    const QStringList capture = captureArgs(port, "9.5", dir.filePath(QStringLiteral("c.daq")));
    const Case cases[] = {
        {"move time-out", move + QStringList{"--timeout", "0.3"}, 0, 1},
        {"home time-out", home + QStringList{"--timeout", "0.3"}, 0, 1},
        {"move SIGINT", move, SIGINT, 128 + SIGINT},
        {"move SIGTERM", move, SIGTERM, 128 + SIGTERM},
        {"move SIGHUP", move, SIGHUP, 128 + SIGHUP},
        {"home SIGINT", home, SIGINT, 128 + SIGINT},
        {"home SIGTERM", home, SIGTERM, 128 + SIGTERM},
        {"home SIGHUP", home, SIGHUP, 128 + SIGHUP},
        {"capture SIGINT", capture, SIGINT, 128 + SIGINT},
        {"capture SIGTERM", capture, SIGTERM, 128 + SIGTERM},
        {"capture SIGHUP", capture, SIGHUP, 128 + SIGHUP},
    };
    for (const Case& c : cases) {
        // Each case starts from position 0, so the 350-count threshold below always measures new
        // motion.
        ASSERT_EQ(runTool({"move", "--port", port, "--to", "0"}).code, 0) << c.name;
        QProcess tool;
        // QProcess is used instead of runTool so the test can signal the tool while it is still
        // running.
        tool.start(QStringLiteral(KELVANTA_CLI_PROGRAM), c.args);
        ASSERT_TRUE(tool.waitForStarted(5000)) << c.name;
        if (c.signal) {
            // Under way: past half an inch.
            QElapsedTimer waited;
            waited.start();
            // Polls every 10 ms for up to 10 s. 350 counts × 0.001442 ≈ 0.50 in, the "half an
            // inch" above.
            while (carrierCounts(sim) < 350 && waited.elapsed() < 10000)
                QThread::msleep(10);
            ASSERT_LT(waited.elapsed(), 10000) << c.name << ": the carrier never moved";
            ::kill(static_cast<pid_t>(tool.processId()), c.signal);
        }
        ASSERT_TRUE(tool.waitForFinished(10000)) << c.name;
        const QByteArray err = tool.readAllStandardError();
        // NormalExit means the tool caught the signal and exited by itself rather than being ended
        // by it. The exit code then carries 128 plus the signal.
        EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit) << c.name << ": the command ends by itself";
        EXPECT_EQ(tool.exitCode(), c.code) << c.name << ": " << err.toStdString();
        EXPECT_TRUE(err.contains("the carrier was stopped")) << c.name << ": " << err.toStdString();
        // The first sample waits 200 ms after exit. A second sample 200 ms later must give the
        // same count, showing the carrier is standing.
        QThread::msleep(200);
        const qint64 first = carrierCounts(sim);
        QThread::msleep(200);
        EXPECT_EQ(carrierCounts(sim), first) << c.name << ": still 0.2 s after the command ended";
        // 6000 counts ≈ 8.65 in, short of the 9.5 in target (about 6588 counts), so the stop came
        // before the move completed.
        EXPECT_LT(first, 6000) << c.name << ": stopped short of the target";
    }
}

TEST(MotionCli, LostAcknowledgementSaysTheCarrierMayBeMoving)
{
    // Every seventh reply is lost: a move asks dk, db, dm, P, p, s and g (the link check's
    // reply holds the stroke), so the first move loses the acknowledgement of its start ("g"),
    // and later ones lose others.
    SimProgram sim({QStringLiteral("--drop-every"), QStringLiteral("7")});
    ASSERT_FALSE(sim.path().isEmpty());
    // Counts the moves that reported the carrier might still be moving.
    int doubted = 0;
    // The targets alternate in direction, so every move travels.
    for (const char* to : {"3", "4", "2", "5", "1", "3.5"}) {
        const qint64 before = carrierCounts(sim);
        const CliRun r = runTool({"move", "--port", sim.path(), "--to", to});
        const qint64 after = carrierCounts(sim);
        // No error message may end with a colon followed by an empty reason.
        EXPECT_FALSE(r.err.contains(": \n")) << to << ": never an empty reason: " << r.err.toStdString();
        if (r.err.contains("may be moving")) {
            ++doubted;
            EXPECT_TRUE(r.err.contains("when the start went out the carrier is at ")) << r.err.toStdString();
        } else if (r.code != 0) {
            // A move that failed without the "may be moving" doubt must have moved at most 5
            // counts between the two position reads.
            EXPECT_LE(std::abs(after - before), 5) << to << ": a move reported as not started did not move: "
                                                   << r.err.toStdString();
        }
    }
    // At least one of the six moves must have hit a dropped acknowledgement and said so.
    EXPECT_GT(doubted, 0) << "some start went unacknowledged and was reported as possibly moving";
}

TEST(MotionCli, HangUpAndSilenceAreNoticedWithinSeconds)
{
    // Two simulator console faults, sent in turn to a fresh simulator each: a hang-up and going
    // silent.
    for (const char* fault : {"fault hangup 1", "fault silent"}) {
        SimProgram sim;
        ASSERT_FALSE(sim.path().isEmpty());
        QProcess tool;
        tool.start(QStringLiteral(KELVANTA_CLI_PROGRAM),
                   {"move", "--port", sim.path(), "--to", "9.5", "--timeout", "60"});
        ASSERT_TRUE(tool.waitForStarted(5000));
        QElapsedTimer waited;
        waited.start();
        // The fault is sent only once the carrier is past 350 counts, so it strikes mid-move.
        while (carrierCounts(sim) < 350 && waited.elapsed() < 10000)
            QThread::msleep(10);
        sim.send(QString::fromLatin1(fault));
        QElapsedTimer took;
        took.start();
        ASSERT_TRUE(tool.waitForFinished(20000)) << fault;
        EXPECT_LT(took.elapsed(), 8000) << fault << ": noticed within seconds, not at the time-out";
        EXPECT_EQ(tool.exitCode(), 1) << fault;
        const QByteArray err = tool.readAllStandardError();
        // Either fault exits with 1, and the message must say the state is unknown.
        EXPECT_TRUE(err.contains("state is unknown")) << fault << ": " << err.toStdString();
    }
}

TEST(MotionCli, MoveAndCaptureAskTheStrokeOnce)
{
    // The link check's reply holds the stroke: the limits check asks only for the limits.
    SimProgram sim;
    ASSERT_FALSE(sim.path().isEmpty());
    QTemporaryDir dir;
    const QStringList runs[] = {{"move", "--port", sim.path(), "--to", "2"},
                                captureArgs(sim.path(), "3", dir.filePath(QStringLiteral("c.daq")))};
    for (const QStringList& args : runs) {
        // Each run's commands are sliced out of the log, and "dk" and "dm" must each appear
        // exactly once in the slice.
        const qsizetype before = commandsTaken(sim).size();
        const CliRun r = runTool(args);
        ASSERT_EQ(r.code, 0) << args.first().toStdString() << ": " << r.err.toStdString();
        const QStringList sent = commandsTaken(sim).mid(before);
        EXPECT_EQ(sent.count(QStringLiteral("dk")), 1) << args.first().toStdString() << ": " << sent.join(u' ').toStdString();
        EXPECT_EQ(sent.count(QStringLiteral("dm")), 1) << args.first().toStdString() << ": " << sent.join(u' ').toStdString();
    }
}
