// The frame's menus, their shortcuts and the four toolbars: what each item is called and
// which command of the active work function it runs.
#include "shell/main_window.h"

#include "program/program_window.h"
#include "program/programming_function.h"
#include "ui/icons.h"

#include <QAction>
#include <QDockWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QToolBar>

namespace kelvanta {

// Builds the QActions that the menus share, from one table, and stores each in m_actions under its
// MenuItem. createMenus() and updateWindowMenu() read m_actions and the three window actions, so
// they depend on this having run.
void MainWindow::createActions()
{
    // One table row per item. When keys holds several shortcuts, the first is the primary one that
    // menus display. An empty icon name means the action gets no picture.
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
        {MenuItem::Undo, QStringLiteral("&Undo"), {QKeySequence(Qt::CTRL | Qt::Key_Z)}, QStringLiteral("undo")},
        {MenuItem::Redo, QStringLiteral("&Redo"), {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)}, QStringLiteral("redo")},
        {MenuItem::EditLine, QStringLiteral("&Edit Line"), {}, {}},
        {MenuItem::Cut, QStringLiteral("Cu&t Lines"), {QKeySequence(Qt::CTRL | Qt::Key_X), QKeySequence(Qt::SHIFT | Qt::Key_Delete)}, QStringLiteral("cut")},
        {MenuItem::Copy, QStringLiteral("&Copy Lines"), {QKeySequence(Qt::CTRL | Qt::Key_Insert), QKeySequence(Qt::CTRL | Qt::Key_C)}, QStringLiteral("copy")},
        {MenuItem::Paste, QStringLiteral("&Paste Lines"), {QKeySequence(Qt::SHIFT | Qt::Key_Insert), QKeySequence(Qt::CTRL | Qt::Key_V)}, QStringLiteral("paste")},
        {MenuItem::PasteInserted, QStringLiteral("Paste In&serted"), {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V)}, {}},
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
        {MenuItem::CompareWithController, QStringLiteral("Compare with Contro&ller"), {}, {}},
        {MenuItem::Preview, QStringLiteral("Previe&w"), {}, QStringLiteral("preview")},
        {MenuItem::ShowTooltips, QStringLiteral("Show &Tooltips"), {}, {}},
        {MenuItem::Terminal, QStringLiteral("Ter&minal Window"), {}, {}},
        {MenuItem::AdvancedSettings, QStringLiteral("Advanced Settin&gs"), {}, {}},
    };
    for (const Def& d : defs) {
        auto* a = new QAction(d.text, this);
        a->setShortcuts(d.keys);
        // Window context makes the keys work anywhere in the main window, including while a
        // work-area window has the focus.
        a->setShortcutContext(Qt::WindowShortcut);
        if (!d.icon.isEmpty())
            a->setIcon(toolbarPicture(d.icon));
        m_actions.insert(d.item, a);
    }
    // ShowTooltips starts checked, and WorkOffline is checkable but starts unchecked.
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
    // Each edit item passes its own MenuItem to editCommand; the value is captured afresh on every
    // pass of the loop.
    for (MenuItem item : {MenuItem::Undo, MenuItem::Redo, MenuItem::EditLine, MenuItem::Cut, MenuItem::Copy, MenuItem::Paste, MenuItem::PasteInserted, MenuItem::Clear,
                          MenuItem::Insert, MenuItem::Delete})
        connect(m_actions[item], &QAction::triggered, this, [this, item] { editCommand(item); });
    // The four Tools items pass 1 to 4 to btnFunction_Click, in their menu order.
    connect(m_actions[MenuItem::ToolsSetup], &QAction::triggered, this, [this] { btnFunction_Click(1); });
    connect(m_actions[MenuItem::ToolsProgramming], &QAction::triggered, this, [this] { btnFunction_Click(2); });
    connect(m_actions[MenuItem::ToolsDisplay], &QAction::triggered, this, [this] { btnFunction_Click(3); });
    connect(m_actions[MenuItem::ToolsData], &QAction::triggered, this, [this] { btnFunction_Click(4); });
    connect(m_actions[MenuItem::Download], &QAction::triggered, this, [this] { download(); });
    connect(m_actions[MenuItem::Upload], &QAction::triggered, this, [this] { upload(); });
    connect(m_actions[MenuItem::Run], &QAction::triggered, this, [this] { run(); });
    connect(m_actions[MenuItem::Stop], &QAction::triggered, this, [this] { stop(); });
    // triggered carries the new checked state of the checkable item, so on is true when Work
    // Offline has just been ticked.
    connect(m_actions[MenuItem::WorkOffline], &QAction::triggered, this, [this](bool on) { setWorkOffline(on); });
    // These four go to whichever work function activeModule() returns at the moment of the click.
    for (MenuItem item : {MenuItem::CheckSyntax, MenuItem::ViewSource, MenuItem::CompareWithController, MenuItem::Preview})
        connect(m_actions[item], &QAction::triggered, this, [this, item] { activeModule().toolsCommand(item); });
    // The variables belong to programs and the bore choice to the setup, whichever function
    // is active.
    connect(m_actions[MenuItem::ViewVariables], &QAction::triggered, this,
            [this] { function(WorkFunction::Programming).toolsCommand(MenuItem::ViewVariables); });
    // Connected to toggled rather than triggered, so a setChecked() made from code also updates
    // m_tooltips.
    connect(m_actions[MenuItem::ShowTooltips], &QAction::toggled, this, [this](bool on) { m_tooltips = on; });
    connect(m_actions[MenuItem::Terminal], &QAction::triggered, this, &MainWindow::terminalWindow);
    connect(m_actions[MenuItem::AdvancedSettings], &QAction::triggered, this,
            [this] { function(WorkFunction::Setup).toolsCommand(MenuItem::AdvancedSettings); });

    // Between the windows of the work area, whichever of them has the focus.
    m_nextWindow = new QAction(QStringLiteral("&Next Window"), this);
    m_nextWindow->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab));
    m_previousWindow = new QAction(QStringLiteral("Pre&vious Window"), this);
    // Shift+Tab arrives as Key_Backtab, so the reverse shortcut has to name Backtab.
    m_previousWindow->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab));
    for (QAction* a : {m_nextWindow, m_previousWindow}) {
        a->setShortcutContext(Qt::WindowShortcut);
        // Added to the window itself, so the shortcuts keep working while the Window menu is
        // rebuilt and even if it never opens.
        addAction(a);
    }
    // Ctrl+F4 closes the program window in front (which asks about unsaved changes); the
    // windows of the other work functions belong to their function and stay.
    m_closeWindow = new QAction(QStringLiteral("C&lose Program Window"), this);
    m_closeWindow->setObjectName(QStringLiteral("mnCloseWindow"));
    m_closeWindow->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4));
    m_closeWindow->setShortcutContext(Qt::WindowShortcut);
    addAction(m_closeWindow);
    connect(m_closeWindow, &QAction::triggered, this, [this] {
        QMdiSubWindow* sub = m_mdi->activeSubWindow();
        // Only program windows are closed; the active window of any other function is left as it
        // is.
        if (sub && qobject_cast<ProgramWindow*>(sub->widget()))
            sub->close();
    });
    // Next and previous follow the work area's own activation order.
    connect(m_nextWindow, &QAction::triggered, this, [this] { m_mdi->activateNextSubWindow(); });
    connect(m_previousWindow, &QAction::triggered, this, [this] { m_mdi->activatePreviousSubWindow(); });
}

