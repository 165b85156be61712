/*
 * Builds the list of warnings for rows that are legal but probably unintended, in one pass over
 * the program rows. Each row is judged only by its command: a "GT" that does not jump to a
 * program, and "FP", "FL", "RP" and "WT" rows. A value that is a variable or does not read as a
 * number gives no warning, because `number` turns it into nothing. Distances in the text are
 * converted to the user's distance unit and shown with three decimals.
 */
#include "program/syntaxwarnings.h"

#include "setup/motionspan.h"
#include "setup/settings.h"

#include <cmath>
#include <optional>

namespace kelvanta {

namespace {

// A plain number (not a variable), or nothing.
std::optional<double> number(const LineValue& v)
{
    // A variable's value is known only when the program runs, so nothing can be judged from it
    // here.
    if (v.isReference())
        return std::nullopt;
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return d;
}

QString shownDistance(double base, const Settings& s)
{
    return QString::number(Settings::toShown(base, s.DistanceUnit), 'f', 3) + QLatin1Char(' ') + s.DistanceUnit.name;
}

}  // namespace

QStringList syntaxWarnings(const ProgramRows& lines, const Settings& s)
{
    QStringList out;
    const double stroke = s.StrokeLength;
    // Soft limits count only when switched on and the forward limit lies above the reverse one;
    // otherwise the "FP" check falls back to the stroke alone.
    const bool limits = s.SoftLimits && s.ForwardLimit > s.ReverseLimit;
    // Empty rows after the last command write nothing: a jump there ends the program.
    int lastReal = 0;
    // Same rule as lastRealRow: with commands on rows 1 to 5 and a "CO" on row 6, lastReal is 5,
    // so a jump to row 6 or beyond lands on a row that writes nothing.
    for (int row = ProgramDocument::FirstRow; row <= ProgramDocument::LastRow; ++row)
        if (!lines[row].command.isEmpty() && lines[row].command != QLatin1String("CO"))
            lastReal = row;
    for (int row = ProgramDocument::FirstRow; row <= ProgramDocument::LastRow; ++row) {
        const ProgramLine& l = lines[row];
        const QString& c = l.command;
        const QString at = QStringLiteral("Warning: line %1 ").arg(row);
        if (c == QLatin1String("GT") && !l.JumpProgram) {
            const std::optional<double> target = number(l.LineNum);
            // Example: with lastReal 5, "GT 7" warns and "GT 3" does not; targets above LastRow
            // are not reported here.
            if (target && *target > lastReal && *target <= ProgramDocument::LastRow)
                out << at + QStringLiteral("jumps to line %1, which is empty: the program ends there.").arg(int(*target));
        } else if (c == QLatin1String("FP")) {
            const std::optional<double> to = number(l.Data);
            if (!to)
                continue;
            // The same span every move of the tool is checked against.
            if (motionTargetProblem(s.distanceToCounts(*to), s).isEmpty())
                continue;
            // With a known stroke (above 0), a target outside 0 to stroke takes the stroke
            // message; otherwise the soft-limit message is used, and with neither, the row gets no
            // warning.
            if (stroke > 0 && (*to > stroke || *to < 0))
                out << at + QStringLiteral("moves to %1, beyond the stroke (0 to %2).")
                                .arg(shownDistance(*to, s), shownDistance(stroke, s));
            else if (limits)
                out << at + QStringLiteral("moves to %1, outside the software limits (%2 to %3).")
                                .arg(shownDistance(*to, s), shownDistance(s.ReverseLimit, s),
                                     shownDistance(s.ForwardLimit, s));
        } else if (c == QLatin1String("FL")) {
            const std::optional<double> by = number(l.Data);
            // A relative move is compared by size only, whatever its sign: with a stroke of 10,
            // "FL -12" warns as "moves 12".
            if (by && stroke > 0 && std::abs(*by) > stroke)
                out << at + QStringLiteral("moves %1, more than the stroke of %2.")
                                .arg(shownDistance(std::abs(*by), s), shownDistance(stroke, s));
        } else if (c == QLatin1String("RP")) {
            const std::optional<double> n = number(l.Data);
            if (n && *n == 0)
                out << at + QStringLiteral("has a loop count of zero.");
        } else if (c == QLatin1String("WT")) {
            const std::optional<double> t = number(l.Data);
            if (t && *t == 0)
                out << at + QStringLiteral("has a wait time of zero.");
        }
    }
    return out;
}

}  // namespace kelvanta
