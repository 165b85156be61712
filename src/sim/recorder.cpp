/*
 * Once armed, the recorder waits for the motion model's count of started motions to change, then
 * samples one quantity every periodMs milliseconds until the move has stayed settled for
 * SettleTail ms or the buffer is full. arm clears the samples and counters, and step must run once
 * per simulated millisecond because m_clock counts its calls.
 */
#include "sim/recorder.h"

#include "sim/motionmodel.h"
#include "sim/replyformat.h"

#include <cmath>

namespace kelvanta::sim {

namespace {
constexpr qint64 SettleTail = 100;  // ms recorded after the move has settled
}

bool Recorder::arm(int type, const MotionModel& motion)
{
    if (type < 1 || type > 5)
        return false;
    m_motionsAtArming = motion.motionsStarted();
    m_type = type;
    m_state = State::Armed;
    m_samples.clear();
    m_clock = 0;
    m_settledFor = 0;
    return true;
}

void Recorder::disarm()
{
    // Disarming leaves Done only when something was recorded, so a dump after disarming never
    // follows an empty Done.
    if (m_state == State::Armed || m_state == State::Recording)
        m_state = m_samples.isEmpty() ? State::Idle : State::Done;
}

bool Recorder::setExponent(int exponent)
{
    if (exponent < 0 || exponent > 9)
        return false;
    m_exponent = exponent;
    return true;
}

QString Recorder::armedCode() const
{
    if (m_state != State::Armed && m_state != State::Recording)
        return QStringLiteral("0000");
    const QChar digit = m_type == 5 ? u'F' : QChar(u'0' + m_type);
    return QStringLiteral("00") + digit + u'0';
}

void Recorder::step(const MotionModel& motion)
{
    // Comparing the motion count, not busy(), means a move already running at arming is skipped;
    // only a later one starts the recording.
    if (m_state == State::Armed && motion.motionsStarted() != m_motionsAtArming) {
        m_state = State::Recording;
        m_clock = 0;
        m_settledFor = 0;
    }
    if (m_state != State::Recording)
        return;
    // With exponent 5, samples are taken at clock 0, 32, 64 and so on, so the first one is the
    // move's start.
    if (m_clock % periodMs() == 0)
        sample(motion);
    ++m_clock;
    // Any busy or unsettled millisecond resets the tail, so 100 consecutive settled ms are needed
    // to finish.
    m_settledFor = motion.busy() || !motion.settled() ? 0 : m_settledFor + 1;
    if (m_settledFor >= SettleTail || m_samples.size() >= capacity())
        m_state = State::Done;
}

void Recorder::sample(const MotionModel& motion)
{
    auto add = [this](double v) {
        // Type 5 adds two samples per period, so 16384 holds 8192 pairs; a second sample is
        // dropped once full.
        if (m_samples.size() < capacity())
            m_samples.append(static_cast<qint32>(std::lround(v)));
    };
    switch (m_type) {
    case 1: add(motion.actualPosition()); break;
    case 2: add(motion.actualSpeed()); break;
    case 3: add(motion.commandedSpeed()); break;
    case 4: add(motion.brakeReading()); break;
    case 5:
        add(motion.actualSpeed());
        add(motion.commandedSpeed());
        break;
    default: break;
    }
}

QByteArray Recorder::dump(bool fourDigits) const
{
    QByteArray out;
    out.reserve(m_samples.size() * (fourDigits ? 8 : 12));
    for (qint32 v : m_samples)
        out += '\'' + (fourDigits ? hex4(v) : hex8(v)).toLatin1() + "'\r\n";
    return out;
}

}  // namespace kelvanta::sim
