/*
 * Turns the bytes from the tool into command lines and program downloads, hands each one to the
 * dispatcher, and queues the replies as chunks that fall due at a device time. Before a reply is
 * queued, the fault injector may change it. feed() splits the bytes: a carriage return ends a line
 * for processLine(), while during a download everything up to the character 3 is gathered for the
 * dispatcher. send() stamps each chunk with the current device time plus its delay, and
 * takeOutput() releases chunks in queue order once their time has come. Time moves only through
 * advance(), which steps the device and drops a stalled download.
 */
#include "sim/simulatedcontroller.h"

#include "sim/commanddispatcher.h"
#include "sim/faultinjector.h"
#include "sim/replyformat.h"

namespace kelvanta {

namespace {
// A longer line keeps its first 4096 bytes; the rest, up to the carriage return, is dropped.
constexpr int MaxLineLength = 4096;
// A download keeps at most 1 << 20 bytes of program text; later bytes are dropped until the
// character 3 arrives.
constexpr int MaxProgramLength = 1 << 20;
constexpr qint64 LoadGiveUpMs = 5000;
}  // namespace

// The dispatcher is built over the device, so m_device must stay declared, and so built, before
// m_dispatcher.
SimulatedController::SimulatedController(SimOptions options)
    : m_device(std::make_unique<sim::Device>(options)),
      m_dispatcher(std::make_unique<sim::CommandDispatcher>(*m_device)),
      m_faults(std::make_unique<sim::FaultInjector>(options.faults))
{
    // The busy fault is held by the dispatcher rather than the injector, so it is handed over here
    // and again in setFaults().
    m_dispatcher->setBusy(options.faults.busy);
    // The power-on banner goes through send(), so the output faults apply to it as to any reply.
    if (options.bannerAtPowerOn)
        send(sim::banner(m_device->state.identity));
}

SimulatedController::~SimulatedController() = default;

void SimulatedController::feed(const QByteArray& bytes)
{
    // During a restart, incoming bytes are lost rather than held: a command sent before
    // m_restartUntil never reaches processLine(). A value of -1 means no restart.
    if (m_hungUp || (m_restartUntil >= 0 && m_now < m_restartUntil))
        return;
    for (char ch : bytes) {
        // processLine() or send() can hang the controller part way through the bytes; the
        // remaining bytes are then dropped.
        if (m_hungUp)
            return;
        if (m_loading) {
            m_loadActivity = m_now;
            // The character 3 ends the download and is not stored; the gathered text goes to the
            // dispatcher as Latin-1.
            if (ch == '\x03') {
                m_loading = false;
                send(m_dispatcher->programLoaded(QString::fromLatin1(m_load)).bytes);
                m_load.clear();
            } else if (m_load.size() < MaxProgramLength) {
                m_load += ch;
            }
            // Download bytes never reach the line buffer, so a carriage return inside the program
            // does not end a command.
            continue;
        }
        // Line feeds are dropped wherever they come, so "dk\r\n" and "dk\n\r" give the same line.
        if (ch == '\r') {
            processLine(m_line);
            m_line.clear();
        } else if (ch != '\n' && m_line.size() < MaxLineLength) {
            m_line += ch;
        }
    }
}

void SimulatedController::processLine(const QByteArray& line)
{
    // countCommand() decides when the hang-up fault strikes; the line is then neither logged nor
    // answered, and replies still queued are thrown away.
    if (m_faults->countCommand()) {
        m_hungUp = true;
        m_output.clear();
        return;
    }
    // The log keeps the trimmed line, while the dispatcher gets it untrimmed.
    m_commandLog.append(QString::fromLatin1(line).trimmed());
    // Each call appends exactly one line, so removing one keeps the log at 2000.
    if (m_commandLog.size() > 2000)
        m_commandLog.removeFirst();
    const sim::Reply reply = m_dispatcher->handle(QString::fromLatin1(line));
    // A reply that starts a download sends nothing now; the answer comes from programLoaded() once
    // the character 3 arrives.
    if (reply.startsLoad) {
        m_loading = true;
        m_loadActivity = m_now;
        m_load.clear();
        return;
    }
    // A restart drops queued output and any half-typed line, and feed() ignores input until the
    // delay ends. The reply itself falls due at that same moment: at m_now 1000 with delayMs 500,
    // both are 1500.
    if (reply.restarts) {
        m_output.clear();
        m_line.clear();
        m_restartUntil = m_now + reply.delayMs;
    }
    send(reply.bytes, reply.delayMs);
}

void SimulatedController::send(const QByteArray& bytes, qint64 delayMs)
{
    QByteArray out = m_faults->apply(bytes, sim::banner(m_device->state.identity));
    const int cut = m_faults->faults().cutLongerThan;
    // A reply longer than cutLongerThan leaves with only its first half and hangs the controller:
    // with a cut of 10, a 30-byte reply sends 15 bytes.
    if (cut > 0 && out.size() > cut) {
        out.truncate(out.size() / 2);
        m_hungUp = true;  // what is on its way still leaves; nothing more is taken or sent
    }
    // Each chunk falls due after its delay plus the lateMs fault. An empty result is not queued.
    if (!out.isEmpty())
        m_output.push_back({out, m_now + delayMs + m_faults->faults().lateMs});
}

QByteArray SimulatedController::takeOutput()
{
    QByteArray out;
    // Chunks leave strictly in queue order: the scan stops at the first chunk not yet due, even if
    // a later one is due.
    while (!m_output.empty() && m_output.front().due <= m_now) {
        out += m_output.front().bytes;
        m_output.pop_front();
    }
    return out;
}

// Uses the same front-of-queue test that takeOutput() applies first.
bool SimulatedController::hasOutput() const { return !m_output.empty() && m_output.front().due <= m_now; }

qint64 SimulatedController::nextOutputDue() const { return m_output.empty() ? -1 : m_output.front().due; }

bool SimulatedController::idle() const { return m_device->quiescent(); }

void SimulatedController::advance(qint64 ms)
{
    // The give-up is judged on the time after this advance. With the last download byte at 1000
    // ms, advance(4000) from 2000 reaches 6000; 6000 - 1000 is 5000, so the download is dropped.
    if (m_loading && m_now + ms - m_loadActivity >= LoadGiveUpMs) {
        m_loading = false;  // the end of the download never came
        m_load.clear();
    }
    // The device steps one millisecond at a time while anything changes, so motion and programs
    // see every millisecond.
    for (qint64 i = 0; i < ms; ++i) {
        if (m_device->quiescent()) {
            // If the device becomes quiescent part way through, the remainder of ms is added in
            // one step and is not stepped.
            m_now += ms - i;  // standing still: long idle times cost nothing
            return;
        }
        ++m_now;
        m_device->step();
    }
}

// Inputs are active low: closing an input clears its bit and opening it sets the bit. Input 3 is
// bit 2 (value 4). Numbers outside 1 to 7 are ignored.
void SimulatedController::setInput(int input, bool closed)
{
    if (input < 1 || input > 7)
        return;
    const quint16 bit = static_cast<quint16>(1 << (input - 1));
    auto& inputs = m_device->state.inputs;
    inputs = closed ? (inputs & ~bit) : (inputs | bit);
}

bool SimulatedController::inputClosed(int input) const
{
    // Uses the same active-low reading; numbers out of range read as open.
    return input >= 1 && input <= 7 && !(m_device->state.inputs & (1 << (input - 1)));
}

void SimulatedController::setEnabled(bool enabled)
{
    auto& inputs = m_device->state.inputs;
    // Enabled clears EnableBit, following the same active-low rule as the numbered inputs.
    inputs = enabled ? (inputs & ~sim::EnableBit) : (inputs | sim::EnableBit);
}

void SimulatedController::addSensor(const sim::Sensor& sensor)
{
    // The list is taken by value, extended and set back whole through setSensors().
    auto sensors = m_device->sensors();
    sensors.append(sensor);
    m_device->setSensors(sensors);
}

void SimulatedController::clearSensors() { m_device->setSensors({}); }

void SimulatedController::pushCarrier(double counts) { m_device->motion.push(counts); }

bool SimulatedController::awaitingPrompt() const { return m_device->interpreter.awaitingAnswer(); }

QString SimulatedController::promptMessage() const { return m_device->interpreter.message(); }

bool SimulatedController::answerPrompt(double value) { return m_device->interpreter.answerPrompt(value); }

qint32 SimulatedController::actualPosition() const { return m_device->motion.actualPosition(); }

qint32 SimulatedController::commandedPosition() const { return m_device->motion.commandedPosition(); }

quint8 SimulatedController::outputs() const { return m_device->state.outputs; }

quint16 SimulatedController::statusWord() const { return m_device->statusWord(); }

bool SimulatedController::programRunning() const
{
    // A program the interpreter marks internal() is not reported as running.
    return m_device->interpreter.running() && !m_device->interpreter.internal();
}

bool SimulatedController::inPosition() const { return m_device->motion.inPosition(); }

QString SimulatedController::ramProgram() const { return m_device->state.ram; }

QString SimulatedController::storedProgram(int location) const
{
    // A location outside 0 to ProgramLocations - 1 gives an empty string rather than indexing the
    // array.
    if (location < 0 || location >= sim::ProgramLocations)
        return {};
    return m_device->state.programs[static_cast<size_t>(location)];
}

qint32 SimulatedController::variableValue(int index) const
{
    // The index is masked to 0 to 63, so 64 reads variable 0 and -1 reads variable 63.
    return m_device->state.variables[static_cast<size_t>(index & 63)].value;
}

QString SimulatedController::variableName(int index) const
{
    return m_device->state.variables[static_cast<size_t>(index & 63)].name;
}

void SimulatedController::setVariable(int index, qint32 value)
{
    // Uses the same masking as the readers, so any index writes one of the 64 variables.
    m_device->state.variables[static_cast<size_t>(index & 63)].value = value;
}

QString SimulatedController::faultCodes() const { return m_device->state.faultCodes; }

void SimulatedController::raiseFault(QChar code) { m_device->injectFault(code); }

sim::Registers SimulatedController::registers() const { return m_device->state.reg; }

double SimulatedController::brakeCurrent() const { return m_device->motion.brakeCurrentMilliamps(); }

void SimulatedController::setFaults(const SimFaults& faults)
{
    m_faults->setFaults(faults);
    // The busy flag is passed to the dispatcher here, as in the constructor, so the dispatcher and
    // the injector agree.
    m_dispatcher->setBusy(faults.busy);
}

SimFaults SimulatedController::faults() const { return m_faults->faults(); }

}  // namespace kelvanta
