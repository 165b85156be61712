/*
 * Builds the printed setup sheet as plain lines: four blank lines, a title chosen by edition, a
 * ruled header naming the setup file, program, firmware and print time, then one line per list
 * giving its tag and current choice.
 */
#include "setup/setupprintout.h"

#include <QLocale>

namespace kelvanta {

SetupSheet setupSheet(const SetupForm& form, const QString& setupFileName, const QString& appTitle,
                      const std::optional<QString>& firmware, const QDateTime& now)
{
    const QString indent(10, QLatin1Char(' '));
    const QString nine(9, QLatin1Char(' '));
    const bool rotary = form.settings().edition == Edition::Rotary;
    SetupSheet sheet;
    QStringList& l = sheet.lines;
    // The four blank lines put the title at index 4, the line SetupSheet::boldLine marks by
    // default; adding or removing a line above it shifts the title away from the bold line.
    l << QString() << QString() << QString() << QString();
    l << nine + (rotary ? QStringLiteral("KELVANTA ROTARY SETUP") : QStringLiteral("KELVANTA SETUP"));
    l << nine + QString(62, QLatin1Char('_'));
    l << QString();
    l << indent + QStringLiteral("Setup File: ") + setupFileName;
    l << indent + QStringLiteral("Harlenby Automation   Tel. (555) 010-4200   Fax (555) 010-4201");
    l << indent + QStringLiteral("Software Version: ") + appTitle;
    l << (firmware ? indent + QStringLiteral("Firmware Version: ") + *firmware
                   : indent + QStringLiteral("Controller firmware version: (no controller detected)"));
    // An English locale keeps the month name the same whatever the system language is.
    l << indent + QLocale(QLocale::English).toString(now, QStringLiteral("d MMMM yyyy, hh:mm:ss"));
    l << nine + QString(62, QLatin1Char('_'));
    l << QString();
    // The lists are printed in SetupList's declaration order, each tag taken for the form's
    // edition.
    const SetupList order[] = {SetupList::Distance2, SetupList::Speed,  SetupList::Distance, SetupList::Time,
                               SetupList::ComPort,   SetupList::Valves, SetupList::Orientation};
    for (SetupList list : order)
        l << indent + QLatin1Char(' ') + listTag(list, form.settings().edition) + QStringLiteral("  ") + form.listText(list);
    return sheet;
}

}  // namespace kelvanta
