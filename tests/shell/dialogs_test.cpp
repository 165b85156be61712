/*
 * Tests the listing text helpers, the print path and several small dialogs. The pure helpers are
 * checked on plain strings: source numbering, the code view, the listing header, the last printed
 * row and row wrapping. PrintPrgDialog and printListing write to the shared printer, which
 * PrintTest points at a PDF in a temporary directory. ScriptedPrompter returns queued answers and
 * records each message and status, so tests can check both what was asked and what was printed.
 * The other dialogs are driven through their widgets with QTest, and the tests read back what they
 * show.
 */
#include "link/prgnum_dialog.h"
#include "ui/waiting_dialog.h"
#include "program/printprg_dialog.h"
#include "program/programlisting.h"
#include "program/viewcode_dialog.h"
#include "setup/settings.h"
#include "setup/appinfo.h"
#include "shell/terminal_dialog.h"
#include "ui/icons.h"
#include "shellsupport.h"

#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>
#include "ui/printsetup_dialog.h"
#include <QDialogButtonBox>
#include <QPrintDialog>
#include <QTimer>
#include <QDir>
#include <gtest/gtest.h>

using namespace kelvanta;

namespace {

// Builds source text of `lines` carriage-return-terminated lines: lines - 1 copies of WT0064, then
// EN. For example, 3 gives "WT0064\rWT0064\rEN\r". For 0 or 1 the loop does not run and only
// "EN\r" is returned.
QString numberedSource(int lines)
{
    QString text;
    for (int i = 0; i < lines - 1; ++i)
        text += QStringLiteral("WT0064\r");
    return text + QStringLiteral("EN\r");
}

// Counts PDF page objects by the "/Type /Page" marker followed by a newline, '>' or a space. The
// page-tree node "/Type /Pages" is not counted because an 's' follows the marker. Returns -1 if
// the file cannot be opened.
int pdfPages(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray data = f.readAll();
    return int(data.count("/Type /Page\n") + data.count("/Type /Page>") + data.count("/Type /Page "));
}

}  // namespace

TEST(Listing, SourceLinesAreNumberedFromZero)
{
    // Sixteen terminated lines give sixteen entries numbered 0 to 15, each with a ten-space left
    // margin.
    const QStringList lines = sourceListingLines(numberedSource(16));
    ASSERT_EQ(lines.size(), 16);
    EXPECT_EQ(lines.first(), QStringLiteral("          0.   WT0064"));
    EXPECT_EQ(lines.at(9), QStringLiteral("          9.  WT0064"));  // padded by the digits of 10
    EXPECT_EQ(lines.last(), QStringLiteral("          15.  EN"));
    EXPECT_TRUE(sourceListingLines(QStringLiteral("WT0064")).isEmpty());  // no carriage return, no line
}

TEST(Listing, SourceViewStopsAtLine255)
{
    // Of 300 source lines only 256 are shown, numbered 0 to 255 and joined with CRLF. Each number
    // and its dot are padded so the command starts in the sixth column: "0.   ", "10.  " and "255.
    // " are all five characters.
    const QStringList shown = viewCodeText(numberedSource(300)).split(QStringLiteral("\r\n"));
    ASSERT_EQ(shown.size(), 256);
    EXPECT_EQ(shown.first(), QStringLiteral("0.   WT0064"));
    EXPECT_EQ(shown.at(10), QStringLiteral("10.  WT0064"));
    EXPECT_EQ(shown.last(), QStringLiteral("255. WT0064"));
    EXPECT_EQ(viewCodeText(QString()), QString());
}

