// The INI reader and writer: case-blind matching, values cut to 254 characters, keys
// replaced in place or added at the end of their section, other lines untouched, CR LF line
// ends, atomic saves.
#include "setup/inifile.h"
#include "support/odd_files.h"
#include "support/qt_printers.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kelvanta;

namespace {
const QByteArray Sample = "; a comment\r\n"
                          "[General]\r\n"
                          "Reference=Harlenby Kelvanta Software\r\n"
                          "\r\n"
                          "[Setup]\r\n"
                          "In Pos Timeout = 60\r\n"
                          "Speed=10.0\r\n"
                          "\r\n"
                          "[IO Names]\r\n"
                          "I1=Clamp\r\n";
}  // namespace

TEST(IniFile, ReadsSectionsAndKeysWithoutRegardToCase)
{
    const IniDocument doc = IniDocument::fromBytes(Sample);
    EXPECT_EQ(doc.value("setup", "in pos timeout"), "60");
    EXPECT_EQ(doc.value("SETUP", "Speed"), "10.0");
    EXPECT_EQ(doc.value("Setup", "I1"), "");  // in another section
    EXPECT_EQ(doc.value("Nowhere", "Speed"), "");
    EXPECT_FALSE(doc.contains("Setup", "Missing"));
    EXPECT_TRUE(doc.contains("io names", "i1"));
}

TEST(IniFile, CutsLongValuesTo254Characters)
{
    IniDocument doc;
    doc.setValue("S", "K", QString(300, 'x'));
    EXPECT_EQ(doc.value("S", "K").size(), 254);
}

TEST(IniFile, ReplacesInPlaceAddsAtTheEndOfTheSectionAndKeepsOtherLines)
{
    IniDocument doc = IniDocument::fromBytes(Sample);
    doc.setValue("setup", "SPEED", "254.0");   // replaced in place, keeping the file's spelling
    doc.setValue("Setup", "Stroke", "10.0");   // added after the section's last line
    doc.setValue("Units", "Time Unit", "sec");  // a new section at the end
    doc.setValue("IO Names", "O1", "line\r\nbreak");
    EXPECT_EQ(doc.toBytes(), QByteArray("; a comment\r\n"
                                        "[General]\r\n"
                                        "Reference=Harlenby Kelvanta Software\r\n"
                                        "\r\n"
                                        "[Setup]\r\n"
                                        "In Pos Timeout = 60\r\n"
                                        "Speed=254.0\r\n"
                                        "Stroke=10.0\r\n"
                                        "\r\n"
                                        "[IO Names]\r\n"
                                        "I1=Clamp\r\n"
                                        "O1=line  break\r\n"
                                        "[Units]\r\n"
                                        "Time Unit=sec\r\n"));
}

TEST(IniFile, WritesFilesAtomicallyAndReportsWhyNot)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.stp");
    ASSERT_TRUE(WriteIniValue("Setup", "Speed", "10.0", path));
    ASSERT_TRUE(WriteIniValue("Setup", "KP", "20", path));
    EXPECT_EQ(ReadIniValue("setup", "kp", path), "20");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("[Setup]\r\nSpeed=10.0\r\nKP=20\r\n"));
    f.close();

    QString why;
    EXPECT_FALSE(WriteIniValue("Setup", "KP", "1", dir.filePath("missing/folder/b.stp"), &why));
    EXPECT_FALSE(why.isEmpty());

    // A folder that cannot be written: the old file stays whole.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const bool refused = !WriteIniValue("Setup", "KP", "99", path, &why);
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (refused) {  // (root may write anyway)
        EXPECT_EQ(ReadIniValue("Setup", "KP", path), "20");
    }
}

// Only a regular file of a size a setup file can have is read: a pipe without a writer would
// block for ever, and a huge (sparse) file would be read into memory whole first.
TEST(IniFile, OnlyARegularFileOfSetupFileSizeIsRead)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("pipe.stp");
    ASSERT_TRUE(kelvanta::testing::makePipe(fifo));
    const QString huge = dir.filePath("huge.stp");
    ASSERT_TRUE(kelvanta::testing::makeSparseFile(huge, "[General]\r\n", qint64(3) << 30));
    const QString justRight = dir.filePath("limit.stp");
    {
        QFile f(justRight);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Setup]\r\nKP=20\r\n" + QByteArray(MaxIniFileSize - 16, ' '));
    }
    struct Case {
        QString path;
        const char* reason;
    };
    for (const Case& c : {Case{fifo, "not a regular file"}, Case{"/dev/zero", "not a regular file"},
                          Case{huge, "more than the 1048576 bytes a setup or settings file can hold"}}) {
        IniDocument doc;
        QString why;
        EXPECT_FALSE(doc.load(c.path, &why)) << c.path.toStdString();
        EXPECT_TRUE(why.contains(QLatin1String(c.reason))) << why.toStdString();
        EXPECT_EQ(ReadIniValue("General", "Reference", c.path), "");
    }
    IniDocument doc;
    ASSERT_TRUE(doc.load(justRight));
    EXPECT_EQ(doc.value("Setup", "KP"), "20");
}
