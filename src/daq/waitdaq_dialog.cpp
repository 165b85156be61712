/*
 * Shows a modal progress window while samples are transferred. A 300 ms timer reads the link's
 * character count through a doubly indirect atomic pointer and turns it into a count of values.
 * Stop, or a close request, goes to reject, which runs the stop action at most once. finish marks
 * a normal end, so the close that follows neither calls the stop action nor is refused.
 */
#include "daq/waitdaq_dialog.h"

#include "ui/icons.h"
#include "ui/windowplacement.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace kelvanta {

// CustomizeWindowHint with only WindowTitleHint leaves a title but none of the default title-bar
// buttons.
WaitDaqDialog::WaitDaqDialog(QWidget* parent, int dataType, const std::atomic<std::atomic<qint64>*>* received,
                             std::function<void()> stop)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_type(dataType), m_received(received), m_stopAction(std::move(stop))
{
    setWindowTitle(QStringLiteral("Please wait..."));
    setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(QStringLiteral("Data Acquisition in progress"));
    QFont f = heading->font();
    f.setBold(true);
    heading->setFont(f);
    layout->addWidget(heading);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Values received:")));
    m_counter = new QLabel(QStringLiteral("0"));
    m_counter->setObjectName(QStringLiteral("counter"));
    m_counter->setMinimumWidth(60);
    row->addWidget(m_counter);
    row->addStretch();
    layout->addLayout(row);
    auto* note = new QLabel(QStringLiteral("Data acquisition buffer can only accommodate up to 16384 position/speed data "
                                           "or 32768 brake current data. Sampling data exceeding the buffer size will "
                                           "be lost."));
    note->setWordWrap(true);
    note->setMaximumWidth(380);
    layout->addWidget(note);
    m_stop = new QPushButton(toolbarPicture(QStringLiteral("stop")), QStringLiteral("Stop"));
    m_stop->setToolTip(QStringLiteral("End the transfer; the values received so far are kept"));
    connect(m_stop, &QPushButton::clicked, this, &WaitDaqDialog::reject);
    layout->addWidget(m_stop, 0, Qt::AlignHCenter);
    // The size is fixed from the hint computed with the word-wrapped note, so the window cannot be
    // resized.
    setFixedSize(sizeHint());
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &WaitDaqDialog::refresh);
    m_timer->start(300);
}

qint64 WaitDaqDialog::valuesFor(qint64 characters, int dataType)
{
    // Up to 12 characters show as no value. Beyond that, 100 characters give 8 speed or position
    // values, or 12 brake-current values.
    if (characters <= 12)
        return 0;
    return characters / (dataType == 4 ? 8 : 12);
}

QString WaitDaqDialog::counterText() const { return m_counter->text(); }

void WaitDaqDialog::refresh()
{
    // Both the outer pointer and the pointer it holds may be null, for instance before the
    // transfer starts; either case reads as 0 characters.
    const std::atomic<qint64>* count = m_received ? m_received->load() : nullptr;
    m_counter->setText(QString::number(valuesFor(count ? count->load() : 0, m_type)));
}

void WaitDaqDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    centerOnParent(this);
}

void WaitDaqDialog::finish()
{
    // Set before close so that closeEvent lets the close through and reject skips the stop action.
    m_finishing = true;
    m_timer->stop();
    close();
}

void WaitDaqDialog::reject()
{
    if (!m_finishing && m_stopAction) {
        // The action is moved out and cleared before it is called, so a second click, or a reject
        // reached from within the action, finds nothing to run.
        auto stop = std::move(m_stopAction);
        m_stopAction = {};
        stop();
    }
    m_finishing = true;
    QDialog::reject();
}

void WaitDaqDialog::closeEvent(QCloseEvent* event)
{
    if (!m_finishing) {
        // A close request during the transfer is refused and goes through the Stop path instead;
        // reject sets m_finishing, so its own closing is then allowed.
        event->ignore();
        reject();
        return;
    }
    QDialog::closeEvent(event);
}

}  // namespace kelvanta
