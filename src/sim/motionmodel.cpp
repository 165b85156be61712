/*
 * Simulates the actuator one millisecond at a time. Each step first advances a commanded position
 * along a speed-limited ramp profile, then drives the physical carrier toward it with a
 * second-order servo law, then checks for faults. The carrier's physical place m_x and the
 * reported positions differ by m_offset, which homing and definePosition move, while m_cmd is kept
 * in reported counts. Motions start through moveTo, jog, home, feedToSensor and thrust, each via
 * canStart and begin. Fault codes collect in m_faults until takeFaults, and settings are read live
 * from the shared DeviceState.
 */
#include "sim/motionmodel.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kelvanta::sim {

namespace {
// Damping ratio of the servo law in updateCarrier.
constexpr double Zeta = 0.8;
constexpr double FeedForward = 0.7;     // share of the commanded speed fed forward
constexpr double MaxAcceleration = 3.0e6;  // counts/s², what the air can give
constexpr double StallError = 1400;     // counts (about 2 in.) of error that mean a stall
constexpr qint64 StallTime = 300;       // ms
constexpr double MinimumRate = 1.0;     // counts/s² floor for the ramps

double sign(double v) { return v > 0 ? 1.0 : v < 0 ? -1.0 : 0.0; }
}  // namespace

MotionModel::MotionModel(DeviceState& state)
    : m_state(state), m_holdingTorque(state.reg.holdingTorque)
{
    m_x = 0;
    m_cmd = 0;
}

double MotionModel::lowEnd() const
{
    // A linear carrier runs from 0 to the stroke. A rotary shaft without stops gets ends at ±1e12
    // counts, which acts as no end at all.
    const Mechanics& m = m_state.mechanics;
    if (!m.rotary)
        return 0;
    return m.endStops ? m.lowStop : -1e12;
}

double MotionModel::highEnd() const
{
    const Mechanics& m = m_state.mechanics;
    // A negative stroke is treated as 0.
    if (!m.rotary)
        return std::max(0, m_state.reg.stroke);
    return m.endStops ? m.highStop : 1e12;
}

// Counts as moving while any mode is active or the carrier still drifts faster than 1 count/s.
bool MotionModel::moving() const { return m_mode != Mode::Idle || std::abs(m_vel) > 1.0; }

qint32 saturated(qint64 value)
{
    return static_cast<qint32>(std::clamp<qint64>(value, std::numeric_limits<qint32>::min(),
                                                  std::numeric_limits<qint32>::max()));
}

qint32 saturated(double value)
{
    // NaN gives 0. Other values are rounded, then clamped instead of wrapped, so 1e12 becomes
    // 2147483647.
    if (std::isnan(value))
        return 0;
    return static_cast<qint32>(std::clamp(std::round(value), double(std::numeric_limits<qint32>::min()),
                                          double(std::numeric_limits<qint32>::max())));
}

qint32 MotionModel::commandedPosition() const { return saturated(m_cmd); }

// Physical place minus the offset: after homeAt(4096), a place of 5000 reads 904.
qint32 MotionModel::actualPosition() const { return saturated(m_x - m_offset); }

qint32 MotionModel::positionError() const { return commandedPosition() - actualPosition(); }

int MotionModel::brakeReading() const
{
    // The reading rises 2.8 * 1024 / 5000 per milliampere; the larger bore reads a third less.
    const double perMa = 2.8 * 1024.0 / 5000.0 / (!m_state.mechanics.rotary && m_state.reg.bore == 1 ? 1.5 : 1.0);
    return 61 + static_cast<int>(std::lround(m_brakeMa * perMa));
}

int MotionModel::direction() const
{
    // Below 1 count/s the direction reads 0.
    if (std::abs(m_vel) < 1.0)
        return 0;
    return m_vel > 0 ? 1 : -1;
}

