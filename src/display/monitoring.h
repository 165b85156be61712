#pragma once
// Monitoring: one tick of the Display window's live view as an operation over the link, and
// the decoding of the replies it reads ("p", "de", "di", "df").
//
// A tick runs on the controller thread and gives raw counts and readings; the window turns
// them into display units on the user-interface thread, so no setting is read across
// threads.

#include "link/link.h"

#include <QString>
#include <QtGlobal>
#include <optional>

namespace kelvanta {

// A hexadecimal field read exactly (not through a single-precision value): up to eight
// digits, eight digits as a 32-bit two's complement number. Nothing when the text holds no
// hexadecimal digits or characters other than them.
std::optional<qint32> hexCounts(const QString& text);

// Inputs and outputs as "di" gives them. Inputs: bit i is input i + 1 (bit 7 the enable
// input), 1 while the circuit is open. Outputs: bits 0 to 3 the general outputs, bit 4 In
// position, bit 5 Error/Fault, 1 while on. The valve field is optional in the reply.
struct IoState {
    quint8 inputs = 0xFF;
    quint8 outputs = 0;
    bool valvesRead = false;
    bool valve1 = false;
    bool valve2 = false;

    bool inputOpen(int index) const { return (inputs >> index) & 1; }
    bool outputOn(int index) const { return (outputs >> index) & 1; }
    friend bool operator==(const IoState&, const IoState&) = default;
};

// A "di" reply of the form "IP=...OP=...": inputs from its 4th character, outputs from its
// 14th, valves from its 24th when the reply is longer than 17 characters. Nothing for any
// other reply.
std::optional<IoState> decodeIo(const QString& reply);

// A "p" reply "CP=........   AP=........": commanded and actual position in counts.
struct Positions {
    qint32 commanded = 0;
    qint32 actual = 0;
};
std::optional<Positions> decodePositions(const QString& reply);

// A one-field reply ("de", "df"): the 8 hexadecimal digits from its 4th character.
std::optional<qint32> decodeField(const QString& reply, const QString& letters);

// The brake current sensor gives a 16-bit reading at most; a "df" reply with a number outside
// 0 to MaxBrakeReading is garbled, and gives no brake current.
inline constexpr qint32 MaxBrakeReading = 0xFFFF;
bool isBrakeReading(qint32 reading);
// Brake current in mA from the "df" reading: (r - 61) x 5000 / 1024 / 2.8, times 1.5 for the
// 1.5-in. bore (BoreSize 1), 0 for a bore other than 0 or 1; rounded to two decimals.
double brakeCurrentMilliamps(qint32 reading, int boreSize);
// Two decimals at most, without trailing zeros ("1785.71", "0", "12.5").
QString formatBrakeCurrent(double milliamps);

// What one tick read. Positions are always read; inputs, outputs and brake current on the
// ticks that ask for them.
struct MonitorSample {
    bool connected = true;  // false: the port is not connected, nothing was asked
    bool ok = false;        // the positions and the position error were read
    QString error;          // why not
    Positions positions;
    qint32 positionError = 0;
    bool ioAsked = false;
    std::optional<IoState> io;             // the "di" reply matched
    std::optional<qint32> brakeReading;    // "df"
    qint64 durationMs = 0;                 // how long the exchanges took
};

// One tick: any stale input is dropped (without waiting), then "p" and "de", and with
// `readIo` also "di" and "df". A tick that cannot write or gets no readable reply ends early
// with `ok` false and the reason in `error`.
MonitorSample MonitorTick(Link& link, bool readIo);

// The mask of outputs 1 to 4 (bit i: output i + 1 on), as "n" takes it: GetHex of the sum.
QString outputMaskText(quint8 onBits);

}  // namespace kelvanta
