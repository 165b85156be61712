#pragma once
// The controller's reply framing and the number texts inside replies.
//
// A reply is a line feed, a blank, the text, a carriage return, a line feed and the prompt
// ">"; the tool's reply reading then gives exactly the text, whose length and last characters
// some readers use (the "t" reply is 47 characters, "dD" ends with its digit, "dr" with the
// armed code). The gain replies and the program listing carry no blank: a line feed, the
// text, a carriage return, a line feed and ">" (so every listed line keeps its line end).
// An acknowledgement is the prompt alone: a line feed and ">".

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace kelvanta::sim {

inline constexpr char Prompt[] = "\n>";
inline constexpr char MakerLine[] = "Harlenby, Inc.";

QByteArray frameReply(const QString& text);      // "\n " text "\r\n>"
QByteArray frameLineReply(const QString& text);  // "\n" text "\r\n>"
QByteArray acknowledgement();                     // "\n>"
// The banner: identity and maker lines, ending with the prompt.
QByteArray banner(const QString& identity);

QString hex4(qint64 value);  // four upper-case digits, 16-bit two's complement
QString hex8(qint64 value);  // eight upper-case digits, 32-bit two's complement
// "XX=" + value: the usual one-field reply.
QString field(const char* letters, const QString& value);
// Fields joined by three blanks.
QString joinFields(std::initializer_list<QString> fields);

// Hexadecimal argument text to a 32-bit value (two's complement for eight digits). Reads
// the leading hexadecimal digits; ok is false when there are none.
qint32 parseHex(const QString& text, bool* ok = nullptr);

}  // namespace kelvanta::sim
