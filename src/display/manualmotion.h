#pragma once
// Manual motion and the fault history as operations over the link: a move to a position
// (checked in whole counts), jogging, stopping, homing, the controller reset, making the
// present position the zero point, and reading or clearing the fault history.
//
// Each runs on the controller thread (or the command line's thread) and only talks to the
// controller; windows ask the questions and show the results.

#include "link/link.h"
#include "setup/settings.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace kelvanta {

// ---- Moves ------------------------------------------------------------------------------

// The target in counts of a position typed in display units, through the settings'
// conversion, rounded to the nearest whole count (ties to even). Nothing when it is not a
// number or lies outside the 32-bit range of the controller.
std::optional<qint32> moveTargetCounts(double shown, const Settings& settings);

struct MoveResult {
    bool started = false;  // "s" and "g" went out and were acknowledged
    // "g" was written but the start was not acknowledged: the carrier may be moving.
    bool mayBeMoving = false;
    int tries = 0;
    std::optional<qint32> lastReadBack;  // the last commanded position "p" gave
    std::optional<qint32> actual;        // where the carrier was when the start may have gone out
    QString error;                       // the first failure: why it did not start (never empty then)
};

// Up to 6 tries: "P" and the target, then "p"; when the commanded position read back equals
// the target (compared in whole counts), "s" and "g" start the move.
MoveResult StartMove(Link& link, qint32 target);

// How a motion ended, for the callers that wait for it (the command line).
struct MotionEnd {
    bool inPosition = false;  // settled in position
    bool error = false;       // the controller reported its error state
    bool timedOut = false;
    bool cancelled = false;   // the link's cancel flag ended the wait
    bool answered = true;     // false: the controller stopped answering (or hung up)
    std::optional<qint32> actual;  // where the carrier is
};
// Polls every 100 ms ("dR" and "di") until motion has ended in position, the controller is in
// error, `timeoutMs` has passed or the link's cancel flag is set; then reads the position. A
// controller that leaves `silentLimitMs` without a status reply, or whose port is gone, ends
// the wait at once as not answering.
MotionEnd WaitForMotionEnd(Link& link, int timeoutMs, int silentLimitMs = 2500);

// Stops the carrier after a motion that did not end by itself ("x"), then waits (up to
// `settleMs`) until the controller no longer reports motion, and reads where it stands.
struct StopResult {
    bool acknowledged = false;  // "x" was answered by the prompt
    bool still = false;         // the controller reported no motion afterwards
    std::optional<qint32> actual;
};
StopResult StopAndSettle(Link& link, int settleMs = 1000);

// ---- Jog, stop, homing ------------------------------------------------------------------

// "s" then "e1" (forward) or "e0" (backward): the carrier runs until StopMotion.
bool JogStart(Link& link, bool forward);
// "x" and its prompt: stops a jog, a move or homing.
bool StopMotion(Link& link);
// "s", "h0" or "h1", "g"; direction 0 reverse (away from the brake), 1 forward. Reported as a
// move is: `mayBeMoving` when "g" went out unacknowledged.
MoveResult StartHoming(Link& link, int direction);

// The controller's default speed ("ds", counts per second), at which a jog runs; nothing
// when the reply is not readable.
std::optional<qint32> ReadDefaultSpeed(Link& link);

// ---- Reset and zero ---------------------------------------------------------------------

// "Q", then 3 s for the controller to restart (its banner is read and dropped), then "s".
// False when "Q" could not be written.
bool ResetController(Link& link);
// Replaces the program in RAM with "DP0", "ST", "EN" and runs it, so the present position
// becomes 0. False when not connected or a write failed.
bool DefinePositionZero(Link& link);
// The program that does it, as it goes to the controller.
QString definePositionZeroProgram();

// ---- Fault history ----------------------------------------------------------------------

// The text of one fault code: "01-ADC conversion fault" ... "0A-Current Following Fault";
// empty for "0"; any other code followed by " -unknown fault".
QString faultText(QChar code);

// The fault history in a "dQ" reply, most recent first; with firmware 1.25 or later each line
// ends with " at program #" and the program's digit. The controller gives the digit of the
// program in RAM whether or not it ran: the entries in `manualEntries` (0 the oldest of the 16
// codes, 15 the newest) happened in a manual move and end with " during a manual move"
// instead. Nothing when the reply is not a fault history.
std::optional<QStringList> decodeFaultHistory(const QString& reply, bool withPrograms,
                                              const QList<int>& manualEntries = {});

struct FaultHistoryResult {
    bool sent = false;       // "dQ" was written
    bool available = false;  // the reply was a fault history
    QStringList lines;       // with program numbers when the firmware has them
    QStringList faults;      // the fault texts alone
    bool supports125 = false;  // the firmware keeps program numbers and can clear the log
    QString error;
    QString reply;           // the reply as it came
    QString codes;           // the 16 fault codes, oldest first
    QString programs;        // their 16 program digits (empty before firmware 1.25)
};
FaultHistoryResult ReadFaultHistory(Link& link);
// "eQ". False when it could not be sent.
bool ClearFaultHistory(Link& link);

// True for a fault after which the encoder count no longer says where the carrier is: a
// position fault (the carrier did not follow its command: it struck something or the belt
// slipped).
bool faultLosesPosition(QChar code);

// What the tool knows of the carrier beyond what the controller says, kept for as long as the
// tool runs: whether its position can be trusted, and which faults of the controller's
// history happened in a manual move (a move, jog or homing started from the tool).
struct CarrierKnowledge {
    bool positionUnknown = false;
    QString unknownCause;  // "the controller was reset", "the controller reported ..."

    // Marks the position unknown when the newest fault of `history` loses it; true then.
    bool notePositionLost(const FaultHistoryResult& history);
    // The history read just after a fault in a manual move: its newest entry was that fault.
    void noteManualFault(const FaultHistoryResult& history);
    // The entries of `history` (0 the oldest, 15 the newest) known to have happened in a
    // manual move. Each later fault shifts the history by one; a record that no longer
    // lines up with it (the log was cleared meanwhile) is dropped.
    QList<int> manualEntries(const FaultHistoryResult& history);
    void forgetManualFaults() { m_manual.clear(); }

private:
    struct Record {
        QString codes;
        QString programs;
    };
    QList<Record> m_manual;
};

}  // namespace kelvanta
