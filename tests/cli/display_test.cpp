// watch, faults, move, home and output against kelvanta-sim on a pseudo-terminal.
#include "cli/cliapp.h"

#include "clirun.h"
#include "support/qt_application.h"
#include "support/qt_printers.h"
#include "support/simprogram.h"

#include <QThread>
#include <gtest/gtest.h>

using namespace kelvanta;
using namespace kelvanta::testing;

namespace {
// The position in "... the carrier is at X unit".
double at(const QByteArray& out)
{
    // When the marker is missing, indexOf gives -1, so the tail starts at offset 6; text that is
    // not a number reads as 0.
    const QByteArray tail = out.mid(out.indexOf(" is at ") + 7);
    return tail.left(tail.indexOf(' ')).toDouble();
}
}  // namespace

// One simulator serves every step in order, so state carries over: the home sets 0.0000, which the
// output and watch lines then show.
TEST(DisplayCli, MoveHomeOutputAndWatch)
{
    SimProgram sim;
    ASSERT_FALSE(sim.path().isEmpty());
    const QString port = sim.path();

    CliRun r = runTool({"move", "--port", port, "--to", "2.5"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    ASSERT_TRUE(r.out.startsWith("In position: the carrier is at ")) << r.out.toStdString();
    // The tolerance of 0.011 in is the band the controller accepts as in position.
    EXPECT_NEAR(at(r.out), 2.5, 0.011) << "within the in-position band";
    EXPECT_TRUE(r.out.endsWith(" in\n"));

    r = runTool({"move", "--port", port, "--to", "25.4", "--units", "mm"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // 25.4 mm is 1 in, so the 0.26 mm tolerance is about the same 0.01 in band, scaled to
    // millimetres.
    EXPECT_NEAR(at(r.out), 25.4, 0.26) << r.out.toStdString();
    EXPECT_TRUE(r.out.endsWith(" mm\n"));

    r = runTool({"home", "--port", port, "--direction", "reverse"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "In position: the carrier is at 0.0000 in\n");

    r = runTool({"output", "--port", port, "2", "on"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // Outputs are shown from 4 down to 1, so output 2 alone reads 0010. Switching on output 4 next
    // gives 1010, keeping output 2 on.
    EXPECT_EQ(r.out, "Output 2 is on (outputs 4-1: 0010); the carrier is at 0.0000 in\n");
    r = runTool({"output", "--port", port, "4", "on"});
    EXPECT_TRUE(r.out.startsWith("Output 4 is on (outputs 4-1: 1010)")) << r.out.toStdString();

    r = runTool({"watch", "--port", port, "--count", "3", "--interval", "100"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // After trimming, --count 3 gives the header plus three rows, four lines in all.
    const QList<QByteArray> lines = r.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 4) << r.out.toStdString();
    EXPECT_EQ(lines[0], "time_ms,commanded_in,actual_in,error_in,brake_mA,inputs,outputs");
    const QList<QByteArray> fields = lines[3].split(',');
    ASSERT_EQ(fields.size(), 7);
    // Rows come about 100 ms apart, so the third is near 200 ms; 150 leaves room for timing slack.
    EXPECT_GE(fields[0].toInt(), 150) << "ticks 100 ms apart";
    EXPECT_EQ(fields[2], "0.0000");
    EXPECT_EQ(fields[5], "01111111") << "enable closed, inputs 1 to 7 open";
    EXPECT_EQ(fields[6], "00011010") << "in position, outputs 4 and 2 on";
}

TEST(DisplayCli, FaultsMostRecentFirstAndCleared)
{
    SimProgram sim;
    ASSERT_FALSE(sim.path().isEmpty());
    const QString port = sim.path();
    // Faults are raised on the simulator's console. The sleep gives it time to handle them before
    // the command line reads the history.
    sim.send(QStringLiteral("raise 3"));
    sim.send(QStringLiteral("raise 9"));
    QThread::msleep(300);  // the console line is handled

    CliRun r = runTool({"faults", "--port", port});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // The most recent fault (9) comes first, each with a two-digit code.
    EXPECT_EQ(r.out, "09-IN-POSITION TIMEOUT fault at program #0\n03-Position fault at program #0\n");

    r = runTool({"faults", "--port", port, "--clear"});
    // Without --yes, clearing is refused as a usage error and the history is left for the next
    // step to clear.
    EXPECT_EQ(r.code, 2) << "clearing wants --yes";
    r = runTool({"faults", "--port", port, "--clear", "--yes"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    r = runTool({"faults", "--port", port});
    EXPECT_EQ(r.code, 0);
    // An empty history prints nothing and still exits 0.
    EXPECT_EQ(r.out, "");
}

TEST(DisplayCli, UsageAndRefusals)
{
    struct Case {
        QStringList args;
        int code;
    };
    // Every case is a usage error with exit 2, including a port path that does not exist; a silent
    // but present controller instead gives 1, as checked below.
    const Case cases[] = {
        {{"move", "--to", "1"}, 2},
        {{"move", "--port", "sim"}, 2},
        {{"move", "--port", "sim", "--to", "1", "--units", "ft"}, 2},
        {{"home", "--port", "sim", "--direction", "up"}, 2},
        {{"output", "--port", "sim", "5", "on"}, 2},
        {{"output", "--port", "sim", "1", "maybe"}, 2},
        {{"watch", "--port", "sim", "--interval", "10"}, 2},
        {{"faults", "--port", "/dev/no-such-port"}, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(runTool(c.args).code, c.code) << c.args.join(' ').toStdString();

    SimProgram silent({QStringLiteral("--silent")});
    ASSERT_FALSE(silent.path().isEmpty());
    const CliRun r = runTool({"move", "--port", silent.path(), "--to", "1"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("did not answer")) << r.err.toStdString();
}
