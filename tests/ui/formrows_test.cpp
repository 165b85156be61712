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
#include <QWidget>
#include <gtest/gtest.h>

using namespace kelvanta;
using kelvanta::test::app;

namespace {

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
    grid->addWidget(new QLabel(QStringLiteral("heading")), 0, 0, 1, 3);
    auto* stroke = new QLineEdit;
    auto* torque = new QLineEdit;
    auto* port = new QLineEdit;
    auto* unit = new QLabel(QStringLiteral("inch"));

    EXPECT_EQ(addFieldRow(grid, QStringLiteral("Stroke"), stroke, unit), 1);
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

    group->button(1)->click();
    EXPECT_EQ(group->checkedId(), 1);
    EXPECT_FALSE(group->button(0)->isChecked());
}
