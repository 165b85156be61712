/*
 * Runs the programming work function: it keeps the program windows in the host's MDI area, a
 * docked command palette and one reusable error log, and turns menu, toolbar and palette commands
 * into actions on the active program window or on the controller. The active window is tracked
 * through m_lastCurrent, which subWindowActivated updates and ActiveProgramWindow reads; most
 * commands start from it and do nothing when it is null. Controller work (compare, download,
 * upload, run, stop) goes through asynchronous ControllerAccess callbacks. These stop the host's
 * status poll, finish by restarting it where they stopped it, and call operationFinished. enter
 * and leave hide and reshow the windows when the user switches functions, and exitCheck closes
 * them one by one when the application quits.
 */
#include "program/programming_function.h"

#include "link/prgnum_dialog.h"
#include "link/programtransfer.h"
#include "program/commandpalette_widget.h"
#include "program/errorlog_window.h"
#include "program/printprg_dialog.h"
#include "program/programcompare.h"
#include "program/programservices.h"
#include "program/sourceuptodate.h"
#include "program/syntaxwarnings.h"
#include "program/viewcode_dialog.h"
#include "setup/appinfo.h"
#include "setup/settings.h"
#include "ui/icons.h"

#include <QDir>
#include <QEvent>
#include <QDockWidget>
#include <QFileInfo>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <exception>

namespace kelvanta {

namespace {

// Decodes the exception text with the local 8-bit codec, so messages from the standard library or
// the OS read as the system produced them.
QString describeError(const std::exception& e) { return QString::fromLocal8Bit(e.what()); }

// The items that need a program window to act on.
const QList<MenuItem>& programItems()
{
    // Undo and Redo are left out on purpose here: refreshUndoItems sets them from the active
    // document's history instead of from whether a window exists.
    static const QList<MenuItem> items = {MenuItem::Save,  MenuItem::SaveAs, MenuItem::Print,       MenuItem::EditLine,
                                          MenuItem::Cut,   MenuItem::Copy,   MenuItem::Paste,       MenuItem::PasteInserted, MenuItem::Clear,
                                          MenuItem::Insert, MenuItem::Delete, MenuItem::CheckSyntax, MenuItem::ViewSource,
                                          MenuItem::Preview, MenuItem::Download, MenuItem::CompareWithController};
    return items;
}

// A listing with nothing but its end line: the location holds no program.
bool listingIsEmpty(const QString& listing)
{
    // Any run of CR and LF characters counts as one break, so CRLF, LF and CR listings all split
    // the same way.
    static const QRegularExpression lineBreaks(QStringLiteral("[\r\n]+"));
    for (QString line : listing.split(lineBreaks, Qt::SkipEmptyParts)) {
        line = line.trimmed();
        // Leading '>' prompt markers are stripped one at a time, each followed by a trim; "> > EN"
        // reduces to "EN".
        while (line.startsWith(QLatin1Char('>')))
            line = line.mid(1).trimmed();
        // One line that is neither blank nor "EN" (in any case) proves a program is present. "10
        // MA 5\nEN" returns false at its first line, while "> EN\r\n" and an empty listing both
        // return true.
        if (!line.isEmpty() && line.compare(QLatin1String("EN"), Qt::CaseInsensitive) != 0)
            return false;
    }
    return true;
}

// Builds the status text for an upload that found nothing. Location 20 gets the RAM wording, 10 to
// 12 are shown counted from zero (11 gives "Demo program location 1"), and any other number is
// shown as it is (5 gives "Program location 5").
QString emptyLocationText(int location)
{
    if (location == 20)
        return QStringLiteral("The controller's RAM holds no program.");
    if (location >= 10 && location <= 12)
        return QStringLiteral("Demo program location %1 holds no program.").arg(location - 10);
    return QStringLiteral("Program location %1 holds no program.").arg(location);
}

}  // namespace

// Builds the palette and its dock on the host's frame window. The dock can only be closed, never
// floated or moved, and only docks on the right. It starts hidden until enter shows it.
ProgrammingFunction::ProgrammingFunction(WorkFunctionHost& host, QObject* parent) : WorkFunctionModule(host, parent)
{
    QMainWindow* frame = host.frameWindow();
    m_palette = new CommandPaletteWidget(frame);
    m_paletteDock = new QDockWidget(QStringLiteral("Program Options"), frame);
    m_paletteDock->setObjectName(QStringLiteral("ProgOptDock"));
    m_paletteDock->setFeatures(QDockWidget::DockWidgetClosable);
    m_paletteDock->setAllowedAreas(Qt::RightDockWidgetArea);
    m_paletteDock->setWidget(m_palette);
    frame->addDockWidget(Qt::RightDockWidgetArea, m_paletteDock);
    m_paletteDock->hide();
    // A chosen command goes to paletteClick, which inserts it into the active program, or offers
    // to open a new one first.
    connect(m_palette, &CommandPaletteWidget::commandChosen, this, &ProgrammingFunction::paletteClick);
    // The palette docks beside the work area; when it (or anything else) narrows the area, the
    // program windows move and shrink to stay whole inside it, title bar buttons included.
    host.mdiArea()->viewport()->installEventFilter(this);
    // The palette's Done button only hides the dock; it does not touch the program windows.
    connect(m_palette, &CommandPaletteWidget::doneClicked, this, [this] { showCommandPalette(false); });
}

ProgrammingFunction::~ProgrammingFunction() = default;

// Only resizes of the MDI viewport are acted on. The event always goes on to the base filter, so
// it is never swallowed here.
bool ProgrammingFunction::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && watched == host().mdiArea()->viewport())
        keepWindowsInsideArea();
    return WorkFunctionModule::eventFilter(watched, event);
}

