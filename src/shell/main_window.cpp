/*
 * Builds the main window: a strip of four work-function buttons above a multiple-document area,
 * with per-function toolbars, menus and a status strip. The work functions are created in button
 * order. m_activeFunction (1 to 4) picks the module that receives menu, toolbar, file and poll
 * events. m_menuStates is the shared table of menu visibility and enabled flags: each module
 * writes its row into it, and applyMenuStates pushes it onto the actions and the active toolbar.
 * setController installs callbacks that turn the controller's online, poll, progress and waiting
 * reports into status text and Run/Stop states, and the destructor clears them again.
 */
#include "shell/main_window.h"

#include "daq/daq_function.h"
#include "display/display_function.h"
#include "display/manualmotion.h"
#include "program/programming_function.h"
#include "link/link.h"
#include "program/printprg_dialog.h"
#include "preview/preview_window.h"
#include "editors/lineeditors_dialog.h"
#include "setup/appinfo.h"
#include "setup/settings.h"
#include "setup/setup_function.h"
#include "shell/statusbar_widget.h"
#include "shell/terminal_dialog.h"
#include "ui/help_window.h"
#include "ui/icons.h"
#include "ui/printsetup_dialog.h"
#include "ui/waiting_dialog.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QPrintDialog>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <exception>

namespace kelvanta {

namespace {

}  // namespace

QString filterSuffix(const QString& qtFilter)
{
    static const QRegularExpression firstPattern(QStringLiteral("\\(\\*\\.([A-Za-z0-9]+)"));
    const QRegularExpressionMatch m = firstPattern.match(qtFilter);
    return m.hasMatch() ? m.captured(1).toLower() : QString();
}

void prepareSaveDialog(QFileDialog& dialog, const QString& defaultSuffix)
{
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(defaultSuffix);
    // A name typed without an extension takes the one of the file type chosen, so the type
    // chosen decides what is written (and what the overwrite question is about).
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, defaultSuffix](const QString& f) {
        const QString suffix = filterSuffix(f);
        dialog.setDefaultSuffix(suffix.isEmpty() ? defaultSuffix : suffix);
    });
}

// "Program files (*.prg)|*.prg;*.PRG|All files (*.*)|*.*" -> "Program files (*.prg *.PRG);;All files (*)":
// each label keeps its words, and the patterns are said once, as the file dialog uses them.
QString qtFileFilter(const QString& filter)
{
    // Strips a trailing parenthesised pattern list from a label, so "All files (*.*)" becomes "All
    // files" before the pattern is appended again.
    static const QRegularExpression patternsInLabel(QStringLiteral("\\s*\\([^)]*\\)\\s*$"));
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    // Parts are read as label/pattern pairs; a trailing label without a pattern is dropped. Each
    // "*.*" becomes "*" and ';' becomes a space, so "*.prg;*.PRG" becomes "*.prg *.PRG".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString pattern = parts[i + 1];
        pattern.replace(QLatin1String("*.*"), QLatin1String("*"));
        pattern.replace(QLatin1Char(';'), QLatin1Char(' '));
        QString label = parts[i];
        label.remove(patternsInLabel);
        out << label.trimmed() + QStringLiteral(" (") + pattern.simplified() + QLatin1Char(')');
    }
    return out.join(QStringLiteral(";;"));
}

namespace {

QString describeError(const std::exception& e) { return QString::fromLocal8Bit(e.what()); }

}  // namespace

