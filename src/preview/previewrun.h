#pragma once
// The preview: a program run on a fresh simulated controller in virtual time. The controller
// is the one behind the "Simulated controller" port and kelvanta-sim (the same interpreter and
// motion model); only its clock differs: time jumps from one millisecond to the next instead
// of waiting for it, so a minute of program runs in a fraction of a second.
//
// The controller is set up as a download would set it up (the settings commands, then the
// program text), the script plays the outside world, and the run is recorded: position and
// speed against time, outputs and inputs, the rows in the order they started, the messages
// the program shows, and what looks wrong (the findings). Positions and speeds are counts and
// counts per second; times are milliseconds of program time from the start.

#include "preview/inputscript.h"
#include "program/syntaxcheck.h"
#include "setup/settings.h"

#include <QString>
#include <QVector>
#include <optional>
#include <utility>

namespace kelvanta {

class Prompter;

// The program as the controller gets it, with the rows it came from.
struct PreviewProgram {
    QString text;              // controller lines, each ended by a carriage return
    LineMapTable lineMap{};    // first controller line of each row
    int lastRow = 0;           // last row that holds a command
    ProgramRows rows{};        // the rows themselves (for the checks that read them)
};

struct PreviewOptions {
    int startRow = 1;
    qint64 untilMs = 60000;    // the time limit
    InputScript script;
    // The settings the controller gets; without them (or before the counts are known) it keeps
    // its power-on settings.
    std::optional<Settings> settings;
    QVector<std::pair<int, qint32>> variables;  // index 0-63, value in counts
    // Programs stored at locations 0-9 (controller text), stored before the program is loaded.
    QVector<std::pair<int, QString>> storedPrograms;
    int samplePeriodMs = 1;
};

struct PreviewSample {
    qint64 timeMs = 0;
    int row = 0;               // the row that runs (0 when none of the program's rows)
    qint32 commanded = 0;
    qint32 actual = 0;
    float speed = 0;           // actual speed
    quint8 outputs = 0;        // outputs 1-4 in bits 0-3, on while set
    quint8 inputs = 0;         // inputs 1-7 in bits 0-6, set while closed
};

struct RowStart {
    int row = 0;
    qint64 timeMs = 0;
};

struct PreviewMessage {
    qint64 timeMs = 0;
    int row = 0;
    QString text;
    bool prompt = false;       // waits for the operator's value
};

struct PreviewFinding {
    enum class Kind {
        NeverReached,          // a row that never ran
        SoftLimit,             // a move reaches a software limit (the controller stops)
        EndOfStroke,           // a move drives the carrier against an end of its travel
        WaitsForInput,         // a wait (or a pause) on inputs the script never gives; the run stops
        UnansweredPrompt,      // a prompt the script does not answer; the run stops
        StillRunning,          // still running (a loop) at the time limit
        JumpToEmptyRow,        // a jump whose target row holds no command
        ControllerFault,       // another fault stops the program
        ProgramError,          // the controller stops the program with an error
    };
    Kind kind;
    int row = 0;               // 0 when no row is concerned
    qint64 timeMs = -1;        // -1 when it does not happen at a time
    QString text;
};

struct PreviewResult {
    enum class End { Finished, Error, TimeLimit, Waiting, Stopped };
    End end = End::Finished;
    qint64 endMs = 0;
    QVector<PreviewSample> samples;
    QVector<RowStart> rowsRun;         // in the order they started (the first MaxRowsRun)
    bool rowsRunCut = false;           // more rows ran than were kept
    QVector<int> rowCounts;            // how often each row started, by row (0-101)
    QVector<PreviewMessage> messages;
    QVector<PreviewFinding> findings;
    // One pass of the program: its whole run when it ends, otherwise the time between the
    // first two starts of the first row that ran again; -1 when neither is known.
    qint64 cycleMs = -1;
    QString setupNote;                 // what the controller was set up with, for the reader

    static constexpr int MaxRowsRun = 20000;
    // The start times of one row (from rowsRun).
    QVector<qint64> startsOf(int row) const;
    // The row that runs at a time (from rowsRun; 0 before the first row).
    int rowAt(qint64 timeMs) const;
};

PreviewResult runPreview(const PreviewProgram& program, const PreviewOptions& options);

// The program of a document's rows, generated as a download generates it; nothing when the
// generation stops (an unknown command or a value that cannot be written, said through the
// prompter).
std::optional<PreviewProgram> previewProgram(const ProgramRows& rows, const Settings& settings, Prompter& prompter);

// The stored locations (0-9) that the rows jump to or call.
QVector<int> calledLocations(const ProgramRows& rows);

// The row whose lines hold controller line `line` (from 0); 0 when none does.
int rowOfLine(const PreviewProgram& program, int line);

// What an input condition waits for, as a person says it ("input 3 to close").
QString inputConditionText(QChar condition, int bits);

// How the run ended, in a few words ("ended at row 12", "time limit reached").
QString endText(const PreviewResult& result);

}  // namespace kelvanta
