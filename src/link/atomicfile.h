#pragma once
// Writing a whole file so that it is either replaced completely or left as it was. A full disk
// can make a buffered write look successful until the buffer is flushed, and the file would
// then be committed short or empty: every write and the flush are checked before the commit.

#include <QByteArray>
#include <QString>
#include <optional>

namespace kelvanta {

// Replaces the file at `path` with `bytes`. True when every byte reached the file; otherwise
// the old file is untouched and `why` (when given) says what went wrong.
bool writeWholeFile(const QString& path, const QByteArray& bytes, QString* why = nullptr);

// Why the file at `path` is not to be read whole, found before a byte is read: it is not a
// regular file (a folder, a device such as /dev/zero, or a pipe, which could block or never
// end), or it is larger than `maxBytes`, the most `kind` ("a data file") can hold. Empty when
// it may be read.
QString refusedFileReason(const QString& path, qint64 maxBytes, const QString& kind);
// Reads the whole file after that check; nothing, with `why` saying why, when it is refused or
// cannot be read.
std::optional<QByteArray> readWholeFile(const QString& path, qint64 maxBytes, const QString& kind,
                                        QString* why = nullptr);

}  // namespace kelvanta
