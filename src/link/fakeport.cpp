/*
 * Simulates a controller on a ManualClock time line. write appends to m_partial and cuts it into
 * carriage-return commands, or, after an "L" command, collects everything up to character 3 as one
 * load. handleCommand picks a reply (a queued one-off first, then a standing answer, then the
 * responder) and schedules it into m_pending, which is kept sorted by arrival time. Reads call
 * deliverDue to move the bytes that are due into m_rx. waitForData advances the clock either to
 * the next arrival within the timeout or to the deadline, so tests never sleep.
 */
#include "link/fakeport.h"

#include <algorithm>

namespace kelvanta {

FakePort::FakePort(ManualClock& clock, QString name) : m_clock(clock), m_name(std::move(name)) {}

void FakePort::queueReply(const QByteArray& command, const QByteArray& reply) { m_queued.append({command, reply}); }

void FakePort::answer(const QByteArray& command, const QByteArray& reply) { m_standing[command] = reply; }

void FakePort::arrive(const QByteArray& bytes, qint64 delayMs) { schedule(bytes, m_clock.nowMs() + delayMs); }

void FakePort::setReplyTiming(int delayMs, int chunk, int gapMs)
{
    m_delayMs = delayMs;
    m_chunk = chunk;
    m_gapMs = gapMs;
}

void FakePort::unplug()
{
    close();
    // The port is closed before failOpen is set, so plugIn only needs to clear the flag.
    failOpen = true;
}

bool FakePort::open()
{
    // A failed open changes only the error text; opens and the open state stay as they were.
    if (failOpen) {
        m_error = failOpenText;
        return false;
    }
    ++opens;
    m_open = true;
    return true;
}

void FakePort::close()
{
    // Closing a port that is not open is not counted.
    if (!m_open)
        return;
    ++closes;
    m_open = false;
    // Everything in flight is discarded: received bytes, scheduled arrivals, a half-written
    // command and any load in progress.
    m_rx.clear();
    m_pending.clear();
    m_partial.clear();
    m_loading = false;
}

void FakePort::schedule(const QByteArray& bytes, qint64 at)
{
    if (bytes.isEmpty())
        return;
    Pending p{at, bytes};
    // upper_bound places the new item after any with the same time, so arrivals at the same moment
    // keep the order in which they were scheduled.
    auto pos = std::upper_bound(m_pending.begin(), m_pending.end(), at,
                                [](qint64 t, const Pending& q) { return t < q.at; });
    m_pending.insert(pos, p);
}

void FakePort::deliverDue()
{
    // Only bytes due at the current time are delivered; the clock is not advanced here.
    while (!m_pending.empty() && m_pending.front().at <= m_clock.nowMs()) {
        m_rx += m_pending.front().bytes;
        m_pending.pop_front();
    }
}

void FakePort::handleCommand(const QByteArray& command)
{
    commands.append(command);
    QByteArray reply;
    // The first matching one-off reply is used up. An unmatched command with no responder gets an
    // empty reply, which schedule ignores, so nothing arrives.
    auto queued = std::find_if(m_queued.begin(), m_queued.end(), [&](const auto& q) { return q.first == command; });
    if (queued != m_queued.end()) {
        reply = queued->second;
        m_queued.erase(queued);
    } else if (m_standing.contains(command)) {
        reply = m_standing.value(command);
    } else if (m_responder) {
        reply = m_responder(command);
    }
    const qint64 start = m_clock.nowMs() + m_delayMs;
    if (m_chunk <= 0) {
        schedule(reply, start);
        return;
    }
    // For example, a 5-byte reply with chunk 2, gap 1 and delay 10, sent at time 100, arrives as
    // pieces of 2, 2 and 1 bytes at 110, 111 and 112.
    for (qsizetype i = 0, n = 0; i < reply.size(); i += m_chunk, ++n)
        schedule(reply.mid(i, m_chunk), start + n * m_gapMs);
}

bool FakePort::write(const QByteArray& bytes)
{
    if (!m_open || failWrite) {
        m_error = m_open ? QStringLiteral("write refused") : QStringLiteral("the port is not open");
        return false;
    }
    written += bytes;
    m_partial += bytes;
    // The loop runs because one write may hold several commands, or a command followed by a load
    // frame.
    for (;;) {
        if (m_loading) {
            const qsizetype end = m_partial.indexOf('\x03');
            if (end < 0)
                return true;
            loads.append(m_partial.left(end));
            m_partial.remove(0, end + 1);
            // A carriage return right after character 3 is dropped so that it is not parsed as an
            // empty command.
            if (m_partial.startsWith('\r'))
                m_partial.remove(0, 1);
            m_loading = false;
            if (acknowledgeLoads)
                schedule("\n>", m_clock.nowMs() + m_delayMs);
            continue;
        }
        const qsizetype cr = m_partial.indexOf('\r');
        // An unfinished command stays in m_partial until a later write completes it.
        if (cr < 0)
            return true;
        const QByteArray command = m_partial.left(cr);
        m_partial.remove(0, cr + 1);
        // "L" is recorded but not answered; it only switches to collecting a load.
        if (command == "L") {
            commands.append(command);
            m_loading = true;
            continue;
        }
        handleCommand(command);
    }
}

qint64 FakePort::bytesWaiting()
{
    if (!m_open)
        return 0;
    deliverDue();
    return m_rx.size();
}

QByteArray FakePort::readAll()
{
    if (!m_open)
        return {};
    deliverDue();
    QByteArray out;
    out.swap(m_rx);
    return out;
}

bool FakePort::waitForData(int timeoutMs)
{
    if (bytesWaiting() > 0)
        return true;
    // A negative timeout counts as zero.
    const qint64 deadline = m_clock.nowMs() + qMax(0, timeoutMs);
    // For example, with now at 100, a timeout of 50 and an arrival due at 130, the clock jumps to
    // 130 and the call returns true. With no arrival due by 150, the clock moves to 150 and the
    // call returns false.
    if (m_open && !m_pending.empty() && m_pending.front().at <= deadline) {
        m_clock.advance(m_pending.front().at - m_clock.nowMs());
        return bytesWaiting() > 0;
    }
    m_clock.advance(deadline - m_clock.nowMs());
    return false;
}

}  // namespace kelvanta
