#include "shell/main_window.h"

#include "daq/daq_function.h"
#include "display/display_function.h"
#include "program/programming_function.h"
#include "link/link.h"
#include "program/printprg_dialog.h"
#include "program/quickline_dialog.h"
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

// "Program files (*.prg)|*.prg;*.PRG|All files (*.*)|*.*" -> "Program files (*.prg *.PRG);;All files (*)":
// each label keeps its words, and the patterns are said once, as the file dialog uses them.
QString qtFileFilter(const QString& filter)
{
    static const QRegularExpression patternsInLabel(QStringLiteral("\\s*\\([^)]*\\)\\s*$"));
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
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
        m_menuStates = initialMenuStates();
        m_menuStates[MenuItem::Stop].enabled = false;
        activeModule().applyMenuRow(m_menuStates);
        applyMenuStates();
        for (int i = 0; i < 4; ++i) {
            m_buttons[i]->setEnabled(i != 0);
            m_toolbars[i]->setVisible(i == 0);
        }
        activeModule().enter();
        QuickLineDialog::registerEditors([this] { programming().openCommandPalette(); });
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
    m_functions = {new SetupFunction(*this, this), new ProgrammingFunction(*this, this), new DisplayFunction(*this, this),
                   new DataFunction(*this, this)};
}

ProgrammingFunction& MainWindow::programming() const
{
    return static_cast<ProgrammingFunction&>(function(WorkFunction::Programming));
}

