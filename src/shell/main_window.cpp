#include "shell/main_window.h"

#include "link/prgnum_dialog.h"
#include "link/waiting_dialog.h"
#include "program/errorlog_window.h"
#include "program/printprg_dialog.h"
#include "program/programgrid_widget.h"
#include "program/sourceuptodate.h"
#include "program/viewcode_dialog.h"
#include "setup/settings.h"
#include "shell/appinfo.h"
#include "shell/commandpalette_widget.h"
#include "shell/placeholder_window.h"
#include "shell/quickline_dialog.h"
#include "shell/programservices.h"
#include "shell/statusbar_widget.h"
#include "shell/terminal_dialog.h"
#include "shell/ui/icons.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPrintDialog>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QToolBar>
#include <QVBoxLayout>
#include <exception>

namespace kelvanta {

namespace {

QString qtFilter(const QString& filter)
{
    // "Program Files(*.PRG)|*.prg|All files(*.*)|*.*" -> "Program Files(*.PRG) (*.prg);;All files(*.*) (*)"
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString pattern = parts[i + 1];
        pattern.replace(QLatin1String("*.*"), QLatin1String("*"));
        pattern.replace(QLatin1Char(';'), QLatin1Char(' '));
        out << parts[i] + QStringLiteral(" (") + pattern + QLatin1Char(')');
    }
    return out.join(QStringLiteral(";;"));
}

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
        LastProgramIndex = 0;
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

        m_palette = new CommandPaletteWidget(this);
        m_paletteDock = new QDockWidget(QStringLiteral("Program Options"), this);
        m_paletteDock->setObjectName(QStringLiteral("ProgOptDock"));
        m_paletteDock->setFeatures(QDockWidget::DockWidgetClosable);
        m_paletteDock->setAllowedAreas(Qt::RightDockWidgetArea);
        m_paletteDock->setWidget(m_palette);
        addDockWidget(Qt::RightDockWidgetArea, m_paletteDock);
        m_paletteDock->hide();
        connect(m_palette, &CommandPaletteWidget::commandChosen, this, &MainWindow::paletteClick);
        connect(m_palette, &CommandPaletteWidget::doneClicked, this, [this] { showCommandPalette(false); });

        connect(m_mdi, &QMdiArea::subWindowActivated, this, &MainWindow::onSubWindowActivated);
        qApp->installEventFilter(this);

        layOutForScreen();
        m_menuStates = initialMenuStates();
        m_menuStates[MenuItem::Stop].enabled = false;
        applyMenuTable(m_activeFunction, m_menuStates);
        applyMenuStates();
        for (int i = 0; i < 4; ++i) {
            m_buttons[i]->setEnabled(i != 0);
            m_toolbars[i]->setVisible(i == 0);
        }
        placeholderFor(1);
        QuickLineDialog::registerEditors([this] { openCommandPalette(); });
        resize(1180, 760);
    });
    // 5. End the busy state.
    step([this] { EndBusy(); });
    // 6. The caption.
    step([this] { setWindowTitle(appInfo().caption); });
}

MainWindow::~MainWindow()
{
    qApp->removeEventFilter(this);
    if (m_controller) {
        m_controller->onPoll = {};
        m_controller->onOnline = {};
        m_controller->stopEnabled = {};
    }
}