MainWindow::MainWindow(const BuildOptions& options, QWidget* parent)
    : QMainWindow(parent), m_options(options), m_prompter(this, this, [] { return appInfo().AppTitle; })
{
    setObjectName(QStringLiteral("MainWindow"));
    setWindowIcon(applicationIcon());
    // Each numbered step runs on its own. An exception shows a critical message, and construction
    // goes on with the next step instead of aborting the window.
    auto step = [this](auto&& fn) {
        try {
            fn();
        } catch (const std::exception& e) {
            prompter().message(QStringLiteral("An unexpected error occurred: ") + describeError(e), Icon::Critical,
                               Buttons::OK, QStringLiteral("Error"));
        }
    };
    // 1. Start in the Setup function.
    step([this] {
        m_activeFunction = 1;
        prepareStartSettings(settings(), m_options.edition);
    });
    // 2. The screen class.
    step([this] {
        const QScreen* screen = QGuiApplication::primaryScreen();
        // Without a primary screen the class falls back to 1, the class layOutForScreen draws
        // smaller.
        ScreenSizeClass() = screen ? screenSizeClass(screen->geometry().width(), screen->logicalDotsPerInch()) : 1;
    });
    // 3. Status messages on, the program-line clipboard emptied.
    step([this] {
        StatusMessagesMode = 1;
        sharedLineClipboard().rows.clear();
    });
    // 4. The window itself.
    step([this] {
        m_mdi = new QMdiArea(this);
        m_mdi->setObjectName(QStringLiteral("mdiArea"));
        m_mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        m_mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        m_mdi->setActivationOrder(QMdiArea::ActivationHistoryOrder);
        auto* central = new QWidget(this);
        auto* v = new QVBoxLayout(central);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(0);
        // The buttons must exist before the strip's loop below adds them, and the toolbars before
        // layOutForScreen and the loop over m_toolbars.
        createFunctionButtons();
        auto* strip = new QWidget(central);
        strip->setObjectName(QStringLiteral("functionStrip"));
        auto* h = new QHBoxLayout(strip);
        h->setContentsMargins(6, 4, 6, 4);
        h->setSpacing(6);
        for (QPushButton* b : m_buttons)
            h->addWidget(b);
        h->addStretch(1);
        v->addWidget(strip);
        v->addWidget(m_mdi, 1);
        setCentralWidget(central);

        m_status = new StatusBarWidget(this);
        setStatusBar(m_status);

        createActions();
        createMenus();
        createToolbars();
        createFunctions();

        connect(m_mdi, &QMdiArea::subWindowActivated, this, &MainWindow::onSubWindowActivated);
        qApp->installEventFilter(this);

        layOutForScreen();
        // Stop starts disabled; the active module's row is then written over the initial states
        // before they reach the actions.
        m_menuStates = initialMenuStates();
        m_menuStates[MenuItem::Stop].enabled = false;
        activeModule().applyMenuRow(m_menuStates);
        applyMenuStates();
        // Function 1 (Setup) is active, so its button is the one disabled and its toolbar the only
        // one shown, the same pattern btnFunction_Click keeps.
        for (int i = 0; i < 4; ++i) {
            m_buttons[i]->setEnabled(i != 0);
            m_toolbars[i]->setVisible(i == 0);
        }
        activeModule().enter();
        registerLineEditors(
            *this, [this] { programming().openCommandPalette(); },
            [this] {
                for (ProgramWindow* w : programming().programWindows())
                    w->UpdateGrid();
            });
        programming().openVariablesWindow = [this] { showVariablesWindow(*this); };
        programming().openPreview = [this](ProgramWindow& program) { showPreviewWindow(this, program, prompter()); };
        resize(1180, 760);
    });
    // 5. End the busy state.
    step([this] { EndBusy(); });
    // 6. The caption.
    step([this] { setWindowTitle(appInfo().caption); });
}

// The work functions, in button order. A new work function is added here.
void MainWindow::createFunctions()
{
    auto* setup = new SetupFunction(*this, this);
    // Button i calls btnFunction_Click(i + 1), so this list follows the same Setup, Programming,
    // Display, Data order.
    m_functions = {setup, new ProgrammingFunction(*this, this), new DisplayFunction(*this, this),
                   new DataFunction(*this, this)};
    // The settings snapshot after a program's Save As is a setup file.
    settingsSnapshotWriter = [setup](const QString& path) { setup->saveSetupFile(path); };
}

ProgrammingFunction& MainWindow::programming() const
{
    // The cast relies on createFunctions placing a ProgrammingFunction in the Programming slot.
    return static_cast<ProgrammingFunction&>(function(WorkFunction::Programming));
}