MainWindow::~MainWindow()
{
    qApp->removeEventFilter(this);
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

void MainWindow::createActions()
{
    struct Def {
        MenuItem item;
        QString text;
        QList<QKeySequence> keys;
        QString icon;
    };
    // Ctrl+X cuts lines, as everywhere else; the tool ends with Ctrl+Q only.
    const QList<Def> defs = {
        {MenuItem::New, QStringLiteral("&New"), {QKeySequence(Qt::CTRL | Qt::Key_N)}, QStringLiteral("new")},
        {MenuItem::Open, QStringLiteral("&Open..."), {QKeySequence(Qt::CTRL | Qt::Key_O)}, QStringLiteral("open")},
        {MenuItem::Save, QStringLiteral("&Save"), {QKeySequence(Qt::CTRL | Qt::Key_S)}, QStringLiteral("save")},
        {MenuItem::SaveAs, QStringLiteral("Save &As..."), {}, {}},
        {MenuItem::Print, QStringLiteral("&Print..."), {QKeySequence(Qt::CTRL | Qt::Key_P)}, QStringLiteral("print")},
        {MenuItem::PrintSetup, QStringLiteral("Print Set&up..."), {}, {}},
        {MenuItem::Exit, QStringLiteral("E&xit"), {QKeySequence(Qt::CTRL | Qt::Key_Q)}, {}},
        {MenuItem::Undo, QStringLiteral("&Undo"), {QKeySequence(Qt::CTRL | Qt::Key_Z)}, {}},
        {MenuItem::EditLine, QStringLiteral("&Edit Line"), {}, {}},
        {MenuItem::Cut, QStringLiteral("Cu&t Lines"), {QKeySequence(Qt::CTRL | Qt::Key_X), QKeySequence(Qt::SHIFT | Qt::Key_Delete)}, QStringLiteral("cut")},
        {MenuItem::Copy, QStringLiteral("&Copy Lines"), {QKeySequence(Qt::CTRL | Qt::Key_Insert), QKeySequence(Qt::CTRL | Qt::Key_C)}, QStringLiteral("copy")},
        {MenuItem::Paste, QStringLiteral("&Paste Lines"), {QKeySequence(Qt::SHIFT | Qt::Key_Insert), QKeySequence(Qt::CTRL | Qt::Key_V)}, QStringLiteral("paste")},
        {MenuItem::Clear, QStringLiteral("Cle&ar Lines"), {}, QStringLiteral("clear")},
        {MenuItem::Insert, QStringLiteral("&Insert Line"), {}, QStringLiteral("insert")},
        {MenuItem::Delete, QStringLiteral("&Delete Lines"), {QKeySequence(Qt::Key_Delete)}, QStringLiteral("delete")},
        {MenuItem::ToolsSetup, QStringLiteral("&Setup"), {}, {}},
        {MenuItem::ToolsProgramming, QStringLiteral("&Programming"), {}, {}},
        {MenuItem::ToolsDisplay, QStringLiteral("D&isplay && Diagnostics"), {}, {}},
        {MenuItem::ToolsData, QStringLiteral("Data &Acquisition"), {}, {}},
        {MenuItem::Download, QStringLiteral("&Download"), {}, QStringLiteral("download")},
        {MenuItem::Upload, QStringLiteral("&Upload"), {}, QStringLiteral("upload")},
        {MenuItem::Run, QStringLiteral("&Run"), {}, QStringLiteral("run")},
        {MenuItem::Stop, QStringLiteral("St&op"), {}, QStringLiteral("stop")},
        {MenuItem::WorkOffline, QStringLiteral("Work O&ffline"), {}, {}},
        {MenuItem::CheckSyntax, QStringLiteral("Check S&yntax"), {}, QStringLiteral("check")},
        {MenuItem::ViewVariables, QStringLiteral("View &Variable Names"), {}, {}},
        {MenuItem::ViewSource, QStringLiteral("View Source &Code"), {}, QStringLiteral("view")},
        {MenuItem::ShowTooltips, QStringLiteral("Show &Tooltips"), {}, {}},
        {MenuItem::Terminal, QStringLiteral("Ter&minal Window"), {}, {}},
        {MenuItem::AdvancedSettings, QStringLiteral("Advanced Settin&gs"), {}, {}},
    };
    for (const Def& d : defs) {
        auto* a = new QAction(d.text, this);
        a->setShortcuts(d.keys);
        a->setShortcutContext(Qt::WindowShortcut);
        if (!d.icon.isEmpty())
            a->setIcon(toolbarPicture(d.icon));
        m_actions.insert(d.item, a);
    }
    m_actions[MenuItem::ShowTooltips]->setCheckable(true);
    m_actions[MenuItem::ShowTooltips]->setChecked(true);
    m_actions[MenuItem::WorkOffline]->setCheckable(true);

    connect(m_actions[MenuItem::New], &QAction::triggered, this, [this] { fileNew(); });
    connect(m_actions[MenuItem::Open], &QAction::triggered, this, [this] { fileOpen(); });
    connect(m_actions[MenuItem::Save], &QAction::triggered, this, [this] { fileSave(); });
    connect(m_actions[MenuItem::SaveAs], &QAction::triggered, this, [this] { fileSaveAs(); });
    connect(m_actions[MenuItem::Print], &QAction::triggered, this, [this] { filePrint(); });
    connect(m_actions[MenuItem::PrintSetup], &QAction::triggered, this, &MainWindow::filePrintSetup);
    connect(m_actions[MenuItem::Exit], &QAction::triggered, this, &QWidget::close);
    for (MenuItem item : {MenuItem::EditLine, MenuItem::Cut, MenuItem::Copy, MenuItem::Paste, MenuItem::Clear,
                          MenuItem::Insert, MenuItem::Delete})
        connect(m_actions[item], &QAction::triggered, this, [this, item] { editCommand(item); });
    connect(m_actions[MenuItem::ToolsSetup], &QAction::triggered, this, [this] { btnFunction_Click(1); });
    connect(m_actions[MenuItem::ToolsProgramming], &QAction::triggered, this, [this] { btnFunction_Click(2); });
    connect(m_actions[MenuItem::ToolsDisplay], &QAction::triggered, this, [this] { btnFunction_Click(3); });
    connect(m_actions[MenuItem::ToolsData], &QAction::triggered, this, [this] { btnFunction_Click(4); });
    connect(m_actions[MenuItem::Download], &QAction::triggered, this, [this] { download(); });
    connect(m_actions[MenuItem::Upload], &QAction::triggered, this, [this] { upload(); });
    connect(m_actions[MenuItem::Run], &QAction::triggered, this, [this] { run(); });
    connect(m_actions[MenuItem::Stop], &QAction::triggered, this, [this] { stop(); });
    connect(m_actions[MenuItem::WorkOffline], &QAction::triggered, this, [this](bool on) { setWorkOffline(on); });
    for (MenuItem item : {MenuItem::CheckSyntax, MenuItem::ViewSource})
        connect(m_actions[item], &QAction::triggered, this, [this, item] { activeModule().toolsCommand(item); });
    // The variables belong to programs and the bore choice to the setup, whichever function
    // is active.
    connect(m_actions[MenuItem::ViewVariables], &QAction::triggered, this,
            [this] { function(WorkFunction::Programming).toolsCommand(MenuItem::ViewVariables); });
    connect(m_actions[MenuItem::ShowTooltips], &QAction::toggled, this, [this](bool on) { m_tooltips = on; });
    connect(m_actions[MenuItem::Terminal], &QAction::triggered, this, &MainWindow::terminalWindow);
    connect(m_actions[MenuItem::AdvancedSettings], &QAction::triggered, this,
            [this] { function(WorkFunction::Setup).toolsCommand(MenuItem::AdvancedSettings); });

    // Between the windows of the work area, whichever of them has the focus.
    m_nextWindow = new QAction(QStringLiteral("&Next Window"), this);
    m_nextWindow->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab));
    m_previousWindow = new QAction(QStringLiteral("Pre&vious Window"), this);
    m_previousWindow->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab));
    for (QAction* a : {m_nextWindow, m_previousWindow}) {
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
    }
    connect(m_nextWindow, &QAction::triggered, this, [this] { m_mdi->activateNextSubWindow(); });
    connect(m_previousWindow, &QAction::triggered, this, [this] { m_mdi->activatePreviousSubWindow(); });
}

