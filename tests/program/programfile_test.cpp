/*
 * Tests saving a ProgramDocument to a program file and reading it back through OpenProgram or
 * LoadProgram, inside a temporary directory that is removed with the fixture. Save ends lines with
 * carriage returns, closes with EN and CR CR LF, reports through the prompter's status list, and
 * on failure leaves an existing file byte for byte as it was. Files are read into a second
 * document with its own prompter, so messages from saving and from opening stay apart. Source
 * generated from both documents is compared to show a round trip loses nothing.
 */
#include "program/programfile.h"
#include "program/sourcegenerator.h"

#include "programfixture.h"
#include "support/disk_full.h"
#include "support/odd_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace kelvanta;
using namespace kelvanta::testing;

namespace {

// opened receives every file read, so the saved doc stays intact for comparison. Both documents
// share the fixture's clipboard.
struct FileTest : ProgramFixture {
    QTemporaryDir dir;
    ScriptedPrompter openPrompter;
    ProgramDocument opened{openPrompter, clipboard};

    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    // Returns <missing> when the file cannot be read, so a missing file never matches an expected
    // empty content.
    static QByteArray bytesOf(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    static void write(const QString& file, const QByteArray& bytes)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // OpenProgram reads the file named by the document's FileName, so that name is set first.
    LoadResult open(const QString& file)
    {
        opened.FileName = file;
        return OpenProgram(opened, settings, openPrompter);
    }
};

}  // namespace

TEST_F(FileTest, EmptyProgramIsEnAndTwoLineEnds)
{
    doc.FileName = path("empty.prg");
    EXPECT_TRUE(Save(doc, settings, prompter));
    // Even with no rows at all, the file still gets the closing EN line.
    EXPECT_EQ(bytesOf(doc.FileName), QByteArray("EN\r\r\n"));
    EXPECT_TRUE(doc.Saved);
    ASSERT_EQ(prompter.statuses.size(), 1);
    EXPECT_EQ(prompter.statuses[0].text, "File " + doc.FileName + " saved successfully");
    EXPECT_EQ(prompter.statuses[0].kind, StatusKind::Info);
}

TEST_F(FileTest, SavedProgramReopensWithTheSameRowsAndText)
{
    richProgram();
    // A note with characters outside ASCII checks how the file is encoded.
    put(40, {.command = "NO", .Data = QString::fromUtf8("Caf\u00e9 \u00b5m")});
    doc.FileName = path("rich.prg");
    ASSERT_TRUE(Save(doc, settings, prompter));
    const QByteArray bytes = bytesOf(doc.FileName);
    EXPECT_TRUE(bytes.endsWith("EN\r\r\n"));
    EXPECT_TRUE(bytes.contains("NOCaf\xE9 \xB5m\\0\r"));  // one byte a character

    const LoadResult r = open(doc.FileName);
    EXPECT_EQ(r.status, LoadResult::Loaded);
    // The count of 40 matches the highest row in use, the note at row 40.
    EXPECT_EQ(r.rows, 40);
    for (int row = 1; row <= 40; ++row)
        EXPECT_EQ(opened.Lines[row].command, doc.Lines[row].command) << "row " << row;
    EXPECT_EQ(opened.Lines[40].Data, doc.Lines[40].Data);
    EXPECT_TRUE(opened.Saved);  // just opened: nothing to save
    EXPECT_FALSE(opened.canUndo());
    EXPECT_EQ(opened.CurrentRow, 1);
    EXPECT_EQ(GetSourceCode(opened, settings, openPrompter).text, GetSourceCode(doc, settings, prompter).text);
    EXPECT_TRUE(openPrompter.messages.isEmpty());
}

TEST_F(FileTest, CarriageReturnLineFeedFileOpensLikeOurOwn)
{
    workedExample();
    doc.FileName = path("a.prg");
    ASSERT_TRUE(Save(doc, settings, prompter));
    QByteArray crlf = bytesOf(doc.FileName);
    // Collapses the CR CR LF ending to one CR, then turns every CR into CR LF, the ending Windows
    // editors write.
    crlf.replace("\r\r\n", "\r");
    crlf.replace("\r", "\r\n");
    write(path("crlf.prg"), crlf);
    open(path("crlf.prg"));
    EXPECT_EQ(GetSourceCode(opened, settings, openPrompter).text, GetSourceCode(doc, settings, prompter).text);
}

TEST_F(FileTest, StoppedGenerationOrFailedWriteLeavesTheFileAlone)
{
    const QString file = path("keep.prg");
    write(file, "ST\rEN\r\r\n");
    put(1, {.command = "XX"});
    doc.FileName = file;
    doc.Saved = false;
    // Row 1 holds XX. With No as the answer to the box the save raises, Save returns false and the
    // file keeps its old bytes.
    prompter.answer(Answer::No);
    EXPECT_FALSE(Save(doc, settings, prompter));
    EXPECT_EQ(bytesOf(file), QByteArray("ST\rEN\r\r\n"));
    EXPECT_FALSE(doc.Saved);

    // A folder in the way: the write fails and says so.
    doc.ClearProgram();
    put(1, {.command = "ST"});
    // A directory path cannot be written as a file, so the write itself fails.
    doc.FileName = dir.path();
    prompter.messages.clear();
    prompter.statuses.clear();
    EXPECT_FALSE(Save(doc, settings, prompter));
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages[0].text.startsWith("Error while saving file: "));
    EXPECT_EQ(prompter.messages[0].icon, Icon::Critical);
    EXPECT_EQ(prompter.messages[0].buttons, Buttons::OKCancel);
    EXPECT_EQ(prompter.messages[0].title, "Error");
    ASSERT_EQ(prompter.statuses.size(), 1);
    EXPECT_EQ(prompter.statuses[0].text, "Error saving file " + dir.path());
    EXPECT_EQ(prompter.statuses[0].kind, StatusKind::Error);
    EXPECT_FALSE(doc.Saved);
}