QString MainWindow::appTitle() const { return appInfo().AppTitle; }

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
    const QList<Def> defs = {
        {MenuItem::New, QStringLiteral("New"), {QKeySequence(Qt::CTRL | Qt::Key_N)}, QStringLiteral("new")},
        {MenuItem::Open, QStringLiteral("Open"), {QKeySequence(Qt::CTRL | Qt::Key_O)}, QStringLiteral("open")},
        {MenuItem::Save, QStringLiteral("Save"), {QKeySequence(Qt::CTRL | Qt::Key_S)}, QStringLiteral("save")},
        {MenuItem::SaveAs, QStringLiteral("Save As"), {}, {}},
        {MenuItem::Print, QStringLiteral("Print"), {QKeySequence(Qt::CTRL | Qt::Key_P)}, QStringLiteral("print")},
        {MenuItem::PrintSetup, QStringLiteral("Print Setup"), {}, {}},
        {MenuItem::Exit, QStringLiteral("Exit"), {QKeySequence(Qt::CTRL | Qt::Key_X), QKeySequence(Qt::CTRL | Qt::Key_Q)}, {}},
        {MenuItem::Undo, QStringLiteral("Undo"), {QKeySequence(Qt::CTRL | Qt::Key_Z)}, {}},
        {MenuItem::EditLine, QStringLiteral("Edit Line"), {}, {}},
        {MenuItem::Cut, QStringLiteral("Cu&t Lines"), {QKeySequence(Qt::SHIFT | Qt::Key_Delete)}, QStringLiteral("cut")},
        {MenuItem::Copy, QStringLiteral("&Copy Lines"), {QKeySequence(Qt::CTRL | Qt::Key_Insert), QKeySequence(Qt::CTRL | Qt::Key_C)}, QStringLiteral("copy")},
        {MenuItem::Paste, QStringLiteral("&Paste Lines"), {QKeySequence(Qt::SHIFT | Qt::Key_Insert), QKeySequence(Qt::CTRL | Qt::Key_V)}, QStringLiteral("paste")},
        {MenuItem::Clear, QStringLiteral("Cle&ar Lines"), {}, QStringLiteral("clear")},
        {MenuItem::Insert, QStringLiteral("Insert Line"), {}, QStringLiteral("insert")},
        {MenuItem::Delete, QStringLiteral("Delete Lines"), {QKeySequence(Qt::Key_Delete)}, QStringLiteral("delete")},
        {MenuItem::ToolsSetup, QStringLiteral("Setup"), {}, {}},
        {MenuItem::ToolsProgramming, QStringLiteral("Programming"), {}, {}},
        {MenuItem::ToolsDisplay, QStringLiteral("Display && Diagnostics"), {}, {}},
        {MenuItem::ToolsData, QStringLiteral("Data Acquisition"), {}, {}},
        {MenuItem::Download, QStringLiteral("Download"), {}, QStringLiteral("download")},
        {MenuItem::Upload, QStringLiteral("Upload"), {}, QStringLiteral("upload")},
        {MenuItem::Run, QStringLiteral("Run"), {}, QStringLiteral("run")},
        {MenuItem::Stop, QStringLiteral("Stop"), {}, QStringLiteral("stop")},
        {MenuItem::WorkOffline, QStringLiteral("Work Offline"), {}, {}},
        {MenuItem::CheckSyntax, QStringLiteral("Check Syntax"), {}, QStringLiteral("check")},
        {MenuItem::ViewVariables, QStringLiteral("View Variable Names"), {}, {}},
        {MenuItem::ViewSource, QStringLiteral("View Source Code"), {}, QStringLiteral("view")},
        {MenuItem::ShowTooltips, QStringLiteral("Show Tooltips"), {}, {}},
        {MenuItem::Terminal, QStringLiteral("Terminal Window"), {}, {}},
        {MenuItem::AdvancedSettings, QStringLiteral("Advanced Settings"), {}, {}},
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

    connect(m_actions[MenuItem::New], &QAction::triggered, this, &MainWindow::fileNew);
    connect(m_actions[MenuItem::Open], &QAction::triggered, this, &MainWindow::fileOpen);
    connect(m_actions[MenuItem::Save], &QAction::triggered, this, &MainWindow::fileSave);
    connect(m_actions[MenuItem::SaveAs], &QAction::triggered, this, [this] { fileSaveAs(); });
    connect(m_actions[MenuItem::Print], &QAction::triggered, this, &MainWindow::filePrint);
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
    connect(m_actions[MenuItem::Upload], &QAction::triggered, this, &MainWindow::upload);
    connect(m_actions[MenuItem::Run], &QAction::triggered, this, &MainWindow::run);
    connect(m_actions[MenuItem::Stop], &QAction::triggered, this, &MainWindow::stop);
    connect(m_actions[MenuItem::WorkOffline], &QAction::triggered, this, &MainWindow::workOffline);
    connect(m_actions[MenuItem::CheckSyntax], &QAction::triggered, this, &MainWindow::checkSyntax);
    connect(m_actions[MenuItem::ViewSource], &QAction::triggered, this, &MainWindow::viewSourceCode);
    connect(m_actions[MenuItem::ViewVariables], &QAction::triggered, this, [this] {
        if (!m_controller || !m_controller->PortConnected()) {
            prompter().message(QStringLiteral("Not Available Offline"));
            return;
        }
        prompter().message(QStringLiteral("The variables window is not part of this build yet."), Icon::Information);
    });
    connect(m_actions[MenuItem::ShowTooltips], &QAction::toggled, this, [this](bool on) { m_tooltips = on; });
    connect(m_actions[MenuItem::Terminal], &QAction::triggered, this, &MainWindow::terminalWindow);
    connect(m_actions[MenuItem::AdvancedSettings], &QAction::triggered, this, [this] {
        prompter().message(QStringLiteral("The Advanced Settings window is not part of this build yet; the 1 in. "
                                          "bore is in use."),
                           Icon::Information);
    });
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
    QAction* port = m_toolsMenu->addAction(QStringLiteral("Controller Port..."));
    port->setObjectName(QStringLiteral("mnPort"));
    connect(port, &QAction::triggered, this, &MainWindow::choosePort);

    m_windowMenu = menuBar()->addMenu(QStringLiteral("&Window"));
    m_actions.insert(MenuItem::WindowMenu, m_windowMenu->menuAction());
    connect(m_windowMenu, &QMenu::aboutToShow, this, &MainWindow::updateWindowMenu);
    updateWindowMenu();

    m_helpMenu = menuBar()->addMenu(QStringLiteral("&Help"));
    QAction* contents = m_helpMenu->addAction(QStringLiteral("Contents"));
    contents->setShortcut(QKeySequence::HelpContents);
    m_helpMenu->addSeparator();
    QAction* aboutAction = m_helpMenu->addAction(QStringLiteral("About Kelvanta..."));
    aboutAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    connect(aboutAction, &QAction::triggered, this, &MainWindow::about);
}

