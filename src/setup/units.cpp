/*
 * Unit tables for distance, speed and time per edition, each entry giving a name, a scale and a
 * display format, plus helpers that count a format's decimal places and format a value as the
 * format asks: '0' places always shown, '#' places only when they are not trailing zeros.
 */
#include "setup/units.h"

#include <cmath>

namespace kelvanta {

UnitInfo UnitEntry::info(int index) const
{
    // The entry's position in its list becomes the unit's index.
    return UnitInfo{QString::fromLatin1(name), static_cast<qint16>(index), scale, QString::fromLatin1(format)};
}

namespace {
constexpr double RotaryCount = 0.087890625;  // degrees per encoder count
}

const QList<UnitEntry>& distanceUnits(Edition edition)
{
    // Each scale is relative to the entry with scale 1.0 in the same list, e.g. mm at 25.4 against
    // in.
    static const QList<UnitEntry> linear = {{"in", 1.0f, "0.0#", 0}, {"mm", 25.4f, "0.0", 2}};
    // Both rotary entries carry RotaryCount in their scale, so neither is 1.0.
    static const QList<UnitEntry> rotary = {{"deg", float(RotaryCount * 1), "0.0", -1},
                                            {"rad", float(RotaryCount * 0.017453292522222223), "0.0##", -1}};
    return edition == Edition::Rotary ? rotary : linear;
}

const QList<UnitEntry>& speedUnits(Edition edition)
{
    static const QList<UnitEntry> linear = {
        {"in/sec", 1.0f, "0.0#", -1},         {"ft/sec", 1.0f / 12.0f, "0.0##", -1},
        {"mm/sec", 25.4f, "0.0", -1},         {"cm/sec", 2.54f, "0.0#", -1},
        {"m/sec", 0.0254f, "0.0##", -1},      {"in/min", 59.999996f, "0.0", -1},
        {"ft/min", 4.9999995f, "0.0#", -1},   {"mm/min", 1523.9999f, "0", -1},
        {"cm/min", 152.39999f, "0.0", -1},    {"m/min", 1.5239999f, "0.0#", -1},
    };
    static const QList<UnitEntry> rotary = {{"deg/sec", 1.0f, "0.0", -1},
                                            {"deg/min", 59.999996f, "0.0", -1},
                                            {"rad/sec", 0.017453292f, "0.0##", -1},
                                            {"rad/min", 1.0471975f, "0.0##", -1}};
    return edition == Edition::Rotary ? rotary : linear;
}

const QList<UnitEntry>& timeUnits(Edition)
{
    // The same list serves both editions: "sec" at 0.001 against "msec".
    static const QList<UnitEntry> list = {{"msec", 1.0f, "0", -1}, {"sec", 0.001f, "0.0##", -1}};
    return list;
}

const QList<UnitEntry>& hiddenDistanceUnits()
{
    static const QList<UnitEntry> list = {{"in", 1.0f, "0.0#", -1},
                                          {"ft", 1.0f / 12.0f, "0.0##", -1},
                                          {"mm", 25.4f, "0.0", -1},
                                          {"cm", 2.54f, "0.0#", -1},
                                          {"m", 0.0254f, "0.0##", -1}};
    return list;
}

int decimalPlaces(const QString& format)
{
    const auto dot = format.indexOf(QLatin1Char('.'));
    // Counts the characters after the dot, '0' and '#' alike: "0.0##" gives 3.
    return dot < 0 ? int(format.size()) : int(format.size() - dot - 1);
}

QString formatUnitValue(double value, const QString& format)
{
    const auto dot = format.indexOf(QLatin1Char('.'));
    const QString frac = dot < 0 ? QString() : format.mid(dot + 1);
    const int required = int(frac.count(QLatin1Char('0')));
    const int places = int(frac.size());
    // Rounded to every place first; trailing zeros are then dropped only across the '#' places:
    // with "0.0#", 1.50 gives "1.5" and 2.00 gives "2.0".
    QString text = QString::number(value, 'f', places);
    if (places > required) {
        // Drop the optional ('#') trailing zeros.
        int keep = int(text.size());
        int dropped = 0;
        while (dropped < places - required && text.at(keep - 1) == QLatin1Char('0')) {
            --keep;
            ++dropped;
        }
        text.truncate(keep);
        // A dot left bare after dropping is removed as well.
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    // A value that rounds to zero loses its sign: -0.001 with "0.0" gives "0.0", not "-0.0".
    if (text.startsWith(QLatin1String("-")) && text.mid(1).toDouble() == 0.0)
        text.remove(0, 1);
    // A leading '#' integer part ("#.00") hides a lone zero.
    if (format.startsWith(QLatin1Char('.')) || format.startsWith(QLatin1String("#."))) {
        if (text.startsWith(QLatin1String("0.")))
            text.remove(0, 1);
        else if (text.startsWith(QLatin1String("-0.")))
            text.remove(1, 1);
    }
    return text;
}

}  // namespace kelvanta
