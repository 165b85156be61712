// The editors' computations that need no window: bit strings and sentences of conditions,
// comparison strings, gains, the move checks, and the controller replies of the variables and
// teach windows.
#include "editors/editorlogic.h"
#include "link/prompter.h"

#include <gtest/gtest.h>

using namespace kelvanta;

namespace {

// Builds a choice with the given code and the listed boxes ticked. Box numbers start at 1, so box
// n sets ticked[n - 1], and each number must be at least 1.
ConditionChoice ticked(const QString& code, std::initializer_list<int> numbers)
{
    ConditionChoice c;
    c.code = code;
    for (int n : numbers)
        c.ticked[n - 1] = true;
    return c;
}

}  // namespace

namespace {
// Settings of an edition with the speed unit named.
kelvanta::Settings unitSettings(kelvanta::Edition edition, const char* speedUnit)
{
    // Bore_Select runs first, with a ScriptedPrompter and an empty QString. Then distance unit 0
    // is fixed, and the speed unit is picked by matching its name in the edition's list. A name
    // not in the list leaves the speed unit as the earlier steps left it.
    kelvanta::Settings s;
    s.edition = edition;
    kelvanta::ScriptedPrompter quiet;
    kelvanta::Bore_Select(s, quiet, QString());
    s.chooseDistanceUnit(0);
    const auto& list = kelvanta::speedUnits(edition);
    for (int i = 0; i < list.size(); ++i)
        if (QLatin1String(list[i].name) == QLatin1String(speedUnit))
            s.chooseSpeedUnit(i);
    return s;
}
}  // namespace

// In the case table, input code A with boxes 1 and 3 ticked gives 00000101, so box 1 is the
// rightmost character. The shown form puts x where a box is unticked. The C and 8 output rows have
// four characters, so outputs are four boxes wide and inputs eight.
TEST(ConditionBits, InputsAndOutputsFollowTheirCodes)
{
    struct Case {
        ConditionSide side;
        QString code;
        std::initializer_list<int> boxes;
        const char* bits;
        const char* shown;
    };
    const Case cases[] = {
        {ConditionSide::Inputs, "A", {1, 3}, "00000101", "xxxxx1x1"},
        {ConditionSide::Inputs, "C", {7}, "01000000", "x1xxxxxx"},
        // BYTE: a ticked input (circuit closed) is 0; the first character is always 0.
        {ConditionSide::Inputs, "8", {1, 3}, "01111010", "01111010"},
        {ConditionSide::Outputs, "C", {1, 3}, "0101", "x1x1"},
        {ConditionSide::Outputs, "8", {4}, "1000", "1000"},
    };
    // Each case is checked both ways. The choice goes to a bit string and then to its shown form,
    // and loading the bit string back must give the same ticks and write the same value again. So
    // loadCondition and conditionOutput must stay the inverse of bitString.
    for (const Case& c : cases) {
        const ConditionChoice choice = ticked(c.code, c.boxes);
        const QString bits = bitString(c.side, choice);
        EXPECT_EQ(bits, c.bits) << c.bits;
        EXPECT_EQ(shownBits(bits, c.code), c.shown);
        // Loading the bit string gives the boxes back.
        const ConditionChoice back = loadCondition(c.side, c.code, LineValue(bits));
        EXPECT_EQ(back.ticked, choice.ticked) << c.bits;
        EXPECT_EQ(conditionOutput(c.side, back), LineValue(bits));
    }
    // Code 0 is the single-box form: the value 3 is kept as a box number, not as bits, and is
    // written back as the number 3.
    const ConditionChoice single = loadCondition(ConditionSide::Inputs, "0", LineValue(3));
    EXPECT_EQ(single.single, 3);
    EXPECT_EQ(conditionOutput(ConditionSide::Inputs, single), LineValue(3));
    EXPECT_EQ(loadCondition(ConditionSide::Outputs, "1", LineValue(9)).single, -1);  // no output 9
    // A code of -1 loads as an empty code rather than as a condition.
    EXPECT_TRUE(loadCondition(ConditionSide::Inputs, "-1", LineValue(-1)).code.isEmpty());
}

