/*
 * Holds the single Settings of the tool and its member functions, which pick unit records, convert
 * between base units and controller counts, and bound the in-position band and speeds for each
 * edition. Bore_Select is the step that sets DistancePerCount. Until it runs, countsKnown() is
 * false and the conversions that divide by DistancePerCount give no usable counts. Unit choices
 * look up lists for the current edition, and choosing a distance unit can also choose a speed
 * unit, so the order of these calls matters.
 */
#include "setup/settings.h"

#include "link/encodings.h"
#include "link/prompter.h"

#include <cmath>
#include <limits>

namespace kelvanta {

Settings& settings()
{
    // A function-local static, constructed on the first call and shared by every caller.
    static Settings s;
    return s;
}

QString settingsNotLoadedText()
{
    return QStringLiteral("The actuator settings have not been read from the controller or from a setup file, so "
                          "distances, speeds and torques cannot be worked out yet.\n\nConnect the controller (its "
                          "settings are read as it connects) or open a setup file in the Setup function, then try "
                          "again.");
}

void Settings::chooseDistanceUnit(int index)
{
    const auto& list = distanceUnits(edition);
    // An index outside the list is ignored and the current unit is kept.
    if (index < 0 || index >= list.size())
        return;
    // The linked speed entry is applied first. A negative speedIndex leaves the speed unit as it
    // is.
    if (list[index].speedIndex >= 0)
        chooseSpeedUnit(list[index].speedIndex);
    DistanceUnit = list[index].info(index);
}

void Settings::chooseSpeedUnit(int index)
{
    const auto& list = speedUnits(edition);
    if (index >= 0 && index < list.size())
        SpeedUnit = list[index].info(index);
}

void Settings::chooseTimeUnit(int index)
{
    const auto& list = timeUnits(edition);
    if (index >= 0 && index < list.size())
        TimeUnit = list[index].info(index);
}

// In the rotary edition the base angle unit is the encoder count itself (its display scales
// already hold the degrees per count), so angles pass to the controller unchanged, while
// speeds are in degrees per second and divide by the degrees per count like linear speeds.
double Settings::distanceToCounts(double base) const
{
    // Rotary angles are already in counts, so they pass through unchanged.
    return edition == Edition::Rotary ? base : base / DistancePerCount;
}

double Settings::speedToCounts(double base) const { return base / DistancePerCount; }

double Settings::countsToBaseDistance(double counts) const
{
    return edition == Edition::Rotary ? counts : counts * DistancePerCount;
}

double Settings::countsToBaseSpeed(double counts) const { return counts * DistancePerCount; }

std::optional<qint32> Settings::shownDistanceToWholeCounts(double shown) const
{
    // A scale of 0 would make toBase divide by zero, so it gives nothing.
    if (!std::isfinite(shown) || !countsKnown() || DistanceUnit.scale == 0)
        return std::nullopt;
    // Ties round to even, so 2.5 becomes 2 and 3.5 becomes 4.
    const double counts = roundHalfEven(shownDistanceToCounts(shown));
    // The range is checked after rounding, so 2147483647.4 passes as 2147483647.
    if (!std::isfinite(counts) || counts < std::numeric_limits<qint32>::min()
        || counts > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return static_cast<qint32>(counts);
}

double Settings::bandMinimum() const { return edition == Edition::Rotary ? 1.0 : 0.01; }

double Settings::bandLowerBound() const
{
    if (edition == Edition::Rotary)
        return bandMinimum();
    // For a stroke of 200 in, the bound is 0.03448 - 0.007241 - 0.001 = 0.026239 in. A stroke of
    // 100 in or less gives 0.0099.
    return StrokeLength > 100 ? 1.724e-4 * StrokeLength - 0.007241 - 0.001 : 0.0099;
}

double Settings::bandMaximum() const
{
    // Rotary bands are in counts. At 360/4096 degrees per count, 5 degrees is about 56.9 counts.
    // While the counts are unknown, the result is 0.
    return edition == Edition::Rotary ? (countsKnown() ? 5.0 / DistancePerCount : 0.0) : 5.0;
}

double Settings::bandReplacement() const
{
    return edition == Edition::Rotary ? (countsKnown() ? 0.1 / DistancePerCount : 0.0) : 0.1;
}

double Settings::homingSpeedLimit() const { return edition == Edition::Rotary ? 720.0 : 12.0; }

// The speed is multiplied by DistancePerCount, rounded by GetInteger and compared with 100.
// setupSpeedLimit gives 100 / DistancePerCount as the matching highest value.
bool Settings::aboveSetupSpeedLimit(double baseSpeed) const { return GetInteger(baseSpeed * DistancePerCount) > 100; }

double Settings::setupSpeedLimit() const { return 100 / DistancePerCount; }

QString Settings::boreCaption() const
{
    if (edition == Edition::Rotary)
        return QStringLiteral("%1 mm").arg(BoreSize);
    return BoreIndex == 0 ? QStringLiteral("1 in.") : QStringLiteral("1.5 in.");
}

BoreSelectResult Bore_Select(Settings& s, Prompter& prompter, const QString& iniFileName)
{
    constexpr double Pi = 3.141592654;
    if (s.edition == Edition::Rotary) {
        static const int bores[] = {20, 25, 32, 40, 50};
        static const int axial[] = {97, 118, 182, 237, 325};
        static const int radial[] = {376, 453, 640, 746, 966};
        // A BoreIndex outside 0 to 4 keeps the previous bore data, but the count scale below is
        // still set.
        if (s.BoreIndex >= 0 && s.BoreIndex <= 4) {
            s.BoreSize = static_cast<qint16>(bores[s.BoreIndex]);
            s.AxialLoad = axial[s.BoreIndex];
            s.RadialLoad = radial[s.BoreIndex];
        }
        s.CountsPerRevolution = 4096;
        // 360/4096 gives 0.087890625 degrees per count.
        s.DistancePerCount = 360.0 / s.CountsPerRevolution;
        s.PreviousBoreSize = s.BoreSize;
        // The rotary edition never resets units, so it always reports Applied.
        return BoreSelectResult::Applied;
    }

    switch (s.BoreIndex) {
    case 0:
        s.BoreSize = 0;
        s.PulleyDiameter = 1.88;
        s.BeltWidth = 0.75;
        s.CountsPerRevolution = 4096;
        break;
    case 1:
        s.BoreSize = 1;
        s.PulleyDiameter = 2.506;
        s.BeltWidth = 1;
        s.CountsPerRevolution = 4096;
        break;
    case 99:
        prompter.message(QStringLiteral("The INI file being read is for the Kelvanta Rotary software.\r\n"
                                        "Please, delete the file ") +
                             iniFileName + QStringLiteral(" and try to run the software again"),
                         Icon::Critical);
        return BoreSelectResult::RotaryIniFile;
    // Any other index keeps the pulley data already held.
    default:
        break;
    }
    // For the 1 in. bore, π × 1.88 / 4096 gives about 0.0014419 in per count.
    s.DistancePerCount = Pi * s.PulleyDiameter / s.CountsPerRevolution;
    BoreSelectResult result = BoreSelectResult::Applied;
    // PreviousBoreSize starts at -1, so the first call always resets the units. An index below 0
    // means no unit has been chosen yet, so the first entry is taken.
    if (s.PreviousBoreSize != s.BoreSize) {
        s.chooseDistanceUnit(s.DistanceUnit.index < 0 ? 0 : s.DistanceUnit.index);
        result = BoreSelectResult::UnitsReset;
    }
    s.PreviousBoreSize = s.BoreSize;
    return result;
}

}  // namespace kelvanta
