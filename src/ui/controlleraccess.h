#pragma once
// What the workspace asks of the controller. Every call returns at once: the exchange runs on
// the controller thread, one operation at a time, and the callback runs on the
// user-interface thread with the result. Questions and messages of an operation reach the
// user through the prompter.

#include "link/operation.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace kelvanta {

class Link;

// What one status poll found.
struct PollResult {
    bool online = false;     // the link check answered
    bool paused = false;     // "dx" reported a pause
    bool executing = false;  // status bits 7, 5, 4 or 3
    bool error = false;      // status bit 9
    // The program had ended while Stop was enabled; the poll has sent the stop sequence and
    // Run is to be enabled and Stop disabled again.
    bool programEnded = false;
    // Panel text: "Executing ", "Halted ", "Error ", "Paused" or "Halted".
    QString runText() const;
};

class ControllerAccess {
public:
    virtual ~ControllerAccess() = default;

    virtual bool PortConnected() const = 0;
    virtual bool portChosen() const = 0;
    // An operation is queued or running; timers skip their tick meanwhile.
    virtual bool busy() const = 0;

    // What the link reports by itself, on the user-interface thread.
    std::function<void(const PollResult&)> onPoll;  // after every status poll
    std::function<void(bool online)> onOnline;      // ONLINE / OFFLINE
    std::function<bool()> stopEnabled;              // the Stop item's state, asked by each poll

    // The status poll every 4 seconds (skipped while an operation runs).
    virtual void setStatusPoll(bool run) = 0;
    virtual bool statusPollRunning() const = 0;
    // One poll tick now, unless an operation runs.
    virtual void pollNow() = 0;

    virtual void startupScan(std::function<void(bool found)> done) = 0;
    virtual void checkLink(std::function<void(bool ok)> done) = 0;
    virtual void isProgramRunning(std::function<void(bool running)> done) = 0;
    // Writes a command and waits for the prompt ("x", "cs" ...).
    virtual void sendCommand(const QString& command, std::function<void(bool ok)> done) = 0;
    // Sends the program text to a location (0-9, 10-12 demo, 20 RAM) and reports the result
    // in the status bar.
    virtual void downloadProgram(const QString& source, int location, std::function<void(bool ok)> done) = 0;
    // Reads a program back; the listing is what the controller sent (empty on failure).
    virtual void uploadProgram(int location,
                               std::function<void(bool ok, const QString& listing, const QString& title)> done) = 0;
    // "s", then "j" and the location unless it is the RAM (20), then "r"; ok when every one
    // was acknowledged.
    virtual void runProgram(int location, std::function<void(bool ok)> done) = 0;
    virtual void stopProgram(std::function<void(bool ok)> done) = 0;
    // The terminal: writes the text as it stands, reads the reply (empty when none).
    virtual void terminalExchange(const QString& command, std::function<void(const QString& reply)> done) = 0;
    // "dz": the firmware identity, nothing when it could not be read.
    virtual void firmwareVersion(std::function<void(std::optional<QString>)> done) = 0;
    // Stops the status poll's use of the link and shows OFFLINE.
    virtual void workOffline() = 0;
    // The warning box of a command that could not be written.
    virtual void reportCommandFailure() = 0;

    // Why the last port chosen could not be opened (permission, in use, gone); empty when it
    // opened or was never tried.
    virtual QString portOpenError() const { return {}; }

    // The ports the user can choose from (entry 0 "Unknown" first), the entry in use, and
    // choosing one: the link check runs and the status poll starts.
    virtual QStringList portLabels() const { return {}; }
    virtual int currentEntry() const { return 0; }
    virtual void selectPort(int entry, std::function<void(bool online)> done) { Q_UNUSED(entry); if (done) done(false); }
    // Ends the running long operation (a scan) as soon as it looks.
    virtual void requestCancel() {}

    // Operations of the work functions' own (settings transfer, monitoring, capture ...): a
    // plain synchronous function over the link, run on the controller thread after everything
    // queued before it; `done` runs afterwards on the user-interface thread.
    virtual void submit(Operation op, std::function<void()> done = {}) = 0;
    // Runs next, ahead of everything still waiting: Stop and Esc end motion this way.
    virtual void submitFirst(Operation op, std::function<void()> done = {}) = 0;
    // For timers: only when nothing runs or waits; false when the tick was skipped.
    virtual bool submitIfIdle(Operation op, std::function<void()> done = {}) = 0;
    // An operation with a result, handed to `done` on the user-interface thread.
    template <class R>
    void submitFor(std::function<R(Link&)> op, std::function<void(R)> done)
    {
        auto [operation, completion] = withResult(std::move(op), std::move(done));
        submit(std::move(operation), std::move(completion));
    }

    std::function<void(qint64 done, qint64 total)> onProgress;  // long transfers
    std::function<void(bool shown)> onWaitingWindow;          // the scans' waiting window
    std::function<void(const QString&)> onWaitingLabel;
    std::function<void()> onAdvancedSettings;                  // the bore choice for offline work
    std::function<void(const QString&)> onClipboardText;       // recorded data for the clipboard
};

}  // namespace kelvanta
