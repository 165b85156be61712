/*
 * Replaces or reads a whole file with every step checked. writeWholeFile writes through QSaveFile,
 * which fills a temporary file and only replaces the target on commit, so a failed open, short
 * write, failed flush or failed commit leaves the old file in place and reports a reason.
 * readWholeFile first asks refusedFileReason whether the path is a regular file within the size
 * limit, then reads at most one byte past that limit.
 */
#include "link/atomicfile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstring>

namespace kelvanta {

namespace {

// Qt's description of the failure, or the system's when Qt only knows that something failed.
QString describe(const QSaveFile& file, int error)
{
    QString text = file.errorString();
    // Qt may only say "Unknown error" when the system refused; errno, when set, then gives the
    // more telling text.
    if ((text.isEmpty() || text == QLatin1String("Unknown error")) && error != 0)
        text = QString::fromLocal8Bit(std::strerror(error));
    if (text.isEmpty())
        text = QStringLiteral("the file could not be written");
    return text;
}

}  // namespace

bool writeWholeFile(const QString& path, const QByteArray& bytes, QString* why)
{
    QSaveFile file(path);
    // errno is cleared before each step so that a value left by an earlier call is not blamed on
    // this one.
    errno = 0;
    if (!file.open(QIODevice::WriteOnly)) {
        if (why)
            *why = describe(file, errno);
        return false;
    }
    errno = 0;
    // A short count and a failed flush both count as failure; the flush makes a full disk show
    // here rather than after the commit.
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    if (!written) {
        // errno is taken at once, before describe and cancelWriting can change it.
        const int error = errno;
        if (why)
            *why = describe(file, error);
        file.cancelWriting();  // the temporary file goes when `file` does; the old one stays
        return false;
    }
    errno = 0;
    if (!file.commit()) {
        if (why)
            *why = describe(file, errno);
        return false;
    }
    return true;
}

QString refusedFileReason(const QString& path, qint64 maxBytes, const QString& kind)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("there is no such file");
    if (!info.isFile())
        return QStringLiteral("it is not a regular file");
    // For example, a 70000-byte file with maxBytes 65536 is refused with both sizes and `kind` in
    // the reason.
    if (info.size() > maxBytes)
        return QStringLiteral("it holds %1 bytes, more than the %2 bytes %3 can hold").arg(info.size()).arg(maxBytes).arg(kind);
    return QString();
}

std::optional<QByteArray> readWholeFile(const QString& path, qint64 maxBytes, const QString& kind, QString* why)
{
    QString reason = refusedFileReason(path, maxBytes, kind);
    QByteArray bytes;
    if (reason.isEmpty()) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            reason = file.errorString();
        } else {
            // One byte more than allowed tells a file that grew since it was looked at.
            bytes = file.read(maxBytes + 1);
            if (file.error() != QFileDevice::NoError)
                reason = file.errorString();
            else if (bytes.size() > maxBytes)
                reason = QStringLiteral("it holds more than the %1 bytes %2 can hold").arg(maxBytes).arg(kind);
        }
    }
    if (!reason.isEmpty()) {
        if (why)
            *why = reason;
        return std::nullopt;
    }
    return bytes;
}

}  // namespace kelvanta
