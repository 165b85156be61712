#pragma once
// The texts of the program listings and of the source view: the listing header, the numbered
// controller lines and the numbered sentences. The printed pages and the source window draw
// these lines as they stand.

#include "program/programdocument.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace kelvanta {

struct Settings;

// Ten blanks in front of every header and listing line.
QString PrintMargin();

// The highest row from 100 down that holds a command (0 when every row is empty).
int lastPrintedRow(const ProgramDocument& doc);

// The controller lines of a program text: every piece that ends with a carriage return.
QStringList sourceLines(const QString& text);

// The printed source listing: lines numbered from 0, as the controller numbers them.
QStringList sourceListingLines(const QString& text);

// The source view: at most 256 numbered lines (0 to 255) joined by carriage return and line
// feed.
QString viewCodeText(const QString& text);

// One line of the text-only listing for row i.
QString descriptionListingLine(int row, const QString& description);

struct ListingHeader {
    QString title;        // nine blanks and "KELVANTA PROGRAM LISTING" (printed bold)
    QString rule;         // nine blanks and 62 underscores
    QStringList details;  // program, maker, versions, date, settings (each after the margin)
};

// firmwareLine: "Firmware Version: " and the reply, or the no-controller line.
ListingHeader listingHeader(const QString& caption, const QString& appTitle, const QString& firmwareLine,
                            const Settings& settings, const QDateTime& now);

// The contact line of the listing header.
QString makerContactLine();

}  // namespace kelvanta
