#pragma once
// The actuator and controller settings every part of the tool reads, kept in base units, with
// the unit records and the conversions between display units, base units and controller
// counts.

#include "setup/edition.h"
#include "setup/units.h"

#include <QString>
#include <QStringList>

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

    // Shown <-> base.
    static double toBase(double shown, const UnitInfo& unit) { return shown / unit.scale; }
    static double toShown(double base, const UnitInfo& unit) { return base * unit.scale; }

    // Base distance or position to encoder counts (not yet rounded; round with GetInteger).
    double distanceToCounts(double base) const;
    double speedToCounts(double base) const;
    double countsToBaseDistance(double counts) const;
    double countsToBaseSpeed(double counts) const;
    // Counts as shown in the current distance or speed unit.
    double countsToShownDistance(double counts) const { return toShown(countsToBaseDistance(counts), DistanceUnit); }
    double countsToShownSpeed(double counts) const { return toShown(countsToBaseSpeed(counts), SpeedUnit); }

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
