#pragma once
// Data files (".daq"): a short header with the capture's parameters, then the raw samples as
// quoted hexadecimal text, one per line, every line ended by CR LF.
//
//   #Kelvanta Data Acquisition data file. DO NOT MODIFY!
//   Version [L.2.1]
//   DataType [1]
//   SamplingRate [5]
//   MoveDistance [2.5]
//   BoreSize [0]
//   Speed [10.0]
//
//   '00000064'

#include <QByteArray>
#include <QString>
#include <QVector>

namespace kelvanta::daq {

// One capture: what a data file holds.
struct Capture {
    int type = 1;            // data type 1 to 5
    int exponent = 5;        // sampling period 2^e ms
    int bore = 0;            // bore at the time of the capture (0 or 1)
    double moveDistance = 0; // the position entered, in the distance unit shown then
    QString speedText;       // the Speed field's text
    QString version;         // the version text read from a file
    QVector<double> samples; // raw controller numbers
    // Hexadecimal digits a sample was received or read with (4 or 8); 0 when unknown, and the
    // data type decides (4 for type 4, else 8). Kept so that a file is saved as it was read.
    int sampleDigits = 0;

    int periodMs() const { return 1 << exponent; }
};

// The file's text, byte for byte.
QByteArray DAQFileText(const Capture& capture, const QString& versionText);

// Writes the file atomically: on failure the old file is left whole and `error` says why.
bool SaveDAQfile(const QString& path, const Capture& capture, const QString& versionText, QString& error);

// The value of a key: the text between the first "[" after the key's first occurrence and the
// first "]" after that. "" when missing. A DataType of 0 (older files) reads as 5.
QString GetValueFromDAQFile(const QString& buffer, const QString& key);

// Checks the whole header; nothing is taken from a file whose header is not valid.
bool ReadDAQFileHeader(const QString& text, Capture& capture);

struct OpenResult {
    enum Status { Ok, Unreadable, Empty, BadHeader, NoSamples, Overflow } status = Unreadable;
    Capture capture;
    QString message;  // for the message box; empty where the failure is silent
};
// The largest data file read: 32768 four-digit or 16384 eight-digit samples take less than
// 270000 bytes, so that with any header a real data file stays far below it.
inline constexpr qint64 MaxDataFileSize = 1024 * 1024;
// Reads and validates a data file; nothing of the caller's changes unless the result is Ok.
// Anything but a regular file, and a file larger than MaxDataFileSize, is refused unread.
OpenResult OpenDAQFile(const QString& path);
OpenResult parseDAQFile(const QByteArray& bytes);

}  // namespace kelvanta::daq