TEST_F(FileTest, FullDiskKeepsTheOldFileAndSaysSo)
{
    // A program larger than what is left on the disk, but small enough to be buffered whole:
    // only the flush finds out.
    const QString file = path("old.prg");
    write(file, "ST\rEN\r\r\n");
    for (int row = 1; row <= 60; ++row)
        put(row, {.command = "NO", .Data = QStringLiteral("a comment long enough to fill the disk")});
    doc.FileName = file;
    doc.Saved = false;
    bool saved = true;
    {
        // While full is in scope the disk lacks room for sixty notes. Leaving the block gives the
        // room back for the second save.
        DiskFull full(512);
        saved = Save(doc, settings, prompter);
    }
    EXPECT_FALSE(saved);
    EXPECT_FALSE(doc.Saved);
    EXPECT_EQ(bytesOf(file), QByteArray("ST\rEN\r\r\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"old.prg"});  // no temporary left
    ASSERT_EQ(prompter.messages.size(), 1);
    // why is the text after the fixed prefix. It must name a real reason, not be blank or Qt's
    // generic Unknown error.
    const QString why = prompter.messages[0].text.mid(QStringLiteral("Error while saving file: ").size());
    EXPECT_TRUE(prompter.messages[0].text.startsWith("Error while saving file: "));
    EXPECT_FALSE(why.trimmed().isEmpty());
    EXPECT_NE(why, "Unknown error");
    ASSERT_EQ(prompter.statuses.size(), 1);
    EXPECT_EQ(prompter.statuses[0].kind, StatusKind::Error);

    // With room again the same save goes through.
    prompter.messages.clear();
    EXPECT_TRUE(Save(doc, settings, prompter));
    EXPECT_TRUE(bytesOf(file).startsWith("NOa comment"));
}

TEST_F(FileTest, LineFeedFilesOpenLikeOurOwn)
{
    workedExample();
    doc.FileName = path("a.prg");
    ASSERT_TRUE(Save(doc, settings, prompter));
    const QString expected = GetSourceCode(doc, settings, prompter).text;
    QByteArray lf = bytesOf(doc.FileName);
    lf.replace("\r\r\n", "\r");
    lf.replace("\r", "\n");  // as an editor on Linux writes it
    write(path("lf.prg"), lf);
    EXPECT_EQ(open(path("lf.prg")).status, LoadResult::Loaded);
    EXPECT_EQ(GetSourceCode(opened, settings, openPrompter).text, expected);
    EXPECT_TRUE(openPrompter.messages.isEmpty());

    // Lines ended every way in one file.
    write(path("mixed.prg"), "WT1F4\nST\r\nRP3\rRE0\n\nEN\n");
    // LF, CR LF, CR and a bare empty line all end lines. The empty line adds no row, so WT, ST, RP
    // and RE fill rows 1..4.
    EXPECT_EQ(open(path("mixed.prg")).rows, 4);
    EXPECT_EQ(opened.Lines[4].command, "RE");

    // An editor that marks UTF-8 files puts a byte-order mark first: it is no part of the program.
    write(path("bom.prg"), "\xEF\xBB\xBFWT1F4\r\nEN\r\n");
    EXPECT_EQ(open(path("bom.prg")).status, LoadResult::Loaded);
    EXPECT_EQ(opened.Lines[1].command, "WT");
    EXPECT_TRUE(openPrompter.messages.isEmpty());
}

TEST_F(FileTest, FilesThatCannotBeOpenedLeaveTheDocumentAsItWas)
{
    write(path("big.prg"), QByteArray(MaxProgramFileSize, 'A'));
    write(path("empty.prg"), QByteArray());
    // MaxProgramFileSize - 5 carriage returns plus the four bytes of EN CR LF come to one byte
    // under the limit, while big.prg is exactly at it.
    write(path("short.prg"), QByteArray(MaxProgramFileSize - 5, '\r') + "EN\r\n");
    write(path("setup.stp"), "[Setup]\r\nKP=20\r\nKI=2\r\n");
    write(path("picture.png"), QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    write(path("data.daq"), "#Kelvanta Data Acquisition data file. DO NOT MODIFY!\r\n'00000001'\r\n");
    struct Case {
        QString file;
        const char* message;
    };
    // A pipe without a writer would block the open for ever; a device like /dev/zero never ends.
    ASSERT_TRUE(makePipe(path("pipe.prg")));
    const Case cases[] = {
        {path("missing.prg"), "could not be read"},
        {path("big.prg"), "is too large to be a program file. A program file is smaller than 32768 bytes."},
        {path("empty.prg"), "The program contains no data."},
        {path("setup.stp"), "is not a program file"},
        {path("picture.png"), "is not a program file"},
        {path("data.daq"), "is not a program file"},
        {path("pipe.prg"), "could not be read: it is not a regular file."},
        {QStringLiteral("/dev/zero"), "could not be read: it is not a regular file."},
        {dir.path(), "could not be read: it is not a regular file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        // Row 3 is filled before each attempt, so a refused open can be seen to leave the document
        // as it was.
        opened.SelectRow(3);
        opened.UpdateCurLine({.command = "ST"});
        openPrompter.messages.clear();
        EXPECT_EQ(open(c.file).status, LoadResult::Refused);
        EXPECT_EQ(opened.Lines[3].command, "ST");
        ASSERT_EQ(openPrompter.messages.size(), 1);
        EXPECT_TRUE(openPrompter.messages[0].text.contains(c.message)) << openPrompter.messages[0].text.toStdString();
        EXPECT_EQ(openPrompter.messages[0].title, "Open Program");
        EXPECT_EQ(openPrompter.unexpected, 0);
    }
    // Just under the limit is read (its empty lines give no rows).
    EXPECT_EQ(open(path("short.prg")).status, LoadResult::Loaded);
    EXPECT_TRUE(opened.BlankPrg);
}

TEST_F(FileTest, UploadedReplyLoadsWithItsOwnGridMessage)
{
    QStringList redraws;
    QObject::connect(&opened, &ProgramDocument::gridRedrawn, [&](const QString& m) { redraws << m; });
    // An upload reply arrives as bytes. The redraw is announced with Uploading, the current row
    // goes back to 1 and one row is selected.
    const LoadResult r = LoadProgram(opened, QByteArray("WT1F4\rST\rEN\r"), settings, openPrompter);
    EXPECT_EQ(r.rows, 2);
    EXPECT_EQ(redraws, QStringList{"Uploading"});
    EXPECT_EQ(opened.NumofSelRows, 1);
    EXPECT_EQ(opened.CurrentRow, 1);
    // The reply as text loads the same; a busy controller leaves the window as it is.
    EXPECT_EQ(LoadProgram(opened, QString("ST\rEN\r"), settings, openPrompter).rows, 1);
    EXPECT_EQ(LoadProgram(opened, QString("Prg running"), settings, openPrompter).status, LoadResult::Refused);
    // A listing without its closing line is no program, however many lines came.
    EXPECT_EQ(LoadProgram(opened, QString("WT1F4\rRP3\rST\r"), settings, openPrompter).status, LoadResult::Refused);
    EXPECT_EQ(openPrompter.messages.last().title, "Incomplete program");
    // The refused listing leaves the rows of the previous load, so ST is still at row 1.
    EXPECT_EQ(opened.Lines[1].command, "ST");
    // Only the loaded text redrew the grid; the two refused replies drew nothing.
    EXPECT_EQ(redraws, (QStringList{"Uploading", "Uploading"}));
}