MainWindow::~MainWindow()
{
    qApp->removeEventFilter(this);
    // main holds the controller in a shared pointer, so it can outlive this window. Clearing every
    // callback keeps late results from calling into a destroyed window.
    if (m_controller) {
        m_controller->onPoll = {};
        m_controller->onOnline = {};
        m_controller->stopEnabled = {};
        m_controller->onProgress = {};
        m_controller->onWaitingWindow = {};
        m_controller->onWaitingLabel = {};
        m_controller->onAdvancedSettings = {};
        m_controller->onClipboardText = {};
    }
    // The child windows go first, while the work functions they report to still exist, and
    // without the area telling this half-destroyed window about activations.
    if (m_mdi) {
        disconnect(m_mdi, nullptr, this, nullptr);
        delete m_mdi;
        m_mdi = nullptr;
    }
    // Deleted after the sub-windows, as the comment above requires; each pointer is nulled so
    // nothing reaches a freed module.
    for (WorkFunctionModule*& f : m_functions) {
        delete f;
        f = nullptr;
    }
}

// ---------------------------------------------------------------- layout

void MainWindow::createFunctionButtons()
{
    const QStringList names = {QStringLiteral("SETUP"), QStringLiteral("PROGRAMMING"),
                               QStringLiteral("DISPLAY && DIAGNOSTICS"), QStringLiteral("DATA ACQUISITION")};
    for (int i = 0; i < 4; ++i) {
        const WorkFunctionInfo& info = workFunctions().at(i);
        auto* b = new QPushButton(info.caption, this);
        // Buttons are named btnFunction1 to btnFunction4, numbered from 1 like the function index
        // they pass.
        b->setObjectName(QStringLiteral("btnFunction%1").arg(i + 1));
        b->setProperty("tag", info.tag);
        b->setMinimumWidth(170);
        b->setMinimumHeight(28);
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QPushButton::clicked, this, [this, i] { btnFunction_Click(i + 1); });
        m_buttons[i] = b;
    }
}

void MainWindow::layOutForScreen()
{
    // Class 1 gets a non-bold font, 140-pixel buttons, a darker grey background and 20-pixel
    // icons; every other class gets bold, 170, lighter grey and 24.
    const int cls = ScreenSizeClass();
    QFont f = font();
    f.setBold(cls != 1);
    f.setItalic(false);
    for (QPushButton* b : m_buttons) {
        b->setFont(f);
        b->setMinimumWidth(cls == 1 ? 140 : 170);
    }
    const QColor background = cls == 1 ? QColor(192, 192, 192) : QColor(224, 224, 224);
    m_mdi->setBackground(background);
    const int iconSize = cls == 1 ? 20 : 24;
    for (QToolBar* t : m_toolbars)
        if (t)
            t->setIconSize(QSize(iconSize, iconSize));
}

// ---------------------------------------------------------------- status strip

void MainWindow::ShowStatus(const QString& text, StatusKind kind)
{
    // Only mode 1 writes to the strip; BeginBusy sets mode 2 to hold further messages back while
    // busy.
    if (StatusMessagesMode != 1)
        return;
    // A null string, as from ShowStatus(), restores the default text, while an empty but non-null
    // string blanks the message.
    m_status->setMessageText(text.isNull() ? DefaultStatusText : text);
    m_status->setIconIndex(statusIconIndex(kind));
}

void MainWindow::SetOnlineStatus(int state)
{
    m_status->setLinkText(state == 0 ? QStringLiteral("OFFLINE") : QStringLiteral("ONLINE"));
}

void MainWindow::BeginBusy(const QString& text)
{
    // Each call adds one level and one override cursor, and EndBusy removes one of each, so nested
    // busy sections balance.
    ++m_busyDepth;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Mode 1 is forced just long enough to show the busy text. Afterwards 1 or 2 becomes 2 (held)
    // and 0 or below becomes 0 (off); EndBusy turns 2 back into 1.
    const int remembered = StatusMessagesMode;
    StatusMessagesMode = 1;
    ShowStatus(text);
    StatusMessagesMode = remembered <= 0 ? 0 : 2;
    m_status->progressBar()->setValue(1);
    m_status->progressBar()->show();
    m_status->progressBar()->raise();
}

void MainWindow::EndBusy()
{
    // The depth guard keeps extra EndBusy calls from popping a cursor some other code pushed.
    if (m_busyDepth > 0) {
        --m_busyDepth;
        QApplication::restoreOverrideCursor();
    }
    m_status->progressBar()->hide();
    if (StatusMessagesMode == 2)
        StatusMessagesMode = 1;
    ShowStatus();
}

void MainWindow::setRunText(const QString& text) { m_status->setRunText(text); }