bool MotionModel::atRest() const
{
    // Requires every moving quantity to have settled, the brake current included, to the point
    // where a further step changes almost nothing.
    return m_mode == Mode::Idle && !m_targetPending && m_faults.isEmpty() && std::abs(m_vel) < 1e-3
           && std::abs(m_cmd - (m_x - m_offset)) < 1e-3 && std::abs(m_acc) < 1e-2 && m_stallTime == 0
           && std::abs(m_brakeMa - restingBrakeCurrent()) < 1e-3;
}

int MotionModel::commandBeyondEnd() const
{
    if (freeShaft())
        return 0;
    // Compared in physical counts with half a count of slack: 1 past the high end, -1 below the
    // low end.
    const double place = m_cmd + m_offset;
    if (place > highEnd() + 0.5)
        return 1;
    if (place < lowEnd() - 0.5)
        return -1;
    return 0;
}

double MotionModel::restingBrakeCurrent() const
{
    // A holding torque of 0 or less rests at 0 mA. Otherwise at least 10 of 108 counts: holding 5
    // rests at 150*10/108, about 13.9 mA, and 108 at 150 mA.
    return m_holdingTorque > 0 ? 150.0 * std::max<qint32>(m_holdingTorque, 10) / 108.0 : 0.0;
}

QString MotionModel::takeFaults()
{
    // Returns the collected codes in order, for example "39", and empties them.
    QString f = m_faults;
    m_faults.clear();
    return f;
}

void MotionModel::raise(QChar code)
{
    // Every fault code except the in-position timeout comes through here and halts at once.
    m_faults += code;
    halt();
}

bool MotionModel::canStart()
{
    // A set enable bit means the enable circuit is open, so the motion is refused with fault 8.
    if (m_state.inputs & EnableBit) {
        raise(u'8');
        return false;
    }
    return true;
}

void MotionModel::begin(Mode mode, Profile profile)
{
    // A zero speed falls back to the speed register, and to 1000 counts/s if that is also 0.
    if (profile.speed <= 0)
        profile.speed = m_state.reg.speed > 0 ? m_state.reg.speed : 1000;
    m_mode = mode;
    m_profile = profile;
    ++m_motionsStarted;
    m_moveStart = m_x - m_offset;
    m_travelled = 0;
    m_moveElapsed = 0;
    m_lastMaxSpeed = 0;
    m_inPosition = false;
    m_targetPending = false;
    m_stallTime = 0;
    m_homeStall = 0;
    // A motion started while the held torque is 0 takes it up again from the register.
    if (m_holdingTorque <= 0 && m_state.reg.holdingTorque > 0)
        m_holdingTorque = m_state.reg.holdingTorque;
}

bool MotionModel::moveTo(qint32 target, Profile profile)
{
    if (!canStart())
        return false;
    // A target outside the soft limits is refused before anything moves; the limits are compared
    // in reported counts.
    if (m_state.reg.softLimits) {
        if (target > m_state.reg.forwardLimit) {
            raise(u'5');
            return false;
        }
        if (target < m_state.reg.reverseLimit) {
            raise(u'4');
            return false;
        }
    }
    begin(Mode::Move, profile);
    m_target = target;
    return true;
}

bool MotionModel::jog(int direction, Profile profile)
{
    if (!canStart())
        return false;
    begin(Mode::Jog, profile);
    m_dir = direction ? 1 : -1;
    // Jog aims at the end of travel in reported counts; on a shaft without stops that is about
    // 1e12 away.
    m_target = (m_dir > 0 ? highEnd() : lowEnd()) - m_offset;
    return true;
}

bool MotionModel::home(int direction, double speed)
{
    if (!canStart())
        return false;
    // Homing always uses 50 ms ramps.
    begin(Mode::Home, {speed, 50, 50});
    m_dir = direction ? 1 : -1;
    m_homeFrom = m_x;
    return true;
}

bool MotionModel::feedToSensor(int direction, Profile profile, std::function<bool()> sensor, bool returnToSignal)
{
    if (!canStart())
        return false;
    begin(Mode::Feed, profile);
    m_dir = direction ? 1 : -1;
    m_target = (m_dir > 0 ? highEnd() : lowEnd()) - m_offset;
    m_sensor = std::move(sensor);
    m_returnToSignal = returnToSignal;
    return true;
}

