#pragma once
// The controller carries numbers as upper-case hexadecimal text and sets of bits as texts of
// '0' and '1'. Every number that goes to or comes from the controller passes through here.
// None of these functions throws: each gives its documented fallback result instead.
//
// The type the caller holds matters: a 16-bit integer is written in 16-bit two's complement
// (GetHex(qint16(-1)) is "FFFF"), any other number in 32-bit two's complement
// (GetHex(-1) is "FFFFFFFF"). The overloads make that choice visible at the call site.

#include <QString>
#include <QtGlobal>
#include <optional>

namespace kelvanta {

// Round to the nearest integer, a tie going to the even neighbour (2.5 -> 2, 3.5 -> 4).
double roundHalfEven(double value);

// The whole number nearest `value` (halves to even) when it lies within [lowest, highest];
// nothing for NaN, infinities and numbers outside. Every number from the controller or the
// command line goes through a check like this before it is converted or computed with.
std::optional<qint64> wholeNumberIn(double value, qint64 lowest, qint64 highest);

QString GetHex(qint16 value);
QString GetHex(qint32 value);
QString GetHex(double value);  // rounded half-even to 32 bits; out of range or NaN gives "0"

QString get2digitshex(qint16 value);
QString get2digitshex(qint32 value);
QString get2digitshex(double value);
QString get4digitshex(qint16 value);
QString get4digitshex(qint32 value);
QString get4digitshex(double value);
QString get8digitshex(qint16 value);
QString get8digitshex(qint32 value);
QString get8digitshex(double value);

// Hexadecimal text to a single-precision value. Digits that run to the end of the text are a
// 32-bit two's complement number; up to four digits ended by another character (a carriage
// return, an 'h') are a 16-bit one. Blanks, tabs and line feeds are skipped. Failure gives 0.
float GetDec(const QString& text);

// Value to a bit text, most significant bit first. Zero or negative values and values outside
// the 16-bit range give all zeros; longer results keep their low bits.
QString Get4Binary(double value);
QString Get8Binary(double value);
QString Get16Binary(double value);

// Bit text (read from the right) to a 16-bit integer; a total outside 16 bits gives 0.
qint16 BinToDec(const QString& bits);

// The editors' rounding: a half goes down (2.5 -> 2, -2.5 -> -3). NaN gives 0.
double GetInteger(double value);

}  // namespace kelvanta
