/*
 * Converts between editor choices and the text stored in program lines or returned by the
 * controller. It covers value-or-variable fields, rounding, condition codes and bit strings,
 * description sentences, jump comparison strings, servo gains, move and homing checks, and parsing
 * of replies. No function keeps state; each reads only its arguments and the Settings passed in.
 * Conditions use "0" and "1" for one input or output and "8", "A" and "C" for several. bitString,
 * loadCondition and conditionOutput share one bit layout, so a line saved and loaded again gives
 * the same ticks.
 */
#include "editors/editorlogic.h"

#include "link/encodings.h"

#include <cmath>

namespace kelvanta {

ValueOrVariable readField(const LineValue& field, const UnitInfo& unit)
{
    ValueOrVariable v;
    if (field.isReference()) {
        v.byVariable = true;
        // A reference keeps only its last five characters as the key; writeField puts a backslash
        // back in front of it.
        v.key = field.text().right(5);
        return v;
    }
    bool ok = false;
    const double d = field.toDouble(&ok);
    // Text that is not a number loads as 0.
    v.shown = ok ? Settings::toShown(d, unit) : 0;
    return v;
}

LineValue writeField(const ValueOrVariable& v, const UnitInfo& unit)
{
    if (v.byVariable)
        return LineValue(QLatin1Char('\\') + v.key);
    // Numbers are stored in base units, converted from the shown unit through Settings.
    return LineValue(Settings::toBase(v.shown, unit));
}

double roundTo(double value, int decimals)
{
    const double f = std::pow(10.0, decimals);
    const double scaled = value * f;
    // Values that are a tiny step off a half (binary fractions) are still halves.
    const double nearest = std::round(scaled * 1e6) / 1e6;
    return roundHalfEven(nearest) / f;
}

double roundKeepingNonZero(double value, int decimals)
{
    const double r = roundTo(value, decimals);
    // A non-zero value that would round to 0 is kept unchanged: 0.004 at two places stays 0.004,
    // while 0 stays 0.
    return r == 0 && value != 0 ? value : r;
}

// ---------------------------------------------------------------- conditions

bool isMultipleCode(const QString& code)
{
    return code == QLatin1String("8") || code == QLatin1String("A") || code == QLatin1String("C");
}

bool isSingleCode(const QString& code) { return code == QLatin1String("0") || code == QLatin1String("1"); }

QString bitString(ConditionSide side, const ConditionChoice& c)
{
    if (side == ConditionSide::Outputs) {
        QString bits;
        // Outputs take four characters with output 4 first, so ticks on outputs 1 and 3 give
        // "0101".
        for (int i = 4; i >= 1; --i)
            bits += c.ticked[i - 1] ? QLatin1Char('1') : QLatin1Char('0');
        return bits;
    }
    // Inputs take a leading "0", then inputs 7 down to 1. Under code "8" each tick is written
    // inverted, so input 1 alone ticked gives "00000001" for "A" or "C" but "01111110" for "8".
    const bool byte = c.code == QLatin1String("8");
    QString bits = QStringLiteral("0");
    for (int i = 7; i >= 1; --i) {
        const bool ticked = c.ticked[i - 1];
        bits += (byte ? !ticked : ticked) ? QLatin1Char('1') : QLatin1Char('0');
    }
    return bits;
}

QString shownBits(const QString& bits, const QString& code)
{
    // For "A" and "C" every zero is shown as x, so "00000101" becomes "xxxxx1x1"; other codes show
    // the bits unchanged.
    if (code == QLatin1String("A") || code == QLatin1String("C")) {
        QString shown = bits;
        shown.replace(QLatin1Char('0'), QLatin1Char('x'));
        return shown;
    }
    return bits;
}

ConditionChoice loadCondition(ConditionSide side, const QString& condition, const LineValue& output)
{
    ConditionChoice c;
    if (isMultipleCode(condition)) {
        c.code = condition;
        const QString bits = output.toText();
        const int count = side == ConditionSide::Inputs ? 7 : 4;
        const int width = side == ConditionSide::Inputs ? 8 : 4;
        for (int i = 1; i <= count; ++i) {
            // Character (width + 1 - i), counted from 1.
            const int at = width - i;
            const QChar ch = at >= 0 && at < bits.size() ? bits.at(at) : QLatin1Char('0');
            if (side == ConditionSide::Inputs && condition == QLatin1String("8"))
                c.ticked[i - 1] = ch != QLatin1Char('1');
            else
                c.ticked[i - 1] = ch == QLatin1Char('1');
        }
        return c;
    }
    if (isSingleCode(condition)) {
        c.code = condition;
        bool ok = false;
        // The number is truncated to an int. Anything outside 1 to the side's count (7 for inputs,
        // 4 for outputs) leaves single at -1.
        const int n = int(output.toDouble(&ok));
        const int count = side == ConditionSide::Inputs ? 7 : 4;
        c.single = ok && n >= 1 && n <= count ? n : -1;
    }
    // An unknown condition returns the default choice with no code.
    return c;
}

LineValue conditionOutput(ConditionSide side, const ConditionChoice& c)
{
    // A single code stores its number; any other code, empty included, stores the bit string.
    if (isSingleCode(c.code))
        return LineValue(c.single);
    return LineValue(bitString(side, c));
}

QString conditionSentence(ConditionPhrase phrase, const QString& code, const QString& name, const QString& bits,
                          const QString& target)
{
    const QString b = shownBits(bits, code);
    // Code "0" reads as Closed, or low for outputs, and code "1" as Open, or high.
    const bool closed0 = code == QLatin1String("0");
    // Single codes name the input or output, and multiple codes show the bits as shownBits formats
    // them; an unknown code gives an empty sentence.
    switch (phrase) {
    case ConditionPhrase::Wait:
    case ConditionPhrase::Pause: {
        const QString w = phrase == ConditionPhrase::Wait ? QStringLiteral("Wait") : QStringLiteral("Pause");
        if (isSingleCode(code))
            return w + QStringLiteral(" for Input ") + name + (closed0 ? QStringLiteral(" to go Closed")
                                                                      : QStringLiteral(" to go Open"));
        if (code == QLatin1String("8"))
            return w + QStringLiteral(" for input BYTE ") + b;
        if (code == QLatin1String("A"))
            return w + QStringLiteral(" for input bits ") + b + QStringLiteral(" to go Closed");
        if (code == QLatin1String("C"))
            return w + QStringLiteral(" for input bits ") + b + QStringLiteral(" to go Open");
        return QString();
    }
    case ConditionPhrase::Feed:
        if (isSingleCode(code))
            return QStringLiteral("Move until Input ") + name +
                   (closed0 ? QStringLiteral(" to go Closed") : QStringLiteral(" to go Open"));
        if (code == QLatin1String("8"))
            return QStringLiteral("Move until input BYTE ") + b;
        if (code == QLatin1String("A"))
            return QStringLiteral("Move until input bits ") + b + QStringLiteral(" to go Closed");
        if (code == QLatin1String("C"))
            return QStringLiteral("Move until input bits ") + b + QStringLiteral(" to go Open");
        return QString();
    case ConditionPhrase::Branch:
        if (isSingleCode(code))
            return QStringLiteral("If ") + name + (closed0 ? QStringLiteral(" is Closed") : QStringLiteral(" is Open")) +
                   QStringLiteral(", go to line ") + target;
        if (code == QLatin1String("8"))
            return QStringLiteral("If input BYTE = ") + b + QStringLiteral(" go to line ") + target;
        if (code == QLatin1String("A"))
            return QStringLiteral("If input bits ") + b + QStringLiteral(" are Closed, go to line ") + target;
        if (code == QLatin1String("C"))
            return QStringLiteral("If input bits ") + b + QStringLiteral(" are Open, go to line ") + target;
        return QString();
    case ConditionPhrase::SetOutput:
        if (isSingleCode(code))
            return QStringLiteral("Set Output ") + name + (closed0 ? QStringLiteral(" low") : QStringLiteral(" high"));
        if (code == QLatin1String("8"))
            return QStringLiteral("Set output byte = ") + b;
        if (code == QLatin1String("A"))
            return QStringLiteral("Set output bits ") + b + QStringLiteral(" low");
        if (code == QLatin1String("C"))
            return QStringLiteral("Set output bits ") + b + QStringLiteral(" high");
        return QString();
    }
    return QString();
}

// ---------------------------------------------------------------- jumps

const std::array<const char*, 6>& comparisonOperators()
{
    static const std::array<const char*, 6> ops = {">", ">=", "=", "<", "<=", "<>"};
    return ops;
}

namespace {
const std::array<const char*, 6> operatorCodes = {"001", "010", "011", "100", "101", "110"};
}

QString comparisonString(bool programTarget, int operatorIndex, int target)
{
    // Indexes 0 to 5 follow comparisonOperators(), from ">" as "001" to "<>" as "110"; any other
    // index gives "000".
    const QString op = operatorIndex >= 0 && operatorIndex < 6 ? QString::fromLatin1(operatorCodes[operatorIndex])
                                                               : QStringLiteral("000");
    // The string is "000", the program-target flag, "0", three operator characters, then the
    // target through Get8Binary. With a program target and "=", the first eight characters are
    // "00010011".
    return QStringLiteral("000") + (programTarget ? QLatin1Char('1') : QLatin1Char('0')) + QLatin1Char('0') + op +
           Get8Binary(target);
}

int comparisonOperatorIndex(const QString& condition)
{
    // Characters 5 to 7 hold the operator field written by comparisonString; "000" or any unknown
    // code gives -1.
    const QString code = condition.mid(5, 3);
    for (int i = 0; i < 6; ++i)
        if (code == QLatin1String(operatorCodes[i]))
            return i;
    return -1;
}

// ---------------------------------------------------------------- small editors

std::array<int, 4> servoGains(const QString& data)
{
    std::array<int, 4> g{};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        // Each gain is two hex characters, and missing or invalid pairs count as 0, so "0A1F"
        // gives 10, 31, 0, 0.
        const int v = data.mid(i * 2, 2).toInt(&ok, 16);
        g[i] = ok ? v : 0;
    }
    return g;
}

