// The rows the forms are built of: a caption, its field and its unit side by side on the next
// row of a grid, and a choice of options of which exactly one is chosen.

#include "ui/formrows.h"
#include "uisupport.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

using namespace kelvanta;
using kelvanta::test::app;

namespace {

// Gives the text of the QLabel in a grid cell, or an empty string when the cell is empty or holds
// some other widget, so captions and text units can be compared without null checks.
QString labelAt(QGridLayout* grid, int row, int column)
{
    QLayoutItem* item = grid->itemAtPosition(row, column);
    auto* label = item ? qobject_cast<QLabel*>(item->widget()) : nullptr;
    return label ? label->text() : QString();
}

}  // namespace

TEST(FormRows, CaptionFieldAndUnitGoSideBySideOnTheNextRow)
{
    app();
    QWidget form;
    auto* grid = new QGridLayout(&form);
    // The heading takes row 0 across three columns, so each addFieldRow call must start below what
    // the grid already holds: the three calls return rows 1, 2 and 3.
    grid->addWidget(new QLabel(QStringLiteral("heading")), 0, 0, 1, 3);
    auto* stroke = new QLineEdit;
    auto* torque = new QLineEdit;
    auto* port = new QLineEdit;
    auto* unit = new QLabel(QStringLiteral("inch"));

    EXPECT_EQ(addFieldRow(grid, QStringLiteral("Stroke"), stroke, unit), 1);
    // A unit given as text becomes a label in column 2, while a unit given as a widget is placed
    // there as it is.
    EXPECT_EQ(addFieldRow(grid, QStringLiteral("Holding Torque"), torque, QStringLiteral("%")), 2);
    EXPECT_EQ(addFieldRow(grid, QStringLiteral("Port"), port), 3);

    EXPECT_EQ(labelAt(grid, 1, 0), QStringLiteral("Stroke"));
    EXPECT_EQ(grid->itemAtPosition(1, 1)->widget(), stroke);
    EXPECT_EQ(grid->itemAtPosition(1, 2)->widget(), unit);
    EXPECT_EQ(labelAt(grid, 2, 0), QStringLiteral("Holding Torque"));
    EXPECT_EQ(grid->itemAtPosition(2, 1)->widget(), torque);
    EXPECT_EQ(labelAt(grid, 2, 2), QStringLiteral("%"));
    EXPECT_EQ(labelAt(grid, 3, 0), QStringLiteral("Port"));
    EXPECT_EQ(grid->itemAtPosition(3, 1)->widget(), port);
    EXPECT_EQ(grid->itemAtPosition(3, 2), nullptr);  // no unit, no empty label
    // The fields belong to the form, so they go with it.
    EXPECT_EQ(stroke->parentWidget(), &form);
}

// The option buttons go after the field already in the row, with ids 0 and 1 in list order.
TEST(FormRows, OptionsComeInOrderWithTheFirstChosenAndOneAtATime)
{
    app();
    QWidget form;
    auto* row = new QHBoxLayout(&form);
    auto* field = new QLineEdit;
    row->addWidget(field);
    QButtonGroup* group = addOptionGroup(row, {QStringLiteral("lbs"), QStringLiteral("kgs")}, &form);

    ASSERT_EQ(group->buttons().size(), 2);
    EXPECT_EQ(row->itemAt(0)->widget(), field);
    EXPECT_EQ(row->itemAt(1)->widget(), group->button(0));
    EXPECT_EQ(row->itemAt(2)->widget(), group->button(1));
    EXPECT_EQ(group->button(0)->text(), QStringLiteral("lbs"));
    EXPECT_EQ(group->button(1)->text(), QStringLiteral("kgs"));
    EXPECT_EQ(group->checkedId(), 0);
    EXPECT_TRUE(group->exclusive());

    // A click on the second button must take the check from the first, because the group is
    // exclusive.
    group->button(1)->click();
    EXPECT_EQ(group->checkedId(), 1);
    EXPECT_FALSE(group->button(0)->isChecked());
}

