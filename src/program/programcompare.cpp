/*
 * Compares two programs row by row through the text GetLineDescription gives each row under the
 * same settings, and returns the rows that read differently.
 */
#include "program/programcompare.h"

#include "program/linedescription.h"
#include "program/programdocument.h"

#include <algorithm>

namespace kelvanta {

QList<RowDifference> compareProgramRows(const ProgramDocument& first, const ProgramDocument& second,
                                        const Settings& settings)
{
    QList<RowDifference> differences;
    const int lastFirst = first.lastUsedRow();
    const int lastSecond = second.lastUsedRow();
    // Rows past one program's last used row read as empty: last rows 3 and 5 compare rows 4 and 5
    // against an empty description, and two blank programs give no rows.
    for (int row = 1; row <= std::max(lastFirst, lastSecond); ++row) {
        const QString a = row <= lastFirst ? GetLineDescription(first.Lines[row], settings) : QString();
        const QString b = row <= lastSecond ? GetLineDescription(second.Lines[row], settings) : QString();
        if (a != b)
            differences.append({row, a, b});
    }
    return differences;
}

}  // namespace kelvanta
