/*
 * Turns one program line into an English sentence and picks its picture. sentence() dispatches on
 * the two-letter command code. It shows distances, speeds and times in the Settings' display
 * units, and uses rotary or linear direction words by edition. Variable references are replaced by
 * names, and input and output conditions come from a phrase table. GetLineIconIndex maps a line to
 * a picture number, and lineIcons and lineIconName map numbers to names.
 */
#include "program/linedescription.h"

#include "link/encodings.h"
#include "link/variablenames.h"
#include "program/sourceuptodate.h"
#include "setup/settings.h"

#include <QRegularExpression>

#include <cmath>

namespace kelvanta {

namespace {

// An exact, case-sensitive comparison with the code.
bool is(const QString& command, const char* code) { return command == QLatin1String(code); }

// A field equal to the number n, whether it holds a number or its text ("54" from a loaded line).
bool equals(const LineValue& v, double n)
{
    bool ok = false;
    const double d = v.toDouble(&ok);
    // Text that does not parse gives false, so such a field never equals any number, 0 included.
    return ok && d == n;
}

bool textEquals(const QString& text, double n)
{
    bool ok = false;
    // Trimmed first, so " 1 " equals 1.
    const double d = text.trimmed().toDouble(&ok);
    return ok && d == n;
}

// The variable's name, looked up from a reference (\8005h) or a key (8005h). A variable
// without a name shows its key; a reference that names no variable shows as it is.
QString name(const QString& reference)
{
    QString key = reference;
    // Only one leading backslash is stripped.
    if (key.startsWith(QLatin1Char('\\')))
        key.remove(0, 1);
    // Four hex digits with an optional trailing h: both "8005h" and "8005" are looked up, while
    // any other text is returned as it stands.
    static const QRegularExpression keyForm(QStringLiteral("^[0-9A-Fa-f]{4}h?$"));
    if (!keyForm.match(key).hasMatch())
        return key;
    try {
        const QString found = GetVariableName(key);
        if (found == key)  // no name: the key itself, also for a distance reference (\9005h)
            return VariableKey(GetVariableIndex(key));
        return found;
    } catch (const std::out_of_range&) {
        return key;
    }
}

// Rounds to two decimals with ties to even: 1.125 becomes 112.5, rounds to 112 and shows as 1.12.
double round2(double v) { return roundHalfEven(v * 100.0) / 100.0; }

struct Words {
    // Lowercase, capitalised and plural forms of the two directions. The rotary edition uses CW
    // and CCW for all six.
    QString forward, backward, Forward, Backward, Forwards, Backwards, moveActuator;
};

Words words(const Settings& s)
{
    if (s.edition == Edition::Rotary)
        return {QStringLiteral("CW"),  QStringLiteral("CCW"), QStringLiteral("CW"), QStringLiteral("CCW"),
                QStringLiteral("CW"),  QStringLiteral("CCW"), QStringLiteral("Move shaft")};
    return {QStringLiteral("forward"),  QStringLiteral("backward"),  QStringLiteral("Forward"),
            QStringLiteral("Backward"), QStringLiteral("Forwards"), QStringLiteral("Backwards"),
            QStringLiteral("Move actuator")};
}

QString dist(double x, const Settings& s)
{
    // Unlike speed() and time(), this adds no unit name; callers append DistanceUnit.name
    // themselves.
    return formatUnitValue(s.shownDistance(x), s.DistanceUnit.format);
}

QString speed(double x, const Settings& s)
{
    return formatUnitValue(s.shownSpeed(x), s.SpeedUnit.format) + QLatin1Char(' ') + s.SpeedUnit.name;
}

QString time(double x, const Settings& s)
{
    return formatUnitValue(s.shownTime(x), s.TimeUnit.format) + QLatin1Char(' ') + s.TimeUnit.name;
}

// Each value indexes one of the seven columns in the table of conditionPhrase, so the order here
// must match the column order there.
enum class Phrase { Wait, Pause, Branch, Feed, SetOutput, FirstOutput, SecondOutput };

// How a line describes its input or output condition; O is the input or output number, or the
// bit text.
QString conditionPhrase(Phrase kind, const QString& code, const QString& O)
{
    struct Row {
        const char* code;
        const char* parts[7][2];
    };
    // Rows are keyed by condition code. "0" and "1" read a single input as closed or open, or a
    // single output as low or high. "8" is a bit pattern read as true. "A" and "C" name a whole
    // byte. The input or output text goes between each prefix and suffix: code "1" with
    // Phrase::Wait and O "3" gives "Wait for 3 Open". A code not in the table gives "Unknown
    // command".
    static const Row table[] = {
        {"0",
         {{"Wait for ", " Closed"},
          {"Pause for ", " Closed"},
          {"Input ", " Closed"},
          {"", " Closed"},
          {"Set ", " Low"},
          {" & set ", " Low"},
          {" & ", " Low"}}},
        {"1",
         {{"Wait for ", " Open"},
          {"Pause for ", " Open"},
          {"Input ", " Open"},
          {"", " Open"},
          {"Set ", " High"},
          {" & set ", " High"},
          {" & ", " High"}}},
        {"8",
         {{"Wait for Input ", " True"},
          {"Pause for Input ", " True"},
          {"Input ", " True"},
          {"Input ", " True"},
          {"Set Output ", " True"},
          {" & set Output ", " True"},
          {" & ", " True"}}},
        {"A",
         {{"Wait for Input byte ", " Closed"},
          {"Pause for Input byte ", " Closed"},
          {"Input byte ", " Closed"},
          {"Input byte ", " Closed"},
          {"Set Output byte ", " Low"},
          {" & set Output byte ", " Low"},
          {" & byte ", " Low"}}},
        {"C",
         {{"Wait for Input byte ", " Open"},
          {"Pause for Input byte ", " Open"},
          {"Input byte ", " Open"},
          {"Input byte ", " Open"},
          {"Set Output byte ", " High"},
          {" & set Output byte ", " High"},
          {" & byte ", " High"}}},
    };
    for (const Row& row : table) {
        if (code == QLatin1String(row.code)) {
            const auto& p = row.parts[int(kind)];
            return QLatin1String(p[0]) + O + QLatin1String(p[1]);
        }
    }
    return QStringLiteral("Unknown command");
}

// Inputs compared with a bit pattern get a reminder of what the bits mean.
QString byteNote(const QString& code)
{
    // Only the bit-pattern code "8" gets the note; the leading spaces set it apart from the
    // sentence.
    return code == QLatin1String("8") ? QStringLiteral("           Note: 0 is Circuit Closed and 1 is Circuit Open")
                                      : QString();
}

QString moveSentence(const ProgramLine& l, const Settings& s)
{
    const Words w = words(s);
    const bool absolute = is(l.command, "FP");
    // A Setting of 0 is a plain move; any other value, or text that does not parse, adds output
    // phrases and leaves the speed out of the sentence.
    const bool withOutputs = !textEquals(l.Setting, 0);

    QString outputs;
    if (withOutputs) {
        outputs = conditionPhrase(Phrase::FirstOutput, l.condition, l.Output.toText());
        // The second output is added only when Setting2 is 1.
        if (l.Setting2 == 1)
            outputs += conditionPhrase(Phrase::SecondOutput, l.Condition2, l.Output2.toText());
    }

    if (absolute) {
        // A variable reference shows its name; a number shows with a leading space and the
        // distance unit.
        const QString D = l.Data.isReference()
                              ? name(l.Data.text())
                              : QLatin1Char(' ') + dist(l.Data.toDouble(), s) + QLatin1Char(' ') + s.DistanceUnit.name;
        if (withOutputs)
            return QStringLiteral("Move to position ") + D + outputs;
        const QString S = QStringLiteral(" at ") + (l.Speed.isReference() ? name(l.Speed.text()) : speed(l.Speed.toDouble(), s));
        return w.moveActuator + QStringLiteral(" to absolute position ") + D + S;
    }

    QString L;
    if (l.Data.isReference()) {
        L = name(l.Data.text());
    } else {
        // The distance as shown, read back as a number: 1.0 reads 1, -2.5 reads 2.5.
        const double shown = dist(l.Data.toDouble(), s).toDouble();
        L = numberText(std::fabs(shown)) + QLatin1Char(' ') + s.DistanceUnit.name;
    }
    // A reference is always worded forward, since its sign is not known here. A number picks its
    // direction by sign, so 0 reads backward: a Data of -2.5 shows as "2.5" plus the unit and the
    // backward word.
    const bool forward = l.Data.isReference() || l.Data.toDouble() > 0;
    const QString dir = QLatin1Char(' ') + (forward ? w.forward : w.backward);
    if (withOutputs)
        return QStringLiteral("Move ") + L + QLatin1Char(' ') + dir + outputs;
    const QString T = l.Speed.isReference() ? name(l.Speed.text()) : QStringLiteral(" at ") + speed(l.Speed.toDouble(), s);
    // For a relative move without outputs, the direction comes last, after the distance and speed.
    return w.moveActuator + QLatin1Char(' ') + L + QLatin1Char(' ') + T + dir;
}

QString jumpWord(const ProgramLine& l)
{
    // When JumpProgram is not set, the target is a line; otherwise a Condition2 of "Call" chooses
    // a call over a jump to a stored program.
    if (!l.JumpProgram)
        return QStringLiteral(", Go To Line ");
    return l.Condition2 == QLatin1String("Call") ? QStringLiteral(", Call Program ") : QStringLiteral(", Go To Program ");
}

QString comparisonOperator(const QString& code)
{
    // Maps the three-bit operator code to its symbol; an unknown code gives an empty string.
    static const char* const ops[][2] = {{"001", ">"}, {"010", ">="}, {"011", "="}, {"100", "<"}, {"101", "<="}, {"110", "<>"}};
    for (const auto& op : ops)
        if (code == QLatin1String(op[0]))
            return QLatin1String(op[1]);
    return QString();
}

QString sentence(const ProgramLine& l, const Settings& s)
{
    const QString& c = l.command;
    const Words w = words(s);
    const QString O = l.Output.toText();

    if (is(c, "FL") || is(c, "FP"))
        return moveSentence(l, s);
    if (is(c, "HM")) {
        QString dir;
        // A Setting of 0 is backward and 1 is forward; any other value leaves the direction out.
        if (textEquals(l.Setting, 0))
            dir = w.backward;
        else if (textEquals(l.Setting, 1))
            dir = w.forward;
        return QStringLiteral("Move to Home Position ") + dir + QStringLiteral(" at ") + speed(l.Speed.toDouble(), s);
    }
    if (is(c, "HT"))
        return QStringLiteral("Set Holding Torque at ") + numberText(roundHalfEven(l.Data.toDouble() / 1.08)) +
               QLatin1Char('%');
    if (is(c, "WT"))
        return QStringLiteral("Wait for ") + (l.Data.isReference() ? name(l.Data.text()) : time(l.Data.toDouble(), s));
    if (is(c, "WI"))
        return conditionPhrase(Phrase::Wait, l.condition, O) + byteNote(l.condition);
    if (is(c, "PI")) {
        // Pausing is switched off by an Output of 0 compared as a number, so the bit text
        // "00000000" of selected inputs (a zero mask) switches it off as well; a BYTE of
        // zeros is a pattern (every input closed), not a mask.
        if (equals(l.Output, 0) && l.condition != QLatin1String("8"))
            return QStringLiteral("Pause on Input disabled");
        return conditionPhrase(Phrase::Pause, l.condition, O) + byteNote(l.condition);
    }
    if (is(c, "SO"))
        return conditionPhrase(Phrase::SetOutput, l.condition, O);
    if (is(c, "GT")) {
        const QString target = l.LineNum.toText();
        // A 16-character condition marks a variable comparison. Characters 5-7 hold the operator
        // code, and character 3 set to '1' means the target is a program rather than a line.
        if (l.condition.size() == 16) {
            const bool call = l.JumpProgram && l.Condition2 == QLatin1String("Call");
            return QStringLiteral("If ") + name(l.Setting) + QLatin1Char(' ') + comparisonOperator(l.condition.mid(5, 3)) +
                   QLatin1Char(' ') + name(l.VariableUsed) + (call ? QStringLiteral(" Call ") : QStringLiteral(" Go To ")) +
                   (l.condition.at(3) == QLatin1Char('1') ? QStringLiteral("Program ") : QStringLiteral("Line ")) + target;
        }
        if (!l.JumpProgram)
            return QStringLiteral("Go To Line ") + target;
        return (l.Condition2 == QLatin1String("Call") ? QStringLiteral("Call Program ") : QStringLiteral("Go To Program ")) +
               target;
    }
    if (is(c, "FI"))
        return QStringLiteral("If ") + conditionPhrase(Phrase::Branch, l.condition, O) + jumpWord(l) +
               l.LineNum.toText() + byteNote(l.condition);
    if (is(c, "RP"))
        return QStringLiteral("Repeat ") + (l.Data.isReference() ? name(l.Data.text()) : l.Data.toText());
    // The same Data of 54 also picks the stop picture in GetLineIconIndex.
    if (is(c, "RE"))
        return equals(l.Data, 54) ? QStringLiteral("End Subroutine") : QStringLiteral("End Repeat");
    if (is(c, "NO"))
        return l.Data.toText();
    if (is(c, "DP"))
        return QStringLiteral("Define current position as ") + dist(l.Data.toDouble(), s) + QLatin1Char(' ') +
               s.DistanceUnit.name;
    if (is(c, "ST"))
        return QStringLiteral("Stop");
    if (is(c, "FS"))
        return QStringLiteral("Feed to Sensor ") + conditionPhrase(Phrase::Feed, l.condition, O) +
               QLatin1Char(' ') + (equals(l.Data, 1) ? w.Forward : w.Backward) + byteNote(l.condition);
    if (is(c, "PR"))
        return QStringLiteral("Position Repeatability ") +
               formatUnitValue(s.shownDistance(l.Data.toDouble()), QStringLiteral("0.00")) +
               QLatin1Char(' ') + s.DistanceUnit.name;
    if (is(c, "MG"))
        return QStringLiteral("Message (") + l.Data.toText().left(15) + QStringLiteral("...)") +
               (l.VariableUsed == QLatin1String("-1") ? QStringLiteral(" No Variable")
                                                      : QStringLiteral(" Variable ") + name(l.VariableUsed));
    if (is(c, "OM")) {
        // The brake value is Data over 1.08, shown with no decimals. A LineNum of 0 means servo
        // mode; any other value means thrust mode, with a Speed of 1 giving the forward word.
        const QString brake =
            QStringLiteral("Brake at ") + formatUnitValue(l.Data.toDouble() / 1.08, QStringLiteral("0")) + QLatin1Char('%');
        if (equals(l.LineNum, 0))
            return QStringLiteral("Servo Mode ") + brake;
        return QStringLiteral("Thrust Mode ") + brake + QLatin1Char(' ') + (equals(l.Speed, 1) ? w.Forwards : w.Backwards);
    }
    if (is(c, "SC")) {
        // A distance or velocity is kept in controller counts; a plain number as it was typed.
        const double v = l.VariableUsed.contains(QLatin1String("\\8")) ? l.Data.toDouble()
                                                                       : s.countsToShownDistance(l.Data.toDouble());
        // The value is then rounded to two decimals, ties to even, by round2.
        return QStringLiteral("Set Variable ") + name(l.VariableUsed) + QStringLiteral(" to ") + numberText(round2(v));
    }
    if (is(c, "SV")) {
        // Data selects the source; a code not in this list makes the sentence empty.
        static const QList<QPair<int, const char*>> sources = {{0, " to Current Encoder Position"},
                                                                {2, " to Commanded Position"},
                                                                {4, " to Commanded Speed"},
                                                                {6, " to Maximum Speed from Previous Move"},
                                                                {80, " to Move Time"}};
        for (const auto& source : sources)
            if (equals(l.Data, source.first))
                return QStringLiteral("Set ") + name(l.VariableUsed) + QLatin1String(source.second);
        return QString();
    }
    if (is(c, "SS")) {
        const QString d = l.Data.toText();
        // Data holds the four gains as consecutive two-character fields at offsets 0, 2, 4 and 6,
        // each read by GetDec.
        auto gain = [&](int i) { return numberText(GetDec(d.mid(2 * i, 2))); };
        return QStringLiteral("Set Servo Gains to KP= ") + gain(0) + QStringLiteral(" KI= ") + gain(1) +
               QStringLiteral(" KV= ") + gain(2) + QStringLiteral(" KT= ") + gain(3);
    }
    if (is(c, "SL"))
        return equals(l.Data, 1) ? QStringLiteral("Enable Software Limits") : QStringLiteral("Disable Software Limits");
    // These commands give no sentence, so their lines show only the leading space added by
    // GetLineDescription.
    if (is(c, "CO") || is(c, "AU") || is(c, "EN"))
        return QString();
    if (is(c, "??"))
        return QStringLiteral("This line contains invalid or unknown data !");
    return QStringLiteral("Unknown command !");
}

}  // namespace

QString GetLineDescription(const ProgramLine& line, const Settings& s)
{
    // Every call sets the SourceUpToDate flag to false before building the sentence.
    SourceUpToDate() = false;
    return QLatin1Char(' ') + sentence(line, s);
}

qint16 GetLineIconIndex(const ProgramLine& line)
{
    // Commands whose picture does not depend on their fields; SV and SC share picture 24.
    static const QList<QPair<const char*, qint16>> plain = {
        {"CO", 1},  {"HM", 3},  {"HT", 4},  {"WT", 5},  {"WI", 6},  {"SO", 7},  {"GT", 8},
        {"RP", 9},  {"FI", 11}, {"DP", 12}, {"NO", 13}, {"ST", 16}, {"PR", 20}, {"PI", 21},
        {"MG", 22}, {"FS", 23}, {"SV", 24}, {"SC", 24}, {"SS", 25}, {"OM", 26}, {"SL", 27}};
    const QString& c = line.command;
    if (is(c, "FL") || is(c, "FP"))
        return textEquals(line.Setting, 0) ? 2 : 18;
    if (is(c, "RE"))
        return equals(line.Data, 54) ? 16 : 10;
    for (const auto& entry : plain)
        if (c == QLatin1String(entry.first))
            return entry.second;
    // Any command not matched above gets 17, the "unknown" picture.
    return 17;
}

const QList<LineIcon>& lineIcons()
{
    // Picture numbers 1 to 27, each with its name.
    static const QList<LineIcon> list = {
        {1, "blank"},          {2, "move"},          {3, "home"},           {4, "torque"},
        {5, "time"},           {6, "input"},         {7, "output"},         {8, "goto"},
        {9, "repeat"},         {10, "end_repeat"},   {11, "if_goto"},       {12, "position"},
        {13, "comment"},       {14, "teach"},        {15, "auto"},          {16, "stop"},
        {17, "unknown"},       {18, "move&output"},  {19, "message"},       {20, "position_band"},
        {21, "pause_input"},   {22, "prompt"},       {23, "feed_sensor"},   {24, "variable"},
        {25, "servo_gains"},   {26, "operation_mode"}, {27, "software_limits"}};
    return list;
}

QString lineIconName(int index)
{
    for (const LineIcon& icon : lineIcons())
        if (icon.index == index)
            return QLatin1String(icon.name);
    // A number not in the list gives "unknown", the same name as picture 17.
    return QStringLiteral("unknown");
}

}  // namespace kelvanta