TEST(Listing, HeaderNamesProgramVersionsAndSettings)
{
    Settings s;
    // Default Linear settings are filled in first; the three fields below then override them.
    prepareStartSettings(s, Edition::Linear);
    s.StrokeLength = 12;
    s.HoldingTorque = 54;
    s.GainKP = 12.5f;
    // The timestamp is fixed so the date line can be compared exactly.
    const ListingHeader h = listingHeader(QStringLiteral("Untitled1"), QStringLiteral("Kelvanta 2.1"),
                                          QStringLiteral("Controller firmware version: (no controller detected)"), s,
                                          QDateTime(QDate(2026, 3, 4), QTime(9, 5, 7)));
    EXPECT_EQ(h.title, QStringLiteral("         KELVANTA PROGRAM LISTING"));
    EXPECT_EQ(h.rule, QStringLiteral("         ") + QString(62, QLatin1Char('_')));
    EXPECT_EQ(h.details.at(0), QStringLiteral("Program Name: Untitled1"));
    EXPECT_EQ(h.details.at(2), QStringLiteral("Software Version: Kelvanta 2.1"));
    // Day, full month name, year, then a 24-hour time with two-digit fields: 9:05:07 becomes
    // 09:05:07.
    EXPECT_EQ(h.details.at(4), QStringLiteral("4 March 2026, 09:05:07"));
    // A stroke length of 12 is listed with one decimal place and its unit.
    EXPECT_TRUE(h.details.contains(QStringLiteral("Stroke length: 12.0 in")));
    EXPECT_TRUE(h.details.contains(QStringLiteral("Holding torque: 50 %")));
    EXPECT_TRUE(h.details.contains(QStringLiteral("Proportional gain KP: 12.5")));
    s.edition = Edition::Rotary;
    // Only the edition changed, so the title depends on it; empty names, versions and an invalid
    // time are accepted.
    EXPECT_EQ(listingHeader({}, {}, {}, s, {}).title, QStringLiteral("         KELVANTA ROTARY PROGRAM LISTING"));
}

TEST(Listing, LastPrintedRowIgnoresTrailingEmptyRows)
{
    ScriptedPrompter p;
    ProgramDocument doc(p);
    // An empty document reports row 0.
    EXPECT_EQ(lastPrintedRow(doc), 0);
    // Writing EN into row 7 makes 7 the last printed row, even though no rows follow it.
    doc.SelectRow(7);
    doc.UpdateCurLine({.command = QStringLiteral("EN")});
    EXPECT_EQ(lastPrintedRow(doc), 7);
}

// Each test starts from one document with two lines and a printer writing a PDF into its own
// temporary directory, so no physical printer is used.
class PrintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Makes sure the Qt application object exists before any widget or printer is touched.
        test::app();
        prepareStartSettings(settings(), Edition::Linear);
        doc.SelectRow(1);
        doc.UpdateCurLine({.command = QStringLiteral("WT"), .Data = 100});
        doc.UpdateCurLine({.command = QStringLiteral("EN")});
        // The same shared printer is used by the dialog and by printListing, so this output
        // setting reaches both.
        sharedPrinter().setOutputFormat(QPrinter::PdfFormat);
        sharedPrinter().setOutputFileName(dir.filePath(QStringLiteral("listing.pdf")));
        // The remembered copies and form are static and outlive a dialog (see the second dialog in
        // the next-but-one test), so they are reset to keep tests independent.
        PrintPrgDialog::lastCopies() = 1;
        PrintPrgDialog::lastForm() = 0;
    }
    ScriptedPrompter prompter;
    ProgramDocument doc{prompter};
    QTemporaryDir dir;
};

TEST_F(PrintTest, CopiesMustBeAboveZeroAndMoreThanTenAreConfirmed)
{
    PrintPrgDialog d(prompter, doc, {.caption = QStringLiteral("Untitled1")});
    int printed = 0;
    d.printed = [&printed](bool) { ++printed; };
    // Zero copies stops at an error message; nothing is printed.
    d.copiesBox()->setText(QStringLiteral("0"));
    d.pressOk();
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].text, QStringLiteral("Number of copies should be greater than zero."));
    d.copiesBox()->setText(QStringLiteral("11"));
    // The answer is queued before pressOk because the confirmation is asked synchronously inside
    // it.
    prompter.answer(Answer::No);
    d.pressOk();
    ASSERT_EQ(prompter.messages.size(), 2);
    EXPECT_EQ(prompter.messages[1].text, QStringLiteral("Are you sure you want to print 11 copies?"));
    // Declining the confirmation means the printed callback never runs and no PDF is written.
    EXPECT_EQ(printed, 0);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("listing.pdf"))));
}