// The progress bar of a transfer. Status messages stay free, so the link's report of the
// outcome is not held back.
void MainWindow::showTransfer(const QString& text)
{
    ShowStatus(text);
    QProgressBar* bar = m_status->progressBar();
    // A 0..0 range makes the bar an indeterminate busy indicator until a progress report with a
    // known total arrives.
    bar->setRange(0, 0);
    bar->show();
}

void MainWindow::transferProgress(qint64 done, qint64 total)
{
    QProgressBar* bar = m_status->progressBar();
    if (total > 0) {
        bar->setRange(0, 1000);
        // Worked in 64 bits and clamped to 0..1000: 512 of 2048 bytes gives 250. A total of 0
        // leaves the bar indeterminate.
        bar->setValue(int(qBound<qint64>(0, done * 1000 / total, qint64(1000))));
    }
}

void MainWindow::endTransfer()
{
    QProgressBar* bar = m_status->progressBar();
    // The range goes back to 0..100 so that BeginBusy's setValue(1) lands on the ordinary scale
    // again.
    bar->setRange(0, 100);
    bar->hide();
}

// ---------------------------------------------------------------- work functions

void MainWindow::btnFunction_Click(int index)
{
    // Index is 1-based (1 to 4). The switch is refused when the current module will not let go,
    // for example over unsaved work.
    if (index < 1 || index > 4 || !activeModule().mayLeave())
        return;
    // The window is disabled for the whole switch and enabled again afterwards, even when an
    // exception was caught.
    setEnabled(false);
    try {
        setWindowTitle(appInfo().caption);
        for (int i = 1; i <= 4; ++i) {
            m_buttons[i - 1]->setEnabled(i != index);
            m_toolbars[i - 1]->setVisible(i == index);
        }
        // The controller's line buffer is cleared; it answers nothing, so nothing is read.
        if (m_controller && m_controller->PortConnected())
            m_controller->submit([](Link& link) { link.WriteCommand(QStringLiteral("cs")); });
        // The old module leaves before the index changes, and the new one enters after it, so each
        // sees its own index as active.
        activeModule().leave();
        m_activeFunction = static_cast<qint16>(index);
        activeModule().enter();
        UpdateMenus();
    } catch (const std::exception& e) {
        prompter().message(QStringLiteral("Error in btnFunction_click: ") + describeError(e));
    }
    setEnabled(true);
}

bool MainWindow::openGivenFile(const QString& path)
{
    const std::optional<WorkFunction> f = functionForFile(path);
    if (!f)
        return false;
    if (m_activeFunction != static_cast<qint16>(*f))
        btnFunction_Click(static_cast<int>(*f));
    // btnFunction_Click can decline the switch, so the index is checked again before the file goes
    // to a module that is not active.
    if (m_activeFunction != static_cast<qint16>(*f))
        return false;
    return activeModule().openFile(path);
}

void MainWindow::UpdateMenus()
{
    // Outside 1 to 4, activeModule and the toolbar index would have no valid target.
    if (m_activeFunction < 1 || m_activeFunction > 4) {
        prompter().message(QStringLiteral("item not found to update menus"));
        return;
    }
    activeModule().applyMenuRow(m_menuStates);
    applyMenuStates();
}

void MainWindow::applyMenuStates()
{
    for (auto it = m_menuStates.cbegin(); it != m_menuStates.cend(); ++it) {
        // Menu items with no action registered are skipped.
        if (QAction* a = m_actions.value(it.key())) {
            a->setVisible(it->visible);
            a->setEnabled(it->enabled);
        }
    }
    UpdateToolbar();
}

void MainWindow::UpdateToolbar()
{
    // Uses the active function's toolbar, so m_activeFunction must be 1 to 4 here.
    QToolBar* bar = m_toolbars[m_activeFunction - 1];
    for (QAction* a : bar->actions()) {
        // A toolbar action's data holds its key; keys with no menu item keep their current enabled
        // state.
        const auto item = menuItemForKey(a->data().toString());
        if (item)
            a->setEnabled(m_menuStates.value(*item).enabled);
    }
}

