/*
 * Runs the port scans' waiting window: an endless busy bar, a status line and a Cancel that asks
 * through the Prompter first. cancelNow is the one path to the cancelled callback and, through
 * m_canceled, fires it once per showing. showEvent clears that flag and disables the parent;
 * hideEvent enables the parent again.
 */
#include "ui/waiting_dialog.h"

#include "link/programlocation.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvanta {

WaitingDialog::WaitingDialog(Prompter& prompter, QWidget* parent) : QDialog(parent), m_prompter(prompter)
{
    setObjectName(QStringLiteral("WaitingWindow"));
    setWindowTitle(WaitingCaption);
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    m_label = new QLabel(QStringLiteral("Please, wait ..."), this);
    m_label->setMinimumWidth(280);
    auto* bar = new QProgressBar(this);
    // A 0 to 0 range turns the bar into a busy indicator with no percentage.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    layout->addWidget(m_label);
    layout->addWidget(bar);
    layout->addWidget(m_cancel, 0, Qt::AlignRight);
    connect(m_cancel, &QPushButton::clicked, this, &WaitingDialog::onCancel);
}

void WaitingDialog::setStatusText(const QString& text) { m_label->setText(text); }
QString WaitingDialog::statusText() const { return m_label->text(); }

void WaitingDialog::onCancel()
{
    if (confirmCancelWaiting(m_prompter))
        cancelNow();
}

void WaitingDialog::cancelNow()
{
    if (m_canceled)
        return;
    m_canceled = true;
    m_cancel->setEnabled(false);
    // Disabling the whole window leaves nothing to click while the scan winds down.
    setEnabled(false);
    if (cancelled)
        cancelled();
}

void WaitingDialog::closeEvent(QCloseEvent* event)
{
    // Closing from the title bar cancels without asking; the scan closes the window itself.
    cancelNow();
    // The window stays up after a cancel, so the parent is re-enabled only by hideEvent when the
    // owner hides it.
    event->ignore();
}

void WaitingDialog::showEvent(QShowEvent* event)
{
    // Each showing starts uncancelled, so one dialog can serve several scans.
    m_canceled = false;
    if (parentWidget())
        parentWidget()->setEnabled(false);
    setEnabled(true);
    QDialog::showEvent(event);
}

void WaitingDialog::hideEvent(QHideEvent* event)
{
    if (parentWidget())
        parentWidget()->setEnabled(true);
    QDialog::hideEvent(event);
}

}  // namespace kelvanta
