#pragma once
// The example programs shipped in examples/: built row by row as the editors store them, and
// saved with the tool's own Save.

#include "program/programdocument.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

namespace kelvanta::testing {

inline QString examplesDir()
{
    return QStringLiteral(KELVANTA_SOURCE_DIR "/examples");
}

// A pick-and-place cycle: home, a counted loop that waits for a part, grips it on the way
// down, carries it over with two outputs switched on the way, and a jump back for the next
// batch while input 7 is closed.
inline void pickAndPlace(ProgramDocument& doc)
{
    int r = 1;
    auto add = [&](const ProgramLine& l) {
        doc.SelectRow(r++);
        doc.UpdateCurLine(l);
    };
    add({.command = "NO", .Data = "Pick and place cell, 10 parts a batch"});
    add({.command = "SL", .Data = 1});
    add({.command = "HM", .Setting = "0", .Speed = 2.0});
    add({.command = "SO", .condition = "0", .Output = 1});
    add({.command = "RP", .Data = 10});
    add({.command = "WI", .condition = "0", .Output = 1});
    add({.command = "FL", .Data = 2.0, .Setting = "1", .Speed = 8.0, .AccelTime = 100, .Deceltime = 100,
         .condition = "1", .Output = 1, .AfterDist = 1.8, .Setting2 = 0});
    add({.command = "WT", .Data = 250});
    add({.command = "FP", .Data = 6.0, .Setting = "1", .Speed = 12.0, .AccelTime = 150, .Deceltime = 150,
         .condition = "1", .Output = 2, .AfterDist = 5.0, .Setting2 = 1, .Condition2 = "0", .Output2 = 1,
         .AfterDist2 = 5.9});
    add({.command = "WT", .Data = 150});
    add({.command = "SO", .condition = "0", .Output = 2});
    add({.command = "FP", .Data = 0.5, .Setting = "0", .Speed = 12.0, .AccelTime = 150, .Deceltime = 150,
         .Setting2 = 0});
    add({.command = "RE", .Data = 0});
    add({.command = "FI", .LineNum = 5, .condition = "0", .Output = 7, .Condition2 = "Goto"});
    add({.command = "ST"});
}

// Measured indexing: the operator enters a count, a distance variable drives the moves, each
// step calls program 3 and stores the encoder position, and a comparison of two variables
// leaves the loop early.
inline void variablesAndCall(ProgramDocument& doc)
{
    int r = 1;
    auto add = [&](const ProgramLine& l) {
        doc.SelectRow(r++);
        doc.UpdateCurLine(l);
    };
    add({.command = "NO", .Data = "Index by a measured step"});
    add({.command = "MG", .Data = "Number of steps?", .Setting = "0", .VariableUsed = "8010h"});
    add({.command = "SC", .Data = 694, .Setting = "1", .VariableUsed = "\\9000h"});
    add({.command = "SC", .Data = 6935, .Setting = "1", .VariableUsed = "\\9002h"});
    add({.command = "RP", .Data = "\\8010h"});
    add({.command = "FL", .Data = "\\8000h", .Setting = "0", .Speed = 6.0, .AccelTime = 80, .Deceltime = 80,
         .Setting2 = 0});
    add({.command = "GT", .LineNum = 3, .Condition2 = "Call", .JumpProgram = true});
    add({.command = "SV", .Data = 0, .Setting = "1", .VariableUsed = "\\8001h"});
    add({.command = "GT", .Setting = "8001h", .LineNum = 12, .condition = "0000001000001100", .Condition2 = "Goto",
         .VariableUsed = "8002h"});
    add({.command = "RE", .Data = 0});
    add({.command = "ST"});
    add({.command = "MG", .Data = "End of travel", .VariableUsed = "-1"});
    add({.command = "ST"});
}

}  // namespace kelvanta::testing