bool MotionModel::thrust(int direction, double torque)
{
    if (!canStart())
        return false;
    // Thrust speed is capped at a slow approach: 90 deg/s (1024 counts/s) on a rotary, or 2 in/s
    // on a linear actuator (about 1387 counts/s for bore 0).
    const double slow = m_state.mechanics.rotary ? 90.0 / DegreesPerCount : 2.0 / inchesPerCount(m_state.reg.bore);
    begin(Mode::Thrust, {std::min<double>(m_state.reg.speed, slow), 100, 100});
    m_dir = direction ? 1 : -1;
    m_thrustTorque = torque;
    return true;
}

void MotionModel::stop()
{
    if (m_mode == Mode::Idle)
        return;
    // Stopping keeps a mode active. updateCommand ramps m_cmdVel down at the deceleration rate and
    // only then goes idle.
    m_mode = Mode::Stopping;
}

void MotionModel::halt()
{
    m_mode = Mode::Idle;
    // The command snaps to the actual position, so the servo holds where the carrier is with no
    // error to correct.
    m_cmd = m_x - m_offset;
    m_cmdVel = 0;
    m_targetPending = false;
}

void MotionModel::definePosition(qint32 position)
{
    // During a motion the following error survives the change; when idle the command becomes the
    // new position exactly. Example: place 500 with command 510 while moving, then
    // definePosition(0), gives offset 500 and command 10.
    const double error = m_cmd - (m_x - m_offset);
    m_offset = m_x - position;
    m_cmd = position + error;
    if (m_mode == Mode::Idle)
        m_cmd = position;
}

void MotionModel::restart()
{
    halt();
    definePosition(0);
    m_homed = false;
    m_inPosition = true;
}

void MotionModel::push(double counts)
{
    // Only a released servo can be pushed by hand. The place is clamped to the ends and the
    // command follows it.
    if (!servoReleased())
        return;
    m_x = std::clamp(m_x + counts, lowEnd(), highEnd());
    m_cmd = m_x - m_offset;
}

void MotionModel::step()
{
    // The carrier chases the command computed in the same step, and checkFaults sees both after
    // they have moved.
    constexpr double dt = 0.001;
    updateCommand(dt);
    updateCarrier(dt);
    checkFaults(dt);
}

