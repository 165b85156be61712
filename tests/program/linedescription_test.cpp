/*
 * Checks the sentence GetLineDescription gives each program row under different unit settings, and
 * the picture GetLineIconIndex picks for it. settingsIn builds Settings for inches, millimetres,
 * seconds or the rotary edition, and each case compares one row's sentence under them. The
 * variable-name table is global, so the fixture restores it before and after every test and blanks
 * slot 5 so that one variable shows its key. Further tests cover the note added to input bit
 * patterns, that unit changes alter only the text, renamed variables, the source-up-to-date flag
 * that describing clears, and how the icon table is numbered and named.
 */
#include "program/linedescription.h"
#include "link/variablenames.h"
#include "program/sourceuptodate.h"
#include "setup/settings.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

using namespace kelvanta;

namespace {

// Seconds keeps distances in inches and changes only the time unit. Inches and Millimetres keep
// time in milliseconds.
enum class Units { Inches, Millimetres, Seconds, Degrees };

// The running tool's settings for a 1-inch bore (or the rotary edition) in the chosen units.
Settings settingsIn(Units units)
{
    Settings s;
    if (units == Units::Degrees) {
        // Rotary rows give distance in counts: with 4096 counts per turn, 1024 counts is 1024 ×
        // 360 / 4096 = 90 degrees, as the FL, FP and DP rotary cases expect.
        s.edition = Edition::Rotary;
        s.DistancePerCount = 360.0 / 4096;
        s.chooseDistanceUnit(0);
        s.chooseSpeedUnit(0);
        s.chooseTimeUnit(0);
        return s;
    }
    // With this scale the SC cases turn 694 counts into a distance: 694 × 0.001441941937 ≈ 1.0007
    // in, shown as 1. In millimetres it is 25.42 mm.
    s.DistancePerCount = 0.001441941937;
    // Unit choice 1 is millimetres for distance and seconds for time; 0 is inches and
    // milliseconds, as the Units mapping here uses them.
    s.chooseDistanceUnit(units == Units::Millimetres ? 1 : 0);
    s.chooseTimeUnit(units == Units::Seconds ? 1 : 0);
    return s;
}

struct Case {
    const char* what;
    Units units;
    ProgramLine line;
    const char* sentence;
};

// The leading spaces are part of the expected text, since the note is compared as an exact suffix.
const char* const Note = "           Note: 0 is Circuit Closed and 1 is Circuit Open";

std::string withNote(const char* text) { return std::string(text) + Note; }

// VariableNames is shared by all tests, so SetUp and TearDown both restore the defaults; without
// this a rename such as "Fast" would leak into later tests.
struct LineDescriptionTest : ::testing::Test {
    void SetUp() override
    {
        InitVariableNames();
        // The cases show slot n holding key 8000h + n: 8000h is Dist1 and 8003h is Speed1. A 9xxxh
        // key in SC uses the same slot, so both 8005h and 9005h show as 8005h.
        VariableNames()[5] = QString();  // a variable without a name shows its key
    }
    void TearDown() override { InitVariableNames(); }
};

}  // namespace

