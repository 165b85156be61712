#pragma once
// The controller thread: one thread owns the port and runs controller operations one at a
// time, so exchanges never interleave and the user-interface thread never waits on the line.
//
// An operation is a plain synchronous function over the Link, submitted from the
// user-interface thread; its completion runs back on that thread. Timers submit work only
// while the thread is idle (submitIfIdle). Questions and messages of operations reach the
// user through the ThreadPrompter; the link's hooks arrive as the signals below, on the
// user-interface thread.
//
// The status poll timer lives here too: it runs while the link says so (SelectPort, Work
// Offline, the transfers ...), and each tick submits one StatusPoll when the thread is idle.
//
//   ControllerThread controller(ports, windowPrompter);          // on the user-interface thread
//   connect(&controller, &ControllerThread::onlineStatusChanged, statusBar, ...);
//   controller.setStopEnabledQuery([&] { return stopAction->isEnabled(); });
//   controller.submit([](Link& link) { link.StartupScan(); });
//   controller.submitFor<bool>([text](Link& link) { return DownloadProgram(link, text, 3); },
//                              [](bool ok) { /* back on the user-interface thread */ });

#include "link/clock.h"
#include "link/link.h"
#include "link/operation.h"
#include "link/statuspoll.h"
#include "link/threadprompter.h"

#include <QObject>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace kelvanta {

class ControllerThread : public QObject {
    Q_OBJECT
public:

    // `prompter` is the user-interface thread's. `clock` defaults to the system clock.
    ControllerThread(PortList& ports, Prompter& prompter, Clock* clock = nullptr, QObject* parent = nullptr);
    // Cancels what runs, waits for it to end and stops the thread.
    ~ControllerThread() override;

    // Runs `op` after every operation submitted before it; `done` runs afterwards on the
    // user-interface thread.
    void submit(Operation op, std::function<void()> done = {});
    // An operation with a result, handed to `done` on the user-interface thread.
    template <class R>
    void submitFor(std::function<R(Link&)> op, std::function<void(R)> done)
    {
        auto [operation, completion] = withResult(std::move(op), std::move(done));
        submit(std::move(operation), std::move(completion));
    }
    // Runs `op` next, ahead of everything still waiting (Stop: motion ends before anything
    // queued reaches the line). The operation that runs now is not interrupted.
    void submitFirst(Operation op, std::function<void()> done = {});
    // For timers: submits only when nothing runs or waits; false when skipped.
    bool submitIfIdle(Operation op, std::function<void()> done = {});
    bool isIdle() const { return m_pending.load() == 0; }
    // Sets the link's CancelRequested; the running operation ends as soon as it looks.
    void requestCancel();

    // The link. Touch it only inside operations, apart from the thread-safe flags.
    Link& link() { return *m_link; }
    ThreadPrompter& threadPrompter() { return *m_prompter; }

    // The Stop menu item's state, asked on the user-interface thread at each poll tick.
    void setStopEnabledQuery(std::function<bool()> query) { m_stopEnabled = std::move(query); }
    void setStatusPollInterval(int ms) { m_pollTimer.setInterval(ms); }
    bool statusPollActive() const { return m_pollTimer.isActive(); }
    // One status poll tick now (when idle), as the timer would do.
    void pollNow();

signals:
    void onlineStatusChanged(bool online);
    void statusPollChanged(bool run);
    void portSelected(int entry);
    void openAdvancedSettings();
    void waitingWindow(bool shown);
    void waitingLabel(const QString& text);
    void clipboardText(const QString& text);
    void progress(qint64 done, qint64 total);
    void busyChanged(bool busy);
    void statusPolled(const kelvanta::StatusPollResult& result);

private:
    void enqueue(Operation op, std::function<void()> done, bool first);
    void runNext();

    std::unique_ptr<Clock> m_ownClock;
    Clock* m_clock;
    std::unique_ptr<ThreadPrompter> m_prompter;
    std::unique_ptr<Link> m_link;
    QThread m_thread;
    QObject* m_worker = nullptr;  // lives on m_thread
    std::mutex m_mutex;
    std::deque<std::pair<Operation, std::function<void()>>> m_queue;
    std::atomic<int> m_pending{0};
    QTimer m_pollTimer;
    std::function<bool()> m_stopEnabled;
};

}  // namespace kelvanta