void MotionModel::updateCommand(double dt)
{
    if (m_mode == Mode::Idle) {
        if (m_holdingTorque <= 0)
            m_cmd = m_x - m_offset;  // servo released: the command follows the carrier
        return;
    }
    ++m_moveElapsed;
    const double vmax = std::max(1.0, m_profile.speed);
    // A ramp time of 0 ms gives a practically instant rate. Speed 6935 with a 100 ms ramp gives
    // 69350 counts/s², at most 69.35 counts/s of change per step.
    const double acc = m_profile.accelTime > 0 ? std::max(MinimumRate, vmax / (m_profile.accelTime / 1000.0)) : 1e12;
    const double dec = m_profile.decelTime > 0 ? std::max(MinimumRate, vmax / (m_profile.decelTime / 1000.0)) : 1e12;

    if (m_mode == Mode::Feed && m_sensor && m_sensor()) {
        // The sensor has answered: stop at the point of deceleration or return to the signal.
        const double here = m_x - m_offset;
        // Example: at 6935 counts/s with 69350 counts/s² the command needs 6935²/(2*69350), about
        // 347 counts, to stop.
        const double stopping = m_cmdVel * m_cmdVel / (2 * dec);
        m_target = m_returnToSignal ? here : m_cmd + sign(m_cmdVel) * stopping;
        m_mode = Mode::Move;
        m_sensor = nullptr;
    }

    double vdes = 0;
    switch (m_mode) {
    case Mode::Move:
    case Mode::Jog:
    case Mode::Feed: {
        const double rem = m_target - m_cmd;
        // The fastest speed that can still stop at the target. At 100 counts away with dec 69350
        // this allows sqrt(2*69350*100), about 3724 counts/s, below vmax.
        vdes = sign(rem) * std::min(vmax, std::sqrt(2 * dec * std::abs(rem)));
        break;
    }
    case Mode::Home:
    case Mode::Thrust:
        vdes = m_dir * vmax;
        break;
    case Mode::Stopping:
    case Mode::Idle:
        vdes = 0;
        break;
    }

    const double dv = vdes - m_cmdVel;
    // The acceleration rate applies only when speed grows in the same direction; slowing or
    // reversing uses the deceleration rate.
    const bool speedingUp = std::abs(vdes) > std::abs(m_cmdVel) && sign(vdes) * sign(m_cmdVel) >= 0;
    const double limit = (speedingUp ? acc : dec) * dt;
    m_cmdVel += std::clamp(dv, -limit, limit);
    const double before = m_target - m_cmd;
    m_cmd += m_cmdVel * dt;

    if (m_mode == Mode::Thrust) {
        // The command stops at the end of the stroke; the valve keeps pushing.
        const double end = (m_dir > 0 ? highEnd() : lowEnd()) - m_offset;
        if ((m_dir > 0 && m_cmd > end) || (m_dir < 0 && m_cmd < end)) {
            m_cmd = end;
            m_cmdVel = 0;
        }
        return;
    }
    if (m_mode == Mode::Move || m_mode == Mode::Jog || m_mode == Mode::Feed) {
        const double after = m_target - m_cmd;
        // The profile ends when the target is overshot in this step, or when it is within half a
        // count at a crawl. m_targetPending then waits for the carrier to settle in the band.
        const bool passed = sign(after) != sign(before) && before != 0;
        if (passed || (std::abs(after) < 0.5 && std::abs(m_cmdVel) <= dec * dt * 2)) {
            m_cmd = m_target;
            m_cmdVel = 0;
            m_mode = Mode::Idle;
            m_targetPending = true;
            m_sinceProfileEnd = 0;
        }
    } else if (m_mode == Mode::Stopping && m_cmdVel == 0) {
        m_mode = Mode::Idle;
        m_targetPending = false;
    }
}

void MotionModel::updateCarrier(double dt)
{
    const double low = lowEnd(), high = highEnd();
    // While idle, the servo stays on as long as the holding torque is above 0.
    const bool servoOn = m_mode != Mode::Idle || m_holdingTorque > 0;
    double a;
    if (m_mode == Mode::Thrust) {
        // Push proportional to torque against a drag of 40 per second, giving a terminal speed of
        // torque*50 counts/s, for example 2700 at 54.
        a = m_dir * m_thrustTorque * 2000.0 - 40.0 * m_vel;
    } else if (servoOn) {
        // kp 100 gives wn = 60; the clamp keeps wn between 20 and 120.
        const double wn = std::clamp(40.0 + 0.2 * m_state.reg.kp, 20.0, 120.0);
        const double error = m_cmd - (m_x - m_offset);
        // A spring on the position error plus damping toward 70% of the commanded speed.
        a = wn * wn * error + 2 * Zeta * wn * (FeedForward * m_cmdVel - m_vel);
        if (m_state.reg.orientation == 1)
            a -= 200.0 * (1.0 - m_holdingTorque / 216.0);  // a vertical carrier sags a little
    } else {
        a = -20.0 * m_vel;  // released: friction only
    }
    a = std::clamp(a, -MaxAcceleration, MaxAcceleration);
    m_vel += a * dt;
    m_x += m_vel * dt;
    // An end stops motion into it but lets motion away from it continue.
    if (m_x < low) {
        m_x = low;
        m_vel = std::max(0.0, m_vel);
        a = 0;
    } else if (m_x > high) {
        m_x = high;
        m_vel = std::min(0.0, m_vel);
        a = 0;
    }
    m_acc = a;
    m_travelled = std::abs((m_x - m_offset) - m_moveStart);
    m_lastMaxSpeed = std::max(m_lastMaxSpeed, std::abs(m_vel));

    // Brake current: a little to hold, more to accelerate and to overcome friction.
    double targetMa = 0;
    if (m_mode == Mode::Thrust)
        targetMa = m_thrustTorque / 108.0 * 1500.0;
    else if (servoOn)
        targetMa = 150.0 * std::max<qint32>(std::max<qint32>(m_holdingTorque, 0), 10) / 108.0
                   + 0.02 * std::abs(m_acc) + 0.04 * std::abs(m_vel);
    // A first-order lag with an 8 ms time constant: each step closes one eighth of the gap.
    m_brakeMa += (targetMa - m_brakeMa) * dt / 0.008;

    // A band of 0 or less counts as 1.
    const double band = std::max(1, m_state.reg.band);
    m_inPosition = m_mode == Mode::Idle && std::abs(m_cmd - (m_x - m_offset)) <= band;
}

