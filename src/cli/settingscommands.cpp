/*
 * Implements the settings command and setupFileSettings. A setup file is always read through a
 * FormSession, which is a fresh Setup form over its own Settings, so the form's field rules decide
 * the values. show prints the form's listing. download checks for red fields and sends the
 * settings over a checked link. upload reads the controller's replies into the form and saves it
 * as a setup file. setupFileSettings runs the same load and red-field check with a quiet prompter
 * and no link, for the preview command.
 */
#include "cli/settingscommands.h"

#include "cli/clioptions.h"

#include "cli/clijson.h"
#include "cli/clisession.h"
#include "link/link.h"
#include "link/programtransfer.h"
#include "setup/appinfo.h"
#include "setup/inifile.h"
#include "setup/settingstransfer.h"
#include "setup/setupfile.h"
#include "sim/simulatedport.h"

#include <QFileInfo>
#include <memory>
#include <optional>

namespace kelvanta::cli {

namespace {

// The command name that every usage and refusal message of this file reports.
const QString SettingsCommand = QStringLiteral("settings");

// The parsed settings command: the action word, at most one positional file, the port, the -o
// output, and the flags.
struct SettingsOptions {
    QString action;
    QString file;
    QString port;
    QString output;
    Edition edition = Edition::Linear;
    int bore = -1;  // -1: the controller's own (download) or the first (show)
    bool eeprom = false;
    bool json = false;
};

// Turns the generic options into SettingsOptions. It checks the edition and the bore, then takes
// the first positional word as the action and at most one more word as the file.
std::optional<SettingsOptions> parse(const CommandOptions& given, QString& error)
{
    SettingsOptions o;
    o.port = given.port();
    o.output = given.value(QStringLiteral("-o"));
    o.eeprom = given.has(QStringLiteral("--eeprom"));
    o.json = given.json;
    if (given.given(QStringLiteral("--edition"))) {
        const QString value = given.value(QStringLiteral("--edition"));
        const auto edition = editionNamed(value);
        if (!edition) {
            error = QStringLiteral("unknown edition %1 (linear or rotary)").arg(value);
            return std::nullopt;
        }
        o.edition = *edition;
    }
    if (given.given(QStringLiteral("--bore"))) {
        const QString value = given.value(QStringLiteral("--bore"));
        bool ok = false;
        o.bore = value.toInt(&ok);
        // A negative or non-numeric bore is refused here, so --bore -1 cannot be given even though
        // -1 is the internal "not given" value.
        if (!ok || o.bore < 0) {
            error = QStringLiteral("bad bore %1").arg(value);
            return std::nullopt;
        }
    }
    QStringList positional = given.rest;
    if (positional.isEmpty()) {
        error = QStringLiteral("say what to do: show, download or upload");
        return std::nullopt;
    }
    o.action = positional.takeFirst();
    // A second word after the action is refused, and the message names it: "show a.stp b.stp"
    // names b.stp.
    if (positional.size() > 1) {
        error = QStringLiteral("unexpected argument %1").arg(positional[1]);
        return std::nullopt;
    }
    if (!positional.isEmpty())
        o.file = positional.first();
    // The upper bound is checked only after the edition is known. Linear allows 0 and 1, and
    // rotary allows 0 to 4, so --bore 2 is refused unless --edition rotary is given.
    const int bores = o.edition == Edition::Rotary ? 5 : 2;
    if (o.bore >= bores) {
        error = QStringLiteral("bad bore %1").arg(o.bore);
        return std::nullopt;
    }
    return o;
}

// The settings and form of a fresh Setup window: the bore, inches (degrees) and seconds.
struct FormSession {
    // settings is declared before form, so it is constructed before the form is given a reference
    // to it.
    FormSession(const SettingsOptions& o, Prompter& p) : form(settings, p)
    {
        prepareStartSettings(settings, o.edition);
        // Only a bore above 0 is selected here; 0 and -1 leave whatever prepareStartSettings
        // chose.
        if (o.bore > 0) {
            settings.BoreIndex = static_cast<qint16>(o.bore);
            form.selectBore(QString());
        }
        form.Loading = true;
        form.chooseBritish();  // while loading this also chooses seconds
        form.Loading = false;
        // The form is shown from the settings only after the unit choice has finished loading.
        form.showAllFromSettings();
    }
    Settings settings;
    SetupForm form;
};

// Why a setup file was not read into the session; `missing` when there is no such file.
struct SetupFileProblem {
    // A missing file is flagged so that readFile can report it as a usage error instead of a
    // refusal.
    QString text;
    bool missing = false;
};

// The file's settings through the field rules; what went wrong, if anything.
std::optional<SetupFileProblem> loadSetupFile(const QString& file, FormSession& session)
{
    // Existence is checked first, before any parsing, so that a missing file is told apart from a
    // bad one.
    if (!QFileInfo(file).isFile())
        return SetupFileProblem{QStringLiteral("there is no setup file %1").arg(file), true};
    // The port the file names is shown as the file holds it.
    IniDocument doc;
    QString why;
    if (!doc.load(file, &why))
        return SetupFileProblem{QStringLiteral("cannot read %1: %2").arg(file, why)};
    // An empty or "Unknown" port gives the single label Unknown; any other name is added after
    // Unknown. Index 0 is selected in both cases.
    const QString port = doc.value(QStringLiteral("Setup"), QStringLiteral("COM Port"));
    session.form.setPortLabels(port.isEmpty() || port == QLatin1String("Unknown")
                                   ? QStringList{QStringLiteral("Unknown")}
                                   : QStringList{QStringLiteral("Unknown"), port},
                               0);
    const SetupLoad load = GetSetupSettings(session.form, file, QString());
    // A refusal text takes precedence over the plain invalid-file message.
    if (!load.refused.isEmpty())
        return SetupFileProblem{QStringLiteral("%1 was not loaded: %2").arg(file, load.refused)};
    if (!load.valid)
        return SetupFileProblem{QStringLiteral("%1 is not a setup file of this program").arg(file)};
    session.form.ShowSettings();
    return std::nullopt;
}

// The file's settings through the field rules. Gives the exit code to stop with, if any.
std::optional<int> readFile(const QString& file, FormSession& session, const Streams& io)
{
    const auto problem = loadSetupFile(file, session);
    if (!problem)
        return std::nullopt;
    return problem->missing ? usageError(SettingsCommand, problem->text, io)
                            : refused(SettingsCommand, problem->text, io);
}

// The session on the controller's port, with the link checked.
std::optional<int> connect(const SettingsOptions& o, Session& s)
{
    if (const auto stop = s.choosePort(o.port, o.edition, true))
        return stop;
    if (s.link().CheckLink())
        return std::nullopt;
    return s.refused(QStringLiteral("the controller did not answer the link check on %1").arg(o.port));
}

int show(const SettingsOptions& o, const Streams& io)
{
    if (o.file.isEmpty())
        return usageError(SettingsCommand, QStringLiteral("show needs a setup file"), io);
    // show reads the file with yes turned off and never opens a link.
    CliPrompter prompter(io.err, false);
    FormSession session(o, prompter);
    if (const auto stop = readFile(o.file, session, io))
        return *stop;
    const QStringList listing = settingsListing(session.form);
    if (!o.json) {
        io.print(listing.join(QLatin1Char('\n')) + QLatin1Char('\n'));
        return ExitOk;
    }
    QJsonArray settings, inputs, outputs;
    // Listing lines whose name starts with "Input " or "Output " become plain value strings in
    // inputs or outputs, in listing order. Every other line stays a whole setting object.
    for (const QString& line : listing) {
        const QJsonObject setting = settingObject(line);
        const QString name = setting.value(QStringLiteral("name")).toString();
        if (name.startsWith(QLatin1String("Input ")))
            inputs.append(setting.value(QStringLiteral("value")).toVariant().toString());
        else if (name.startsWith(QLatin1String("Output ")))
            outputs.append(setting.value(QStringLiteral("value")).toVariant().toString());
        else
            settings.append(setting);
    }
    printJson(io, {{QStringLiteral("file"), o.file},
                   {QStringLiteral("settings"), settings},
                   {QStringLiteral("inputs"), inputs},
                   {QStringLiteral("outputs"), outputs}});
    return ExitOk;
}

int download(const SettingsOptions& o, const Streams& io)
{
    if (o.file.isEmpty())
        return usageError(SettingsCommand, QStringLiteral("download needs a setup file"), io);
    // Only download passes the --eeprom flag to the session.
    Session link(SettingsCommand, io, o.eeprom);
    SessionPrompter& prompter = link.prompter;
    if (const auto stop = connect(o, link))
        return *stop;
    // A copy is made, so the bore read from the controller does not change o.
    SettingsOptions withBore = o;
    // Without --bore, the controller is asked with db, and boreFromReply must accept the reply.
    // The number after its first three characters is then clamped to the edition's range, so 7
    // becomes 1 on linear, and a reply that does not parse as a number becomes 0.
    if (o.bore < 0) {
        // The actuator's own bore, so that distances become the right counts.
        if (!link.link().WriteCommand(QStringLiteral("db")))
            return refused(SettingsCommand, link.link().CommErrorText, io);
        const QString reply = link.link().ReadReply();
        QString why;
        if (!boreFromReply(reply, o.edition, why))
            return refused(SettingsCommand, why, io);
        withBore.bore = qBound(0, int(reply.mid(3).toInt()), o.edition == Edition::Rotary ? 4 : 1);
    }
    // The form is built only after the bore is known, so the file's distances are read for that
    // bore.
    FormSession session(withBore, prompter);
    if (const auto stop = readFile(o.file, session, io))
        return *stop;
    // Any red field stops the command before anything is sent, and the message names the red
    // fields, comma-separated.
    if (const QStringList red = session.form.redFields(); !red.isEmpty())
        return refused(SettingsCommand,
                       QStringLiteral("%1 holds values the controller cannot take: %2").arg(o.file, red.join(QStringLiteral(", "))),
                       io);
    // The download follows StopProgram on the same link.
    StopProgram(link.link());
    // When the link gives no error text, a fixed message is used instead.
    if (!DownloadSettings(link.link(), session.settings))
        return refused(SettingsCommand, link.link().CommErrorText.isEmpty() ? QStringLiteral("the download stopped")
                                                          : link.link().CommErrorText,
                       io);
    // The last status line the prompter collected is printed, or a fixed line when it collected
    // none.
    io.print(prompter.statuses.isEmpty() ? QStringLiteral("Settings have been downloaded.\n")
                                         : prompter.statuses.last() + QLatin1Char('\n'));
    return ExitOk;
}

int upload(const SettingsOptions& o, const Streams& io)
{
    if (o.output.isEmpty())
        return usageError(SettingsCommand, QStringLiteral("upload needs -o FILE"), io);
    // upload writes only to -o, so a positional file is refused.
    if (!o.file.isEmpty())
        return usageError(SettingsCommand, QStringLiteral("unexpected argument %1").arg(o.file), io);
    Session link(SettingsCommand, io);
    SessionPrompter& prompter = link.prompter;
    if (const auto stop = connect(o, link))
        return *stop;
    // Without --bore, o.bore is -1, and the form keeps the start bore until the controller's
    // replies are applied.
    FormSession session(o, prompter);
    // Loading stays true while the controller's replies are applied, and is cleared before the
    // form is shown.
    session.form.Loading = true;
    const SettingsReplies replies = readSettingsReplies(link.link());
    if (!replies.ok)
        return refused(SettingsCommand, link.link().CommErrorText.isEmpty() ? QStringLiteral("the upload stopped") : link.link().CommErrorText,
                       io);
    QString why;
    // The db reply must be accepted before the replies are applied to the form.
    if (!boreFromReply(replies.reply(QStringLiteral("db")), o.edition, why))
        return refused(SettingsCommand, why, io);
    // A controller that holds rotary settings is refused when the edition is linear.
    if (applySettingsReplies(session.form, replies, QString()) == BoreSelectResult::RotaryIniFile)
        return refused(SettingsCommand, QStringLiteral("the controller holds the settings of a rotary actuator (use --edition rotary)"),
                       io);
    session.form.Loading = false;
    session.form.ShowSettings();
    // The saved file names the seven inputs Input 1 to Input 7 and the four outputs Output 1 to
    // Output 4.
    for (int j = 0; j < 7; ++j)
        session.settings.InputNames[j] = QStringLiteral("Input %1").arg(j + 1);
    for (int j = 0; j < 4; ++j)
        session.settings.OutputNames[j] = QStringLiteral("Output %1").arg(j + 1);
    // The port as the Setup window would name it.
    session.form.setPortLabels({QStringLiteral("Unknown"), link.ports.labels().value(link.link().ComPort)}, 1);
    if (!SaveSetupSettings(session.form, o.output, &why))
        return refused(SettingsCommand, QStringLiteral("cannot write %1: %2").arg(o.output, why), io);
    io.print(QStringLiteral("Settings have been uploaded into %1.\n").arg(o.output));
    return ExitOk;
}

}  // namespace

// Used by preview. It applies the same field rules and red-field check as download, but with a
// ScriptedPrompter and no link. A missing file here is just an error text, without readFile's
// split between usage and refusal.
std::optional<Settings> setupFileSettings(const QString& file, Edition edition, int bore, QString& error)
{
    SettingsOptions o;
    o.edition = edition;
    o.bore = bore;
    ScriptedPrompter quiet;
    FormSession session(o, quiet);
    if (const auto problem = loadSetupFile(file, session)) {
        error = problem->text;
        return std::nullopt;
    }
    if (const QStringList red = session.form.redFields(); !red.isEmpty()) {
        error = QStringLiteral("%1 holds values the controller cannot take: %2").arg(file, red.join(QStringLiteral(", ")));
        return std::nullopt;
    }
    return session.settings;
}

QString settingsHelp()
{
    return QStringLiteral(
        "Usage: kelvanta-cli settings show FILE.stp\n"
        "       kelvanta-cli settings download --port PORT FILE.stp [--eeprom]\n"
        "       kelvanta-cli settings upload --port PORT -o FILE.stp\n\n"
        "The actuator settings of a setup file, and their transfer to and from a controller.\n"
        "  show      prints the settings the file holds after the Setup window's field rules, one per\n"
        "            line as \"Name = value unit\" in the file's own units, then the input and output names\n"
        "  download  sends the file's settings to the controller (kept over a power cycle only with\n"
        "            --eeprom)\n"
        "  upload    reads the controller's settings and writes them as a setup file; a failed upload\n"
        "            leaves an existing file untouched\n\n"
        "Options:\n"
        "  --port PORT              the controller's port: a device path, or sim; given again (or\n"
        "                           --ports FILE, one path a line), download and upload run on every\n"
        "                           port at once, and upload's -o names a folder for one file a port\n"
        "  -o FILE                  the setup file to write (upload)\n"
        "  --eeprom                 also save the settings in the controller's EEPROM (download)\n"
        "  --bore N                 the bore the file's distances are meant for: 0 (1 in.) or 1 (1.5 in.);\n"
        "                           rotary 0 to 4. Download uses the controller's own bore when not given\n"
        "  --edition linear|rotary  the edition (default linear)\n"
        "  --json                   print the settings as JSON (show)\n"
        "  --help                   this help\n\n"
        "Exit codes: 0 done, 1 the controller refused or did not answer, 2 usage.\n");
}

// The options are read first, and help stops there. parse comes next, and only then is the action
// word matched. So "settings frob --bore 9" reports the bad bore rather than the unknown action.
int settingsCommand(const QStringList& args, const Streams& io)
{
    CommandOptions given;
    if (const auto stop = readOptions(SettingsCommand, settingsHelp(), args,
                                      {{QStringLiteral("-o"), QStringLiteral("--output"), QStringLiteral("--edition"),
                                        QStringLiteral("--bore")},
                                       {QStringLiteral("--eeprom")},
                                       {QStringLiteral("--port"), QStringLiteral("--json")}},
                                      io, given))
        return *stop;
    QString error;
    const auto o = parse(given, error);
    if (!o)
        return usageError(SettingsCommand, error, io);
    if (o->action == QLatin1String("show"))
        return show(*o, io);
    if (o->action == QLatin1String("download"))
        return download(*o, io);
    if (o->action == QLatin1String("upload"))
        return upload(*o, io);
    return usageError(SettingsCommand, QStringLiteral("unknown action %1 (show, download or upload)").arg(o->action), io);
}

}  // namespace kelvanta::cli
