// The manual says what the tool does: every menu item a page names ("Tools, Check Syntax"),
// every shortcut ("Ctrl+Shift+V") and every command-line option ("--port") exists.
#include "daq/daq_function.h"
#include "shell/main_window.h"
#include "shellsupport.h"

#include <QAction>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

using namespace kelvanta;

namespace {

QString readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The pages and the README: name and text.
QList<std::pair<QString, QString>> manualPages()
{
    QList<std::pair<QString, QString>> pages;
    const QDir dir(QStringLiteral(KELVANTA_SOURCE_DIR "/docs/manual"));
    for (const QString& name : dir.entryList({QStringLiteral("*.md")}, QDir::Files))
        pages.append({name, readAll(dir.filePath(name))});
    pages.append({QStringLiteral("README.md"), readAll(QStringLiteral(KELVANTA_SOURCE_DIR "/README.md"))});
    return pages;
}

// "Print Set&up...\tCtrl+P" -> "Print Setup"; "D&isplay && Diagnostics" -> "Display & Diagnostics".
QString plainText(QString text)
{
    // Keeps only the text before the first tab, which is where Qt puts the shortcut; text with no
    // tab stays whole.
    text = text.section(QLatin1Char('\t'), 0, 0);
    // Doubled ampersands are parked as \x01 so that removing the mnemonic ampersands leaves them:
    // "D&isplay && Diagnostics" becomes "D&isplay \x01 Diagnostics", then "Display \x01
    // Diagnostics", then "Display & Diagnostics".
    text.replace(QLatin1String("&&"), QLatin1String("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    // Pages name "Print Setup", not "Print Setup...", so a trailing ellipsis is dropped.
    if (text.endsWith(QLatin1String("...")))
        text.chop(3);
    return text.trimmed();
}

// "Ctrl+Ins" (as Qt writes it) and "Ctrl+Insert" (as the pages do) are the same keys.
QString plainKeys(const QString& keys)
{
    // Each part between plus signs is mapped on its own: "Ctrl+Ins" gives ["Ctrl", "Ins"], then
    // "Ctrl+Insert". Backtab becomes Tab so that Qt's "Shift+Backtab" matches a page's
    // "Shift+Tab".
    QStringList parts = keys.split(QLatin1Char('+'));
    for (QString& p : parts) {
        if (p == QLatin1String("Ins"))
            p = QStringLiteral("Insert");
        else if (p == QLatin1String("Del"))
            p = QStringLiteral("Delete");
        else if (p == QLatin1String("Backtab"))
            p = QStringLiteral("Tab");
    }
    return parts.join(QLatin1Char('+'));
}

class ManualTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::app();
        controller = std::make_shared<test::FakeController>();
        w = std::make_unique<MainWindow>();
        w->setPrompter(&prompter);
        w->setStartupScanEnabled(false);
        w->setController(controller);
        // The functions are clicked after show, and function 2 is the last one clicked, so the
        // window is left in it.
        w->show();
        // Every function once, so that the menus of each (the View menu of Data Acquisition,
        // the palette entry of the Window menu) exist.
        for (int f : {4, 3, 1, 2})
            w->btnFunction_Click(f);
    }
    void TearDown() override
    {
        // Force-close is set before close(), and the window is destroyed only after it has been
        // closed.
        w->setForceClose(true);
        w->close();
        w.reset();
    }
    // Menu title -> the items in it; and every shortcut of the window's actions.
    QHash<QString, QStringList> menus() const
    {
        // Items are kept in menu order under the plain menu title. Submenus are not opened: a
        // submenu counts only as its own item.
        QHash<QString, QStringList> out;
        for (QAction* top : w->menuBar()->actions()) {
            QMenu* menu = top->menu();
            if (!menu)
                continue;
            Q_EMIT menu->aboutToShow();  // the Window menu fills itself then
            for (QAction* a : menu->actions())
                if (!a->isSeparator())
                    out[plainText(top->text())] << plainText(a->text());
        }
        return out;
    }
    QSet<QString> shortcuts() const
    {
        QSet<QString> out;
        // findChildren searches the whole tree, so actions outside the menu bar count too.
        // PortableText gives the same "Ctrl+Shift+V" form on every platform.
        for (QAction* a : w->findChildren<QAction*>())
            for (const QKeySequence& k : a->shortcuts())
                out.insert(plainKeys(k.toString(QKeySequence::PortableText)));
        return out;
    }

    ScriptedPrompter prompter;
    std::shared_ptr<test::FakeController> controller;
    std::unique_ptr<MainWindow> w;
};

TEST_F(ManualTest, EveryMenuItemAPageNamesExists)
{
    const QHash<QString, QStringList> items = menus();
    // Guards the collection itself, so that a menu bar that reads empty fails here instead of
    // failing every reference below.
    ASSERT_TRUE(items.value(QStringLiteral("Edit")).contains(QStringLiteral("Paste Inserted")));
    // Matches a menu name, a comma, a space and optional bold asterisks, then the rest of the line
    // from a capital letter: "Tools, **Check Syntax** runs" captures "Check Syntax** runs".
    static const QRegularExpression reference(
        QStringLiteral("\\b(File|Edit|Tools|Window|Help|View), \\**([A-Z][^\\n]*)"));
    int checked = 0;
    for (const auto& [page, text] : manualPages()) {
        QRegularExpressionMatchIterator it = reference.globalMatch(text);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            const QString rest = m.captured(2);
            bool found = false;
            for (const QString& item : items.value(m.captured(1))) {
                // The item must be a prefix of the rest and be followed by a non-alphanumeric
                // character or nothing. "Check Syntax**" matches the item "Check Syntax", but
                // "Checkpoint" would not match an item "Check".
                if (!rest.startsWith(item))
                    continue;
                const QString after = rest.mid(item.size());
                found = after.isEmpty() || !after.at(0).isLetterOrNumber();
                if (found)
                    break;
            }
            EXPECT_TRUE(found) << page.toStdString() << ": no menu item for \"" << m.captured(0).toStdString() << "\"";
            ++checked;
        }
    }
    // Fails if the pattern stopped matching altogether, which would otherwise pass with nothing
    // checked.
    EXPECT_GT(checked, 20);
}