TEST_F(LineDescriptionTest, EveryCommandInEveryUnitAndEdition)
{
    using U = Units;
    // Worked conversions: 1 in is 25.4 mm and 10 in/sec is 254.0 mm/sec, while WT 1500 reads 1.5
    // sec under Seconds. MG keeps the first 15 characters and adds "...", even for short text. In
    // SS each pair of hex digits is one gain, so 0A is 10 and 1E is 30. CO, AU, EN and an SV
    // source the code does not know give only a single space. A key outside the name table shows
    // the key itself.
    const Case cases[] = {
        // Incremental moves.
        {"FL in", U::Inches, {.command = "FL", .Data = 1.0, .Setting = "0", .Speed = 10.0}, " Move actuator 1 in  at 10.0 in/sec forward"},
        {"FL mm", U::Millimetres, {.command = "FL", .Data = 1.0, .Setting = "0", .Speed = 10.0}, " Move actuator 25.4 mm  at 254.0 mm/sec forward"},
        {"FL back in", U::Inches, {.command = "FL", .Data = -2.5, .Setting = "0", .Speed = 10.0}, " Move actuator 2.5 in  at 10.0 in/sec backward"},
        {"FL back mm", U::Millimetres, {.command = "FL", .Data = -2.5, .Setting = "0", .Speed = 0.5}, " Move actuator 63.5 mm  at 12.7 mm/sec backward"},
        {"FL rotary", U::Degrees, {.command = "FL", .Data = 1024.0, .Setting = "0", .Speed = 10.0}, " Move shaft 90 deg  at 10.0 deg/sec CW"},
        {"FL rotary back", U::Degrees, {.command = "FL", .Data = -512.0, .Setting = "0", .Speed = 10.0}, " Move shaft 45 deg  at 10.0 deg/sec CCW"},
        {"FL variables", U::Inches, {.command = "FL", .Data = "\\8000h", .Setting = "0", .Speed = "\\8003h"}, " Move actuator Dist1 Speed1 forward"},
        {"FL output in", U::Inches, {.command = "FL", .Data = 1.0, .Setting = "1", .Speed = 10.0, .condition = "8", .Output = "0101", .Setting2 = 0}, " Move 1 in  forward & set Output 0101 True"},
        {"FL output mm", U::Millimetres, {.command = "FL", .Data = -1.0, .Setting = "1", .Speed = 10.0, .condition = "A", .Output = "0011", .Setting2 = 0}, " Move 25.4 mm  backward & set Output byte 0011 Low"},
        {"FL second output only", U::Inches, {.command = "FL", .Data = 1.0, .Setting = "1", .condition = "C", .Output = "1000", .Setting2 = 1, .Condition2 = "C", .Output2 = "0001"}, " Move 1 in  forward & set Output byte 1000 High & byte 0001 High"},
        {"FL unknown output code", U::Inches, {.command = "FL", .Data = 1.0, .Setting = "1", .condition = "", .Output = "", .Setting2 = 0}, " Move 1 in  forwardUnknown command"},
        // Absolute moves.
        {"FP in", U::Inches, {.command = "FP", .Data = 5.0, .Setting = "0", .Speed = 10.0}, " Move actuator to absolute position  5.0 in at 10.0 in/sec"},
        {"FP mm", U::Millimetres, {.command = "FP", .Data = 5.0, .Setting = "0", .Speed = 10.0}, " Move actuator to absolute position  127.0 mm at 254.0 mm/sec"},
        {"FP rotary", U::Degrees, {.command = "FP", .Data = 2048.0, .Setting = "0", .Speed = 20.0}, " Move shaft to absolute position  180.0 deg at 20.0 deg/sec"},
        {"FP variables", U::Inches, {.command = "FP", .Data = "\\8000h", .Setting = "0", .Speed = "\\8005h"}, " Move actuator to absolute position Dist1 at 8005h"},
        {"FP outputs in", U::Inches, {.command = "FP", .Data = 5.0, .Setting = "1", .Speed = 10.0, .condition = "1", .Output = "2", .Setting2 = 1, .Condition2 = "0", .Output2 = "3"}, " Move to position  5.0 in & set 2 High & 3 Low"},
        {"FP outputs mm", U::Millimetres, {.command = "FP", .Data = 0.5, .Setting = "1", .Speed = 10.0, .condition = "0", .Output = "4", .Setting2 = 0, .Condition2 = "1", .Output2 = "3"}, " Move to position  12.7 mm & set 4 Low"},
        // Homing, torque, waits.
        {"HM in", U::Inches, {.command = "HM", .Setting = "0", .Speed = 12.0}, " Move to Home Position backward at 12.0 in/sec"},
        {"HM mm", U::Millimetres, {.command = "HM", .Setting = "1", .Speed = 12.0}, " Move to Home Position forward at 304.8 mm/sec"},
        {"HM rotary", U::Degrees, {.command = "HM", .Setting = "0", .Speed = 12.0}, " Move to Home Position CCW at 12.0 deg/sec"},
        {"HM no direction", U::Inches, {.command = "HM", .Setting = "-1", .Speed = 2.5}, " Move to Home Position  at 2.5 in/sec"},
        {"HT", U::Millimetres, {.command = "HT", .Data = 54}, " Set Holding Torque at 50%"},
        {"WT msec", U::Inches, {.command = "WT", .Data = 500}, " Wait for 500 msec"},
        {"WT sec", U::Seconds, {.command = "WT", .Data = 1500}, " Wait for 1.5 sec"},
        {"WT variable", U::Inches, {.command = "WT", .Data = "\\8006h"}, " Wait for Accel1"},
        {"WI closed", U::Inches, {.command = "WI", .condition = "0", .Output = 3}, " Wait for 3 Closed"},
        {"WI open", U::Millimetres, {.command = "WI", .condition = "1", .Output = 3}, " Wait for 3 Open"},
        {"WI byte A", U::Inches, {.command = "WI", .condition = "A", .Output = "01010101"}, " Wait for Input byte 01010101 Closed"},
        {"WI byte C", U::Inches, {.command = "WI", .condition = "C", .Output = "01010101"}, " Wait for Input byte 01010101 Open"},
        {"WI unknown code", U::Inches, {.command = "WI", .condition = "7", .Output = 3}, " Unknown command"},
        {"PI off", U::Inches, {.command = "PI", .condition = "0", .Output = 0}, " Pause on Input disabled"},
        {"PI open", U::Inches, {.command = "PI", .condition = "1", .Output = 2}, " Pause for 2 Open"},
        {"PI byte C", U::Inches, {.command = "PI", .condition = "C", .Output = "00000011"}, " Pause for Input byte 00000011 Open"},
        {"SO high", U::Inches, {.command = "SO", .condition = "1", .Output = 1}, " Set 1 High"},
        {"SO low", U::Inches, {.command = "SO", .condition = "0", .Output = 4}, " Set 4 Low"},
        {"SO pattern", U::Inches, {.command = "SO", .condition = "8", .Output = "0110"}, " Set Output 0110 True"},
        {"SO byte", U::Inches, {.command = "SO", .condition = "C", .Output = "0011"}, " Set Output byte 0011 High"},
        // Jumps.
        {"GT line", U::Inches, {.command = "GT", .LineNum = "3", .condition = "", .Condition2 = ""}, " Go To Line 3"},
        {"GT program", U::Inches, {.command = "GT", .LineNum = 5, .Condition2 = "Goto", .JumpProgram = true}, " Go To Program 5"},
        {"GT call", U::Inches, {.command = "GT", .LineNum = 5, .Condition2 = "Call", .JumpProgram = true}, " Call Program 5"},
        {"GT compare line", U::Inches, {.command = "GT", .Setting = "8000h", .LineNum = "5", .condition = "0000001000000101", .Condition2 = "", .VariableUsed = "8001h"}, " If Dist1 >= Dist2 Go To Line 5"},
        {"GT compare call", U::Inches, {.command = "GT", .Setting = "8005h", .LineNum = 3, .condition = "0001011000000011", .Condition2 = "Call", .JumpProgram = true, .VariableUsed = "8001h"}, " If 8005h <> Dist2 Call Program 3"},
        {"GT compare program", U::Inches, {.command = "GT", .Setting = "8000h", .LineNum = 3, .condition = "0001001100000011", .Condition2 = "Goto", .JumpProgram = true, .VariableUsed = "8002h"}, " If Dist1 = Dist3 Go To Program 3"},
        {"FI line", U::Inches, {.command = "FI", .LineNum = 1, .condition = "0", .Output = 2, .Condition2 = ""}, " If Input 2 Closed, Go To Line 1"},
        {"FI program", U::Inches, {.command = "FI", .LineNum = "7", .condition = "1", .Output = 6, .Condition2 = "Goto", .JumpProgram = true}, " If Input 6 Open, Go To Program 7"},
        {"FI byte A", U::Inches, {.command = "FI", .LineNum = 2, .condition = "A", .Output = "00000001"}, " If Input byte 00000001 Closed, Go To Line 2"},
        // Loops and the rest.
        {"RP", U::Inches, {.command = "RP", .Data = "3"}, " Repeat 3"},
        {"RP variable", U::Inches, {.command = "RP", .Data = "\\800Ch"}, " Repeat Count1"},
        {"RE loop", U::Inches, {.command = "RE", .Data = 0}, " End Repeat"},
        {"RE subroutine loaded", U::Inches, {.command = "RE", .Data = "54"}, " End Subroutine"},
        {"NO", U::Inches, {.command = "NO", .Data = "hello"}, " hello"},
        {"DP in", U::Inches, {.command = "DP", .Data = 1.0}, " Define current position as 1.0 in"},
        {"DP mm", U::Millimetres, {.command = "DP", .Data = 1.0}, " Define current position as 25.4 mm"},
        {"DP rotary", U::Degrees, {.command = "DP", .Data = 1024.0}, " Define current position as 90.0 deg"},
        {"ST", U::Inches, {.command = "ST"}, " Stop"},
        {"FS in", U::Inches, {.command = "FS", .Data = 1, .Setting = "1", .LineNum = 0, .Speed = 5.0, .condition = "1", .Output = 4}, " Feed to Sensor 4 Open Forward"},
        {"FS closed back", U::Millimetres, {.command = "FS", .Data = 0, .Setting = "1", .LineNum = 1, .Speed = 5.0, .condition = "0", .Output = 2}, " Feed to Sensor 2 Closed Backward"},
        {"FS rotary", U::Degrees, {.command = "FS", .Data = 1, .Setting = "1", .condition = "C", .Output = "00000100"}, " Feed to Sensor Input byte 00000100 Open CW"},
        {"PR in", U::Inches, {.command = "PR", .Data = 0.01}, " Position Repeatability 0.01 in"},
        {"PR mm", U::Millimetres, {.command = "PR", .Data = 0.01}, " Position Repeatability 0.25 mm"},
        {"MG no variable", U::Inches, {.command = "MG", .Data = "Hello", .Setting = "0", .VariableUsed = "-1"}, " Message (Hello...) No Variable"},
        {"MG long", U::Inches, {.command = "MG", .Data = "Please enter the part count", .Setting = "1", .VariableUsed = "800Fh"}, " Message (Please enter th...) Variable Var16"},
        {"OM servo", U::Inches, {.command = "OM", .Data = 54, .LineNum = 0, .Speed = 0}, " Servo Mode Brake at 50%"},
        {"OM thrust forward", U::Inches, {.command = "OM", .Data = 54, .LineNum = 1, .Speed = 1}, " Thrust Mode Brake at 50% Forwards"},
        {"OM thrust backward", U::Millimetres, {.command = "OM", .Data = 81.0, .LineNum = 1, .Speed = 0}, " Thrust Mode Brake at 75% Backwards"},
        {"OM thrust rotary", U::Degrees, {.command = "OM", .Data = 54, .LineNum = 1, .Speed = 1}, " Thrust Mode Brake at 50% CW"},
        {"SC plain", U::Millimetres, {.command = "SC", .Data = 12.5, .Setting = "0", .VariableUsed = "\\8002h"}, " Set Variable Dist3 to 12.5"},
        {"SC distance in", U::Inches, {.command = "SC", .Data = 694, .Setting = "1", .VariableUsed = "\\9000h"}, " Set Variable Dist1 to 1"},
        {"SC distance mm", U::Millimetres, {.command = "SC", .Data = 694, .Setting = "1", .VariableUsed = "\\9000h"}, " Set Variable Dist1 to 25.42"},
        {"SC distance rotary", U::Degrees, {.command = "SC", .Data = 1024, .Setting = "1", .VariableUsed = "\\9000h"}, " Set Variable Dist1 to 90"},
        {"SC unnamed distance", U::Inches, {.command = "SC", .Data = 0, .Setting = "1", .VariableUsed = "\\9005h"}, " Set Variable 8005h to 0"},
        {"SV encoder", U::Inches, {.command = "SV", .Data = 0, .Setting = "1", .VariableUsed = "\\8000h"}, " Set Dist1 to Current Encoder Position"},
        {"SV commanded position", U::Inches, {.command = "SV", .Data = 2, .VariableUsed = "\\8000h"}, " Set Dist1 to Commanded Position"},
        {"SV commanded speed", U::Inches, {.command = "SV", .Data = 4, .VariableUsed = "\\8003h"}, " Set Speed1 to Commanded Speed"},
        {"SV maximum speed", U::Inches, {.command = "SV", .Data = 6, .VariableUsed = "\\8003h"}, " Set Speed1 to Maximum Speed from Previous Move"},
        {"SV move time", U::Inches, {.command = "SV", .Data = "80", .VariableUsed = "\\8010h"}, " Set Var17 to Move Time"},
        {"SV unknown source", U::Inches, {.command = "SV", .Data = 7, .VariableUsed = "\\8000h"}, " "},
        {"SS", U::Inches, {.command = "SS", .Data = "0A021E04"}, " Set Servo Gains to KP= 10 KI= 2 KV= 30 KT= 4"},
        {"SL on", U::Inches, {.command = "SL", .Data = 1}, " Enable Software Limits"},
        {"SL off", U::Inches, {.command = "SL", .Data = 0}, " Disable Software Limits"},
        {"CO", U::Inches, {.command = "CO", .Data = 0}, " "},
        {"AU", U::Inches, {.command = "AU"}, " "},
        {"EN", U::Inches, {.command = "EN", .Data = 0}, " "},
        {"??", U::Inches, {.command = "??"}, " This line contains invalid or unknown data !"},
        {"unknown", U::Inches, {.command = "ZZ"}, " Unknown command !"},
        {"variable outside the table", U::Inches, {.command = "WT", .Data = "\\80FFh"}, " Wait for 80FFh"},
        {"no variable named", U::Inches, {.command = "SV", .Data = 0, .VariableUsed = ""}, " Set  to Current Encoder Position"},
    };
    for (const Case& c : cases) {
        // Names the failing case. Settings are rebuilt for every case, so a unit choice never
        // carries into the next one.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(GetLineDescription(c.line, settingsIn(c.units)), QString::fromUtf8(c.sentence));
    }
}