void MainWindow::updateWindowMenu()
{
    m_windowMenu->clear();
    m_windowMenu->addAction(QStringLiteral("Cascade"), m_mdi, &QMdiArea::cascadeSubWindows);
    m_windowMenu->addAction(QStringLiteral("Tiled"), m_mdi, &QMdiArea::tileSubWindows);
    m_windowMenu->addAction(QStringLiteral("Arrage Icons"));
    if (m_paletteDock) {
        m_windowMenu->addSeparator();
        QAction* palette = m_windowMenu->addAction(QStringLiteral("Program Options"));
        palette->setCheckable(true);
        palette->setChecked(m_paletteDock->isVisible());
        connect(palette, &QAction::toggled, this, &MainWindow::showCommandPalette);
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
                activate(p.data());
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

// ---------------------------------------------------------------- work functions

QMdiSubWindow* MainWindow::placeholderFor(int function)
{
    if (function == 2 || function < 1 || function > 4)
        return nullptr;
    if (m_functionWindows[function])
        return m_functionWindows[function];
    QString caption, heading, text;
    switch (function) {
    case 1:
        caption = QStringLiteral("Setup");
        heading = QStringLiteral("Actuator Setup");
        text = QStringLiteral(
            "The actuator settings window (bore, stroke, motion defaults, limits, gains and units) comes with its own "
            "release.\n\nUntil then the tool works with the default settings of the 1 in. bore, in inches and "
            "inches per second. Programs can be written, checked, saved, downloaded and run: press PROGRAMMING.");
        break;
    case 3:
        caption = QStringLiteral("Display & Diagnostics");
        heading = QStringLiteral("Display & Diagnostics");
        text = QStringLiteral("Live positions, inputs and outputs, jogging and the fault history come with their own "
                              "release.");
        break;
    default:
        caption = QStringLiteral("Data Acquisition");
        heading = QStringLiteral("Data Acquisition");
        text = QStringLiteral("Recording a move and plotting it comes with its own release.");
        break;
    }
    auto* w = new PlaceholderWindow(caption, heading, text);
    QMdiSubWindow* sub = m_mdi->addSubWindow(w);
    sub->setAttribute(Qt::WA_DeleteOnClose, function == 3);
    sub->setWindowIcon(applicationIcon());
    sub->resize(560, 320);
    sub->show();
    m_functionWindows[function] = sub;
    return sub;
}

void MainWindow::btnFunction_Click(int index)
{
    if (index < 1 || index > 4)
        return;
    setEnabled(false);
    try {
        setWindowTitle(appInfo().caption);
        for (int i = 1; i <= 4; ++i) {
            m_buttons[i - 1]->setEnabled(i != index);
            m_toolbars[i - 1]->setVisible(i == index);
        }
        if (m_controller && m_controller->PortConnected())
            m_controller->sendCommand(QStringLiteral("cs"), [](bool) {});
        // Leave the current function.
        switch (m_activeFunction) {
        case 1:
        case 4:
            if (m_functionWindows[m_activeFunction])
                m_functionWindows[m_activeFunction]->hide();
            break;
        case 2:
            m_lastProgramWindow = ActiveProgramWindow();
            for (ProgramWindow* w : programWindows())
                if (QMdiSubWindow* s = subWindowOf(w))
                    s->hide();
            if (m_errorLogSub)
                m_errorLogSub->hide();
            break;
        case 3:
            if (m_functionWindows[3])
                m_functionWindows[3]->close();
            break;
        default:
            break;
        }
        showCommandPalette(false);
        // Enter the new one.
        if (index == 2) {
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
            if (m_errorLogSub && m_errorLog && !m_errorLog->entries().isEmpty())
                m_errorLogSub->show();
            if (m_lastProgramWindow && subWindowOf(m_lastProgramWindow))
                activate(subWindowOf(m_lastProgramWindow));
            else if (!programWindows().isEmpty())
                activate(subWindowOf(programWindows().constLast()));
            else
                NewProgramWindow();
        } else if (QMdiSubWindow* s = placeholderFor(index)) {
            s->show();
            activate(s);
        }
        m_activeFunction = static_cast<qint16>(index);
        UpdateMenus();
    } catch (const std::exception& e) {
        prompter().message(QStringLiteral("Error in btnFunction_click: ") + describeError(e));
    }
    setEnabled(true);
}

void MainWindow::UpdateMenus()
{
    if (!applyMenuTable(m_activeFunction, m_menuStates)) {
        prompter().message(QStringLiteral("item not found to update menus"));
        return;
    }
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
    if (m_activeFunction == 2 && keyNeedsProgramWindow(key) && !ActiveProgramWindow()) {
        prompter().message(QStringLiteral("Please, select a program window to execute this function"),
                           Icon::Exclamation, Buttons::OK, QStringLiteral("No program window selected"));
        return;
    }
    static const QHash<QString, MenuItem> edits = {
        {QStringLiteral("cut"), MenuItem::Cut},       {QStringLiteral("copy"), MenuItem::Copy},
        {QStringLiteral("paste"), MenuItem::Paste},   {QStringLiteral("insert"), MenuItem::Insert},
        {QStringLiteral("delete"), MenuItem::Delete}, {QStringLiteral("clear"), MenuItem::Clear},
    };
    if (key == QLatin1String("new"))
        fileNew();
    else if (key == QLatin1String("open"))
        fileOpen();
    else if (key == QLatin1String("save"))
        fileSave();
    else if (key == QLatin1String("check"))
        checkSyntax();
    else if (key == QLatin1String("view"))
        viewSourceCode();
    else if (key == QLatin1String("print"))
        filePrint();
    else if (edits.contains(key))
        editCommand(edits.value(key));
    else if (key == QLatin1String("download"))
        download();
    else if (key == QLatin1String("upload"))
        upload();
    else if (key == QLatin1String("run"))
        run();
    else if (key == QLatin1String("stop"))
        stop();
    else if (key != QLatin1String("help"))
        prompter().message(QStringLiteral("other"));
}

// ---------------------------------------------------------------- program windows

ProgramWindow* MainWindow::NewProgramWindow()
{
    try {
        const int n = ++m_windowCount;
        if (n <= 0)
            return nullptr;
        auto* w = new ProgramWindow(*this, n);
        QMdiSubWindow* sub = m_mdi->addSubWindow(w);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->setWindowIcon(linePicture(2));
        m_programWindows.append(w);
        connect(w, &QWidget::windowTitleChanged, sub, &QWidget::setWindowTitle);
        // Cascaded from the top-left corner, and never wider or taller than the area.
        const QSize area = m_mdi->viewport()->size();
        const int step = 26 * ((n - 1) % 6);
        sub->resize(qMax(420, qMin(780, area.width() - step - 8)), qMax(280, qMin(560, area.height() - step - 8)));
        sub->move(step, step);
        sub->show();
        activate(sub);
        for (MenuItem item : {MenuItem::Save, MenuItem::SaveAs, MenuItem::Print, MenuItem::EditLine, MenuItem::Cut,
                              MenuItem::Copy, MenuItem::Paste, MenuItem::Clear, MenuItem::Insert, MenuItem::Delete,
                              MenuItem::CheckSyntax, MenuItem::ViewSource, MenuItem::Download})
            m_menuStates[item].enabled = true;
        applyMenuStates();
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

QMdiSubWindow* MainWindow::subWindowOf(QWidget* w) const
{
    for (QMdiSubWindow* s : m_mdi->subWindowList())
        if (s->widget() == w)
            return s;
    return nullptr;
}

ProgramWindow* MainWindow::ActiveProgramWindow() const
{
    QMdiSubWindow* s = m_lastCurrent ? m_lastCurrent.data() : m_mdi->currentSubWindow();
    if (!s || !s->isVisible())
        return nullptr;
    return qobject_cast<ProgramWindow*>(s->widget());
}

QList<ProgramWindow*> MainWindow::programWindows() const
{
    QList<ProgramWindow*> out;
    for (const QPointer<ProgramWindow>& p : m_programWindows)
        if (p)
            out << p.data();
    return out;
}

bool MainWindow::CheckIfPrgFrm() const { return !programWindows().isEmpty(); }

void MainWindow::activate(QMdiSubWindow* window)
{
    if (!window)
        return;
    m_mdi->setActiveSubWindow(window);
    onSubWindowActivated(window);
}

void MainWindow::onSubWindowActivated(QMdiSubWindow* window)
{
    if (!window || window == m_lastCurrent)
        return;
    if (m_lastCurrent)
        if (auto* old = qobject_cast<ProgramWindow*>(m_lastCurrent->widget()))
            old->deactivated();
    m_lastCurrent = window;
    if (auto* w = qobject_cast<ProgramWindow*>(window->widget())) {
        w->activated();
        if (m_controller && m_controller->portChosen() && !m_controller->busy())
            m_controller->checkLink([](bool) {});
    }
}

void MainWindow::programWindowClosed(ProgramWindow& window)
{
    m_programWindows.removeAll(QPointer<ProgramWindow>(&window));
    if (m_lastCurrent && m_lastCurrent->widget() == &window)
        m_lastCurrent = nullptr;
    if (programWindows().isEmpty()) {
        for (MenuItem item : {MenuItem::Save, MenuItem::SaveAs, MenuItem::Print, MenuItem::EditLine, MenuItem::Cut,
                              MenuItem::Copy, MenuItem::Paste, MenuItem::Clear, MenuItem::Insert, MenuItem::Delete,
                              MenuItem::CheckSyntax, MenuItem::ViewSource, MenuItem::Download})
            if (m_activeFunction == 2)
                m_menuStates[item].enabled = false;
        applyMenuStates();
    }
}

void MainWindow::showCommandPalette(bool shown)
{
    if (m_paletteDock)
        m_paletteDock->setVisible(shown);
}

bool MainWindow::commandPaletteShown() const { return m_paletteDock && m_paletteDock->isVisible(); }

void MainWindow::openCommandPalette()
{
    showCommandPalette(true);
    m_paletteDock->raise();
    if (QPushButton* first = m_palette->button(QStringLiteral("move")))
        first->setFocus();
}

void MainWindow::paletteClick(const QString& tag)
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
        showCommandPalette(false);
        w->doc().CurrentLine.command.clear();
        if (tag == QLatin1String("EndSub")) {
            w->doc().UpdateCurLine({.command = QStringLiteral("RE"), .Data = 54});
        } else if (tag == QLatin1String("end_repeat")) {
            w->doc().UpdateCurLine({.command = QStringLiteral("RE"), .Data = 0});
        } else {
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
                showCommandPalette(true);
            }
        }
    } catch (const std::exception& e) {
        prompter().message(QStringLiteral("Unexpected error executing command: ") + describeError(e),
                           Icon::Exclamation);
        showCommandPalette(false);
    }
}

// ---------------------------------------------------------------- files

void MainWindow::fileNew()
{
    if (m_activeFunction == 2)
        NewProgramWindow();
}

void MainWindow::fileOpen()
{
    if (m_activeFunction != 2) {
        // Setup and data files open in their own windows, which come with their releases.
        return;
    }
    const QString filter = QStringLiteral("Program Files(*.PRG)|*.prg;*.PRG|All files(*.*)|*.*");
    const QString title = QStringLiteral("Open Program File");
    QString path;
    if (openDialog)
        path = openDialog(title, filter, QString());
    else
        path = QFileDialog::getOpenFileName(this, title, QDir::currentPath(), qtFilter(filter));
    if (path.isEmpty())
        return;
    QDir::setCurrent(QFileInfo(path).absolutePath());
    openProgramFile(path);
}

ProgramWindow* MainWindow::openProgramFile(const QString& path)
{
    ProgramWindow* w = NewProgramWindow();
    if (!w)
        return nullptr;
    w->doc().FileName = QFileInfo(path).absoluteFilePath();
    if (programServices().open) {
        programServices().open(w->doc(), prompter());
        w->setCaption(w->doc().FileName);
    }
    return w;
}

void MainWindow::fileSave()
{
    if (m_activeFunction == 4) {
        fileSaveAs();
        return;
    }
    if (m_activeFunction != 2)
        return;
    ProgramWindow* w = ActiveProgramWindow();
    if (!w)
        return;
    if (w->doc().FilePath.isEmpty())
        saveProgramAs(*w);
    else if (programServices().save && programServices().save(w->doc(), prompter()))
        w->setCaption(w->doc().FileName);
}

bool MainWindow::fileSaveAs()
{
    if (m_activeFunction != 2)
        return false;
    ProgramWindow* w = ActiveProgramWindow();
    if (!w) {
        const QList<ProgramWindow*> all = programWindows();
        if (all.isEmpty())
            return false;
        w = all.constLast();
    }
    return saveProgramAs(*w);
}

bool MainWindow::saveProgramAs(ProgramWindow& window)
{
    ProgramDocument& doc = window.doc();
    QString preset = doc.FileName;
    if (preset.isEmpty())
        preset = QStringLiteral("Untitled%1.prg").arg(ProgramIndex);
    const QString title = QStringLiteral("Save Program File");
    const QString filter = QStringLiteral("Application Files(*.prg)|*.prg");
    QString path;
    if (saveDialog) {
        path = saveDialog(title, filter, preset);
    } else {
        QFileDialog dialog(this, title, QDir::current().filePath(QFileInfo(preset).fileName()), qtFilter(filter));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("prg"));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            path = dialog.selectedFiles().constFirst();
    }
    if (path.isEmpty())
        return false;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".prg");
    return saveProgramTo(window, path);
}