TEST_F(ManualTest, EveryShortcutAPageNamesExists)
{
    const QSet<QString> keys = shortcuts();
    ASSERT_TRUE(keys.contains(QStringLiteral("Ctrl+Shift+V")));
    // Only shortcuts with at least one modifier are checked, so "Ctrl+Shift+V" and "Ctrl+Insert"
    // are found but a bare "F1" is not.
    static const QRegularExpression shortcut(QStringLiteral("\\b(?:(?:Ctrl|Shift|Alt)\\+)+[A-Za-z0-9]+\\b"));
    for (const auto& [page, text] : manualPages()) {
        QRegularExpressionMatchIterator it = shortcut.globalMatch(text);
        while (it.hasNext()) {
            const QString named = it.next().captured(0);
            // The page's text goes through plainKeys too, so "Ctrl+Ins" and "Ctrl+Insert" are
            // accepted on either side.
            EXPECT_TRUE(keys.contains(plainKeys(named))) << page.toStdString() << ": no shortcut " << named.toStdString();
        }
    }
}

// An option a page names is one the programs' sources (or the test script) read.
TEST(ManualOptions, EveryCommandLineOptionAPageNamesExists)
{
    QString sources = readAll(QStringLiteral(KELVANTA_SOURCE_DIR "/test"));
    for (const QString& folder : {QStringLiteral("/src/cli"), QStringLiteral("/src/sim"), QStringLiteral("/src/shell")}) {
        // The Subdirectories flag is not given, so only .cpp files directly in each folder are
        // read.
        QDirIterator files(QStringLiteral(KELVANTA_SOURCE_DIR) + folder, {QStringLiteral("*.cpp")}, QDir::Files);
        while (files.hasNext())
            sources += readAll(files.next());
    }
    ASSERT_FALSE(sources.isEmpty());
    // The option must follow the start of the text, whitespace, a backtick, "[" or "(". Its name
    // is lowercase, at least two characters, and does not end in a hyphen: "`--port`" yields
    // "port".
    static const QRegularExpression option(QStringLiteral("(?:^|[\\s`\\[(])--([a-z][a-z0-9-]*[a-z0-9])"));
    int checked = 0;
    for (const auto& [page, text] : manualPages()) {
        QRegularExpressionMatchIterator it = option.globalMatch(text);
        while (it.hasNext()) {
            const QString name = it.next().captured(1);
            // Any of three spellings in the sources counts for "port": "\"--port", "\"port\"" or
            // "--port)".
            const bool known = sources.contains(QStringLiteral("\"--") + name) ||
                               sources.contains(QLatin1Char('"') + name + QLatin1Char('"')) ||
                               sources.contains(QStringLiteral("--") + name + QLatin1Char(')'));
            EXPECT_TRUE(known) << page.toStdString() << ": no option --" << name.toStdString();
            ++checked;
        }
    }
    EXPECT_GT(checked, 20);
}

}  // namespace

// Every page but the command line's shows its window, and every picture a page shows is in the
// tree and among the help window's resources.
TEST(ManualPictures, EveryPageShowsItsWindowAndEveryPictureExists)
{
    test::app();
    // Captures the path of a Markdown image up to ")" or whitespace: "![Main](pictures/main.png)"
    // yields "pictures/main.png".
    const QRegularExpression picture(QStringLiteral(R"(!\[[^\]]*\]\(([^)\s]+)\))"));
    for (const auto& [name, text] : manualPages()) {
        if (name == QLatin1String("README.md"))
            continue;
        QStringList shown;
        for (auto it = picture.globalMatch(text); it.hasNext();)
            shown << it.next().captured(1);
        // The command-line page need not show a picture, but any picture it does show is still
        // checked below.
        if (name != QLatin1String("command-line.md")) {
            EXPECT_FALSE(shown.isEmpty()) << name.toStdString() << " shows no picture of its window";
        }
        for (const QString& file : shown) {
            EXPECT_TRUE(file.startsWith(QLatin1String("pictures/"))) << name.toStdString() << ": " << file.toStdString();
            EXPECT_TRUE(QFile::exists(QStringLiteral(KELVANTA_SOURCE_DIR "/docs/manual/") + file))
                << name.toStdString() << ": " << file.toStdString();
            // The ":/" prefix checks Qt's resource system, so the picture must be compiled into
            // the application's resources under manual/, not merely sit on disk.
            EXPECT_TRUE(QFile::exists(QStringLiteral(":/manual/") + file))
                << name.toStdString() << ": " << file.toStdString() << " is not in the help window's resources";
        }
    }
}
