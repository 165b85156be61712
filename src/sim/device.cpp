/*
 * Simulates the controller itself: it owns the state that the motion model, program interpreter
 * and recorder share, and the EEPROM image that settings, variables and programs are loaded from
 * and saved to. Commands set up pending moves, homing, jogs or autotune runs. step advances one
 * tick in a fixed order: sensors, motion, interpreter, recorder, then autotune completion, raising
 * faults after each stage that can produce them. Status, output and valve words are computed from
 * the state at each query rather than stored.
 */
#include "sim/device.h"

#include "sim/replyformat.h"

#include <algorithm>

namespace kelvanta::sim {

namespace {
// Homing never runs faster than 12 in/s (a shaft: 720 deg/s).
double homingSpeed(const DeviceState& s)
{
    const Registers& r = s.reg;
    // The cap is converted to counts with the shaft's or the bore's scale, and a lower speed
    // register wins.
    return std::min<double>(r.speed, s.mechanics.rotary ? 720.0 / DegreesPerCount : 12.0 / inchesPerCount(r.bore));
}
}  // namespace

Device::Device(const SimOptions& opts)
    : motion(state), interpreter(state, motion), options(opts)
{
    // The identity is sent inside a reply: control characters would break its framing.
    for (QChar c : options.identity)
        if (c.unicode() >= 0x20 && c.unicode() < 0x7F)
            state.identity += c;
    if (options.rotary) {
        state.mechanics.rotary = true;
        state.mechanics.endStops = options.endStops;
        // The stops are ordered so lowStop is never above highStop, whichever way the options give
        // them.
        state.mechanics.lowStop = std::min(options.lowStop, options.highStop);
        state.mechanics.highStop = std::max(options.lowStop, options.highStop);
    }
    // If the EEPROM file cannot be loaded, a rotary device starts from the defaults for its bore,
    // with the bore clamped to 0 through 4.
    if (!loadEeprom(options.eepromFile, m_eeprom) && options.rotary)
        m_eeprom.registers = rotaryDefaultRegisters(qBound(0, options.rotaryBore, 4));
    applyEeprom();
    // Flag bit 3 (value 8) starts program 0 at power-up when it holds text; reset repeats this.
    if (state.reg.flags & 8 && !state.programs[0].isEmpty()) {
        state.ram = state.programs[0];
        ramProgram = u'0';
        runRam();
    }
}

void Device::applyEeprom()
{
    // Replaces the whole live state of settings, variables and programs, so unsaved changes are
    // lost, as reset relies on.
    state.reg = m_eeprom.registers;
    state.variables = m_eeprom.variables;
    state.programs = m_eeprom.programs;
    state.demos = m_eeprom.demos;
    motion.setHoldingTorque(state.reg.holdingTorque);
}

void Device::reset()
{
    interpreter.stop();
    motion.halt();
    recorder.disarm();
    state.ram.clear();
    state.outputs = 0;
    m_error = false;
    m_autotune = false;
    m_pending = Pending::None;
    applyEeprom();
    motion.restart();
    if (state.reg.flags & 8 && !state.programs[0].isEmpty()) {
        state.ram = state.programs[0];
        ramProgram = u'0';
        runRam();
    }
}

quint16 Device::statusWord() const
{
    // ServoOn is set while holding torque is non-zero or the motor moves. A program the device
    // runs internally does not set ProgramRunning, and waiting for motion does not count as
    // ProgramWaiting.
    quint16 w = 0;
    if (motion.holdingTorque() > 0 || motion.busy())
        w |= ServoOn;
    if (motion.inPosition())
        w |= InPosition;
    if (motion.homed())
        w |= Homed;
    if (interpreter.running() && !interpreter.internal())
        w |= ProgramRunning;
    if (m_autotune)
        w |= AutotuneBusy;
    if (motion.busy())
        w |= MotionBusy;
    if (interpreter.running() && interpreter.waiting() != ProgramInterpreter::Wait::None
        && interpreter.waiting() != ProgramInterpreter::Wait::Motion)
        w |= ProgramWaiting;
    if (interpreter.paused())
        w |= ProgramPaused;
    if (m_error)
        w |= ErrorState;
    return w;
}

quint16 Device::outputWord() const
{
    // For example, outputs 0x03 while in position and in error give 0x33.
    quint16 w = state.outputs & 0x0F;
    if (motion.inPosition())
        w |= 0x10;
    if (m_error)
        w |= 0x20;
    return w;
}

quint16 Device::valveWord() const
{
    // Valve 1 drives forward, valve 2 backward; standing, both follow the valves setting.
    const int dir = motion.direction();
    // Standing still, both valves are on exactly when the valves setting is 1, giving 0x30, and
    // otherwise 0. Moving forward gives 0x20 and moving backward gives 0x10.
    bool v1 = state.reg.valves == 1, v2 = state.reg.valves == 1;
    if (dir > 0) {
        v1 = true;
        v2 = false;
    } else if (dir < 0) {
        v1 = false;
        v2 = true;
    }
    return static_cast<quint16>((v1 ? 0x20 : 0) | (v2 ? 0x10 : 0));
}

void Device::applySensors()
{
    const qint32 pos = motion.actualPosition();
    for (const Sensor& s : m_sensors) {
        // Inputs 1 to 7 map to bits 0 to 6; a closed sensor clears its bit and an open one sets
        // it. Input 3, closed above 1000 with the carrier at 1200, clears 0x04.
        if (s.input < 1 || s.input > 7)
            continue;
        const bool closed = s.closedAbove ? pos >= s.position : pos <= s.position;
        const quint16 bit = static_cast<quint16>(1 << (s.input - 1));
        state.inputs = closed ? (state.inputs & ~bit) : (state.inputs | bit);
    }
}

void Device::raiseFaults(bool programRan)
{
    const QString faults = motion.takeFaults();
    if (faults.isEmpty())
        return;
    // Faults are charged to the program that was running, and otherwise to the program held in
    // RAM.
    const QChar program = programRan ? interpreter.program() : ramProgram;
    for (QChar code : faults)
        state.addFault(code, program);
    m_error = true;
    interpreter.fail();
    m_autotune = false;
}

void Device::step()
{
    applySensors();
    // This is sampled before the motion step, so a fault that ends the program during this tick is
    // still charged to that program.
    const bool programRan = interpreter.running() && !interpreter.internal();
    motion.step();
    raiseFaults(programRan);
    const bool wasRunning = interpreter.running();
    interpreter.step();
    raiseFaults(programRan);
    // An interpreter that ends in Error sets the device error even when no motion fault was
    // raised.
    if (wasRunning && interpreter.state() == ProgramInterpreter::State::Error)
        m_error = true;
    recorder.step(motion);
    // Autotune ends when its program stops, and the gains change only if it halted normally, not
    // after a stop or a fault.
    if (m_autotune && !interpreter.running()) {
        m_autotune = false;
        if (interpreter.state() == ProgramInterpreter::State::Halted) {
            // Tuned gains: a heavier load wants more stiffness.
            state.reg.kp = m_autotuneLoad ? 120 : 96;
            state.reg.ki = m_autotuneLoad ? 14 : 9;
            state.reg.kv = m_autotuneLoad ? 7 : 6;
            state.reg.kt = m_autotuneLoad ? 90 : 72;
        }
    }
}

bool Device::quiescent() const
{
    // Any registered sensor keeps the device from counting as quiescent.
    return motion.atRest() && !interpreter.running() && !m_autotune && recorder.state() != Recorder::State::Recording
           && m_sensors.isEmpty();
}

void Device::setPendingMove(qint32 target)
{
    m_pending = Pending::Move;
    m_pendingTarget = target;
}

qint32 Device::reportedCommand() const
{
    // Between "P" and "g", the pending target is reported as the commanded position.
    return m_pending == Pending::Move ? m_pendingTarget : motion.commandedPosition();
}

void Device::setPendingHoming(int direction)
{
    m_pending = Pending::Home;
    m_pendingDirection = direction;
}

void Device::go()
{
    const Registers& r = state.reg;
    if (m_pending == Pending::Move)
        motion.moveTo(m_pendingTarget, {double(r.speed), double(r.accelTime), double(r.decelTime)});
    else if (m_pending == Pending::Home)
        motion.home(m_pendingDirection, homingSpeed(state));
    // A pending command is used only once, so a second "g" without a new "P" or "h" moves nothing.
    m_pending = Pending::None;
    raiseFaults(false);
}

void Device::jog(int direction)
{
    const Registers& r = state.reg;
    motion.jog(direction, {double(r.speed), double(r.accelTime), double(r.decelTime)});
    raiseFaults(false);
}

void Device::stopAll(bool immediately)
{
    if (interpreter.running())
        interpreter.stop();
    m_autotune = false;
    if (immediately)
        motion.halt();
    else
        motion.stop();
}

void Device::startAutotune(bool forward, int load)
{
    // Homes, then swings the carrier over the middle of the stroke while it measures.
    const qint32 s = state.reg.stroke;
    // It homes with direction 1 when forward and 0 otherwise, at the homing speed in uppercase
    // hex. With stroke 4000 and not forward, it then moves to 1000, 3000 and 1000 counts, waits,
    // and moves to 2000; forward negates each target.
    const QString speed = QString::number(qRound(homingSpeed(state)), 16).toUpper();
    const QString sequence = QStringLiteral("SP%1\rHM%2\rSP%1\rTA64\rTD64\rFP%3\rFP%4\rFP%5\rWT1F4\rFP%6\rEN\r")
                                 .arg(speed)
                                 .arg(forward ? 1 : 0)
                                 .arg(hex8(forward ? -s / 4 : s / 4))
                                 .arg(hex8(forward ? -3 * s / 4 : 3 * s / 4))
                                 .arg(hex8(forward ? -s / 4 : s / 4))
                                 .arg(hex8(forward ? -s / 2 : s / 2));
    m_autotune = true;
    m_autotuneLoad = load;
    // The sequence is started as internal, so statusWord shows AutotuneBusy but not
    // ProgramRunning.
    interpreter.start(sequence, ramProgram, true);
}

void Device::injectFault(QChar code)
{
    const bool programRan = interpreter.running() && !interpreter.internal();
    state.addFault(code, programRan ? interpreter.program() : ramProgram);
    m_error = true;
    interpreter.fail();
    m_autotune = false;
    // Unlike a fault raised by the motion model, an injected fault also stops the motor here.
    motion.stop();
}

void Device::runRam()
{
    // A RAM program holding only whitespace does not start.
    if (state.ram.trimmed().isEmpty())
        return;
    interpreter.start(state.ram, ramProgram);
}

bool Device::saveSettings()
{
    m_eeprom.registers = state.reg;
    // With no EEPROM file configured, the save succeeds in memory only; the same holds for the two
    // saves below.
    return options.eepromFile.isEmpty() || saveEeprom(options.eepromFile, m_eeprom);
}

bool Device::saveVariables()
{
    m_eeprom.variables = state.variables;
    return options.eepromFile.isEmpty() || saveEeprom(options.eepromFile, m_eeprom);
}

bool Device::storePrograms()
{
    m_eeprom.programs = state.programs;
    m_eeprom.demos = state.demos;
    return options.eepromFile.isEmpty() || saveEeprom(options.eepromFile, m_eeprom);
}

}  // namespace kelvanta::sim
