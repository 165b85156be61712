/*
 * Builds and checks the controller exchanges behind the Setup window's settings. A download turns
 * the Settings into an ordered command list (settingsCommands) and sends it through
 * DownloadSettings. When the user asks for an EEPROM save, the list is framed by "x" before it and
 * "y" after it. An upload first collects each query's reply with readSettingsReplies, checking
 * each one with replyMatchesQuery; only a complete set is put into the SetupForm by
 * applySettingsReplies, with the unit reply taken first. Smaller helpers read the variable names,
 * build autotune commands, parse gains and status words, and assemble the demo programs from the
 * current settings.
 */
#include "setup/settingstransfer.h"

#include "link/encodings.h"
#include "link/programtransfer.h"
#include "link/variablenames.h"
#include "setup/setupfile.h"

#include <algorithm>

namespace kelvanta {

namespace {

// The keypad password is a secret: a failed exchange names it masked.
void maskPassword(Link& link, const QString& command)
{
    // The whole command text is replaced in the link's error text, so "CO1A2B" shows as "CO****".
    // A command of two characters or fewer carries no digits and is left alone.
    if (command.size() > 2)
        link.CommErrorText.replace(command, QStringLiteral("CO****"));
}

// Positions count from 1, as the reply layouts are described. For example, numberFrom("BT=00FF",
// 4, 4) hands "00FF" to GetDec, while a width of -1 takes everything from that position to the
// end.
double numberFrom(const QString& reply, int from, int width = -1) { return GetDec(reply.mid(from - 1, width)); }

// Hexadecimal digits, all of them, at `from` (counted from 1) for `width` characters (-1:
// to the end, blanks around them allowed).
bool hexAt(const QString& reply, int from, int width = -1)
{
    // QString::mid returns fewer characters when the reply is short, and the size check below
    // rejects that for a fixed width.
    QString digits = reply.mid(from - 1, width);
    if (width < 0)
        digits = digits.trimmed();
    else if (digits.size() != width)
        return false;
    // An empty or all-blank field is not a number, so a reply that ends right after "=" fails.
    if (digits.isEmpty())
        return false;
    // Either letter case is accepted. A sign, a decimal point or a blank inside the field fails.
    return std::all_of(digits.begin(), digits.end(), [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F')) ||
               (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
    });
}

}  // namespace

// This is a linear search of a fixed table. A query that is not in the table comes back unchanged,
// so "dM" gives "dM".
QString settingOfQuery(const QString& q)
{
    // Several queries read more than one setting, so their entries name every setting that the one
    // reply carries.
    static const QList<QPair<QString, QString>> names = {
        {QStringLiteral("dO"), QStringLiteral("Orientation")},
        {QStringLiteral("db"), QStringLiteral("Bore Size")},
        {QStringLiteral("dk"), fieldName(SetupField::Stroke)},
        {QStringLiteral("dD"), QStringLiteral("In Position Valves")},
        {QStringLiteral("ds"), fieldName(SetupField::Speed)},
        {QStringLiteral("t"), QStringLiteral("Accel. Time, Decel. Time and In-Position Timeout")},
        {QStringLiteral("ta"), fieldName(SetupField::Accel)},
        {QStringLiteral("td"), fieldName(SetupField::Decel)},
        {QStringLiteral("dB"), QStringLiteral("Enable Position Compensation and auto execute Program 0")},
        {QStringLiteral("dh"), fieldName(SetupField::Torque)},
        {QStringLiteral("dw"), fieldName(SetupField::Band)},
        {QStringLiteral("dP"), fieldName(SetupField::KP)},
        {QStringLiteral("dI"), fieldName(SetupField::KI)},
        {QStringLiteral("dV"), fieldName(SetupField::KV)},
        {QStringLiteral("dt"), fieldName(SetupField::KT)},
        {QStringLiteral("dE"), fieldName(SetupField::Monitor)},
        {QStringLiteral("dm"), QStringLiteral("Forward and Reverse Position, Max. Speed, Speed Error and Enable "
                                              "Software Limits")},
        {QStringLiteral("dU"), QStringLiteral("Units")},
        {QStringLiteral("c"), fieldName(SetupField::Password)},
    };
    for (const auto& [query, name] : names)
        if (query == q)
            return name;
    return q;
}

bool replyMatchesQuery(const QString& q, const QString& r)
{
    auto letter = [](QChar c) {
        return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
    };
    // Every accepted reply has two letters, then "=", then at least one more character. The checks
    // below index into the reply on that basis.
    if (r.size() < 4 || !letter(r.at(0)) || !letter(r.at(1)) || r.at(2) != QLatin1Char('='))
        return false;
    // The 47-character form carries the accel, decel and timeout values at positions 4, 24 and 34.
    // These are the same 4-character fields that applySettingsReplies reads. A reply of any other
    // length is checked as a single time after "=".
    if (q == QLatin1String("t")) {
        if (r.size() == 47)
            return hexAt(r, 4, 4) && hexAt(r, 24, 4) && hexAt(r, 34, 4);
        return hexAt(r, 4);  // a controller that gives the times one by one ("ta", "td")
    }
    // The stroke reply must contain "SK" somewhere, and hex digits from position 4 to its end.
    if (q == QLatin1String("dk"))
        return r.contains(QLatin1String("SK")) && hexAt(r, 4);
    // The query's second letter names the gain, so "dI" accepts "KI=..." or "BT=..." but rejects
    // "KP=...".
    if (q == QLatin1String("dP") || q == QLatin1String("dI") || q == QLatin1String("dV") || q == QLatin1String("dt"))
        return (r.startsWith(QLatin1String("BT=")) || (r.at(0) == QLatin1Char('K') && r.at(1) == q.at(1))) &&
               hexAt(r, 4);
    // Only the last character is checked, because applySettingsReplies reads the valve choice from
    // that character alone.
    if (q == QLatin1String("dD")) {
        const QChar last = r.back();
        return last.isDigit() || last == QLatin1Char('?');
    }
    // Unlike the other replies, the flags are read as decimal digits, which matches the toInt call
    // that applies them.
    if (q == QLatin1String("dB")) {
        const QString digits = r.mid(3).trimmed();
        return !digits.isEmpty() && std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit(); });
    }
    if (q == QLatin1String("dw") || q == QLatin1String("dE"))
        return hexAt(r, 4, 4);
    // Two 8-digit fields sit at positions 4 and 18. When "SW" is present, the longer layout adds
    // 8, 4 and 4 digits at 32, 46 and 56; otherwise only a 4-digit flag at 32 follows.
    if (q == QLatin1String("dm")) {
        if (!hexAt(r, 4, 8) || !hexAt(r, 18, 8))
            return false;
        if (r.contains(QLatin1String("SW")))
            return hexAt(r, 32, 8) && hexAt(r, 46, 4) && hexAt(r, 56, 4);
        return hexAt(r, 32, 4);
    }
    // The remaining queries ("ds", "dh", "ta", "td", "dU", "c") need only hex digits from position
    // 4 to the end, with blanks around them allowed.
    return hexAt(r, 4);
}

