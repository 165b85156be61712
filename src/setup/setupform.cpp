#include "setup/setupform.h"

#include "link/encodings.h"
#include "link/prompter.h"

#include <QLocale>
#include <cmath>

namespace kelvanta {

namespace {

double round2(double v) { return roundHalfEven(v * 100.0) / 100.0; }
double round3(double v) { return roundHalfEven(v * 1000.0) / 1000.0; }

const char* const FieldTags[SetupFieldCount] = {
    "Monitor", "In-Position Band", "In Pos Timeout", "Holding Torque", "Password", "Speed Error", "Speed Limit",
    "Reverse Limit", "Forward Limit", "Speed", "Accel Time", "Decel Time", "KT", "KV", "KI", "KP", "Stroke",
};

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

QString fieldTag(SetupField f, Edition) { return QString::fromLatin1(FieldTags[static_cast<int>(f)]); }

QString listTag(SetupList l, Edition edition)
{
    switch (l) {
    case SetupList::Distance2:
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
    for (int i = 0; i < SetupFieldCount; ++i)
        m_text[i] = QStringLiteral("0");
}

void SetupForm::notify()
{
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

QString SetupForm::formatted(SetupField f, double shown) const
{
    if (fieldUnit(f) == FieldUnit::None)
        return QString::number(shown, 'g', 10);
    return formatUnitValue(shown, unitOf(f).format);
}

bool SetupForm::setText(SetupField f, const QString& text)
{
    m_text[idx(f)] = text;
    bool isNumber = false;
    const double raw = number(text, &isNumber);
    const FieldRange r = fieldRange(f);
    const bool inRange = raw >= r.lowest && raw <= r.highest;
    // The integral gain's own rule looks at the number before the range does.
    double n = f == SetupField::KI && raw > 50 ? raw : std::clamp(raw, r.lowest, r.highest);
    if (!isNumber && f != SetupField::Band && f != SetupField::Password)
        n = 0;  // a text that is not a number reads as 0
    ++m_depth;
    applyRule(f, n, isNumber);
    --m_depth;
    notify();
    return inRange || !isNumber;
}

void SetupForm::finishEditing(SetupField f)
{
    bool isNumber = false;
    const double raw = number(text(f), &isNumber);
    const FieldRange r = fieldRange(f);
    if (isNumber && (raw < r.lowest || raw > r.highest)) {
        const double c = std::clamp(raw, r.lowest, r.highest);
        setText(f, f == SetupField::Password ? QString::number(qint64(c)) : formatted(f, c));
    }
    switch (f) {
    case SetupField::Forward:
    case SetupField::Reverse:
    case SetupField::MaxSpeed:
    case SetupField::SpeedError:
        m_text[idx(f)] = formatUnitValue(number(text(f)), unitOf(f).format);
        notify();
        break;
    default:
        break;
    }
}

void SetupForm::showValue(SetupField f, double shownValue) { setText(f, formatted(f, shownValue)); }

void SetupForm::applyRule(SetupField f, double n, bool isNumber)
{
    const double ds = m_s.DistanceUnit.scale;
    const double ss = m_s.SpeedUnit.scale;
    const double ts = m_s.TimeUnit.scale;
    const double dpc = m_s.DistancePerCount;
    bool& red = m_red[idx(f)];
    switch (f) {
    case SetupField::Stroke: {
        m_s.StrokeLength = n / ds;
        double lowest = m_s.StrokeLength > 100 ? 1.724e-4 * m_s.StrokeLength - 0.007241 - 0.001 : 0.0099;
        // The bound is in inches; the band field shows the distance unit.
        m_bandMinimum = lowest * ds;
        if (number(text(SetupField::Band)) < m_bandMinimum)
            setText(SetupField::Band, QString::number(m_bandMinimum, 'g', 6));
        m_red[idx(SetupField::Band)] = false;
        break;
    }
    case SetupField::Speed: {
        const double v = n / ss;
        if (GetInteger(v * dpc) > 100) {
            if (!red && !Loading) {
                red = true;
                m_prompter->message(QStringLiteral("Speed cannot be greater than ") +
                                       QString::number(GetInteger(100 / dpc * ss)) + QLatin1Char(' ') + m_s.SpeedUnit.name,
                                   Icon::Exclamation);
            }
            m_s.DefaultSpeed = float(100 / dpc);
        } else {
            red = false;
            m_s.DefaultSpeed = float(v);
        }
        break;
    }
    case SetupField::Accel: m_s.DefaultAccelTime = float(n / ts); break;
    case SetupField::Decel: m_s.DefaultDecelTime = float(round3(n / ts)); break;
    case SetupField::Band: {
        if (!isNumber)
            break;
        const double a = n / ds;
        if (a < 0.00999999) {
            const bool wasRed = red;
            red = true;
            if (!Loading && !wasRed)
                m_prompter->status(QStringLiteral("The minimum value for Position Repeatability is ") +
                                      formatUnitValue(0.01 * ds, QStringLiteral("0.000")) + QLatin1Char(' ') +
                                      m_s.DistanceUnit.name,
                                  StatusKind::Exclamation);
        } else {
            red = false;
            // Set back to 0.1 once: in a unit where 0.1 is itself more than 5 (radians in the
            // rotary edition) it then stands, instead of being set back for ever.
            if (a > 5 && text(SetupField::Band) != QLatin1String("0.1"))
                setText(SetupField::Band, QStringLiteral("0.1"));
            else
                m_s.InPositionBand = float(a);
        }
        break;
    }
    case SetupField::InPosTimeout: m_s.InPositionTimeout = float(n / ts); break;
    case SetupField::Torque: {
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
    case SetupField::Forward: m_s.ForwardLimit = float(round2(n) / ds); break;
    case SetupField::Reverse: m_s.ReverseLimit = float(n / ds); break;
    case SetupField::MaxSpeed: {
        const double v = round2(n) / ss;
        if (v < 0) {
            if (!red && !Loading) {
                red = true;
                m_prompter->message(QStringLiteral("Maximum Speed has to be positive!"), Icon::Exclamation);
            }
            m_s.MaxSpeed = 0;
        } else if (GetInteger(dpc * v) > 100) {
            if (!red && !Loading) {
                red = true;
                m_prompter->message(QStringLiteral("Maximum speed cannot be greater than ") +
                                       QString::number(GetInteger(100 / dpc * ss)) + QLatin1Char(' ') + m_s.SpeedUnit.name,
                                   Icon::Exclamation);
            }
            m_s.MaxSpeed = float(round2(100 / dpc * ss) / ss);
        } else {
            red = false;
            m_s.MaxSpeed = float(v);
        }
        break;
    }
    case SetupField::SpeedError: m_s.SpeedErrorLimit = float(n / ss); break;
    case SetupField::KP: m_s.GainKP = float(n); break;
    case SetupField::KV: m_s.GainKV = float(n); break;
    case SetupField::KT: m_s.GainKT = float(n); break;
    case SetupField::KI:
        m_s.GainKI = float(n);
        if (n > 50)
            setText(SetupField::KI, QStringLiteral("2"));
        break;
    case SetupField::Monitor: m_s.MonitorTime = float(round3(n / ts)); break;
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
    return i >= 0 && i < e.size() ? e[i] : QString();
}

void SetupForm::chooseList(SetupList l, int index)
{
    if (l == SetupList::Distance)
        return;  // the hidden second distance list is never chosen
    if (index < 0 || index >= entries(l).size())
        return;
    m_list[idx(l)] = index;
    switch (l) {
    case SetupList::Distance2:
        m_s.chooseDistanceUnit(index);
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
    const int i = int(entries(l).indexOf(text));
    if (i < 0)
        return false;
    chooseList(l, i);
    return true;
}

void SetupForm::setPortLabels(const QStringList& labels, int current)
{
    m_portLabels = labels.isEmpty() ? QStringList{QStringLiteral("Unknown")} : labels;
    m_list[idx(SetupList::ComPort)] = current >= 0 && current < m_portLabels.size() ? current : 0;
    notify();
}

void SetupForm::setTick(SetupTick t, int state)
{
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
    for (const Row& r : rows)
        m_text[idx(r.field)] = r.value == 0 ? QString::fromLatin1(r.zero)
                                            : formatUnitValue(r.value * unitOf(r.field).scale, unitOf(r.field).format);
    const double lowest = m_s.StrokeLength > 100 ? 1.724e-4 * m_s.StrokeLength - 0.007241 - 0.001 : 0.0099;
    m_bandMinimum = lowest * m_s.DistanceUnit.scale;
    notify();
}

void SetupForm::showAllFromSettings()
{
    ++m_depth;
    const bool wasLoading = Loading;
    Loading = false;
    ShowSettings();
    Loading = wasLoading;
    m_text[idx(SetupField::Torque)] = QString::number(qint64(GetInteger(m_s.HoldingTorque / 1.08)));
    m_text[idx(SetupField::KP)] = QString::number(double(m_s.GainKP));
    m_text[idx(SetupField::KI)] = QString::number(double(m_s.GainKI));
    m_text[idx(SetupField::KV)] = QString::number(double(m_s.GainKV));
    m_text[idx(SetupField::KT)] = QString::number(double(m_s.GainKT));
    m_text[idx(SetupField::Password)] = m_s.Password.isEmpty() ? QStringLiteral("0") : m_s.Password;
    showListsAndTicks();
    --m_depth;
    notify();
}

}  // namespace kelvanta