void MainWindow::createMenus()
{
    m_fileMenu = menuBar()->addMenu(QStringLiteral("&File"));
    m_fileMenu->addAction(m_actions[MenuItem::New]);
    m_fileMenu->addAction(m_actions[MenuItem::Open]);
    m_fileMenu->addAction(m_actions[MenuItem::Save]);
    m_fileMenu->addAction(m_actions[MenuItem::SaveAs]);
    QAction* sep = m_fileMenu->addSeparator();
    m_actions.insert(MenuItem::FileSeparator, sep);
    m_fileMenu->addAction(m_actions[MenuItem::Print]);
    m_fileMenu->addAction(m_actions[MenuItem::PrintSetup]);
    m_fileMenu->addSeparator();
    m_fileMenu->addAction(m_actions[MenuItem::Exit]);

    m_editMenu = menuBar()->addMenu(QStringLiteral("&Edit"));
    m_actions.insert(MenuItem::EditMenu, m_editMenu->menuAction());
    m_editMenu->addAction(m_actions[MenuItem::Undo]);
    m_editMenu->addAction(m_actions[MenuItem::EditLine]);
    m_editMenu->addSeparator();
    m_editMenu->addAction(m_actions[MenuItem::Cut]);
    m_editMenu->addAction(m_actions[MenuItem::Copy]);
    m_editMenu->addAction(m_actions[MenuItem::Paste]);
    m_editMenu->addSeparator();
    m_editMenu->addAction(m_actions[MenuItem::Clear]);
    m_editMenu->addSeparator();
    m_editMenu->addAction(m_actions[MenuItem::Insert]);
    m_editMenu->addAction(m_actions[MenuItem::Delete]);

    m_toolsMenu = menuBar()->addMenu(QStringLiteral("&Tools"));
    for (MenuItem item : {MenuItem::ToolsSetup, MenuItem::ToolsProgramming, MenuItem::ToolsDisplay, MenuItem::ToolsData})
        m_toolsMenu->addAction(m_actions[item]);
    m_toolsMenu->addSeparator();
    for (MenuItem item : {MenuItem::Download, MenuItem::Upload, MenuItem::Run, MenuItem::Stop})
        m_toolsMenu->addAction(m_actions[item]);
    m_toolsMenu->addSeparator();
    m_toolsMenu->addAction(m_actions[MenuItem::WorkOffline]);
    m_toolsMenu->addSeparator();
    for (MenuItem item : {MenuItem::CheckSyntax, MenuItem::ViewVariables, MenuItem::ViewSource,
                          MenuItem::ShowTooltips, MenuItem::Terminal, MenuItem::AdvancedSettings})
        m_toolsMenu->addAction(m_actions[item]);
    // Until the Setup window's port list exists, the port is chosen here.
    m_toolsMenu->addSeparator();
    QAction* port = m_toolsMenu->addAction(QStringLiteral("Co&ntroller Port..."));
    port->setObjectName(QStringLiteral("mnPort"));
    connect(port, &QAction::triggered, this, &MainWindow::choosePort);

    m_windowMenu = menuBar()->addMenu(QStringLiteral("&Window"));
    m_actions.insert(MenuItem::WindowMenu, m_windowMenu->menuAction());
    connect(m_windowMenu, &QMenu::aboutToShow, this, &MainWindow::updateWindowMenu);
    updateWindowMenu();

    m_helpMenu = menuBar()->addMenu(QStringLiteral("&Help"));
    // F1 itself is the context help (eventFilter): the page of the window in front.
    QAction* contents = m_helpMenu->addAction(QStringLiteral("&Contents"));
    contents->setObjectName(QStringLiteral("mnHelpContents"));
    connect(contents, &QAction::triggered, this, [this] { showHelp(QString()); });
    QAction* started = m_helpMenu->addAction(QStringLiteral("&Getting Started"));
    connect(started, &QAction::triggered, this, [this] { showHelp(QStringLiteral("getting-started.md")); });
    QAction* thisFunction = m_helpMenu->addAction(QStringLiteral("&Help on This Window\tF1"));
    connect(thisFunction, &QAction::triggered, this, [this] { contextHelp(); });
    m_helpMenu->addSeparator();
    QAction* aboutAction = m_helpMenu->addAction(QStringLiteral("&About Kelvanta..."));
    aboutAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    connect(aboutAction, &QAction::triggered, this, &MainWindow::about);
}