bool MainWindow::saveProgramTo(ProgramWindow& window, const QString& path)
{
    ProgramDocument& doc = window.doc();
    const QFileInfo info(path);
    QDir::setCurrent(info.absolutePath());
    doc.FileName = info.absoluteFilePath();
    doc.FilePath = info.absolutePath();
    if (!programServices().save || !programServices().save(doc, prompter()))
        return false;
    window.setCaption(doc.FileName);
    if (saveSettingsSnapshot && !SettingsFolder().isEmpty())
        saveSettingsSnapshot(withTrailingSeparator(SettingsFolder()) + QStringLiteral("Def13.stp"));
    return true;
}

void MainWindow::filePrint()
{
    if (m_activeFunction != 2)
        return;
    ProgramWindow* w = ActiveProgramWindow();
    if (!w)
        return;
    PrgPrintContext context;
    context.caption = w->caption();
    context.AppTitle = appInfo().AppTitle;
    context.edition = m_options.edition;
    QPointer<ProgramWindow> target(w);
    context.sourceCode = [this, target]() -> QString {
        if (!target || !programServices().sourceCode)
            return QString();
        return programServices().sourceCode(target->doc(), prompter());
    };
    auto lookup = [this](std::function<void(const QString&)> ready) {
        if (m_controller && m_controller->PortConnected())
            m_controller->firmwareVersion([ready](std::optional<QString> v) {
                ready(QStringLiteral("Firmware Version: ") + v.value_or(QString()));
            });
        else
            ready(QStringLiteral("Controller firmware version: (no controller detected)"));
    };
    PrintPrgDialog dialog(prompter(), w->doc(), context, this);
    dialog.firmwareLookup = lookup;
    execDialog(dialog);
}

