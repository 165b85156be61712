/*
 * Builds the plain text lines of program listings and of the source view. Program text is cut into
 * controller lines at each carriage return. Each line is numbered with a dot and padded so its
 * text starts in a fixed column. The header collects the program name, the version lines, the date
 * and the settings values in their shown units. The numbered listing lines start with PrintMargin,
 * while the title and rule start with nine blanks.
 */
#include "program/programlisting.h"

#include "link/encodings.h"
#include "program/linevalue.h"
#include "setup/settings.h"
#include "setup/units.h"

#include <QLocale>

namespace kelvanta {

namespace {

// A negative count gives an empty string, so a number too long for its column simply gets no
// padding.
QString blanks(int n) { return QString(qMax(0, n), QLatin1Char(' ')); }

int digits(int n) { return QString::number(n).size(); }

// The value is converted to the shown unit and narrowed to single precision before numberText, so
// it prints with a float's digits.
QString shown(double base, const UnitInfo& unit) { return numberText(double(float(Settings::toShown(base, unit)))); }

}  // namespace

QString PrintMargin() { return blanks(10); }

int lastPrintedRow(const ProgramDocument& doc)
{
    for (int row = ProgramDocument::LastRow; row >= ProgramDocument::FirstRow; --row)
        if (doc.Lines[row].command != QLatin1String("CO"))
            return row;
    return 0;
}

QStringList sourceLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    // Only pieces ended by a carriage return count: "AB\rCD\rEF" gives AB and CD, the unfinished
    // EF is dropped, and empty text gives no lines.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('\r')) {
            lines << text.mid(start, i - start);
            start = i + 1;
        }
    }
    return lines;
}

QStringList sourceListingLines(const QString& text)
{
    QStringList out;
    int count = 0;
    for (const QString& line : sourceLines(text)) {
        ++count;
        // The first line is numbered 0, written as "0." followed by three blanks before the
        // controller text.
        out << PrintMargin() + QString::number(count - 1) + QLatin1Char('.') + blanks(4 - digits(count)) + line;
    }
    return out;
}

QString viewCodeText(const QString& text)
{
    QStringList out;
    int i = 0;
    for (const QString& line : sourceLines(text)) {
        // Lines after the 256th are dropped.
        if (i > 255)
            break;
        out << QString::number(i) + QLatin1Char('.') + blanks(4 - digits(i)) + line;
        ++i;
    }
    // No separator follows the last line.
    return out.join(QStringLiteral("\r\n"));
}

QString descriptionListingLine(int row, const QString& description)
{
    // Row 7 gives "7." and three blanks, and row 100 gives "100." and one blank, before the
    // sentence.
    return PrintMargin() + QString::number(row) + QLatin1Char('.') + blanks(4 - digits(row)) + description;
}

QString makerContactLine()
{
    return QStringLiteral("Harlenby, Inc. (Tel) (555) 010-4480 (Fax) (555) 010-4481");
}

ListingHeader listingHeader(const QString& caption, const QString& appTitle, const QString& firmwareLine,
                            const Settings& s, const QDateTime& now)
{
    ListingHeader h;
    // The rotary edition gets its own title; every other edition gets the plain one.
    h.title = blanks(9) + (s.edition == Edition::Rotary ? QStringLiteral("KELVANTA ROTARY PROGRAM LISTING")
                                                        : QStringLiteral("KELVANTA PROGRAM LISTING"));
    h.rule = blanks(9) + QString(62, QLatin1Char('_'));
    const QString dist = s.DistanceUnit.name;
    const QString speed = s.SpeedUnit.name;
    QStringList& d = h.details;
    d << QStringLiteral("Program Name: ") + caption;
    d << makerContactLine();
    d << QStringLiteral("Software Version: ") + appTitle;
    d << firmwareLine;
    // English month names are used whatever the system language, and with no AM/PM marker in the
    // format the hour is in 24-hour form.
    d << QLocale(QLocale::English).toString(now, QStringLiteral("d MMMM yyyy, hh:mm:ss"));
    d << QString();
    d << QStringLiteral("Stroke length: ") +
             formatUnitValue(s.shownDistance(s.StrokeLength), s.DistanceUnit.format) + QLatin1Char(' ') + dist;
    d << QStringLiteral("Bore size: ") + s.boreCaption();
    // The stored holding torque is divided by 1.08 and passed through GetInteger before it is
    // printed as a percentage.
    d << QStringLiteral("Holding torque: ") + QString::number(GetInteger(s.HoldingTorque / 1.08)) +
             QStringLiteral(" %");
    d << QString();
    d << QStringLiteral("SOFTWARE LIMITS");
    // The two limits go through shown(), while the stroke and the speeds use their unit's own
    // display format.
    d << QStringLiteral("Forward limit: ") + shown(s.ForwardLimit, s.DistanceUnit) + QLatin1Char(' ') + dist;
    d << QStringLiteral("Reverse limit: ") + shown(s.ReverseLimit, s.DistanceUnit) + QLatin1Char(' ') + dist;
    d << QStringLiteral("Max. speed: ") + formatUnitValue(s.shownSpeed(s.MaxSpeed), s.SpeedUnit.format) +
             QLatin1Char(' ') + speed;
    d << QStringLiteral("Speed error: ") +
             formatUnitValue(s.shownSpeed(s.SpeedErrorLimit), s.SpeedUnit.format) + QLatin1Char(' ') + speed;
    d << QString();
    d << QStringLiteral("GAINS");
    d << QStringLiteral("Proportional gain KP: ") + numberText(s.GainKP);
    d << QStringLiteral("Integral gain KI: ") + numberText(s.GainKI);
    d << QStringLiteral("Velocity gain KV: ") + numberText(s.GainKV);
    d << QStringLiteral("Torque gain KT: ") + numberText(s.GainKT);
    return h;
}

}  // namespace kelvanta
