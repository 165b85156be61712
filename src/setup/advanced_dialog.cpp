/*
 * Holds two dialogs built from the shared Settings. AdvancedSettingsDialog writes the chosen bore
 * straight into Settings::BoreIndex as soon as an option is switched on, so the choice is stored
 * before Close is pressed. Its showEvent checks the option that matches the current BoreIndex on
 * every showing. ActuatorSpecsDialog builds a read-only table of label and value pairs that
 * depends on the edition, and it keeps the caption and values so they can be read back.
 */
#include "setup/advanced_dialog.h"

#include "setup/units.h"
#include "ui/windowplacement.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kelvanta {

AdvancedSettingsDialog::AdvancedSettingsDialog(Settings& settings, std::function<void()> closed, QWidget* parent)
    : QDialog(parent), m_s(settings)
{
    setObjectName(QStringLiteral("Advance"));
    setWindowTitle(QStringLiteral("Advanced Settings"));
    auto* text = new QLabel(QStringLiteral("This affects distances and speeds, if programming offline make sure the bore "
                                           "is selected for which you will be using"));
    text->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    QStringList captions;
    // The Rotary edition offers five bores and any other edition two, and BoreIndex stores the
    // option's position, so the same index names a different bore in each edition.
    if (settings.edition == Edition::Rotary)
        captions = {QStringLiteral("20 mm bore"), QStringLiteral("25 mm bore"), QStringLiteral("32 mm bore"),
                    QStringLiteral("40 mm bore"), QStringLiteral("50 mm bore")};
    else
        captions = {QStringLiteral("1 inch bore"), QStringLiteral("1.5 inch bore")};
    for (int i = 0; i < captions.size(); ++i) {
        auto* option = new QRadioButton(captions[i]);
        m_options << option;
        layout->addWidget(option);
        // Radio buttons sharing a parent are exclusive by default, so a change fires once with
        // false for the old option and once with true for the new one; only the true call writes
        // BoreIndex.
        connect(option, &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                m_s.BoreIndex = static_cast<qint16>(i);
        });
    }
    auto* close = new QPushButton(QStringLiteral("Close"));
    layout->addWidget(close, 0, Qt::AlignRight);
    // accept runs before the callback, so `closed` sees the dialog already closed and BoreIndex
    // already set.
    connect(close, &QPushButton::clicked, this, [this, closed] {
        accept();
        if (closed)
            closed();
    });
    setFixedSize(sizeHint().expandedTo(QSize(360, 0)));
}

// QList::value gives nullptr for an index out of range, so a BoreIndex with no matching option
// leaves every option unchecked.
QRadioButton* AdvancedSettingsDialog::option(int index) const { return m_options.value(index); }

void AdvancedSettingsDialog::showEvent(QShowEvent* event)
{
    // The check is set on each showing instead of in the constructor, so a BoreIndex changed
    // elsewhere appears when the dialog reopens; setting the check fires toggled, which writes
    // back the same index.
    if (QRadioButton* o = option(m_s.BoreIndex))
        o->setChecked(true);
    if (parentWidget())
        centerOnParent(this);
    QDialog::showEvent(event);
}

ActuatorSpecsDialog::ActuatorSpecsDialog(const Settings& s, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ActuatorSpecs"));
    setWindowTitle(QStringLiteral("Actuator Specifications"));
    auto* box = new QGroupBox;
    auto* grid = new QGridLayout(box);
    QList<QPair<QString, QString>> rows;
    if (s.edition == Edition::Rotary) {
        m_caption = s.boreCaption() + QStringLiteral(" Bore Size Rotary Actuator");
        // Rows with an empty label continue the row above in another unit: millimetres are divided
        // by 25.4 and pounds multiplied by 4.4482, e.g. an AxialLoad of 100 lb shows 444.82 N.
        rows = {{QStringLiteral("Piston Diameter"), QString::number(s.BoreSize) + QStringLiteral(" mm")},
                {QString(), formatUnitValue(s.BoreSize / 25.4, QStringLiteral(".00")) + QStringLiteral(" in")},
                {QStringLiteral("Bearing Load (axial)"), QString::number(s.AxialLoad) + QStringLiteral(" lb")},
                {QString(), formatUnitValue(s.AxialLoad * 4.4482, QStringLiteral(".00")) + QStringLiteral(" N")},
                {QStringLiteral("Bearing Load (radial)"), QString::number(s.RadialLoad) + QStringLiteral(" lb")},
                {QString(), formatUnitValue(s.RadialLoad * 4.4482, QStringLiteral(".00")) + QStringLiteral(" N")}};
    } else {
        m_caption = s.boreCaption() + QStringLiteral(" Bore Size Linear Actuator");
        const QString unit = s.DistanceUnit.name;
        // Linear values are shown in the user's distance unit, each with a leading space; the
        // encoder line count is fixed text.
        rows = {{QStringLiteral("Pulley Diameter"), QLatin1Char(' ') +
                                                        formatUnitValue(s.shownDistance(s.PulleyDiameter), QStringLiteral("0.0##")) +
                                                        QLatin1Char(' ') + unit},
                {QStringLiteral("Belt Width"), QLatin1Char(' ') + formatUnitValue(s.shownDistance(s.BeltWidth), QStringLiteral("0.0##")) +
                                                   QLatin1Char(' ') + unit},
                {QStringLiteral("Encoder Lines"), QStringLiteral(" 1024 lines")}};
    }
    box->setTitle(m_caption);
    for (int r = 0; r < rows.size(); ++r) {
        grid->addWidget(new QLabel(rows[r].first), r, 0);
        grid->addWidget(new QLabel(rows[r].second), r, 1);
        // m_values keeps every second column in row order, including the unit-conversion rows that
        // have no label.
        m_values << rows[r].second;
    }
    auto* ok = new QPushButton(QStringLiteral("&OK"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addWidget(ok, 0, Qt::AlignRight);
    setFixedSize(sizeHint().expandedTo(QSize(320, 0)));
    if (parent)
        centerOnParent(this);
}

}  // namespace kelvanta
