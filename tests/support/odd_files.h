#pragma once
// Files that are no ordinary files, for the tests of the file readers: a pipe without a writer
// (opening it for reading blocks) and a huge sparse file (no disk space, but its size).

#include <QByteArray>
#include <QFile>
#include <QString>
#include <sys/stat.h>

namespace kelvanta::testing {

inline bool makePipe(const QString& path) { return mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }

// `head` followed by nothing up to `size` bytes; true when the file has that size.
inline bool makeSparseFile(const QString& path, const QByteArray& head, qint64 size)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(head) == head.size() && f.resize(size);
}

}  // namespace kelvanta::testing