void MainWindow::filePrintSetup()
{
    QPrintDialog dialog(&sharedPrinter(), this);
    execDialog(dialog);
}

// ---------------------------------------------------------------- edit

void MainWindow::editCommand(MenuItem item)
{
    ProgramWindow* w = ActiveProgramWindow();
    if (!w)
        return;
    ProgramDocument& doc = w->doc();
    const bool childrenOpen = !m_mdi->subWindowList().isEmpty();
    switch (item) {
    case MenuItem::EditLine:
        w->EditLine();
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

void MainWindow::checkSyntax()
{
    ProgramWindow* w = ActiveProgramWindow();
    if (!w || w->Index() <= 0)
        return;
    if (!m_errorLog) {
        m_errorLog = new ErrorLogWindow;
        m_errorLogSub = m_mdi->addSubWindow(m_errorLog);
        m_errorLogSub->setWindowIcon(toolbarPicture(QStringLiteral("check")));
        m_errorLogSub->resize(560, 220);
        m_errorLogSub->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    m_errorLog->setTitle(QStringLiteral("Error log for Program #%1").arg(w->Index()));
    m_errorLog->clear();
    try {
        QStringList log;
        if (programServices().checkSyntax)
            programServices().checkSyntax(w->doc(), 2, prompter(), &log);
        m_errorLog->addEntries(log);
    } catch (const std::exception& e) {
        prompter().message(describeError(e));
    }
    m_errorLogSub->show();
    // The log is shown beside the program, which stays the window commands act on.
    const QRect area = m_mdi->viewport()->rect();
    m_errorLogSub->move(area.width() - m_errorLogSub->width() - 8, area.height() - m_errorLogSub->height() - 8);
    m_errorLogSub->raise();
    if (QMdiSubWindow* s = subWindowOf(w))
        activate(s);
    m_errorLogSub->raise();
}

void MainWindow::viewSourceCode()
{
    ProgramWindow* w = ActiveProgramWindow();
    if (!w)
        return;
    QString text;
    if (programServices().sourceCode)
        text = programServices().sourceCode(w->doc(), prompter());
    ViewCodeDialog dialog(prompter(), text, this);
    dialog.setWindowTitle(QStringLiteral("Source code for ") + w->caption());
    execDialog(dialog);
}

void MainWindow::terminalWindow()
{
    TerminalDialog dialog(m_controller.get(), this);
    execDialog(dialog);
}

int MainWindow::execDialog(QDialog& dialog)
{
    if (dialogShown)
        QTimer::singleShot(0, &dialog, [this, d = &dialog] { dialogShown(d); });
    return dialog.exec();
}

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
    m_controller->selectPort(entry, [this](bool online) {
        ShowStatus(online ? QStringLiteral("Controller found") : QString(), online ? StatusKind::Info : StatusKind::None);
        Q_EMIT operationFinished();
    });
}

void MainWindow::workOffline()
{
    if (m_controller)
        m_controller->workOffline();
    stopStatusPoll();
    SetOnlineStatus(0);
}

void MainWindow::setController(std::shared_ptr<ControllerAccess> controller)
{
    m_controller = std::move(controller);
    if (!m_controller)
        return;
    m_controller->onPoll = [this](const PollResult& r) { afterPoll(r); };
    m_controller->onProgress = [this](qint64 done, qint64 total) {
        QProgressBar* bar = m_status->progressBar();
        if (total > 0) {
            bar->setRange(0, 1000);
            bar->setValue(int(qBound<qint64>(0, done * 1000 / total, qint64(1000))));
        }
    };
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
    m_controller->onOnline = [this](bool online) { SetOnlineStatus(online ? 1 : 0); };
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
        Q_EMIT operationFinished();
    });
}

