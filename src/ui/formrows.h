#pragma once
// The rows the tool's forms are built of, so that every window lays out a caption, its field
// and its unit, or a choice of options, the same way.

#include <QString>
#include <QStringList>

class QBoxLayout;
class QButtonGroup;
class QGridLayout;
class QLabel;
class QLineEdit;
class QObject;
class QRadioButton;
class QToolButton;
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

// A grid for rows of addFieldRow, next in the layout; its fields take the spare width.
QGridLayout* addFieldGrid(QBoxLayout* layout);

// The option button of a group made by addOptionGroup at this place.
QRadioButton* optionButton(QButtonGroup* group, int place);

// The cells of a quantity given by value or by variable.
struct ValueVariableCells {
    int row = 0;
    QLabel* caption = nullptr;
    QToolButton* toggle = nullptr;  // "Var", pressed: the value comes from a variable; none without one
    QLineEdit* variableBox = nullptr;  // the variable's name, locked, in the field's cell; hidden
    QLabel* unit = nullptr;
};
// Puts a quantity on the grid's next row: its caption, a "Var" toggle when asked for, its field
// with the variable box in the same cell, and its unit (columns 0 to 3, or 0 to 2 without the
// toggle). A field made without a parent takes its place in Tab's order after the toggle.
ValueVariableCells addValueVariableRow(QGridLayout* grid, const QString& caption, QWidget* field,
                                       const QString& unit, bool toggle = true);

}  // namespace kelvanta
