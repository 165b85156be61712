#pragma once
// The "Simulated controller" entry of the port list: a Port over an in-process simulated
// controller, for users without hardware and for tests.
//
//   ManualClock clock;                       // tests: time moves only when advanced
//   SimulatedPort port(clock);               // or SimulatedPort(clock, options)
//   port.open(); port.write("dk\r"); port.waitForData(2000); port.readAll();
//
// The controller's time follows the clock: every call catches the engine up with
// clock.nowMs(). With a ManualClock, waitForData advances the clock (and so the engine) until
// output is ready or the time-out has passed; waiting costs no real time. With the
// SystemClock, replies are paced at 19200 baud (about 0.52 ms per character) in real time
// and waitForData sleeps until the next character is due, never polling. Pacing can be
// switched off through SimOptions::paced.
//
// Like every Port it is used from one thread at a time.

#include "link/clock.h"
#include "link/port.h"
#include "sim/simoptions.h"
#include "sim/simulatedcontroller.h"

#include <QByteArray>
#include <QString>

namespace kelvanta {

class SimulatedPort : public Port {
public:
    explicit SimulatedPort(Clock& clock, SimOptions options = {});

    QString name() const override { return QStringLiteral("Simulated controller"); }
    bool open() override;
    void close() override;
    bool isOpen() const override { return m_open; }
    bool write(const QByteArray& bytes) override;
    qint64 bytesWaiting() override;
    QByteArray readAll() override;
    bool waitForData(int timeoutMs) override;
    QString errorText() const override { return m_error; }

    // The controller behind the port (inputs, prompts, state and faults for tests).
    SimulatedController& controller() { return m_controller; }

    // Time on the wire of one character at 19200 baud, 8 data bits, 1 start and 1 stop bit.
    static constexpr double CharacterMicroseconds = 10.0 * 1e6 / 19200.0;

private:
    double nowUs() const;
    void sync();
    void settle(double nowUs);  // moves the bytes whose wire time has passed to m_arrived
    double nextByteUs() const;

    Clock& m_clock;
    bool m_realTime;
    bool m_paced;
    SimulatedController m_controller;
    qint64 m_baseMs;
    bool m_open = false;
    QString m_error;
    QByteArray m_arrived;        // bytes that have reached the tool, waiting to be read
    QByteArray m_travelling;     // bytes still on the wire (paced)
    double m_travelStartUs = 0;  // when the first travelling byte started; its end when none
    double m_inputDoneUs = 0;    // when the last command has fully arrived
};

}  // namespace kelvanta
