// Data files: the exact bytes written, the header checks and the atomic save.

#include "daq/daqfile.h"
#include "support/odd_files.h"
#include "support/qt_printers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kelvanta::daq;

namespace {

// Builds a small position capture with three samples. The move distance of 2.5 and the speed text
// "10.0" match what header() writes, so a capture made from this one and a header built by
// header() agree byte for byte.
Capture positionCapture()
{
    Capture c;
    c.type = 1;
    c.exponent = 5;
    c.bore = 0;
    c.moveDistance = 2.5;
    c.speedText = QStringLiteral("10.0");
    c.samples = {100, 200, 300};
    return c;
}

// Gives the exact header bytes a save should write. Every line ends in CR LF and a blank line
// comes before the first sample. Only the data type, sampling rate and bore vary here; the move
// distance and speed are the ones fixed in positionCapture().
QByteArray header(const QByteArray& type, const QByteArray& rate, const QByteArray& bore)
{
    return "#Kelvanta Data Acquisition data file. DO NOT MODIFY!\r\nVersion [L.2.1]\r\nDataType [" + type +
           "]\r\nSamplingRate [" + rate + "]\r\nMoveDistance [2.5]\r\nBoreSize [" + bore + "]\r\nSpeed [10.0]\r\n\r\n";
}

TEST(DataFile, WrittenByteForByte)
{
    // Each position sample is written as eight uppercase hex digits in single quotes: 100 is
    // '00000064', 200 is '000000C8' and 300 is '0000012C'.
    EXPECT_EQ(DAQFileText(positionCapture(), QStringLiteral("L.2.1")),
              header("1", "5", "0") + "'00000064'\r\n'000000C8'\r\n'0000012C'\r\n");
    // A type 4 capture is written with four-digit samples. 64 becomes '0040' and -1 becomes
    // 'FFFF', the low 16 bits of its two's complement. A whole move distance is written without a
    // decimal: 10, not 10.0.
    Capture current = positionCapture();
    current.type = 4;
    current.samples = {64, -1};
    current.moveDistance = 10;
    EXPECT_TRUE(DAQFileText(current, "L.2.1").endsWith("MoveDistance [10]\r\nBoreSize [0]\r\nSpeed [10.0]\r\n\r\n'0040'\r\n'FFFF'\r\n"));
}

// The save and reopen keep negative samples and values wider than 16 bits. For example, -1234567
// comes back as -1234567, so eight-digit samples are read as signed 32-bit numbers.
TEST(DataFile, SavedFileReopensToTheSameCapture)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("run.daq");
    Capture c = positionCapture();
    c.type = 5;
    c.samples = {-5, 7, 1234567, -1234567};
    QString error;
    ASSERT_TRUE(SaveDAQfile(path, c, "L.2.1", error)) << error.toStdString();
    const OpenResult r = OpenDAQFile(path);
    ASSERT_EQ(r.status, OpenResult::Ok);
    EXPECT_EQ(r.capture.samples, c.samples);
    EXPECT_EQ(r.capture.type, 5);
    EXPECT_EQ(r.capture.exponent, 5);
    EXPECT_EQ(r.capture.moveDistance, 2.5);
    EXPECT_EQ(r.capture.speedText, "10.0");
    EXPECT_EQ(r.capture.version, "L.2.1");
}

TEST(DataFile, HeaderChecks)
{
    struct Case {
        QByteArray text;
        OpenResult::Status status;
        int type;
        int exponent;
    };
    const QByteArray sample = "'00000064'\r\n'000000C8'\r\n";
    // Data type 0 is read as type 5. Rates 5 and 8 pass and 10 fails. Type 6, a letter, bore 2 and
    // an empty bore all fail. Keys are matched with their case, so "datatype" is refused. A good
    // header with no samples gives NoSamples, and empty text gives Empty.
    const QList<Case> cases = {
        {header("0", "5", "0") + sample, OpenResult::Ok, 5, 5},  // older files: 0 is type 5
        {header("1", "8", "1") + sample, OpenResult::Ok, 1, 8},
        {header("1", "10", "0") + sample, OpenResult::BadHeader, 0, 0},
        {header("6", "5", "0") + sample, OpenResult::BadHeader, 0, 0},
        {header("x", "5", "0") + sample, OpenResult::BadHeader, 0, 0},
        {header("1", "5", "2") + sample, OpenResult::BadHeader, 0, 0},
        {header("1", "5", "") + sample, OpenResult::BadHeader, 0, 0},
        {QByteArray(header("1", "5", "0")).replace("DataType", "datatype") + sample, OpenResult::BadHeader, 0, 0},
        {header("1", "5", "0"), OpenResult::NoSamples, 0, 0},  // valid header, no sample: silent
        {QByteArray(), OpenResult::Empty, 0, 0},
    };
    for (const Case& c : cases) {
        const OpenResult r = parseDAQFile(c.text);
        EXPECT_EQ(r.status, c.status) << c.text.left(160).toStdString();
        if (c.status == OpenResult::Ok) {
            EXPECT_EQ(r.capture.type, c.type);
            EXPECT_EQ(r.capture.exponent, c.exponent);
            EXPECT_EQ(r.capture.samples.size(), 2);
        }
        // Every header problem gives the same message, whatever field was wrong.
        if (c.status == OpenResult::BadHeader) {
            EXPECT_EQ(r.message, "Data file is not valid. There is a problem in the header.");
        }
    }
}