void MainWindow::download(std::function<void(bool downloaded)> then)
{
    // Every way out reports whether a program went to the controller.
    auto finish = [this, then](bool downloaded) {
        if (then)
            then(downloaded);
        Q_EMIT operationFinished();
    };
    if (m_activeFunction != 2) {
        if (m_activeFunction == 1)
            settingsTransferUnavailable();
        finish(false);
        return;
    }
    ProgramWindow* w = ActiveProgramWindow();
    if (!w) {
        finish(false);
        return;
    }
    if (!m_controller || !m_controller->PortConnected()) {
        if (m_controller)
            m_controller->reportCommandFailure();
        finish(false);
        return;
    }
    stopStatusPoll();
    QPointer<ProgramWindow> target(w);
    m_controller->isProgramRunning([this, target, finish](bool running) {
        auto next = [this, target, finish] {
            bool downloaded = false;
            bool ok = false;
            if (target && programServices().checkSyntax)
                ok = programServices().checkSyntax(target->doc(), 1, prompter(), nullptr);
            if (ok) {
                PrgNumDialog dialog(PrgNumDialog::Download, LastProgramIndex, this);
                dialog.transfer = [this, target, &downloaded](int location, std::function<void()> finished) {
                    QString source;
                    if (target && programServices().sourceCode)
                        source = programServices().sourceCode(target->doc(), prompter());
                    if (source.isEmpty()) {
                        ShowStatus(QStringLiteral("Program could not be downloaded. Use the Check Syntax function to "
                                                  "identify the problem."),
                                   StatusKind::Error);
                        finished();
                        return;
                    }
                    showTransfer(QStringLiteral("Downloading program..."));
                    m_controller->downloadProgram(source, location, [this, finished, &downloaded](bool sent) {
                        downloaded = sent;
                        endTransfer();
                        finished();
                    });
                };
                execDialog(dialog);
                LastProgramIndex = dialog.LastProgramIndex();
                ProgramIndex = dialog.ProgramIndex();
            } else if (target) {
                ShowStatus(QStringLiteral("The program you are trying to download has errors."),
                           StatusKind::Exclamation);
            }
            startStatusPoll();
            finish(downloaded);
        };
        if (running)
            m_controller->sendCommand(QStringLiteral("x"), [next](bool) { next(); });
        else
            next();
    });
}

