/*
 * Shows the manual's Markdown pages, read from the compiled-in ":/manual/" resources, in a window
 * with a contents list, a search-results list and a reading pane, and maps windows or function
 * tags to pages for context help. The static helpers (pages, pageText, pageFor, pageForFunction,
 * search) need no window; search reads every page through pageText and ranks the matches. The
 * browser keeps the Back and Forward history, and its sourceChanged signal keeps the contents
 * selection and the window title in step with the page shown. open() picks the window: a direct
 * child of the active modal dialog, or one shared window held in a guarded pointer.
 */
#include "ui/help_window.h"

#include "ui/icons.h"

#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QImage>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

// Q_INIT_RESOURCE cannot be used inside a namespace, so it is wrapped in a global function; it
// registers the manual resource so that ":/manual/" paths resolve.
static void initManualResources() { Q_INIT_RESOURCE(manual); }

namespace kelvanta {

namespace {

// showPage builds each page URL from this prefix, and fileOf reduces it back to the bare name, so
// "qrc:/manual/setup.md" becomes "setup.md".
const QString Root = QStringLiteral("qrc:/manual/");

QString fileOf(const QUrl& url)
{
    return url.fileName();
}

// A function-local static is made on first use. QPointer reads null once the shared window is
// deleted, so open() then builds a new one.
QPointer<HelpWindow>& sharedWindow()
{
    static QPointer<HelpWindow> window;
    return window;
}


// The pictures of the pages are window-sized: each is shown no wider than the reading pane.
class ManualBrowser : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;
    // For images the base loader may hand back a QImage or raw bytes, so both forms are tried.
    // Images no wider than the pane are returned unchanged; wider ones are scaled to the pane
    // width, keeping their aspect ratio.
    QVariant loadResource(int type, const QUrl& name) override
    {
        const QVariant data = QTextBrowser::loadResource(type, name);
        if (type != QTextDocument::ImageResource)
            return data;
        QImage image = data.value<QImage>();
        if (image.isNull())
            image.loadFromData(data.toByteArray());
        // The room is the viewport width less both document margins and 8 pixels, but at least
        // 240. With a 700-pixel viewport and a margin of 4 it is 700 - 8 - 8 = 684; any viewport
        // under 256 pixels gives 240.
        const int room = qMax(240, viewport()->width() - 2 * int(document()->documentMargin()) - 8);
        if (image.isNull() || image.width() <= room)
            return data;
        return image.scaledToWidth(room, Qt::SmoothTransformation);
    }
};

}  // namespace

const QList<HelpPage>& HelpWindow::pages()
{
    // Built once. Its order is the contents order and also breaks ties in search(); index.md is
    // first and is the page that showPage falls back to.
    static const QList<HelpPage> list = {
        {QStringLiteral("index.md"), QStringLiteral("Contents")},
        {QStringLiteral("getting-started.md"), QStringLiteral("Getting started")},
        {QStringLiteral("setup.md"), QStringLiteral("The Setup function")},
        {QStringLiteral("programming.md"), QStringLiteral("The Programming function")},
        {QStringLiteral("commands.md"), QStringLiteral("Program commands")},
        {QStringLiteral("checking.md"), QStringLiteral("Checking a program")},
        {QStringLiteral("previewing.md"), QStringLiteral("Previewing a program")},
        {QStringLiteral("printing.md"), QStringLiteral("Printing")},
        {QStringLiteral("display.md"), QStringLiteral("The Display & Diagnostics function")},
        {QStringLiteral("data-acquisition.md"), QStringLiteral("The Data Acquisition function")},
        {QStringLiteral("terminal.md"), QStringLiteral("The terminal window")},
        {QStringLiteral("simulated-controller.md"), QStringLiteral("The simulated controller")},
        {QStringLiteral("real-controller.md"), QStringLiteral("Connecting a controller on Linux")},
        {QStringLiteral("command-line.md"), QStringLiteral("The command line")},
    };
    return list;
}