TEST(DataFile, KeysAreFoundByText)
{
    const QString text = QStringLiteral("Speed [12.5]\r\nDataType [ 3 ]");
    // The value is the text between the brackets after the key, spaces kept, so " 3 " stays " 3 ".
    // A key that is not there gives an empty string.
    EXPECT_EQ(GetValueFromDAQFile(text, "Speed"), "12.5");
    EXPECT_EQ(GetValueFromDAQFile(text, "DataType"), " 3 ");
    EXPECT_EQ(GetValueFromDAQFile(text, "BoreSize"), "");
}

// Open then Save gives back the file: every sample exactly (the largest 32-bit ones as well),
// in the width it was read with, and a speed text that cannot stand in the file is written so
// that the file still opens.
TEST(DataFile, OpenThenSaveGivesBackTheSameFile)
{
    struct Case {
        const char* what;
        QByteArray file;
        QVector<double> samples;
    };
    // 'FFFFFFFF' reads as -1 in an eight-digit file, while 'FFFF' reads as 65535 in a four-digit
    // one. A type 4 file with eight-digit samples is saved again with eight digits, so the width
    // comes from what was read, not from the type alone.
    const QList<Case> cases = {
        {"largest and smallest 32-bit samples", header("1", "5", "0") + "'7FFFFFFF'\r\n'80000000'\r\n'FFFFFFFF'\r\n'01000001'\r\n",
         {2147483647.0, -2147483648.0, -1.0, 16777217.0}},
        {"a current recording with eight-digit samples", header("4", "5", "0") + "'12345678'\r\n'00000040'\r\n",
         {305419896.0, 64.0}},
        {"a current recording", header("4", "5", "1") + "'0040'\r\n'FFFF'\r\n", {64.0, 65535.0}},
    };
    for (const Case& c : cases) {
        const OpenResult r = parseDAQFile(c.file);
        ASSERT_EQ(r.status, OpenResult::Ok) << c.what;
        EXPECT_EQ(r.capture.samples, c.samples) << c.what;
        EXPECT_EQ(DAQFileText(r.capture, QStringLiteral("L.2.1")), c.file) << c.what;
    }

    Capture quoted = positionCapture();
    // The quote, the bracket and the line break would end the field or the line early. Reopening
    // gives "15" with all three gone, and a second save gives the same bytes, so the cleaning
    // settles after one pass.
    quoted.speedText = QStringLiteral("1'5]\r\n");
    const QByteArray saved = DAQFileText(quoted, QStringLiteral("L.2.1"));
    const OpenResult reopened = parseDAQFile(saved);
    ASSERT_EQ(reopened.status, OpenResult::Ok) << saved.toStdString();
    EXPECT_EQ(reopened.capture.samples, quoted.samples);
    EXPECT_EQ(reopened.capture.speedText, "15");
    EXPECT_EQ(DAQFileText(reopened.capture, QStringLiteral("L.2.1")), saved);
}

// Only a regular file of a size a data file can have is read: a pipe without a writer, a
// device that never ends and a huge (sparse) file are refused before a byte is read.
TEST(DataFile, OnlyARegularFileOfDataFileSizeIsRead)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("pipe.daq");
    ASSERT_TRUE(kelvanta::testing::makePipe(fifo));
    const QString huge = dir.filePath("huge.daq");
    // The sparse file is 3 << 30 bytes, 3 GiB, but takes almost no disk. It starts with a valid
    // header, so only its size can get it refused.
    ASSERT_TRUE(kelvanta::testing::makeSparseFile(huge, header("1", "5", "0") + "'00000064'\r\n", qint64(3) << 30));
    struct Case {
        QString path;
        const char* reason;
    };
    for (const Case& c : {Case{fifo, "not a regular file"}, Case{QStringLiteral("/dev/zero"), "not a regular file"},
                          Case{dir.path(), "not a regular file"}, Case{huge, "more than the 1048576 bytes a data file can hold"}}) {
        const OpenResult r = OpenDAQFile(c.path);
        EXPECT_EQ(r.status, OpenResult::Unreadable) << c.path.toStdString();
        EXPECT_TRUE(r.message.contains(QLatin1String(c.reason))) << r.message.toStdString();
    }
}

TEST(DataFile, AFailedSaveLeavesTheOldFileWhole)
{
    QTemporaryDir dir;
    QString error;
    // A folder in the way: refused with a reason.
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.daq"));
    // Saving onto a folder fails and gives a reason.
    EXPECT_FALSE(SaveDAQfile(dir.filePath("folder.daq"), positionCapture(), "L.2.1", error));
    EXPECT_FALSE(error.isEmpty());
    error.clear();

    const QString path = dir.filePath("keep.daq");
    ASSERT_TRUE(SaveDAQfile(path, positionCapture(), "L.2.1", error));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray old = f.readAll();
    f.close();
    // The folder becomes read-only: the new file cannot be made beside the old one.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    Capture bigger = positionCapture();
    bigger.samples << 400 << 500;
    // With the folder read-only the save cannot create its new file, so it has to fail and leave
    // the old bytes alone.
    const bool saved = SaveDAQfile(path, bigger, "L.2.1", error);
    // Permissions are put back before any check, so the temporary folder can still be removed
    // whichever way the test ends.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Some accounts, such as root, can write into a read-only folder. There the save succeeds, so
    // the test is skipped.
    if (saved)
        GTEST_SKIP() << "running with rights that ignore folder permissions";
    EXPECT_FALSE(error.isEmpty());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The old file still holds its three samples; none of the larger capture got in.
    EXPECT_EQ(f.readAll(), old);
}

}  // namespace
