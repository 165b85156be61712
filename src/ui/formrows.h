#pragma once
// The rows the tool's forms are built of, so that every window lays out a caption, its field
// and its unit, or a choice of options, the same way.

#include <QString>
#include <QStringList>

class QBoxLayout;
class QButtonGroup;
class QGridLayout;
class QObject;
class QWidget;

namespace kelvanta {

// Puts a caption, its field and, when given, its unit on the grid's next row (columns 0, 1
// and 2); gives the row.
int addFieldRow(QGridLayout* grid, const QString& caption, QWidget* field, QWidget* unit = nullptr);
// The same with the unit as text ("%", "ms.").
int addFieldRow(QGridLayout* grid, const QString& caption, QWidget* field, const QString& unit);

// One option button per caption, added to the layout in order; the buttons' ids in the group
// are their places (0, 1, ...), and the first is chosen.
QButtonGroup* addOptionGroup(QBoxLayout* layout, const QStringList& captions, QObject* owner);

}  // namespace kelvanta
