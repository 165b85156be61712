#pragma once
// What a recording shows in the current units: the value format, the Y-axis title, the scale,
// and the samples as CSV (time in ms, then the value in the display unit).

#include "daq/daqfile.h"
#include "daq/samples.h"

#include <QByteArray>
#include <QString>

namespace kelvanta {
struct Settings;
}

namespace kelvanta::daq {

ScaleUnits scaleUnits(const Settings& s);
// The distance format for position, the speed format for speeds, "#" for brake current.
QString valueFormat(int type, const Settings& s);
// "Position (in)", "Speed (in/sec)", "Comm. Speed (in/sec)", "Brake Current (mA)".
QString yAxisTitle(int type, const Settings& s);

// "Time (ms),Position (in)" then one line per sample; type 5: time, actual and commanded speed.
QByteArray samplesCsv(const Capture& capture, const Settings& s);
bool writeSamplesCsv(const QString& path, const Capture& capture, const Settings& s, QString& error);

}  // namespace kelvanta::daq
