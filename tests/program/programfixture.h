/*
 * Shared starting point for program-language tests. linearSettings builds Settings for a chosen
 * bore, and ProgramFixture pairs them with an empty document that tests fill row by row with put.
 * workedExample and richProgram are two ready programs for the file and source-generation tests to
 * round-trip. shown makes carriage returns visible in failure output.
 */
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

// BoreIndex is set before Bore_Select runs. Any box it raises goes to a throwaway prompter, so it
// never lands in a test's message list.
inline Settings linearSettings(int bore = 0)
{
    Settings s;
    s.BoreIndex = static_cast<qint16>(bore);
    ScriptedPrompter quiet;
    Bore_Select(s, quiet, QStringLiteral("Kelvan.ini"));
    // Time unit 0 is chosen explicitly, so every fixture starts from the same unit.
    s.chooseTimeUnit(0);
    return s;
}

struct ProgramFixture : ::testing::Test {
    ScriptedPrompter prompter;
    LineClipboard clipboard;
    ProgramDocument doc{prompter, clipboard};
    Settings settings = linearSettings();

    // The variable-name table is set up in the constructor, before any test body runs.
    ProgramFixture() { InitVariableNames(); }

    // Same as in the document tests: select the row, then store the line, which advances the
    // current row.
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
        // The jump back to row 3, the RP line, is a Goto within this program, so row edits would
        // move its target.
        put(7, {.command = "GT", .LineNum = 3, .Condition2 = "Goto", .JumpProgram = false});
        put(8, {.command = "EN", .Data = 0});
    }

    // Every command the editors make, with variables, outputs, jumps of every kind, empty
    // rows between commands and an end of program before a subroutine.
    void richProgram()
    {
        int r = 1;
        auto add = [&](const ProgramLine& l) { put(r++, l); };
        add({.command = "NO", .Data = "pick and place"});
        add({.command = "SL", .Data = 1});
        add({.command = "HM", .Setting = "0", .Speed = 2.0});
        add({.command = "OM", .Data = 54, .LineNum = 1, .Speed = 1});
        add({.command = "OM", .Data = 108, .LineNum = 0, .Speed = 0});
        add({.command = "PR", .Data = 0.01});
        add({.command = "DP", .Data = -0.5});
        add({.command = "SS", .Data = "0A021E04"});
        // VariableUsed appears here with a leading backslash, without one, and as -1.
        add({.command = "SC", .Data = 694, .Setting = "1", .VariableUsed = "\\901Ah"});
        add({.command = "SV", .Data = 80, .Setting = "1", .VariableUsed = "\\8005h"});
        add({.command = "MG", .Data = "Parts?", .Setting = "0", .VariableUsed = "802Ah"});
        add({.command = "MG", .Data = "Offset", .Setting = "1", .VariableUsed = "800Ah"});
        add({.command = "MG", .Data = "Ready", .VariableUsed = "-1"});
        add({.command = "RP", .Data = "\\802Ah"});
        add({.command = "FP", .Data = 5.0, .Setting = "1", .Speed = 10.0, .AccelTime = 100, .Deceltime = 150,
             .condition = "C", .Output = "1010", .AfterDist = "\\8008h", .Setting2 = 1, .Condition2 = "0",
             .Output2 = 3, .AfterDist2 = 0.75});
        add({.command = "FL", .Data = -1.0, .Setting = "1", .Speed = "\\8003h", .AccelTime = "\\8004h",
             .Deceltime = 50, .condition = "1", .Output = 2, .AfterDist = 0.0, .Setting2 = 0});
        add({.command = "FL", .Data = "\\800Ah", .Setting = "0", .Speed = 3.0, .AccelTime = 20, .Deceltime = 20,
             .Setting2 = 0});
        add({.command = "WI", .condition = "8", .Output = "01010101"});
        add({.command = "WI", .condition = "0", .Output = 3});
        add({.command = "PI", .condition = "1", .Output = 6});
        add({.command = "SO", .condition = "A", .Output = "00000011"});
        add({.command = "WT", .Data = "\\8007h"});
        add({.command = "RE", .Data = 0});
        r++;  // an empty row
        add({.command = "FS", .Data = 1, .Setting = "1", .LineNum = 1, .Speed = 4.0, .condition = "8",
             .Output = "00000101"});
        add({.command = "FI", .LineNum = 3, .condition = "0", .Output = 2, .Condition2 = "Goto"});
        add({.command = "FI", .LineNum = 7, .condition = "C", .Output = "00000110", .Condition2 = "Call",
             .JumpProgram = true});
        // Rows 28 and 29 are jumps conditioned on the bit patterns in condition, each with its own
        // variable. Row 29's target is a program number, not a row.
        add({.command = "GT", .Setting = "8005h", .LineNum = 15, .condition = "0000001000001111",
             .Condition2 = "Goto", .VariableUsed = "8006h"});
        add({.command = "GT", .Setting = "8005h", .LineNum = 9, .condition = "0001011000001001",
             .Condition2 = "Call", .JumpProgram = true, .VariableUsed = "801Ah"});
        add({.command = "GT", .LineNum = 4, .Condition2 = "Call", .JumpProgram = true});
        // Row 31 jumps to row 33, past the EN at row 32, reaching the trailing subroutine.
        add({.command = "GT", .LineNum = 33, .Condition2 = "Goto"});
        add({.command = "EN", .Data = 0});
        add({.command = "WT", .Data = 250});  // row 33: a subroutine after the end of the program
        add({.command = "ST"});
        // The final EN carries 84 rather than 0, so a non-zero end value also round-trips.
        add({.command = "EN", .Data = 84});
    }
};

// The program text with its carriage returns shown as "|", for readable failures.
inline QString shown(const QString& text)
{
    QString s = text;
    return s.replace(QLatin1Char('\r'), QLatin1Char('|'));
}

}  // namespace kelvanta::testing
