/*
 * Puts a SimulatedController behind the Port interface and keeps the controller's device time in
 * step with the clock. When pacing is on, replies travel over a virtual wire at 19200 baud. Every
 * reading or writing call goes through sync(): it advances the controller to the clock, lets
 * settle() move bytes whose wire time has passed into m_arrived, and queues new output behind
 * earlier bytes and behind the end of the tool's own command. nowUs() reads the steady clock for
 * the SystemClock and the given clock otherwise, and waitForData() uses nextByteUs() to sleep
 * straight to the next character.
 */
#include "sim/simulatedport.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace kelvanta {

namespace {
double steadyMicroseconds()
{
    using namespace std::chrono;
    return static_cast<double>(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}
}  // namespace

// m_realTime is true only for a SystemClock. Device time 0 is the clock's reading at construction,
// taken as m_baseMs.
SimulatedPort::SimulatedPort(Clock& clock, SimOptions options)
    : m_clock(clock),
      m_realTime(dynamic_cast<SystemClock*>(&clock) != nullptr),
      m_paced(options.paced),
      m_controller(options),
      m_baseMs(clock.nowMs())
{
    m_travelStartUs = nowUs();
    m_inputDoneUs = m_travelStartUs;
}

double SimulatedPort::nowUs() const
{
    return m_realTime ? steadyMicroseconds() : static_cast<double>(m_clock.nowMs()) * 1000.0;
}

bool SimulatedPort::open()
{
    // The controller never leaves the hung-up state, so reopening fails and m_error gives the
    // reason.
    if (m_controller.hungUp()) {
        m_error = QStringLiteral("The simulated controller has hung up.");
        return false;
    }
    m_open = true;
    m_error.clear();
    return true;
}

void SimulatedPort::close()
{
    m_open = false;
    // Unread bytes and bytes still on the wire are lost on close; the controller keeps its state
    // and its queued output.
    m_arrived.clear();
    m_travelling.clear();
}

void SimulatedPort::settle(double now)
{
    if (m_travelling.isEmpty())
        return;
    // Counts whole characters since the first travelling byte started: at about 520.8 us per
    // character, 1100 us gives 2.
    const double sent = std::floor((now - m_travelStartUs) / CharacterMicroseconds);
    const qint64 n = std::clamp<qint64>(static_cast<qint64>(sent), 0, m_travelling.size());
    if (n <= 0)
        return;
    m_arrived += m_travelling.left(n);
    m_travelling.remove(0, n);
    // The start moves on by whole characters only, so a partly sent character keeps its progress
    // for the next call.
    m_travelStartUs += static_cast<double>(n) * CharacterMicroseconds;
}

void SimulatedPort::sync()
{
    // Device time never goes back; if the clock is behind the controller, the controller is left
    // as it is.
    const qint64 target = m_clock.nowMs() - m_baseMs;
    if (target > m_controller.now())
        m_controller.advance(target - m_controller.now());
    const double now = nowUs();
    settle(now);
    const QByteArray out = m_controller.takeOutput();
    // Output taken while the port is closed is discarded rather than kept for later.
    if (!m_open || out.isEmpty())
        return;
    if (!m_paced) {
        m_arrived += out;
        return;
    }
    // The new bytes go on the wire once it is free and the command has fully arrived.
    if (m_travelling.isEmpty())
        m_travelStartUs = std::max({now, m_travelStartUs, m_inputDoneUs});
    // For example, a 3-character command written at 0 us makes the reply start at about 1562.5 us.
    m_travelling += out;
    settle(now);
}

double SimulatedPort::nextByteUs() const
{
    if (!m_travelling.isEmpty())
        return m_travelStartUs + CharacterMicroseconds;
    const qint64 due = m_controller.nextOutputDue();
    if (due < 0)
        return -1;
    // Held-back output (the banner after a reset) is due at a device time; the device runs on
    // the clock, the wire on nowUs().
    const double untilDue = static_cast<double>(m_baseMs + due - m_clock.nowMs()) * 1000.0;
    return nowUs() + std::max(0.0, untilDue) + (m_paced ? CharacterMicroseconds : 0);
}

bool SimulatedPort::write(const QByteArray& bytes)
{
    if (!m_open || m_controller.hungUp()) {
        m_error = m_controller.hungUp() ? QStringLiteral("The simulated controller has hung up.")
                                        : QStringLiteral("The port is not open.");
        if (m_controller.hungUp())
            m_open = false;
        return false;
    }
    sync();
    const double now = nowUs();
    // A command's wire time follows any command still arriving: two 4-byte writes at the same
    // moment end 8 characters later.
    if (m_paced)
        m_inputDoneUs = std::max(now, m_inputDoneUs) + static_cast<double>(bytes.size()) * CharacterMicroseconds;
    m_controller.feed(bytes);
    // Bytes already on the virtual wire are dropped; the sync() below still takes whatever the
    // controller had queued and is due.
    if (m_controller.hungUp())
        m_travelling.clear();
    sync();
    return true;
}

qint64 SimulatedPort::bytesWaiting()
{
    if (!m_open)
        return 0;
    sync();
    return m_arrived.size();
}

QByteArray SimulatedPort::readAll()
{
    if (!m_open)
        return {};
    sync();
    QByteArray out;
    out.swap(m_arrived);
    return out;
}

bool SimulatedPort::waitForData(int timeoutMs)
{
    if (!m_open)
        return false;
    // A negative time-out counts as zero, which gives one sync and one check.
    const double deadline = nowUs() + std::max(0, timeoutMs) * 1000.0;
    for (;;) {
        sync();
        if (!m_arrived.isEmpty())
            return true;
        const double now = nowUs();
        if (now >= deadline)
            return false;
        const double next = nextByteUs();
        // Wakes at the next character, never before now and never after the deadline; with nothing
        // due, it sleeps until the deadline.
        const double wake = next >= 0 ? std::min(deadline, std::max(next, now)) : deadline;
        if (m_realTime) {
            // Sleep until the next character is due on the wire (or the time-out).
            const auto until = std::chrono::steady_clock::now()
                               + std::chrono::microseconds(static_cast<qint64>(std::ceil(wake - now)) + 1);
            std::this_thread::sleep_until(until);
        } else {
            // Sleeps at least 1 ms, rounded up, per round, so each pass moves the clock toward the
            // deadline.
            m_clock.sleepMs(static_cast<int>(std::max(1.0, std::ceil((wake - now) / 1000.0))));
        }
    }
}

}  // namespace kelvanta