TEST_F(LineDescriptionTest, BitPatternConditionsEndWithTheNote)
{
    const Settings s = settingsIn(Units::Inches);
    // Condition 8, A or C on an input line ends with the note that 0 means closed. The note is
    // also added for FI, FS and PI.
    EXPECT_EQ(GetLineDescription({.command = "WI", .condition = "8", .Output = "01010101"}, s).toStdString(),
              withNote(" Wait for Input 01010101 True"));
    // A mask of zeros is 0 as a number: a line on selected inputs switches pausing off; a
    // BYTE of zeros is the pattern "every input closed".
    EXPECT_EQ(GetLineDescription({.command = "PI", .condition = "8", .Output = "00000000"}, s).toStdString(),
              withNote(" Pause for Input 00000000 True"));
    EXPECT_EQ(GetLineDescription({.command = "PI", .condition = "A", .Output = "00000000"}, s).toStdString(),
              " Pause on Input disabled");
    // For FI the jump part follows the pattern and comes before the note.
    EXPECT_EQ(GetLineDescription({.command = "FI", .LineNum = 4, .condition = "8", .Output = "11110000",
                                  .Condition2 = "Call", .JumpProgram = true},
                                 s)
                  .toStdString(),
              withNote(" If Input 11110000 True, Call Program 4"));
    EXPECT_EQ(GetLineDescription({.command = "FS", .Data = 0, .condition = "8", .Output = "00001111"}, s).toStdString(),
              withNote(" Feed to Sensor Input 00001111 True Backward"));
    // Outputs never get the note.
    EXPECT_EQ(GetLineDescription({.command = "SO", .condition = "8", .Output = "0110"}, s), " Set Output 0110 True");
}