QString servoData(const std::array<int, 4>& gains)
{
    QString data;
    // Appends the gains in order, the counterpart of servoGains.
    for (int g : gains)
        data += get2digitshex(qint32(g));
    return data;
}

double torquePercent(double units) { return units / 1.08; }

double brakeForce(double percent, double pulleyDiameter, int boreIndex)
{
    // Bore index 1 uses a factor of 200 and every other index uses 100. For example, 50 percent on
    // a pulley of diameter 4 gives 0.5 × 2 × 200 = 200 for index 1 and 100 otherwise.
    const double k = boreIndex == 1 ? 200.0 : 100.0;
    return percent / 100.0 * pulleyDiameter / 2.0 * k;
}

std::optional<EditorProblem> checkMove(const MoveQuantities& q, const Settings& s)
{
    const QString what = q.rotary ? QStringLiteral("Angle") : QStringLiteral("Distance");
    // Checks run in this order and the first failure is returned. A quantity given by variable
    // skips its own checks.
    if (q.secondOutput && q.after2 < q.after1)
        return EditorProblem{QStringLiteral("Distance for second output trigger must be greater than the first"), false,
                             -1};
    if (!q.distance.byVariable && q.incremental && q.distance.shown == 0)
        return EditorProblem{what + QStringLiteral(" in an Incremental move has to be greater than zero."), true, 0};
    if (!q.distance.byVariable && q.incremental && q.distance.shown < 0)
        return EditorProblem{what + QStringLiteral(" in an Incremental move cannot be negative. If you want to make a "
                                                   "move in the reverse direction, change the direction option to "
                                                   "Backward."),
                             true, 0};
    if (!q.speed.byVariable && q.speed.shown <= 0)
        return EditorProblem{QStringLiteral("Speed has to be greater than zero."), true, 0};
    // Speed is limited to 100 in base units; the message shows that limit converted to the shown
    // unit as a whole number.
    if (!q.speed.byVariable && s.baseSpeed(q.speed.shown) > 100)
        return EditorProblem{QStringLiteral("Speed cannot be greater than ") +
                                 QString::number(GetInteger(s.shownSpeed(100)), 'f', 0) + QLatin1Char(' ') +
                                 s.SpeedUnit.name,
                             true, 0};
    if (!q.accel.byVariable && q.accel.shown <= 0)
        return EditorProblem{QStringLiteral("Acceleration time has to be greater than zero."), true, 0};
    if (!q.decel.byVariable && q.decel.shown <= 0)
        return EditorProblem{QStringLiteral("Deceleration time has to be greater than zero."), true, 0};
    return std::nullopt;
}

