#pragma once
// Settings registers that differ from the controller's power-on defaults in every field, with
// counts that no display format shows exactly: a controller whose every setting must be read.

#include "sim/devicestate.h"

namespace kelvanta::test {

inline sim::Registers oddRegisters(int bore, int units)
{
    sim::Registers r;
    r.stroke = 6001;
    r.orientation = 1;
    r.bore = bore;
    r.valves = 1;
    r.speed = 12345;
    r.accelTime = 150;
    r.decelTime = 275;
    r.holdingTorque = 47;  // 43.5 %: a percent that gives 47 back does not exist
    r.band = 13;
    r.inPositionTimeout = 2500;
    r.kp = 37;
    r.ki = 5;
    r.kv = 9;
    r.kt = 41;
    r.monitorTime = 35;
    r.flags = 9;
    r.reverseLimit = -1234;
    r.forwardLimit = 5678;
    r.maxSpeed = 34567;
    r.speedErrorLimit = 777;
    r.softLimits = true;
    r.password = 1234;
    r.units = units;
    return r;
}

}  // namespace kelvanta::test
