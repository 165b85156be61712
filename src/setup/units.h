#pragma once
// Display units. Every stored value is in base units (inches, inches per second and
// milliseconds in the linear edition); every window shows display units: shown = base * scale.

#include "setup/edition.h"

#include <QList>
#include <QString>

namespace kelvanta {

struct UnitInfo {
    QString name;
    qint16 index = -1;
    float scale = 1.0f;
    QString format;
};

struct UnitEntry {
    const char* name;
    float scale;
    const char* format;
    int speedIndex;  // distance entries: the speed entry chosen with them (-1: none)

    UnitInfo info(int index) const;
};

const QList<UnitEntry>& distanceUnits(Edition edition);
const QList<UnitEntry>& speedUnits(Edition edition);
const QList<UnitEntry>& timeUnits(Edition edition);
// The second distance list, kept only for the setup-file key of the same name.
const QList<UnitEntry>& hiddenDistanceUnits();

// Decimal places a field showing this format gets: the characters after its '.', or all of
// its characters when it has none ("0" gives 1).
int decimalPlaces(const QString& format);

// A number in a display format of '0' (always shown) and '#' (shown when not zero) digits:
// formatUnitValue(254, "0.0") is "254.0", formatUnitValue(10, "0.0#") is "10.0".
QString formatUnitValue(double value, const QString& format);

}  // namespace kelvanta
