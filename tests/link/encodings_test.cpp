/*
 * Tests the text conversions for controller values: hex of a caller-chosen integer type or of a
 * rounded double, fixed-width hex, GetDec's reading of hex, fixed-width bit strings, BinToDec, and
 * two rounding rules. The cases set the edge behaviour: negative values wrap to the width of their
 * type, and values that do not fit, or are NaN, give "0" or all zeros.
 */
#include "link/encodings.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

using namespace kelvanta;

TEST(Encodings, HexTakesTheCallersType)
{
    EXPECT_EQ(GetHex(qint32(0)), "0");
    EXPECT_EQ(GetHex(qint32(255)), "FF");
    // Doubles are rounded half to even before conversion: 2.5 gives 2, 3.5 gives 4, and -2.5 gives
    // -2, which is FFFFFFFE in 32 bits.
    EXPECT_EQ(GetHex(2.5), "2");
    EXPECT_EQ(GetHex(3.5), "4");
    EXPECT_EQ(GetHex(-2.5), "FFFFFFFE");
    EXPECT_EQ(GetHex(qint16(-1)), "FFFF");
    EXPECT_EQ(GetHex(qint32(-1)), "FFFFFFFF");
    EXPECT_EQ(GetHex(-1.0), "FFFFFFFF");
    // 3.0e9 does not fit a 32-bit int, so the result is "0", the same as for NaN.
    EXPECT_EQ(GetHex(3.0e9), "0");
    EXPECT_EQ(GetHex(std::nan("")), "0");
}

TEST(Encodings, FixedWidthHexPadsOrKeepsLowDigits)
{
    // Too wide a value keeps its low digits: 70000 is 0x11170, giving "1170", 65536 gives "0000",
    // and 300 (0x12C) gives "2C".
    struct Case { QString got; const char* want; } cases[] = {
        {get4digitshex(qint32(10)), "000A"},    {get4digitshex(qint16(-2)), "FFFE"},
        {get4digitshex(-2.0), "FFFE"},          {get4digitshex(qint32(70000)), "1170"},
        {get4digitshex(qint32(65536)), "0000"}, {get2digitshex(qint32(300)), "2C"},
        {get2digitshex(qint32(-1)), "FF"},      {get8digitshex(qint32(1)), "00000001"},
        {get8digitshex(qint32(-1)), "FFFFFFFF"},
        // A failure gives the single character "0", not a run of zeros.
        {get8digitshex(3.0e9), "0"},            {get4digitshex(3.0e9), "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.want);
}

TEST(Encodings, GetDecReadsHexInTwoWidths)
{
    // Per these cases: eight digits read as signed 32-bit; "ffff" alone gives 65535, while
    // "FFFF\r" and "8000h" read as signed 16-bit; nine digits or non-hex text give 0; blanks, line
    // feeds and the prompt are skipped; 7FFFFFFF comes back as the float 2147483648.
    struct Case { const char* text; float want; } cases[] = {
        {"", 0},           {"01F4", 500},         {"ffff", 65535},       {"FFFFFFFF", -1},
        {"123456789", 0},  {"xyz", 0},            {"7FFFFFFF", 2147483648.0f},
        {"FFFF\r", -1},    {"8000h", -32768},     {"7FFFh", 32767},      {"0001F4h", 500},
        {" 0 1F4", 500},   {"FFFF FFFF", -1},     {"\n00FF\r\n>", 255},  {"FFFFFFFFh", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetDec(QString::fromLatin1(c.text)), c.want) << c.text;
}

TEST(Encodings, BitTexts)
{
    // Values outside the width (256, 32768, -3) give all zeros, and 1.5 and 2.5 both round to 2.
    EXPECT_EQ(Get8Binary(5), "00000101");
    EXPECT_EQ(Get8Binary(256), "00000000");
    EXPECT_EQ(Get8Binary(-3), "00000000");
    EXPECT_EQ(Get4Binary(18), "0010");
    EXPECT_EQ(Get16Binary(32767), "0111111111111111");
    EXPECT_EQ(Get16Binary(32768), "0000000000000000");
    EXPECT_EQ(Get16Binary(1.5), "0000000000000010");
    EXPECT_EQ(Get16Binary(2.5), "0000000000000010");
    EXPECT_EQ(Get4Binary(std::nan("")), "0000");
}

TEST(Encodings, BinToDecReadsFromTheRight)
{
    // Each digit is weighted by its place from the right, so "2" gives 2; the sixteen-digit texts
    // that start with 1 or 3 give 0, and twenty digits ending in 1 give 1.
    EXPECT_EQ(BinToDec("0101"), 5);
    EXPECT_EQ(BinToDec("1000000000000000"), 0);
    EXPECT_EQ(BinToDec("11111111"), 255);
    EXPECT_EQ(BinToDec(""), 0);
    EXPECT_EQ(BinToDec("2"), 2);
    EXPECT_EQ(BinToDec("0111111111111111"), 32767);
    EXPECT_EQ(BinToDec("3000000000000000"), 0);
    EXPECT_EQ(BinToDec("00000000000000000001"), 1);
}

TEST(Encodings, GetIntegerRoundsHalvesDown)
{
    // Halves go towards minus infinity: 0.5 gives 0, -0.5 gives -1, 2.5 gives 2 and -2.5 gives -3;
    // anything above a half rounds up.
    struct Case { double in, want; } cases[] = {
        {0.5, 0}, {0.6, 1}, {-0.5, -1}, {2.5, 2}, {2.51, 3}, {-2.5, -3}, {-2.4, -2}, {6935.09, 6935},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetInteger(c.in), c.want) << c.in;
    EXPECT_EQ(GetInteger(std::nan("")), 0);
}

TEST(Encodings, RoundHalfEven)
{
    // Halves go to the even neighbour on both sides of zero.
    EXPECT_EQ(roundHalfEven(2.5), 2);
    EXPECT_EQ(roundHalfEven(3.5), 4);
    EXPECT_EQ(roundHalfEven(-2.5), -2);
    EXPECT_EQ(roundHalfEven(-3.5), -4);
    EXPECT_EQ(roundHalfEven(2.6), 3);
}
