#include "setup/settingstransfer.h"

#include "link/encodings.h"
#include "link/programtransfer.h"
#include "link/variablenames.h"
#include "setup/setupfile.h"

namespace kelvanta {

namespace {

// The keypad password is a secret: a failed exchange names it masked.
void maskPassword(Link& link, const QString& command)
{
    if (command.size() > 2)
        link.CommErrorText.replace(command, QStringLiteral("CO****"));
}

double numberFrom(const QString& reply, int from, int width = -1) { return GetDec(reply.mid(from - 1, width)); }

}  // namespace

bool firmwareHasMonitoring(const FirmwareVersionNumbers& v) { return v.major > 1 && v.minor > 11; }

QStringList settingsCommands(const Settings& s, bool monitoring)
{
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
    const int flags = (s.PosComp ? 1 : 0) | (s.AutoExecute ? 8 : 0);
    c << QStringLiteral("B") + QString::number(flags) << QStringLiteral("a") + counts(s.ReverseLimit)
      << QStringLiteral("A") + counts(s.ForwardLimit) << QStringLiteral("v") + GetHex(speed(s.MaxSpeed))
      << QStringLiteral("w") + GetHex(speed(s.SpeedErrorLimit))
      << (s.SoftLimits ? QStringLiteral("L1") : QStringLiteral("L0"))
      << QStringLiteral("CO") + GetHex(fieldNumber(s.Password));
    if (s.DistanceUnit.index >= 0)
        c << (s.DistanceUnit.index == 1 ? QStringLiteral("U1") : QStringLiteral("U0"));
    return c;
}

bool DownloadSettings(Link& link, const Settings& s)
{
    Prompter& p = link.prompter();
    const Answer answer = p.message(QStringLiteral("Do you also want to save the settings to the controller EEPROM?"),
                                    Icon::Question, Buttons::YesNo);
    if (answer == Answer::Yes) {
        if (!link.WriteCommand(QStringLiteral("x")))
            return false;
        link.ReceiveResponse();
    }
    const QStringList commands = settingsCommands(s, firmwareHasMonitoring(link.FirmwareVersion));
    qint64 sent = 0;
    for (const QString& command : commands) {
        if (link.hooks.progress)
            link.hooks.progress(++sent, commands.size());
        const bool secret = command.startsWith(QLatin1String("CO"));
        const bool written = link.WriteCommand(command);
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
    out.monitoring = firmwareHasMonitoring(link.FirmwareVersion);
    auto ask = [&link, &out](const QString& query) {
        if (!link.WriteCommand(query))
            return false;
        out.replies.append({query, link.ReadReply(2.0)});
        if (link.hooks.progress)
            link.hooks.progress(out.replies.size(), 21);
        return true;
    };
    link.prompter().status(QStringLiteral("Please wait..."), StatusKind::Info);
    for (const char* q : {"dO", "db", "dk", "dD", "ds", "t"})
        if (!ask(QString::fromLatin1(q)))
            return out;
    if (out.reply(QStringLiteral("t")).size() != 47)
        for (const char* q : {"ta", "td"})
            if (!ask(QString::fromLatin1(q)))
                return out;
    for (const char* q : {"dB", "dh", "dw", "dP", "dI", "dV", "dt"})
        if (!ask(QString::fromLatin1(q)))
            return out;
    if (out.monitoring && !ask(QStringLiteral("dE")))
        return out;
    for (const char* q : {"dm", "dU", "c"})
        if (!ask(QString::fromLatin1(q)))
            return out;
    out.ok = true;
    return out;
}

BoreSelectResult applySettingsReplies(SetupForm& form, const SettingsReplies& replies, const QString& iniFileName)
{
    Settings& s = form.settings();
    BoreSelectResult bore = BoreSelectResult::Applied;
    auto distance = [&s](double counts) { return s.countsToShownDistance(counts); };
    auto speed = [&s](double counts) { return s.countsToShownSpeed(counts); };
    auto time = [&s](double ms) { return ms * s.TimeUnit.scale; };
    // The controller's units are chosen first, so that every number is rounded once, in the
    // unit it is then shown in (shown in inches first, a millimetre value would lose digits).
    QList<QPair<QString, QString>> ordered;
    for (const auto& pair : replies.replies)
        if (pair.first == QLatin1String("dU"))
            ordered.append(pair);
    for (const auto& pair : replies.replies)
        if (pair.first != QLatin1String("dU"))
            ordered.append(pair);
    for (const auto& [q, r] : ordered) {
        if (q == QLatin1String("dO")) {
            const auto i = wholeNumberIn(numberFrom(r, 4), 0, 1);
            if (i)
                form.chooseList(SetupList::Orientation, int(*i));
        } else if (q == QLatin1String("db")) {
            // A number no bore index can be (garbled) is an unknown bore, as any other.
            s.BoreIndex = static_cast<qint16>(wholeNumberIn(numberFrom(r, 4), -32768, 32767).value_or(-1));
            bore = form.selectBore(iniFileName);
            if (bore == BoreSelectResult::RotaryIniFile)
                return bore;
        } else if (q == QLatin1String("dk")) {
            form.showValue(SetupField::Stroke, distance(numberFrom(r, 4)));
        } else if (q == QLatin1String("dD")) {
            form.valvesEnabled = true;
            int i = 0;
            if (!r.isEmpty() && r.back() == QLatin1Char('1'))
                i = 1;
            else if (!r.isEmpty() && r.back() == QLatin1Char('?'))
                form.valvesEnabled = false;
            form.chooseList(SetupList::Valves, i);
        } else if (q == QLatin1String("ds")) {
            form.showValue(SetupField::Speed, speed(numberFrom(r, 4)));
        } else if (q == QLatin1String("t")) {
            if (r.size() == 47) {
                form.showValue(SetupField::Accel, time(numberFrom(r, 4, 4)));
                form.showValue(SetupField::Decel, time(numberFrom(r, 24, 4)));
                form.showValue(SetupField::InPosTimeout, time(numberFrom(r, 34, 4)));
            }
        } else if (q == QLatin1String("ta")) {
            form.showValue(SetupField::Accel, time(numberFrom(r, 4)));
        } else if (q == QLatin1String("td")) {
            form.showValue(SetupField::Decel, time(numberFrom(r, 4)));
        } else if (q == QLatin1String("dB")) {
            const int flags = r.mid(3).trimmed().toInt();
            if (flags == 0 || flags == 1 || flags == 8 || flags == 9) {
                form.setTick(SetupTick::PosComp, flags & 1);
                form.setTick(SetupTick::AutoExec, (flags & 8) ? 1 : 0);
            }
        } else if (q == QLatin1String("dh")) {
            form.setText(SetupField::Torque, QString::number(qint64(GetInteger(numberFrom(r, 4) / 1.08))));
        } else if (q == QLatin1String("dw")) {
            form.showValue(SetupField::Band, distance(numberFrom(r, 4, 4)));
            if (fieldNumber(form.text(SetupField::Band)) < form.bandMinimum())
                form.setText(SetupField::Band, QString::number(form.bandMinimum(), 'g', 6));
        } else if (q == QLatin1String("dP") || q == QLatin1String("dI") || q == QLatin1String("dV") ||
                   q == QLatin1String("dt")) {
            const SetupField f = q == QLatin1String("dP")   ? SetupField::KP
                                 : q == QLatin1String("dI") ? SetupField::KI
                                 : q == QLatin1String("dV") ? SetupField::KV
                                                            : SetupField::KT;
            form.setText(f, QString::number(double(numberFrom(r, 4))));
        } else if (q == QLatin1String("dE")) {
            form.showValue(SetupField::Monitor, time(numberFrom(r, 4, 4)));
        } else if (q == QLatin1String("dm")) {
            form.showValue(SetupField::Reverse, distance(numberFrom(r, 4, 8)));
            form.showValue(SetupField::Forward, distance(numberFrom(r, 18, 8)));
            if (r.contains(QLatin1String("SW"))) {
                form.showValue(SetupField::MaxSpeed, speed(numberFrom(r, 32, 8)));
                form.showValue(SetupField::SpeedError, speed(numberFrom(r, 46, 4)));
                form.setTick(SetupTick::EnableSoft, numberFrom(r, 56, 4) != 0 ? 1 : 0);
            } else {
                form.setTick(SetupTick::EnableSoft, numberFrom(r, 32, 4) != 0 ? 1 : 0);
            }
        } else if (q == QLatin1String("dU")) {
            const double u = numberFrom(r, 4);
            if (u == 0)
                form.chooseBritish();
            else if (u == 1)
                form.chooseMetric();
        } else if (q == QLatin1String("c")) {
            // Shown in the field only: the password is never put into a message.
            form.setText(SetupField::Password, QString::number(qint64(numberFrom(r, 4))));
        }
    }
    if (replies.ok) {
        LastLoadMessage() = QStringLiteral("Settings have been uploaded successfully from the controller.");
        form.prompter().status(LastLoadMessage(), StatusKind::Info);
    }
    return bore;
}

bool UploadSettings(Link& link, SetupForm& form, const QString& iniFileName)
{
    const SettingsReplies replies = readSettingsReplies(link);
    if (applySettingsReplies(form, replies, iniFileName) == BoreSelectResult::RotaryIniFile)
        return false;
    return replies.ok;
}

QString variableNameFromReply(const QString& reply)
{
    const QString rest = reply.mid(10);
    const auto eq = rest.indexOf(QLatin1Char('='));
    return eq <= 0 ? QString() : rest.left(eq);
}

std::optional<QStringList> ReadVariableNames(Link& link)
{
    QStringList names;
    for (int i = 0; i < VariableCount; ++i) {
        if (!link.WriteCommand(QStringLiteral("m") + QString::number(0x8000 + i, 16).toUpper()))
            return std::nullopt;
        link.ReadReply();
        if (!link.WriteCommand(QStringLiteral("dM")))
            return std::nullopt;
        names << variableNameFromReply(link.ReadReply());
    }
    return names;
}

QString autotuneCommand(bool homeForward, double load, bool kilograms)
{
    const double pounds = kilograms ? load * 2.205 : load;
    return (homeForward ? QStringLiteral("AU") : QStringLiteral("Au")) + (pounds < 10 ? QLatin1Char('0') : QLatin1Char('2'));
}

bool autotuneEnded(const QString& statusReply)
{
    const QString bits = Get16Binary(GetDec(statusReply.mid(3)));
    return bits.size() == 16 && bits.at(11) == QLatin1Char('0');
}

double gainFromReply(const QString& reply, QChar letter)
{
    if (reply.startsWith(QLatin1String("BT=")) || reply.startsWith(QStringLiteral("K") + letter + QLatin1Char('=')))
        return GetDec(reply.mid(3));
    return 0;
}

QStringList demoProgram(const Settings& s, int number)
{
    const QString speed = QStringLiteral("SP") + get4digitshex(s.speedToCounts(s.DefaultSpeed));
    const QString accel = QStringLiteral("TA") + get4digitshex(double(s.DefaultAccelTime));
    const QString decel = QStringLiteral("TD") + get4digitshex(double(s.DefaultDecelTime));
    auto at = [&s](double fraction) { return QStringLiteral("FP") + GetHex(s.distanceToCounts(fraction * s.StrokeLength)); };
    const QString sp = QStringLiteral("SP2000"), hm = QStringLiteral("HM0"), wt = QStringLiteral("WT3E8");
    switch (number) {
    case 7:
        return {sp, hm, speed, accel, decel, at(0.25), speed, accel, decel, at(0.75), QStringLiteral("GT0004"),
                QStringLiteral("EN")};
    case 8:
        return {sp, hm, QStringLiteral("SP1B17"), accel, decel, QStringLiteral("FP56B"), QStringLiteral("SO00010001"), wt,
                QStringLiteral("SO00010002"), wt, QStringLiteral("SO00010003"), wt, QStringLiteral("SO00010004"), wt,
                QStringLiteral("SO00000001"), wt, QStringLiteral("SO00000002"), wt, QStringLiteral("SO00000003"), wt,
                QStringLiteral("SO00000004"), wt, QStringLiteral("GT6"), QStringLiteral("EN")};
    case 9:
        return {sp, hm, speed, accel, decel, at(0.2), QStringLiteral("SO00080001"), wt, QStringLiteral("SP1B17"), accel,
                decel, at(0.4), QStringLiteral("SO00080002"), wt, QStringLiteral("SP1B17"), accel, decel, at(0.6),
                QStringLiteral("SO00080004"), wt, at(0.8), QStringLiteral("SO00080008"), wt, QStringLiteral("GT2"),
                QStringLiteral("EN")};
    default:
        return {};
    }
}

}  // namespace kelvanta
