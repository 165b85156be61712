#pragma once
// Two programs compared row by row, as their descriptions read: a program file against the
// program a controller holds.

#include <QList>
#include <QString>

namespace kelvanta {

class ProgramDocument;
struct Settings;

struct RowDifference {
    int row = 0;
    QString first;   // the row's description in the first program; empty: no such row
    QString second;  // and in the second
};

// The rows (from row 1 to the last used row of either) whose descriptions differ, in order.
QList<RowDifference> compareProgramRows(const ProgramDocument& first, const ProgramDocument& second,
                                        const Settings& settings);

}  // namespace kelvanta