// Returns an empty string both for a missing file and for an empty one, and showPage treats either
// as no page. Bytes are read as UTF-8.
QString HelpWindow::pageText(const QString& file)
{
    initManualResources();
    QFile f(QStringLiteral(":/manual/") + file);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

// Walks from the window up through its parents, and the first widget that gives a page wins. Each
// widget is checked in this order: being a HelpWindow (its current page, so F1 inside the manual
// keeps the page), its "helpPage" property, its object name, then its class name. For example, a
// dialog without a property but named "ErrorLog" gives "checking.md".
QString HelpWindow::pageFor(const QWidget* window)
{
    // Windows by object name (or class, for the platform's own dialogs).
    static const QHash<QString, QString> byName = {
        {QStringLiteral("PrgNum"), QStringLiteral("programming.md")},
        {QStringLiteral("ViewCode"), QStringLiteral("programming.md")},
        {QStringLiteral("PrgFrm"), QStringLiteral("programming.md")},
        {QStringLiteral("QFileDialog"), QStringLiteral("programming.md")},
        {QStringLiteral("QuickLine"), QStringLiteral("commands.md")},
        {QStringLiteral("ErrorLog"), QStringLiteral("checking.md")},
        {QStringLiteral("PreviewWindow"), QStringLiteral("previewing.md")},
        {QStringLiteral("PrintPrg"), QStringLiteral("printing.md")},
        {QStringLiteral("QPrintDialog"), QStringLiteral("printing.md")},
        {QStringLiteral("QPageSetupDialog"), QStringLiteral("printing.md")},
        {QStringLiteral("Terminal"), QStringLiteral("terminal.md")},
        {QStringLiteral("Warning"), QStringLiteral("display.md")},
        {QStringLiteral("StopMove"), QStringLiteral("display.md")},
        {QStringLiteral("WaitingWindow"), QStringLiteral("real-controller.md")},
    };
    // The walk stops when parentWidget() returns null, and nothing found gives "".
    for (const QWidget* w = window; w; w = w->parentWidget()) {
        if (auto* help = qobject_cast<const HelpWindow*>(w))
            return help->currentPage();
        const QString own = w->property("helpPage").toString();
        if (!own.isEmpty())
            return own;
        const auto named = byName.constFind(w->objectName());
        if (named != byName.constEnd())
            return *named;
        // Lets Qt's own dialogs, whose object names are not set here, match by class, for example
        // QPrintDialog giving "printing.md".
        const auto byClass = byName.constFind(QString::fromLatin1(w->metaObject()->className()));
        if (byClass != byName.constEnd())
            return *byClass;
    }
    return QString();
}

QString HelpWindow::pageForFunction(const QString& tag)
{
    static const QHash<QString, QString> pages = {
        {QStringLiteral("Setup"), QStringLiteral("setup.md")},
        {QStringLiteral("Programming"), QStringLiteral("programming.md")},
        {QStringLiteral("Display"), QStringLiteral("display.md")},
        {QStringLiteral("Data"), QStringLiteral("data-acquisition.md")},
    };
    // An unknown or empty tag gives the contents page.
    return pages.value(tag, QStringLiteral("index.md"));
}

// A page matches only when every word occurs in its text or title, case-insensitively and as a
// substring. Its score sums, per word, the text count plus 5 times the title count. For "print", a
// page with 12 hits in its text and the title "Printing" scores 12 + 5 = 17.
QList<HelpPage> HelpWindow::search(const QString& query)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    // simplified() and SkipEmptyParts make an empty or blank query give no words.
    const QStringList words = query.simplified().split(space, Qt::SkipEmptyParts);
    QList<QPair<int, HelpPage>> hits;
    // An empty query returns at once, without reading any page.
    if (words.isEmpty())
        return {};
    for (const HelpPage& page : pages()) {
        // Each search reads every page file again; nothing is cached.
        const QString text = pageText(page.file);
        int score = 0;
        bool all = true;
        for (const QString& word : words) {
            // count() matches substrings, so "set" also counts inside "setup".
            const int n = int(text.count(word, Qt::CaseInsensitive)) + 5 * int(page.title.count(word, Qt::CaseInsensitive));
            // The first word that is missing drops the page and skips scoring the remaining words.
            if (n == 0) {
                all = false;
                break;
            }
            score += n;
        }
        if (all)
            hits.append({score, page});
    }
    // stable_sort sorts by descending score and keeps pages() order among equal scores.
    std::stable_sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QList<HelpPage> out;
    for (const auto& h : hits)
        out << h.second;
    return out;
}

