/*
 * Applies the configured reply faults to each outgoing reply and counts commands toward the
 * hang-up limit.
 */
#include "sim/faultinjector.h"

namespace kelvanta::sim {

QByteArray FaultInjector::apply(const QByteArray& reply, const QByteArray& banner)
{
    // Empty replies pass untouched and are not counted.
    if (reply.isEmpty())
        return reply;
    ++m_replies;
    // With dropEveryNth 3, replies 3, 6, 9 and so on vanish.
    if (m_faults.silent || every(m_faults.dropEveryNth, m_replies))
        return {};
    QByteArray out = reply;
    // The banner goes in before the garbage is added, so it splits the reply itself: a 10-byte
    // reply gets it after byte 5.
    if (every(m_faults.bannerEveryNth, m_replies))
        out.insert(out.size() / 2, banner);
    if (every(m_faults.garbageEveryNth, m_replies))
        out.prepend(QByteArray(GarbageBytes));
    return out;
}

bool FaultInjector::countCommand()
{
    ++m_commands;
    // With hangUpAfter 5 this is true from the sixth command on; 0 never hangs up.
    return m_faults.hangUpAfter > 0 && m_commands > m_faults.hangUpAfter;
}

}  // namespace kelvanta::sim