// Settings go to and come from the controller through the Setup window, which is not part
// of this build yet: say so rather than show an empty failure.
void MainWindow::settingsTransferUnavailable()
{
    prompter().message(QStringLiteral("Settings are sent to and read from the controller by the Setup window, which "
                                      "is not part of this build yet."),
                       Icon::Information);
}

// The progress bar of a transfer. Status messages stay free, so the link's report of the
// outcome is not held back.
void MainWindow::showTransfer(const QString& text)
{
    ShowStatus(text);
    QProgressBar* bar = m_status->progressBar();
    bar->setRange(0, 0);
    bar->show();
}

void MainWindow::endTransfer()
{
    QProgressBar* bar = m_status->progressBar();
    bar->setRange(0, 100);
    bar->hide();
}

void MainWindow::upload()
{
    stopStatusPoll();
    if (m_activeFunction == 1) {
        settingsTransferUnavailable();
        startStatusPoll();
        return;
    }
    if (m_activeFunction != 2) {
        startStatusPoll();
        return;
    }
    if (!m_controller || !m_controller->PortConnected()) {
        if (m_controller)
            m_controller->reportCommandFailure();
        startStatusPoll();
        Q_EMIT operationFinished();
        return;
    }
    m_controller->stopProgram([this](bool) {
        PrgNumDialog dialog(PrgNumDialog::Upload, LastProgramIndex, this);
        dialog.transfer = [this](int location, std::function<void()> finished) {
            showTransfer(QStringLiteral("Uploading program..."));
            m_controller->uploadProgram(location, [this, finished](bool ok, const QString& listing,
                                                                   const QString& title) {
                endTransfer();
                if (ok) {
                    if (ProgramWindow* w = NewProgramWindow()) {
                        w->InitializeGrid();
                        if (programServices().load)
                            programServices().load(w->doc(), listing, prompter());
                        w->setCaption(title);
                        w->doc().FileName = title;
                        w->AdjustSize();
                    }
                } else {
                    m_controller->reportCommandFailure();
                }
                finished();
            });
        };
        execDialog(dialog);
        LastProgramIndex = dialog.LastProgramIndex();
        ProgramIndex = dialog.ProgramIndex();
        startStatusPoll();
        Q_EMIT operationFinished();
    });
}

