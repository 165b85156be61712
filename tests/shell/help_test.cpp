// The manual: its pages are shipped and link to each other, F1 and the Help buttons open the
// page of the window in front, and the search finds pages by their words.
#include "link/prgnum_dialog.h"
#include "program/printprg_dialog.h"
#include "program/programdocument.h"
#include "program/viewcode_dialog.h"
#include "shell/main_window.h"
#include "shell/terminal_dialog.h"
#include "shellsupport.h"
#include "ui/help_window.h"

#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kelvanta;

namespace {

// Fixture for the manual tests: each test gets a shown main window that sends its messages to a
// scripted prompter and uses a fake controller in place of a real one.
class HelpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::app();
        controller = std::make_shared<test::FakeController>();
        w = std::make_unique<MainWindow>();
        w->setPrompter(&prompter);
        w->setStartupScanEnabled(false);
        w->setController(controller);
        w->show();
    }
    void TearDown() override
    {
        // Deleted before the main window goes, so each test starts without the shared help window
        // that an earlier test's F1 or toolbar click created.
        delete HelpWindow::shared();
        // Set before the reset so the window can be destroyed without the exit question that
        // closing it normally asks.
        w->setForceClose(true);
        w.reset();
    }
    // Shows `dialog` modally, presses F1 in it (or its Help button) and gives the page that
    // opened in a help window of the dialog's own.
    QString pageOpenedIn(QDialog& dialog, bool helpButton = false)
    {
        // Stays "(none)" when no help window appears, so a key or button that opened nothing fails
        // the comparison with a readable value.
        QString page = QStringLiteral("(none)");
        // The zero-delay timer only fires once execDialog's modal loop is running, so the key or
        // click reaches the dialog while it is on screen; reject() then ends that loop so
        // execDialog returns.
        QTimer::singleShot(0, &dialog, [&] {
            if (helpButton) {
                // Compares with the raw text, access-key ampersand included, and clicks every
                // button whose text matches.
                for (QPushButton* b : dialog.findChildren<QPushButton*>())
                    if (b->text() == QLatin1String("&Help"))
                        b->click();
            } else {
                QTest::keyClick(&dialog, Qt::Key_F1);
            }
            // findChild searches the dialog's children, so only a help window parented to the
            // dialog counts, not the shared one used by the main window.
            if (auto* help = dialog.findChild<HelpWindow*>())
                page = help->currentPage();
            dialog.reject();
        });
        // Blocks until the queued lambda has run and rejected the dialog; page then holds what it
        // captured.
        w->execDialog(dialog);
        return page;
    }

    ScriptedPrompter prompter;
    std::shared_ptr<test::FakeController> controller;
    std::unique_ptr<MainWindow> w;
};

}  // namespace

TEST_F(HelpTest, EveryPageIsShippedAndItsLinksLeadToPages)
{
    QStringList files;
    for (const HelpPage& p : HelpWindow::pages())
        files << p.file;
    // Captures the target of a Markdown link that ends in ".md"; ')', '#' and ':' may not occur,
    // so anchors and scheme links are left out. "[Setup](setup.md)" captures "setup.md";
    // "[x](setup.md#top)" and "(qrc:/a.md)" match nothing.
    static const QRegularExpression link(QStringLiteral("\\]\\(([^)#:]+\\.md)\\)"));
    for (const HelpPage& p : HelpWindow::pages()) {
        const QString text = HelpWindow::pageText(p.file);
        ASSERT_FALSE(text.isEmpty()) << p.file.toStdString();
        EXPECT_TRUE(text.startsWith(QStringLiteral("# "))) << p.file.toStdString();
        for (const QRegularExpressionMatch& m : link.globalMatch(text))
            EXPECT_TRUE(files.contains(m.captured(1))) << p.file.toStdString() << " links to " << m.captured(1).toStdString();
        // Every page can be reached from the contents.
        if (p.file != QLatin1String("index.md")) {
            // Looks for "(file)", the form a link target takes, so a page merely named in the
            // contents' text does not count.
            EXPECT_TRUE(HelpWindow::pageText(QStringLiteral("index.md")).contains(QStringLiteral("(") + p.file + QLatin1Char(')')))
                << p.file.toStdString();
        }
    }
}

