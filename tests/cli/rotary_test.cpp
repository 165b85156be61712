// The rotary edition end to end against kelvanta-sim --rotary on a pseudo-terminal: moves,
// homing, a recording and the settings in degrees and radians, read back from the simulated
// controller itself.
#include "clirun.h"
#include "support/qt_printers.h"
#include "support/simprogram.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kelvanta;
using namespace kelvanta::testing;

namespace {

// The simulator's "state" line: "position P  commanded C  status ...".
struct Shaft {
    int position = 0;
    int commanded = 0;
};
Shaft shaftOf(SimProgram& sim)
{
    static const QRegularExpression re(QStringLiteral("position (-?\\d+)\\s+commanded (-?\\d+)"));
    const QString line = sim.ask(QStringLiteral("state"));
    const auto m = re.match(line);
    EXPECT_TRUE(m.hasMatch()) << line.toStdString();
    return {m.captured(1).toInt(), m.captured(2).toInt()};
}

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    QFile f(dir.filePath(name));
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return f.fileName();
}

// A rotary setup in radians whose band (0.1 rad, 65 counts) is above the largest a shaft takes.
const QByteArray RadianFile = "[General]\r\nReference=Harlenby Kelvanta Software\r\n[Setup]\r\n"
                              "Monitor=1.5\r\nIn-Position Band=0.1\r\nIn Pos Timeout=2.5\r\nHolding Torque=50\r\n"
                              "AutoExec=0\r\nPassword=0\r\nEnableSoft=0\r\nSpeed Error=6.0\r\nSpeed Limit=12.0\r\n"
                              "Reverse Limit=0\r\nForward Limit=6.283\r\nAngle Unit=rad\r\nSpeed Unit=rad/sec\r\n"
                              "Distance Unit=\r\nTime Unit=sec\r\nSpeed=1.571\r\nAccel Time=0.1\r\nDecel Time=0.1\r\n"
                              "KT=30\r\nKV=8\r\nKI=3\r\nKP=40\r\nPos Comp=0\r\nCOM Port=Simulated controller\r\n"
                              "Stroke=6.283\r\nIn Position Valves=Energized\r\nOrientation=Horizontal\r\n";

}  // namespace

TEST(RotaryCli, MovesAndHomesInDegreesAndRadians)
{
    SimProgram sim({QStringLiteral("--rotary")});
    ASSERT_FALSE(sim.path().isEmpty());
    const QString port = sim.path();

    CliRun r = runTool({"move", "--port", port, "--edition", "rotary", "--to", "90", "--units", "deg"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith("In position: the shaft is at ")) << r.out.toStdString();
    EXPECT_TRUE(r.out.endsWith(" deg\n")) << r.out.toStdString();
    Shaft s = shaftOf(sim);
    EXPECT_EQ(s.commanded, 1024) << "a quarter turn";
    EXPECT_NEAR(s.position, 1024, 2) << "within the band";

    // Three quarters of a turn in radians.
    r = runTool({"move", "--port", port, "--edition", "rotary", "--to", "4.712389", "--units", "rad"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    s = shaftOf(sim);
    EXPECT_EQ(s.commanded, 3072);
    EXPECT_NEAR(s.position, 3072, 2);

    // Beyond the stroke the controller holds (one turn here) nothing moves.
    r = runTool({"move", "--port", port, "--edition", "rotary", "--to", "15.708", "--units", "rad"});
    EXPECT_EQ(r.code, 2) << r.err.toStdString();
    EXPECT_EQ(shaftOf(sim).commanded, 3072);

    // Homing counter-clockwise stops at the index mark it passes.
    r = runTool({"home", "--port", port, "--edition", "rotary", "--direction", "ccw"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    s = shaftOf(sim);
    EXPECT_EQ(s.commanded, 0);
    EXPECT_NEAR(s.position, 0, 2);

    // The linear edition refuses a rotary controller and moves nothing.
    r = runTool({"move", "--port", port, "--to", "1"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("rotary actuator (use --edition rotary)")) << r.err.toStdString();
    EXPECT_EQ(shaftOf(sim).commanded, 0);
}

TEST(RotaryCli, ACaptureToNinetyDegreesPlotsNinetyDegrees)
{
    SimProgram sim({QStringLiteral("--rotary"), QStringLiteral("40")});
    ASSERT_FALSE(sim.path().isEmpty());
    QTemporaryDir dir;
    const QString daq = dir.filePath("quarter.daq");
    CliRun r = runTool({"capture", "--port", sim.path(), "--edition", "rotary", "--type", "position", "--rate", "16",
                        "--to", "90", "--speed", "180", "--units", "deg", "-o", daq});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(shaftOf(sim).commanded, 1024);

    for (const char* unit : {"deg", "rad"}) {
        const QString csv = dir.filePath(QStringLiteral("quarter-%1.csv").arg(QLatin1String(unit)));
        r = runTool({"plot", daq, "--edition", "rotary", "--units", unit, "-o", csv});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        const QList<QByteArray> lines = bytesOf(csv).trimmed().split('\n');
        ASSERT_GT(lines.size(), 2);
        EXPECT_EQ(lines[0].trimmed(), QByteArray("Time (ms),Position (") + unit + ")");
        double top = -1e9;
        for (qsizetype i = 1; i < lines.size(); ++i)
            top = std::max(top, lines[i].split(',').value(1).toDouble());
        const double quarter = QLatin1String(unit) == QLatin1String("deg") ? 90.0 : 1.5707963;
        const double oneCount = quarter / 1024;
        // The shaft may pass its target by a count or two before it settles.
        EXPECT_NEAR(top, quarter, 3 * oneCount) << unit;
    }
}

TEST(RotaryCli, SettingsInRadiansShowDownloadAndUpload)
{
    QTemporaryDir dir;
    const QString file = writeFile(dir, "rad.stp", RadianFile);
    CliRun r = runTool({"settings", "show", "--edition", "rotary", file});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // The band above 5 degrees became 0.1 degree, shown in radians.
    EXPECT_TRUE(r.out.contains("In-Position Band = 0.002 rad\n")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("Stroke = 6.283 rad\n")) << r.out.toStdString();

    SimProgram sim({QStringLiteral("--rotary")});
    ASSERT_FALSE(sim.path().isEmpty());
    r = runTool({"settings", "download", "--edition", "rotary", "--port", sim.path(), file});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();

    const QString back = dir.filePath("back.stp");
    r = runTool({"settings", "upload", "--edition", "rotary", "--port", sim.path(), "-o", back});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QByteArray uploaded = bytesOf(back);
    EXPECT_TRUE(uploaded.contains("Angle Unit=rad")) << uploaded.toStdString();
    r = runTool({"settings", "show", "--edition", "rotary", back});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("Stroke = 6.283 rad\n")) << r.out.toStdString();
    // The forward limit keeps two decimals of the unit it was typed in.
    EXPECT_TRUE(r.out.contains("Forward Position = 6.28 rad\n")) << r.out.toStdString();

    // A linear upload refuses the rotary controller rather than reading its angles as inches.
    r = runTool({"settings", "upload", "--port", sim.path(), "-o", dir.filePath("linear.stp")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("rotary actuator (use --edition rotary)")) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("linear.stp")));
}