TEST_F(PrintTest, PrintsTheChosenListingAsManyTimesAsAskedToAPdf)
{
    PrintPrgDialog d(prompter, doc, {.caption = QStringLiteral("Untitled1"), .AppTitle = QStringLiteral("Kelvanta 2.1")});
    bool ok = false;
    d.printed = [&ok](bool done) { ok = done; };
    d.chooseForm(ListingForm::TextOnly);
    d.copiesBox()->setText(QStringLiteral("3"));
    d.pressOk();
    EXPECT_TRUE(ok);
    EXPECT_TRUE(prompter.messages.isEmpty());
    // The two-line document fits on one page, so three copies make exactly three pages.
    EXPECT_EQ(pdfPages(dir.filePath(QStringLiteral("listing.pdf"))), 3);
    EXPECT_EQ(PrintPrgDialog::lastCopies(), 3);
    // The TextOnly choice is stored as form 1.
    EXPECT_EQ(PrintPrgDialog::lastForm(), 1);

    // The next opening remembers the choice.
    PrintPrgDialog again(prompter, doc, {});
    EXPECT_EQ(again.copiesBox()->text(), QStringLiteral("3"));
}

TEST_F(PrintTest, CopiesTakeDigitsOnlyAndAnExistingPdfIsReplacedOnlyWhenTheUserSaysSo)
{
    PrintPrgDialog d(prompter, doc, {.caption = QStringLiteral("Untitled1")});
    d.copiesBox()->clear();
    // Typed letters are dropped and only the digit stays in the box.
    QTest::keyClicks(d.copiesBox(), QStringLiteral("x2y"));
    EXPECT_EQ(d.copiesBox()->text(), QStringLiteral("2"));

    const QString pdf = dir.filePath(QStringLiteral("listing.pdf"));
    {
        QFile old(pdf);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("earlier listing");
    }
    int printed = 0;
    d.printed = [&printed](bool) { ++printed; };
    // Answering No to the overwrite question leaves the earlier file byte for byte as it was.
    prompter.answer(Answer::No);
    d.pressOk();
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages[0].text.contains(QStringLiteral("exists already"))) << prompter.messages[0].text.toStdString();
    EXPECT_EQ(printed, 0);
    QFile kept(pdf);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("earlier listing"));

    // With Yes the same press prints once and reports the path in native separators.
    prompter.answer(Answer::Yes);
    d.pressOk();
    EXPECT_EQ(printed, 1);
    ASSERT_FALSE(prompter.statuses.isEmpty());
    EXPECT_EQ(prompter.statuses.last().text, QStringLiteral("The program was printed to ") + QDir::toNativeSeparators(pdf));
}

TEST_F(PrintTest, PrintSetupSaysItKeepsTheChoice)
{
    // The print dialog works on the same shared printer that PrintPrgDialog uses.
    QPrintDialog d(&sharedPrinter());
    labelForPrintSetup(d);
    // exec() blocks in its own event loop, so the check is queued with a zero-delay timer and runs
    // inside that loop. reject() then ends exec().
    QTimer::singleShot(0, &d, [&d] {
        QStringList texts;
        for (QDialogButtonBox* box : d.findChildren<QDialogButtonBox*>())
            if (QPushButton* ok = box->button(QDialogButtonBox::Ok))
                texts << ok->text();
        EXPECT_TRUE(texts.contains(QStringLiteral("&Use These Settings"))) << texts.join(',').toStdString();
        d.reject();
    });
    d.exec();
    // The title is read after exec() returns, as labelForPrintSetup left it.
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Print Setup"));
}

TEST_F(PrintTest, AsDisplayedAndSourceListingsPrint)
{
    for (ListingForm form : {ListingForm::AsDisplayed, ListingForm::SourceCode}) {
        ListingContent c;
        c.caption = QStringLiteral("Untitled1");
        // A hundred rows overflow one page in both forms.
        for (int i = 0; i < 100; ++i) {  // enough rows for a second page
            c.descriptions << QStringLiteral(" Wait for 100 msec");
            c.icons << 5;
        }
        c.source = numberedSource(120);
        // The file name includes the form's number, so the two outputs do not overwrite each
        // other.
        const QString file = dir.filePath(QStringLiteral("form%1.pdf").arg(int(form)));
        sharedPrinter().setOutputFileName(file);
        EXPECT_TRUE(printListing(sharedPrinter(), form, c, 1, prompter));
        EXPECT_GE(pdfPages(file), 2);
    }
}

