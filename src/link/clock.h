#pragma once
// Time, as the link and the long sequences see it. The application uses SystemClock; tests
// use ManualClock so that time-outs and pauses cost nothing.

#include <QtGlobal>
#include <atomic>
#include <functional>

namespace kelvanta {

class Clock {
public:
    virtual ~Clock() = default;
    virtual qint64 nowMs() = 0;
    virtual void sleepMs(int ms) = 0;
    // Lets pending events run (on the user-interface thread); a no-op elsewhere.
    virtual void processEvents() {}
};

class SystemClock : public Clock {
public:
    qint64 nowMs() override;
    void sleepMs(int ms) override;
    void processEvents() override;
};

// Time moves only when someone sleeps or advances it. Listeners (a simulated device, for
// example) hear every advance so that they can move on by the same amount. Reading and
// advancing are safe from several threads (a scan probes its ports in parallel).
class ManualClock : public Clock {
public:
    qint64 nowMs() override { return m_now.load(); }
    void sleepMs(int ms) override { advance(ms); }
    void advance(qint64 ms);
    void setOnAdvance(std::function<void(qint64 now, qint64 delta)> callback)
    {
        m_onAdvance = std::move(callback);
    }

private:
    std::atomic<qint64> m_now{0};
    std::function<void(qint64, qint64)> m_onAdvance;
};

}  // namespace kelvanta