// Both numbers are tested separately: 2.12 gives true, while 2.11 and 1.20 give false.
bool firmwareHasMonitoring(const FirmwareVersionNumbers& v) { return v.major > 1 && v.minor > 11; }

QStringList settingsCommands(const Settings& s, bool monitoring)
{
    // Distances pass through distanceToCounts and then GetHex. Speeds pass through speedToCounts:
    // the default speed is written as 8 hex digits, while max speed and speed error use GetHex.
    // Times, torque and gains are sent in hex exactly as stored.
    auto counts = [&s](double base) { return GetHex(s.distanceToCounts(base)); };
    auto speed = [&s](double base) { return s.speedToCounts(base); };
    QStringList c;
    c << QStringLiteral("k") + counts(s.StrokeLength) << QStringLiteral("O") + QString::number(s.OrientationIndex)
      << QStringLiteral("o") + QString::number(s.BoreIndex) << QStringLiteral("D") + QString::number(s.ValvesIndex)
      << QStringLiteral("V") + get8digitshex(speed(s.DefaultSpeed)) << QStringLiteral("TA") + GetHex(double(s.DefaultAccelTime))
      << QStringLiteral("TD") + GetHex(double(s.DefaultDecelTime)) << QStringLiteral("H") + GetHex(double(s.HoldingTorque))
      << QStringLiteral("W") + counts(s.InPositionBand) << QStringLiteral("TO") + GetHex(double(s.InPositionTimeout))
      << QStringLiteral("K") + GetHex(double(s.GainKP)) << QStringLiteral("I") + GetHex(double(s.GainKI))
      << QStringLiteral("Y") + GetHex(double(s.GainKV)) << QStringLiteral("G") + GetHex(double(s.GainKT));
    if (monitoring)
        c << QStringLiteral("i") + GetHex(double(s.MonitorTime));
    // The bit values are 1 and 8, so position compensation plus auto execute gives "B9", and auto
    // execute alone gives "B8".
    const int flags = (s.PosComp ? 1 : 0) | (s.AutoExecute ? 8 : 0);
    c << QStringLiteral("B") + QString::number(flags) << QStringLiteral("a") + counts(s.ReverseLimit)
      << QStringLiteral("A") + counts(s.ForwardLimit) << QStringLiteral("v") + GetHex(speed(s.MaxSpeed))
      << QStringLiteral("w") + GetHex(speed(s.SpeedErrorLimit))
      << (s.SoftLimits ? QStringLiteral("L1") : QStringLiteral("L0"))
      << QStringLiteral("CO") + GetHex(fieldNumber(s.Password));
    // A negative unit index sends no unit command. Index 1 sends "U1", and every other index sends
    // "U0".
    if (s.DistanceUnit.index >= 0)
        c << (s.DistanceUnit.index == 1 ? QStringLiteral("U1") : QStringLiteral("U0"));
    return c;
}

