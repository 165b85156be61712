#include "cli/clioptions.h"

#include "link/prompter.h"

namespace kelvanta::cli {

namespace {

int unitIndex(const QList<UnitEntry>& list, const QString& name)
{
    for (int i = 0; i < list.size(); ++i)
        if (name == QLatin1String(list[i].name))
            return i;
    return -1;
}

QString unitNames(const QList<UnitEntry>& list)
{
    QStringList names;
    for (const UnitEntry& e : list)
        names << QLatin1String(e.name);
    return names.join(QLatin1Char('|'));
}

}  // namespace

QString programOptionsHelp()
{
    return QStringLiteral(
        "  --edition linear|rotary  the edition whose units and wording are used (default linear)\n"
        "  --bore N                 the bore: 0 (1 in.) or 1 (1.5 in.); rotary 0 to 4 (20 to 50 mm)\n"
        "  --units NAME             the distance unit: in|mm (rotary deg|rad); it chooses the speed unit\n"
        "  --speed-unit NAME        in/sec|ft/sec|mm/sec|cm/sec|m/sec|in/min|ft/min|mm/min|cm/min|m/min\n"
        "                           (rotary deg/sec|deg/min|rad/sec|rad/min)\n"
        "  --time-unit msec|sec     the time unit (default msec)\n"
        "  --yes | --no             the answer to a question asked while loading, such as an unknown\n"
        "                           command (default --no); the question is printed to standard error\n"
        "  --help                   this help\n");
}

std::optional<ProgramOptions> parseProgramOptions(const QStringList& args, const QStringList& extraFlags,
                                                  QString& error, bool wantsFile)
{
    ProgramOptions o;
    for (qsizetype i = 0; i < args.size(); ++i) {
        QString arg = args[i];
        if (!wantsFile && (!arg.startsWith(QLatin1String("-")) || arg == QLatin1String("-") || arg == QLatin1String("--"))) {
            error = QStringLiteral("unexpected argument %1").arg(arg);
            return std::nullopt;
        }
        if (!arg.startsWith(QLatin1String("-")) || arg == QLatin1String("-")) {
            if (!o.file.isEmpty()) {
                error = QStringLiteral("only one program file can be given (%1, %2)").arg(o.file, arg);
                return std::nullopt;
            }
            o.file = arg;
            continue;
        }
        if (arg == QLatin1String("--")) {
            if (i + 1 < args.size() && o.file.isEmpty() && i + 2 == args.size()) {
                o.file = args[i + 1];
                break;
            }
            error = QStringLiteral("\"--\" must be followed by the one program file");
            return std::nullopt;
        }
        QString value;
        bool hasValue = false;
        if (const auto eq = arg.indexOf(QLatin1Char('=')); eq > 0) {
            value = arg.mid(eq + 1);
            arg = arg.left(eq);
            hasValue = true;
        }
        auto takeValue = [&]() -> bool {
            if (hasValue)
                return true;
            if (i + 1 >= args.size()) {
                error = QStringLiteral("option %1 needs a value").arg(arg);
                return false;
            }
            value = args[++i];
            return true;
        };
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            o.help = true;
        } else if (arg == QLatin1String("--yes") || arg == QLatin1String("--no")) {
            o.yes = arg == QLatin1String("--yes");
        } else if (extraFlags.contains(arg) && !hasValue) {
            o.flags << arg;
        } else if (arg == QLatin1String("--edition")) {
            if (!takeValue())
                return std::nullopt;
            if (value == QLatin1String("linear"))
                o.edition = Edition::Linear;
            else if (value == QLatin1String("rotary"))
                o.edition = Edition::Rotary;
            else {
                error = QStringLiteral("--edition must be linear or rotary, not \"%1\"").arg(value);
                return std::nullopt;
            }
        } else if (arg == QLatin1String("--bore")) {
            if (!takeValue())
                return std::nullopt;
            bool ok = false;
            o.bore = value.toInt(&ok);
            if (!ok || o.bore < 0) {
                error = QStringLiteral("--bore must be a bore number, not \"%1\"").arg(value);
                return std::nullopt;
            }
        } else if (arg == QLatin1String("--units")) {
            if (!takeValue())
                return std::nullopt;
            o.units = value;
        } else if (arg == QLatin1String("--speed-unit")) {
            if (!takeValue())
                return std::nullopt;
            o.speedUnit = value;
        } else if (arg == QLatin1String("--time-unit")) {
            if (!takeValue())
                return std::nullopt;
            o.timeUnit = value;
        } else {
            error = QStringLiteral("unknown option %1").arg(args[i]);
            return std::nullopt;
        }
    }
    if (wantsFile && o.file.isEmpty() && !o.help) {
        error = QStringLiteral("no program file given");
        return std::nullopt;
    }
    return o;
}

std::optional<Settings> settingsFor(const ProgramOptions& o, QString& error)
{
    Settings s;
    s.edition = o.edition;
    const int bores = o.edition == Edition::Rotary ? 5 : 2;
    if (o.bore < 0 || o.bore >= bores) {
        error = o.edition == Edition::Rotary ? QStringLiteral("--bore must be 0 to 4 in the rotary edition")
                                             : QStringLiteral("--bore must be 0 or 1");
        return std::nullopt;
    }
    s.BoreIndex = static_cast<qint16>(o.bore);
    ScriptedPrompter quiet;
    Bore_Select(s, quiet, QString());

    const auto& distances = distanceUnits(o.edition);
    const auto& speeds = speedUnits(o.edition);
    const auto& times = timeUnits(o.edition);
    const int distance = o.units.isEmpty() ? 0 : unitIndex(distances, o.units);
    const int speed = o.speedUnit.isEmpty() ? -1 : unitIndex(speeds, o.speedUnit);
    const int time = o.timeUnit.isEmpty() ? 0 : unitIndex(times, o.timeUnit);
    if (distance < 0) {
        error = QStringLiteral("--units must be one of %1").arg(unitNames(distances));
        return std::nullopt;
    }
    if (!o.speedUnit.isEmpty() && speed < 0) {
        error = QStringLiteral("--speed-unit must be one of %1").arg(unitNames(speeds));
        return std::nullopt;
    }
    if (time < 0) {
        error = QStringLiteral("--time-unit must be one of %1").arg(unitNames(times));
        return std::nullopt;
    }
    s.chooseSpeedUnit(0);
    s.chooseDistanceUnit(distance);
    if (speed >= 0)
        s.chooseSpeedUnit(speed);
    s.chooseTimeUnit(time);
    return s;
}

}  // namespace kelvanta::cli
