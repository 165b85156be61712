/*
 * Parses the options shared by the offline program commands and turns them into Settings.
 * ArgumentReader walks the words, splitting "--name=value" and taking a separate value word when
 * an option needs one. parseProgramOptions collects the words into ProgramOptions, and settingsFor
 * then checks the bore and unit names against the chosen edition. editionOption, boreFromReply and
 * useSimulatedController serve the commands that talk to a controller, matching the chosen edition
 * with the one the controller reports.
 */
#include "cli/clioptions.h"

#include "link/encodings.h"
#include "link/portlist.h"
#include "link/prompter.h"
#include "sim/simulatedport.h"

namespace kelvanta::cli {

namespace {

int unitIndex(const QList<UnitEntry>& list, const QString& name)
{
    // Exact, case-sensitive comparison; -1 when the name is not in the list.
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

OptionWord ArgumentReader::next()
{
    OptionWord w;
    // Must only be called when atEnd is false; the word is consumed whether or not it is split.
    w.name = m_args[m_next++];
    // Only option words are split: "--bore=1" gives name "--bore" and value "1", "--units=" gives
    // an empty value that still counts as given, and a file name containing "=" stays whole.
    if (w.name.startsWith(QLatin1Char('-')) && w.name.size() > 1)
        if (const auto eq = w.name.indexOf(QLatin1Char('=')); eq > 0) {
            w.value = w.name.mid(eq + 1);
            w.name.truncate(eq);
            w.hasValue = true;
        }
    return w;
}

bool ArgumentReader::takeValue(OptionWord& option, QString& error)
{
    if (option.hasValue)
        return true;
    if (atEnd()) {
        error = QStringLiteral("option %1 needs a value").arg(option.name);
        return false;
    }
    // The next word is taken whatever it looks like, so "--units --help" sets the unit to
    // "--help".
    option.value = m_args[m_next++];
    option.hasValue = true;
    return true;
}

std::optional<Edition> editionNamed(const QString& name)
{
    if (name == QLatin1String("linear"))
        return Edition::Linear;
    if (name == QLatin1String("rotary"))
        return Edition::Rotary;
    return std::nullopt;
}

std::optional<Edition> editionOption(const QString& value, const QString& units, QString& error)
{
    // An empty value means linear; the unit check then uses that edition's distance list, and an
    // empty unit is accepted.
    const auto edition = value.isEmpty() ? std::optional<Edition>(Edition::Linear) : editionNamed(value);
    if (!edition) {
        error = QStringLiteral("--edition must be linear or rotary, not \"%1\"").arg(value);
        return std::nullopt;
    }
    const auto& distances = distanceUnits(*edition);
    if (!units.isEmpty() && unitIndex(distances, units) < 0) {
        error = QStringLiteral("--units must be %1, not \"%2\"").arg(unitNames(distances).replace(u'|', QLatin1String(" or ")), units);
        return std::nullopt;
    }
    return edition;
}

std::optional<int> boreFromReply(const QString& reply, Edition edition, QString& error)
{
    constexpr int RotaryUnit = 99;
    // A reply without "BR=" counts as bore 0. The edition matches only when the bore is exactly 99
    // for rotary and anything else for linear: "BR=1" is bore 1 for linear but an error for
    // rotary.
    const int bore = reply.startsWith(QLatin1String("BR=")) ? int(GetDec(reply.mid(3).trimmed())) : 0;
    if ((bore == RotaryUnit) != (edition == Edition::Rotary)) {
        error = edition == Edition::Rotary ? QStringLiteral("the controller drives a linear actuator (use --edition linear)")
                                           : QStringLiteral("the controller drives a rotary actuator (use --edition rotary)");
        return std::nullopt;
    }
    // Only linear bore 1 survives as 1; every other accepted reply, including every rotary one,
    // maps to bore 0.
    return edition == Edition::Linear && bore == 1 ? 1 : 0;
}

void useSimulatedController(PortList& ports, Clock& clock, Edition edition)
{
    SimOptions options;
    options.rotary = edition == Edition::Rotary;
    // The factory keeps a reference to `clock`, so the clock has to outlive every port it creates;
    // the options are captured by value.
    ports.setSimulatedFactory([&clock, options] { return std::make_unique<SimulatedPort>(clock, options); });
}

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
    ArgumentReader reader(args);
    while (!reader.atEnd()) {
        OptionWord w = reader.next();
        // `arg` is the raw word, before any "=" split, and it is what the file name and error
        // texts use.
        const QString& arg = reader.word();
        // Without a file, plain words, "-" and "--" are all refused before anything else is looked
        // at.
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
            const QStringList after = reader.remaining();
            // "--" ends parsing only when exactly one word follows and no file was given yet, so
            // "-- -odd.prg" names a file that starts with a dash.
            if (after.size() == 1 && o.file.isEmpty()) {
                o.file = after.first();
                break;
            }
            error = QStringLiteral("\"--\" must be followed by the one program file");
            return std::nullopt;
        }
        if (w.name == QLatin1String("--help") || w.name == QLatin1String("-h")) {
            o.help = true;
        } else if (w.name == QLatin1String("--yes") || w.name == QLatin1String("--no")) {
            // The last of --yes and --no wins.
            o.yes = w.name == QLatin1String("--yes");
        } else if (extraFlags.contains(w.name) && !w.hasValue) {
            o.flags << w.name;
        } else if (w.name == QLatin1String("--edition")) {
            if (!reader.takeValue(w, error))
                return std::nullopt;
            const auto edition = editionNamed(w.value);
            if (!edition) {
                error = QStringLiteral("--edition must be linear or rotary, not \"%1\"").arg(w.value);
                return std::nullopt;
            }
            o.edition = *edition;
        } else if (w.name == QLatin1String("--bore")) {
            if (!reader.takeValue(w, error))
                return std::nullopt;
            bool ok = false;
            o.bore = w.value.toInt(&ok);
            // Only negatives are refused here; the edition's upper bound is checked in
            // settingsFor.
            if (!ok || o.bore < 0) {
                error = QStringLiteral("--bore must be a bore number, not \"%1\"").arg(w.value);
                return std::nullopt;
            }
        } else if (w.name == QLatin1String("--units") || w.name == QLatin1String("--speed-unit") ||
                   w.name == QLatin1String("--time-unit")) {
            if (!reader.takeValue(w, error))
                return std::nullopt;
            QString& unit = w.name == QLatin1String("--units")        ? o.units
                            : w.name == QLatin1String("--speed-unit") ? o.speedUnit
                                                                      : o.timeUnit;
            unit = w.value;
        } else {
            error = QStringLiteral("unknown option %1").arg(arg);
            return std::nullopt;
        }
    }
    // With --help a missing file is allowed, so the caller can print the help.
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
    // Rotary allows bores 0 to 4, linear 0 and 1.
    const int bores = o.edition == Edition::Rotary ? 5 : 2;
    if (o.bore < 0 || o.bore >= bores) {
        error = o.edition == Edition::Rotary ? QStringLiteral("--bore must be 0 to 4 in the rotary edition")
                                             : QStringLiteral("--bore must be 0 or 1");
        return std::nullopt;
    }
    s.BoreIndex = static_cast<qint16>(o.bore);
    ScriptedPrompter quiet;
    // Bore_Select runs with a local ScriptedPrompter, not the command's prompter, and an empty
    // text.
    Bore_Select(s, quiet, QString());

    const auto& distances = distanceUnits(o.edition);
    const auto& speeds = speedUnits(o.edition);
    const auto& times = timeUnits(o.edition);
    // Empty names pick index 0 for distance and time; speed uses -1 for not given, so the distance
    // unit's choice can stand.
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
    // An explicit speed unit is chosen after the distance unit, so it replaces the speed unit the
    // distance unit picked; without one, the distance unit's choice stays.
    s.chooseSpeedUnit(0);
    s.chooseDistanceUnit(distance);
    if (speed >= 0)
        s.chooseSpeedUnit(speed);
    s.chooseTimeUnit(time);
    return s;
}

}  // namespace kelvanta::cli
