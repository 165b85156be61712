/*
 * Runs Link operations one at a time on a dedicated QThread. submit and submitFirst push
 * (operation, completion) pairs onto a mutex-guarded deque and post one runNext call per entry to
 * a worker object that lives on that thread. runNext pops the front item, runs it against the
 * Link, then posts the completion back to this object's thread. m_pending counts an item from
 * enqueue until its completion has run, so busyChanged(true) fires on 0→1 and busyChanged(false)
 * on 1→0. The statusPollChanged signal starts or stops the poll timer, whose ticks call pollNow.
 */
#include "link/controllerthread.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace kelvanta {

ControllerThread::ControllerThread(PortList& ports, Prompter& prompter, Clock* clock, QObject* parent)
    : QObject(parent)
{
    // With no clock given, a SystemClock owned here is used, and m_clock points into m_ownClock,
    // so that object must outlive m_link.
    if (!clock) {
        m_ownClock = std::make_unique<SystemClock>();
        clock = m_ownClock.get();
    }
    m_clock = clock;
    // The prompter wrapper and the clock are set up before the Link, which is given references to
    // both.
    m_prompter = std::make_unique<ThreadPrompter>(prompter, this);
    m_link = std::make_unique<Link>(ports, *m_clock, *m_prompter);

    // The hooks run on the controller thread; signals carry them to the receivers' thread.
    LinkHooks& h = m_link->hooks;
    h.onlineStatus = [this](bool on) { emit onlineStatusChanged(on); };
    h.statusPoll = [this](bool run) { emit statusPollChanged(run); };
    h.portSelected = [this](int e) { emit portSelected(e); };
    h.openAdvancedSettings = [this] { emit openAdvancedSettings(); };
    h.waitingWindow = [this](bool shown) { emit waitingWindow(shown); };
    h.waitingLabel = [this](const QString& t) { emit waitingLabel(t); };
    h.clipboardText = [this](const QString& t) { emit clipboardText(t); };
    h.progress = [this](qint64 done, qint64 total) { emit progress(done, total); };

    // The default of 4000 ms applies until setStatusPollInterval changes it.
    m_pollTimer.setInterval(4000);
    connect(&m_pollTimer, &QTimer::timeout, this, &ControllerThread::pollNow);
    // The lambda's context object is this, so it runs on this object's thread, where the timer
    // lives, even when a hook emits the signal on the controller thread.
    connect(this, &ControllerThread::statusPollChanged, this, [this](bool run) {
        if (run)
            m_pollTimer.start();
        else
            m_pollTimer.stop();
    });

    // The worker has no parent so that it can be moved; queued calls aimed at it run on m_thread.
    m_worker = new QObject;
    m_worker->moveToThread(&m_thread);
    // The port is closed on the thread that used it, as the thread ends.
    connect(&m_thread, &QThread::finished, m_worker, [this] { m_link->ClosePort(); }, Qt::DirectConnection);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.setObjectName(QStringLiteral("controller"));
    m_thread.start();
}

ControllerThread::~ControllerThread()
{
    // The timer is stopped so that no new polls are queued, waiting items are dropped, the running
    // operation is told to cancel, the prompter is closed, and then the thread's event loop is
    // asked to quit.
    m_pollTimer.stop();
    {
        std::lock_guard lock(m_mutex);
        // runNext calls that are already posted find the queue empty and return.
        m_queue.clear();
    }
    m_link->CancelRequested = true;
    m_prompter->close();
    m_thread.quit();
    // A question the running operation is waiting on is answered (as dismissed) from here.
    while (!m_thread.wait(20))
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    // The Link is destroyed only after the thread has finished, so no operation can still be using
    // it.
    m_link.reset();
}

void ControllerThread::submit(Operation op, std::function<void()> done)
{
    enqueue(std::move(op), std::move(done), false);
}

void ControllerThread::submitFirst(Operation op, std::function<void()> done)
{
    enqueue(std::move(op), std::move(done), true);
}

void ControllerThread::enqueue(Operation op, std::function<void()> done, bool first)
{
    {
        std::lock_guard lock(m_mutex);
        if (first)
            m_queue.emplace_front(std::move(op), std::move(done));
        else
            m_queue.emplace_back(std::move(op), std::move(done));
    }
    // fetch_add returns the previous count, so only the first of a burst emits. For example, two
    // submits in a row go 0→1 (signal) and then 1→2 (no signal).
    if (m_pending.fetch_add(1) == 0)
        emit busyChanged(true);
    // One runNext is posted per item, and each takes whatever is at the front, so a submitFirst
    // item runs on the next posted call, not on its own.
    QMetaObject::invokeMethod(m_worker, [this] { runNext(); }, Qt::QueuedConnection);
}

bool ControllerThread::submitIfIdle(Operation op, std::function<void()> done)
{
    // Idle means nothing is queued, running, or waiting for its completion to run.
    if (!isIdle())
        return false;
    submit(std::move(op), std::move(done));
    return true;
}

void ControllerThread::requestCancel() { m_link->CancelRequested = true; }

void ControllerThread::runNext()
{
    std::pair<Operation, std::function<void()>> item;
    {
        std::lock_guard lock(m_mutex);
        if (m_queue.empty())
            return;
        item = std::move(m_queue.front());
        m_queue.pop_front();
    }
    // The flag is reset for each operation, so a cancel aimed at the previous operation does not
    // end this one.
    m_link->CancelRequested = false;
    // An empty operation is skipped, but its completion still runs and the count still drops.
    if (item.first)
        item.first(*m_link);
    // The count is decremented on this object's thread, after done, so isIdle stays false until
    // the result has been handled here.
    QMetaObject::invokeMethod(
        this,
        [this, done = std::move(item.second)] {
            if (done)
                done();
            // fetch_sub returns the previous count, so 1 means this was the last outstanding item.
            if (m_pending.fetch_sub(1) == 1)
                emit busyChanged(false);
        },
        Qt::QueuedConnection);
}

void ControllerThread::pollNow()
{
    // A tick that finds anything pending is skipped, not deferred.
    if (!isIdle())
        return;
    // The Stop state is read here, on this object's thread, and captured by value, so the
    // operation never calls the query.
    const bool stopEnabled = m_stopEnabled ? m_stopEnabled() : false;
    // Anything submitted while the poll runs is a user's command: the poll gives way to it
    // between its exchanges, and a tick that gave way reports nothing.
    auto commandWaiting = [this] { return m_pending.load() > 1; };
    // The poll's own item holds one count of m_pending, so commandWaiting turns true once anything
    // else is submitted: the poll alone gives 1, and the poll plus a user command gives 2.
    submitFor<StatusPollResult>(
        [stopEnabled, commandWaiting](Link& link) { return StatusPoll(link, stopEnabled, commandWaiting); },
        [this](StatusPollResult r) {
            // Only ticks that ran to the end are reported.
            if (!r.gaveWay)
                emit statusPolled(r);
        });
}

}  // namespace kelvanta
