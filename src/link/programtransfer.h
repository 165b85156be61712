#pragma once
// Moving programs between the tool and the controller, and starting and stopping them. The
// program text goes in and comes out as the controller language; turning it into rows and
// back is the program document's business, so these work on text alone and can run on the
// controller thread.
//
// Locations: 0 to 9 the stored programs, 10 to 12 the demo programs 0 to 2, 20 the RAM only,
// -1 no location (cancelled).

#include "link/link.h"

#include <functional>
#include <optional>

namespace kelvanta {

// Why a command was not sent while the tool works offline.
extern const QString NotConnectedText;

inline constexpr int RamLocation = 20;
inline constexpr int NoLocation = -1;

// The frame that loads a program into RAM: "L", carriage return, the text, character 3 (the
// carriage return of every command follows when it is written).
QString downloadFrame(const QString& source);

// Sends the text to the controller and stores it at the location; the status bar tells how it
// went. Gives true when the controller took it (for a stored location: acknowledged the
// store). Starts the status poll at the end.
bool DownloadProgram(Link& link, const QString& source, int location);

struct UploadedProgram {
    bool ok = false;
    QString text;   // the listing, as LoadProgram reads it
    QString title;  // caption and file name of the window that receives it
};
// True when the raw listing reply is whole: its last line is the closing "EN" line, followed
// by the prompt, and nothing else (the start-up banner) came in between.
bool isCompleteListing(const QByteArray& raw);
// Reads a program back from the location. Only a complete listing counts (ok); anything else
// fails with CommErrorText saying why and no text. Starts the status poll at the end.
UploadedProgram UploadProgram(Link& link, int location);

// "s", then "j" and the location unless it is the RAM, then "r", each awaiting its prompt.
// Gives true when every command was written and acknowledged; after a failure CommErrorText
// says why, and whether the program may have started all the same.
bool RunProgram(Link& link, int location);
// "q" then "X", each awaiting its prompt. Gives true when both were acknowledged; after a
// failure CommErrorText says why, and whether the program may have stopped all the same.
bool StopProgram(Link& link);
// Bit 3 of the status word; nothing when the status word was not read (CommErrorText says why).
std::optional<bool> ReadProgramRunning(Link& link);
// Bit 3 of the status word; false when it was not read.
bool IsProgramRunning(Link& link);

// The Programming function's Download, Upload, Run and Stop, with the windows they open given
// as functions (called on the thread that runs the command).
struct DownloadSteps {
    std::function<bool()> checkSyntax;     // stop-at-first-error check of the active program
    std::function<int()> chooseLocation;   // the location window in download mode; -1: Cancel
    std::function<QString()> sourceCode;   // GetSourceCode of the active program
};
// Gives the location the program was downloaded to, or -1 when nothing was downloaded
// (offline, syntax errors, cancelled, or the transfer failed).
int DownloadCommand(Link& link, const DownloadSteps& steps);

struct UploadSteps {
    std::function<int()> chooseLocation;  // the location window in upload mode; -1: Cancel
};
UploadedProgram UploadCommand(Link& link, const UploadSteps& steps);

struct RunSteps {
    bool sourceUpToDate = true;
    std::function<int()> chooseLocation;  // the location window in run mode; -1: Cancel
    std::function<int()> download;        // the Download command; -1 when nothing was downloaded
};
// Gives the location that was started, or -1 when nothing runs. When the user asked to
// download first and that download did not happen, nothing runs.
int RunCommand(Link& link, const RunSteps& steps);

// Stop in the Programming function: StopProgram, and the message when it failed.
bool StopCommand(Link& link);

}  // namespace kelvanta
