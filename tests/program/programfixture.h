#pragma once
// Settings of a 1-inch linear actuator (0.001441942 inches per count), a scripted prompter and
// an empty program: what the program-language tests start from.

#include "link/prompter.h"
#include "link/variablenames.h"
#include "program/programdocument.h"
#include "setup/settings.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace kelvanta::testing {

inline Settings linearSettings(int bore = 0)
{
    Settings s;
    s.BoreIndex = static_cast<qint16>(bore);
    ScriptedPrompter quiet;
    Bore_Select(s, quiet, QStringLiteral("Kelvan.ini"));
    s.chooseTimeUnit(0);
    return s;
}

struct ProgramFixture : ::testing::Test {
    ScriptedPrompter prompter;
    LineClipboard clipboard;
    ProgramDocument doc{prompter, clipboard};
    Settings settings = linearSettings();

    ProgramFixture() { InitVariableNames(); }

    void put(int row, const ProgramLine& line)
    {
        doc.SelectRow(row);
        doc.UpdateCurLine(line);
    }

    // The worked example: a loop of a move with an output, an absolute move before it.
    void workedExample()
    {
        put(1, {.command = "FP", .Data = 5.0, .Setting = "0", .Speed = 10.0, .AccelTime = 100, .Deceltime = 100,
                .Setting2 = 0});
        put(2, {.command = "WT", .Data = 500});
        put(3, {.command = "RP", .Data = 3});
        put(4, {.command = "FL", .Data = 1.0, .Setting = "1", .Speed = 10.0, .AccelTime = 100, .Deceltime = 100,
                .condition = "1", .Output = 2, .AfterDist = 0.5, .Setting2 = 0});
        put(5, {.command = "RE", .Data = 0});
        put(6, {.command = "SO", .condition = "1", .Output = 1});
        put(7, {.command = "GT", .LineNum = 3, .Condition2 = "Goto", .JumpProgram = false});
        put(8, {.command = "EN", .Data = 0});
    }
};

// The program text with its carriage returns shown as "|", for readable failures.
inline QString shown(const QString& text)
{
    QString s = text;
    return s.replace(QLatin1Char('\r'), QLatin1Char('|'));
}

}  // namespace kelvanta::testing
