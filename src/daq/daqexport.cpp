/*
 * Turns a capture's raw controller numbers into display-unit values for export. scaleUnits reads
 * per-count distance and speed factors from the settings, and GetScaledValue applies them
 * according to data type and bore. samplesCsv writes one row per time step, and writeSamplesCsv
 * writes the whole text through writeWholeFile.
 */
#include "daq/daqexport.h"
#include "link/atomicfile.h"

#include "setup/settings.h"


namespace kelvanta::daq {

ScaleUnits scaleUnits(const Settings& s)
{
    // These are the shown distance and speed for one count, used as multipliers.
    return {s.countsToShownDistance(1.0), s.countsToShownSpeed(1.0)};
}

QString valueFormat(int type, const Settings& s)
{
    switch (type) {
    case Position:
        return s.DistanceUnit.format;
    case BrakeCurrent:
        return QStringLiteral("#");
    default:
        return s.SpeedUnit.format;
    }
}

QString yAxisTitle(int type, const Settings& s)
{
    switch (type) {
    case Position:
        return QStringLiteral("Position (%1)").arg(s.DistanceUnit.name);
    case ActualSpeed:
    case CommandedAndActualSpeed:
        return QStringLiteral("Speed (%1)").arg(s.SpeedUnit.name);
    case CommandedSpeed:
        return QStringLiteral("Comm. Speed (%1)").arg(s.SpeedUnit.name);
    case BrakeCurrent:
        return QStringLiteral("Brake Current (mA)");
    default:
        return QString();
    }
}

QByteArray samplesCsv(const Capture& c, const Settings& s)
{
    const ScaleUnits units = scaleUnits(s);
    // Values are written with 12 significant digits.
    const auto value = [&](double raw) {
        return QByteArray::number(GetScaledValue(raw, c.type, c.bore, units), 'g', 12);
    };
    QByteArray out;
    const int period = c.periodMs();
    if (c.type == CommandedAndActualSpeed) {
        out += QStringLiteral("Time (ms),Actual Speed (%1),Commanded Speed (%1)\r\n").arg(s.SpeedUnit.name).toUtf8();
        // Type 5 stores actual and commanded values interleaved, so each pair makes one row, and
        // an unpaired last sample is dropped. With a 32 ms period, samples 4 and 5 give the row at
        // 64 ms.
        for (qsizetype i = 0; i + 1 < c.samples.size(); i += 2)
            out += QByteArray::number(qint64(i / 2) * period) + ',' + value(c.samples[i]) + ',' +
                   value(c.samples[i + 1]) + "\r\n";
    } else {
        // The header reuses the Y-axis title as the value column's name.
        out += "Time (ms)," + yAxisTitle(c.type, s).toUtf8() + "\r\n";
        for (qsizetype i = 0; i < c.samples.size(); ++i)
            out += QByteArray::number(qint64(i) * period) + ',' + value(c.samples[i]) + "\r\n";
    }
    return out;
}

bool writeSamplesCsv(const QString& path, const Capture& capture, const Settings& s, QString& error)
{
    return writeWholeFile(path, samplesCsv(capture, s), &error);
}

}  // namespace kelvanta::daq
