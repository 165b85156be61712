#pragma once
// The controller's 64 program variables: their display names and the references by which
// program lines name them. A variable key is "80", two hexadecimal digits and "h" (8005h);
// a line field that takes a variable's value holds a backslash followed by the key.

#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>
#include <stdexcept>

namespace kelvanta {

constexpr int VariableCount = 64;

// The module-wide name table, indexes 0 to 63. An empty entry means the variable has no name.
QStringList& VariableNames();

// The variables' values as the tool last read them from the controller or wrote them to it
// (the Variables window), indexes 0 to 63; nothing where no value is known. The user-interface
// thread's.
QVector<std::optional<qint32>>& VariableValues();

// Fills the table with the default names (Dist1 ... Var64).
void InitVariableNames();

// The key of variable 'index' (0 to 63): "80" + two hex digits + "h".
QString VariableKey(int index);

// The index in a reference: the hexadecimal number in its last three characters, up to the
// first character that is not a hexadecimal digit (800Fh gives 15).
qint16 GetVariableIndex(const QString& reference);

// The variable's name, or the reference unchanged when its entry is empty.
// Throws std::out_of_range for an index outside 0 to 63.
QString GetVariableName(const QString& reference);

}  // namespace kelvanta
