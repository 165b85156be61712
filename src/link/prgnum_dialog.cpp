/*
 * Builds the program location window and confirms the choice. Each radio button's id in m_group is
 * its location (0-9, demo 10-12, RAM 20), so a click passes the id straight to choose and m_last.
 * OK locks the window and shows the progress label. For an upload or download with a transfer set,
 * it then waits for the transfer's continuation. A timer accepts the window at the end, and
 * ProgramIndex is set only at that point.
 */
#include "link/prgnum_dialog.h"

#include "link/programlocation.h"

#include <QButtonGroup>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace kelvanta {

int& PrgNumDialog::closeDelayMs()
{
    // One value shared by every window; the reference lets a caller change it before OK is
    // pressed.
    static int ms = 2000;
    return ms;
}

PrgNumDialog::PrgNumDialog(int programAction, int lastProgramIndex, QWidget* parent)
    : QDialog(parent), m_action(programAction), m_last(lastProgramIndex)
{
    setObjectName(QStringLiteral("PrgNum"));
    setModal(true);
    const LocationWindowTexts texts = locationWindowTexts(static_cast<kelvanta::ProgramAction>(programAction));
    const QString caption = texts.caption, first = texts.firstLabel, second = texts.secondLabel,
                  ram = texts.ramOption, progress = texts.progressLabel;
    setWindowTitle(caption);

    auto* layout = new QVBoxLayout(this);
    m_label1 = new QLabel(first, this);
    QFont bold = m_label1->font();
    bold.setBold(true);
    m_label1->setFont(bold);
    // An action without a heading hides the bold label.
    m_label1->setVisible(!first.isEmpty());
    m_label2 = new QLabel(second, this);
    m_label2->setWordWrap(true);
    layout->addWidget(m_label1);
    layout->addWidget(m_label2);

    m_group = new QButtonGroup(this);
    auto* frame = new QGroupBox(QStringLiteral(" Programs "), this);
    auto* grid = new QGridLayout(frame);
    for (int i = 0; i <= 9; ++i) {
        auto* b = new QRadioButton(locationOptionText(i), frame);
        b->setObjectName(QStringLiteral("optProgram%1").arg(i));
        m_group->addButton(b, i);
        // Two columns of five, at row i % 5 and column i / 5: location 7 sits in row 2 of the
        // second column.
        grid->addWidget(b, i % 5, i / 5);
    }
    auto* ramOption = new QRadioButton(ram, frame);
    ramOption->setObjectName(QStringLiteral("optRAM"));
    m_group->addButton(ramOption, 20);
    grid->addWidget(ramOption, 5, 0, 1, 2);
    layout->addWidget(frame);

    m_demoFrame = new QGroupBox(QStringLiteral(" Demo Programs "), this);
    auto* demo = new QVBoxLayout(m_demoFrame);
    for (int i = 0; i <= 2; ++i) {
        auto* b = new QRadioButton(locationOptionText(10 + i), m_demoFrame);
        m_group->addButton(b, 10 + i);
        demo->addWidget(b);
    }
    // Hidden, but its buttons already sit in the group with ids 10-12.
    m_demoFrame->hide();
    layout->addWidget(m_demoFrame);

    m_progress = new QLabel(progress, this);
    m_progress->setObjectName(QStringLiteral("lblProgress"));
    m_progress->setStyleSheet(QStringLiteral("QLabel { color: #2F6FB5; font-weight: bold; }"));
    m_progress->hide();
    layout->addWidget(m_progress);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_ok = new QPushButton(QStringLiteral("&OK"), this);
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);

    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) {
        choose(id);
        m_last = id;
    });
    connect(m_ok, &QPushButton::clicked, this, &PrgNumDialog::onOk);
    connect(m_cancel, &QPushButton::clicked, this, &PrgNumDialog::onCancel);

    ramOption->setChecked(true);
    m_location = 20;
    // RAM stays chosen unless the last index is a button id: a last index of 15 or -1 finds no
    // button and leaves 20.
    if (QAbstractButton* last = m_group->button(lastProgramIndex)) {
        last->setChecked(true);
        m_location = lastProgramIndex;
    }
}

QRadioButton* PrgNumDialog::option(int location) const
{
    return qobject_cast<QRadioButton*>(m_group->button(location));
}

void PrgNumDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_ok->setFocus();
}

void PrgNumDialog::choose(int location) { m_location = location; }

void PrgNumDialog::onOk()
{
    // Everything stays disabled until the window closes, so the location cannot change and Cancel
    // cannot run during a transfer.
    m_ok->setEnabled(false);
    m_cancel->setEnabled(false);
    for (QAbstractButton* b : m_group->buttons())
        b->setEnabled(false);
    m_progress->show();
    const qint64 start = QDateTime::currentMSecsSinceEpoch();
    const int location = m_location;
    auto finished = [this, start, location] {
        m_programIndex = location;
        // The target is the close delay after the start rounded to the nearest second. A start at
        // 12,345,678 ms rounds to 12,346,000 and targets 12,348,000, which is between 1.5 and 2.5
        // s after OK. Time spent in the transfer comes off this wait, down to zero.
        const qint64 target = qint64(std::llround(start / 1000.0)) * 1000 + closeDelayMs();
        const qint64 wait = qMax<qint64>(0, target - QDateTime::currentMSecsSinceEpoch());
        // Parented to the window, so it does not fire once the window is gone; a delay of 0 or
        // less closes on the next turn of the event loop.
        QTimer::singleShot(closeDelayMs() <= 0 ? 0 : int(wait), this, [this] { accept(); });
    };
    // A run, or a missing transfer, goes straight to the timed close.
    if ((m_action == Upload || m_action == Download) && transfer)
        transfer(location, finished);
    else
        finished();
}

void PrgNumDialog::onCancel()
{
    m_programIndex = -1;
    reject();
}

}  // namespace kelvanta
