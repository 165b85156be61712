/*
 * SystemClock takes wall-clock time and really sleeps; ManualClock moves an atomic counter in
 * advance and tells its listener the new time and the step.
 */
#include "link/clock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>

namespace kelvanta {

qint64 SystemClock::nowMs() { return QDateTime::currentMSecsSinceEpoch(); }

void SystemClock::sleepMs(int ms)
{
    if (ms > 0)
        QThread::msleep(static_cast<unsigned long>(ms));
}

void SystemClock::processEvents()
{
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
        QCoreApplication::processEvents();
}

void ManualClock::advance(qint64 ms)
{
    if (ms <= 0)
        return;
    // fetch_add returns the old value, so adding ms gives this advance's own new time even while
    // another thread advances too.
    const qint64 now = m_now.fetch_add(ms) + ms;
    if (m_onAdvance)
        m_onAdvance(now, ms);
}

}  // namespace kelvanta
