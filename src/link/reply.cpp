#include "link/reply.h"

#include <optional>

namespace kelvanta {

QByteArray collectReply(Port& port, Clock& clock, int timeoutMs, const std::atomic<bool>* abort, bool fromLastInput)
{
    qint64 start = clock.nowMs();
    QByteArray got;
    for (;;) {
        if (port.bytesWaiting() > 0) {
            got += port.readAll();
            if (got.endsWith(Prompt))
                break;
            if (fromLastInput)
                start = clock.nowMs();
        }
        const qint64 elapsed = clock.nowMs() - start;
        if (elapsed > timeoutMs || !port.isOpen())
            break;
        if (abort && abort->load())
            break;
        qint64 wait = timeoutMs - elapsed + 1;
        if (abort)
            wait = qMin<qint64>(wait, 100);
        port.waitForData(static_cast<int>(wait));
    }
    return got;
}

namespace {
// The 100 ms the controller is given to begin an answer, and the quiet that ends one: a few
// character times at 19200 baud (0.52 ms each).
constexpr int EmptyInputMs = 100;
constexpr int QuietMs = 5;
}  // namespace

LineState lineStateAfter(const QByteArray& collected, LineState before)
{
    if (collected.isEmpty())
        return before;
    return collected.endsWith(Prompt) ? LineState::Settled : LineState::Arriving;
}

void emptyInput(Port& port, Clock& clock, LineState& state, int holdMs)
{
    if (holdMs <= 0 && state == LineState::Settled && port.bytesWaiting() == 0)
        return;
    const qint64 start = clock.nowMs();
    const qint64 holdEnd = start + qMax(0, holdMs);
    const qint64 limit = holdEnd + EmptyInputMs;
    // When the line last spoke; none yet while an answer is awaited.
    std::optional<qint64> lastInput;
    if (state != LineState::Awaiting)
        lastInput = start;
    for (;;) {
        if (port.bytesWaiting() > 0) {
            port.readAll();
            lastInput = clock.nowMs();
        }
        const qint64 now = clock.nowMs();
        qint64 until = limit;
        if (now < holdEnd)
            until = holdEnd;
        else if (lastInput && now - *lastInput >= QuietMs)
            break;
        else if (lastInput)
            until = qMin(limit, *lastInput + QuietMs);
        if (now >= limit || !port.isOpen()) {
            // An answer that never began is not waited for again; a line still talking is.
            if (lastInput && now - *lastInput < QuietMs) {
                state = LineState::Arriving;
                return;
            }
            break;
        }
        // A port that cannot wait (an error it keeps reporting) must not turn this into a busy loop.
        if (!port.waitForData(static_cast<int>(until - now)) && clock.nowMs() < until)
            clock.sleepMs(static_cast<int>(until - clock.nowMs()));
    }
    state = LineState::Settled;
}

NormalisedReply normaliseReply(const QByteArray& raw)
{
    const QString t = QString::fromLatin1(raw);
    const qsizetype n = t.size();
    auto cut = [&](qsizetype front, qsizetype back) {
        const qsizetype keep = n - front - back;
        return keep > 0 ? t.mid(front, keep) : QString();
    };
    if (!t.contains(QLatin1Char('>')) || n == 2)
        return {};
    if (n != 4 && t.startsWith(QLatin1String(Prompt)))
        return {cut(4, 1)};
    if (n >= 2 && t.at(1) == QLatin1Char(' ') && t.right(3).contains(QLatin1Char('>')))
        return {cut(2, 3)};
    if (n >= 2 && t.at(0) == QLatin1Char('\n') && t.at(1) >= QLatin1Char('A') && t.at(1) <= QLatin1Char('Z'))
        return {cut(1, 1)};
    if (t.contains(QLatin1String("Kelvanta")))
        return {QString(), true};
    return {};
}

}  // namespace kelvanta
