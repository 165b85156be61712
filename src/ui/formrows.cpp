#include "ui/formrows.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QGridLayout>
#include <QLabel>
#include <QRadioButton>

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
    return addFieldRow(grid, caption, field, new QLabel(unit));
}

QButtonGroup* addOptionGroup(QBoxLayout* layout, const QStringList& captions, QObject* owner)
{
    auto* group = new QButtonGroup(owner);
    for (int i = 0; i < captions.size(); ++i) {
        auto* option = new QRadioButton(captions[i]);
        group->addButton(option, i);
        layout->addWidget(option);
    }
    if (!captions.isEmpty())
        group->button(0)->setChecked(true);
    return group;
}

}  // namespace kelvanta