TEST_F(LineDescriptionTest, SwitchingUnitsChangesTheSentenceNotTheRow)
{
    Settings s = settingsIn(Units::Inches);
    const ProgramLine row{.command = "DP", .Data = 1.0};
    // The copy lets the test show that describing the row under a new unit changed only the
    // sentence, not the row's stored Data.
    const ProgramLine copy = row;
    EXPECT_EQ(GetLineDescription(row, s), " Define current position as 1.0 in");
    s.chooseDistanceUnit(1);
    // The same Data of 1.0 now reads 25.4 mm, because only the distance unit changed in the shared
    // Settings.
    EXPECT_EQ(GetLineDescription(row, s), " Define current position as 25.4 mm");
    EXPECT_EQ(row, copy);
}

TEST_F(LineDescriptionTest, RenamedVariablesShowTheirNewNames)
{
    const Settings s = settingsIn(Units::Inches);
    // Renaming slot 3 changes what 8003h shows in the next sentence, without any change to the
    // row.
    VariableNames()[3] = QStringLiteral("Fast");
    EXPECT_EQ(GetLineDescription({.command = "FL", .Data = "\\8000h", .Setting = "0", .Speed = "\\8003h"}, s),
              " Move actuator Dist1 Fast forward");
}

TEST_F(LineDescriptionTest, BuildingADescriptionMarksTheSourceOutOfDate)
{
    // The flag is set by hand each time so that each call has to clear it. This holds even for CO,
    // whose sentence is just a space.
    SourceUpToDate() = true;
    GetLineDescription({.command = "ST"}, settingsIn(Units::Inches));
    EXPECT_FALSE(SourceUpToDate());
    SourceUpToDate() = true;
    GetLineDescription({.command = "CO"}, settingsIn(Units::Inches));
    EXPECT_FALSE(SourceUpToDate());
}