void MainWindow::updateWindowMenu()
{
    m_windowMenu->clear();
    m_windowMenu->addAction(QStringLiteral("&Cascade"), m_mdi, &QMdiArea::cascadeSubWindows);
    m_windowMenu->addAction(QStringLiteral("&Tile"), m_mdi, &QMdiArea::tileSubWindows);
    m_windowMenu->addAction(QStringLiteral("&Arrange Icons"), this, &MainWindow::arrangeIcons);
    m_windowMenu->addSeparator();
    m_windowMenu->addAction(m_nextWindow);
    m_windowMenu->addAction(m_previousWindow);
    if (QDockWidget* dock = m_functions[1] ? programming().paletteDock() : nullptr) {
        m_windowMenu->addSeparator();
        QAction* palette = m_windowMenu->addAction(QStringLiteral("Program &Options"));
        palette->setCheckable(true);
        palette->setChecked(dock->isVisible());
        connect(palette, &QAction::toggled, dock, &QDockWidget::setVisible);
    }
    const QList<QMdiSubWindow*> windows = m_mdi->subWindowList(QMdiArea::CreationOrder);
    bool first = true;
    int n = 0;
    for (QMdiSubWindow* w : windows) {
        if (!w->isVisible())
            continue;
        if (first) {
            m_windowMenu->addSeparator();
            first = false;
        }
        QAction* a = m_windowMenu->addAction(QStringLiteral("&%1 %2").arg(++n).arg(w->windowTitle()));
        a->setCheckable(true);
        a->setChecked(w == m_mdi->currentSubWindow());
        connect(a, &QAction::triggered, this, [this, p = QPointer<QMdiSubWindow>(w)] {
            if (p)
                activateSubWindow(p.data());
        });
    }
}

