#pragma once
// What the command editors compute, apart from their windows: values given by number or by
// variable, the input and output bit strings, the condition sentences the editors show, the
// comparison string of a variable jump, servo gains, torque percentages, and the controller
// replies the variables and teach windows read.

#include "program/programline.h"
#include "setup/settings.h"

#include <QString>
#include <array>
#include <optional>

namespace kelvanta {

// A quantity of a line given by value (in display units) or by a controller variable.
struct ValueOrVariable {
    double shown = 0;      // the value as the window shows it
    bool byVariable = false;
    QString key;           // the variable key (8005h) when byVariable
};

// Reads a line field: a reference gives its key (last five characters), a number its value
// shown in `unit`. A text that is not a number reads as 0.
ValueOrVariable readField(const LineValue& field, const UnitInfo& unit);
// Writes a field back: "\" + key by variable, or the shown value in base units.
LineValue writeField(const ValueOrVariable& v, const UnitInfo& unit);

// Rounds to `decimals` places, a half going to the even digit.
double roundTo(double value, int decimals);
// roundTo, except that a value that is not zero never becomes zero (a small value shown in
// millimetres is kept as it is rather than stored as 0 inches).
double roundKeepingNonZero(double value, int decimals);

// ---- conditions

enum class ConditionSide { Inputs, Outputs };

// The chosen condition of an editor: its code ("" for none), the single input or output
// (-1 for none), and the tick boxes of the multiple tab (index 0 is input or output 1).
struct ConditionChoice {
    QString code;
    int single = -1;
    std::array<bool, 7> ticked{};
};

bool isMultipleCode(const QString& code);  // "8", "A", "C"
bool isSingleCode(const QString& code);    // "0", "1"

// The bit string of the tick boxes. Inputs: 8 characters, "0" first then input 7 .. input 1;
// for "8" a ticked box (circuit closed) is "0", for the others "1". Outputs: 4 characters,
// output 4 .. output 1, "1" for a ticked box.
QString bitString(ConditionSide side, const ConditionChoice& c);
// The bit string as the description shows it: under "A" and "C" every "0" becomes "x".
QString shownBits(const QString& bits, const QString& code);

// The choice a line's condition and Output describe (the editors' loading rule).
ConditionChoice loadCondition(ConditionSide side, const QString& condition, const LineValue& output);
// The Output field of a choice: the number for a single code, else the bit string.
LineValue conditionOutput(ConditionSide side, const ConditionChoice& c);

// The sentence an editor shows under its condition tabs.
enum class ConditionPhrase { Wait, Pause, Feed, Branch, SetOutput };
// name: the chosen input's or output's name; target: the jump target (branch only).
// Returns an empty text when no code is chosen.
QString conditionSentence(ConditionPhrase phrase, const QString& code, const QString& name, const QString& bits,
                          const QString& target = QString());

// ---- jumps

// The operators of a comparison jump, in list order, and their codes.
const std::array<const char*, 6>& comparisonOperators();  // ">", ">=", "=", "<", "<=", "<>"
// The 16-character comparison string: "000", target kind, "0", operator code, 8-bit target.
QString comparisonString(bool programTarget, int operatorIndex, int target);
// The operator index of a comparison string (characters 6 to 8), -1 when none matches.
int comparisonOperatorIndex(const QString& condition);

// ---- small editors

// Servo gains KP, KI, KV, KT from eight hexadecimal digits, and back.
std::array<int, 4> servoGains(const QString& data);
QString servoData(const std::array<int, 4>& gains);

// Torque: controller units = percent x 1.08.
double torquePercent(double units);
// Brake force of the operation mode editor in lbf (F) for a torque percentage.
double brakeForce(double percent, double pulleyDiameter, int boreIndex);

// A problem an editor found on OK: the message, its icon and the tab to show (-1: stay).
struct EditorProblem {
    QString text;
    bool exclamation = true;
    int tab = -1;
};

// Checks of the move editor's quantities, in the order the editor runs them. Values are in
// display units of `settings`.
struct MoveQuantities {
    bool incremental = false;
    ValueOrVariable distance, speed, accel, decel;
    bool secondOutput = false;
    double after1 = 0, after2 = 0;
    bool rotary = false;
};
std::optional<EditorProblem> checkMove(const MoveQuantities& q, const Settings& settings);

// Homing speed: the field's highest value in shown units, and the over-limit test in base
// units (linear: above 12.1 in/sec; rotary: above 720 deg/sec).
double homingLimitShown(const Settings& settings);
bool homingSpeedTooHigh(double shown, const Settings& settings);
// "Speed cannot be greater than " and the homing limit in the shown unit.
QString homingLimitMessage(const Settings& settings);

// ---- controller replies

// A "dM" reply: the text from its 11th character holds name "=" hexadecimal value.
struct VariableReading {
    QString name;        // empty when the reply names no variable
    bool hasValue = false;
    double value = 0;    // signed 32-bit value
};
VariableReading readVariableReply(const QString& reply);

// A "p" reply of the form "CP=*AP=????????": the actual position in counts.
std::optional<qint32> readPositionReply(const QString& reply);

}  // namespace kelvanta
