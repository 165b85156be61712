// Whatever arrives on the line, the controller keeps answering: random commands, random
// programs and random bytes (a fixed seed, so a failure repeats).

#include "sim/simsupport.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <random>

using namespace kelvanta;
using namespace kelvanta::test;

namespace {

// Bare command letters; randomArgument appends 0 to 14 characters to each.
const char* const Commands[] = {"dk", "dz", "dx", "dR", "di", "df", "de", "p", "dQ", "eQ", "n", "P", "s", "g",
                                "e1", "e0", "x", "X", "h0", "h1", "q", "J", "C", "j", "c", "l", "r", "cs", "dO",
                                "db", "dD", "ds", "t", "ta", "td", "dB", "dh", "dw", "dE", "dm", "dU", "k", "O",
                                "o", "D", "V", "TA", "TD", "H", "W", "TO", "K", "I", "Y", "G", "i", "B", "a",
                                "A", "v", "w", "L1", "L0", "CO", "U0", "U1", "dP", "dI", "dV", "dt", "AU", "Au",
                                "m", "dM", "M", "M*", "Mx", "yV", "RF", "R", "S", "u0", "u1", "dq", "dr", "H0"};
const char* const ProgramCommands[] = {"SP", "TA", "TD", "FP", "FL", "AD", "HM", "FS", "WT", "WI", "PI", "SO",
                                       "GT", "FI", "RP", "RE", "EN", "HT", "DP", "PR", "ST", "MG", "OM", "SC",
                                       "SV", "SS", "NO", "SL", "AU"};
// sizeof counts the terminating NUL: 21 characters (16 hexadecimal digits, two backslashes, '-',
// 'h', 'x') give sizeof 22, so the highest index is 20.
const char Argument[] = "0123456789ABCDEF\\\\-hx";

QByteArray randomArgument(std::mt19937& rng)
{
    QByteArray a;
    const int n = std::uniform_int_distribution<int>(0, 14)(rng);
    for (int i = 0; i < n; ++i)
        a += Argument[std::uniform_int_distribution<int>(0, sizeof Argument - 2)(rng)];
    return a;
}

TEST(Robustness, RandomCommandsAndProgramsNeverStopTheController)
{
    // A fixed seed makes every run send the same sequence.
    std::mt19937 rng(20261213);
    SimDriver sim;
    for (int round = 0; round < 3000; ++round) {
        // Out of 0 to 9: 0 to 6 send a command (70%), 7 and 8 download and run a program (20%), 9
        // sends noise (10%).
        const int kind = std::uniform_int_distribution<int>(0, 9)(rng);
        if (kind < 7) {
            const char* c = Commands[std::uniform_int_distribution<size_t>(0, std::size(Commands) - 1)(rng)];
            sim.send(c + randomArgument(rng));
        } else if (kind < 9) {
            QByteArray program;
            const int lines = std::uniform_int_distribution<int>(1, 12)(rng);
            for (int i = 0; i < lines; ++i)
                program += ProgramCommands[std::uniform_int_distribution<size_t>(0, std::size(ProgramCommands) - 1)(rng)]
                           + randomArgument(rng) + "\r";
            sim.download(program);
            sim.send("r");
        } else {
            QByteArray noise;
            for (int i = 0; i < 40; ++i)
                noise += static_cast<char>(std::uniform_int_distribution<int>(0, 255)(rng));
            // The noise never holds character 3, which ends a download frame; that character is
            // sent only once, after the loop.
            sim.c.feed(noise.replace('\x03', '\x04') + "\r");
            sim.c.takeOutput();
        }
        // Random time between rounds lets moves, waits and resets run on while new input arrives.
        sim.c.advance(std::uniform_int_distribution<int>(0, 200)(rng));
        if (sim.c.awaitingPrompt())
            sim.c.answerPrompt(1);
    }
    // Still answering, with a sound status word.
    sim.c.feed("\x03\r");  // ends a download left open by the noise, if any
    sim.c.advance(1500);   // a reset from the noise is over
    sim.c.takeOutput();
    sim.send("q");
    sim.send("X");
    // Random "k" commands may have changed the value, so only the field name is checked.
    EXPECT_EQ(sim.send("dk").left(5), "\n SK=");
    EXPECT_EQ(sim.reading("dz"), "Kelvanta Ver 2.222");
}

}  // namespace