// Clips each normal, visible sub-window to the viewport, first in size and then in position. With
// a 600x400 area, a 500x300 window at x=300 has right() 799, so it moves left to x=100. A viewport
// smaller than 200 by 150 leaves every window untouched. Maximised and minimised windows are
// skipped because the MDI area lays them out itself.
void ProgrammingFunction::keepWindowsInsideArea()
{
    const QSize area = host().mdiArea()->viewport()->size();
    if (area.width() < 200 || area.height() < 150)
        return;
    for (QMdiSubWindow* s : host().mdiArea()->subWindowList()) {
        if (!s->isVisible() || s->isMaximized() || s->isMinimized())
            continue;
        QRect g = s->geometry();
        if (g.width() > area.width())
            g.setWidth(area.width());
        if (g.height() > area.height())
            g.setHeight(area.height());
        // QRect::right() is left + width - 1, so ">= area.width()" catches a window whose last
        // pixel column lies past the viewport. qMax keeps the window from going to a negative x.
        if (g.right() >= area.width())
            g.moveLeft(qMax(0, area.width() - g.width()));
        if (g.bottom() >= area.height())
            g.moveTop(qMax(0, area.height() - g.height()));
        if (g != s->geometry())
            s->setGeometry(g);
    }
}

QString ProgrammingFunction::appTitle() const { return appInfo().AppTitle; }

// ---------------------------------------------------------------- entering and leaving

void ProgrammingFunction::enter()
{
    showCommandPalette(true);
    for (ProgramWindow* w : programWindows()) {
        if (QMdiSubWindow* s = subWindowOf(w)) {
            s->show();
            // A redraw only: switching functions changes no program.
            const bool saved = w->doc().Saved;
            w->UpdateGrid();
            w->doc().Saved = saved;
        }
    }
    // The error log comes back only if it still has entries and its widget was not hidden inside
    // its frame (checkSyntax re-shows that widget each time).
    if (m_errorLogSub && m_errorLog && !m_errorLog->entries().isEmpty() && m_errorLog->isVisibleTo(m_errorLogSub))
        m_errorLogSub->show();
    // The window that was active at leave wins. Failing that, the most recently created window is
    // activated; with no windows at all, a new empty program is opened.
    if (m_lastProgramWindow && subWindowOf(m_lastProgramWindow))
        activate(subWindowOf(m_lastProgramWindow));
    else if (!programWindows().isEmpty())
        activate(subWindowOf(programWindows().constLast()));
    else
        NewProgramWindow();
    setProgramItemsEnabled(CheckIfPrgFrm());
}

// Remembers the active window before hiding, because ActiveProgramWindow returns null for hidden
// windows.
void ProgrammingFunction::leave()
{
    m_lastProgramWindow = ActiveProgramWindow();
    for (ProgramWindow* w : programWindows())
        if (QMdiSubWindow* s = subWindowOf(w))
            s->hide();
    if (m_errorLogSub)
        m_errorLogSub->hide();
    showCommandPalette(false);
}

// Returns AskFrame when no program has unsaved, non-blank changes and either this function is not
// the active one or it has no windows. Example: programming is inactive and every window is saved,
// so the frame's own exit question is used. Otherwise each window is closed, so its own save
// prompt can run.
ProgrammingFunction::ExitAnswer ProgrammingFunction::exitCheck(bool active)
{
    const QList<ProgramWindow*> all = programWindows();
    bool changed = false;
    for (ProgramWindow* w : all)
        changed = changed || (!w->doc().Saved && !w->doc().BlankPrg);
    // Programs with changes are asked about whichever function is active; untouched windows
    // (new, or just opened or saved) close without a word when programs are what the user
    // works on.
    if (!changed && !(active && !all.isEmpty()))
        return ExitAnswer::AskFrame;
    // Every program window closes, asking about its own changes, the active one first, then
    // from the most recently opened; the first one that stays open cancels the exit.
    QList<ProgramWindow*> order;
    if (ProgramWindow* current = ActiveProgramWindow())
        order << current;
    // all is in creation order, so walking it in reverse takes the newest window first after the
    // active one.
    for (auto it = all.crbegin(); it != all.crend(); ++it)
        if (!order.contains(*it))
            order << *it;
    for (ProgramWindow* w : order) {
        QMdiSubWindow* s = subWindowOf(w);
        // A hidden window with changes is shown before it closes, so its save question appears
        // over a visible program.
        if (s && s->isHidden() && !w->doc().Saved && !w->doc().BlankPrg)
            s->show();
        // close() returns false when the window's save prompt is cancelled. That stops the loop,
        // and the windows already closed stay closed.
        if (s && !s->close())
            return ExitAnswer::Cancel;
    }
    return ExitAnswer::Proceed;
}

// ---------------------------------------------------------------- program windows

