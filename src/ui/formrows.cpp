/*
 * Builds the shared pieces of the forms: grid rows of caption, field and unit, groups of radio
 * buttons numbered by their place, and rows that take a value or a variable. Every row goes on the
 * grid's row given by rowCount() at the time of the call, so rows appear in call order. Captions
 * and units are QLabels made here, while fields come from the caller.
 */
#include "ui/formrows.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>

namespace kelvanta {

int addFieldRow(QGridLayout* grid, const QString& caption, QWidget* field, QWidget* unit)
{
    const int row = grid->rowCount();
    grid->addWidget(new QLabel(caption), row, 0);
    grid->addWidget(field, row, 1);
    if (unit)
        grid->addWidget(unit, row, 2);
    return row;
}

int addFieldRow(QGridLayout* grid, const QString& caption, QWidget* field, const QString& unit)
{
    // The unit label is always made, even for an empty text, so column 2 is filled on every row.
    return addFieldRow(grid, caption, field, new QLabel(unit));
}

QButtonGroup* addOptionGroup(QBoxLayout* layout, const QStringList& captions, QObject* owner)
{
    auto* group = new QButtonGroup(owner);
    for (int i = 0; i < captions.size(); ++i) {
        auto* option = new QRadioButton(captions[i]);
        // The id is the button's place, so the group's checkedId() gives the index of the chosen
        // caption.
        group->addButton(option, i);
        layout->addWidget(option);
    }
    // An empty list gives an empty group with nothing checked, since button(0) would be null.
    if (!captions.isEmpty())
        group->button(0)->setChecked(true);
    return group;
}

QGridLayout* addFieldGrid(QBoxLayout* layout)
{
    auto* grid = new QGridLayout;
    // Only column 1, the fields, stretches; captions and units keep their natural width.
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    return grid;
}

QRadioButton* optionButton(QButtonGroup* group, int place)
{
    // Gives null when the group has no button at that place or the button is not a QRadioButton.
    return qobject_cast<QRadioButton*>(group->button(place));
}

ValueVariableCells addValueVariableRow(QGridLayout* grid, const QString& caption, QWidget* field,
                                       const QString& unit, bool toggle)
{
    // Made in Tab's order, each joining the grid's widget as it is placed.
    ValueVariableCells cells;
    cells.row = grid->rowCount();
    cells.caption = new QLabel(caption);
    grid->addWidget(cells.caption, cells.row, 0);
    // Columns count from 1. With the toggle, the field and the variable box move to column 2 and
    // the unit to column 3.
    int column = 1;
    if (toggle) {
        cells.toggle = new QToolButton;
        cells.toggle->setCheckable(true);
        cells.toggle->setText(QStringLiteral("Var"));
        cells.toggle->setToolTip(QStringLiteral("Pressed: the value comes from a controller variable"));
        cells.toggle->setFocusPolicy(Qt::TabFocus);
        grid->addWidget(cells.toggle, cells.row, column++);
    }
    grid->addWidget(field, cells.row, column);
    cells.variableBox = new QLineEdit;
    cells.variableBox->setReadOnly(true);
    cells.variableBox->setStyleSheet(QStringLiteral("QLineEdit { color: #1D4ED8; background: #EEF2FF; }"));
    cells.variableBox->hide();
    // The variable box shares the field's cell; the column++ here moves the unit past that shared
    // cell.
    grid->addWidget(cells.variableBox, cells.row, column++);
    cells.unit = new QLabel(unit);
    grid->addWidget(cells.unit, cells.row, column);
    return cells;
}

}  // namespace kelvanta
