#pragma once
// Setup files (".stp") and the default configuration: the Setup window's controls kept by
// their Tags, in the units the window shows them, so that reading a file back goes through
// the same field rules as typing.

#include "setup/setupform.h"

#include <QString>
#include <QStringList>

namespace kelvanta {

class IniDocument;

inline const QString SetupSignature = QStringLiteral("Harlenby Kelvanta Software");
inline const QString OlderSetupSignature = QStringLiteral("Harlenby Dorvex Software");

// The setup file last chosen with Save As; emptied by every load.
QString& SetupFileName();
// The text of the last successful load of the Setup window.
QString& LastLoadMessage();

// A value of the "Setup" section with the fallbacks of older files: a missing in-position
// time-out is one minute in the time unit the form shows (`timeIndex`), and four keys are
// also looked for under their older names.
QString readSetupValue(const IniDocument& doc, const QString& section, const QString& key, int timeIndex);

struct SetupLoad {
    bool found = false;      // the file existed and was read
    bool valid = false;      // its signature was accepted
    QString path;            // the path as the status text names it (empty after a bad signature)
    QStringList outOfRange;  // "Key = value" of values held to a field's range
    QString refused;         // why the file was refused (a value that is empty or not a number)
};

// Fills the form from the file (lists first, then fields and tick boxes, then the input and
// output names); tells the status bar what was loaded. A file that cannot be read, has a
// wrong signature, or gives a field a value that is empty or not a number says so and
// changes nothing.
SetupLoad GetSetupSettings(SetupForm& form, const QString& path, const QString& iniFileName);

// Writes every control of the form, the signature and the input and output names into the
// file; other sections and lines of an existing file stay. Atomic: on failure (false, with
// the reason) the old file is whole.
bool SaveSetupSettings(const SetupForm& form, const QString& path, QString* error = nullptr);

// The settings as the Setup window shows them, one line each: "Name = value unit", then the
// input and output names. The keypad password is shown only as set or not set.
QStringList settingsListing(const SetupForm& form);

}  // namespace kelvanta