// Fills the menu bar from the actions made by createActions(), in the order File, Edit, Tools,
// Window, Help, and adds the few items that belong to a single menu.
void MainWindow::createMenus()
{
    m_fileMenu = menuBar()->addMenu(QStringLiteral("&File"));
    m_fileMenu->addAction(m_actions[MenuItem::New]);
    m_fileMenu->addAction(m_actions[MenuItem::Open]);
    m_fileMenu->addAction(m_actions[MenuItem::Save]);
    m_fileMenu->addAction(m_actions[MenuItem::SaveAs]);
    QAction* sep = m_fileMenu->addSeparator();
    // The separator is stored under MenuItem::FileSeparator, so it can be found through m_actions
    // like any other item.
    m_actions.insert(MenuItem::FileSeparator, sep);
    m_fileMenu->addAction(m_actions[MenuItem::Print]);
    m_fileMenu->addAction(m_actions[MenuItem::PrintSetup]);
    m_fileMenu->addSeparator();
    m_fileMenu->addAction(m_actions[MenuItem::Exit]);

    m_editMenu = menuBar()->addMenu(QStringLiteral("&Edit"));
    // Storing the menu's own action under EditMenu makes the whole Edit menu reachable through
    // m_actions.
    m_actions.insert(MenuItem::EditMenu, m_editMenu->menuAction());
    m_editMenu->addAction(m_actions[MenuItem::Undo]);
    m_editMenu->addAction(m_actions[MenuItem::Redo]);
    m_editMenu->addAction(m_actions[MenuItem::EditLine]);
    m_editMenu->addSeparator();
    m_editMenu->addAction(m_actions[MenuItem::Cut]);
    m_editMenu->addAction(m_actions[MenuItem::Copy]);
    m_editMenu->addAction(m_actions[MenuItem::Paste]);
    m_editMenu->addAction(m_actions[MenuItem::PasteInserted]);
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
    for (MenuItem item : {MenuItem::CheckSyntax, MenuItem::ViewVariables, MenuItem::ViewSource, MenuItem::Preview,
                          MenuItem::CompareWithController, MenuItem::ShowTooltips, MenuItem::Terminal, MenuItem::AdvancedSettings})
        m_toolsMenu->addAction(m_actions[item]);
    // Until the Setup window's port list exists, the port is chosen here.
    m_toolsMenu->addSeparator();
    // This item is created here rather than in the table, and it is found by its object name
    // mnPort.
    QAction* port = m_toolsMenu->addAction(QStringLiteral("Co&ntroller Port..."));
    port->setObjectName(QStringLiteral("mnPort"));
    connect(port, &QAction::triggered, this, &MainWindow::choosePort);

    m_windowMenu = menuBar()->addMenu(QStringLiteral("&Window"));
    m_actions.insert(MenuItem::WindowMenu, m_windowMenu->menuAction());
    // The list is rebuilt each time the menu opens, so it matches the open windows; the direct
    // call fills it for the first time.
    connect(m_windowMenu, &QMenu::aboutToShow, this, &MainWindow::updateWindowMenu);
    updateWindowMenu();

    m_helpMenu = menuBar()->addMenu(QStringLiteral("&Help"));
    // F1 itself is the context help (eventFilter): the page of the window in front.
    QAction* contents = m_helpMenu->addAction(QStringLiteral("&Contents"));
    contents->setObjectName(QStringLiteral("mnHelpContents"));
    connect(contents, &QAction::triggered, this, [this] { showHelp(QString()); });
    QAction* started = m_helpMenu->addAction(QStringLiteral("&Getting Started"));
    connect(started, &QAction::triggered, this, [this] { showHelp(QStringLiteral("getting-started.md")); });
    // The text after the tab only shows F1 beside the item; no shortcut is bound to it.
    QAction* thisFunction = m_helpMenu->addAction(QStringLiteral("&Help on This Window\tF1"));
    connect(thisFunction, &QAction::triggered, this, [this] { contextHelp(); });
    m_helpMenu->addSeparator();
    QAction* aboutAction = m_helpMenu->addAction(QStringLiteral("&About Kelvanta..."));
    aboutAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    connect(aboutAction, &QAction::triggered, this, &MainWindow::about);
}

