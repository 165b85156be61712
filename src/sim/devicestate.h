#pragma once
// What the controller remembers: its settings registers, its programs, its 64 variables, the
// fault history and the state of its inputs and outputs. Positions are in encoder counts,
// speeds in counts per second, times in milliseconds.

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <array>

namespace kelvanta::sim {

struct Registers {
    qint32 stroke = 0;          // k / dk
    int orientation = 0;        // O / dO: 0 horizontal, 1 vertical
    int bore = 0;               // o / db: 0 the 1-in. bore, 1 the 1.5-in. bore
    int valves = 0;             // D / dD: 0 de-energized, 1 energized in position
    qint32 speed = 0;           // V / ds
    qint32 accelTime = 0;       // TA / ta
    qint32 decelTime = 0;       // TD / td
    qint32 holdingTorque = 0;   // H / dh: 0 to 108
    qint32 band = 0;            // W / dw
    qint32 inPositionTimeout = 0;  // TO
    qint32 kp = 0, ki = 0, kv = 0, kt = 0;  // K I Y G / dP dI dV dt
    qint32 monitorTime = 0;     // i / dE
    int flags = 0;              // B / dB: bit 0 position compensation, bit 3 auto-execute
    qint32 reverseLimit = 0;    // a
    qint32 forwardLimit = 0;    // A
    qint32 maxSpeed = 0;        // v
    qint32 speedErrorLimit = 0;  // w
    bool softLimits = false;    // L1 / L0
    qint32 password = 0;        // CO / c
    int units = 0;              // U0 / U1 / dU

    bool operator==(const Registers&) const = default;
};

// Inches per encoder count of a bore (4096 counts per pulley revolution).
double inchesPerCount(int bore);
// Counts per shaft revolution of a rotary actuator, and degrees per count.
inline constexpr int CountsPerTurn = 4096;
inline constexpr double DegreesPerCount = 360.0 / CountsPerTurn;

// Power-on defaults: a 1-in. bore actuator with a 10-in. stroke, 10 in/s, 100 ms ramps.
Registers defaultRegisters();
// A rotary actuator's: a stroke of one turn, 90 deg/s, 100 ms ramps, a band of 2 counts.
Registers rotaryDefaultRegisters(int piston);

// What is being driven: a linear carrier between the ends of its stroke, or a shaft that
// turns freely or between end stops (counts of the physical place).
struct Mechanics {
    bool rotary = false;
    bool endStops = false;
    double lowStop = 0;
    double highStop = 0;
};

struct Variable {
    QString name;
    qint32 value = 0;
};

inline constexpr int ProgramLocations = 10;
inline constexpr int DemoLocations = 3;
inline constexpr int FaultHistoryLength = 16;

// Input bits: bits 0 to 6 are inputs 1 to 7, "1" while the circuit is open; bit 7 is the
// enable input, "0" (closed) while the controller is enabled.
inline constexpr quint16 InputsAtPowerOn = 0x007F;
inline constexpr quint16 EnableBit = 0x80;

struct DeviceState {
    DeviceState();

    Registers reg;
    Mechanics mechanics;
    QString identity;
    QString ram;  // the program in RAM, lines ended by carriage returns
    std::array<QString, ProgramLocations> programs;
    std::array<QString, DemoLocations> demos;
    std::array<Variable, 64> variables;
    int selectedVariable = 0;

    // Fault history: 16 code characters, the most recent last, each with the digit of the
    // program that ran when it happened.
    QString faultCodes;
    QString faultPrograms;
    void addFault(QChar code, QChar program);
    void clearFaults();

    quint16 inputs = InputsAtPowerOn;
    quint8 outputs = 0;  // bits 0 to 3: outputs 1 to 4, "1" while on

    void resetVariables();  // default names (Dist1 ... Var64), values 0
};

}  // namespace kelvanta::sim