bool DownloadSettings(Link& link, const Settings& s)
{
    Prompter& p = link.prompter();
    // The question is asked before any traffic. On No, neither "x" nor "y" is sent, and the
    // download ends with a status line only.
    const Answer answer = p.message(QStringLiteral("Do you also want to save the settings to the controller EEPROM?"),
                                    Icon::Question, Buttons::YesNo);
    if (answer == Answer::Yes) {
        // A failed "x" stops the download before any setting is sent. The response to "x" is read
        // but not checked.
        if (!link.WriteCommand(QStringLiteral("x")))
            return false;
        link.ReceiveResponse();
    }
    // This must run before settingsCommands, because the firmware numbers decide whether the
    // monitoring command "i" is included.
    link.EnsureFirmwareVersion();  // which settings the firmware takes
    const QStringList commands = settingsCommands(s, firmwareHasMonitoring(link.FirmwareVersion));
    qint64 sent = 0;
    for (const QString& command : commands) {
        // Progress counts from 1 up to the number of commands and is reported before each command
        // is sent.
        if (link.hooks.progress)
            link.hooks.progress(++sent, commands.size());
        const bool secret = command.startsWith(QLatin1String("CO"));
        const bool written = link.WriteCommand(command);
        // The response is read only after a successful write. The masking below runs before the
        // early return, so the password command never stays in the error text, even when its own
        // write failed.
        if (written)
            link.ReceiveResponse();
        if (secret)
            maskPassword(link, command);
        if (!written)
            return false;
    }
    if (answer != Answer::Yes) {
        p.status(QStringLiteral("Settings have been downloaded successfully."), StatusKind::Info);
        return true;
    }
    if (!link.WriteCommand(QStringLiteral("y")))
        return false;
    // The reply to "y" chooses the message: an empty reply means saved, "moving" means the
    // actuator refused, and anything else means a save error. All three cases return true, because
    // the settings themselves were sent.
    const QString reply = link.ReadReply(2.0);
    if (reply.isEmpty())
        p.status(QStringLiteral("Settings have been successfully downloaded and saved in controller EEPROM."),
                 StatusKind::Info);
    else if (reply == QLatin1String("moving"))
        p.message(QStringLiteral("Settings have been successfully downloaded, but cannot be saved to the EEPROM because "
                                 "actuator is MOVING."),
                  Icon::Exclamation);
    else
        p.message(QStringLiteral("Settings have been successfully downloaded, but an error occurred while saving them "
                                 "to the EEPROM."),
                  Icon::Exclamation);
    return true;
}

QString SettingsReplies::reply(const QString& query) const
{
    // The first match wins, and a query that was never asked gives an empty string.
    for (const auto& [q, r] : replies)
        if (q == query)
            return r;
    return {};
}

