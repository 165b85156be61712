#include "setup/autotune_dialog.h"

#include "setup/settingstransfer.h"
#include "ui/formrows.h"
#include "ui/windowplacement.h"

#include <QButtonGroup>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kelvanta {

// Builds two dialogs whose widgets are all created in their constructors. AutotuneDialog's
// accessors read the widgets at call time, so command() passes the current choices to
// autotuneCommand. DemoProgramsDialog starts with all its buttons disabled. setProgress moves the
// bar during the download, done() enables the run and exit buttons, and a run button enables Stop
// and emits runRequested with its program number.
AutotuneDialog::AutotuneDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AutoTuning"));
    setWindowTitle(QStringLiteral("AutoTune"));
    auto* home = new QGroupBox(QStringLiteral("Actuator will home first"));
    auto* homeLayout = new QVBoxLayout(home);
    m_forward = new QRadioButton(QStringLiteral("Home Forward (Toward Brake)"));
    m_backward = new QRadioButton(QStringLiteral("Home Backward (Away from Brake)"));
    // Backward is the default, so homeForward() is false until the user picks forward.
    m_backward->setChecked(true);
    homeLayout->addWidget(m_forward);
    homeLayout->addWidget(m_backward);
    auto* load = new QGroupBox(QStringLiteral("Load on Carrier"));
    auto* loadLayout = new QHBoxLayout(load);
    m_load = new QDoubleSpinBox;
    m_load->setRange(0, 9000000000.0);
    // The load keeps one decimal place, and the spin box clamps values outside its range.
    m_load->setDecimals(1);
    m_load->setValue(0.0);
    loadLayout->addWidget(m_load);
    QButtonGroup* units = addOptionGroup(loadLayout, {QStringLiteral("lbs"), QStringLiteral("kgs")}, this);
    // The casts rely on the group's buttons 0 and 1 being radio buttons for "lbs" and "kgs", in
    // the order the labels are passed.
    m_lbs = static_cast<QRadioButton*>(units->button(0));
    m_kgs = static_cast<QRadioButton*>(units->button(1));
    m_begin = new QPushButton(QStringLiteral("Begin"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    // Begin closes the dialog as accepted and Cancel as rejected. The choices can still be read
    // afterwards because the widgets live as long as the dialog.
    connect(m_begin, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_begin);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(home);
    layout->addWidget(load);
    layout->addLayout(buttons);
    // The dialog is centred only when there is a parent to centre on.
    if (parent)
        centerOnParent(this);
}

bool AutotuneDialog::homeForward() const { return m_forward->isChecked(); }
double AutotuneDialog::load() const { return m_load->value(); }
bool AutotuneDialog::kilograms() const { return m_kgs->isChecked(); }
QString AutotuneDialog::command() const { return autotuneCommand(homeForward(), load(), kilograms()); }

DemoProgramsDialog::DemoProgramsDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DemoPrograms"));
    setWindowTitle(QStringLiteral("Demo Programs"));
    m_text = new QLabel(QStringLiteral("Downloading programs. Please wait..."));
    m_progress = new QProgressBar;
    m_progress->setRange(0, 100);
    auto* buttons = new QHBoxLayout;
    // The buttons go into m_runs in the order 7, 8, 9, which runButton relies on when it maps a
    // program to an index.
    for (int n : {7, 8, 9}) {
        auto* b = new QPushButton(QStringLiteral("Run Demo %1").arg(n));
        b->setEnabled(false);
        // n is captured by value, so each button emits its own program number.
        connect(b, &QPushButton::clicked, this, [this, n] { Q_EMIT runRequested(n); });
        m_runs << b;
        buttons->addWidget(b);
    }
    m_stop = new QPushButton(QStringLiteral("Stop Program"));
    m_stop->setEnabled(false);
    connect(m_stop, &QPushButton::clicked, this, &DemoProgramsDialog::stopRequested);
    m_exit = new QPushButton(QStringLiteral("Exit"));
    m_exit->setEnabled(false);
    connect(m_exit, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(m_stop);
    buttons->addWidget(m_exit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addWidget(m_progress);
    layout->addLayout(buttons);
    // This is a second connection on each run button. It uses m_stop as the context, so Stop stays
    // disabled until some program has been started.
    for (QPushButton* b : m_runs)
        connect(b, &QPushButton::clicked, m_stop, [this] { m_stop->setEnabled(true); });
    if (parent)
        centerOnParent(this);
}

void DemoProgramsDialog::setProgress(int percent) { m_progress->setValue(percent); }

void DemoProgramsDialog::done()
{
    for (QPushButton* b : m_runs)
        b->setEnabled(true);
    m_exit->setEnabled(true);
    m_text->setText(QStringLiteral("Done!"));
    // The bar is forced to 100 even when the last reported percentage was lower.
    m_progress->setValue(100);
}

QString DemoProgramsDialog::text() const { return m_text->text(); }

// QList::value gives nullptr for an index outside 0 to 2, so program 6 or 10 yields no button
// rather than a bad access.
QPushButton* DemoProgramsDialog::runButton(int program) const { return m_runs.value(program - 7); }

}  // namespace kelvanta