void MainWindow::toolbarClick(const QString& key)
{
    WorkFunctionModule& f = activeModule();
    // The module can reject a key, and the click is then ignored.
    if (!f.toolbarKeyAllowed(key))
        return;
    static const QHash<QString, MenuItem> edits = {
        {QStringLiteral("cut"), MenuItem::Cut},       {QStringLiteral("copy"), MenuItem::Copy},
        {QStringLiteral("paste"), MenuItem::Paste},   {QStringLiteral("insert"), MenuItem::Insert},
        {QStringLiteral("delete"), MenuItem::Delete}, {QStringLiteral("clear"), MenuItem::Clear},
        {QStringLiteral("undo"), MenuItem::Undo},     {QStringLiteral("redo"), MenuItem::Redo},
    };
    if (key == QLatin1String("new"))
        f.fileNew();
    else if (key == QLatin1String("open"))
        f.fileOpen();
    else if (key == QLatin1String("save"))
        f.fileSave();
    else if (key == QLatin1String("check"))
        f.toolsCommand(MenuItem::CheckSyntax);
    else if (key == QLatin1String("view"))
        f.toolsCommand(MenuItem::ViewSource);
    else if (key == QLatin1String("preview"))
        f.toolsCommand(MenuItem::Preview);
    else if (key == QLatin1String("print"))
        f.filePrint();
    else if (edits.contains(key))
        f.editCommand(edits.value(key));
    else if (key == QLatin1String("download"))
        f.download();
    else if (key == QLatin1String("upload"))
        f.upload();
    else if (key == QLatin1String("run"))
        f.run();
    else if (key == QLatin1String("stop"))
        f.stop();
    else if (key == QLatin1String("help"))
        contextHelp();
    else
        prompter().message(QStringLiteral("other"));
}

void MainWindow::activateSubWindow(QMdiSubWindow* window)
{
    if (!window)
        return;
    m_mdi->setActiveSubWindow(window);
    // Also called directly, besides the area's signal connected in the constructor, so the module
    // may be told about the same window twice.
    onSubWindowActivated(window);
}

void MainWindow::onSubWindowActivated(QMdiSubWindow* window)
{
    if (window)
        activeModule().subWindowActivated(window);
}

// ---------------------------------------------------------------- dialogs

int MainWindow::execDialog(QDialog& dialog)
{
    // The hook fires from a zero timer owned by the dialog, which runs once exec has started its
    // event loop and never after the dialog is gone.
    if (dialogShown)
        QTimer::singleShot(0, &dialog, [this, d = &dialog] { dialogShown(d); });
    return dialog.exec();
}

QString MainWindow::chooseOpenFile(const QString& title, const QString& filter, const QString& preset)
{
    // When openDialog or saveDialog is set, it answers in place of the file dialog.
    if (openDialog)
        return openDialog(title, filter, preset);
    return QFileDialog::getOpenFileName(this, title, QDir::current().filePath(preset), qtFileFilter(filter));
}

QString MainWindow::chooseSaveFile(const QString& title, const QString& filter, const QString& preset,
                                   const QString& defaultSuffix)
{
    if (saveDialog)
        return saveDialog(title, filter, preset);
    // Only the file name of the preset is used, placed in the current folder.
    QFileDialog dialog(this, title, QDir::current().filePath(QFileInfo(preset).fileName()), qtFileFilter(filter));
    prepareSaveDialog(dialog, defaultSuffix);
    // Cancelling, or accepting with no file selected, returns a null string.
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        return dialog.selectedFiles().constFirst();
    return QString();
}

void MainWindow::saveSettingsSnapshot()
{
    // Nothing is written until both the writer and the settings folder are set.
    if (settingsSnapshotWriter && !SettingsFolder().isEmpty())
        settingsSnapshotWriter(withTrailingSeparator(SettingsFolder()) + QStringLiteral("Def13.stp"));
}

void MainWindow::filePrintSetup()
{
    QPrintDialog dialog(&sharedPrinter(), this);
    labelForPrintSetup(dialog);
    execDialog(dialog);
}

void MainWindow::terminalWindow()
{
    TerminalDialog dialog(m_controller.get(), this);
    execDialog(dialog);
}

// ---------------------------------------------------------------- the controller