void MainWindow::createToolbars()
{
    const WorkFunction functions[] = {WorkFunction::Setup, WorkFunction::Programming, WorkFunction::Display,
                                      WorkFunction::Data};
    for (int i = 0; i < 4; ++i) {
        const WorkFunctionInfo& info = workFunctionInfo(functions[i]);
        auto* bar = new QToolBar(info.tag, this);
        bar->setObjectName(QStringLiteral("FileToolbar%1").arg(i + 1));
        bar->setProperty("tag", info.tag);
        bar->setMovable(false);
        bar->setFloatable(false);
        bar->toggleViewAction()->setVisible(false);
        for (const ToolbarKey& k : toolbarKeys(functions[i])) {
            QString picture = k.key;
            if (functions[i] == WorkFunction::Data && k.key == QLatin1String("copy"))
                picture = QStringLiteral("graphcopy");
            if (k.key == QLatin1String("help") || k.key == QLatin1String("download") ||
                k.key == QLatin1String("view") || k.key == QLatin1String("cut") || k.key == QLatin1String("run"))
                bar->addSeparator();
            QAction* a = bar->addAction(toolbarPicture(picture), k.tooltip.isEmpty() ? QStringLiteral("Help") : k.tooltip);
            a->setObjectName(k.key);
            a->setToolTip(k.tooltip);
            a->setData(k.key);
            connect(a, &QAction::triggered, this, [this, key = k.key] { toolbarClick(key); });
        }
        addToolBar(Qt::TopToolBarArea, bar);
        m_toolbars[i] = bar;
    }
}

QAction* MainWindow::toolbarAction(WorkFunction f, const QString& key) const
{
    for (QAction* a : toolbar(f)->actions())
        if (a->data().toString() == key)
            return a;
    return nullptr;
}

// ---------------------------------------------------------------- status strip

void MainWindow::ShowStatus(const QString& text, StatusKind kind)
{
    if (StatusMessagesMode != 1)
        return;
    m_status->setMessageText(text.isNull() ? DefaultStatusText : text);
    m_status->setIconIndex(statusIconIndex(kind));
}

void MainWindow::SetOnlineStatus(int state)
{
    m_status->setLinkText(state == 0 ? QStringLiteral("OFFLINE") : QStringLiteral("ONLINE"));
}

void MainWindow::BeginBusy(const QString& text)
{
    ++m_busyDepth;
    QApplication::setOverrideCursor(Qt::WaitCursor);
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
    bar->setRange(0, 0);
    bar->show();
}

void MainWindow::transferProgress(qint64 done, qint64 total)
{
    QProgressBar* bar = m_status->progressBar();
    if (total > 0) {
        bar->setRange(0, 1000);
        bar->setValue(int(qBound<qint64>(0, done * 1000 / total, qint64(1000))));
    }
}

void MainWindow::endTransfer()
{
    QProgressBar* bar = m_status->progressBar();
    bar->setRange(0, 100);
    bar->hide();
}

// ---------------------------------------------------------------- work functions

void MainWindow::btnFunction_Click(int index)
{
    if (index < 1 || index > 4 || !activeModule().mayLeave())
        return;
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
        activeModule().leave();
        m_activeFunction = static_cast<qint16>(index);
        activeModule().enter();
        UpdateMenus();
    } catch (const std::exception& e) {
        prompter().message(QStringLiteral("Error in btnFunction_click: ") + describeError(e));
    }
    setEnabled(true);
}

void MainWindow::UpdateMenus()
{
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
        if (QAction* a = m_actions.value(it.key())) {
            a->setVisible(it->visible);
            a->setEnabled(it->enabled);
        }
    }
    UpdateToolbar();
}

void MainWindow::UpdateToolbar()
{
    QToolBar* bar = m_toolbars[m_activeFunction - 1];
    for (QAction* a : bar->actions()) {
        const auto item = menuItemForKey(a->data().toString());
        if (item)
            a->setEnabled(m_menuStates.value(*item).enabled);
    }
}

