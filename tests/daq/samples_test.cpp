// Decoding the controller's sample text, scaling, the rate field and the smoothing filter.

#include "daq/samples.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

using namespace kelvanta::daq;

namespace {

// Exercises the sample pipeline's free functions. These cover decoding quoted hexadecimal reply
// text into a vector of doubles, scaling counts by data type, bore index and unit, holding the
// sample rate to powers of two, and in-place smoothing. quoted builds reply text in the form the
// decoder reads: each value wrapped in single quotes and ended by CR LF. The decoding tests check
// the result code and also what remains in the table, because a failed decode must leave the table
// as it was.
QString quoted(const QStringList& values)
{
    QString t;
    for (const QString& v : values)
        t += QLatin1Char('\'') + v + QStringLiteral("'\r\n");
    return t;
}

TEST(Decoding, EightDigitSamplesUpToTheBanner)
{
    // Eight hex digits are read as a signed 32-bit number, so FFFFFFFF becomes -1. The banner
    // after the last value is cut from text itself, so the decoder edits the string it is given.
    QString text = quoted({"00000064", "000000C8", "FFFFFFFF"}) + "Kelvanta Ver 1.25\r\nHarlenby, Inc.\r\n>";
    QVector<double> table;
    ASSERT_EQ(PutValuesInArray(text, table), DecodeResult::Ok);
    EXPECT_EQ(table, (QVector<double>{100, 200, -1}));
    EXPECT_FALSE(text.contains("Harlenby"));
}

TEST(Decoding, FourDigitBrakeCurrentSamples)
{
    // The first value sets the width, here four digits: 0040 gives 64 and 0100 gives 256.
    QString text = quoted({"0040", "FFFF", "0100"});
    QVector<double> table;
    ASSERT_EQ(PutValuesInArray(text, table), DecodeResult::Ok);
    ASSERT_EQ(table.size(), 3);
    EXPECT_EQ(table[0], 64);
    EXPECT_EQ(table[2], 256);
}

TEST(Decoding, ABrokenValueInTheMiddleIsSkipped)
{
    // The first value fixes the width at eight digits. The four-digit 0002 is dropped rather than
    // decoded, and the values after it are still read.
    QString text = quoted({"00000001", "0002", "00000003", "00000004"});
    QVector<double> table;
    ASSERT_EQ(PutValuesInArray(text, table), DecodeResult::Ok);
    EXPECT_EQ(table, (QVector<double>{1, 3, 4}));
}

TEST(Decoding, WrongWidthOfTheFirstValueOrNoQuotesGivesFalse)
{
    // A six-digit first value, text with no quotes, and an opening quote without a closing one all
    // return BadWidth.
    for (QString text : {quoted({"000064", "00000001"}), QString("no samples"), QString("'00000001")}) {
        QVector<double> table{7};
        EXPECT_EQ(PutValuesInArray(text, table), DecodeResult::BadWidth) << text.toStdString();
        EXPECT_EQ(table, QVector<double>{7});  // untouched
    }
}

TEST(Decoding, MoreSamplesThanTheBufferHoldsIsAnError)
{
    QString text;
    // 16385 values is one more than the 16384 the table may hold. Each quoted line is 12
    // characters, so chop(12) removes exactly one value and the rest then decode.
    for (int i = 0; i < 16385; ++i)
        text += QStringLiteral("'00000001'\r\n");
    QVector<double> table;
    EXPECT_EQ(PutValuesInArray(text, table), DecodeResult::Overflow);
    text.chop(12);
    EXPECT_EQ(PutValuesInArray(text, table), DecodeResult::Ok);
    EXPECT_EQ(table.size(), 16384);
}

TEST(Decoding, ATransferStoppedEarlyKeepsWhatCame)
{
    // A trailing fragment with no closing quote is ignored, and the complete values before it are
    // kept.
    QString text = quoted({"00000001", "00000002"}) + "'0000";
    QVector<double> table;
    ASSERT_EQ(PutValuesInArray(text, table), DecodeResult::Ok);
    EXPECT_EQ(table, (QVector<double>{1, 2}));
}

TEST(Scaling, ByDataType)
{
    // Both fields of the millimetre units are the inch fields multiplied by 25.4.
    const ScaleUnits inch{0.001, 0.001};
    const ScaleUnits mm{25.4 * 0.001, 25.4 * 0.001};
    EXPECT_DOUBLE_EQ(GetScaledValue(1000, Position, 0, inch), 1.0);
    EXPECT_DOUBLE_EQ(GetScaledValue(1000, Position, 0, mm), 25.4);
    EXPECT_DOUBLE_EQ(GetScaledValue(2000, ActualSpeed, 0, mm), 50.8);
    EXPECT_DOUBLE_EQ(GetScaledValue(2000, CommandedAndActualSpeed, 0, inch), 2.0);
    // Brake current subtracts an offset of 61 counts before scaling, and bore 1 reads 1.5 times
    // bore 0: 7500 against 5000. Bore 2 and the unknown type 6 both give 0.
    EXPECT_DOUBLE_EQ(GetScaledValue(61 + 1024 * 2.8, BrakeCurrent, 0, inch), 5000.0);
    EXPECT_DOUBLE_EQ(GetScaledValue(61 + 1024 * 2.8, BrakeCurrent, 1, inch), 7500.0);
    EXPECT_EQ(GetScaledValue(500, BrakeCurrent, 2, inch), 0);
    EXPECT_EQ(GetScaledValue(500, 6, 0, inch), 0);
}

TEST(Rate, SpinButtonsStepThroughPowersOfTwoAndStop)
{
    // 32 is 2^5, so a step up gives 6 and a step down gives 4. At 256 and at 8 the exponent stays
    // put. 100 first snaps to 128, which is 2^7, and then steps up to 8.
    EXPECT_EQ(spinExponent(32, true), 6);
    EXPECT_EQ(spinExponent(32, false), 4);
    EXPECT_EQ(spinExponent(256, true), 8);  // stays at 256
    EXPECT_EQ(spinExponent(8, false), 3);   // stays at 8
    EXPECT_EQ(spinExponent(100, true), 8);  // 100 is nearest 128
}

TEST(Rate, TypedRateIsTheNearestPowerOfTwoInRange)
{
    // A typed rate snaps to the nearest power of two, clamped to exponents 3 to 9. 90 is nearer 64
    // than 128, 100 is nearer 128, 1 clamps to 8 and 5000 clamps to 512.
    EXPECT_EQ(exponentForRate(64), 6);
    EXPECT_EQ(exponentForRate(90), 6);
    EXPECT_EQ(exponentForRate(100), 7);
    EXPECT_EQ(exponentForRate(1), 3);
    EXPECT_EQ(exponentForRate(5000), 9);
    EXPECT_EQ(exponentForRate(512), 9);
}

TEST(Smoothing, EveryValueButTheLastPassesTheFilter)
{
    // Stepping from 0 to 10 shows gradual approach: the filter starts from the first input, so
    // s[1] lies strictly between 0 and 10.
    QVector<double> s{0, 10, 10, 10, 10};
    IIRFilter(s, Position);
    EXPECT_EQ(s[0], 0);           // restarts at the first input
    EXPECT_GT(s[1], 0);
    EXPECT_LT(s[1], 10);          // smoothed
    EXPECT_LT(s[2], s[3] + 1e-9); // still rising towards 10
    EXPECT_EQ(s[4], 10);          // the last is never smoothed

    QVector<double> two{5, 9};
    IIRFilter(two, Position);
    EXPECT_EQ(two, (QVector<double>{5, 9}));  // a restart at 5 gives 5; 9 untouched
}

TEST(Smoothing, TypeFiveSmoothsOnlyActualSpeedsAndNotTheLastOne)
{
    QVector<double> s;
    // Ten speeds in commanded/actual pairs. Only the 1-based positions 3, 5 and 7 should change.
    // Position 1 restarts at its own value, and position 9 is the last actual speed, which is left
    // as recorded.
    for (int i = 1; i <= 10; ++i)
        s << i * 100.0;
    const QVector<double> before = s;
    IIRFilter(s, CommandedAndActualSpeed);
    for (int i = 1; i <= 10; ++i) {
        const bool smoothed = i % 2 == 1 && i <= 7 && i > 1;  // 1 restarts at its own value
        if (smoothed)
            EXPECT_NE(s[i - 1], before[i - 1]) << i;
        else
            EXPECT_EQ(s[i - 1], before[i - 1]) << i;
    }
}

TEST(Smoothing, RestartsForEveryPlot)
{
    // Filtering two equal copies must give equal results, so no filter state carries over from one
    // call to the next.
    QVector<double> a{3, 8, 1, 9, 4};
    QVector<double> b = a;
    IIRFilter(a, Position);
    IIRFilter(b, Position);
    EXPECT_EQ(a, b);
}

}  // namespace