// Builds a button row, then a splitter holding the tabs and the reading pane, then wires the
// signals. The first page is opened last so that the sourceChanged handler already runs for it.
HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    initManualResources();
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Kelvanta Help"));
    setWindowIcon(toolbarPicture(QStringLiteral("help")));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    auto* bar = new QHBoxLayout;
    m_back = new QToolButton(this);
    m_back->setObjectName(QStringLiteral("btnBack"));
    m_back->setText(QStringLiteral("Back"));
    m_back->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
    m_back->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_back->setShortcut(QKeySequence::Back);
    m_forward = new QToolButton(this);
    m_forward->setObjectName(QStringLiteral("btnForward"));
    m_forward->setText(QStringLiteral("Forward"));
    m_forward->setIcon(style()->standardIcon(QStyle::SP_ArrowForward));
    m_forward->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_forward->setShortcut(QKeySequence::Forward);
    auto* home = new QToolButton(this);
    home->setObjectName(QStringLiteral("btnContents"));
    home->setText(QStringLiteral("Contents"));
    home->setIcon(style()->standardIcon(QStyle::SP_DirHomeIcon));
    home->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("txtSearch"));
    m_search->setPlaceholderText(QStringLiteral("Search the manual"));
    m_search->setClearButtonEnabled(true);
    // The mnemonic lets Alt+S move focus to the search box through the buddy.
    auto* searchLabel = new QLabel(QStringLiteral("&Search:"), this);
    searchLabel->setBuddy(m_search);
    bar->addWidget(m_back);
    bar->addWidget(m_forward);
    bar->addWidget(home);
    bar->addStretch(1);
    bar->addWidget(searchLabel);
    bar->addWidget(m_search, 2);
    layout->addLayout(bar);

    auto* split = new QSplitter(this);
    m_tabs = new QTabWidget(split);
    m_contents = new QListWidget(m_tabs);
    m_contents->setObjectName(QStringLiteral("lstContents"));
    for (const HelpPage& p : pages()) {
        auto* item = new QListWidgetItem(p.title, m_contents);
        // The page file kept in UserRole is read back by openItem and by the sourceChanged
        // handler.
        item->setData(Qt::UserRole, p.file);
    }
    m_results = new QListWidget(m_tabs);
    m_results->setObjectName(QStringLiteral("lstResults"));
    m_tabs->addTab(m_contents, QStringLiteral("C&ontents"));
    m_tabs->addTab(m_results, QStringLiteral("&Results"));
    m_browser = new ManualBrowser(split);
    m_browser->setObjectName(QStringLiteral("browser"));
    // Links whose scheme is neither file nor qrc open in the system's browser; manual links stay
    // in the pane.
    m_browser->setOpenExternalLinks(true);
    // Relative references inside a page, such as pictures, resolve against the manual resource
    // folder.
    m_browser->setSearchPaths({QStringLiteral(":/manual")});
    split->addWidget(m_tabs);
    split->addWidget(m_browser);
    // The list pane keeps its width when the window is resized, and the reading pane takes the
    // extra space.
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({220, 680});
    layout->addWidget(split, 1);

    connect(m_back, &QToolButton::clicked, m_browser, &QTextBrowser::backward);
    connect(m_forward, &QToolButton::clicked, m_browser, &QTextBrowser::forward);
    connect(home, &QToolButton::clicked, this, [this] { showPage(QStringLiteral("index.md")); });
    // Back and Forward are enabled only while the browser's history allows them.
    connect(m_browser, &QTextBrowser::historyChanged, this, &HelpWindow::updateButtons);
    // Selects the contents row of the new page with the list's signals blocked, so the selection
    // change made for the browser raises no list signals. A page not in the contents leaves the
    // selection as it was. A page without a document title gets the plain window title.
    connect(m_browser, &QTextBrowser::sourceChanged, this, [this](const QUrl& url) {
        const QString file = fileOf(url);
        for (int i = 0; i < m_contents->count(); ++i)
            if (m_contents->item(i)->data(Qt::UserRole).toString() == file) {
                const QSignalBlocker block(m_contents);
                m_contents->setCurrentRow(i);
            }
        const QString title = m_browser->documentTitle();
        setWindowTitle(title.isEmpty() ? QStringLiteral("Kelvanta Help") : title + QStringLiteral(" - Kelvanta Help"));
    });
    // The "No page holds" item has no UserRole data, so clicking it passes "" to showPage, which
    // opens index.md.
    auto openItem = [this](QListWidgetItem* item) {
        if (item)
            showPage(item->data(Qt::UserRole).toString());
    };
    connect(m_contents, &QListWidget::itemActivated, this, openItem);
    // Both activation and a single click open a page.
    connect(m_contents, &QListWidget::itemClicked, this, openItem);
    connect(m_results, &QListWidget::itemActivated, this, openItem);
    connect(m_results, &QListWidget::itemClicked, this, openItem);
    // A search runs only on Return, not on each keystroke.
    connect(m_search, &QLineEdit::returnPressed, this, &HelpWindow::runSearch);
    resize(940, 640);
    showPage(QStringLiteral("index.md"));
}