// A description longer than its column is wrapped inside it; nothing of the text is lost.
TEST_F(PrintTest, LongDescriptionsStayInsideTheirColumn)
{
    const QString sentence = QStringLiteral(
        " Move to 12.500 in at 10.00 in/s, accel. 100 msec, decel. 100 msec, and set Output 1 High after 2.00 in and "
        "Output 2 Low after 3.00 in, then set Output 3 High when the move has ended");
    // Each case has a tag for failure messages and whether more than one line is expected.
    const struct {
        const char* tag;
        QString text;
        bool wraps;
    } cases[] = {
        {"short", QStringLiteral(" Wait for 100 msec"), false},
        {"empty", QString(), false},
        {"long sentence", sentence, true},
        {"one long word", QString(160, QLatin1Char('W')), true},
    };
    QPrinter& printer = sharedPrinter();
    for (const auto& c : cases) {
        // The layout is measured with the printer's own metrics.
        const ListingRowLayout row = layoutListingRow(c.text, &printer);
        // Each wrapped line has exactly one box.
        ASSERT_EQ(row.lines.size(), row.lineBoxes.size()) << c.tag;
        EXPECT_TRUE(row.row.contains(row.descriptionColumn)) << c.tag;
        // The description column spans the full row height, so a row grows with its wrapped text.
        EXPECT_EQ(row.row.height(), row.descriptionColumn.height()) << c.tag;
        const QRectF& column = row.descriptionColumn;
        for (const QRectF& box : row.lineBoxes)
            EXPECT_TRUE(box.left() >= column.left() && box.right() <= column.right() && box.top() >= column.top() &&
                        box.bottom() <= column.bottom())
                << c.tag << " line box " << box.left() << "+"
                                                             << box.width() << " outside the column ending at "
                                                             << row.descriptionColumn.right();
        // Only the long sentence and the 160-character word wrap; the single word has no space to
        // break at, so it must be cut inside the word.
        EXPECT_EQ(row.lines.size() > 1, c.wraps) << c.tag;
        if (c.wraps) {
            // A wrapped row is taller than a single short word's row.
            EXPECT_GT(row.row.height(), layoutListingRow(QStringLiteral(" Wait"), &printer).row.height()) << c.tag;
        }
        // Joining the lines with the spaces removed gives the original text: wrapping may change
        // spaces at the breaks, but it loses no other character.
        EXPECT_EQ(row.lines.join(QString()).remove(QLatin1Char(' ')), QString(c.text).remove(QLatin1Char(' ')))
            << c.tag;
    }

    // A listing of many long rows prints over several pages.
    ListingContent content;
    // Sixty wrapped rows need at least three pages.
    for (int i = 0; i < 60; ++i) {
        content.descriptions << sentence;
        content.icons << 2;
    }
    const QString file = dir.filePath(QStringLiteral("long.pdf"));
    printer.setOutputFileName(file);
    EXPECT_TRUE(printListing(printer, ListingForm::AsDisplayed, content, 1, prompter));
    EXPECT_GE(pdfPages(file), 3);
}

TEST(ViewCode, ShowsNumberedLinesAndCopiesThem)
{
    test::app();
    ScriptedPrompter prompter;
    // Two CR-terminated lines are shown as two numbered lines joined by CRLF, with no trailing
    // separator.
    ViewCodeDialog d(prompter, QStringLiteral("SP1B17\rEN\r"));
    EXPECT_EQ(d.shownText(), QStringLiteral("0.   SP1B17\r\n1.   EN"));
    // The text box holds the same text with plain newlines, while shownText and the clipboard keep
    // CRLF.
    EXPECT_EQ(d.textBox()->toPlainText(), QStringLiteral("0.   SP1B17\n1.   EN"));
    EXPECT_TRUE(d.textBox()->isReadOnly());
    EXPECT_EQ(d.textBox()->font().pointSize(), 9);
    d.copyToClipboard();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("0.   SP1B17\r\n1.   EN"));
}

TEST(Terminal, EnterSendsTheBoxAsItStandsAndKeepsTheDialogue)
{
    test::app();
    test::FakeController controller;
    TerminalDialog d(&controller);
    // The box starts with a single space, and Return sends it unchanged.
    EXPECT_EQ(d.commandBox()->text(), QStringLiteral(" "));
    QTest::keyClick(d.commandBox(), Qt::Key_Return);
    EXPECT_EQ(controller.log, QStringList{QStringLiteral("terminal  ")});
    // Each send adds the echoed command and the controller's reply to the dialogue, each ending in
    // CRLF. The box is then cleared.
    EXPECT_EQ(d.dialogue(), QStringLiteral("Command-->  \r\nreply to  \r\n"));
    EXPECT_EQ(d.commandBox()->text(), QString());

    d.commandBox()->setText(QStringLiteral("dz"));
    // The keypad Enter key sends just as Return does.
    QTest::keyClick(d.commandBox(), Qt::Key_Enter);
    EXPECT_TRUE(d.dialogue().endsWith(QStringLiteral("Command--> dz\r\nreply to dz\r\n")));
    // Up recalls the last sent command; Down past the newest entry leaves an empty box.
    QTest::keyClick(d.commandBox(), Qt::Key_Up);
    EXPECT_EQ(d.commandBox()->text(), QStringLiteral("dz"));
    QTest::keyClick(d.commandBox(), Qt::Key_Down);
    EXPECT_EQ(d.commandBox()->text(), QString());
}

