// The printed header above the graph.

#include "daq/daqheader.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

using namespace kelvanta::daq;

namespace {

TEST(PrintedHeader, LinesInTheirOrder)
{
    // The header comes back as a list of lines plus the index of the bold one. It starts with four
    // blank lines, then the title at index 4, then a rule of 9 spaces and 62 underscores. The
    // details are indented 10 spaces. Data type 5 is named "Commanded & Actual Speed". Without
    // firmware, the firmware line reads "(no controller detected)".
    DaqHeaderInfo info;
    info.fileName = QStringLiteral("/tmp/run.daq");
    info.appTitle = QStringLiteral("Kelvanta 2.1");
    info.now = QDateTime(QDate(2026, 3, 7), QTime(9, 5, 2));
    info.strokeText = QStringLiteral("12.0");
    info.distanceUnit = QStringLiteral("in");
    info.boreCaption = QStringLiteral("1 in.");
    info.type = 5;
    info.periodMs = 32;
    info.moveDistance = 2.5;
    const QString indent(10, ' ');
    const QString rule = QString(9, ' ') + QString(62, '_');
    DaqHeader h = PrintDAQHeader(info);
    const QStringList expected = {
        "", "", "", "",
        QString(9, ' ') + "KELVANTA DATA ACQUISITION",
        rule, "",
        indent + "Filename: /tmp/run.daq",
        indent + "Harlenby, Inc. (Tel) (555) 010-4480 (Fax) (555) 010-4481",
        indent + "Software Version: Kelvanta 2.1",
        indent + "Controller firmware version: (no controller detected)",
        indent + "7 March 2026, 09:05:02", "",
        indent + "Stroke length: 12.0 in",
        indent + "Bore size: 1 in.", "",
        indent + "Data Type: Commanded & Actual Speed",
        indent + "Sampling Rate: 32 msec.",
        indent + "Move to Position: 2.5 in",
        rule, "", ""};
    EXPECT_EQ(h.lines, expected);
    EXPECT_EQ(h.boldLine, 4);

    // A rotary header changes the title. Once the firmware text is set, entry 10 reads "Firmware
    // Version:" in place of "Controller firmware version:".
    info.rotary = true;
    info.firmware = QStringLiteral("Kelvanta Ver 2.222");
    h = PrintDAQHeader(info);
    EXPECT_EQ(h.lines[4], QString(9, ' ') + "KELVANTA ROTARY DATA ACQUISITION");
    EXPECT_EQ(h.lines[10], indent + "Firmware Version: Kelvanta Ver 2.222");
}

}  // namespace
