/*
 * Keeps the known texts of stored locations 0 to 9 in one mutex-guarded table, so any thread can
 * read or replace an entry.
 */
#include "link/storedprograms.h"

#include <QMutex>
#include <array>

namespace kelvanta {

namespace {
QMutex storedMutex;
std::array<QString, 10> storedPrograms;

// Locations outside 0 to 9 read as empty and are never written.
bool isStored(int location) { return location >= 0 && location < static_cast<int>(storedPrograms.size()); }
}  // namespace

QString knownStoredProgram(int location)
{
    if (!isStored(location))
        return {};
    const QMutexLocker lock(&storedMutex);
    return storedPrograms[static_cast<size_t>(location)];
}

void knowStoredProgram(int location, const QString& text)
{
    if (!isStored(location))
        return;
    const QMutexLocker lock(&storedMutex);
    storedPrograms[static_cast<size_t>(location)] = text;
}

void forgetStoredPrograms()
{
    const QMutexLocker lock(&storedMutex);
    storedPrograms.fill(QString());
}

}  // namespace kelvanta
