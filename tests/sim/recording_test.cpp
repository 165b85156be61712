// Recording a move and dumping the samples.

#include "sim/simsupport.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace kelvanta;
using namespace kelvanta::test;

namespace {

// The quoted samples of a dump, up to the banner.
QList<qint32> samplesOf(const QByteArray& dump, int width)
{
    QList<qint32> values;
    const QByteArray body = dump.left(dump.indexOf("Harlenby"));
    for (const QByteArray& line : body.split('\n')) {
        const QByteArray l = line.trimmed();
        if (l.size() == width + 2 && l.startsWith('\'') && l.endsWith('\''))
            values << static_cast<qint32>(l.mid(1, width).toUInt(nullptr, 16));
    }
    return values;
}

// Arms, sets the period, moves to target and waits for the recording to end.
QByteArray recordMove(SimDriver& sim, const QByteArray& arm, int exponent, const QByteArray& target, const QByteArray& dump)
{
    EXPECT_EQ(sim.send(arm), "\n>");
    sim.send("S" + QByteArray::number(exponent));
    sim.send("P" + target);
    sim.send("s");
    sim.send("g");
    const QString armed = sim.reading("dr").right(4);
    EXPECT_TRUE(sim.runUntil([&] { return sim.reading("dr").right(4) != armed && sim.c.inPosition(); }, 40000));
    return sim.send(dump);
}

TEST(Recording, ArmedCodeAndPeriodAreReported)
{
    SimDriver sim;
    sim.send("R2");
    EXPECT_EQ(sim.reading("dr").mid(6, 1), "2");
    EXPECT_EQ(sim.reading("dr").right(4), "0020");
    sim.send("RF");
    EXPECT_EQ(sim.reading("dr").mid(6, 1), "F");
    EXPECT_EQ(sim.reading("dr").right(4), "00F0");
    sim.send("S3");
    EXPECT_EQ(hexAt(sim.reading("dq"), 4, 4), 8);
}

TEST(Recording, PositionRampOfARecordedMove)
{
    SimDriver sim;
    const QByteArray dump = recordMove(sim, "R1", 3, "1451", "u0");
    ASSERT_TRUE(dump.contains("Harlenby"));
    EXPECT_TRUE(dump.endsWith("\r\n>"));
    // One quoted eight-digit sample per line, then the banner.
    EXPECT_TRUE(dump.startsWith("'00000000'\r\n"));
    const QList<qint32> samples = samplesOf(dump, 8);
    ASSERT_GT(samples.size(), 80);  // about 0.9 s at 8 ms
    for (int i = 1; i < samples.size(); ++i)
        EXPECT_GE(samples[i], samples[i - 1] - 3) << i;  // rises (a hair of overshoot allowed)
    EXPECT_NEAR(samples.last(), 0x1451, 7);
    // Slow at the start, fast in the middle.
    const int quarter = samples.size() / 4;
    EXPECT_LT(samples[2] - samples[0], samples[quarter + 2] - samples[quarter]);
    // The dump has no prompt before its end.
    EXPECT_EQ(dump.indexOf('>'), dump.size() - 1);
}

TEST(Recording, BrakeCurrentIsNotFlat)
{
    SimDriver sim;
    const QByteArray dump = recordMove(sim, "R4", 2, "1451", "u1");
    EXPECT_TRUE(dump.startsWith('\''));
    EXPECT_EQ(dump.indexOf('\''), 0);
    EXPECT_EQ(dump.indexOf('\'', 1), 5);  // four digits
    const QList<qint32> samples = samplesOf(dump, 4);
    ASSERT_GT(samples.size(), 100);
    const auto [lo, hi] = std::minmax_element(samples.begin(), samples.end());
    EXPECT_GT(*hi - *lo, 200);
    for (qint32 s : samples)
        EXPECT_GE(s, 61);
}

TEST(Recording, CommandedAndActualSpeedAlternate)
{
    SimDriver sim;
    const QByteArray dump = recordMove(sim, "RF", 4, "1451", "u0");
    const QList<qint32> samples = samplesOf(dump, 8);
    ASSERT_GT(samples.size(), 40);
    ASSERT_EQ(samples.size() % 2, 0);
    qint32 peakCommanded = 0;
    for (int i = 1; i < samples.size(); i += 2)
        peakCommanded = std::max(peakCommanded, samples[i]);
    EXPECT_NEAR(peakCommanded, 0x1B17, 10);
}

TEST(Recording, BufferHoldsAtMost16384WideSamples)
{
    SimDriver sim;
    sim.send("V100");  // 256 counts/s: the move takes about 20 s
    const QByteArray dump = recordMove(sim, "R1", 0, "1451", "u0");
    EXPECT_EQ(samplesOf(dump, 8).size(), 16384);
}

}  // namespace

namespace {

TEST(Recording, AMoveToWhereTheCarrierStandsStillEndsTheRecording)
{
    SimDriver sim;
    sim.send("R1");
    sim.send("P0");
    sim.send("s");
    sim.send("g");
    ASSERT_TRUE(sim.runUntil([&] { return sim.reading("dr").right(4) == "0000"; }, 2000));
    EXPECT_FALSE(samplesOf(sim.send("u0"), 8).isEmpty());
}

TEST(Recording, WaitsForTheNextMoveOnly)
{
    SimDriver sim;
    sim.send("P400");
    sim.send("g");
    sim.c.advance(1000);
    sim.send("R1");
    sim.c.advance(1000);
    EXPECT_EQ(sim.reading("dr"), "DA=10010");  // armed, nothing moved since
    sim.send("P0");
    sim.send("g");
    sim.c.advance(10);
    EXPECT_EQ(sim.reading("dr"), "DA=20010");  // recording
}

}  // namespace
