/*
 * Maps program-line commands and palette tags to their editor dialogs, runs an editor on a program
 * window's current row, and installs the editors in the lineEditors() registry. Two tables drive
 * it: tags pairs a palette tag with a dialog factory, and commandTags pairs a two-letter command
 * with the tag whose editor edits it. "move"/"move&output" (FL, FP) and "input"/"Pause" (WI, PI)
 * are handled in code ahead of the tables. registerLineEditors must run first, because it fills
 * editorEnvironment() and the reopen hook that the editors rely on. runLineEditor then builds the
 * dialog with editorForTag, runs it, and on OK writes the result back to the row it opened on.
 */
#include "editors/lineeditors_dialog.h"

#include "editors/conditions_dialog.h"
#include "editors/feed_dialog.h"
#include "editors/simple_dialog.h"
#include "editors/variables_dialog.h"
#include "program/program_window.h"
#include "ui/workfunction.h"

#include <QMainWindow>
#include <QPointer>

namespace kelvanta {

namespace {

// A palette tag and the factory that builds its editor from a line, for tags whose dialog needs
// nothing but the line.
struct TagEntry {
    const char* tag;
    std::unique_ptr<EditorDialog> (*make)(const ProgramLine&);
};

// Lets each table entry be a plain function pointer: make<D> constructs dialog D from the line.
template <class D>
std::unique_ptr<EditorDialog> make(const ProgramLine& l)
{
    return std::make_unique<D>(l);
}

// editorForTag searches this table in order after its special cases, and registerLineEditors adds
// each of these tags to the palette.
const TagEntry tags[] = {
    {"time", make<WaitTimDialog>},       {"home", make<HomeDialog>},
    {"output", make<SetOutDialog>},      {"repeat", make<RepeatDialog>},
    {"if_goto", make<IfGotoDialog>},     {"position", make<DefPosDialog>},
    {"comment", make<CommentDialog>},    {"servo", make<ServoDialog>},
    {"SetVar", make<SetVarDialog>},      {"FeedSensor", make<FdSensorDialog>},
    {"IPB", make<PosRptDialog>},         {"PandR", make<PrmptRdDialog>},
    {"Thrust", make<OperModeDialog>},    {"limits", make<SoftLimDialog>},
    {"torque", make<HoldTorDialog>},
};

// Several commands share a tag: GT and FI both open "if_goto", and SC and SV both open "SetVar".
// tagForLine returns the tag of the first matching command. editorOwns uses the same pairs to
// decide whether a stored line opens with its own fields.
const std::pair<const char*, const char*> commandTags[] = {
    {"HT", "torque"}, {"WT", "time"},   {"WI", "input"},      {"PI", "Pause"}, {"SO", "output"},
    {"GT", "if_goto"}, {"FI", "if_goto"}, {"RP", "repeat"},   {"NO", "comment"}, {"HM", "home"},
    {"DP", "position"}, {"FS", "FeedSensor"}, {"PR", "IPB"},  {"MG", "PandR"}, {"SC", "SetVar"},
    {"SV", "SetVar"}, {"SS", "servo"},  {"OM", "Thrust"},     {"SL", "limits"},
};

// A function-local static, so the hook exists before registration and the frame's destroyed
// handler can clear it. An empty function means cancelling reopens nothing.
std::function<void()>& reopenPaletteHook()
{
    static std::function<void()> hook;
    return hook;
}

}  // namespace

// The two move tags own both FL and FP, and "input"/"Pause" own both WI and PI, so switching
// flavour keeps the stored fields. Any other command must map to exactly this tag: ("SV",
// "SetVar") is owned, while ("SV", "time") and an unknown command are not.
bool editorOwns(const QString& tag, const QString& command)
{
    if (tag == QLatin1String("move") || tag == QLatin1String("move&output"))
        return command == QLatin1String("FL") || command == QLatin1String("FP");
    if (tag == QLatin1String("input") || tag == QLatin1String("Pause"))
        return command == QLatin1String("WI") || command == QLatin1String("PI");
    for (const auto& [c, t] : commandTags)
        if (command == QLatin1String(c))
            return tag == QLatin1String(t);
    return false;
}

std::unique_ptr<EditorDialog> editorForTag(const QString& tag, const ProgramLine& stored)
{
    // A new line starts from its command's defaults: an emptied row keeps fields of the
    // line it held (an output condition, a program jump) that the user never chose here.
    ProgramLine fresh;
    // The default line carries over only the stored command; every other field starts at
    // ProgramLine's defaults.
    fresh.command = stored.command;
    const ProgramLine& current = editorOwns(tag, stored.command) ? stored : fresh;
    if (tag == QLatin1String("move") || tag == QLatin1String("move&output")) {
        // The chosen flavour is remembered in FeedDialog::CommandType(). tagForLine falls back to
        // it for an FL/FP line whose Setting is neither 0 nor 1.
        FeedDialog::CommandType() = tag;
        return std::make_unique<FeedDialog>(tag, current);
    }
    // input and Pause share one dialog class, told apart by the mode string passed to it.
    if (tag == QLatin1String("input"))
        return std::make_unique<WaitInDialog>(QStringLiteral("wait"), current);
    if (tag == QLatin1String("Pause"))
        return std::make_unique<WaitInDialog>(QStringLiteral("pause"), current);
    for (const TagEntry& e : tags)
        if (tag == QLatin1String(e.tag))
            return e.make(current);
    // An unknown tag opens nothing, and runLineEditor then returns at once. This includes the
    // empty tag tagForLine gives for a command with no editor.
    return nullptr;
}

// Example: FP with Setting " 1 " gives "move&output", "SC" gives "SetVar", and an unlisted command
// gives an empty string.
QString tagForLine(const ProgramLine& line)
{
    const QString& c = line.command;
    if (c == QLatin1String("FL") || c == QLatin1String("FP")) {
        // The flavour follows Setting; any other value keeps the last one used.
        if (line.Setting.trimmed() == QLatin1String("0"))
            return QStringLiteral("move");
        if (line.Setting.trimmed() == QLatin1String("1"))
            return QStringLiteral("move&output");
        return FeedDialog::CommandType();
    }
    for (const auto& [command, tag] : commandTags)
        if (c == QLatin1String(command))
            return QString::fromLatin1(tag);
    return QString();
}

void runLineEditor(ProgramWindow& window, const QString& tag)
{
    ProgramDocument& doc = window.doc();
    // The row is captured before the dialog runs. SelectRow puts it back, so the result goes to
    // the row the editor opened on even if the selection moved meanwhile.
    const int row = doc.CurrentRow;
    std::unique_ptr<EditorDialog> dialog = editorForTag(tag, doc.CurrentLine);
    if (!dialog)
        return;
    const int result = execEditorDialog(*dialog);
    if (result == QDialog::Accepted) {
        doc.SelectRow(row);
        doc.UpdateCurLine(dialog->result());
    } else if (dialog->reopenPalette() && reopenPaletteHook()) {
        reopenPaletteHook()();
    }
}

void registerLineEditors(WorkFunctionHost& host, std::function<void()> reopenPalette,
                         std::function<void()> namesChanged)
{
    // The environment is reset first, so nothing from an earlier frame survives. The lambdas hold
    // the host by reference, so the destroyed handler below must clear them when the frame goes
    // away.
    EditorEnvironment& env = editorEnvironment();
    env = EditorEnvironment{};
    env.prompterOf = [&host] { return &host.prompter(); };
    env.controllerOf = [&host] { return host.controller(); };
    env.exec = [&host](QDialog& d) { return host.execDialog(d); };
    env.parent = host.frameWindow();
    env.namesChanged = std::move(namesChanged);
    reopenPaletteHook() = std::move(reopenPalette);
    // The frame going away takes its environment with it (unless a newer frame took over).
    QObject::connect(host.frameWindow(), &QObject::destroyed, [frame = host.frameWindow()] {
        if (editorEnvironment().parent == frame) {
            editorEnvironment() = EditorEnvironment{};
            reopenPaletteHook() = {};
        }
    });

    // The four tags handled in code come first, then every tags entry. Each is registered under
    // "palette:<tag>"; for example, "palette:time" opens WaitTimDialog on the current row.
    QStringList paletteTags = {QStringLiteral("move"), QStringLiteral("move&output"), QStringLiteral("input"),
                               QStringLiteral("Pause")};
    for (const TagEntry& e : tags)
        paletteTags << QString::fromLatin1(e.tag);
    for (const QString& tag : paletteTags)
        lineEditors().insert(QStringLiteral("palette:") + tag, [tag](ProgramWindow& w) { runLineEditor(w, tag); });
    // FL and FP are registered alongside every command in commandTags. Each entry copies the
    // stored line into CurrentLine and opens the editor chosen by tagForLine.
    QStringList commands = {QStringLiteral("FL"), QStringLiteral("FP")};
    for (const auto& entry : commandTags)
        commands << QString::fromLatin1(entry.first);
    for (const QString& command : commands)
        lineEditors().insert(command, [](ProgramWindow& w) {
            ProgramDocument& doc = w.doc();
            // Lines is indexed without a check, so CurrentRow must be a valid row when the entry
            // runs.
            doc.CurrentLine = doc.Lines[doc.CurrentRow];
            runLineEditor(w, tagForLine(doc.CurrentLine));
        });
}

void showVariablesWindow(WorkFunctionHost& host)
{
    // The QPointer turns null once the dialog object is deleted, so a new window is made only
    // then. While the window exists, a call just brings it to the front.
    static QPointer<ChngeVarDialog> open;
    ControllerAccess* controller = host.controller();
    // Without a controller there is nothing to read, so no window opens.
    if (!controller)
        return;
    if (open) {
        open->raise();
        open->activateWindow();
        return;
    }
    open = new ChngeVarDialog(*controller, host.frameWindow());
    open->show();
    open->readAll();
}

}  // namespace kelvanta
