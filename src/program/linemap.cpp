/*
 * Computes, for each program row, the controller line number its text will start at, as the
 * running sum of the lines every earlier row produces.
 */
#include "program/linemap.h"

#include <QSet>

namespace kelvanta {

bool isKnownCommand(const QString& command)
{
    // The empty command is in the set, so an empty row counts as known; linesProducedBy still
    // gives it zero lines because it tests for empty first.
    static const QSet<QString> known = {
        QStringLiteral("AU"), QStringLiteral("FL"), QStringLiteral("FP"), QStringLiteral("HM"),
        QStringLiteral("FS"), QStringLiteral("WT"), QStringLiteral("RP"), QStringLiteral("WI"),
        QStringLiteral("PI"), QStringLiteral("SO"), QStringLiteral("GT"), QStringLiteral("FI"),
        QStringLiteral("RE"), QStringLiteral("HT"), QStringLiteral("DP"), QStringLiteral("PR"),
        QStringLiteral("ST"), QStringLiteral("MG"), QStringLiteral("OM"), QStringLiteral("SC"),
        QStringLiteral("SV"), QStringLiteral("SS"), QStringLiteral("NO"), QStringLiteral("CO"),
        QStringLiteral("EN"), QStringLiteral("SL"), QString()};
    return known.contains(command);
}

bool firstOutputOn(const ProgramLine& line)
{
    bool ok = false;
    const double v = line.Setting.trimmed().toDouble(&ok);
    return ok && v == 1.0;
}

int linesProducedBy(const ProgramLine& line)
{
    const QString& c = line.command;
    if (c.isEmpty() || !isKnownCommand(c))
        return 0;
    if (c == QLatin1String("FL") || c == QLatin1String("FP"))
        return 4 + (firstOutputOn(line) ? 1 : 0) + (line.Setting2 == 1 ? 1 : 0);
    if (c == QLatin1String("HM") || c == QLatin1String("FS"))
        return 2;
    return 1;
}

LineMapTable computeLineMap(const ProgramRows& lines)
{
    LineMapTable map{};
    int line = 0;
    // Example: row 1 produces 5 lines and row 2 is empty, so map[2] = 5 and map[3] = 5.
    for (int row = 1; row < ProgramDocument::RowCount; ++row) {
        map[row] = line;
        line += linesProducedBy(lines[row]);
    }
    return map;
}

int lastRealRow(const ProgramRows& lines)
{
    for (int row = ProgramDocument::LastRow; row >= ProgramDocument::FirstRow; --row) {
        // Rows holding only "CO" or nothing at the end are skipped, so trailing comments never
        // count as the last row.
        const QString& c = lines[row].command;
        if (!c.isEmpty() && c != QLatin1String("CO"))
            return row;
    }
    return 0;
}

}  // namespace kelvanta
