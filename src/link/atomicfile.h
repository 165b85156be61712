#pragma once
// Writing a whole file so that it is either replaced completely or left as it was. A full disk
// can make a buffered write look successful until the buffer is flushed, and the file would
// then be committed short or empty: every write and the flush are checked before the commit.

#include <QByteArray>
#include <QString>

namespace kelvanta {

// Replaces the file at `path` with `bytes`. True when every byte reached the file; otherwise
// the old file is untouched and `why` (when given) says what went wrong.
bool writeWholeFile(const QString& path, const QByteArray& bytes, QString* why = nullptr);

}  // namespace kelvanta