void MainWindow::choosePort()
{
    if (!m_controller)
        return;
    const QStringList labels = m_controller->portLabels();
    // labels[0] is the "Unknown" entry, so fewer than two labels means there are no real ports.
    // Dropping it makes a choice's index plus 1 its entry: entry 3 preselects choices[2], and
    // entry 0 preselects the first.
    if (labels.size() < 2)
        return;
    QStringList choices = labels.mid(1);
    const int current = m_controller->currentEntry();
    bool ok = false;
    const QString chosen = QInputDialog::getItem(this, QStringLiteral("Controller Port"),
                                                 QStringLiteral("Port the controller is connected to:"), choices,
                                                 qMax(0, current - 1), false, &ok);
    if (!ok)
        return;
    const int entry = int(choices.indexOf(chosen)) + 1;
    ShowStatus(QStringLiteral("Checking serial port..."));
    // Choosing a port ends offline work; the tick is cleared before the check starts.
    setWorkOfflineTicked(false);
    m_controller->selectPort(entry, [this, chosen](bool online) {
        // On failure a null text restores the default status, and reportPortProblem then explains.
        ShowStatus(online ? QStringLiteral("Controller found") : QString(), online ? StatusKind::Info : StatusKind::None);
        if (!online)
            reportPortProblem(chosen);
        operationFinished();
    });
}

// A port that would not open says why; one that opened but did not answer says that.
void MainWindow::reportPortProblem(const QString& port)
{
    if (!m_controller)
        return;
    // The controller stores a non-empty open error only when the last selectPort failed to open
    // the port.
    const QString why = m_controller->portOpenError();
    if (!why.isEmpty()) {
        prompter().message(QStringLiteral("Kelvanta could not open %1:\r\r").arg(port) + why, Icon::Exclamation,
                           Buttons::OK, QStringLiteral("Controller Port"));
        ShowStatus(QStringLiteral("Could not open %1").arg(port), StatusKind::Error);
    } else {
        ShowStatus(QStringLiteral("The controller did not answer on %1. Check the cable and the controller's power.")
                       .arg(port),
                   StatusKind::Exclamation);
    }
}

void MainWindow::workOffline() { setWorkOffline(true); }

// Ticked: the link is left alone and the tool shows OFFLINE. Unticked: the link check runs
// and the status poll starts again.
void MainWindow::setWorkOffline(bool offline)
{
    setWorkOfflineTicked(offline);
    if (offline) {
        // The workOffline operation is queued first, then the poll is switched off behind it in
        // the same queue.
        if (m_controller)
            m_controller->workOffline();
        stopStatusPoll();
        SetOnlineStatus(0);
        followOnlineState(false);
        ShowStatus(QStringLiteral("Working offline. Untick Tools, Work Offline to connect again."), StatusKind::Info);
        return;
    }
    if (!m_controller)
        return;
    ShowStatus(QStringLiteral("Checking serial port..."));
    m_controller->checkLink([this](bool online) {
        ShowStatus(online ? QStringLiteral("Controller found")
                          : QStringLiteral("The controller did not answer; the status poll keeps trying."),
                   online ? StatusKind::Info : StatusKind::Exclamation);
        // The poll starts whether or not the controller answered, so it keeps trying as the
        // message says.
        startStatusPoll();
        operationFinished();
    });
}

void MainWindow::setWorkOfflineTicked(bool ticked)
{
    m_workingOffline = ticked;
    if (QAction* a = m_actions.value(MenuItem::WorkOffline)) {
        // The signal blocker keeps the action's toggled or triggered handlers from re-entering
        // setWorkOffline.
        const QSignalBlocker block(a);
        a->setChecked(ticked);
    }
}

// Without a controller nothing runs: Stop is of no use, and Run says why it cannot start.
void MainWindow::followOnlineState(bool online)
{
    // Going online changes nothing here; the next poll sets Run and Stop from the run state.
    if (online)
        return;
    m_menuStates[MenuItem::Run].enabled = true;
    m_menuStates[MenuItem::Stop].enabled = false;
    applyMenuStates();
}