void MotionModel::homeAt(double place)
{
    // The current physical place becomes reported position 0.
    m_offset = place;
    m_cmd = 0;
    m_cmdVel = 0;
    m_mode = Mode::Idle;
    m_homed = true;
    m_targetPending = true;
    m_sinceProfileEnd = 0;
}

void MotionModel::checkFaults(double dt)
{
    const qint64 ms = static_cast<qint64>(dt * 1000);
    const Registers& r = m_state.reg;
    const double error = m_cmd - (m_x - m_offset);

    if (m_mode == Mode::Home && freeShaft()) {
        // The index mark, once a revolution: the first one passed becomes 0.
        const double from = std::floor(m_homeFrom / CountsPerTurn), now = std::floor(m_x / CountsPerTurn);
        if (now != from)
            homeAt((m_dir > 0 ? now : from) * CountsPerTurn);
        return;
    }
    if (m_mode == Mode::Home) {
        const bool atEnd = m_dir > 0 ? m_x >= highEnd() - 0.5 : m_x <= lowEnd() + 0.5;
        // The carrier must sit at the end below 5 counts/s for 20 consecutive ms to be homed
        // there.
        m_homeStall = atEnd && std::abs(m_vel) < 5.0 ? m_homeStall + ms : 0;
        if (m_homeStall >= 20)
            homeAt(m_x);
        return;
    }
    // Thrust skips the limit, speed, stall and in-position checks.
    if (m_mode == Mode::Thrust)
        return;

    // These checks run in order, and the first fault found ends the step.
    if (r.softLimits && m_mode != Mode::Idle) {
        if (m_cmd > r.forwardLimit + 0.5) {
            raise(u'5');
            return;
        }
        if (m_cmd < r.reverseLimit - 0.5) {
            raise(u'4');
            return;
        }
    }
    if (r.maxSpeed > 0 && std::abs(m_vel) > r.maxSpeed) {
        raise(u'6');
        return;
    }
    if (r.speedErrorLimit > 0 && m_mode != Mode::Idle && std::abs(m_cmdVel - m_vel) > r.speedErrorLimit) {
        raise(u'7');
        return;
    }
    if (m_holdingTorque > 0 || m_mode != Mode::Idle) {
        // Fault 3 needs the error above 1400 counts for more than 300 consecutive ms; a single
        // step back within that error resets the count.
        m_stallTime = std::abs(error) > StallError ? m_stallTime + ms : 0;
        if (m_stallTime > StallTime) {
            m_stallTime = 0;
            raise(u'3');
            return;
        }
    }
    if (m_targetPending && m_mode == Mode::Idle) {
        if (m_inPosition) {
            m_targetPending = false;
            // The recorded move time is the profile's elapsed time plus the time it took to
            // settle.
            m_lastMoveTime = m_moveElapsed + m_sinceProfileEnd;
        } else {
            m_sinceProfileEnd += ms;
            if (r.inPositionTimeout > 0 && m_sinceProfileEnd > r.inPositionTimeout) {
                m_targetPending = false;
                // The timeout appends 9 without halting, unlike the faults that go through raise.
                m_faults += u'9';
            }
        }
    }
}

}  // namespace kelvanta::sim
