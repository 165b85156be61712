#pragma once
// One command line in, the controller's answer out: every command the tool sends, with its
// reply at the character positions the tool reads.

#include "sim/device.h"

#include <QByteArray>
#include <QString>

namespace kelvanta::sim {

struct Reply {
    QByteArray bytes;       // what the controller sends back (may be empty)
    qint64 delayMs = 0;     // sent only after this long (the banner after a reset)
    bool startsLoad = false;  // "L": the program text follows, up to the character 3
    bool restarts = false;    // "Q": the controller restarts and ignores input meanwhile
};

class CommandDispatcher {
public:
    explicit CommandDispatcher(Device& device) : m_device(device) {}

    Reply handle(const QString& command);

    // Answer to the end of a program download (the text between "L" and the character 3).
    Reply programLoaded(const QString& text);

    // "Prg running" in place of any listing (a busy controller), whatever runs.
    void setBusy(bool busy) { m_busy = busy; }

private:
    Reply query(const QString& command, bool* handled);
    Reply setting(const QString& command, bool* handled);
    Reply motion(const QString& command, bool* handled);
    Reply programs(const QString& command, bool* handled);
    Reply variables(const QString& command, bool* handled);
    Reply recording(const QString& command, bool* handled);
    QString timesReply() const;
    QString limitsReply() const;

    Device& m_device;
    bool m_busy = false;
};

}  // namespace kelvanta::sim
