#pragma once
// The carrier on its stroke: a profile generator that makes trapezoidal moves from a speed and
// the acceleration and deceleration times, a servo loop whose lag shows as position error,
// end stops, a brake current that follows the effort, the in-position output and the faults
// that motion can raise. Time moves in steps of one millisecond.

#include "sim/devicestate.h"

#include <QString>
#include <functional>

namespace kelvanta::sim {

// A position or count held in the device's 32-bit registers: values beyond their range stop
// at the nearest end.
qint32 saturated(qint64 value);
qint32 saturated(double value);

class MotionModel {
public:
    enum class Mode { Idle, Move, Jog, Home, Feed, Stopping, Thrust };

    struct Profile {
        double speed = 0;       // counts per second
        double accelTime = 100;  // ms from standstill to speed
        double decelTime = 100;  // ms from speed to standstill
    };

    explicit MotionModel(DeviceState& state);

    // Motion requests. Each gives false (and raises a fault where the controller would) when
    // the move cannot start.
    bool moveTo(qint32 target, Profile profile);
    bool jog(int direction, Profile profile);         // 1 forward, 0 backward, to the end
    bool home(int direction, double speed);           // runs to an end stop, which becomes 0
    // Runs in a direction until sensor() holds; then stops at the point of deceleration, or
    // returns to the position of the signal when returnToSignal is true.
    bool feedToSensor(int direction, Profile profile, std::function<bool()> sensor, bool returnToSignal);
    bool thrust(int direction, double torque);        // pushes toward an end with a torque
    void stop();                                      // ramps down with the deceleration time
    void halt();                                      // stops at once (the command follows)
    void definePosition(qint32 position);
    // After a restart: the encoder counts from 0 where the carrier stands, not homed.
    void restart();
    // Moves the carrier by hand (only takes effect while the servo is released).
    void push(double counts);

    void setHoldingTorque(qint32 torque) { m_holdingTorque = torque; }
    qint32 holdingTorque() const { return m_holdingTorque; }
    bool servoReleased() const { return m_holdingTorque <= 0 && m_mode == Mode::Idle; }

    void step();  // one millisecond

    Mode mode() const { return m_mode; }
    bool busy() const { return m_mode != Mode::Idle; }
    bool moving() const;
    bool inPosition() const { return m_inPosition; }
    bool homed() const { return m_homed; }
    // Ended normally since the last request: settled in position or stopped.
    bool settled() const { return m_mode == Mode::Idle && (m_inPosition || !m_targetPending); }

    qint32 commandedPosition() const;
    qint32 actualPosition() const;
    qint32 positionError() const;
    double commandedSpeed() const { return m_cmdVel; }
    double actualSpeed() const { return m_vel; }
    int brakeReading() const;         // raw reading: 61 is no current
    double brakeCurrentMilliamps() const { return m_brakeMa; }
    double travelled() const { return m_travelled; }  // counts since the last move started
    qint64 lastMoveTime() const { return m_lastMoveTime; }
    double lastMaxSpeed() const { return m_lastMaxSpeed; }
    int direction() const;  // 1 forward, -1 backward, 0 standing
    // Number of motions started so far (a move that ends at once counts too).
    qint64 motionsStarted() const { return m_motionsStarted; }
    // Standing still with nothing left to settle: a step would change nothing that shows.
    bool atRest() const;
    // The command lies beyond an end of travel (the stroke's end or a shaft's end stop), so the
    // carrier is driven against it: 1 the high end, -1 the low end, 0 neither.
    int commandBeyondEnd() const;

    // Fault codes raised since the last call ("3" position, "4"/"5" limits, "6" speed,
    // "7" speed following, "8" enable, "9" in-position time-out).
    QString takeFaults();

private:
    bool canStart();
    double restingBrakeCurrent() const;
    // The physical ends of travel: the stroke's ends, a shaft's end stops, or far away for a
    // shaft that turns freely.
    double lowEnd() const;
    double highEnd() const;
    bool freeShaft() const { return m_state.mechanics.rotary && !m_state.mechanics.endStops; }
    // Homing ends: the physical place becomes 0.
    void homeAt(double place);
    void begin(Mode mode, Profile profile);
    void raise(QChar code);
    void updateCommand(double dt);
    void updateCarrier(double dt);
    void checkFaults(double dt);

    DeviceState& m_state;
    Mode m_mode = Mode::Idle;
    Profile m_profile;
    double m_target = 0;
    int m_dir = 0;
    std::function<bool()> m_sensor;
    bool m_returnToSignal = false;
    double m_thrustTorque = 0;

    double m_x;            // physical place on the stroke, 0 at the end away from the brake
    double m_homeFrom = 0;  // a free shaft homes to the next index mark from here
    double m_vel = 0;      // counts per second
    double m_acc = 0;
    double m_offset = 0;   // encoder position = m_x - m_offset
    double m_cmd;          // commanded position (encoder)
    double m_cmdVel = 0;
    double m_brakeMa = 0;
    qint32 m_holdingTorque;
    bool m_inPosition = true;
    bool m_targetPending = false;
    bool m_homed = false;
    qint64 m_sinceProfileEnd = 0;
    qint64 m_moveElapsed = 0;
    qint64 m_lastMoveTime = 0;
    double m_lastMaxSpeed = 0;
    double m_moveStart = 0;
    double m_travelled = 0;
    qint64 m_stallTime = 0;
    qint64 m_homeStall = 0;
    QString m_faults;
    qint64 m_motionsStarted = 0;
};

}  // namespace kelvanta::sim
