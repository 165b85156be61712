// Benchmark (not a test): how fast the simulated controller answers, and how closely the
// in-process port keeps to 19200 baud on a real clock.
//
//   build/tests/sim_pacing_benchmark
//
// Goals: the engine answers any command in far less than the wire time of its reply, and a
// 200-character reply arrives within 5 % of its wire time at 19200 baud.

#include "sim/simulatedport.h"

#include <QElapsedTimer>
#include <cmath>
#include <cstdio>

using namespace kelvanta;

namespace {

double engineMicrosecondsPerCommand(const QByteArray& command, int rounds, int* replyLength)
{
    SimOptions o;
    o.paced = false;
    SimulatedController c(o);
    c.feed("L\rSP1B17\rTA64\rTD64\rFPD8C\rWT1F4\rRP3\rFL2B6\rAD15B\\1002\rRE0\rEN\r\x03\r");
    c.takeOutput();
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < rounds; ++i) {
        c.feed(command + "\r");
        *replyLength = c.takeOutput().size();
    }
    return static_cast<double>(t.nsecsElapsed()) / 1000.0 / rounds;
}

}  // namespace

int main()
{
    std::printf("Engine: time to answer, against the wire time of the reply\n");
    for (const char* command : {"dk", "di", "p", "t", "dm", "dQ", "dM", "l", "dR"}) {
        int length = 0;
        const double us = engineMicrosecondsPerCommand(command, 20000, &length);
        const double wire = length * SimulatedPort::CharacterMicroseconds;
        std::printf("  %-3s %7.2f us for %3d characters (wire %8.1f us, %6.0fx faster)\n", command, us, length, wire,
                    wire / us);
    }

    std::printf("Pacing: a 200-character reply through the in-process port on the system clock\n");
    // A listing of 202 characters: a line feed, 28 lines of 7 and "EN" with their line ends, ">".
    QByteArray program;
    for (int i = 0; i < 28; ++i)
        program += "WT1F4\r";
    program += "EN\r";
    SystemClock clock;
    SimOptions o;
    SimulatedPort port(clock, o);
    port.open();
    port.write("L\r" + program + "\x03\r");
    while (port.waitForData(300))  // the download's acknowledgements
        port.readAll();
    double worst = 0;
    for (int round = 0; round < 5; ++round) {
        port.write("l\r");
        QElapsedTimer t;
        t.start();
        QByteArray got;
        while (!got.endsWith("\n>") && port.waitForData(2000))
            got += port.readAll();
        const double seconds = static_cast<double>(t.nsecsElapsed()) / 1e9;
        // The command's own 2 characters go out first.
        const double expected = (got.size() + 2) * SimulatedPort::CharacterMicroseconds / 1e6;
        const double deviation = (seconds - expected) / expected * 100.0;
        worst = std::max(worst, std::abs(deviation));
        std::printf("  %zd characters in %.2f ms, wire time %.2f ms: %+.2f %%\n", static_cast<ssize_t>(got.size()),
                    seconds * 1000, expected * 1000, deviation);
    }
    std::printf("  worst deviation %.2f %% (goal: within 5 %%)\n", worst);
    return 0;
}
