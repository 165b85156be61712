#pragma once
// The actuator and controller settings every part of the tool reads, kept in base units, with
// the unit records and the conversions between display units, base units and controller
// counts.

#include "setup/edition.h"
#include "setup/units.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace kelvanta {

class Prompter;

struct Settings {
    Edition edition = Edition::Linear;

    // Actuator data, set by Bore_Select.
    qint16 BoreIndex = 0;
    qint16 BoreSize = 0;
    qint16 PreviousBoreSize = -1;
    double PulleyDiameter = 0;
    double BeltWidth = 0;
    int CountsPerRevolution = 4096;
    double DistancePerCount = 0;
    int AxialLoad = 0;   // rotary edition, lb
    int RadialLoad = 0;  // rotary edition, lb

    double StrokeLength = 0;
    qint16 OrientationIndex = 0;  // 0 Horizontal, 1 Vertical
    qint16 ValvesIndex = 0;       // 0 De-Energized, 1 Energized
    float DefaultSpeed = 0;
    float DefaultAccelTime = 0;
    float DefaultDecelTime = 0;
    float InPositionBand = 0;
    float InPositionTimeout = 0;
    float HoldingTorque = 0;  // controller torque units, 0 to 108
    float ForwardLimit = 0;
    float ReverseLimit = 0;
    float MaxSpeed = 0;
    float SpeedErrorLimit = 0;
    bool SoftLimits = false;
    bool PosComp = false;
    qint16 AutoExecute = 0;
    float GainKP = 0;
    float GainKI = 0;
    float GainKV = 0;
    float GainKT = 0;
    float MonitorTime = 0;
    QString Password;

    UnitInfo DistanceUnit;
    UnitInfo SpeedUnit;
    UnitInfo TimeUnit;

    // True once the settings came from the controller (a complete upload) or from a setup
    // file: until then the numbers above are placeholders, and nothing derived from them may
    // reach the controller.
    bool loaded = false;

    QStringList InputNames = QStringList(7, QString());   // inputs 1 to 7
    QStringList OutputNames = QStringList(4, QString());  // outputs 1 to 4

    // Choosing a distance entry also chooses its speed entry (linear edition).
    void chooseDistanceUnit(int index);
    void chooseSpeedUnit(int index);
    void chooseTimeUnit(int index);

    // The one conversion between controller counts, base units and shown values. Nothing
    // else multiplies or divides by DistancePerCount or a unit's scale.
    //
    // Linear edition: distances are kept in inches, speeds in inches per second, times in
    // milliseconds; counts = inches / DistancePerCount.
    // Rotary edition: angles are kept in encoder counts (the angle units' scales already hold
    // the degrees per count), so an angle passes to the controller unchanged; speeds are kept
    // in degrees per second and divide by the degrees per count like linear speeds.

    // Shown <-> base in a given unit record.
    static double toBase(double shown, const UnitInfo& unit) { return shown / unit.scale; }
    static double toShown(double base, const UnitInfo& unit) { return base * unit.scale; }
    // Shown <-> base in the current unit records.
    double shownDistance(double base) const { return toShown(base, DistanceUnit); }
    double shownSpeed(double base) const { return toShown(base, SpeedUnit); }
    double shownTime(double base) const { return toShown(base, TimeUnit); }
    double baseDistance(double shown) const { return toBase(shown, DistanceUnit); }
    double baseSpeed(double shown) const { return toBase(shown, SpeedUnit); }
    double baseTime(double shown) const { return toBase(shown, TimeUnit); }

    // False until Bore_Select has set the counts per unit: no count conversion is possible.
    bool countsKnown() const { return DistancePerCount > 0; }

    // Base distance or position to encoder counts (not yet rounded; round with GetInteger).
    double distanceToCounts(double base) const;
    double speedToCounts(double base) const;
    double countsToBaseDistance(double counts) const;
    double countsToBaseSpeed(double counts) const;
    // Counts as shown in the current distance or speed unit.
    double countsToShownDistance(double counts) const { return shownDistance(countsToBaseDistance(counts)); }
    double countsToShownSpeed(double counts) const { return shownSpeed(countsToBaseSpeed(counts)); }
    // A shown value as counts (not yet rounded).
    double shownDistanceToCounts(double shown) const { return distanceToCounts(baseDistance(shown)); }
    double shownSpeedToCounts(double shown) const { return speedToCounts(baseSpeed(shown)); }
    // A shown distance or position in whole counts (ties to even); nothing when it is not a
    // number, the counts are not known, or it lies outside the controller's 32-bit range.
    std::optional<qint32> shownDistanceToWholeCounts(double shown) const;

    // Limits of the in-position band, in base units. Linear edition: at least 0.01 in (or the
    // stroke-dependent bound of a stroke over 100 in), at most 5 in. Rotary edition: at least
    // one count, at most 5 degrees; a larger band becomes 0.1 degree.
    double bandMinimum() const;       // the least band the rule takes
    double bandLowerBound() const;    // the bound the band is raised to when the stroke changes
    double bandMaximum() const;
    double bandReplacement() const;   // rotary edition: what a band above the maximum becomes
    // The highest homing speed, in base speed units: 12 in/sec, rotary 720 deg/sec.
    double homingSpeedLimit() const;
    // The Setup window's speed rule: the speeds it refuses (base units), and the highest.
    bool aboveSetupSpeedLimit(double baseSpeed) const;
    double setupSpeedLimit() const;

    // The bore's caption: "1 in." or "1.5 in." (rotary: the piston diameter in mm).
    QString boreCaption() const;
};

// The settings of the running tool (owned by the user-interface thread).
Settings& settings();

// What a command says when it would send values derived from settings never loaded.
QString settingsNotLoadedText();

enum class BoreSelectResult { Applied, UnitsReset, RotaryIniFile };

// Applies BoreIndex: actuator data, DistancePerCount, and, when the bore changed, the
// distance unit again (which resets the speed unit). A bore code of 99 (a rotary
// controller's settings read by the linear edition) shows its message and asks the caller to
// end the program.
BoreSelectResult Bore_Select(Settings& s, Prompter& prompter, const QString& iniFileName);

}  // namespace kelvanta