void MainWindow::setController(std::shared_ptr<ControllerAccess> controller)
{
    m_controller = std::move(controller);
    if (!m_controller)
        return;
    m_controller->onPoll = [this](const PollResult& r) { afterPoll(r); };
    m_controller->onProgress = [this](qint64 done, qint64 total) { transferProgress(done, total); };
    m_controller->onWaitingWindow = [this](bool shown) {
        if (shown) {
            // The waiting dialog is created on first use and then only shown and hidden; its
            // Cancel asks the controller to cancel the running operation.
            if (!m_waiting) {
                m_waiting = new WaitingDialog(prompter(), this);
                m_waiting->cancelled = [this] {
                    if (m_controller)
                        m_controller->requestCancel();
                };
            }
            m_waiting->show();
        } else if (m_waiting) {
            m_waiting->hide();
        }
    };
    m_controller->onWaitingLabel = [this](const QString& text) {
        if (m_waiting)
            m_waiting->setStatusText(text);
    };
    // No controller answered the start-up scan: the bore choice for offline work.
    m_controller->onAdvancedSettings = [this] {
        function(WorkFunction::Setup).toolsCommand(MenuItem::AdvancedSettings);
    };
    m_controller->onOnline = [this](bool online) {
        SetOnlineStatus(online ? 1 : 0);
        followOnlineState(online);
        // Every work function hears about the change, not only the active one.
        for (WorkFunctionModule* f : m_functions)
            f->onlineChanged(online);
    };
    m_controller->onClipboardText = [](const QString& text) { QGuiApplication::clipboard()->setText(text); };
    m_controller->stopEnabled = [this] {
        // Stop is reported as allowed only when the menu enables it and the active module says
        // Stop ends a program.
        return m_menuStates.value(MenuItem::Stop).enabled && activeModule().stopEndsProgram();
    };
}

void MainWindow::startStatusPoll()
{
    if (m_controller)
        m_controller->setStatusPoll(true);
}

void MainWindow::stopStatusPoll()
{
    if (m_controller)
        m_controller->setStatusPoll(false);
}

void MainWindow::pollNow()
{
    if (m_controller)
        m_controller->pollNow();
}

void MainWindow::afterPoll(const PollResult& r)
{
    SetOnlineStatus(r.online ? 1 : 0);
    m_status->setRunText(r.runText());
    followOnlineState(r.online);
    // A paused program leaves Run and Stop as they are. Executing enables only Stop, and an ended
    // program enables only Run; offline was already handled by followOnlineState.
    if (r.online && !r.paused) {
        if (r.executing) {
            m_menuStates[MenuItem::Run].enabled = false;
            m_menuStates[MenuItem::Stop].enabled = true;
            applyMenuStates();
        } else if (r.programEnded) {
            m_menuStates[MenuItem::Run].enabled = true;
            m_menuStates[MenuItem::Stop].enabled = false;
            applyMenuStates();
        }
    }
    // Offline polls skip the error check and leave m_errorReasonShown as it is.
    if (r.online)
        controllerErrorState(r.error);
    // The module sees the poll after the frame has updated the status and menus; pollFinished
    // comes last.
    activeModule().statusPolled(r);
    Q_EMIT pollFinished();
}

// Once per new error state: the most recent fault of the controller's history says why.
void MainWindow::controllerErrorState(bool inError)
{
    if (!inError) {
        // Cleared on leaving the error state, so the next error reads the fault history again.
        m_errorReasonShown = false;
        return;
    }
    if (m_errorReasonShown || !m_controller)
        return;
    // Set before the read is queued, so further polls in the same error state queue no more reads.
    m_errorReasonShown = true;
    // QPointer lets the result be dropped if the window is destroyed before the fault history
    // arrives.
    QPointer<MainWindow> self(this);
    m_controller->submitFor<FaultHistoryResult>([](Link& link) { return ReadFaultHistory(link); },
                                                [self](FaultHistoryResult r) {
                                                    // A history that could not be read shows nothing; an
                                                    // empty one is reported as empty.
                                                    if (!self || !r.available)
                                                        return;
                                                    self->ShowStatus(r.faults.isEmpty()
                                                                         ? QStringLiteral("Error: the controller's fault history is empty")
                                                                         : QStringLiteral("Error: ") + r.faults.first(),
                                                                     StatusKind::Error);
                                                });
}

void MainWindow::runStartupScan()
{
    if (m_startupScanDone || !m_controller)
        return;
    // Marked done before the scan runs, so a second show or call cannot start another.
    m_startupScanDone = true;
    ShowStatus(QStringLiteral("Checking serial port..."));
    // Not found: the scan itself says so, goes offline and opens the bore choice.
    m_controller->startupScan([this](bool found) {
        ShowStatus(found ? QStringLiteral("Controller found") : QString(), found ? StatusKind::Info : StatusKind::None);
        operationFinished();
    });
}