TEST(ConditionSentences, EachEditorSaysWhatTheLineDoes)
{
    // Each phrase wraps the shown bits, or the named single box, in its own sentence. Code A shows
    // its bits with x for unticked boxes, while BYTE (code 8) shows all eight as given. For the
    // single code 1, a mask of zeros reads Open.
    EXPECT_EQ(conditionSentence(ConditionPhrase::Wait, "A", "1", "00000101"),
              "Wait for input bits xxxxx1x1 to go Closed");
    EXPECT_EQ(conditionSentence(ConditionPhrase::Pause, "1", "Door", "00000000"), "Pause for Input Door to go Open");
    EXPECT_EQ(conditionSentence(ConditionPhrase::Feed, "8", "1", "01111010"), "Move until input BYTE 01111010");
    EXPECT_EQ(conditionSentence(ConditionPhrase::Branch, "0", "2", "", "7"), "If 2 is Closed, go to line 7");
    EXPECT_EQ(conditionSentence(ConditionPhrase::Branch, "C", "", "00000011", "4"),
              "If input bits xxxxxx11 are Open, go to line 4");
    EXPECT_EQ(conditionSentence(ConditionPhrase::SetOutput, "C", "", "0101"), "Set output bits x1x1 high");
    EXPECT_EQ(conditionSentence(ConditionPhrase::SetOutput, "0", "Valve", ""), "Set Output Valve low");
    // Without a code no sentence is built, whatever the other arguments hold.
    EXPECT_TRUE(conditionSentence(ConditionPhrase::Wait, "", "1", "").isEmpty());
}

TEST(Comparison, StringCarriesTargetKindOperatorAndTarget)
{
    // The last eight characters hold the target in binary, 5 as 00000101 and 3 as 00000011. The
    // first argument and the operator change only the leading eight.
    EXPECT_EQ(comparisonString(false, 1, 5), "0000001000000101");  // ">=" to line 5
    EXPECT_EQ(comparisonString(true, 5, 3), "0001011000000011");   // "<>" to program 3
    // Every operator from 0 to 5 must read back from the string it was written into.
    for (int op = 0; op < 6; ++op)
        EXPECT_EQ(comparisonOperatorIndex(comparisonString(false, op, 9)), op);
    // A string that carries only a target, with no operator bits set, reads as -1.
    EXPECT_EQ(comparisonOperatorIndex("0000000000000101"), -1);
}

TEST(SmallEditors, GainsTorqueAndHoming)
{
    // Each gain packs as two hex digits: 100 is 64, 10 is 0A, 5 is 05 and 80 is 50. servoGains
    // reverses this, and text it cannot read gives four zeros.
    EXPECT_EQ(servoData({100, 10, 5, 80}), "640A0550");
    EXPECT_EQ(servoGains("640A0550"), (std::array<int, 4>{100, 10, 5, 80}));
    EXPECT_EQ(servoGains("zz"), (std::array<int, 4>{0, 0, 0, 0}));
    // Torque is stored at 1.08 units per percent, so 54 units reads as 50 percent.
    EXPECT_DOUBLE_EQ(torquePercent(54), 50);
    EXPECT_DOUBLE_EQ(brakeForce(50, 1.0, 1), 50);
    // The homing limit is 12.1 in/sec in every speed unit; a shaft's 720 deg/sec.
    const Settings in = unitSettings(Edition::Linear, "in/sec"), mm = unitSettings(Edition::Linear, "mm/sec");
    // The limit is compared in the chosen unit. In mm/sec, 304.8 passes and 310 fails, and the
    // message rounds the shown limit to 305.
    EXPECT_FALSE(homingSpeedTooHigh(12.1, in));
    EXPECT_TRUE(homingSpeedTooHigh(12.2, in));
    EXPECT_FALSE(homingSpeedTooHigh(304.8, mm));
    EXPECT_TRUE(homingSpeedTooHigh(310, mm));
    EXPECT_EQ(homingLimitMessage(mm), "Speed cannot be greater than 305 mm/sec");
    // For a shaft, 720 deg/sec equals 12.566 rad/sec (4π) and 43200 deg/min. So each unit's pair
    // of speeds sits just either side of the same limit.
    const Settings degrees = unitSettings(Edition::Rotary, "deg/sec");
    const Settings radians = unitSettings(Edition::Rotary, "rad/sec");
    const Settings perMinute = unitSettings(Edition::Rotary, "deg/min");
    EXPECT_FALSE(homingSpeedTooHigh(720, degrees));
    EXPECT_TRUE(homingSpeedTooHigh(5000, degrees));
    EXPECT_TRUE(homingSpeedTooHigh(721, degrees));
    EXPECT_FALSE(homingSpeedTooHigh(12.566, radians));
    EXPECT_TRUE(homingSpeedTooHigh(12.6, radians));
    EXPECT_FALSE(homingSpeedTooHigh(43200, perMinute));
    EXPECT_TRUE(homingSpeedTooHigh(43300, perMinute));
    EXPECT_DOUBLE_EQ(homingLimitShown(degrees), 720);
    EXPECT_EQ(homingLimitMessage(degrees), "Speed cannot be greater than 720 deg/sec");
    // These two halves go in opposite directions, 2.345 down and 2.355 up. Any change to how
    // roundTo treats a half at the last kept digit fails here.
    EXPECT_DOUBLE_EQ(roundTo(2.345, 2), 2.34);
    EXPECT_DOUBLE_EQ(roundTo(2.355, 2), 2.36);
}

