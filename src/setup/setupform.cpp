/*
 * Holds the Setup window's state as texts, list indexes and tick states, and turns each edit into
 * a value of the Settings it wraps. setText parses a field, marks it bad or clamps it to its
 * range, then calls applyRule, which converts the shown value to base units and applies per-field
 * rules. Some of those rules call setText again, and m_depth holds notify back until the outermost
 * call finishes, so the change callback fires once. Unit list choices go through Settings and then
 * ShowSettings, which rewrites only the texts from the stored values. showControllerValue and
 * showControllerTorque take values read from the controller and keep them exact where they can;
 * snapshot, markSaved and modified track unsaved edits.
 */
#include "setup/setupform.h"

#include "link/encodings.h"
#include "link/prompter.h"

#include <QLocale>
#include <cmath>

namespace kelvanta {

namespace {

// Round to two or three decimals through roundHalfEven; used for the forward limit, the maximum
// speed, the deceleration time and the monitor time.
double round2(double v) { return roundHalfEven(v * 100.0) / 100.0; }
double round3(double v) { return roundHalfEven(v * 1000.0) / 1000.0; }

// Indexed by SetupField's value, so the order must match the enum, as must Ranges and fieldName's
// table. These tags are the file keys.
const char* const FieldTags[SetupFieldCount] = {
    "Monitor", "In-Position Band", "In Pos Timeout", "Holding Torque", "Password", "Speed Error", "Speed Limit",
    "Reverse Limit", "Forward Limit", "Speed", "Accel Time", "Decel Time", "KT", "KV", "KI", "KP", "Stroke",
};

// Bounds in the units Settings keeps. The four time fields are in milliseconds and range()
// converts them to the shown unit; the other bounds are compared with the shown value unchanged.
const FieldRange Ranges[SetupFieldCount] = {
    {1, 9000000000.0},            // Monitor
    {0, 99000000.0},              // Band
    {1, 66000},                   // InPosTimeout
    {5, 100},                     // Torque
    {0, 9999},                    // Password
    {0, 2540},                    // SpeedError
    {0, 2540},                    // MaxSpeed
    {-9000000000.0, 9000000000.0},  // Reverse
    {-9000000000.0, 9000000000.0},  // Forward
    {0, 2540},                    // Speed
    {-9000000000.0, 9000000000.0},  // Accel
    {-9000000000.0, 9000000000.0},  // Decel
    {0, 108},                     // KT
    {0, 16},                      // KV
    {0, 32},                      // KI
    {0, 128},                     // KP
    {0, 9000000000.0},            // Stroke
};

}  // namespace

double fieldNumber(const QString& text, bool* ok)
{
    QString t = text.trimmed();
    if (t.startsWith(QLatin1Char('+')))
        t.remove(0, 1);
    bool good = false;
    double v = QLocale::c().toDouble(t, &good);
    if (!good || !std::isfinite(v)) {
        v = 0;
        good = false;
    }
    if (ok)
        *ok = good;
    return v;
}

QString fieldName(SetupField f)
{
    static const char* const names[SetupFieldCount] = {
        "Error Upon Detecting No Encoder Counts", "In-Position Band", "In-Position Timeout", "Holding Torque",
        "Keypad Password", "Speed Error", "Max. Speed", "Reverse Position", "Forward Position", "Speed",
        "Accel. Time", "Decel. Time", "KT - Torque Gain", "KV - Velocity Gain", "KI - Integral Gain",
        "KP - Proportional Gain", "Stroke",
    };
    return QString::fromLatin1(names[static_cast<int>(f)]);
}

// The edition is ignored: field tags are the same in both.
QString fieldTag(SetupField f, Edition) { return QString::fromLatin1(FieldTags[static_cast<int>(f)]); }

QString listTag(SetupList l, Edition edition)
{
    switch (l) {
    case SetupList::Distance2:
        // Rotary files store the visible distance list under Angle Unit, other editions under
        // Distance Unit2.
        return edition == Edition::Rotary ? QStringLiteral("Angle Unit") : QStringLiteral("Distance Unit2");
    case SetupList::Speed: return QStringLiteral("Speed Unit");
    case SetupList::Distance: return QStringLiteral("Distance Unit");
    case SetupList::Time: return QStringLiteral("Time Unit");
    case SetupList::ComPort: return QStringLiteral("COM Port");
    case SetupList::Valves: return QStringLiteral("In Position Valves");
    case SetupList::Orientation: return QStringLiteral("Orientation");
    }
    return {};
}

QString tickTag(SetupTick t)
{
    switch (t) {
    case SetupTick::AutoExec: return QStringLiteral("AutoExec");
    case SetupTick::EnableSoft: return QStringLiteral("EnableSoft");
    case SetupTick::PosComp: return QStringLiteral("Pos Comp");
    }
    return {};
}

// This order is the order a file is written and checked in, and the order redFields reports. Each
// control's id is its enum value as an int.
QList<SetupControl> setupControls(Edition e)
{
    using K = SetupControl::Kind;
    auto f = [e](SetupField x) { return SetupControl{K::Field, static_cast<int>(x), fieldTag(x, e)}; };
    auto l = [e](SetupList x) { return SetupControl{K::List, static_cast<int>(x), listTag(x, e)}; };
    auto t = [](SetupTick x) { return SetupControl{K::Tick, static_cast<int>(x), tickTag(x)}; };
    return {f(SetupField::Monitor),     f(SetupField::Band),      f(SetupField::InPosTimeout), f(SetupField::Torque),
            t(SetupTick::AutoExec),     f(SetupField::Password),  t(SetupTick::EnableSoft),    f(SetupField::SpeedError),
            f(SetupField::MaxSpeed),    f(SetupField::Reverse),   f(SetupField::Forward),      l(SetupList::Distance2),
            l(SetupList::Speed),        l(SetupList::Distance),   l(SetupList::Time),          f(SetupField::Speed),
            f(SetupField::Accel),       f(SetupField::Decel),     f(SetupField::KT),           f(SetupField::KV),
            f(SetupField::KI),          f(SetupField::KP),        t(SetupTick::PosComp),       l(SetupList::ComPort),
            f(SetupField::Stroke),      l(SetupList::Valves),     l(SetupList::Orientation)};
}

FieldRange fieldRange(SetupField f) { return Ranges[static_cast<int>(f)]; }

// A time's range is in milliseconds: the controller's own encoder monitoring of 50 ms and a
// time-out of one minute both lie inside it, whichever time unit is shown.
FieldRange SetupForm::range(SetupField f) const
{
    // Non-time bounds are returned unchanged, so distance and speed limits are compared with the
    // shown value without conversion.
    FieldRange r = fieldRange(f);
    if (fieldUnit(f) == FieldUnit::Time) {
        r.lowest = m_s.shownTime(r.lowest);
        r.highest = m_s.shownTime(r.highest);
    }
    return r;
}

FieldUnit fieldUnit(SetupField f)
{
    switch (f) {
    case SetupField::Band:
    case SetupField::Reverse:
    case SetupField::Forward:
    case SetupField::Stroke:
        return FieldUnit::Distance;
    case SetupField::Speed:
    case SetupField::MaxSpeed:
    case SetupField::SpeedError:
        return FieldUnit::Speed;
    case SetupField::Monitor:
    case SetupField::InPosTimeout:
    case SetupField::Accel:
    case SetupField::Decel:
        return FieldUnit::Time;
    default:
        return FieldUnit::None;
    }
}

void SetupForm::showListsAndTicks()
{
    // A unit index below 0 shows as the first entry; Valves and Orientation are copied as stored.
    m_list[idx(SetupList::Distance2)] = std::max<int>(0, m_s.DistanceUnit.index);
    m_list[idx(SetupList::Speed)] = std::max<int>(0, m_s.SpeedUnit.index);
    m_list[idx(SetupList::Time)] = std::max<int>(0, m_s.TimeUnit.index);
    m_list[idx(SetupList::Valves)] = m_s.ValvesIndex;
    m_list[idx(SetupList::Orientation)] = m_s.OrientationIndex;
    m_tick[idx(SetupTick::AutoExec)] = m_s.AutoExecute;
    m_tick[idx(SetupTick::EnableSoft)] = m_s.SoftLimits ? 1 : 0;
    m_tick[idx(SetupTick::PosComp)] = m_s.PosComp ? 1 : 0;
}

SetupForm::SetupForm(Settings& settings, Prompter& prompter) : m_s(settings), m_prompter(&prompter)
{
    m_list.fill(0);
    m_list[idx(SetupList::Distance)] = -1;  // never chosen: its text is always empty
    showListsAndTicks();
    // Every field starts as "0" and none is bad; m_saved stays empty, so modified() is false until
    // markSaved is called.
    for (int i = 0; i < SetupFieldCount; ++i)
        m_text[i] = QStringLiteral("0");
}

void SetupForm::notify()
{
    // Nested calls raise m_depth, so only the outermost call reaches changed, which may be unset.
    if (m_depth == 0 && changed)
        changed();
}

double SetupForm::number(const QString& text, bool* ok) const { return fieldNumber(text, ok); }

const UnitInfo& SetupForm::unitOf(SetupField f) const
{
    switch (fieldUnit(f)) {
    case FieldUnit::Speed: return m_s.SpeedUnit;
    case FieldUnit::Time: return m_s.TimeUnit;
    default: return m_s.DistanceUnit;
    }
}

// Fields without a unit get up to ten significant digits; the others use their unit's format
// string.
QString SetupForm::formatted(SetupField f, double shown) const
{
    if (fieldUnit(f) == FieldUnit::None)
        return QString::number(shown, 'g', 10);
    return formatUnitValue(shown, unitOf(f).format);
}

bool SetupForm::setText(SetupField f, const QString& text)
{
    // The text is stored before it is checked, so the field keeps exactly what was typed even when
    // it is rejected.
    m_text[idx(f)] = text;
    bool isNumber = false;
    const double raw = number(text, &isNumber);
    const FieldRange r = range(f);
    const bool inRange = isNumber && raw >= r.lowest && raw <= r.highest;
    // The integral gain's own rule looks at the number before the range does.
    const bool kiRule = f == SetupField::KI && isNumber && raw > 50;
    // Only the password must be whole. A non-number gives raw 0, which counts as whole, so the
    // message then says "must be a number".
    const bool whole = f != SetupField::Password || raw == std::floor(raw);
    // Depth is raised so that setText calls made from applyRule do not notify before this one
    // finishes.
    ++m_depth;
    if (!isNumber || !whole) {
        // Nothing is read from it: the setting keeps its value and the field stays red.
        setBad(f, true,
               fieldName(f) + (whole ? QStringLiteral(" must be a number.") : QStringLiteral(" must be a whole number.")));
    } else {
        const QString unit = fieldUnit(f) == FieldUnit::None ? QString() : QString(QStringLiteral(" ") + unitOf(f).name);
        // Example: Holding Torque "150" is marked bad with "Holding Torque must be between 5 and
        // 100." and applyRule gets 100; KI "60" is not marked bad and applyRule gets 60.
        setBad(f, !inRange && !kiRule,
               QStringLiteral("%1 must be between %2 and %3%4.")
                   .arg(fieldName(f), QString::number(r.lowest, 'g', 10), QString::number(r.highest, 'g', 10), unit));
        applyRule(f, kiRule ? raw : std::clamp(raw, r.lowest, r.highest));
    }
    --m_depth;
    notify();
    // False only for a number outside the range, which tells GetSetupSettings to list it and call
    // finishEditing; text that is not a number returns true.
    return inRange || !isNumber;
}

void SetupForm::setBad(SetupField f, bool bad, const QString& why)
{
    const bool was = m_bad[idx(f)];
    m_bad[idx(f)] = bad;
    // The status message is given only when the field turns bad, not on each further keystroke,
    // and never while Loading.
    if (bad && !was && !Loading)
        m_prompter->status(why, StatusKind::Exclamation);
}

QStringList SetupForm::redFields() const
{
    QStringList names;
    for (const SetupControl& c : setupControls(m_s.edition))
        if (c.kind == SetupControl::Kind::Field && red(static_cast<SetupField>(c.id)))
            names << fieldName(static_cast<SetupField>(c.id));
    return names;
}

void SetupForm::finishEditing(SetupField f)
{
    bool isNumber = false;
    const double raw = number(text(f), &isNumber);
    if (!isNumber)
        return;  // stays red until it holds a number
    // An out-of-range number is replaced by its nearest bound, written as a whole number for the
    // password and in the field's format otherwise; that setText clears the bad flag.
    const FieldRange r = range(f);
    if (raw < r.lowest || raw > r.highest) {
        const double c = std::clamp(raw, r.lowest, r.highest);
        setText(f, f == SetupField::Password ? QString::number(qint64(c)) : formatted(f, c));
    }
    switch (f) {
    case SetupField::Forward:
    case SetupField::Reverse:
    case SetupField::MaxSpeed:
    case SetupField::SpeedError: {
        // What the field shows afterwards is what is kept.
        const QString rewritten = formatUnitValue(number(text(f)), unitOf(f).format);
        // Compared first, so a text that is already in the unit's format is not set again.
        if (rewritten != text(f))
            setText(f, rewritten);
        break;
    }
    default:
        break;
    }
}

void SetupForm::showValue(SetupField f, double shownValue) { setText(f, formatted(f, shownValue)); }

std::optional<double> SetupForm::showControllerValue(SetupField f, double shownValue)
{
    const FieldRange r = range(f);
    double kept = std::clamp(shownValue, r.lowest, r.highest);
    // A value that only the conversion from counts puts past a bound (the 100 in/s maximum
    // speed reads as 2540.0029 mm/sec) is within the range as the field shows it: it is kept
    // as the controller holds it.
    if (kept != shownValue && f != SetupField::Password && formatted(f, kept) == formatted(f, shownValue))
        kept = shownValue;
    // Same rule as in applyRule: 60 from the controller is kept as 2.
    if (f == SetupField::KI && shownValue > 50)
        kept = 2;  // the integral gain's own rule
    // The password is rounded because its text is written as an integer below.
    if (f == SetupField::Password)
        kept = std::round(kept);
    if (f == SetupField::Band) {
        // Raised to the stroke's lower bound, and never below the band the rule takes.
        kept = std::max({kept, m_bandMinimum, m_s.shownDistance(m_s.bandMinimum())});
        // Compared in base units. Above the maximum, the linear edition takes 0.1 in the shown
        // unit and other editions the replacement value.
        if (m_s.baseDistance(kept) > m_s.bandMaximum())
            kept = m_s.edition == Edition::Linear ? 0.1 : m_s.shownDistance(m_s.bandReplacement());
    }
    ++m_depth;
    // Text and bad flag are set directly instead of through setText, so no range message is shown;
    // exact=true keeps Forward and MaxSpeed unrounded.
    m_text[idx(f)] = f == SetupField::Password ? QString::number(qint64(kept)) : formatted(f, kept);
    m_bad[idx(f)] = false;
    applyRule(f, kept, true);
    --m_depth;
    notify();
    // The caller gets the adjusted value only when it differs from what the controller sent.
    if (kept != shownValue)
        return kept;
    return std::nullopt;
}

std::optional<double> SetupForm::showControllerTorque(double units)
{
    // Holding torque in controller units is 1.08 per percent: 54 units gives 50 %.
    const double percent = GetInteger(units / 1.08);
    const FieldRange r = range(SetupField::Torque);
    const double kept = std::clamp(percent, r.lowest, r.highest);
    m_text[idx(SetupField::Torque)] = QString::number(qint64(kept));
    m_bad[idx(SetupField::Torque)] = false;
    m_red[idx(SetupField::Torque)] = false;
    // In range, the controller's own units are kept: a percent is coarser than a unit.
    m_s.HoldingTorque = kept == percent ? float(units) : float(GetInteger(kept * 1.08));
    notify();
    if (kept != percent)
        return kept;
    return std::nullopt;
}

SetupForm::Snapshot SetupForm::snapshot() const
{
    Snapshot now{m_text, m_list, m_tick};
    now.list[idx(SetupList::ComPort)] = 0;  // choosing a port is not an edit of the settings
    return now;
}

bool SetupForm::modified() const
{
    if (!m_saved)
        return false;
    const Snapshot now = snapshot();
    // Compared against the snapshot taken at markSaved; the COM port index is zeroed in both, so a
    // port choice never counts.
    return now.text != m_saved->text || now.list != m_saved->list || now.tick != m_saved->tick;
}

void SetupForm::markSaved()
{
    m_saved = snapshot();
    // Notifies so that a view can redraw its modified state.
    notify();
}

void SetupForm::applyRule(SetupField f, double n, bool exact)
{
    // A reference to the field's red flag, which the rules below set or clear; it is separate from
    // the bad flag that setText keeps.
    bool& red = m_red[idx(f)];
    switch (f) {
    case SetupField::Stroke: {
        m_s.StrokeLength = m_s.baseDistance(n);
        m_bandMinimum = m_s.shownDistance(m_s.bandLowerBound());
        // Raising the band goes through setText, which re-enters applyRule for Band at a deeper
        // m_depth.
        if (number(text(SetupField::Band)) < m_bandMinimum)
            setText(SetupField::Band, QString::number(m_bandMinimum, 'g', 6));
        // The band is not left red by a stroke change, even when its text was just raised.
        m_red[idx(SetupField::Band)] = false;
        break;
    }
    case SetupField::Speed: {
        const double v = m_s.baseSpeed(n);
        // Above the limit the field turns red and the message appears once; DefaultSpeed takes the
        // limit rather than the typed value.
        if (m_s.aboveSetupSpeedLimit(v)) {
            if (!red && !Loading) {
                red = true;
                m_prompter->message(QStringLiteral("Speed cannot be greater than ") +
                                       QString::number(GetInteger(m_s.shownSpeed(m_s.setupSpeedLimit()))) + QLatin1Char(' ') +
                                       m_s.SpeedUnit.name,
                                   Icon::Exclamation);
            }
            m_s.DefaultSpeed = float(m_s.setupSpeedLimit());
        } else {
            red = false;
            m_s.DefaultSpeed = float(v);
        }
        break;
    }
    case SetupField::Accel: m_s.DefaultAccelTime = float(m_s.baseTime(n)); break;
    // Deceleration is kept rounded to three decimals of the base time, while acceleration above is
    // kept unrounded.
    case SetupField::Decel: m_s.DefaultDecelTime = float(round3(m_s.baseTime(n))); break;
    case SetupField::Band: {
        const double a = m_s.baseDistance(n);
        // The factor 0.999999 lets a value that loses precision only through unit conversion still
        // pass as equal to the minimum.
        if (a < m_s.bandMinimum() * 0.999999) {
            const bool wasRed = red;
            red = true;
            if (!Loading && !wasRed)
                m_prompter->status(QStringLiteral("The minimum value for Position Repeatability is ") +
                                      formatUnitValue(m_s.shownDistance(m_s.bandMinimum()), QStringLiteral("0.000")) +
                                      QLatin1Char(' ') + m_s.DistanceUnit.name,
                                  StatusKind::Exclamation);
        } else {
            red = false;
            if (a <= m_s.bandMaximum()) {
                m_s.InPositionBand = float(a);
            } else if (m_s.edition == Edition::Linear) {
                // This re-enters applyRule with 0.1, which then goes through the checks above.
                setText(SetupField::Band, QStringLiteral("0.1"));
            } else {
                // Shown in the current unit and kept exactly: evaluating the rounded text again
                // could fall outside the limits in a coarse unit.
                m_s.InPositionBand = float(m_s.bandReplacement());
                m_text[idx(SetupField::Band)] = formatted(SetupField::Band, m_s.shownDistance(m_s.bandReplacement()));
            }
        }
        break;
    }
    case SetupField::InPosTimeout: m_s.InPositionTimeout = float(m_s.baseTime(n)); break;
    case SetupField::Torque: {
        // Rounded to a whole percent and scaled by 1.08: 50 % stores 54.
        const double t = roundHalfEven(n);
        if (t >= 0 && t <= 100) {
            red = false;
            m_s.HoldingTorque = float(GetInteger(t * 1.08));
        } else {
            red = true;
            m_s.HoldingTorque = t < 0 ? 0 : 108;
        }
        break;
    }
    // The limit and the maximum speed keep two decimals of the unit they are typed in (two
    // decimals of an inch would move a limit typed in millimetres).
    case SetupField::Forward: m_s.ForwardLimit = float(m_s.baseDistance(exact ? n : round2(n))); break;
    case SetupField::Reverse: m_s.ReverseLimit = float(m_s.baseDistance(n)); break;
    case SetupField::MaxSpeed: {
        const double v = m_s.baseSpeed(exact ? n : round2(n));
        if (v < 0) {
            if (!red && !Loading) {
                red = true;
                m_prompter->message(QStringLiteral("Maximum Speed has to be positive!"), Icon::Exclamation);
            }
            m_s.MaxSpeed = 0;
        } else if (m_s.aboveSetupSpeedLimit(v)) {
            if (!red && !Loading) {
                red = true;
                m_prompter->message(QStringLiteral("Maximum speed cannot be greater than ") +
                                       QString::number(GetInteger(m_s.shownSpeed(m_s.setupSpeedLimit()))) + QLatin1Char(' ') +
                                       m_s.SpeedUnit.name,
                                   Icon::Exclamation);
            }
            // The limit is converted to the shown unit, rounded to two decimals and converted
            // back, so it matches what the field can show.
            m_s.MaxSpeed = float(m_s.baseSpeed(round2(m_s.shownSpeed(m_s.setupSpeedLimit()))));
        } else {
            red = false;
            m_s.MaxSpeed = float(v);
        }
        break;
    }
    case SetupField::SpeedError: m_s.SpeedErrorLimit = float(m_s.baseSpeed(n)); break;
    case SetupField::KP: m_s.GainKP = float(n); break;
    case SetupField::KV: m_s.GainKV = float(n); break;
    case SetupField::KT: m_s.GainKT = float(n); break;
    case SetupField::KI:
        m_s.GainKI = float(n);
        // This re-enters applyRule with 2, so GainKI ends at 2, not at the typed value.
        if (n > 50)
            setText(SetupField::KI, QStringLiteral("2"));
        break;
    case SetupField::Monitor: m_s.MonitorTime = float(round3(m_s.baseTime(n))); break;
    // Keeps the trimmed text, not the parsed number.
    case SetupField::Password: m_s.Password = text(SetupField::Password).trimmed(); break;
    }
}

QStringList SetupForm::entries(SetupList l) const
{
    auto names = [](const QList<UnitEntry>& list) {
        QStringList out;
        for (const UnitEntry& e : list)
            out << QString::fromLatin1(e.name);
        return out;
    };
    switch (l) {
    case SetupList::Distance2: return names(distanceUnits(m_s.edition));
    case SetupList::Speed: return names(speedUnits(m_s.edition));
    // The hidden list has its own units; the constructor leaves its index at -1, so it never shows
    // text.
    case SetupList::Distance: return names(hiddenDistanceUnits());
    case SetupList::Time: return names(timeUnits(m_s.edition));
    case SetupList::ComPort: return m_portLabels;
    case SetupList::Valves: return {QStringLiteral("De-Energized"), QStringLiteral("Energized")};
    case SetupList::Orientation: return {QStringLiteral("Horizontal"), QStringLiteral("Vertical")};
    }
    return {};
}

QString SetupForm::listText(SetupList l) const
{
    const QStringList e = entries(l);
    const int i = listIndex(l);
    // An index outside the entries, such as the hidden list's -1, gives an empty string.
    return i >= 0 && i < e.size() ? e[i] : QString();
}

void SetupForm::chooseList(SetupList l, int index)
{
    if (l == SetupList::Distance)
        return;  // the hidden second distance list is never chosen
    // An invalid index is ignored, and nothing is notified.
    if (index < 0 || index >= entries(l).size())
        return;
    m_list[idx(l)] = index;
    switch (l) {
    case SetupList::Distance2:
        m_s.chooseDistanceUnit(index);
        // Choosing a distance unit lets Settings change the speed unit too, so its index is copied
        // back.
        m_list[idx(SetupList::Speed)] = m_s.SpeedUnit.index;
        ShowSettings();
        break;
    case SetupList::Speed:
        m_s.chooseSpeedUnit(index);
        ShowSettings();
        break;
    case SetupList::Time:
        m_s.chooseTimeUnit(index);
        ShowSettings();
        break;
    case SetupList::Valves: m_s.ValvesIndex = static_cast<qint16>(index); break;
    case SetupList::Orientation: m_s.OrientationIndex = static_cast<qint16>(index); break;
    case SetupList::ComPort:
        // The port choice is passed to the callback, if one is set, and changes no setting.
        if (portChosen)
            portChosen(index);
        break;
    case SetupList::Distance: break;
    }
    notify();
}

bool SetupForm::chooseListText(SetupList l, const QString& text)
{
    if (l == SetupList::Distance) {
        // The second distance list passes "in" and "mm" on to the visible one.
        if (m_s.edition == Edition::Linear && (text == QLatin1String("in") || text == QLatin1String("mm"))) {
            chooseList(SetupList::Distance2, text == QLatin1String("in") ? 0 : 1);
            return true;
        }
        return false;
    }
    // Needs an exact match. Text that is not in the list leaves the choice unchanged and returns
    // false, which GetSetupSettings ignores.
    const int i = int(entries(l).indexOf(text));
    if (i < 0)
        return false;
    chooseList(l, i);
    return true;
}

void SetupForm::setPortLabels(const QStringList& labels, int current)
{
    // An empty list shows one Unknown entry so the list is never empty, and an invalid current
    // index picks 0.
    m_portLabels = labels.isEmpty() ? QStringList{QStringLiteral("Unknown")} : labels;
    m_list[idx(SetupList::ComPort)] = current >= 0 && current < m_portLabels.size() ? current : 0;
    notify();
}

void SetupForm::setTick(SetupTick t, int state)
{
    // Three states are kept, so a file value of 5 becomes 2. Only AutoExec keeps the third state;
    // the other two become true for any non-zero value.
    state = std::clamp(state, 0, 2);
    m_tick[idx(t)] = state;
    switch (t) {
    case SetupTick::AutoExec: m_s.AutoExecute = static_cast<qint16>(state); break;
    case SetupTick::EnableSoft: m_s.SoftLimits = state != 0; break;
    case SetupTick::PosComp: m_s.PosComp = state != 0; break;
    }
    notify();
}

BoreSelectResult SetupForm::selectBore(const QString& iniFileName)
{
    const BoreSelectResult r = Bore_Select(m_s, *m_prompter, iniFileName);
    // List indexes and texts are brought back in line with Settings only when the units were
    // reset.
    if (r == BoreSelectResult::UnitsReset) {
        m_list[idx(SetupList::Distance2)] = m_s.DistanceUnit.index;
        m_list[idx(SetupList::Speed)] = m_s.SpeedUnit.index;
        ShowSettings();
    }
    notify();
    return r;
}

void SetupForm::chooseBritish()
{
    chooseList(SetupList::Distance2, 0);
    // While Loading, the time list is also set to index 1; ShowSettings skips while Loading, so
    // the texts are not rewritten then.
    if (Loading)
        chooseList(SetupList::Time, 1);
}

void SetupForm::chooseMetric()
{
    chooseList(SetupList::Distance2, 1);
    if (Loading)
        chooseList(SetupList::Time, 1);
}

void SetupForm::ShowSettings()
{
    // While Loading the texts are left alone, because the file's values are about to be set.
    if (Loading)
        return;
    struct Row {
        SetupField field;
        double value;
        const char* zero;
    };
    const Row rows[] = {
        {SetupField::Speed, m_s.DefaultSpeed, "0"},         {SetupField::Monitor, m_s.MonitorTime, "0.0"},
        {SetupField::Accel, m_s.DefaultAccelTime, "0"},     {SetupField::Decel, m_s.DefaultDecelTime, "0"},
        {SetupField::Stroke, m_s.StrokeLength, "0"},        {SetupField::Band, m_s.InPositionBand, "0.01"},
        {SetupField::InPosTimeout, m_s.InPositionTimeout, "0"}, {SetupField::Forward, m_s.ForwardLimit, "0"},
        {SetupField::Reverse, m_s.ReverseLimit, "0"},       {SetupField::MaxSpeed, m_s.MaxSpeed, "0"},
        {SetupField::SpeedError, m_s.SpeedErrorLimit, "0"},
    };
    // Only the texts change: the settings keep their exact values whatever the rounding of
    // the new unit's format.
    for (const Row& r : rows) {
        m_bad[idx(r.field)] = false;
        // A zero value gets its row's fixed text, such as "0.01" for Band or "0.0" for Monitor;
        // other values are converted to the shown unit and formatted.
        m_text[idx(r.field)] = r.value == 0 ? QString::fromLatin1(r.zero)
                                            : formatUnitValue(Settings::toShown(r.value, unitOf(r.field)), unitOf(r.field).format);
    }
    // Recomputed because the band's lower bound in shown units depends on the distance unit.
    m_bandMinimum = m_s.shownDistance(m_s.bandLowerBound());
    notify();
}

void SetupForm::showAllFromSettings()
{
    // Depth is held so that the many changes below notify once at the end.
    ++m_depth;
    const bool wasLoading = Loading;
    // Loading is cleared for this call so that ShowSettings does run, and is restored after.
    Loading = false;
    ShowSettings();
    Loading = wasLoading;
    // Torque, gains and password are not covered by ShowSettings and are written here; an empty
    // password shows as 0.
    m_text[idx(SetupField::Torque)] = QString::number(qint64(GetInteger(m_s.HoldingTorque / 1.08)));
    m_text[idx(SetupField::KP)] = QString::number(double(m_s.GainKP));
    m_text[idx(SetupField::KI)] = QString::number(double(m_s.GainKI));
    m_text[idx(SetupField::KV)] = QString::number(double(m_s.GainKV));
    m_text[idx(SetupField::KT)] = QString::number(double(m_s.GainKT));
    m_text[idx(SetupField::Password)] = m_s.Password.isEmpty() ? QStringLiteral("0") : m_s.Password;
    // Every bad flag is cleared; red flags are not touched.
    m_bad.fill(false);
    showListsAndTicks();
    --m_depth;
    notify();
}

}  // namespace kelvanta