// The linear limit keeps a tenth of the shown unit (and of an inch per second) for rounding.
double homingLimitShown(const Settings& s)
{
    const double limit = s.shownSpeed(s.homingSpeedLimit());
    // Rotary editions use the converted limit as is; other editions add 0.1 shown units.
    return s.edition == Edition::Rotary ? limit : limit + 0.1;
}

bool homingSpeedTooHigh(double shown, const Settings& s)
{
    // Rotary editions allow an excess of one part in a million over the limit; other editions
    // compare the base speed with a fixed 12.1.
    const double over = s.edition == Edition::Rotary ? s.homingSpeedLimit() * (1 + 1e-6) : 12.1;
    return s.baseSpeed(shown) > over;
}

QString homingLimitMessage(const Settings& s)
{
    return QStringLiteral("Speed cannot be greater than ") +
           QString::number(GetInteger(s.shownSpeed(s.homingSpeedLimit())), 'f', 0) + QLatin1Char(' ') + s.SpeedUnit.name;
}

// ---------------------------------------------------------------- replies

VariableReading readVariableReply(const QString& reply)
{
    VariableReading r;
    // The first ten characters are skipped. The name is the text before '=', with none when '='
    // comes first, and the value is the run of hex digits after it.
    const QString t = reply.mid(10);
    const int eq = t.indexOf(QLatin1Char('='));
    if (eq > 0)
        r.name = t.left(eq).trimmed();
    if (eq >= 0) {
        QString digits;
        for (QChar ch : t.mid(eq + 1)) {
            if (!std::isxdigit(ch.toLatin1()))
                break;
            digits += ch;
        }
        bool ok = false;
        // At most eight digits are read and taken as signed 32 bits, so "FFFFFFFF" gives -1. With
        // no digits, hasValue stays false.
        const quint32 u = digits.left(8).toUInt(&ok, 16);
        r.hasValue = ok;
        r.value = ok ? double(qint32(u)) : 0;
    }
    return r;
}

std::optional<qint32> readPositionReply(const QString& reply)
{
    if (!reply.startsWith(QLatin1String("CP=")))
        return std::nullopt;
    const int ap = reply.lastIndexOf(QLatin1String("AP="));
    // Accepted only when the last "AP=" is followed by exactly eight characters that end the
    // reply, and the reply is at least 25 characters long.
    if (ap < 3 || reply.size() != ap + 3 + 8 || reply.size() < 25)
        return std::nullopt;
    bool ok = false;
    // The value is the eight hex characters from index 17, read as signed 32 bits.
    const quint32 u = reply.mid(17, 8).toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    return qint32(u);
}

}  // namespace kelvanta