void MainWindow::about()
{
    auto show = [this](const QString& firmwareLine) {
        prompter().message(appInfo().AppTitle + QStringLiteral("\r") + firmwareLine +
                               QStringLiteral("\r\rSetup, programming and diagnostics for the Kelvanta servo "
                                              "controller."),
                           Icon::Information, Buttons::OK, QStringLiteral("About"));
    };
    // The firmware version is asked for only while connected; otherwise the firmware line stays
    // empty.
    if (m_controller && m_controller->PortConnected()) {
        m_controller->firmwareVersion([show](std::optional<QString> v) {
            show(v ? QStringLiteral("Firmware ") + *v : QStringLiteral("(Firmware Version not available)"));
        });
    } else {
        show(QString());
    }
}

// ---------------------------------------------------------------- windows and help

void MainWindow::arrangeIcons()
{
    int x = 0;
    for (QMdiSubWindow* s : m_mdi->subWindowList(QMdiArea::CreationOrder)) {
        // Only minimized, visible sub-windows are placed, left to right along the bottom of the
        // viewport in creation order.
        if (!s->isVisible() || !s->isMinimized())
            continue;
        s->move(x, m_mdi->viewport()->height() - s->height());
        x += s->width();
    }
}

void MainWindow::showHelp(const QString& page) { HelpWindow::open(page, this); }

// The page of the window in front: a dialog's own page when it has one, otherwise that of
// the active work function.
void MainWindow::contextHelp(QWidget* from)
{
    // A modal dialog in front wins over the widget the key came from.
    QWidget* front = QApplication::activeModalWidget();
    if (!front && from)
        front = from->window();
    // The main window itself has no page of its own, so it always uses the active function's page.
    QString page = front && front != this ? HelpWindow::pageFor(front) : QString();
    if (page.isEmpty())
        page = HelpWindow::pageForFunction(workFunctionInfo(activeFunction()).tag);
    HelpWindow::open(page, front && front != this ? front : this);
}

// ---------------------------------------------------------------- start and exit

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Deferred by a zero timer so the scan starts after the window is shown. main turns the scan
    // off when a port is given on the command line.
    if (m_startupScanEnabled && !m_startupScanDone && m_controller)
        QTimer::singleShot(0, this, &MainWindow::runStartupScan);
}

// Each work function has its say, the active one first; when none had anything to ask, the
// frame asks "Exit Kelvanta?".
bool MainWindow::exitCheck()
{
    // The active module is asked first, then the others in button order.
    QList<WorkFunctionModule*> order{&activeModule()};
    for (WorkFunctionModule* f : m_functions)
        if (f != &activeModule())
            order << f;
    bool proceed = false;
    for (WorkFunctionModule* f : order) {
        // Any Cancel stops the exit at once. Any Proceed means the frame asks nothing, and only
        // when all answer AskFrame does the frame ask.
        switch (f->exitCheck(f == &activeModule())) {
        case WorkFunctionModule::ExitAnswer::Cancel:
            return false;
        case WorkFunctionModule::ExitAnswer::Proceed:
            proceed = true;
            break;
        case WorkFunctionModule::ExitAnswer::AskFrame:
            break;
        }
    }
    if (proceed)
        return true;
    return prompter().message(QStringLiteral("Exit Kelvanta?"), Icon::Question, Buttons::YesNo) == Answer::Yes;
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // A forced close skips every question; main sets it when the tour ends.
    if (m_forceClose) {
        event->accept();
        return;
    }
    if (!exitCheck()) {
        event->ignore();
        return;
    }
    // The poll stops only once the close is accepted.
    stopStatusPoll();
    event->accept();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true swallows every tooltip while m_tooltips is off.
    if (event->type() == QEvent::ToolTip && !m_tooltips)
        return true;
    // F1 anywhere, in this window or in a dialog in front of it: the page of that window.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1 &&
        watched->isWidgetType()) {
        // The F1 key press is consumed so the focused widget never receives it.
        contextHelp(static_cast<QWidget*>(watched));
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace kelvanta