TEST(LineIconIndex, EveryCommandHasItsPicture)
{
    // Each row is paired with the picture index expected for it and that index's name.
    const struct {
        ProgramLine line;
        int index;
        const char* name;
    } cases[] = {
        {{.command = "CO"}, 1, "blank"},
        {{.command = "FL", .Setting = "0"}, 2, "move"},
        {{.command = "FP", .Setting = "0"}, 2, "move"},
        {{.command = "FL", .Setting = "1"}, 18, "move&output"},
        {{.command = "FP", .Setting = "-1"}, 18, "move&output"},
        {{.command = "HM"}, 3, "home"},
        {{.command = "HT"}, 4, "torque"},
        {{.command = "WT"}, 5, "time"},
        {{.command = "WI"}, 6, "input"},
        {{.command = "SO"}, 7, "output"},
        {{.command = "GT"}, 8, "goto"},
        {{.command = "RP"}, 9, "repeat"},
        {{.command = "RE", .Data = 0}, 10, "end_repeat"},
        {{.command = "RE", .Data = 54}, 16, "stop"},
        {{.command = "RE", .Data = "54"}, 16, "stop"},
        {{.command = "FI"}, 11, "if_goto"},
        {{.command = "DP"}, 12, "position"},
        {{.command = "NO"}, 13, "comment"},
        {{.command = "ST"}, 16, "stop"},
        {{.command = "PR"}, 20, "position_band"},
        {{.command = "PI"}, 21, "pause_input"},
        {{.command = "MG"}, 22, "prompt"},
        {{.command = "FS"}, 23, "feed_sensor"},
        {{.command = "SV"}, 24, "variable"},
        {{.command = "SC"}, 24, "variable"},
        {{.command = "SS"}, 25, "servo_gains"},
        {{.command = "OM"}, 26, "operation_mode"},
        {{.command = "SL"}, 27, "software_limits"},
        {{.command = "AU"}, 17, "unknown"},
        {{.command = "EN"}, 17, "unknown"},
        {{.command = "??"}, 17, "unknown"},
        {{.command = ""}, 17, "unknown"},
        {{.command = "XY"}, 17, "unknown"},
    };
    for (const auto& c : cases) {
        // The Setting is included in the trace because FL and FP appear twice with different
        // Settings.
        SCOPED_TRACE(c.line.command.toStdString() + " " + c.line.Setting.toStdString());
        EXPECT_EQ(GetLineIconIndex(c.line), c.index);
        EXPECT_EQ(lineIconName(c.index), c.name);
    }
}

TEST(LineIconIndex, TheImageListNumbersEveryPictureOnceWithADistinctName)
{
    const auto& icons = lineIcons();
    ASSERT_EQ(icons.size(), LineIconCount);
    QStringList names;
    for (int i = 0; i < icons.size(); ++i) {
        // Pictures are numbered from 1 in table order, so entry i holds index i + 1.
        EXPECT_EQ(icons[i].index, i + 1);
        names << QLatin1String(icons[i].name);
    }
    // After duplicates are removed the count must still be LineIconCount, which proves each name
    // is used only once.
    names.removeDuplicates();
    EXPECT_EQ(names.size(), LineIconCount);
    // Indexes outside the table, here 0 and 28, are named "unknown" rather than failing.
    EXPECT_EQ(lineIconName(0), "unknown");
    EXPECT_EQ(lineIconName(28), "unknown");
}
