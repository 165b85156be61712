#include "link/atomicfile.h"

#include <QSaveFile>
#include <cerrno>
#include <cstring>

namespace kelvanta {

namespace {

// Qt's description of the failure, or the system's when Qt only knows that something failed.
QString describe(const QSaveFile& file, int error)
{
    QString text = file.errorString();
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
    errno = 0;
    if (!file.open(QIODevice::WriteOnly)) {
        if (why)
            *why = describe(file, errno);
        return false;
    }
    errno = 0;
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    if (!written) {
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

}  // namespace kelvanta