void MainWindow::run()
{
    if (m_activeFunction != 2)
        return;  // monitoring in the Display function comes with its window
    auto choose = [this] {
        PrgNumDialog dialog(PrgNumDialog::Run, LastProgramIndex, this);
        execDialog(dialog);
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
        choose();
        return;
    }
    // Asked to download first: only a program that reached the controller is run, never the
    // one stored there before.
    download([this](bool downloaded) {
        if (!downloaded || ProgramIndex == -1)
            return;
        QTimer::singleShot(0, this, [this] { runStep(ProgramIndex); });
    });
}

void MainWindow::runStep(int location)
{
    if (location == -1 || !m_controller || !m_controller->PortConnected()) {
        Q_EMIT operationFinished();
        return;
    }
    m_controller->runProgram(location, [this] {
        m_menuStates[MenuItem::Run].enabled = false;
        m_menuStates[MenuItem::Stop].enabled = true;
        applyMenuStates();
        m_status->setRunText(QStringLiteral("Executing "));
        Q_EMIT operationFinished();
    });
}

void MainWindow::stop()
{
    if (m_activeFunction != 2)
        return;
    if (!m_controller) {
        prompter().message(QStringLiteral("The program could not be stopped. You can try to reset the controller "
                                          "power."),
                           Icon::Critical);
        return;
    }
    m_controller->stopProgram([this](bool ok) {
        if (!ok)
            prompter().message(QStringLiteral("The program could not be stopped. You can try to reset the "
                                              "controller power."),
                               Icon::Critical);
        Q_EMIT operationFinished();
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

// ---------------------------------------------------------------- start and exit

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (m_startupScanEnabled && !m_startupScanDone && m_controller)
        QTimer::singleShot(0, this, &MainWindow::runStartupScan);
}

bool MainWindow::exitCheck()
{
    QList<ProgramWindow*> unsaved;
    for (ProgramWindow* w : programWindows())
        if (!w->doc().Saved && !w->doc().BlankPrg)
            unsaved << w;
    if (!unsaved.isEmpty()) {
        // Every program window closes, asking about its own changes, the active one first,
        // then from the most recently opened; the first one that stays open cancels the exit.
        QList<ProgramWindow*> order;
        if (ProgramWindow* active = ActiveProgramWindow())
            order << active;
        QList<ProgramWindow*> all = programWindows();
        for (auto it = all.crbegin(); it != all.crend(); ++it)
            if (!order.contains(*it))
                order << *it;
        for (ProgramWindow* w : order) {
            QMdiSubWindow* s = subWindowOf(w);
            if (s && s->isHidden() && !w->doc().Saved && !w->doc().BlankPrg)
                s->show();
            if (s && !s->close())
                return false;
        }
        return true;
    }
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
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace kelvanta