bool SettingsReplies::has(const QString& query) const
{
    for (const auto& pair : replies)
        if (pair.first == query)
            return true;
    return false;
}

SettingsReplies readSettingsReplies(Link& link)
{
    SettingsReplies out;
    link.EnsureFirmwareVersion();  // which settings the firmware has
    // This flag decides below whether "dE" is asked. It is also handed back so the caller can show
    // or hide the monitoring field.
    out.monitoring = firmwareHasMonitoring(link.FirmwareVersion);
    // A failed write, or a reply that does not match, stops the upload. The link's own error text,
    // when there is one, is embedded at the end of the new message, and failedQuery records the
    // query that stopped it.
    auto ask = [&link, &out](const QString& query) {
        QString reply;
        const bool written = link.WriteCommand(query);
        if (written)
            reply = link.ReadReply(2.0);
        if (!written || !replyMatchesQuery(query, reply)) {
            // Nothing read is taken for a value: the upload stops and says which setting.
            const QString why = link.CommErrorText;
            out.failedQuery = query;
            link.CommErrorText =
                QStringLiteral("The settings could not be uploaded: %1 could not be read (the reply to \"%2\" %3). "
                               "Nothing was changed.")
                    .arg(settingOfQuery(query), query,
                         !why.isEmpty()      ? QStringLiteral("did not come: ") + why
                         : reply.isEmpty()   ? QStringLiteral("did not come")
                                             : QStringLiteral("did not match the query"));
            return false;
        }
        // Only matching replies are stored, so every stored reply has the layout that
        // applySettingsReplies indexes into.
        out.replies.append({query, reply});
        if (link.hooks.progress)
            link.hooks.progress(out.replies.size(), 21);
        return true;
    };
    link.prompter().status(QStringLiteral("Please wait..."), StatusKind::Info);
    for (const char* q : {"dO", "db", "dk", "dD", "ds", "t"})
        if (!ask(QString::fromLatin1(q)))
            return out;
    // A 47-character "t" reply already carries both times. Any other length means the controller
    // gives them one by one, so "ta" and "td" are asked as well.
    if (out.reply(QStringLiteral("t")).size() != 47)
        for (const char* q : {"ta", "td"})
            if (!ask(QString::fromLatin1(q)))
                return out;
    for (const char* q : {"dB", "dh", "dw", "dP", "dI", "dV", "dt"})
        if (!ask(QString::fromLatin1(q)))
            return out;
    // "dE" is asked only when the firmware check above found monitoring support.
    if (out.monitoring && !ask(QStringLiteral("dE")))
        return out;
    for (const char* q : {"dm", "dU", "c"})
        if (!ask(QString::fromLatin1(q)))
            return out;
    // ok is set only after every query has been answered. Each early return leaves it false, with
    // failedQuery already filled in.
    out.ok = true;
    return out;
}

