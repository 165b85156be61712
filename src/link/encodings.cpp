/*
 * Converts numbers to and from the controller's text forms. Doubles are rounded half-to-even and
 * range-checked (roundHalfEven, toInt32) before any integer cast, so NaN, infinities and
 * out-of-range values give "0" or all zeros instead of reaching the cast. Hex output reinterprets
 * the signed value as unsigned (two's complement), then fixedWidth pads it with zeros or keeps its
 * rightmost digits. GetDec parses in the other direction and picks 16- or 32-bit sign extension by
 * how the digits end.
 */
#include "link/encodings.h"

#include <cmath>
#include <limits>
#include <optional>

namespace kelvanta {

// Worked ties: 2.5 has lower 2, diff 0.5, and 2 is even, giving 2. 3.5 gives 4. For -2.5, lower is
// -3 and fmod(-3, 2) is -1, so the result is -2.
double roundHalfEven(double value)
{
    // NaN and infinities are returned unchanged.
    if (!std::isfinite(value))
        return value;
    const double lower = std::floor(value);
    const double diff = value - lower;
    if (diff > 0.5)
        return lower + 1;
    if (diff < 0.5)
        return lower;
    return std::fmod(lower, 2.0) == 0.0 ? lower : lower + 1;
}

std::optional<qint64> wholeNumberIn(double value, qint64 lowest, qint64 highest)
{
    if (!std::isfinite(value))
        return std::nullopt;
    const double r = roundHalfEven(value);
    // r is already a whole number, so it is cast only after it is known to lie in range.
    if (r < static_cast<double>(lowest) || r > static_cast<double>(highest))
        return std::nullopt;
    return static_cast<qint64>(r);
}

namespace {

QString hex32(quint32 bits) { return QString::number(bits, 16).toUpper(); }

std::optional<qint32> toInt32(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    const double r = roundHalfEven(value);
    // The bounds are the exact 32-bit limits; for example, 2147483647.6 rounds to 2147483648 and
    // is rejected.
    if (r < -2147483648.0 || r > 2147483647.0)
        return std::nullopt;
    return static_cast<qint32>(r);
}

QString fixedWidth(const QString& hex, int width)
{
    // Longer text keeps its low digits ("FFFF" at width 2 gives "FF"); shorter text is left-padded
    // ("A" at width 4 gives "000A").
    if (hex.size() >= width)
        return hex.right(width);
    return QString(width - hex.size(), QLatin1Char('0')) + hex;
}

QString fixedWidth(const std::optional<QString>& hex, int width)
{
    // A failed double conversion gives a bare "0" that is not padded to the width.
    return hex ? fixedWidth(*hex, width) : QStringLiteral("0");
}

std::optional<QString> hexOf(double value)
{
    const auto i = toInt32(value);
    if (!i)
        return std::nullopt;
    // A negative value reinterpreted as unsigned: -1 becomes 0xFFFFFFFF, which is "FFFFFFFF".
    return hex32(static_cast<quint32>(*i));
}

// The 16-bit form: qint16(-1) becomes 65535, which is "FFFF".
QString hexOf(qint16 value) { return QString::number(static_cast<quint16>(value), 16).toUpper(); }
QString hexOf(qint32 value) { return hex32(static_cast<quint32>(value)); }

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

QString binary(double value, int width)
{
    const QString zeros(width, QLatin1Char('0'));
    if (!std::isfinite(value))
        return zeros;
    const double r = roundHalfEven(value);
    // Zero and negatives give zeros too. For example, 5 at width 4 is "101", padded to "0101"; 40
    // is "101000", which is cut to "1000".
    if (r < -32768.0 || r > 32767.0 || r <= 0)
        return zeros;
    return fixedWidth(QString::number(static_cast<int>(r), 2), width);
}

}  // namespace

QString GetHex(qint16 value) { return hexOf(value); }
QString GetHex(qint32 value) { return hexOf(value); }
QString GetHex(double value) { return hexOf(value).value_or(QStringLiteral("0")); }

QString get2digitshex(qint16 value) { return fixedWidth(hexOf(value), 2); }
QString get2digitshex(qint32 value) { return fixedWidth(hexOf(value), 2); }
QString get2digitshex(double value) { return fixedWidth(hexOf(value), 2); }
QString get4digitshex(qint16 value) { return fixedWidth(hexOf(value), 4); }
QString get4digitshex(qint32 value) { return fixedWidth(hexOf(value), 4); }
QString get4digitshex(double value) { return fixedWidth(hexOf(value), 4); }
QString get8digitshex(qint16 value) { return fixedWidth(hexOf(value), 8); }
QString get8digitshex(qint32 value) { return fixedWidth(hexOf(value), 8); }
QString get8digitshex(double value) { return fixedWidth(hexOf(value), 8); }

float GetDec(const QString& text)
{
    QString digits;
    bool endedByOther = false;
    // Blanks are skipped even between digits, so "1 2" reads as "12". The scan stops at the first
    // other character.
    for (const QChar c : text) {
        if (c == u' ' || c == u'\t' || c == u'\n')
            continue;
        if (!isHexDigit(c)) {
            endedByOther = true;
            break;
        }
        digits += c;
    }
    // More than 8 digits would not fit in 32 bits, so such text gives 0.
    if (digits.isEmpty() || digits.size() > 8)
        return 0.0f;
    bool ok = false;
    const quint32 bits = digits.toUInt(&ok, 16);
    if (!ok)
        return 0.0f;
    // For example, "FFFF\r" ends with a carriage return and has 4 digits, so it is read as 16-bit
    // -1. "FFFF" alone is 32-bit 65535, and "FFFFFFFF" is -1.
    if (endedByOther && digits.size() <= 4)
        return static_cast<float>(static_cast<qint16>(static_cast<quint16>(bits)));
    return static_cast<float>(static_cast<qint32>(bits));
}

QString Get4Binary(double value) { return binary(value, 4); }
QString Get8Binary(double value) { return binary(value, 8); }
QString Get16Binary(double value) { return binary(value, 16); }

// Position i counted from the right carries weight 2^(i-1), and non-digit characters count as
// zero. For example, "101" gives 1 + 4 = 5. A non-zero digit beyond position 16 or a running total
// above 32767 gives 0.
qint16 BinToDec(const QString& bits)
{
    qint64 total = 0;
    const auto n = bits.size();
    for (qsizetype i = 1; i <= n; ++i) {
        const QChar c = bits.at(n - i);
        const int digit = c.isDigit() ? c.digitValue() : 0;
        if (digit == 0)
            continue;
        if (i > 16)
            return 0;
        total += qint64(digit) << (i - 1);
        if (total > std::numeric_limits<qint16>::max())
            return 0;
    }
    return static_cast<qint16>(total);
}

// For example, 2.5 has floor 2 and diff 0.5, which is not above 0.5, so the result is 2. -2.5 has
// floor -3, giving -3, and 2.6 gives 3.
double GetInteger(double value)
{
    if (std::isnan(value))
        return 0.0;
    const double r = std::floor(value);
    return value - r > 0.5 ? r + 1 : r;
}

}  // namespace kelvanta
