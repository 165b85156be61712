#pragma once
// What keeps a command that moves the actuator from leaving it moving: while a guard lives,
// SIGINT, SIGTERM and SIGHUP do not end the program but set the link's cancel flag, so that
// the command's wait ends, the carrier is stopped and the command says where it stands.

#include "display/manualmotion.h"

#include <QString>
#include <atomic>
#include <optional>

namespace kelvanta {
class Link;
struct Settings;
}

namespace kelvanta::cli {

struct Streams;

class MotionGuard {
public:
    explicit MotionGuard(Link& link);
    ~MotionGuard();
    MotionGuard(const MotionGuard&) = delete;
    MotionGuard& operator=(const MotionGuard&) = delete;

    // The signal that came, 0 for none.
    int signal() const;
    // The exit status for it: 128 + the signal's number.
    int exitCode() const { return 128 + signal(); }
    // "SIGINT", "SIGTERM" or "SIGHUP".
    QString signalName() const;
    // Set by the signals as well, for waits that clear the link's cancel flag as they begin.
    const std::atomic<bool>* stopFlag() const;

private:
    Link& m_link;
};

// The position as the commands print it: "the carrier is at 2.5000 in", or that it could not
// be read.
QString carrierAt(const Settings& settings, std::optional<qint32> actual);

// Stops the carrier after a motion command ended early (`why`: "the time-out passed",
// "SIGINT"...), says so on the error stream and gives `exitCode`. A controller that does not
// take the stop makes the carrier's state unknown, and the message says that.
int stopAndReport(const QString& command, const QString& why, Link& link, const Settings& settings, int exitCode,
                  const Streams& io);

}  // namespace kelvanta::cli
