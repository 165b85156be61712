/*
 * Turns the controller's quoted hexadecimal sample dump into a table of numbers, maps data-type
 * codes to captions and command strings, converts a sampling period to a power-of-two exponent,
 * and scales and smooths samples for plotting. PutValuesInArray decodes the text into raw values.
 * plottedValues then runs each value through GetScaledValue and, when asked, through IIRFilter,
 * which drives IIRFilterStep with its state held in two locals. The functions share no state; the
 * command helpers only format strings from a type code.
 */
#include "daq/samples.h"

#include "link/encodings.h"

#include <algorithm>
#include <cmath>

namespace kelvanta::daq {

// Relies on the codes being contiguous from 1 to 5; 0, 6 or any other value is rejected.
bool isDataType(int type) { return type >= Position && type <= CommandedAndActualSpeed; }

QString dataTypeCaption(int type)
{
    switch (type) {
    case Position:
        return QStringLiteral("Position");
    case ActualSpeed:
        return QStringLiteral("Actual Speed");
    case CommandedSpeed:
        return QStringLiteral("Commanded Speed");
    case BrakeCurrent:
        return QStringLiteral("Brake current");
    case CommandedAndActualSpeed:
        return QStringLiteral("Commanded & Actual Speed");
    default:
        return QString();
    }
}

// Types 1 to 4 give their own digit, since '0' + 4 is '4'; type 5 gives 'F' rather than '5'.
QChar typeDigit(int type) { return type == CommandedAndActualSpeed ? QLatin1Char('F') : QChar(u'0' + type); }
QString armCommand(int type) { return QStringLiteral("R") + typeDigit(type); }
QString armedCode(int type) { return QStringLiteral("00") + typeDigit(type) + QLatin1Char('0'); }
QString dumpCommand(int type) { return type == BrakeCurrent ? QStringLiteral("u1") : QStringLiteral("u0"); }
int wireCharsPerSample(int type) { return type == BrakeCurrent ? 8 : 12; }

int exponentForRate(double ms)
{
    // A period that is not finite, is zero or is negative falls back to the shortest period, 8 ms.
    if (!std::isfinite(ms) || ms <= 0)
        return MinRateExponent;
    // Rounds the base-2 logarithm to the nearest integer, a tie going up. 12 ms gives about 3.58 +
    // 0.5, floored to 4 (16 ms); 1000 ms gives about 9.97, rounded to 10 and clamped to 9 (512
    // ms).
    const int e = static_cast<int>(std::floor(std::log2(ms) + 0.5));
    return std::clamp(e, MinRateExponent, MaxRateExponent);
}

int spinExponent(double fieldValue, bool up)
{
    // A field that is unreadable or not positive starts from exponent 5 (32 ms). Otherwise the
    // field rounds to the nearest exponent: 100 gives about 6.64, so e = 7.
    int e = (std::isfinite(fieldValue) && fieldValue > 0) ? static_cast<int>(std::lround(std::log2(fieldValue))) : 5;
    // Up increments only while e is at most 7, so stepping up from below never passes 8. Down
    // decrements only while e is at least 4, so stepping down never goes below 3.
    if (up) {
        if (e <= 7)
            ++e;
    } else if (e >= 4) {
        --e;
    }
    // Pulls out-of-range fields into 3 to 9: a field of 2 ms gives e = 1, Up makes it 2, and the
    // clamp raises it to 3.
    return std::clamp(e, MinRateExponent, MaxRateExponent);
}

double GetScaledValue(double raw, int type, int capturedBore, const ScaleUnits& units)
{
    switch (type) {
    case Position:
        return raw * units.shownPerCount;
    case ActualSpeed:
    case CommandedSpeed:
    case CommandedAndActualSpeed:
        return raw * units.shownSpeedPerCount;
    case BrakeCurrent: {
        // A raw value of 61 gives 0 mA, and each raw count above it adds 5000 / 1024 / 2.8, about
        // 1.744 mA.
        const double mA = (raw - 61.0) * 5000.0 / 1024.0 / 2.8;
        // Bore 0 keeps the current as computed, bore 1 multiplies it by 1.5, and any other bore
        // gives 0.
        if (capturedBore == 0)
            return mA;
        if (capturedBore == 1)
            return mA * 1.5;
        return 0;
    }
    default:
        return 0;
    }
}

QString overflowMessage()
{
    return QStringLiteral("There is no data, the data is corrupted, or the controller is not responding.");
}

namespace {

int hexDigitValue(QChar c)
{
    // Accepts both letter cases; -1 marks any other character, which sampleValue takes as the end
    // of the number.
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    return -1;
}

// A sample's text read as GetDec reads it, but exactly: the hexadecimal digits up to the first
// other character (blanks skipped); up to four digits ended by another character as a 16-bit
// two's complement number, otherwise as a 32-bit one.
double sampleValue(QStringView text)
{
    quint32 bits = 0;
    int digits = 0;
    bool endedByOther = false;
    for (const QChar c : text) {
        // Blanks are skipped anywhere, even between digits, so "0 1F" reads as 0x01F.
        if (c == u' ' || c == u'\t' || c == u'\n')
            continue;
        const int d = hexDigitValue(c);
        if (d < 0) {
            endedByOther = true;
            break;
        }
        // A ninth digit would not fit in 32 bits, so the whole value reads as 0 instead.
        if (++digits > 8)
            return 0.0;
        bits = (bits << 4) | static_cast<quint32>(d);
    }
    // Text with no hex digit before the first other character gives 0.
    if (digits == 0)
        return 0.0;
    // Sign extension from 16 bits happens only when another character ends at most four digits:
    // "FFFF-" gives -1. "FFFF" on its own gives 65535, and "FFFFFFFF" gives -1 through the 32-bit
    // cast.
    if (endedByOther && digits <= 4)
        return static_cast<qint16>(static_cast<quint16>(bits));
    return static_cast<qint32>(bits);
}

}  // namespace

DecodeResult PutValuesInArray(QString& text, QVector<double>& table, int* widthRead)
{
    // 1. The controller's banner follows the data; the CR LF before it goes too.
    if (const auto banner = text.indexOf(QLatin1String("Harlenby")); banner >= 0)
        text.truncate(std::max<qsizetype>(0, banner - 2));

    // 2. The width of the first value decides the table's size.
    const auto first = text.indexOf(QLatin1Char('\''));
    const auto second = first < 0 ? -1 : text.indexOf(QLatin1Char('\''), first + 1);
    if (second < 0)
        return DecodeResult::BadWidth;
    // Counts the characters between the first two quotes, so "'1A2B'" gives 4.
    const qsizetype width = second - first - 1;
    if (width != 4 && width != 8)
        return DecodeResult::BadWidth;
    // Four-digit values fill up to 32768 entries and eight-digit ones up to 16384, the limits the
    // wait dialog's note states.
    const qsizetype capacity = width == 4 ? 32768 : 16384;

    // 3. Walk the quoted values; a value of another width is skipped, its closing quote
    // becoming the next opening one.
    QVector<double> values;
    // Assumes at most one value per width plus two quote characters, and never reserves beyond
    // capacity.
    values.reserve(std::min<qsizetype>(capacity, text.size() / (width + 2) + 1));
    qsizetype pos = 0;
    for (;;) {
        const auto open = text.indexOf(QLatin1Char('\''), pos);
        if (open < 0)
            break;
        const auto close = text.indexOf(QLatin1Char('\''), open + 1);
        if (close < 0)
            break;
        if (close - open - 1 == width) {
            // A value of the right width found once the table is full fails the whole decode;
            // table and width are then left untouched.
            if (values.size() >= capacity)
                return DecodeResult::Overflow;
            values.append(sampleValue(QStringView(text).mid(open + 1, width)));
            pos = close + 1;
        } else {
            pos = close;
        }
        // Stops once fewer than one value's width of characters remains after the closing quote,
        // so a trailing fragment is never scanned.
        if (text.size() - (close + 1) < width)
            break;
    }
    // 4. At least one entry.
    if (values.isEmpty())
        values.append(0.0);
    // table is replaced only on success, after every earlier return has been passed.
    table = std::move(values);
    if (widthRead)
        *widthRead = int(width);
    return DecodeResult::Ok;
}

void IIRFilterStep(bool restart, double x, double cutoff, double gain, double& y, double& z)
{
    // y[n] = y[n-1] + a (g x[n] - y[n-1]), a from the corner frequency of a one-pole low-pass.
    const double a = 1.0 - std::exp(-2.0 * M_PI * cutoff);
    // Seeding the state with gain * x makes the first output equal gain * x exactly.
    if (restart)
        z = gain * x;
    // With cutoff 0.03, a = 1 - exp(-0.1885), about 0.172, so each step moves about 17% of the way
    // from the state toward gain * x.
    y = z + a * (gain * x - z);
    z = y;
}

void IIRFilter(QVector<double>& values, int type)
{
    const qsizetype n = values.size();
    if (n < 2)
        return;
    // The inputs are taken from a copy without the last element, which is why the last value is
    // never filtered.
    const QVector<double> x(values.begin(), values.end() - 1);
    double y = 0;
    double z = 0;
    const qsizetype stride = type == CommandedAndActualSpeed ? 2 : 1;
    // For type 5 with n = 6, last is 4 and i takes 1 and 3, smoothing indexes 0 and 2. Other types
    // smooth indexes 0 to n - 2.
    const qsizetype last = type == CommandedAndActualSpeed ? n - 2 : n - 1;  // 1-based bound
    for (qsizetype i = 1; i <= last; i += stride) {
        // The first step restarts the state, so the first smoothed value equals its input.
        IIRFilterStep(i == 1, x[i - 1], SmoothingCutoff, SmoothingGain, y, z);
        values[i - 1] = y;
    }
}

QVector<double> plottedValues(const QVector<double>& samples, int type, int capturedBore, const ScaleUnits& units,
                              bool smooth)
{
    // Scales into a new vector; samples itself is left unchanged.
    QVector<double> s(samples.size());
    for (qsizetype i = 0; i < samples.size(); ++i)
        s[i] = GetScaledValue(samples[i], type, capturedBore, units);
    if (smooth)
        IIRFilter(s, type);
    return s;
}

}  // namespace kelvanta::daq
