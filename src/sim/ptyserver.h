#pragma once
// Serves a simulated controller on a POSIX pseudo-terminal, so that the tool (or a serial
// terminal program) can open it like a serial device. The server keeps its own handle on the
// terminal side open, so clients may open and close the port as often as they like.
//
// Unless pacing is off, the line runs at 19200 baud both ways: a command counts as arrived
// when its last character would have come over the line, no reply starts before that, and
// each character of a reply leaves no earlier than it would arrive on a real line, in small
// bursts timed to the microsecond (a timer on the monotonic clock).

#include "sim/simulatedcontroller.h"

#include <QString>

namespace kelvanta::sim {

class PtyServer {
public:
    PtyServer(SimulatedController& controller, bool paced);
    ~PtyServer();
    PtyServer(const PtyServer&) = delete;
    PtyServer& operator=(const PtyServer&) = delete;

    // Creates the pseudo-terminal; false with a reason when the system refuses.
    bool open(QString* error);
    QString devicePath() const { return m_slavePath; }

    // A symbolic link to the device. An existing symbolic link there is replaced; any other
    // file is left alone and refused.
    bool createLink(const QString& path, QString* error);
    void removeLink();

    // Serves until a byte arrives on stopFd (the signal handler's pipe) or the controller hangs
    // up. consoleFd (-1 for none) takes operator lines: "input N open|closed", "enable on|off",
    // "answer VALUE" (a message prompt), "push COUNTS" (the carrier by hand, servo released),
    // "fault none|silent|busy|drop N|garbage N|banner N|hangup N|late MS", "state", "traffic"
    // (the bytes received and sent so far). Gives the exit status.
    int run(int stopFd, int consoleFd = -1);

private:
    void handleConsole(const QByteArray& line);
    bool flush(double nowUs);
    // When the line next needs the server (the next burst of a paced reply), or -1.
    double nextWriteUs(double nowUs) const;
    // Arms the timer for an absolute time on the monotonic clock; -1 disarms it. Without a
    // timer, gives the poll time-out in ms instead.
    int armTimer(double atUs, double nowUs);

    SimulatedController& m_controller;
    bool m_paced;
    int m_master = -1;
    int m_slave = -1;  // kept open so that clients can come and go
    QString m_slavePath;
    QString m_linkPath;
    int m_timer = -1;  // timerfd for the paced writes
    QByteArray m_pending;
    double m_pendingStartUs = 0;  // when the first pending character starts on the line
    double m_inputDoneUs = 0;     // when the last character received has come over the line
    qint64 m_bytesIn = 0;
    qint64 m_bytesOut = 0;
    QByteArray m_console;
};

}  // namespace kelvanta::sim
