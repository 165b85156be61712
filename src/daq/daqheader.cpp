/*
 * Builds a recording's printed header as plain text lines from DaqHeaderInfo. Four blank lines
 * come first, then the title, whose index is kept as boldLine. After a rule come the file, maker,
 * version and date lines, then the capture parameters, closed by another rule.
 */
#include "daq/daqheader.h"

#include "daq/samples.h"
#include "program/programlisting.h"

#include <QLocale>

namespace kelvanta::daq {

DaqHeader PrintDAQHeader(const DaqHeaderInfo& info)
{
    // Body lines are indented by ten spaces. The title and the rules use nine, so the title sits
    // one column left of the body.
    const QString indent(10, QLatin1Char(' '));
    const QString nine(9, QLatin1Char(' '));
    const QString rule = nine + QString(62, QLatin1Char('_'));
    DaqHeader h;
    h.lines << QString() << QString() << QString() << QString();
    // This records the index the title will take, which is 4 after the four blank lines.
    h.boldLine = int(h.lines.size());
    h.lines << nine + (info.rotary ? QStringLiteral("KELVANTA ROTARY DATA ACQUISITION") : QStringLiteral("KELVANTA DATA ACQUISITION"));
    h.lines << rule << QString();
    h.lines << indent + QStringLiteral("Filename: ") + info.fileName;
    h.lines << indent + makerContactLine();
    h.lines << indent + QStringLiteral("Software Version: ") + info.appTitle;
    // Without a firmware reply, a fixed line says that no controller was detected.
    h.lines << (info.firmware ? indent + QStringLiteral("Firmware Version: ") + *info.firmware
                              : indent + QStringLiteral("Controller firmware version: (no controller detected)"));
    // The English locale keeps month names fixed whatever the system locale is. The format gives
    // the day, the full month name, the year and a 24-hour time.
    h.lines << indent + QLocale(QLocale::English).toString(info.now, QStringLiteral("d MMMM yyyy, hh:mm:ss")) << QString();
    h.lines << indent + QStringLiteral("Stroke length: ") + info.strokeText + QLatin1Char(' ') + info.distanceUnit;
    h.lines << indent + QStringLiteral("Bore size: ") + info.boreCaption << QString();
    h.lines << indent + QStringLiteral("Data Type: ") + dataTypeCaption(info.type);
    h.lines << indent + QStringLiteral("Sampling Rate: ") + QString::number(info.periodMs) + QStringLiteral(" msec.");
    // Up to 15 significant digits show the move distance as stored, without trailing zeros.
    h.lines << indent + QStringLiteral("Move to Position: ") + QString::number(info.moveDistance, 'g', 15) +
                   QLatin1Char(' ') + info.distanceUnit;
    h.lines << rule << QString() << QString();
    return h;
}

}  // namespace kelvanta::daq