BoreSelectResult applySettingsReplies(SetupForm& form, const SettingsReplies& replies, const QString& iniFileName)
{
    // Returning Applied rather than RotaryIniFile lets callers carry on without leaving the
    // program.
    if (!replies.ok)
        return BoreSelectResult::Applied;  // an upload that stopped leaves the form as it was
    Settings& s = form.settings();
    BoreSelectResult bore = BoreSelectResult::Applied;
    // These lambdas read s on each call, so they convert into whichever units are chosen at that
    // moment. This is why "dU" is applied first below.
    auto distance = [&s](double counts) { return s.countsToShownDistance(counts); };
    auto speed = [&s](double counts) { return s.countsToShownSpeed(counts); };
    auto time = [&s](double ms) { return s.shownTime(ms); };
    // Values the fields could not take as read, said once at the end.
    QStringList changed;
    // Distance, speed and time fields get the current unit's name as a suffix. Torque has no field
    // unit and gets " %", and the others get nothing.
    auto unitOf = [&s](SetupField f) -> QString {
        switch (fieldUnit(f)) {
        case FieldUnit::Distance: return QStringLiteral(" ") + s.DistanceUnit.name;
        case FieldUnit::Speed: return QStringLiteral(" ") + s.SpeedUnit.name;
        case FieldUnit::Time: return QStringLiteral(" ") + s.TimeUnit.name;
        case FieldUnit::None: break;
        }
        return f == SetupField::Torque ? QStringLiteral(" %") : QString();
    };
    // showControllerValue fills kept only when the field could not take the value as read, so an
    // accepted value adds no line. For example, a read of 120 held to 100 gives "holds 120<unit>;
    // 100<unit> is kept", with numbers printed to at most 8 significant digits.
    auto note = [&](SetupField f, double read, std::optional<double> kept) {
        if (!kept)
            return;
        if (f == SetupField::Password) {  // never put into a message
            changed << fieldName(f) + QStringLiteral(": the controller's value is outside 0 to 9999; the field keeps "
                                                     "the nearest allowed value.");
            return;
        }
        changed << QStringLiteral("%1: the controller holds %2%4; %3%4 is kept.")
                       .arg(fieldName(f), QString::number(read, 'g', 8), QString::number(*kept, 'g', 8), unitOf(f));
    };
    auto show = [&](SetupField f, double value) { note(f, value, form.showControllerValue(f, value)); };
    // The controller's units are chosen first, so that every number is rounded once, in the
    // unit it is then shown in (shown in inches first, a millimetre value would lose digits).
    QList<QPair<QString, QString>> ordered;
    // There are two passes: "dU" first, then the other replies in the order they were asked.
    for (const auto& pair : replies.replies)
        if (pair.first == QLatin1String("dU"))
            ordered.append(pair);
    for (const auto& pair : replies.replies)
        if (pair.first != QLatin1String("dU"))
            ordered.append(pair);
    for (const auto& [q, r] : ordered) {
        if (q == QLatin1String("dO")) {
            // Only the whole numbers 0 and 1 choose an orientation. Any other value leaves the
            // list as it was.
            const auto i = wholeNumberIn(numberFrom(r, 4), 0, 1);
            if (i)
                form.chooseList(SetupList::Orientation, int(*i));
        } else if (q == QLatin1String("db")) {
            // A number no bore index can be (garbled) is an unknown bore, as any other.
            s.BoreIndex = static_cast<qint16>(wholeNumberIn(numberFrom(r, 4), -32768, 32767).value_or(-1));
            // selectBore runs with the new BoreIndex. A rotary result returns at once, so the
            // replies after it are not applied and s.loaded is not set.
            bore = form.selectBore(iniFileName);
            if (bore == BoreSelectResult::RotaryIniFile)
                return bore;
        } else if (q == QLatin1String("dk")) {
            show(SetupField::Stroke, distance(numberFrom(r, 4)));
        } else if (q == QLatin1String("dD")) {
            // valvesEnabled is reset for each "dD" reply. A last character of '1' chooses index 1;
            // '?' disables the valves and chooses index 0; any other last character chooses index
            // 0.
            form.valvesEnabled = true;
            int i = 0;
            if (!r.isEmpty() && r.back() == QLatin1Char('1'))
                i = 1;
            else if (!r.isEmpty() && r.back() == QLatin1Char('?'))
                form.valvesEnabled = false;
            form.chooseList(SetupList::Valves, i);
        } else if (q == QLatin1String("ds")) {
            show(SetupField::Speed, speed(numberFrom(r, 4)));
        } else if (q == QLatin1String("t")) {
            // A "t" reply of any other length fills nothing here, because its times come from the
            // "ta" and "td" replies.
            if (r.size() == 47) {
                show(SetupField::Accel, time(numberFrom(r, 4, 4)));
                show(SetupField::Decel, time(numberFrom(r, 24, 4)));
                show(SetupField::InPosTimeout, time(numberFrom(r, 34, 4)));
            }
        } else if (q == QLatin1String("ta")) {
            show(SetupField::Accel, time(numberFrom(r, 4)));
        } else if (q == QLatin1String("td")) {
            show(SetupField::Decel, time(numberFrom(r, 4)));
        } else if (q == QLatin1String("dB")) {
            // toInt gives 0 for text that is not a number. Values other than 0, 1, 8 and 9 leave
            // both ticks as they were; for example, "dB=9" ticks both.
            const int flags = r.mid(3).trimmed().toInt();
            if (flags == 0 || flags == 1 || flags == 8 || flags == 9) {
                form.setTick(SetupTick::PosComp, flags & 1);
                form.setTick(SetupTick::AutoExec, (flags & 8) ? 1 : 0);
            }
        } else if (q == QLatin1String("dh")) {
            // showControllerTorque takes the raw units. The value named in a message is those
            // units divided by 1.08 and passed through GetInteger.
            const double units = numberFrom(r, 4);
            note(SetupField::Torque, GetInteger(units / 1.08), form.showControllerTorque(units));
        } else if (q == QLatin1String("dw")) {
            show(SetupField::Band, distance(numberFrom(r, 4, 4)));
        } else if (q == QLatin1String("dP") || q == QLatin1String("dI") || q == QLatin1String("dV") ||
                   q == QLatin1String("dt")) {
            // Each query's second letter picks its gain field. Gains are shown as read, with no
            // unit conversion.
            const SetupField f = q == QLatin1String("dP")   ? SetupField::KP
                                 : q == QLatin1String("dI") ? SetupField::KI
                                 : q == QLatin1String("dV") ? SetupField::KV
                                                            : SetupField::KT;
            show(f, numberFrom(r, 4));
        } else if (q == QLatin1String("dE")) {
            show(SetupField::Monitor, time(numberFrom(r, 4, 4)));
        } else if (q == QLatin1String("dm")) {
            show(SetupField::Reverse, distance(numberFrom(r, 4, 8)));
            show(SetupField::Forward, distance(numberFrom(r, 18, 8)));
            if (r.contains(QLatin1String("SW"))) {
                show(SetupField::MaxSpeed, speed(numberFrom(r, 32, 8)));
                show(SetupField::SpeedError, speed(numberFrom(r, 46, 4)));
                // The soft-limit tick follows whether the 4-digit flag field is non-zero, at 56 in
                // the "SW" layout and at 32 otherwise.
                form.setTick(SetupTick::EnableSoft, numberFrom(r, 56, 4) != 0 ? 1 : 0);
            } else {
                form.setTick(SetupTick::EnableSoft, numberFrom(r, 32, 4) != 0 ? 1 : 0);
            }
        } else if (q == QLatin1String("dU")) {
            // 0 chooses British units and 1 chooses metric. Any other value leaves the units that
            // were current.
            const double u = numberFrom(r, 4);
            if (u == 0)
                form.chooseBritish();
            else if (u == 1)
                form.chooseMetric();
        } else if (q == QLatin1String("c")) {
            // Shown in the field only: the password is never put into a message.
            show(SetupField::Password, numberFrom(r, 4));
        }
    }
    // Set only after a complete application. SetupFunction::download refuses to send while it is
    // false.
    s.loaded = true;
    LastLoadMessage() = QStringLiteral("Settings have been uploaded successfully from the controller.");
    form.prompter().status(LastLoadMessage(), StatusKind::Info);
    // One message lists every held value, one per line.
    if (!changed.isEmpty())
        form.prompter().message(QStringLiteral("Some settings of the controller lie outside the range of their fields. "
                                               "The Setup window keeps the nearest allowed values, which the next "
                                               "Download sends:\n") +
                                    changed.join(QLatin1Char('\n')),
                                Icon::Exclamation);
    return bore;
}

