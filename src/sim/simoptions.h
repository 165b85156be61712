#pragma once
// How a simulated controller is set up: its identity, where its EEPROM lives, whether the
// line is paced like a real 19200-baud link, and the faults it should show.

#include <QString>
#include <QtGlobal>

namespace kelvanta {

// Faults the simulated controller can be told to show. Every counter counts replies or
// commands from 1; 0 switches the fault off.
struct SimFaults {
    bool silent = false;          // the controller reads commands but never answers
    int dropEveryNth = 0;         // every Nth reply is swallowed whole
    int garbageEveryNth = 0;      // every Nth reply is preceded by a few garbage bytes
    int bannerEveryNth = 0;       // every Nth reply has the start-up banner in its middle
    bool busy = false;            // a listing is answered "Prg running", as if a program ran
    int hangUpAfter = 0;          // after N commands the controller goes away (port closed)
    int lateMs = 0;               // every reply leaves this many ms late
    int cutLongerThan = 0;        // a reply longer than this many bytes stops halfway: the
                                  // controller hangs up in the middle of it (a long transfer)
};

struct SimOptions {
    // The identity ("dz"): the product name first, then "Ver" and the version. Both version
    // readings of the tool (major digit with two minor digits two places after it, and the
    // minor number from the three characters three places after it) give 2 and 22 here.
    QString identity = QStringLiteral("Kelvanta Ver 2.222");
    // File that keeps the EEPROM contents ("y", "yV", "J", "C") across runs; empty keeps them
    // in memory only.
    QString eepromFile;
    // Deliver replies at 19200 baud (about 0.52 ms per character), in small pieces.
    bool paced = true;
    // Send the start-up banner when the controller is created (as after power-on).
    bool bannerAtPowerOn = false;
    SimFaults faults;

    // A rotary actuator: the controller reports the rotary unit (bore 99) and drives a shaft of
    // 4096 counts per revolution with a piston of RotaryPistons[rotaryBore] mm. The shaft turns
    // freely (homing finds the index mark once a revolution) unless end stops are given, in
    // counts from where the shaft stands at power-on.
    bool rotary = false;
    int rotaryBore = 2;
    bool endStops = false;
    qint32 lowStop = 0;
    qint32 highStop = 0;
};

inline constexpr int RotaryPistons[5] = {20, 25, 32, 40, 50};
// The bore a rotary controller reports, whatever its piston ("db" answers BR=63, hexadecimal).
inline constexpr int RotaryBoreReply = 99;

}  // namespace kelvanta