ProgramWindow* ProgrammingFunction::NewProgramWindow()
{
    try {
        const int n = ++m_windowCount;
        // A count that is not above zero produces no window.
        if (n <= 0)
            return nullptr;
        QMdiArea* mdi = host().mdiArea();
        auto* w = new ProgramWindow(*this, n);
        QMdiSubWindow* sub = mdi->addSubWindow(w);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->setWindowIcon(linePicture(2));
        m_programWindows.append(w);
        // The sub-window title follows the program window's own title, so setCaption on the
        // program is all callers need.
        connect(w, &QWidget::windowTitleChanged, sub, &QWidget::setWindowTitle);
        // Any change in a document's undo history refreshes the Undo and Redo menu items.
        connect(&w->doc(), &ProgramDocument::historyChanged, this, &ProgrammingFunction::refreshUndoItems);
        // Cascaded from the top-left corner, and never wider or taller than the area.
        const QSize area = mdi->viewport()->size();
        // The offset cycles every six windows: n=1 and n=7 both start at 0, and n=3 starts at 52.
        const int step = 26 * ((n - 1) % 6);
        // The size is limited to 420..780 by 280..560 and otherwise fills the area less the offset
        // and an 8-pixel margin. For a 1000x700 area and n=3, this gives min(780, 940) = 780 by
        // min(560, 640) = 560. keepWindowsInsideArea then trims windows that the 420/280 minimum
        // makes too big for a small area.
        sub->resize(qMax(420, qMin(780, area.width() - step - 8)), qMax(280, qMin(560, area.height() - step - 8)));
        sub->move(step, step);
        sub->show();
        keepWindowsInsideArea();
        activate(sub);
        setProgramItemsEnabled(true);
        return w;
    } catch (const std::bad_alloc&) {
        prompter().message(QStringLiteral("Out of memory!\r\rPlease, close one or more program windows before opening "
                                          "new ones"),
                           Icon::Critical, Buttons::OK, QStringLiteral("Out of Memory"));
    } catch (const std::exception& e) {
        prompter().message(QStringLiteral("Unexpected error: ") + describeError(e), Icon::Critical, Buttons::OK,
                           QStringLiteral("Error"));
    }
    return nullptr;
}

// Enabling always applies, but disabling is skipped while another work function is active, so the
// programming items are never switched off under that function's menus.
void ProgrammingFunction::setProgramItemsEnabled(bool enabled)
{
    if (host().activeFunction() != WorkFunction::Programming && !enabled)
        return;
    MenuStates& states = host().menuStates();
    for (MenuItem item : programItems())
        states[item].enabled = enabled;
    host().applyMenuStates();
}

// Finds the MDI frame that holds the given widget by a linear search of the area's sub-windows; a
// null widget or an unknown one gives null.
QMdiSubWindow* ProgrammingFunction::subWindowOf(QWidget* w) const
{
    if (!w)
        return nullptr;
    for (QMdiSubWindow* s : host().mdiArea()->subWindowList())
        if (s->widget() == w)
            return s;
    return nullptr;
}

// m_lastCurrent is preferred over the area's current sub-window, so the program the user last
// worked in stays the target while dialogs or the palette have the focus. A hidden frame, or one
// holding the error log, gives null.
ProgramWindow* ProgrammingFunction::ActiveProgramWindow() const
{
    QMdiSubWindow* s = m_lastCurrent ? m_lastCurrent.data() : host().mdiArea()->currentSubWindow();
    if (!s || !s->isVisible())
        return nullptr;
    return qobject_cast<ProgramWindow*>(s->widget());
}

QList<ProgramWindow*> ProgrammingFunction::programWindows() const
{
    QList<ProgramWindow*> out;
    // m_programWindows holds QPointers, so windows already destroyed show up as nulls and are
    // skipped here.
    for (const QPointer<ProgramWindow>& p : m_programWindows)
        if (p)
            out << p.data();
    return out;
}

// Calls subWindowActivated directly as well, so the bookkeeping runs even when the area's own
// activation signal does not fire (for example, when the frame window is inactive).
void ProgrammingFunction::activate(QMdiSubWindow* window)
{
    if (!window)
        return;
    host().mdiArea()->setActiveSubWindow(window);
    subWindowActivated(window);
}

// Ignores null and repeat activations, so each program window gets one deactivated/activated pair
// per switch.
void ProgrammingFunction::subWindowActivated(QMdiSubWindow* window)
{
    if (!window || window == m_lastCurrent)
        return;
    if (m_lastCurrent)
        if (auto* old = qobject_cast<ProgramWindow*>(m_lastCurrent->widget()))
            old->deactivated();
    m_lastCurrent = window;
    if (auto* w = qobject_cast<ProgramWindow*>(window->widget())) {
        w->activated();
        refreshUndoItems();
        ControllerAccess* c = host().controller();
        // Activating a program checks the controller link in the background when a port has been
        // chosen and no transfer is busy; the result is not used here.
        if (c && c->portChosen() && !c->busy())
            c->checkLink([](bool) {});
    }
}

// Called by a program window as it closes: it drops the window from every tracking field, so no
// later command can reach a dead window.
void ProgrammingFunction::programWindowClosed(ProgramWindow& window)
{
    // removeAll also sweeps out any null QPointers that were left by windows already deleted.
    m_programWindows.removeAll(QPointer<ProgramWindow>(&window));
    if (m_errorLogProgram == &window && m_errorLogSub) {
        // The log speaks of this program only: it leaves with it instead of lingering (and
        // being maximised later as the area's last window).
        m_errorLogSub->hide();
        // deleteLater rather than delete, because this may run inside the close event of a sibling
        // sub-window in the same area.
        m_errorLogSub->deleteLater();
        m_errorLogSub = nullptr;
        m_errorLog = nullptr;
    }
    if (m_lastCurrent && m_lastCurrent->widget() == &window)
        m_lastCurrent = nullptr;
    // With the last program gone, the program-only menu items are disabled (see
    // setProgramItemsEnabled for when that is skipped).
    if (programWindows().isEmpty())
        setProgramItemsEnabled(false);
    refreshUndoItems();
}