bool UploadSettings(Link& link, SetupForm& form, const QString& iniFileName)
{
    // Both steps run on the calling thread. A stopped upload applies nothing and returns false
    // through replies.ok.
    const SettingsReplies replies = readSettingsReplies(link);
    if (applySettingsReplies(form, replies, iniFileName) == BoreSelectResult::RotaryIniFile)
        return false;
    return replies.ok;
}

QString variableNameFromReply(const QString& reply)
{
    // The first 10 characters are skipped, so ten leading characters followed by "SPEED=12" give
    // "SPEED". A reply with no "=", or with "=" right after the skipped part, gives an empty name.
    const QString rest = reply.mid(10);
    const auto eq = rest.indexOf(QLatin1Char('='));
    return eq <= 0 ? QString() : rest.left(eq);
}

std::optional<QStringList> ReadVariableNames(Link& link)
{
    QStringList names;
    for (int i = 0; i < VariableCount; ++i) {
        // The address is 0x8000 plus the index, in upper-case hex: index 10 sends "m800A", and
        // index 63 sends "m803F".
        if (!link.WriteCommand(QStringLiteral("m") + QString::number(0x8000 + i, 16).toUpper()))
            return std::nullopt;
        // The reply to "m" is read and not used.
        link.ReadReply();
        if (!link.WriteCommand(QStringLiteral("dM")))
            return std::nullopt;
        // The "dM" reply is taken without a check, so only a failed write ends the loop early.
        names << variableNameFromReply(link.ReadReply());
    }
    return names;
}

