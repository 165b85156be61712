#pragma once
// One program row. The default member values are the defaults of UpdateCurLine, so a line is
// stored with designated initialisers naming only the fields its command uses:
//     doc.UpdateCurLine({.command = "FL", .Data = 2.5, .Setting = "0", .Speed = 10.0});
// (designators must follow the declaration order below).

#include "program/linevalue.h"

#include <QString>

namespace kelvanta {

struct ProgramLine {
    QString command = QString();       // two-letter code; "CO" is an empty row
    LineValue Data = -1;                // main value: distance, position, time, count, text, code
    QString Setting = QStringLiteral("-1");
    LineValue LineNum = -1;             // jump target (row or program) or a mode selector
    LineValue Speed = -1;
    LineValue AccelTime = -1;
    LineValue Deceltime = -1;
    QString condition = QStringLiteral("-1");  // "0", "1", "8", "A", "C", or a 16-bit text
    LineValue Output = -1;              // input/output number or bit text
    LineValue AfterDist = -1;
    qint16 Setting2 = -1;
    QString Condition2 = QStringLiteral("-1");
    LineValue Output2 = -1;
    LineValue AfterDist2 = -1;
    bool JumpProgram = false;
    QString VariableUsed = QString();

    bool isEmpty() const { return command == QLatin1String("CO"); }
    bool isJump() const { return command == QLatin1String("GT") || command == QLatin1String("FI"); }

    bool operator==(const ProgramLine&) const = default;
};

}  // namespace kelvanta
