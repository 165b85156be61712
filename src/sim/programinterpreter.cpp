/*
 * Runs a stored text program against the simulated device, one step() per millisecond. start()
 * loads the text and resets loops, calls, pending outputs, pause and the move profile, which it
 * copies from the device registers. Each step() first handles the pause input and any wait (time,
 * input, motion end, operator prompt), then runs lines until one starts a wait, the program ends,
 * or 200 lines have run. execute() dispatches on the two-letter command: motion commands hand off
 * to MotionModel and wait for it to settle, and jumps and calls swap m_lines against a stack of
 * saved frames.
 */
#include "sim/programinterpreter.h"

#include "sim/replyformat.h"

#include <algorithm>
#include <cmath>

namespace kelvanta::sim {

namespace {
constexpr int LinesPerMillisecond = 200;  // a program without waits cannot hang the controller
// Depth limit for two stacks: a call beyond it is an error, while a loop beyond it drops the
// oldest loop.
constexpr int MaxNesting = 16;

// Only the low six bits pick a variable, so keys wrap over indices 0 to 63: "0041" parses to 0x41
// and selects variable 1.
int variableIndex(const QString& key) { return parseHex(key) & 0x3F; }
}  // namespace

ProgramInterpreter::ProgramInterpreter(DeviceState& state, MotionModel& motion)
    : m_device(state), m_motion(motion)
{
}

// CRLF and lone LF both become CR before splitting, so any line ending works; inner blank lines
// stay so line indexes, which jumps use, match the text, while trailing blank lines are dropped.
void ProgramInterpreter::load(const QString& text)
{
    m_lines.clear();
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
    t.replace(u'\n', u'\r');
    for (const QString& line : t.split(u'\r'))
        m_lines << line.trimmed();
    while (!m_lines.isEmpty() && m_lines.last().isEmpty())
        m_lines.removeLast();
}

// A negative first line starts at 0; speed, acceleration and deceleration are copied here, so
// later register changes do not reach a running program.
void ProgramInterpreter::start(const QString& text, QChar program, bool internal, int firstLine)
{
    load(text);
    m_pc = std::max(0, firstLine);
    m_program = program;
    m_internal = internal;
    m_state = State::Running;
    m_wait = Wait::None;
    m_loops.clear();
    m_calls.clear();
    m_outputsAfter.clear();
    m_pauseArmed = false;
    m_paused = false;
    m_moveToResume = false;
    m_message.clear();
    m_speed = m_device.reg.speed;
    m_accel = m_device.reg.accelTime;
    m_decel = m_device.reg.decelTime;
}

// Ends the program without touching motion; the pause arming and the resume flag are left as they
// are.
void ProgramInterpreter::finish(State state)
{
    m_state = state;
    m_wait = Wait::None;
    m_paused = false;
    m_loops.clear();
    m_calls.clear();
    m_outputsAfter.clear();
}

// Motion is ramped down only while the program is waiting on it; any other motion the program
// started keeps going.
void ProgramInterpreter::stop()
{
    if (m_state == State::Running && m_wait == Wait::Motion)
        m_motion.stop();
    finish(State::Halted);
}

// Only a running program turns into Error; a halted or already failed one keeps its state.
void ProgramInterpreter::fail()
{
    if (m_state == State::Running)
        finish(State::Error);
}

// Gives false unless a prompt is pending. With units 1 a rotary value is taken as radians and a
// linear one as millimetres; then it becomes counts, for example 25.4 mm is 1 inch, divided by
// inches per count for the bore, and rounded.
bool ProgramInterpreter::answerPrompt(double value)
{
    if (m_wait != Wait::Prompt)
        return false;
    if (m_promptVariable >= 0) {
        double stored = value;
        if (m_promptIsDistance) {
            if (m_device.mechanics.rotary) {
                const double degrees = m_device.reg.units == 1 ? value * 180.0 / 3.141592654 : value;
                stored = degrees / DegreesPerCount;
            } else {
                const double inches = m_device.reg.units == 1 ? value / 25.4 : value;
                stored = inches / inchesPerCount(m_device.reg.bore);
            }
        }
        m_device.variables[static_cast<size_t>(m_promptVariable)].value = static_cast<qint32>(std::lround(stored));
    }
    m_wait = Wait::None;
    return true;
}

MotionModel::Profile ProgramInterpreter::profile() const { return {m_speed, m_accel, m_decel}; }

// A leading backslash reads the variable named by the next four characters ("\0003" reads variable
// 3); anything else is a hex literal ("64" is 100).
qint32 ProgramInterpreter::value(const QString& argument) const
{
    if (argument.startsWith(u'\\'))
        return m_device.variables[static_cast<size_t>(variableIndex(argument.mid(1, 4)))].value;
    return parseHex(argument);
}

qint32& ProgramInterpreter::variable(const QString& key)
{
    return m_device.variables[static_cast<size_t>(variableIndex(key))].value;
}

// Condition letters: '0'/'1' test one input numbered 1 to 7, '8' needs all seven inputs to equal
// the mask, 'A' needs every masked input 0, 'C' every masked input 1. With inputs 0x05, "C" with
// 0x05 holds and "1" with 3 holds.
bool ProgramInterpreter::inputCondition(QChar condition, int bits) const
{
    const int inputs = m_device.inputs & 0x7F;  // "1" while open
    switch (condition.unicode()) {
    case '0': return bits >= 1 && bits <= 7 && !(inputs & (1 << (bits - 1)));
    case '1': return bits >= 1 && bits <= 7 && (inputs & (1 << (bits - 1)));
    case '8': return inputs == (bits & 0x7F);
    case 'A': return (inputs & bits & 0x7F) == 0;
    case 'C': return (inputs & bits & 0x7F) == (bits & 0x7F);
    default: return false;
    }
}

// Same letters for the four outputs: '0'/'1' clear or set one output numbered 1 to 4 and ignore
// other numbers, '8' replaces all four, 'A' clears the masked ones, 'C' sets them.
void ProgramInterpreter::setOutputs(QChar condition, int bits)
{
    quint8& out = m_device.outputs;
    switch (condition.unicode()) {
    case '0':
        if (bits >= 1 && bits <= 4)
            out &= static_cast<quint8>(~(1 << (bits - 1)));
        break;
    case '1':
        if (bits >= 1 && bits <= 4)
            out |= static_cast<quint8>(1 << (bits - 1));
        break;
    case '8': out = static_cast<quint8>(bits & 0x0F); break;
    case 'A': out &= static_cast<quint8>(~bits & 0x0F); break;
    case 'C': out |= static_cast<quint8>(bits & 0x0F); break;
    default: break;
    }
}

// Lines are zero-based indexes into the loaded text; a target outside it ends the program with an
// error.
void ProgramInterpreter::jumpToLine(int line)
{
    if (line < 0 || line >= m_lines.size()) {
        finish(State::Error);
        return;
    }
    m_pc = line;
}

// A call saves the current text, the program counter (already past the calling line, so the return
// goes to the next line), the program character and the loop stack; a plain jump discards them.
// The character becomes '0' plus the number.
void ProgramInterpreter::jumpToProgram(int number, bool call)
{
    if (number < 0 || number >= ProgramLocations || m_device.programs[static_cast<size_t>(number)].isEmpty()) {
        finish(State::Error);
        return;
    }
    if (call) {
        if (m_calls.size() >= MaxNesting) {
            finish(State::Error);
            return;
        }
        m_calls.append({m_lines, m_pc, m_program, m_loops});
    }
    load(m_device.programs[static_cast<size_t>(number)]);
    m_program = QChar(u'0' + number);
    m_pc = 0;
    m_loops.clear();
}

// With no saved frame a return ends the program normally, so a return in the top-level program
// acts as its end.
void ProgramInterpreter::returnFromCall()
{
    if (m_calls.isEmpty()) {
        finish(State::Halted);
        return;
    }
    const Call c = m_calls.takeLast();
    m_lines = c.lines;
    m_pc = c.returnTo;
    m_program = c.program;
    m_loops = c.loops;
}

// The resume flag is cleared first, so a move stopped by a pause is started again once only.
void ProgramInterpreter::startPendingMove()
{
    m_moveToResume = false;
    if (m_motion.moveTo(m_moveTarget, profile()))
        m_wait = Wait::Motion;
    else
        finish(State::Error);  // refused (limits, enable): the program stops here
}

// An end output waits for the move to settle. For a relative move the distance from the start
// position is compared; for an absolute one the position must reach the value in the move's
// direction. With FL 1000 and an output at 300, it fires once 300 counts are covered.
bool ProgramInterpreter::outputDue(const OutputAfter& o) const
{
    if (o.atEnd)
        return m_motion.settled();
    if (!m_moveAbsolute)
        return std::llabs(static_cast<qint64>(m_motion.actualPosition()) - m_moveStart) >= o.value;
    const qint32 at = m_motion.actualPosition();
    return m_moveDirection > 0 ? at >= o.value : at <= o.value;
}

void ProgramInterpreter::step()
{
    if (m_state != State::Running)
        return;

    // The pause acts on edges: when its condition starts to hold, only a running point-to-point
    // move is stopped and remembered, and when the condition clears that move restarts toward the
    // same target from wherever it stopped.
    if (m_pauseArmed) {
        const bool hold = inputCondition(m_pauseCondition, m_pauseBits);
        if (hold && !m_paused) {
            m_paused = true;
            if (m_wait == Wait::Motion && m_motion.mode() == MotionModel::Mode::Move) {
                m_moveToResume = true;
                m_motion.stop();
            }
        } else if (!hold && m_paused) {
            m_paused = false;
            if (m_moveToResume)
                startPendingMove();
        }
    }
    // While paused no wait counts down and no line runs; other motions such as homing or feeding
    // keep going.
    if (m_paused)
        return;

    switch (m_wait) {
    case Wait::Time:
        // WT 3 sets the counter to 3 and the wait ends on the third step, whose lines run in that
        // same step.
        if (--m_waitLeft > 0)
            return;
        m_wait = Wait::None;
        break;
    case Wait::Input:
        if (!inputCondition(m_waitCondition, m_waitBits))
            return;
        m_wait = Wait::None;
        break;
    case Wait::Motion:
        // Attached outputs fire once each, checked before the settled test, so an end output fires
        // in the step the move settles.
        for (OutputAfter& o : m_outputsAfter) {
            if (!o.done && outputDue(o)) {
                setOutputs(o.condition, o.bits);
                o.done = true;
            }
        }
        if (!m_motion.settled())
            return;
        m_outputsAfter.clear();
        m_wait = Wait::None;
        break;
    case Wait::Prompt:
        return;
    case Wait::None:
        break;
    }

    for (int n = 0; n < LinesPerMillisecond && m_state == State::Running && m_wait == Wait::None; ++n) {
        if (m_pc < 0 || m_pc >= m_lines.size()) {
            finish(State::Halted);
            return;
        }
        // The counter moves past the line before it runs, so jumps and loops can overwrite it and
        // a call saves the following line.
        const int at = m_pc++;
        const QString line = m_lines[at];
        execute(line);
        // The observer sees each line's index and text after the line has run.
        if (m_observer)
            m_observer(at, line);
    }
}

void ProgramInterpreter::execute(const QString& line)
{
    const QString cmd = line.left(2);
    const QString rest = line.mid(2);

    if (cmd == u"SP") {
        // Speed and ramp times change only the interpreter's profile, used by the next move; the
        // registers are untouched.
        m_speed = value(rest);
    } else if (cmd == u"TA") {
        m_accel = value(rest);
    } else if (cmd == u"TD") {
        m_decel = value(rest);
    } else if (cmd == u"FP" || cmd == u"FL") {
        const qint32 v = value(rest);
        // FP is absolute; FL adds to the commanded position, not the actual one.
        m_moveAbsolute = cmd == u"FP";
        // A relative move beyond the position register's range stops at its end, as the
        // register of the device saturates.
        m_moveTarget = m_moveAbsolute ? v : saturated(static_cast<qint64>(m_motion.commandedPosition()) + v);
        // A target equal to the current command counts as forward.
        m_moveDirection = m_moveTarget >= m_motion.commandedPosition() ? 1 : -1;
        m_moveStart = m_motion.actualPosition();
        m_outputsAfter.clear();
        // Each AD line right after the move holds "distance\code": code[0] is the output
        // condition, code[1] '8' makes the distance a variable key, code[3] gives the output bits.
        // Malformed lines are skipped but consumed. An output whose distance equals the whole move
        // fires on settling instead: FL 3E8 with AD3E8 is at the end.
        while (m_pc < m_lines.size() && m_lines[m_pc].startsWith(u"AD")) {
            const QString ad = m_lines[m_pc++].mid(2);
            const int slash = ad.indexOf(u'\\');
            const QString code = ad.mid(slash + 1);
            if (slash < 0 || code.size() < 4)
                continue;
            const QString distance = ad.left(slash);
            const qint64 counts = code[1] == u'8' ? variable(distance) : parseHex(distance);
            OutputAfter o {m_moveAbsolute ? counts : std::llabs(counts), code[0], parseHex(code.mid(3, 1))};
            o.atEnd = m_moveAbsolute ? counts == v : std::llabs(counts) == std::llabs(static_cast<qint64>(v));
            m_outputsAfter.append(o);
        }
        startPendingMove();
    } else if (cmd == u"AD") {
        // Output lines belong to the move before them; reached alone they do nothing.
    } else if (cmd == u"HM") {
        // "1" homes forward and anything else backward, at the program's current speed.
        if (m_motion.home(rest == u"1" ? 1 : 0, m_speed))
            m_wait = Wait::Motion;
        else
            finish(State::Error);
    } else if (cmd == u"FS") {
        // FS dd p c hhhh: direction ("10" forward), positioning, input condition, input bits.
        if (rest.size() >= 8) {
            // Only "10" means forward; every other direction field feeds backward.
            const int dir = rest.left(2) == u"10" ? 1 : 0;
            const bool toSignal = rest[2] == u'1';
            const QChar condition = rest[3];
            const int bits = parseHex(rest.mid(4, 4));
            // The sensor is evaluated again on each call, so it follows the live inputs during the
            // feed.
            auto sensor = [this, condition, bits] { return inputCondition(condition, bits); };
            if (m_motion.feedToSensor(dir, profile(), sensor, toSignal))
                m_wait = Wait::Motion;
            else
                finish(State::Error);
        }
    } else if (cmd == u"WT") {
        // Zero or a negative time does not wait, and the next line runs in the same step.
        m_waitLeft = value(rest);
        if (m_waitLeft > 0)
            m_wait = Wait::Time;
    } else if (cmd == u"WI" || cmd == u"PI") {
        // A short argument is one input number tested with condition '0'; eight or more characters
        // give the condition at index 3 and four hex bits after it.
        QChar condition = u'0';
        int bits = parseHex(rest);
        if (rest.size() >= 8) {
            condition = rest[3];
            bits = parseHex(rest.mid(4, 4));
        }
        if (cmd == u"WI") {
            m_waitCondition = condition;
            m_waitBits = bits;
            // A condition that already holds causes no wait.
            if (!inputCondition(condition, bits))
                m_wait = Wait::Input;
        } else {
            // Condition '0' with bits 0 disarms the pause; any other pair arms it.
            m_pauseArmed = !(condition == u'0' && bits == 0);
            m_pauseCondition = condition;
            m_pauseBits = bits;
        }
    } else if (cmd == u"SO") {
        if (rest.size() >= 8)
            setOutputs(rest[3], parseHex(rest.mid(4, 4)));
    } else if (cmd == u"GT") {
        const int slash = rest.indexOf(u'\\');
        if (slash >= 0) {
            // Comparison: first variable, word, second variable.
            const qint32 a = variable(rest.left(4));
            const int word = parseHex(rest.mid(4, 4));
            const qint32 b = variable(rest.mid(slash + 1, 4));
            bool jump = false;
            switch ((word >> 8) & 7) {
            case 1: jump = a > b; break;
            case 2: jump = a >= b; break;
            case 3: jump = a == b; break;
            case 4: jump = a < b; break;
            case 5: jump = a <= b; break;
            case 6: jump = a != b; break;
            default: break;
            }
            if (jump) {
                if (word & 0x1000)
                    jumpToProgram(word & 0xFF, (word & 0x6000) == 0x6000);
                else
                    jumpToLine(word & 0xFF);
            }
        } else {
            // The top nibble 0 jumps to a line, 3 calls a program, any other value jumps to a
            // program: "3002" calls program 2.
            const int target = parseHex(rest);
            const int kind = (target >> 12) & 0xF;
            if (kind == 0)
                jumpToLine(target & 0x0FFF);
            else
                jumpToProgram(target & 0x0FFF, kind == 3);
        }
    } else if (cmd == u"FI") {
        // FI kkk c hhhh \ tttt: jump kind, input condition, input bits, target.
        if (rest.size() >= 13) {
            // "000" jumps to a line, "300" calls and any other kind jumps to a program; the target
            // is read after the separator at index 8.
            const QString kind = rest.left(3);
            if (inputCondition(rest[3], parseHex(rest.mid(4, 4)))) {
                const int target = parseHex(rest.mid(9, 4));
                if (kind == u"000")
                    jumpToLine(target);
                else
                    jumpToProgram(target, kind == u"300");
            }
        }
    } else if (cmd == u"RP") {
        // The count is at least 1, and the body starts at the line after RP.
        const qint64 count = std::max<qint64>(1, value(rest));
        // Without this, jumping back onto the same RP would stack a new loop each pass.
        if (!m_loops.isEmpty() && m_loops.last().bodyStart == m_pc)
            m_loops.removeLast();  // entered again from a jump: start afresh
        if (m_loops.size() >= MaxNesting)
            m_loops.removeFirst();
        m_loops.append({m_pc, count});
    } else if (cmd == u"RE") {
        // "54" returns from a call; otherwise the innermost loop counts down and repeats, so RP 3
        // runs its body three times. RE with no loop open does nothing.
        if (rest.trimmed() == u"54") {
            returnFromCall();
        } else if (!m_loops.isEmpty()) {
            if (--m_loops.last().remaining > 0)
                m_pc = m_loops.last().bodyStart;
            else
                m_loops.removeLast();
        }
    } else if (cmd == u"EN") {
        // 0x54 returns from a call like RE 54; any other argument ends the program.
        if (parseHex(rest) == 0x54)
            returnFromCall();
        else
            finish(State::Halted);
    } else if (cmd == u"HT") {
        m_motion.setHoldingTorque(value(rest));
    } else if (cmd == u"DP") {
        m_motion.definePosition(value(rest));
    } else if (cmd == u"PR") {
        m_device.reg.band = value(rest);
    } else if (cmd == u"ST") {
        finish(State::Halted);
    } else if (cmd == u"MG") {
        // The message is the text before the last backslash; a variable key of four or more
        // characters after it makes the program wait for an answer, stored as given for keys
        // starting with 'A' and converted from a distance otherwise.
        const int slash = rest.lastIndexOf(u'\\');
        m_message = slash >= 0 ? rest.left(slash) : rest;
        const QString var = slash >= 0 ? rest.mid(slash + 1) : QString();
        if (var.size() >= 4) {
            m_promptVariable = variableIndex(var);
            m_promptIsDistance = var[0] != u'A';
            m_wait = Wait::Prompt;
        }
    } else if (cmd == u"OM") {
        // OM 000 m hhhh [\000d]: servo mode with a holding torque, or thrust in a direction.
        if (rest.size() >= 8) {
            // Mode '1' at index 3 thrusts, forward only when more than eight characters follow and
            // the last is '1'; any other mode sets the holding torque.
            const int torque = parseHex(rest.mid(4, 4));
            if (rest[3] == u'1') {
                const int dir = rest.endsWith(u'1') && rest.size() > 8 ? 1 : 0;
                m_motion.thrust(dir, torque);
            } else {
                m_motion.setHoldingTorque(torque);
            }
        }
    } else if (cmd == u"SC") {
        // The value is the first eight hex digits; the variable key sits after the separator at
        // index 8.
        if (rest.size() >= 13)
            variable(rest.mid(9, 4)) = parseHex(rest.left(8));
    } else if (cmd == u"SV") {
        const int slash = rest.indexOf(u'\\');
        if (slash >= 0) {
            // The quantity is decimal: 0 actual position, 2 commanded position, 4 program speed, 6
            // last maximum speed, 80 last move time; other numbers leave the variable unchanged.
            const int quantity = rest.left(slash).toInt();
            qint32& v = variable(rest.mid(slash + 1, 4));
            switch (quantity) {
            case 0: v = m_motion.actualPosition(); break;
            case 2: v = m_motion.commandedPosition(); break;
            case 4: v = static_cast<qint32>(std::lround(m_speed)); break;
            case 6: v = static_cast<qint32>(std::lround(m_motion.lastMaxSpeed())); break;
            case 80: v = static_cast<qint32>(m_motion.lastMoveTime()); break;
            default: break;
            }
        }
    } else if (cmd == u"SS") {
        if (rest.size() >= 8) {
            // Four two-digit hex gains, in the order kp, ki, kv, kt.
            m_device.reg.kp = parseHex(rest.mid(0, 2));
            m_device.reg.ki = parseHex(rest.mid(2, 2));
            m_device.reg.kv = parseHex(rest.mid(4, 2));
            m_device.reg.kt = parseHex(rest.mid(6, 2));
        }
    } else if (cmd == u"SL") {
        // Only exactly "1" enables soft limits; any other argument turns them off.
        m_device.reg.softLimits = rest == u"1";
    }
    // "NO" (comment), "AU" (auto start mark) and unknown lines do nothing.
}

}  // namespace kelvanta::sim