TEST(FormRows, AValueOrVariableRowHoldsTheVariableBoxInTheFieldsCellAndTabsToTheToggleFirst)
{
    app();
    QWidget form;
    auto* grid = new QGridLayout(&form);
    // The "Value" heading fills row 0, so the first value-or-variable row lands on row 1.
    grid->addWidget(new QLabel(QStringLiteral("Value")), 0, 2);
    auto* speed = new QLineEdit;  // made before the toggle, placed after it
    const ValueVariableCells withToggle = addValueVariableRow(grid, QStringLiteral("Speed"), speed, QStringLiteral("in/s"));
    auto* loops = new QLineEdit;
    // With the last argument false there is no toggle, so the field moves left into column 1 and
    // the unit into column 2.
    const ValueVariableCells without = addValueVariableRow(grid, QStringLiteral("# of loops"), loops, QString(), false);

    EXPECT_EQ(withToggle.row, 1);
    EXPECT_EQ(labelAt(grid, 1, 0), QStringLiteral("Speed"));
    EXPECT_EQ(grid->itemAtPosition(1, 1)->widget(), withToggle.toggle);
    EXPECT_EQ(withToggle.toggle->text(), QStringLiteral("Var"));
    EXPECT_TRUE(withToggle.toggle->isCheckable());
    EXPECT_EQ(grid->itemAtPosition(1, 2)->widget(), speed);
    EXPECT_EQ(labelAt(grid, 1, 3), QStringLiteral("in/s"));
    // The field and the variable box are two layout items in the same cell (1, 2): the box's
    // position is that cell, but its item index differs from the field's.
    int speedCell = grid->indexOf(speed), boxCell = grid->indexOf(withToggle.variableBox);
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    grid->getItemPosition(boxCell, &row, &column, &rowSpan, &columnSpan);
    EXPECT_EQ(std::make_pair(row, column), std::make_pair(1, 2));
    EXPECT_NE(speedCell, boxCell);
    EXPECT_TRUE(withToggle.variableBox->isReadOnly());
    EXPECT_TRUE(withToggle.variableBox->isHidden());

    EXPECT_EQ(without.row, 2);
    EXPECT_EQ(without.toggle, nullptr);
    EXPECT_EQ(grid->itemAtPosition(2, 1)->widget(), loops);
    EXPECT_EQ(without.unit, grid->itemAtPosition(2, 2)->widget());

    // Tab: toggle, its field, then the next row's field.
    withToggle.variableBox->setFocusPolicy(Qt::NoFocus);
    without.variableBox->setFocusPolicy(Qt::NoFocus);
    QWidget* w = withToggle.toggle;
    QList<QWidget*> order;
    // Records each widget, then steps along the focus chain past every widget that takes no focus,
    // such as the labels. Toggle before speed shows the chain was reordered, since speed was made
    // first.
    for (int i = 0; i < 3; ++i) {
        order << w;
        do
            w = w->nextInFocusChain();
        while (w->focusPolicy() == Qt::NoFocus);
    }
    EXPECT_EQ(order, (QList<QWidget*>{withToggle.toggle, speed, loops}));
}

// addFieldGrid adds the grid after the label already in the column, and only column 1, the field's
// column, gets stretch.
TEST(FormRows, AFieldGridComesNextInItsLayoutAndItsFieldsTakeTheSpareWidth)
{
    app();
    QWidget form;
    auto* column = new QVBoxLayout(&form);
    column->addWidget(new QLabel(QStringLiteral("above")));
    QGridLayout* grid = addFieldGrid(column);
    EXPECT_EQ(column->itemAt(1)->layout(), grid);
    auto* stroke = new QLineEdit;
    // The row that addFieldRow returns finds the field's cell in column 1 directly.
    EXPECT_EQ(grid->itemAtPosition(addFieldRow(grid, QStringLiteral("Stroke"), stroke, QStringLiteral("inch")), 1)->widget(),
              stroke);
    EXPECT_EQ(grid->columnStretch(1), 1);
    EXPECT_EQ(grid->columnStretch(0), 0);
    EXPECT_EQ(grid->columnStretch(2), 0);
}