TEST(MoveChecks, RunInOrderWithTheirMessages)
{
    const Settings in = unitSettings(Edition::Linear, "in/sec"), mm = unitSettings(Edition::Linear, "mm/sec");
    // The quantities form a valid incremental move except for a zero distance, so each check can
    // be switched on in turn.
    MoveQuantities q;
    q.incremental = true;
    q.speed.shown = 10;
    q.accel.shown = 100;
    q.decel.shown = 100;
    q.distance.shown = 0;
    // The distance check comes first: with distance 0 its message wins, even though speed,
    // acceleration and deceleration are valid.
    EXPECT_EQ(checkMove(q, in)->text, "Distance in an Incremental move has to be greater than zero.");
    q.distance.byVariable = true;  // by variable: not tested
    EXPECT_FALSE(checkMove(q, in));
    // Distance goes back to an entered 2. The speed limit of 100 in/sec is inclusive, so 100
    // passes and 100.5 fails.
    q.distance = {2, false, {}};
    q.speed.shown = 100;
    EXPECT_FALSE(checkMove(q, in));  // exactly 100 passes
    q.speed.shown = 100.5;
    EXPECT_EQ(checkMove(q, in)->text, "Speed cannot be greater than 100 in/sec");
    // The speed limit is converted to the chosen unit: 100 in/sec is 2540 mm/sec. So 100.5 mm/sec
    // passes, and 2600 fails with the converted figure in its message.
    EXPECT_FALSE(checkMove(q, mm));  // 100.5 mm/s is well below 100 in/s
    q.speed.shown = 2600;
    EXPECT_EQ(checkMove(q, mm)->text, "Speed cannot be greater than 2540 mm/sec");
    q.speed.shown = 10;
    // With a second output, its trigger distance may equal the first but may not be smaller. That
    // message comes without the exclamation flag.
    q.secondOutput = true;
    q.after1 = 2;
    q.after2 = 2;
    EXPECT_FALSE(checkMove(q, in));  // equal triggers pass
    q.after2 = 1;
    const auto p = checkMove(q, in);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->text, "Distance for second output trigger must be greater than the first");
    EXPECT_FALSE(p->exclamation);
}

TEST(ControllerReplies, VariableAndPositionReplies)
{
    // The text after the VA field gives the name before = and the value after it, read as 32-bit
    // hex. So 0000000A is 10, and FFFFFFFF reads as -1 by two's complement.
    const VariableReading named = readVariableReply("VA=800C   Count1=0000000A");
    EXPECT_EQ(named.name, "Count1");
    EXPECT_TRUE(named.hasValue);
    EXPECT_DOUBLE_EQ(named.value, 10);
    EXPECT_DOUBLE_EQ(readVariableReply("VA=800C   =FFFFFFFF").value, -1);
    EXPECT_TRUE(readVariableReply("VA=800C   =FFFFFFFF").name.isEmpty());
    // No "=": no name and no value.
    const VariableReading odd = readVariableReply("VA=800C   Count1");
    EXPECT_TRUE(odd.name.isEmpty());
    EXPECT_FALSE(odd.hasValue);
    EXPECT_FALSE(readVariableReply("").hasValue);

    // The AP field is read as 32-bit two's-complement hex: FFFFFF9C is -100 and 00000400 is 1024.
    // A four-digit field, or a reply with no AP field, gives no value.
    EXPECT_EQ(readPositionReply("CP=00000000   AP=FFFFFF9C"), -100);
    EXPECT_EQ(readPositionReply("CP=00000010   AP=00000400"), 1024);
    EXPECT_FALSE(readPositionReply("CP=00000000   AP=FFFF"));
    EXPECT_FALSE(readPositionReply("?"));
}