QString autotuneCommand(bool homeForward, double load, bool kilograms)
{
    // Kilograms are converted at 2.205 pounds each. For example, 5 kg becomes 11.025 lb, giving
    // suffix '2', while 9 lb gives '0'.
    const double pounds = kilograms ? load * 2.205 : load;
    return (homeForward ? QStringLiteral("AU") : QStringLiteral("Au")) + (pounds < 10 ? QLatin1Char('0') : QLatin1Char('2'));
}

bool autotuneEnded(const QString& statusReply)
{
    // The number after the first three characters is expanded by Get16Binary. The autotune counts
    // as ended when the character at index 11 is '0'; a string of any other length gives false.
    const QString bits = Get16Binary(GetDec(statusReply.mid(3)));
    return bits.size() == 16 && bits.at(11) == QLatin1Char('0');
}

double gainFromReply(const QString& reply, QChar letter)
{
    // gainFromReply("KP=1F4", 'P') reads "1F4" with GetDec. A "KI=" reply asked for with 'P' gives
    // 0.
    if (reply.startsWith(QLatin1String("BT=")) || reply.startsWith(QStringLiteral("K") + letter + QLatin1Char('=')))
        return GetDec(reply.mid(3));
    return 0;
}

QStringList demoProgram(const Settings& s, int number)
{
    // The speed and both times come from the current settings, written by get4digitshex.
    const QString speed = QStringLiteral("SP") + get4digitshex(s.speedToCounts(s.DefaultSpeed));
    const QString accel = QStringLiteral("TA") + get4digitshex(double(s.DefaultAccelTime));
    const QString decel = QStringLiteral("TD") + get4digitshex(double(s.DefaultDecelTime));
    // at(f) builds an "FP" command for the fraction f of the stroke, in counts. For example, a
    // stroke of 4 with f = 0.25 targets the counts for 1 distance unit.
    auto at = [&s](double fraction) { return QStringLiteral("FP") + GetHex(s.distanceToCounts(fraction * s.StrokeLength)); };
    // Every demo program begins with sp and then hm.
    const QString sp = QStringLiteral("SP2000"), hm = QStringLiteral("HM0"), wt = QStringLiteral("WT3E8");
    switch (number) {
    case 7:
        // Program 7 makes two moves, to a quarter and three quarters of the stroke, each preceded
        // by the default speed and times.
        return {sp, hm, speed, accel, decel, at(0.25), speed, accel, decel, at(0.75), QStringLiteral("GT0004"),
                QStringLiteral("EN")};
    case 8:
        // Program 8 uses a fixed speed and position, then alternates SO commands with wt.
        return {sp, hm, QStringLiteral("SP1B17"), accel, decel, QStringLiteral("FP56B"), QStringLiteral("SO00010001"), wt,
                QStringLiteral("SO00010002"), wt, QStringLiteral("SO00010003"), wt, QStringLiteral("SO00010004"), wt,
                QStringLiteral("SO00000001"), wt, QStringLiteral("SO00000002"), wt, QStringLiteral("SO00000003"), wt,
                QStringLiteral("SO00000004"), wt, QStringLiteral("GT6"), QStringLiteral("EN")};
    case 9:
        // Program 9 moves to 20, 40, 60 and 80 percent of the stroke, and each move is followed by
        // an SO command and wt.
        return {sp, hm, speed, accel, decel, at(0.2), QStringLiteral("SO00080001"), wt, QStringLiteral("SP1B17"), accel,
                decel, at(0.4), QStringLiteral("SO00080002"), wt, QStringLiteral("SP1B17"), accel, decel, at(0.6),
                QStringLiteral("SO00080004"), wt, at(0.8), QStringLiteral("SO00080008"), wt, QStringLiteral("GT2"),
                QStringLiteral("EN")};
    default:
        // Any other program number gives an empty list.
        return {};
    }
}

}  // namespace kelvanta
