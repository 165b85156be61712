#include "program/syntaxcheck.h"

#include "link/prompter.h"

#include <cmath>
#include <vector>

namespace kelvanta {

namespace {

constexpr int MaxNestedLoops = 16;
constexpr int RowCount = ProgramDocument::RowCount;

bool is(const QString& command, const char* code) { return command == QLatin1String(code); }

// A text field read as a number, for the flags the language writes as "1".
bool textIsOne(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok && v == 1.0;
}

bool isEndOfLoop(const ProgramLine& line) { return is(line.command, "RE") && line.Data.toDouble() != 54.0; }

// The row a line jump names, when it is a whole number naming a row of the array.
bool jumpTargetRow(const ProgramLine& line, int& row)
{
    bool ok = false;
    const double v = line.LineNum.toDouble(&ok);
    if (!ok || !std::isfinite(v) || v != std::floor(v) || v < 0 || v >= RowCount)
        return false;
    row = int(v);
    return true;
}

bool isKnownCommand(const QString& command)
{
    static const QStringList known = {
        QStringLiteral("AU"), QStringLiteral("FL"), QStringLiteral("FP"), QStringLiteral("HM"),
        QStringLiteral("FS"), QStringLiteral("WT"), QStringLiteral("RP"), QStringLiteral("WI"),
        QStringLiteral("PI"), QStringLiteral("SO"), QStringLiteral("GT"), QStringLiteral("FI"),
        QStringLiteral("RE"), QStringLiteral("HT"), QStringLiteral("DP"), QStringLiteral("PR"),
        QStringLiteral("ST"), QStringLiteral("MG"), QStringLiteral("OM"), QStringLiteral("SC"),
        QStringLiteral("SV"), QStringLiteral("SS"), QStringLiteral("NO"), QStringLiteral("CO"),
        QStringLiteral("EN"), QStringLiteral("SL"), QString()};
    return command.isEmpty() || known.contains(command);
}

int controllerLineCount(const ProgramLine& line)
{
    const QString& c = line.command;
    if (is(c, "FL") || is(c, "FP"))
        return 4 + (textIsOne(line.Setting) ? 1 : 0) + (line.Setting2 == 1 ? 1 : 0);
    if (is(c, "HM") || is(c, "FS"))
        return 2;
    // A row without a command writes nothing; neither does a row whose command the language
    // does not know (generation leaves it out when the user lets it go on).
    if (c.isEmpty() || !isKnownCommand(c))
        return 0;
    return 1;
}

LineMapTable buildLineMap(const ProgramRows& lines)
{
    // Empty rows after the last command write nothing, so they all share the line of the
    // closing "EN": a jump to one of them ends the program instead of naming a line past it.
    const int lastReal = lastRealRow(lines);
    LineMapTable map{};
    int next = 0;  // the number of the next line written
    for (int row = 1; row < RowCount; ++row) {
        map[row] = next;
        if (row <= lastReal)
            next += controllerLineCount(lines[row]);
    }
    return map;
}

}  // namespace

SyntaxCheckResult CheckSyntax(const ProgramRows& lines, int myOutput, Prompter& prompter)
{
    SyntaxCheckResult result;
    result.LineMap = buildLineMap(lines);
    bool errorFound = false;

    // Notes an error; true when the check must stop here (mode 1 shows only the first one).
    auto report = [&](const QString& text) {
        errorFound = true;
        if (myOutput == 1) {
            prompter.message(text, Icon::Exclamation, Buttons::OK, QStringLiteral("Error in program"));
            result.ok = false;
            return true;
        }
        if (myOutput == 2)
            result.errorLog << text;
        return false;
    };

    // Pass 1: loop nesting. inLoop marks the rows between a begin-loop row and its end-loop row
    // (the end-loop row included); loopOf names the begin-loop row of the innermost loop that
    // holds the row, and enclosing the loop around each begin-loop row (0: none).
    std::array<bool, RowCount> inLoop{};
    std::array<int, RowCount> loopOf{};
    std::array<int, RowCount> enclosing{};
    std::vector<int> open;
    for (int row = 1; row < RowCount; ++row) {
        const ProgramLine& line = lines[row];
        const int current = open.empty() ? 0 : open.back();
        if (is(line.command, "RP")) {
            if (int(open.size()) >= MaxNestedLoops &&
                report(QStringLiteral("Line %1 exceeds the maximum number of nested loops (16 maximum).").arg(row)))
                return result;
            inLoop[row] = false;
            loopOf[row] = current;
            enclosing[row] = current;
            open.push_back(row);
        } else if (isEndOfLoop(line)) {
            if (!open.empty()) {
                inLoop[row] = true;
                loopOf[row] = current;
                open.pop_back();
            } else if (report(QStringLiteral("Line %1 has an End Loop, without a corresponding Begin Loop.").arg(row))) {
                return result;
            }
        } else {
            inLoop[row] = !open.empty();
            loopOf[row] = current;
        }
    }
    if (open.size() >= 2) {
        if (report(QStringLiteral("There are %1 Begin Loop commands without corresponding End Loops.").arg(open.size())))
            return result;
    } else if (open.size() == 1) {
        if (report(QStringLiteral("There is 1 Begin Loop command without a corresponding End Loop.")))
            return result;
    }

    // Pass 2: the auto-start command belongs on the first row only.
    for (int row = 2; row < RowCount; ++row) {
        if (is(lines[row].command, "AU") &&
            report(QStringLiteral("Line %1 has an Auto command, and it's not the first line of the program.").arg(row)))
            return result;
    }

    // Pass 3: line jumps. A "GT" to its own row never leaves it ("FI" to itself waits for its
    // input and is fine). A jump may land inside a loop only from inside that same loop: from
    // outside, it would reach the end of the loop without having passed its beginning. The
    // beginning of a loop itself is not inside it and may always be jumped to.
    auto holds = [&](int loop, int row) {
        for (int l = loopOf[row]; l != 0; l = enclosing[l])
            if (l == loop)
                return true;
        return false;
    };
    for (int row = 1; row < RowCount; ++row) {
        const ProgramLine& line = lines[row];
        if (!line.isJump() || line.JumpProgram)
            continue;
        int target = 0;
        if (!jumpTargetRow(line, target)) {
            if (myOutput != 0)
                prompter.message(QStringLiteral("Unexpected error while checking program syntax: ") +
                                     QStringLiteral("the jump in line %1 names row %2, which does not exist.")
                                         .arg(row)
                                         .arg(line.LineNum.toText()),
                                 Icon::None, Buttons::OK);
            result.ok = false;
            return result;
        }
        if (is(line.command, "GT") && target == row &&
            report(QStringLiteral("Line %1 Goto command points to itself.").arg(row)))
            return result;
        if (inLoop[target] && !holds(loopOf[target], row) &&
            report(QStringLiteral("Line %1 branches inside a loop. You can only branch to the start of the loop.").arg(row)))
            return result;
    }

    if (errorFound) {
        result.ok = false;
        return result;
    }
    if (myOutput == 2)
        result.errorLog << QStringLiteral("No errors found.");
    result.ok = true;
    return result;
}

SyntaxCheckResult CheckSyntax(const ProgramDocument& doc, int myOutput)
{
    return CheckSyntax(doc.Lines, myOutput, doc.prompter());
}

int lastRealRow(const ProgramRows& lines)
{
    for (int row = ProgramDocument::LastRow; row >= ProgramDocument::FirstRow; --row) {
        const QString& c = lines[row].command;
        if (!c.isEmpty() && c != QLatin1String("CO"))
            return row;
    }
    return 0;
}

}  // namespace kelvanta