// Rebuilds the Window menu from scratch. clear() deletes the actions that the menu itself owns.
// The next, previous and close actions belong to the main window, so they survive and are added
// again.
void MainWindow::updateWindowMenu()
{
    m_windowMenu->clear();
    m_windowMenu->addAction(QStringLiteral("&Cascade"), m_mdi, &QMdiArea::cascadeSubWindows);
    m_windowMenu->addAction(QStringLiteral("&Tile"), m_mdi, &QMdiArea::tileSubWindows);
    m_windowMenu->addAction(QStringLiteral("&Arrange Icons"), this, &MainWindow::arrangeIcons);
    m_windowMenu->addSeparator();
    m_windowMenu->addAction(m_nextWindow);
    m_windowMenu->addAction(m_previousWindow);
    m_windowMenu->addAction(m_closeWindow);
    // The palette entry appears only when m_functions[1] is set and programming() returns a dock.
    // Its tick mirrors the dock's visibility, and toggling it shows or hides the dock.
    if (QDockWidget* dock = m_functions[1] ? programming().paletteDock() : nullptr) {
        m_windowMenu->addSeparator();
        QAction* palette = m_windowMenu->addAction(QStringLiteral("Program &Options"));
        palette->setCheckable(true);
        palette->setChecked(dock->isVisible());
        connect(palette, &QAction::toggled, dock, &QDockWidget::setVisible);
    }
    // Creation order keeps the numbers stable when a different window is activated.
    const QList<QMdiSubWindow*> windows = m_mdi->subWindowList(QMdiArea::CreationOrder);
    bool first = true;
    int n = 0;
    for (QMdiSubWindow* w : windows) {
        // Hidden windows are skipped and take no number, so the numbers stay consecutive.
        if (!w->isVisible())
            continue;
        if (first) {
            m_windowMenu->addSeparator();
            first = false;
        }
        // The title's "[*]" is where the modified mark goes, not text to show.
        QString title = w->windowTitle();
        // A window counts as modified when either the subwindow or its content widget carries the
        // flag.
        const bool modified = w->isWindowModified() || (w->widget() && w->widget()->isWindowModified());
        // "Program1[*]" becomes "Program1*" when modified and "Program1" otherwise.
        title.replace(QLatin1String("[*]"), modified ? QStringLiteral("*") : QString());
        // The first visible window is listed as "&1 title", making 1 its mnemonic.
        QAction* a = m_windowMenu->addAction(QStringLiteral("&%1 %2").arg(++n).arg(title));
        a->setCheckable(true);
        a->setChecked(w == m_mdi->currentSubWindow());
        // A QPointer, because the window can close while its entry is still in the menu; a stale
        // entry then does nothing.
        connect(a, &QAction::triggered, this, [this, p = QPointer<QMdiSubWindow>(w)] {
            if (p)
                activateSubWindow(p.data());
        });
    }
}