TEST_F(HelpTest, F1AndTheToolbarHelpOpenThePageOfEachWorkFunction)
{
    const QStringList expected = {QStringLiteral("setup.md"), QStringLiteral("programming.md"), QStringLiteral("display.md"),
                                  QStringLiteral("data-acquisition.md")};
    // Functions are numbered 1 to 4 and expected[f - 1] is the page of each; for f = 2 the page is
    // "programming.md".
    for (int f = 1; f <= 4; ++f) {
        w->btnFunction_Click(f);
        QTest::keyClick(w.get(), Qt::Key_F1);
        ASSERT_NE(HelpWindow::shared(), nullptr);
        EXPECT_TRUE(HelpWindow::shared()->isVisible());
        EXPECT_EQ(HelpWindow::shared()->currentPage(), expected[f - 1]) << f;
        // Moving to the index first means the toolbar click below must change the page itself;
        // otherwise the F1 page left showing would pass the check.
        HelpWindow::shared()->showPage(QStringLiteral("index.md"));
        w->toolbarClick(QStringLiteral("help"));
        EXPECT_EQ(HelpWindow::shared()->currentPage(), expected[f - 1]) << f;
        EXPECT_FALSE(HelpWindow::shared()->browser()->toPlainText().isEmpty());
    }
}

TEST_F(HelpTest, F1AndHelpButtonsInDialogsOpenTheirPages)
{
    PrgNumDialog location(PrgNumDialog::Download, 0, w.get());
    EXPECT_EQ(pageOpenedIn(location), QStringLiteral("programming.md"));
    ViewCodeDialog code(prompter, QStringLiteral("WT1F4\rEN\r"), w.get());
    EXPECT_EQ(pageOpenedIn(code), QStringLiteral("programming.md"));
    ViewCodeDialog code2(prompter, QStringLiteral("WT1F4\rEN\r"), w.get());
    EXPECT_EQ(pageOpenedIn(code2, true), QStringLiteral("programming.md"));
    ProgramDocument doc(prompter, sharedLineClipboard());
    PrintPrgDialog print(prompter, doc, {}, w.get());
    EXPECT_EQ(pageOpenedIn(print), QStringLiteral("printing.md"));
    PrintPrgDialog print2(prompter, doc, {}, w.get());
    EXPECT_EQ(pageOpenedIn(print2, true), QStringLiteral("printing.md"));
    TerminalDialog terminal(controller.get(), w.get());
    EXPECT_EQ(pageOpenedIn(terminal), QStringLiteral("terminal.md"));
}

TEST_F(HelpTest, SearchFindsPagesAndTheWindowGoesBackAndForward)
{
    // The two words must rank "real-controller.md" first; a word found on no page gives an empty
    // list.
    const QList<HelpPage> found = HelpWindow::search(QStringLiteral("dialout usermod"));
    ASSERT_FALSE(found.isEmpty());
    EXPECT_EQ(found.first().file, QStringLiteral("real-controller.md"));
    EXPECT_TRUE(HelpWindow::search(QStringLiteral("xylophone")).isEmpty());

    HelpWindow* help = HelpWindow::open(QStringLiteral("commands.md"), w.get());
    help->showPage(QStringLiteral("checking.md"));
    // backward and forward walk the browser history that opening "commands.md" and then showing
    // "checking.md" filled in.
    help->browser()->backward();
    EXPECT_EQ(help->currentPage(), QStringLiteral("commands.md"));
    help->browser()->forward();
    EXPECT_EQ(help->currentPage(), QStringLiteral("checking.md"));

    // Return in the search box runs the search, fills the result list and opens its first entry,
    // whose file name is held under Qt::UserRole.
    help->searchBox()->setText(QStringLiteral("Repeat"));
    QTest::keyClick(help->searchBox(), Qt::Key_Return);
    EXPECT_GT(help->results()->count(), 1);
    EXPECT_EQ(help->currentPage(), help->results()->item(0)->data(Qt::UserRole).toString());
    // The picture is saved for a person to look at; nothing checks it.
    help->resize(940, 640);
    help->grab().save(QStringLiteral("/tmp/kelvanta-help.png"));
}

// A page's picture of its window is shown no wider than the reading pane.
TEST_F(HelpTest, PicturesFitTheReadingPane)
{
    HelpWindow* help = HelpWindow::open(QStringLiteral("setup.md"), w.get());
    help->resize(940, 640);
    const QImage full(QStringLiteral(":/manual/pictures/setup-window.png"));
    ASSERT_FALSE(full.isNull());
    // Precondition: at 940 by 640 the picture is wider than the pane, so the last check can only
    // pass if the image was scaled down.
    ASSERT_GT(full.width(), help->browser()->viewport()->width());
    // Asks for the image as the browser itself would load it for the page, so the width checked is
    // the width shown.
    const QVariant shown =
        help->browser()->loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("qrc:/manual/pictures/setup-window.png")));
    const QImage image = shown.value<QImage>();
    ASSERT_FALSE(image.isNull());
    EXPECT_LE(image.width(), help->browser()->viewport()->width());
}
