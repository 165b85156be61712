#pragma once
// The manual: pages written in Markdown, shipped inside the tool as resources (":/manual/")
// and kept in docs/manual, where they read the same on the project's web page. The help
// window shows them with contents, a search over every page, and Back and Forward.
//
// Context help: F1, the toolbar's "?" and the dialogs' Help buttons open the page of the
// window they belong to, found from the window's "helpPage" property or its object name.

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class QLineEdit;
class QListWidget;
class QTabWidget;
class QTextBrowser;
class QToolButton;

namespace kelvanta {

struct HelpPage {
    QString file;   // "getting-started.md"
    QString title;  // "Getting started"
};

class HelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* parent = nullptr);

    // Every page, in the order of the contents.
    static const QList<HelpPage>& pages();
    // The text of a page as shipped ("" when there is no such page).
    static QString pageText(const QString& file);
    // The page of a window (the first of it and its parents that has one), or "".
    static QString pageFor(const QWidget* window);
    // The page of a work function, by its tag ("Setup", "Programming", "Display", "Data").
    static QString pageForFunction(const QString& tag);
    // Pages holding every word of `query`, best first.
    static QList<HelpPage> search(const QString& query);

    // Opens the manual at `page` (empty: the contents). From a modal dialog the window is
    // that dialog's own, so that it can be used while the dialog waits.
    static HelpWindow* open(const QString& page, QWidget* from);
    // The window open() uses outside dialogs (tests look at it).
    static HelpWindow* shared();

    void showPage(const QString& page);
    QString currentPage() const;
    QTextBrowser* browser() const { return m_browser; }
    QListWidget* contents() const { return m_contents; }
    QListWidget* results() const { return m_results; }
    QLineEdit* searchBox() const { return m_search; }

private:
    void runSearch();
    void updateButtons();

    QTextBrowser* m_browser;
    QTabWidget* m_tabs;
    QListWidget* m_contents;
    QListWidget* m_results;
    QLineEdit* m_search;
    QToolButton* m_back;
    QToolButton* m_forward;
};

}  // namespace kelvanta
