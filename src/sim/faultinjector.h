#pragma once
// Spoils the controller's output on purpose, as a bad line or a confused controller would:
// silence, dropped replies, garbage in front of a reply, the start-up banner in the middle of
// a reply. Every reply (acknowledgements included) counts.

#include "sim/simoptions.h"

#include <QByteArray>

namespace kelvanta::sim {

class FaultInjector {
public:
    explicit FaultInjector(const SimFaults& faults = {}) : m_faults(faults) {}

    // The counters of the new faults count from here: "drop every 2nd reply" set in the middle
    // of a session drops the second reply after it.
    void setFaults(const SimFaults& faults)
    {
        m_faults = faults;
        m_replies = 0;
        m_commands = 0;
    }
    const SimFaults& faults() const { return m_faults; }

    // The bytes that actually leave for the reply, possibly none.
    QByteArray apply(const QByteArray& reply, const QByteArray& banner);
    // True once the controller has taken more commands than it will before hanging up.
    bool countCommand();

private:
    static bool every(int n, qint64 count) { return n > 0 && count % n == 0; }
    SimFaults m_faults;
    qint64 m_replies = 0;
    qint64 m_commands = 0;
};

// The bytes put in front of a reply by the garbage fault.
inline constexpr char GarbageBytes[] = "\xFF#~\x7F\xFE";

}  // namespace kelvanta::sim
