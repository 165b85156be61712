#include "link/reply.h"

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