// Only updates the menus while programming is the active function, so other functions keep their
// own Undo/Redo states.
void ProgrammingFunction::refreshUndoItems()
{
    if (host().activeFunction() != WorkFunction::Programming)
        return;
    ProgramWindow* w = ActiveProgramWindow();
    MenuStates& states = host().menuStates();
    states[MenuItem::Undo].enabled = w && w->doc().canUndo();
    states[MenuItem::Redo].enabled = w && w->doc().canRedo();
    host().applyMenuStates();
}

// Gate for toolbar keys: keys that act on a program are refused, with a message, when no visible
// program window is active.
bool ProgrammingFunction::toolbarKeyAllowed(const QString& key)
{
    if (keyNeedsProgramWindow(key) && !ActiveProgramWindow()) {
        prompter().message(QStringLiteral("Please, select a program window to execute this function"),
                           Icon::Exclamation, Buttons::OK, QStringLiteral("No program window selected"));
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- palette

void ProgrammingFunction::showCommandPalette(bool shown)
{
    if (m_paletteDock)
        m_paletteDock->setVisible(shown);
}

bool ProgrammingFunction::commandPaletteShown() const { return m_paletteDock && m_paletteDock->isVisible(); }

void ProgrammingFunction::openCommandPalette()
{
    showCommandPalette(true);
    m_paletteDock->raise();
    // The "move" button gets the keyboard focus, so the palette can be driven from the keyboard
    // right away.
    if (QPushButton* first = m_palette->button(QStringLiteral("move")))
        first->setFocus();
}

// Inserts the command named by tag into the active program. With no program window it asks to open
// a new one, and gives up if the user declines or creation fails.
void ProgrammingFunction::paletteClick(const QString& tag)
{
    try {
        if (!ActiveProgramWindow()) {
            if (prompter().message(QStringLiteral("Do you want to open a new program to insert this command?"),
                                   Icon::Information, Buttons::YesNo) != Answer::Yes)
                return;
            NewProgramWindow();
            if (!ActiveProgramWindow())
                return;
        }
        ProgramWindow* w = ActiveProgramWindow();
        // Hiding the palette moves the focus; the program being edited stays in front.
        QPointer<QMdiSubWindow> target(subWindowOf(w));
        showCommandPalette(false);
        if (target)
            activate(target);
        // The current line's command is cleared before the new one is written, so UpdateCurLine
        // and the line editors start from an empty command.
        w->doc().CurrentLine.command.clear();
        if (tag == QLatin1String("EndSub")) {
            // The two closing commands need no editor: both write an "RE" line straight away and
            // differ only in the Data value.
            w->doc().UpdateCurLine({.command = QStringLiteral("RE"), .Data = 54});
        } else if (tag == QLatin1String("end_repeat")) {
            w->doc().UpdateCurLine({.command = QStringLiteral("RE"), .Data = 0});
        } else {
            // Line editors are looked up under the key "palette:" followed by the tag. A missing
            // or empty entry falls through to the notice below.
            const auto it = lineEditors().constFind(QStringLiteral("palette:") + tag);
            if (it != lineEditors().constEnd() && *it) {
                (*it)(*w);
            } else {
                QString caption = tag;
                for (const PaletteCommand& c : paletteCommands())
                    if (c.tag == tag)
                        caption = c.caption.trimmed().replace(QLatin1String("&&"), QLatin1String("&"));
                prompter().message(QStringLiteral("The \"") + caption +
                                       QStringLiteral("\" editor is not part of this build yet. Programs opened "
                                                      "from files or uploaded from the controller can be edited "
                                                      "with the Edit menu."),
                                   Icon::Information);
                // The palette is reopened after the notice, so the user can pick another command.
                showCommandPalette(true);
            }
        }
        if (target && host().mdiArea()->currentSubWindow() != target)
            activate(target);
        // Once more after the events the editor's closing brings (the frame's activation).
        QTimer::singleShot(0, this, [this, target] {
            if (target && target->isVisible() && host().mdiArea()->currentSubWindow() != target)
                activate(target);
        });
    } catch (const std::exception& e) {
        prompter().message(QStringLiteral("Unexpected error executing command: ") + describeError(e),
                           Icon::Exclamation);
        showCommandPalette(false);
    }
}

// ---------------------------------------------------------------- files

void ProgrammingFunction::fileOpen()
{
    const QString path = host().chooseOpenFile(QStringLiteral("Open Program File"),
                                               QStringLiteral("Program files (*.prg)|*.prg;*.PRG|All files (*.*)|*.*"),
                                               QString());
    if (path.isEmpty())
        return;
    QDir::setCurrent(QFileInfo(path).absolutePath());
    openProgramFile(path);
}

// The window is created before the file is read and named with the absolute path. The open service
// then fills its document.
ProgramWindow* ProgrammingFunction::openProgramFile(const QString& path)
{
    ProgramWindow* w = NewProgramWindow();
    if (!w)
        return nullptr;
    w->doc().FileName = QFileInfo(path).absoluteFilePath();
    if (programServices().open && !programServices().open(w->doc(), prompter())) {
        // The reason has been given; no window is left behind for a file that was not read.
        discardProgramWindow(w);
        return nullptr;
    }
    // The caption is set only after a successful read, from the file name the document holds at
    // that point.
    w->setCaption(w->doc().FileName);
    return w;
}

// Removes a window whose content never came to exist, such as an unreadable file.
void ProgrammingFunction::discardProgramWindow(ProgramWindow* w)
{
    const bool newest = w->Index() == m_windowCount;
    // Marking the document saved keeps the close from asking whether to save a program the user
    // never saw.
    w->doc().Saved = true;
    if (QMdiSubWindow* s = subWindowOf(w)) {
        s->close();
        delete s;  // at once, so that nothing acts on it meanwhile
    }
    // The number goes back to the next window when nothing came after this one.
    if (newest)
        --m_windowCount;
    // The deleted frame may have been m_lastCurrent, so tracking falls back to whatever the area
    // now reports as current.
    m_lastCurrent = host().mdiArea()->currentSubWindow();
    setProgramItemsEnabled(CheckIfPrgFrm());
}

void ProgrammingFunction::fileSave()
{
    ProgramWindow* w = ActiveProgramWindow();
    if (!w)
        return;
    // An empty FilePath means the program was never saved to a folder (new or uploaded), so saving
    // goes through Save As. saveProgramTo sets FilePath for later saves.
    if (w->doc().FilePath.isEmpty())
        saveProgramAs(*w);
    else if (programServices().save && programServices().save(w->doc(), prompter()))
        w->setCaption(w->doc().FileName);
}

// With no active window it falls back to the most recently created one. The result is false when
// there are no windows or the save does not complete.
bool ProgrammingFunction::fileSaveAs()
{
    ProgramWindow* w = ActiveProgramWindow();
    if (!w) {
        const QList<ProgramWindow*> all = programWindows();
        if (all.isEmpty())
            return false;
        w = all.constLast();
    }
    return saveProgramAs(*w);
}

bool ProgrammingFunction::saveProgramAs(ProgramWindow& window)
{
    QString preset = window.doc().FileName;
    if (preset.isEmpty())
        preset = QStringLiteral("Untitled%1.prg").arg(ProgramIndex);
    QString path = host().chooseSaveFile(QStringLiteral("Save Program File"),
                                         QStringLiteral("Program files (*.prg)|*.prg"), preset,
                                         QStringLiteral("prg"));
    if (path.isEmpty())
        return false;
    // Only a name with no suffix gets ".prg": "job" becomes "job.prg" while "job.txt" is kept as
    // typed.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".prg");
    return saveProgramTo(window, path);
}

// FileName and FilePath are set before the save service runs, so it writes to the new path. They
// stay set even when the save fails.
bool ProgrammingFunction::saveProgramTo(ProgramWindow& window, const QString& path)
{
    ProgramDocument& doc = window.doc();
    const QFileInfo info(path);
    QDir::setCurrent(info.absolutePath());
    doc.FileName = info.absoluteFilePath();
    doc.FilePath = info.absolutePath();
    if (!programServices().save || !programServices().save(doc, prompter()))
        return false;
    window.setCaption(doc.FileName);
    // A settings snapshot is taken after each successful save, which records the current folder
    // set just above.
    host().saveSettingsSnapshot();
    return true;
}

// Prints the active program through PrintPrgDialog, which pulls the source code and the firmware
// line only when it needs them.
void ProgrammingFunction::filePrint()
{
    ProgramWindow* w = ActiveProgramWindow();
    if (!w)
        return;
    PrgPrintContext context;
    context.caption = w->caption();
    context.AppTitle = appInfo().AppTitle;
    context.edition = host().buildOptions().edition;
    QPointer<ProgramWindow> target(w);
    // The source is produced lazily; the QPointer makes it empty if the window closes while the
    // dialog is open.
    context.sourceCode = [this, target]() -> QString {
        if (!target || !programServices().sourceCode)
            return QString();
        return programServices().sourceCode(target->doc(), prompter());
    };
    // Hands the dialog's ready callback either the controller's answer (an empty version when none
    // comes back) or a fixed no-controller line.
    auto lookup = [this](std::function<void(const QString&)> ready) {
        ControllerAccess* c = host().controller();
        if (c && c->PortConnected())
            c->firmwareVersion([ready](std::optional<QString> v) {
                ready(QStringLiteral("Firmware Version: ") + v.value_or(QString()));
            });
        else
            ready(QStringLiteral("Controller firmware version: (no controller detected)"));
    };
    PrintPrgDialog dialog(prompter(), w->doc(), context, host().frameWindow());
    dialog.firmwareLookup = lookup;
    host().execDialog(dialog);
}

// ---------------------------------------------------------------- edit

void ProgrammingFunction::editCommand(MenuItem item)
{
    ProgramWindow* w = ActiveProgramWindow();
    if (!w)
        return;
    ProgramDocument& doc = w->doc();
    // Cut, Copy and Clear run only while the area has any sub-window.
    const bool childrenOpen = !host().mdiArea()->subWindowList().isEmpty();
    switch (item) {
    case MenuItem::EditLine:
        w->EditLine();
        break;
    case MenuItem::Undo:
        doc.Undo();
        break;
    case MenuItem::Redo:
        doc.Redo();
        break;
    case MenuItem::Cut:
        if (childrenOpen)
            doc.CutRows();
        break;
    case MenuItem::Copy:
        if (childrenOpen)
            doc.CopyRows();
        break;
    case MenuItem::Paste:
        doc.PasteRows();
        break;
    case MenuItem::PasteInserted:
        doc.PasteInsertedRows();
        break;
    case MenuItem::Clear:
        if (childrenOpen)
            doc.ClearRows();
        break;
    case MenuItem::Insert:
        doc.InsertRows();
        break;
    case MenuItem::Delete:
        doc.DeleteRows();
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------- tools

void ProgrammingFunction::toolsCommand(MenuItem item)
{
    if (item == MenuItem::CheckSyntax) {
        checkSyntax();
    } else if (item == MenuItem::ViewSource) {
        viewSourceCode();
    } else if (item == MenuItem::CompareWithController) {
        compareWithController();
    } else if (item == MenuItem::Preview) {
        // Runs on the simulated controller in virtual time: no controller is needed.
        if (ProgramWindow* w = ActiveProgramWindow(); w && openPreview)
            openPreview(*w);
    } else if (item == MenuItem::ViewVariables) {
        ControllerAccess* c = host().controller();
        // The variables window needs a live port; offline the user only gets a short notice.
        if (!c || !c->PortConnected())
            prompter().message(QStringLiteral("Not Available Offline"));
        else if (openVariablesWindow)
            openVariablesWindow();
    }
}

// Uploads the program in the controller's RAM location and compares it, row by row, with the
// active program. The first differing row is selected and up to 12 differences are listed.
void ProgrammingFunction::compareWithController()
{
    ProgramWindow* w = ActiveProgramWindow();
    if (!w)
        return;
    ControllerAccess* c = host().controller();
    if (!c || !c->PortConnected()) {
        reportOffline();
        host().operationFinished();
        return;
    }
    // The status poll is stopped for the whole exchange and restarted in the upload callback, so
    // polls do not interleave with the transfer.
    host().stopStatusPoll();
    const QPointer<ProgramWindow> window(w);
    // As for an upload, a running program is stopped first.
    c->stopProgram([this, c, window](bool) {
        host().showTransfer(QStringLiteral("Uploading program..."));
        c->uploadProgram(RamLocation, [this, window](bool ok, const QString& listing, const QString&) {
            host().endTransfer();
            host().startStatusPoll();
            host().operationFinished();
            // A failed upload has been reported by the transfer itself.
            if (!ok || !window)
                return;
            // A RAM location with no program leaves held empty, so every row of the window's
            // program shows up as a difference against "(no row)".
            ProgramDocument held(prompter());
            if (!listingIsEmpty(listing) && programServices().load)
                programServices().load(held, listing, prompter());
            const QList<RowDifference> differences = compareProgramRows(window->doc(), held, settings());
            const QString title = QStringLiteral("Compare with Controller");
            if (differences.isEmpty()) {
                prompter().message(QStringLiteral("The program is the same as the one in the controller's RAM."),
                                   Icon::Information, Buttons::OK, title);
                return;
            }
            if (QMdiSubWindow* sub = subWindowOf(window))
                activate(sub);
            window->SelectRow(differences.first().row);
            // Example: 15 differences list rows 1 to 12 in full and end with "and 3 more."
            constexpr int Listed = 12;
            QString text = differences.size() == 1
                               ? QStringLiteral("1 row differs from the program in the controller's RAM:\n")
                               : QStringLiteral("%1 rows differ from the program in the controller's RAM:\n")
                                     .arg(differences.size());
            const QString none = QStringLiteral("(no row)");
            for (qsizetype i = 0; i < differences.size() && i < Listed; ++i) {
                const RowDifference& d = differences[i];
                text += QStringLiteral("\nRow %1\n    this program: %2\n    controller: %3")
                            .arg(d.row)
                            .arg(d.first.isEmpty() ? none : d.first.trimmed(),
                                 d.second.isEmpty() ? none : d.second.trimmed());
            }
            if (differences.size() > Listed)
                text += QStringLiteral("\n\nand %1 more.").arg(differences.size() - Listed);
            prompter().message(text, Icon::Information, Buttons::OK, title);
        });
    });
}

// Checks the active program and shows the result in the single error log window. The log is
// created on first use and kept afterwards. Windows with an index of zero or less are not checked.
void ProgrammingFunction::checkSyntax()
{
    ProgramWindow* w = ActiveProgramWindow();
    if (!w || w->Index() <= 0)
        return;
    QMdiArea* mdi = host().mdiArea();
    if (!m_errorLog) {
        m_errorLog = new ErrorLogWindow;
        m_errorLogSub = mdi->addSubWindow(m_errorLog);
        m_errorLogSub->setWindowIcon(toolbarPicture(QStringLiteral("check")));
        m_errorLogSub->resize(560, 220);
        // Closing the log only hides it, so the same log object is reused by later checks. It is
        // deleted only with its program, in programWindowClosed.
        m_errorLogSub->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    // Ties the log to this program, so closing the program also takes the log away.
    m_errorLogProgram = w;
    m_errorLog->setTitle(QStringLiteral("Error log for Program #%1").arg(w->Index()));
    m_errorLog->clear();
    // Closing the log with its title-bar button hid the log inside its frame too.
    m_errorLog->show();
    try {
        QStringList log;
        // Without a syntax service the log is simply left empty.
        if (programServices().checkSyntax)
            programServices().checkSyntax(w->doc(), 2, prompter(), &log);
        m_errorLog->addEntries(log);
    } catch (const std::exception& e) {
        prompter().message(describeError(e));
    }
    m_errorLogSub->show();
    // The log is shown beside the program, which stays the window commands act on.
    const QRect area = mdi->viewport()->rect();
    // Puts the log in the bottom-right corner with an 8-pixel margin: in an 800x600 area, a
    // 560x220 log goes to (232, 372).
    m_errorLogSub->move(area.width() - m_errorLogSub->width() - 8, area.height() - m_errorLogSub->height() - 8);
    m_errorLogSub->raise();
    if (QMdiSubWindow* s = subWindowOf(w))
        activate(s);
    // Raised a second time because activating the program brings that program's frame to the
    // front, over the log.
    m_errorLogSub->raise();
}

// Shows the generated source of the active program, which is empty when no source service is set.
void ProgrammingFunction::viewSourceCode()
{
    ProgramWindow* w = ActiveProgramWindow();
    if (!w)
        return;
    QString text;
    if (programServices().sourceCode)
        text = programServices().sourceCode(w->doc(), prompter());
    ViewCodeDialog dialog(prompter(), text, host().frameWindow());
    dialog.setWindowTitle(QStringLiteral("Source code for ") + w->caption());
    host().execDialog(dialog);
}

// ---------------------------------------------------------------- the controller

void ProgrammingFunction::download(std::function<void(bool downloaded)> then)
{
    // Every way out reports whether a program went to the controller.
    auto finish = [this, then](bool downloaded) {
        if (then)
            then(downloaded);
        host().operationFinished();
    };
    ProgramWindow* w = ActiveProgramWindow();
    ControllerAccess* c = host().controller();
    if (!w) {
        finish(false);
        return;
    }
    if (!c || !c->PortConnected()) {
        reportOffline();
        finish(false);
        return;
    }
    // Distances and speeds become counts through the settings: never from placeholders.
    if (!settings().loaded) {
        prompter().message(settingsNotLoadedText(), Icon::Exclamation);
        finish(false);
        return;
    }
    host().stopStatusPoll();
    QPointer<ProgramWindow> target(w);
    // A running program is sent the "x" command first; the run state then shows it as halted
    // before the checks go on.
    c->isProgramRunning([this, c, target, finish](bool running) {
        auto next = [this, c, target, finish] {
            bool downloaded = false;
            bool ok = false;
            if (target && programServices().checkSyntax)
                ok = programServices().checkSyntax(target->doc(), 1, prompter(), nullptr);
            if (ok) {
                // Lines that are legal but would send the carrier beyond the stroke or the
                // software limits are pointed out once more before they go to the controller.
                const QStringList warnings = syntaxWarnings(target->doc().Lines, settings());
                if (!warnings.isEmpty())
                    prompter().message(warnings.join(QLatin1Char('\r')), Icon::Exclamation, Buttons::OK,
                                       QStringLiteral("Download"));
                PrgNumDialog dialog(PrgNumDialog::Download, LastProgramIndex, host().frameWindow());
                // The transfer callback writes downloaded by reference. finish reads it only after
                // execDialog has returned.
                dialog.transfer = [this, c, target, &downloaded](int location, std::function<void()> finished) {
                    QString source;
                    if (target && programServices().sourceCode)
                        source = programServices().sourceCode(target->doc(), prompter());
                    // An empty source is treated as a program that cannot be generated, and the
                    // user is pointed to Check Syntax.
                    if (source.isEmpty()) {
                        host().ShowStatus(QStringLiteral("Program could not be downloaded. Use the Check Syntax "
                                                         "function to identify the problem."),
                                          StatusKind::Error);
                        finished();
                        return;
                    }
                    host().showTransfer(QStringLiteral("Downloading program..."));
                    c->downloadProgram(source, location, [this, finished, &downloaded, location](bool sent) {
                        downloaded = sent;
                        // A completed download becomes the default location offered by the next
                        // Run.
                        if (sent)
                            RunProgramIndex = location;
                        host().endTransfer();
                        finished();
                    });
                };
                host().execDialog(dialog);
                // The dialog's choices are kept after it closes. run reads ProgramIndex to start
                // the program it just sent.
                LastProgramIndex = dialog.LastProgramIndex();
                ProgramIndex = dialog.ProgramIndex();
            } else if (target) {
                host().ShowStatus(QStringLiteral("The program you are trying to download has errors."),
                                  StatusKind::Exclamation);
            }
            host().startStatusPoll();
            finish(downloaded);
        };
        if (running)
            c->sendCommand(QStringLiteral("x"), [this, next](bool) {
                setRunState(false);
                next();
            });
        else
            next();
    });
}

// Lets the user pick a controller location and opens each program found there in a new window
// named with the title the controller reports.
void ProgrammingFunction::upload()
{
    ControllerAccess* c = host().controller();
    host().stopStatusPoll();
    if (!c || !c->PortConnected()) {
        reportOffline();
        host().startStatusPoll();
        host().operationFinished();
        return;
    }
    c->stopProgram([this, c](bool) {
        PrgNumDialog dialog(PrgNumDialog::Upload, LastProgramIndex, host().frameWindow());
        dialog.transfer = [this, c](int location, std::function<void()> finished) {
            host().showTransfer(QStringLiteral("Uploading program..."));
            // A failed upload has been reported by the transfer itself.
            c->uploadProgram(location, [this, finished, location](bool ok, const QString& listing,
                                                                  const QString& title) {
                host().endTransfer();
                // A location with nothing but its end line is reported rather than opened as an
                // empty window.
                if (ok && listingIsEmpty(listing)) {
                    const QString text = emptyLocationText(location);
                    host().ShowStatus(text, StatusKind::Info);
                    prompter().message(text, Icon::Information, Buttons::OK, QStringLiteral("Upload"));
                } else if (ok) {
                    if (ProgramWindow* w = NewProgramWindow()) {
                        // The grid is set up before the listing is loaded into the document, and
                        // AdjustSize then fits the window to the loaded rows.
                        w->InitializeGrid();
                        if (programServices().load)
                            programServices().load(w->doc(), listing, prompter());
                        w->setCaption(title);
                        w->doc().FileName = title;
                        w->AdjustSize();
                    }
                }
                finished();
            });
        };
        host().execDialog(dialog);
        LastProgramIndex = dialog.LastProgramIndex();
        ProgramIndex = dialog.ProgramIndex();
        host().startStatusPoll();
        host().operationFinished();
    });
}

// Runs a stored program. It first offers to download the active program when SourceUpToDate
// reports that the controller does not hold the current source.
void ProgrammingFunction::run()
{
    // Without a controller there is nothing to run: say so before asking anything.
    ControllerAccess* c = host().controller();
    if (!c || !c->PortConnected()) {
        reportOffline();
        host().operationFinished();
        return;
    }
    auto choose = [this] {
        PrgNumDialog dialog(PrgNumDialog::Run, RunProgramIndex, host().frameWindow());
        host().execDialog(dialog);
        LastProgramIndex = dialog.LastProgramIndex();
        ProgramIndex = dialog.ProgramIndex();
        runStep(ProgramIndex);
    };
    if (SourceUpToDate()) {
        choose();
        return;
    }
    if (prompter().message(QStringLiteral("Do you want to download the current program first"), Icon::None,
                           Buttons::YesNo) == Answer::No) {
        // Declining runs whatever program is already stored at the chosen location.
        choose();
        return;
    }
    // Asked to download first: only a program that reached the controller is run, never the
    // one stored there before.
    download([this](bool downloaded) {
        if (!downloaded || ProgramIndex == -1)
            return;
        // Deferred to the next event-loop turn, so download's finish, and with it
        // operationFinished, completes before the run starts a new operation.
        QTimer::singleShot(0, this, [this] { runStep(ProgramIndex); });
    });
}

// A location of -1 runs nothing and just ends the operation. Otherwise the location is remembered
// as the next default for Run.
void ProgrammingFunction::runStep(int location)
{
    ControllerAccess* c = host().controller();
    if (location == -1) {
        host().operationFinished();
        return;
    }
    if (!c || !c->PortConnected()) {
        reportOffline();
        host().operationFinished();
        return;
    }
    RunProgramIndex = location;
    c->runProgram(location, [this, location](bool ok) {
        if (ok) {
            setRunState(true);
            // Location 20 is announced as the RAM program; any other location is announced by its
            // number.
            host().ShowStatus(location == 20 ? QStringLiteral("The program in the controller's RAM is running.")
                                             : QStringLiteral("Program %1 is running.").arg(location),
                              StatusKind::Info);
        } else {
            host().ShowStatus(QStringLiteral("The program could not be started."), StatusKind::Error);
        }
        host().operationFinished();
    });
}

// Run and Stop are always opposite: a running program enables only Stop, a halted one only Run.
void ProgrammingFunction::setRunState(bool running)
{
    MenuStates& states = host().menuStates();
    states[MenuItem::Run].enabled = !running;
    states[MenuItem::Stop].enabled = running;
    host().applyMenuStates();
    host().setRunText(running ? QStringLiteral("Executing ") : QStringLiteral("Halted "));
}

// Explains why the controller cannot be reached. Offline mode gets its own notice; a present but
// unconnected controller reports its last command failure; otherwise the user is told no
// controller is connected.
void ProgrammingFunction::reportOffline()
{
    ControllerAccess* c = host().controller();
    if (host().workingOffline()) {
        prompter().message(QStringLiteral("Kelvanta is working offline. Untick Tools, Work Offline to connect to "
                                          "the controller again."),
                           Icon::Information, Buttons::OK, QStringLiteral("Working offline"));
    } else if (c) {
        c->reportCommandFailure();
    } else {
        prompter().message(QStringLiteral("No controller is connected."), Icon::Exclamation);
    }
}

// Stops the program running on the controller. On success the run state is set to halted; a
// failure suggests resetting the controller power.
void ProgrammingFunction::stop()
{
    const QString failed =
        QStringLiteral("The program could not be stopped. You can try to reset the controller power.");
    ControllerAccess* c = host().controller();
    if (!c) {
        prompter().message(failed, Icon::Critical);
        return;
    }
    if (!c->PortConnected()) {
        reportOffline();
        host().operationFinished();
        return;
    }
    c->stopProgram([this, failed](bool ok) {
        if (ok) {
            setRunState(false);
            host().ShowStatus(QStringLiteral("The program has been stopped."), StatusKind::Info);
        } else {
            prompter().message(failed, Icon::Critical);
        }
        host().operationFinished();
    });
}

}  // namespace kelvanta
