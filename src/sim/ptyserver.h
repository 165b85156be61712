#pragma once
// Serves a simulated controller on a POSIX pseudo-terminal, so that the tool (or a serial
// terminal program) can open it like a serial device. The server keeps its own handle on the
// terminal side open, so clients may open and close the port as often as they like. Replies
// are paced at 19200 baud and leave in small pieces unless pacing is off.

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
    // "fault none|silent|busy|drop N|garbage N|banner N|hangup N", "state". Gives the exit
    // status.
    int run(int stopFd, int consoleFd = -1);

private:
    void handleConsole(const QByteArray& line);
    bool flush(double nowUs);

    SimulatedController& m_controller;
    bool m_paced;
    int m_master = -1;
    int m_slave = -1;  // kept open so that clients can come and go
    QString m_slavePath;
    QString m_linkPath;
    QByteArray m_pending;
    double m_pendingStartUs = 0;
    QByteArray m_console;
};

}  // namespace kelvanta::sim
