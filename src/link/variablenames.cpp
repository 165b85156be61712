/*
 * Holds the 64 variables' name table and last known values as function-local statics. It builds
 * keys from indexes and turns references back into names.
 */
#include "link/variablenames.h"

#include "link/encodings.h"

namespace kelvanta {

QStringList& VariableNames()
{
    // Built with 64 empty entries, so at() and [] work before InitVariableNames() has run.
    static QStringList names = [] {
        QStringList list;
        for (int i = 0; i < VariableCount; ++i)
            list << QString();
        return list;
    }();
    return names;
}

QVector<std::optional<qint32>>& VariableValues()
{
    static QVector<std::optional<qint32>> values(VariableCount);
    return values;
}

void InitVariableNames()
{
    static const char* const first[] = {"Dist1",  "Dist2",  "Dist3",  "Speed1", "Speed2",
                                        "Speed3", "Accel1", "Accel2", "Accel3", "Decel1",
                                        "Decel2", "Decel3", "Count1", "Count2", "Count3"};
    QStringList& names = VariableNames();
    for (int i = 0; i < VariableCount; ++i)
        names[i] = i < 15 ? QString::fromLatin1(first[i]) : QStringLiteral("Var%1").arg(i + 1);
}

QString VariableKey(int index)
{
    // Index 5 gives "8005h", and index 15 gives "800Fh".
    return QStringLiteral("80") + get2digitshex(qint32(index)) + QLatin1Char('h');
}

qint16 GetVariableIndex(const QString& reference)
{
    return static_cast<qint16>(GetDec(reference.right(3)));
}

QString GetVariableName(const QString& reference)
{
    const int index = GetVariableIndex(reference);
    // A negative index is refused as well as one of 64 or more, so at() is never reached with a
    // bad index.
    if (index < 0 || index >= VariableCount)
        throw std::out_of_range("variable index out of range in " + reference.toStdString());
    const QString& name = VariableNames().at(index);
    return name.isEmpty() ? reference : name;
}

}  // namespace kelvanta
