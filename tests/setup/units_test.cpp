/*
 * Checks how the bore choice and the chosen display units convert between stored values,
 * controller counts and shown text. Bore_Select fills DistancePerCount, the bore caption and, in
 * the Rotary edition, the loads from BoreIndex, and it may reset units that were chosen before it
 * runs. toShown with formatUnitValue then gives the displayed figure, while distanceToCounts,
 * speedToCounts and countsToShownDistance convert to and from counts. Exact single-precision
 * scales and the format-string rules are pinned down separately.
 */
#include "setup/settings.h"
#include "link/prompter.h"
#include "link/encodings.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

using namespace kelvanta;

namespace {
// Builds settings with time unit 1 and the given bore already applied, so each test starts from a
// known counts-per-distance figure; the prompter collects whatever Bore_Select reports.
Settings linearWithBore(int bore, ScriptedPrompter& p)
{
    Settings s;
    s.chooseTimeUnit(1);
    s.BoreIndex = static_cast<qint16>(bore);
    Bore_Select(s, p, "Kelvan.ini");
    return s;
}
}  // namespace

TEST(Units, BoreSetsDistancePerCount)
{
    ScriptedPrompter p;
    Settings s = linearWithBore(0, p);
    EXPECT_NEAR(s.DistancePerCount, 0.001441941937, 1e-10);
    // Bore 0 gives about 693.509 counts per stored distance unit, the inverse of the figure above.
    EXPECT_NEAR(1 / s.DistancePerCount, 693.509, 1e-3);
    EXPECT_EQ(s.boreCaption(), "1 in.");

    s.chooseDistanceUnit(1);
    s.chooseSpeedUnit(7);  // mm/min, as a setup file might choose
    s.BoreIndex = 1;
    // A new bore, chosen after distance unit 1 and speed unit 7, reports UnitsReset and moves the
    // speed unit from mm/min to mm/sec.
    EXPECT_EQ(Bore_Select(s, p, "Kelvan.ini"), BoreSelectResult::UnitsReset);
    EXPECT_NEAR(s.DistancePerCount, 0.001922077960, 1e-10);
    EXPECT_EQ(s.SpeedUnit.name, "mm/sec");
    EXPECT_EQ(s.boreCaption(), "1.5 in.");

    s.chooseSpeedUnit(7);
    // With the bore unchanged, the same speed choice is applied and kept.
    EXPECT_EQ(Bore_Select(s, p, "Kelvan.ini"), BoreSelectResult::Applied);
    EXPECT_EQ(s.SpeedUnit.name, "mm/min") << "the same bore again re-chooses nothing";
}

TEST(Units, RotaryIniFileEndsTheProgram)
{
    ScriptedPrompter p;
    Settings s;
    // In the Linear edition an index of 99 is reported as a rotary INI file, through one critical
    // message.
    s.BoreIndex = 99;
    EXPECT_EQ(Bore_Select(s, p, "/home/u/.config/Kelvanta/Kelvan.ini"), BoreSelectResult::RotaryIniFile);
    ASSERT_EQ(p.messages.size(), 1);
    EXPECT_EQ(p.messages[0].icon, Icon::Critical);
    EXPECT_TRUE(p.messages[0].text.startsWith("The INI file being read is for the Kelvanta Rotary software.\r\n"));
}

