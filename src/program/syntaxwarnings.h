#pragma once
// What Check Syntax points out besides errors: rows that are legal but probably not meant,
// each named by its line. Warnings never stop a download.

#include "program/syntaxcheck.h"

#include <QStringList>

namespace kelvanta {

struct Settings;

// Every warning, in row order: a jump to an empty row (the program ends there), a move beyond
// the stroke or outside the software limits of `settings`, a loop count or a wait time of zero.
// Each entry starts with "Warning: line N".
QStringList syntaxWarnings(const ProgramRows& lines, const Settings& settings);

}  // namespace kelvanta
