/*
 * Reads and writes setup files as INI documents, and turns the form into a text listing.
 * GetSetupSettings checks the signature and every field value before anything changes. It then
 * pushes the file's values through SetupForm's list, tick and text setters, so they meet the same
 * rules and ranges as typing. SaveSetupSettings reads the form's texts, list entries and tick
 * states back out under the same tags from setupControls. Older files are accepted through a
 * second signature and older key names, which olderKey and readSetupValue resolve. SetupFileName
 * and LastLoadMessage are function-local statics shared with other code, and a load that reaches
 * the status text empties the first.
 */
#include "setup/setupfile.h"

#include "link/prompter.h"
#include "setup/inifile.h"

#include <QFileInfo>

namespace kelvanta {

namespace {
// Section names of the INI document: the signature goes in General, the controls under their tags
// in Setup, and the seven input and four output names in IO Names.
const QString General = QStringLiteral("General");
const QString Setup = QStringLiteral("Setup");
const QString IoNames = QStringLiteral("IO Names");
}  // namespace

// A function-local static, built on first use and shared by every caller through the returned
// reference.
QString& SetupFileName()
{
    static QString value;
    return value;
}

// Written only when GetSetupSettings loads the file named by iniFileName; other loads leave the
// text as it was.
QString& LastLoadMessage()
{
    static QString value;
    return value;
}

// The name older files give a key, or "" when it never had another.
static QString olderKey(const QString& key)
{
    // Pairs of current tag and older tag; a key that is not listed here has no older name, so the
    // lookup returns an empty string.
    static const QList<QPair<QString, QString>> older = {
        {QStringLiteral("Holding Torque"), QStringLiteral("Hold. Torque")},
        {QStringLiteral("In-Position Band"), QStringLiteral("Accuracy")},
        {QStringLiteral("Forward Limit"), QStringLiteral("Forward Position Limit")},
        {QStringLiteral("Reverse Limit"), QStringLiteral("Reverse Position Limit")},
    };
    for (const auto& [now, before] : older)
        if (key == now)
            return before;
    return {};
}

// The key is tried as written first, and only an empty value falls through to the defaults below,
// so a key present with an empty value is treated like an absent one.
QString readSetupValue(const IniDocument& doc, const QString& section, const QString& key, int timeIndex)
{
    QString v = doc.value(section, key);
    if (!v.isEmpty())
        return v;
    // The time-out alone has a default: time index 1 gets "60", any other index "60000". The
    // caller passes the form's current Time list index, which is why lists are read before fields.
    if (key == QLatin1String("In Pos Timeout"))
        return timeIndex == 1 ? QStringLiteral("60") : QStringLiteral("60000");
    // Other keys fall back to their older name; when there is none, the empty value goes back to
    // the caller.
    const QString before = olderKey(key);
    return before.isEmpty() ? v : doc.value(section, before);
}

// The first field value the file holds that is empty or not a number, said with its key; an
// empty password is allowed (it sends 0), a key the file does not have is not looked at.
static QString badSetupValue(const IniDocument& doc, Edition edition)
{
    // Runs over field controls only, in setupControls order, and stops at the first bad one, so
    // the message names one key even when several are wrong.
    for (const SetupControl& c : setupControls(edition)) {
        if (c.kind != SetupControl::Kind::Field)
            continue;
        QString key = c.tag;
        const QString before = olderKey(key);
        // The older key is used only when the current one is blank and the older one is present,
        // matching the fallback readSetupValue applies when the values are read.
        if (doc.value(Setup, key).trimmed().isEmpty() && !before.isEmpty() && doc.contains(Setup, before))
            key = before;
        if (!doc.contains(Setup, key))
            continue;
        const QString value = doc.value(Setup, key).trimmed();
        // An empty password sends 0, an empty time-out is one minute.
        const auto field = static_cast<SetupField>(c.id);
        if (value.isEmpty() && (field == SetupField::Password || field == SetupField::InPosTimeout))
            continue;
        bool number = false;
        // The value is parsed before the empty check so both messages share one parse; an empty
        // value is reported as empty, not as not a number.
        fieldNumber(value, &number);
        if (value.isEmpty())
            return QStringLiteral("the value of %1 is empty.").arg(key);
        if (!number)
            return QStringLiteral("the value of %1 is not a number (\"%2\").").arg(key, value);
    }
    return {};
}

// Checks run in two steps before the form is touched: the signature, then every field value.
// Values are written into the form only after both pass.
SetupLoad GetSetupSettings(SetupForm& form, const QString& path, const QString& iniFileName)
{
    SetupLoad load;
    load.path = path;
    Prompter& prompter = form.prompter();
    IniDocument doc;
    QString error;
    const bool exists = QFileInfo::exists(path);
    // A file that exists but fails to parse returns with found still false and the form unchanged.
    if (exists && !doc.load(path, &error)) {
        prompter.message(QStringLiteral("The setup file %1 could not be read: %2").arg(path, error), Icon::Exclamation);
        return load;
    }
    if (exists) {
        load.found = true;
        const QString reference = doc.value(General, QStringLiteral("Reference"));
        // Both signatures are accepted. Any other value, including a missing Reference key, clears
        // the path and leaves the form as it was, but still goes on to the status text below.
        if (reference != SetupSignature && reference != OlderSetupSignature) {
            prompter.message(QStringLiteral("The file ") + path + QStringLiteral(" is not a valid INI file for this program."),
                             Icon::Exclamation, Buttons::OK, QStringLiteral("Invalid INI file"));
            load.path.clear();
        } else if (const QString bad = badSetupValue(doc, form.settings().edition); !bad.isEmpty()) {
            load.refused = bad;
            prompter.message(QStringLiteral("The setup file %1 was not loaded: %2 Nothing was changed.").arg(path, bad),
                             Icon::Exclamation);
            return load;
        } else {
            load.valid = true;
            const Edition edition = form.settings().edition;
            const auto controls = setupControls(edition);
            // Lists go first because choosing a distance, speed or time unit rewrites the field
            // texts through ShowSettings and changes the shown range of the time fields. Fields
            // read afterwards are then judged in the file's units.
            for (const SetupControl& c : controls) {
                if (c.kind != SetupControl::Kind::List)
                    continue;
                const QString value = doc.value(Setup, c.tag);
                if (!value.isEmpty())
                    form.chooseListText(static_cast<SetupList>(c.id), value);
            }
            for (const SetupControl& c : controls) {
                if (c.kind == SetupControl::Kind::Tick) {
                    // A missing or non-numeric tick value gives toInt 0; setTick clamps any other
                    // value to 0..2.
                    form.setTick(static_cast<SetupTick>(c.id), doc.value(Setup, c.tag).trimmed().toInt());
                } else if (c.kind == SetupControl::Kind::Field) {
                    const auto field = static_cast<SetupField>(c.id);
                    // Read through readSetupValue with the Time index the file has just chosen, so
                    // a missing time-out gets the default in that unit.
                    QString value = readSetupValue(doc, Setup, c.tag, form.listIndex(SetupList::Time));
                    const bool given = !value.isEmpty();
                    if (!given)
                        value = QStringLiteral("0");  // a key the file does not have reads as 0
                    // setText returns false for a number outside the field's range, and
                    // finishEditing then writes the nearest bound back as text. Only values the
                    // file really held are listed: a missing Holding Torque reads as 0 and is
                    // raised to 5 without a report.
                    if (!form.setText(field, value)) {
                        if (given)
                            load.outOfRange << c.tag + QStringLiteral(" = ") + value;
                        form.finishEditing(field);
                    }
                }
            }
            Settings& s = form.settings();
            // Empty or missing names get default labels; for example, a missing I3 becomes "Input
            // 3".
            for (int j = 1; j <= 7; ++j) {
                const QString v = doc.value(IoNames, QStringLiteral("I%1").arg(j));
                s.InputNames[j - 1] = v.isEmpty() ? QStringLiteral("Input %1").arg(j) : v;
            }
            for (int j = 1; j <= 4; ++j) {
                const QString v = doc.value(IoNames, QStringLiteral("O%1").arg(j));
                s.OutputNames[j - 1] = v.isEmpty() ? QStringLiteral("Output %1").arg(j) : v;
            }
            s.loaded = true;
            if (!load.outOfRange.isEmpty())
                prompter.message(QStringLiteral("Some values in %1 are outside the range of their fields and were set "
                                                "to the nearest allowed value:\n")
                                         .arg(path) +
                                     load.outOfRange.join(QLatin1Char('\n')),
                                 Icon::Exclamation);
        }
    }
    // The default file gets its own message, also kept in LastLoadMessage. Any other path,
    // including an empty one after a bad signature, is reported with the path appended.
    if (load.path != iniFileName) {
        prompter.status(QStringLiteral("Settings have been loaded successfully from ") + load.path, StatusKind::Info);
    } else {
        LastLoadMessage() = QStringLiteral("Default settings have been loaded successfully.");
        prompter.status(LastLoadMessage(), StatusKind::Info);
    }
    SetupFileName().clear();
    return load;
}

// The existing file is parsed first so that sections and keys this function does not write
// survive; a parse failure returns false with the error from IniDocument.
bool SaveSetupSettings(const SetupForm& form, const QString& path, QString* error)
{
    IniDocument doc;
    if (!doc.load(path, error))
        return false;
    // Every control of the edition is written, including the COM port and the hidden Distance
    // list, whose text is empty.
    for (const SetupControl& c : setupControls(form.settings().edition)) {
        QString value;
        switch (c.kind) {
        case SetupControl::Kind::Field: value = form.text(static_cast<SetupField>(c.id)); break;
        case SetupControl::Kind::List: value = form.listText(static_cast<SetupList>(c.id)); break;
        case SetupControl::Kind::Tick: value = QString::number(form.tick(static_cast<SetupTick>(c.id))); break;
        }
        doc.setValue(Setup, c.tag, value);
    }
    // The current signature is always written, so a file read with the older signature is saved
    // with the new one.
    doc.setValue(General, QStringLiteral("Reference"), SetupSignature);
    const Settings& s = form.settings();
    for (int j = 1; j <= 7; ++j)
        doc.setValue(IoNames, QStringLiteral("I%1").arg(j), s.InputNames.value(j - 1));
    for (int j = 1; j <= 4; ++j)
        doc.setValue(IoNames, QStringLiteral("O%1").arg(j), s.OutputNames.value(j - 1));
    return doc.save(path, error);
}

QStringList settingsListing(const SetupForm& form)
{
    const Settings& s = form.settings();
    const bool rotary = s.edition == Edition::Rotary;
    auto field = [&form](const char* name, SetupField f, const QString& unit) {
        const QString text = form.text(f).trimmed();
        // An empty field is listed as 0, and the unit name follows after a space when the field
        // has one.
        QString line = QLatin1String(name) + QStringLiteral(" = ") + (text.isEmpty() ? QStringLiteral("0") : text);
        if (!unit.isEmpty())
            line += QLatin1Char(' ') + unit;
        return line;
    };
    auto list = [&form](const char* name, SetupList l) {
        return QLatin1String(name) + QStringLiteral(" = ") + form.listText(l);
    };
    auto tick = [&form](const char* name, SetupTick t) {
        return QLatin1String(name) + QStringLiteral(" = ") + (form.tick(t) ? QStringLiteral("yes") : QStringLiteral("no"));
    };
    const QString d = s.DistanceUnit.name;
    const QString v = s.SpeedUnit.name;
    const QString t = s.TimeUnit.name;
    QStringList out;
    out << field("Stroke", SetupField::Stroke, d);
    // Orientation is left out for the rotary edition, and the Distance2 list is labelled Angle
    // there; the hidden Distance list is never listed.
    if (!rotary)
        out << list("Orientation", SetupList::Orientation);
    out << list("In Position Valves", SetupList::Valves) << field("Speed", SetupField::Speed, v)
        << field("Accel. Time", SetupField::Accel, t) << field("Decel. Time", SetupField::Decel, t)
        << field("In-Position Band", SetupField::Band, d) << field("In-Position Timeout", SetupField::InPosTimeout, t)
        << field("Holding Torque", SetupField::Torque, QStringLiteral("%"))
        << field("KP - Proportional Gain", SetupField::KP, {}) << field("KI - Integral Gain", SetupField::KI, {})
        << field("KV - Velocity Gain", SetupField::KV, {}) << field("KT - Torque Gain", SetupField::KT, {})
        << tick("Enable Position Compensation", SetupTick::PosComp)
        << field("Error Upon Detecting No Encoder Counts", SetupField::Monitor, t)
        << field("Forward Position", SetupField::Forward, d) << field("Reverse Position", SetupField::Reverse, d)
        << field("Max. Speed", SetupField::MaxSpeed, v) << field("Speed Error", SetupField::SpeedError, v)
        << tick("Enable Software Limits", SetupTick::EnableSoft)
        << list(rotary ? "Angle" : "Distance", SetupList::Distance2) << list("Speed Unit", SetupList::Speed)
        << list("Time Unit", SetupList::Time) << list("COM Port", SetupList::ComPort)
        << QStringLiteral("Keypad Password = ") +
               (fieldNumber(form.text(SetupField::Password)) != 0 ? QStringLiteral("(set)") : QStringLiteral("(none)"))
        << tick("When enabled, auto execute Program 0", SetupTick::AutoExec);
    // Names come from the settings; value() gives an empty string for an index the list does not
    // hold.
    for (int j = 0; j < 7; ++j)
        out << QStringLiteral("Input %1 = %2").arg(j + 1).arg(s.InputNames.value(j));
    for (int j = 0; j < 4; ++j)
        out << QStringLiteral("Output %1 = %2").arg(j + 1).arg(s.OutputNames.value(j));
    return out;
}

}  // namespace kelvanta