TEST(Terminal, WorksWithoutAController)
{
    test::app();
    // With no controller, sending still echoes the command, followed by an empty reply line.
    TerminalDialog d(nullptr);
    d.commandBox()->setText(QStringLiteral("dk"));
    d.send();
    EXPECT_EQ(d.dialogue(), QStringLiteral("Command--> dk\r\n\r\n"));
}

TEST(LocationWindow, TextsFollowTheAction)
{
    test::app();
    struct Case {
        int action;
        const char* caption;
        const char* ram;
        const char* progress;
    };
    const Case cases[] = {{1, "Upload", "From RAM", "Uploading ..."},
                          {2, "Download", "Only to RAM", "Downloading . . . . . . . "},
                          {3, "Run", "RAM", "Running ..."}};
    for (const Case& c : cases) {
        // The option passed as the second argument is the one preselected, and its label depends
        // on the action.
        PrgNumDialog d(c.action, 20);
        EXPECT_EQ(d.windowTitle(), QString::fromLatin1(c.caption));
        EXPECT_EQ(d.option(20)->text(), QString::fromLatin1(c.ram));
        EXPECT_TRUE(d.option(20)->isChecked());
        EXPECT_EQ(d.progressLabel()->text(), QString::fromLatin1(c.progress));
        EXPECT_FALSE(d.option(10)->isVisibleTo(&d));  // the demo locations stay hidden
    }
}

TEST(Pictures, EveryLinePictureAndToolbarPictureIsDrawn)
{
    test::app();
    // Picture indexes start at 1, and each up to LinePictureCount must load as a valid SVG
    // resource.
    for (int i = 1; i <= LinePictureCount; ++i) {
        QSvgRenderer r(QStringLiteral(":/icons/") + linePictureName(i));
        EXPECT_TRUE(r.isValid()) << linePictureName(i).toStdString();
    }
    EXPECT_EQ(linePictureName(18), QStringLiteral("line-move_output.svg"));
    // Index 99 is out of range and gets the same picture as index 17.
    EXPECT_EQ(linePictureName(99), linePictureName(17));
    // Each toolbar key must render a non-empty 24-pixel image.
    for (const char* key : {"new", "open", "save", "print", "view", "check", "preview", "cut", "copy", "paste", "insert",
                            "delete", "clear", "download", "upload", "run", "stop", "help", "graphcopy"})
        EXPECT_FALSE(toolbarPicture(QString::fromLatin1(key)).pixmap(24).toImage().isNull()) << key;
}

TEST(WaitingWindow, CancelAsksFirstAndTitleBarCancelsAtOnce)
{
    test::app();
    ScriptedPrompter prompter;
    WaitingDialog d(prompter);
    int cancels = 0;
    d.cancelled = [&cancels] { ++cancels; };
    d.show();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Please, wait ..."));
    // A No to the confirmation leaves the wait running and the callback uncalled.
    prompter.answer(Answer::No);
    d.cancelButton()->click();
    EXPECT_FALSE(d.CanceledByUser());
    EXPECT_EQ(prompter.messages.size(), 1);
    // A Yes marks the wait as cancelled, disables the button and runs the callback exactly once.
    prompter.answer(Answer::Yes);
    d.cancelButton()->click();
    EXPECT_TRUE(d.CanceledByUser());
    EXPECT_FALSE(d.cancelButton()->isEnabled());
    EXPECT_EQ(cancels, 1);

    WaitingDialog other(prompter);
    other.show();
    other.close();  // the title bar's close button: no question
    EXPECT_TRUE(other.CanceledByUser());
    // Closing the window asked nothing: the message count is still the two from the Cancel clicks.
    EXPECT_EQ(prompter.messages.size(), 2);
}
