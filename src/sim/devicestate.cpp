/*
 * Builds the power-on register sets for linear and rotary actuators, and keeps the fault history
 * and variable table of DeviceState. Linear defaults are written in inches and turned into counts
 * through the pulley of bore 0. Rotary defaults start from the linear set and replace the travel
 * values with counts of a 4096-count turn.
 */
#include "sim/devicestate.h"

#include <cmath>

namespace kelvanta::sim {

double inchesPerCount(int bore)
{
    // Any bore other than 1 takes the smaller pulley. For bore 0 this is pi * 1.88 / 4096, about
    // 0.001442 in per count.
    const double pulley = bore == 1 ? 2.506 : 1.88;
    return 3.141592654 * pulley / 4096.0;
}

Registers defaultRegisters()
{
    const double ipc = inchesPerCount(0);
    // Rounds to the nearest count. With bore 0, 10 in gives 6935 counts and the 0.01-in band gives
    // 7.
    auto counts = [ipc](double inches) { return static_cast<qint32>(std::lround(inches / ipc)); };
    Registers r;
    r.stroke = counts(10.0);
    r.orientation = 0;
    r.bore = 0;
    r.valves = 0;
    r.speed = counts(10.0);
    r.accelTime = 100;
    r.decelTime = 100;
    r.holdingTorque = 54;
    r.band = counts(0.01);
    r.inPositionTimeout = 2000;
    r.kp = 100;
    r.ki = 10;
    r.kv = 5;
    r.kt = 80;
    r.monitorTime = 50;
    r.flags = 0;
    r.reverseLimit = 0;
    r.forwardLimit = r.stroke;
    r.maxSpeed = counts(100.0);
    r.speedErrorLimit = counts(20.0);
    r.softLimits = false;
    r.password = 0;
    r.units = 0;
    return r;
}

Registers rotaryDefaultRegisters(int piston)
{
    // At 360/4096 degrees per count, 90 deg gives 1024 counts, 1440 deg gives 16384 and 360 deg
    // gives 4096.
    auto counts = [](double degrees) { return static_cast<qint32>(std::lround(degrees / DegreesPerCount)); };
    Registers r = defaultRegisters();
    r.bore = piston;
    r.stroke = CountsPerTurn;
    r.speed = counts(90);
    r.band = 2;
    r.reverseLimit = 0;
    r.forwardLimit = r.stroke;
    r.maxSpeed = counts(1440);
    r.speedErrorLimit = counts(360);
    return r;
}

DeviceState::DeviceState()
    : reg(defaultRegisters()),
      faultCodes(FaultHistoryLength, u'0'),
      faultPrograms(FaultHistoryLength, u'0')
{
    resetVariables();
}

void DeviceState::addFault(QChar code, QChar program)
{
    // Drops the oldest character at the front and appends the new one, so both strings stay 16
    // long and stay paired position by position.
    faultCodes = faultCodes.mid(1) + code;
    faultPrograms = faultPrograms.mid(1) + program;
}

void DeviceState::clearFaults()
{
    faultCodes = QString(FaultHistoryLength, u'0');
    faultPrograms = QString(FaultHistoryLength, u'0');
}

void DeviceState::resetVariables()
{
    // The controller's own default names (the tool's name table is not touched here).
    static const char* const first[] = {"Dist1",  "Dist2",  "Dist3",  "Speed1", "Speed2",
                                        "Speed3", "Accel1", "Accel2", "Accel3", "Decel1",
                                        "Decel2", "Decel3", "Count1", "Count1", "Count1"};
    // The first 15 take the table's names; the rest are named by their one-based number, so index
    // 15 becomes Var16.
    for (int i = 0; i < 64; ++i)
        variables[static_cast<size_t>(i)] = {
            i < 15 ? QString::fromLatin1(first[i]) : QStringLiteral("Var%1").arg(i + 1), 0};
}

}  // namespace kelvanta::sim