void MainWindow::toolbarClick(const QString& key)
{
    WorkFunctionModule& f = activeModule();
    if (!f.toolbarKeyAllowed(key))
        return;
    static const QHash<QString, MenuItem> edits = {
        {QStringLiteral("cut"), MenuItem::Cut},       {QStringLiteral("copy"), MenuItem::Copy},
        {QStringLiteral("paste"), MenuItem::Paste},   {QStringLiteral("insert"), MenuItem::Insert},
        {QStringLiteral("delete"), MenuItem::Delete}, {QStringLiteral("clear"), MenuItem::Clear},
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
    if (dialogShown)
        QTimer::singleShot(0, &dialog, [this, d = &dialog] { dialogShown(d); });
    return dialog.exec();
}

QString MainWindow::chooseOpenFile(const QString& title, const QString& filter, const QString& preset)
{
    if (openDialog)
        return openDialog(title, filter, preset);
    return QFileDialog::getOpenFileName(this, title, QDir::current().filePath(preset), qtFileFilter(filter));
}

QString MainWindow::chooseSaveFile(const QString& title, const QString& filter, const QString& preset,
                                   const QString& defaultSuffix)
{
    if (saveDialog)
        return saveDialog(title, filter, preset);
    QFileDialog dialog(this, title, QDir::current().filePath(QFileInfo(preset).fileName()), qtFileFilter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(defaultSuffix);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        return dialog.selectedFiles().constFirst();
    return QString();
}

void MainWindow::saveSettingsSnapshot()
{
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
    setWorkOfflineTicked(false);
    m_controller->selectPort(entry, [this, chosen](bool online) {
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
        startStatusPoll();
        operationFinished();
    });
}

void MainWindow::setWorkOfflineTicked(bool ticked)
{
    m_workingOffline = ticked;
    if (QAction* a = m_actions.value(MenuItem::WorkOffline)) {
        const QSignalBlocker block(a);
        a->setChecked(ticked);
    }
}

// Without a controller nothing runs: Stop is of no use, and Run says why it cannot start.
void MainWindow::followOnlineState(bool online)
{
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
    // The bore choice for offline work comes with the Setup window; until then the 1 in.
    // bore stays and the status bar says so.
    m_controller->onAdvancedSettings = [this] {
        ShowStatus(QStringLiteral("Working offline with the 1 in. bore. Tools, Controller Port... connects later."),
                   StatusKind::Tip);
    };
    m_controller->onOnline = [this](bool online) {
        SetOnlineStatus(online ? 1 : 0);
        followOnlineState(online);
        for (WorkFunctionModule* f : m_functions)
            f->onlineChanged(online);
    };
    m_controller->onClipboardText = [](const QString& text) { QGuiApplication::clipboard()->setText(text); };
    m_controller->stopEnabled = [this] { return m_menuStates.value(MenuItem::Stop).enabled; };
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
    activeModule().statusPolled(r);
    Q_EMIT pollFinished();
}

void MainWindow::runStartupScan()
{
    if (m_startupScanDone || !m_controller)
        return;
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
    QWidget* front = QApplication::activeModalWidget();
    if (!front && from)
        front = from->window();
    QString page = front && front != this ? HelpWindow::pageFor(front) : QString();
    if (page.isEmpty())
        page = HelpWindow::pageForFunction(workFunctionInfo(activeFunction()).tag);
    HelpWindow::open(page, front && front != this ? front : this);
}

// ---------------------------------------------------------------- start and exit

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (m_startupScanEnabled && !m_startupScanDone && m_controller)
        QTimer::singleShot(0, this, &MainWindow::runStartupScan);
}

// Each work function has its say, the active one first; when none had anything to ask, the
// frame asks "Exit Kelvanta?".
bool MainWindow::exitCheck()
{
    QList<WorkFunctionModule*> order{&activeModule()};
    for (WorkFunctionModule* f : m_functions)
        if (f != &activeModule())
            order << f;
    bool proceed = false;
    for (WorkFunctionModule* f : order) {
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
    if (m_forceClose) {
        event->accept();
        return;
    }
    if (!exitCheck()) {
        event->ignore();
        return;
    }
    stopStatusPoll();
    event->accept();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ToolTip && !m_tooltips)
        return true;
    // F1 anywhere, in this window or in a dialog in front of it: the page of that window.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1 &&
        watched->isWidgetType()) {
        contextHelp(static_cast<QWidget*>(watched));
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace kelvanta