// Creates one fixed toolbar per work function, in the order Setup, Programming, Display, Data.
// Toolbar i goes into m_toolbars[i], and its object name is FileToolbar1 to FileToolbar4.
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
        // Hiding the view action removes the toolbar from the window's context menu, so the user
        // cannot hide it.
        bar->toggleViewAction()->setVisible(false);
        for (const ToolbarKey& k : toolbarKeys(functions[i])) {
            QString picture = k.key;
            // Only the picture changes for the Data copy button; its key, and so its object name
            // and data, stays "copy".
            if (functions[i] == WorkFunction::Data && k.key == QLatin1String("copy"))
                picture = QStringLiteral("graphcopy");
            // Each of these keys starts a new group, so a separator is placed before it.
            if (k.key == QLatin1String("help") || k.key == QLatin1String("download") ||
                k.key == QLatin1String("view") || k.key == QLatin1String("cut") || k.key == QLatin1String("run") ||
                k.key == QLatin1String("undo"))
                bar->addSeparator();
            // When the tooltip is empty the action's text falls back to "Help", while the tooltip
            // itself is set to the empty string.
            QAction* a = bar->addAction(toolbarPicture(picture), k.tooltip.isEmpty() ? QStringLiteral("Help") : k.tooltip);
            a->setObjectName(k.key);
            a->setToolTip(k.tooltip);
            // The key is kept as data, so toolbarAction() finds an action by key whatever its
            // text.
            a->setData(k.key);
            connect(a, &QAction::triggered, this, [this, key = k.key] { toolbarClick(key); });
        }
        addToolBar(Qt::TopToolBarArea, bar);
        m_toolbars[i] = bar;
    }
}

// Walks the function's toolbar in order and returns the first action whose data equals key, or
// nullptr when there is none.
QAction* MainWindow::toolbarAction(WorkFunction f, const QString& key) const
{
    for (QAction* a : toolbar(f)->actions())
        if (a->data().toString() == key)
            return a;
    return nullptr;
}

}  // namespace kelvanta