// An empty name, or a name whose text is empty or missing, shows index.md; for example,
// showPage("nope.md") opens the contents. Passing MarkdownResource makes the browser parse the
// page as Markdown.
void HelpWindow::showPage(const QString& page)
{
    QString file = page.isEmpty() ? QStringLiteral("index.md") : page;
    if (pageText(file).isEmpty())
        file = QStringLiteral("index.md");
    m_browser->setSource(QUrl(Root + file), QTextDocument::MarkdownResource);
    // Refreshes the Back and Forward state right away, not only when the history signal arrives.
    updateButtons();
}

// The bare file name of the shown page, for example "setup.md".
QString HelpWindow::currentPage() const { return fileOf(m_browser->source()); }

// Refills the results tab and switches to it. On a hit it opens the best page and selects the
// first occurrence of the query's first word in it, so "print setup" selects "print".
void HelpWindow::runSearch()
{
    m_results->clear();
    const QList<HelpPage> found = search(m_search->text());
    for (const HelpPage& p : found) {
        auto* item = new QListWidgetItem(p.title, m_results);
        item->setData(Qt::UserRole, p.file);
    }
    // A blank query adds no message, so the results list stays empty.
    if (found.isEmpty() && !m_search->text().trimmed().isEmpty())
        new QListWidgetItem(QStringLiteral("No page holds \"%1\".").arg(m_search->text().trimmed()), m_results);
    m_tabs->setCurrentWidget(m_results);
    if (!found.isEmpty()) {
        m_results->setCurrentRow(0);
        showPage(found.first().file);
        // The text is simplified first, so section() takes the first word even after leading or
        // doubled spaces.
        m_browser->find(m_search->text().simplified().section(QLatin1Char(' '), 0, 0));
    }
}

void HelpWindow::updateButtons()
{
    m_back->setEnabled(m_browser->isBackwardAvailable());
    m_forward->setEnabled(m_browser->isForwardAvailable());
}

// Returns null when no shared window exists or it was deleted; dialog-owned windows are never
// returned.
HelpWindow* HelpWindow::shared() { return sharedWindow(); }

// While a modal dialog is active, the help window is a child of that dialog, so the dialog does
// not block it; it is reused if present, else made and deleted on close. Otherwise the one shared
// window is used. Either way it is brought to the front on the asked page.
HelpWindow* HelpWindow::open(const QString& page, QWidget* from)
{
    QWidget* modal = QApplication::activeModalWidget();
    HelpWindow* window = nullptr;
    if (modal) {
        // A window of the dialog's own: the dialog blocks every other one while it waits.
        window = modal->findChild<HelpWindow*>(QString(), Qt::FindDirectChildrenOnly);
        if (!window) {
            window = new HelpWindow(modal);
            window->setAttribute(Qt::WA_DeleteOnClose);
        }
    } else {
        if (!sharedWindow()) {
            QWidget* top = from ? from->window() : nullptr;
            sharedWindow() = new HelpWindow(top);
            // A shared window with a parent is only hidden on close and is deleted along with that
            // parent. Without a parent, closing deletes it and the guarded pointer reads null, so
            // the next call builds a new one.
            if (!top)
                sharedWindow()->setAttribute(Qt::WA_DeleteOnClose);
        }
        window = sharedWindow();
    }
    window->showPage(page);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

}  // namespace kelvanta
