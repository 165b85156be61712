#pragma once
// The simulated Kelvanta controller: a device engine with no input or output of its own.
// Bytes from the tool go in through feed(), the bytes the controller sends come out of
// takeOutput(), and time moves only through advance(). SimulatedPort (in-process) and the
// kelvanta-sim program (a pseudo-terminal) put it on a line.
//
// It speaks the controller's protocol: commands end with a carriage return (line feeds are
// ignored, leading blanks too); a program download is "L", a carriage return, the program
// text and the character 3 (a download left without its end for 5 s is dropped, and the
// program in RAM stays); replies end with a line feed and ">".
//
// The test API below sets inputs, answers a message prompt, reads the device state and
// switches the fault injection on and off.

#include "sim/device.h"
#include "sim/simoptions.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <deque>
#include <memory>

namespace kelvanta {

namespace sim {
class CommandDispatcher;
class FaultInjector;
}  // namespace sim

class SimulatedController {
public:
    explicit SimulatedController(SimOptions options = {});
    ~SimulatedController();
    SimulatedController(const SimulatedController&) = delete;
    SimulatedController& operator=(const SimulatedController&) = delete;

    // Bytes from the tool. Ignored while the controller restarts and after it hung up.
    void feed(const QByteArray& bytes);
    // Every byte whose time has come, oldest first.
    QByteArray takeOutput();
    bool hasOutput() const;
    // Device time (ms) at which the next held-back output is due, or -1 when none is held.
    qint64 nextOutputDue() const;
    // Moves the device on by ms milliseconds (motion, programs, recording).
    void advance(qint64 ms);
    qint64 now() const { return m_now; }
    // True while nothing changes with time (no motion, program, recording or sensor): a
    // server may then sleep until the next command; otherwise it advances time as it goes.
    bool idle() const;
    // True once the hang-up fault has struck: the controller takes and sends nothing more.
    bool hungUp() const { return m_hungUp; }

    // --- Inputs and sensors ---
    // Input 1 to 7 closed (true) or open (false).
    void setInput(int input, bool closed);
    bool inputClosed(int input) const;
    // The enable input: closed (enabled) at power-on.
    void setEnabled(bool enabled);
    // An input that closes when the carrier passes a position (counts).
    void addSensor(const sim::Sensor& sensor);
    void clearSensors();
    // Pushes the carrier by hand while the servo is released ("H0").
    void pushCarrier(double counts);

    // --- Message prompts ("MG" lines) ---
    bool awaitingPrompt() const;
    QString promptMessage() const;
    // The operator's value; false when no prompt waits.
    bool answerPrompt(double value);

    // --- State ---
    qint32 actualPosition() const;
    qint32 commandedPosition() const;
    quint8 outputs() const;      // outputs 1 to 4 in bits 0 to 3
    quint16 statusWord() const;  // as "dR" gives it
    bool programRunning() const;
    bool inPosition() const;
    QString ramProgram() const;
    QString storedProgram(int location) const;
    qint32 variableValue(int index) const;
    QString variableName(int index) const;
    void setVariable(int index, qint32 value);
    QString faultCodes() const;  // 16 codes, most recent last
    // Raises a controller fault ("1" to "9", "A"): history, error state, motion stopped.
    void raiseFault(QChar code);
    sim::Registers registers() const;
    double brakeCurrent() const;  // milliamperes
    // The command lines taken so far, oldest first (the last 2000), as they arrived without
    // their carriage return: what a test reads to see what the tool sent.
    const QStringList& commandLog() const { return m_commandLog; }
    void clearCommandLog() { m_commandLog.clear(); }
    // The whole device, for tests that need more.
    sim::Device& device() { return *m_device; }

    // --- Fault injection ---
    void setFaults(const SimFaults& faults);
    SimFaults faults() const;

private:
    struct Chunk {
        QByteArray bytes;
        qint64 due;
    };
    void send(const QByteArray& bytes, qint64 delayMs = 0);
    void processLine(const QByteArray& line);

    std::unique_ptr<sim::Device> m_device;
    std::unique_ptr<sim::CommandDispatcher> m_dispatcher;
    std::unique_ptr<sim::FaultInjector> m_faults;
    std::deque<Chunk> m_output;
    QByteArray m_line;
    QByteArray m_load;
    bool m_loading = false;
    qint64 m_loadActivity = 0;  // device time of the last byte of a download
    bool m_hungUp = false;
    qint64 m_now = 0;
    qint64 m_restartUntil = -1;
    QStringList m_commandLog;
};

}  // namespace kelvanta