TEST(Units, ConversionsGiveTheFigures)
{
    ScriptedPrompter p;
    Settings s = linearWithBore(0, p);
    s.chooseDistanceUnit(1);
    EXPECT_EQ(formatUnitValue(Settings::toShown(10, s.SpeedUnit), s.SpeedUnit.format), "254.0");
    EXPECT_EQ(formatUnitValue(Settings::toShown(10, s.DistanceUnit), s.DistanceUnit.format), "254.0");
    // Counts come from the stored value, not the shown one: 10 × 693.509 gives 6935.09, which
    // GetInteger turns into 6935, while 6935.09 counts show again as 254.0 in distance unit 1.
    EXPECT_NEAR(s.distanceToCounts(10), 6935.09, 0.01);
    EXPECT_EQ(GetInteger(s.distanceToCounts(10)), 6935);
    EXPECT_NEAR(s.countsToShownDistance(6935.09), 254.0, 1e-3);

    const float speed = 10;
    s.chooseDistanceUnit(0);
    EXPECT_EQ(formatUnitValue(Settings::toShown(speed, s.SpeedUnit), s.SpeedUnit.format), "10.0");
    EXPECT_EQ(speed, 10.0f) << "showing never changes the stored value";

    Settings big = linearWithBore(1, p);
    // Bore 1 gives about 520.27 counts per unit, so a speed of 10 is about 5202.7 counts.
    EXPECT_NEAR(big.distanceToCounts(1), 520.270, 1e-3);
    EXPECT_NEAR(big.speedToCounts(10), 5202.70, 1e-2);
}

TEST(Units, PerMinuteScalesAreTheGivenSinglePrecisionValues)
{
    const auto& speeds = speedUnits(Edition::Linear);
    // The floats are compared exactly on purpose: the minute-based scales are stored as these
    // single-precision values, so 59.999996f must not equal 60.
    EXPECT_EQ(speeds[5].scale, 59.999996f);
    EXPECT_NE(speeds[5].scale, 60.0f);
    EXPECT_EQ(speeds[7].scale, 1523.9999f);
    EXPECT_EQ(speeds[7].name, std::string("mm/min"));
}

TEST(Units, FormatsAndDecimalPlaces)
{
    // The cases trace the format rules: # digits drop trailing zeros, a leading '.' drops the
    // integer zero, "0" rounds 1523.9999 to 1524, and -0.001 shows as 0.0 with no minus sign.
    struct Case { double v; const char* fmt; const char* want; } cases[] = {
        {10, "0.0#", "10.0"},  {10.25, "0.0#", "10.25"}, {0.5, "0.0##", "0.5"}, {1523.9999, "0", "1524"},
        {1.88, "0.0##", "1.88"}, {0.0394, ".00", ".04"},  {254, "0.0", "254.0"}, {-0.001, "0.0", "0.0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatUnitValue(c.v, c.fmt), c.want) << c.v << " " << c.fmt;
    EXPECT_EQ(decimalPlaces("0.0#"), 2);
    // A format with no decimal point still counts as one decimal place.
    EXPECT_EQ(decimalPlaces("0"), 1);
    EXPECT_EQ(decimalPlaces("0.0##"), 3);
}

TEST(Units, RotaryEdition)
{
    ScriptedPrompter p;
    Settings s;
    s.edition = Edition::Rotary;
    s.BoreIndex = 2;
    // In the Rotary edition, bore index 2 fills the bore size and both load ratings, and one count
    // is 0.087890625 units, so 1024 counts make 90.
    Bore_Select(s, p, "KelvanR.ini");
    EXPECT_EQ(s.BoreSize, 32);
    EXPECT_EQ(s.AxialLoad, 182);
    EXPECT_EQ(s.RadialLoad, 640);
    EXPECT_DOUBLE_EQ(s.DistancePerCount, 0.087890625);
    s.chooseDistanceUnit(0);
    s.chooseSpeedUnit(0);
    EXPECT_EQ(s.DistanceUnit.name, "deg");
    // 1024 counts are a quarter turn: 90 degrees shown, 1024 counts sent.
    EXPECT_NEAR(s.countsToShownDistance(1024), 90.0, 1e-4);
    EXPECT_EQ(s.distanceToCounts(1024), 1024);
    // 90 deg/sec is 1024 counts per second.
    EXPECT_NEAR(s.speedToCounts(90), 1024, 1e-6);
    s.chooseDistanceUnit(1);
    // Distance unit 1 shows 2048 counts, which is 180 degrees, as about 3.14159.
    EXPECT_NEAR(s.countsToShownDistance(2048), 3.14159, 1e-4);
}
