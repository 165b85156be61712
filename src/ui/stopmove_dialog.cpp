/*
 * Builds the stand-by window and makes every way out of it, except finish, send the stop exactly
 * once. The Stop button, closeEvent and reject all go through requestStop, where m_cancelRequested
 * turns the stop action plus stopRequested into a one-shot. finish sets m_finishing before
 * closing, so its own close leaves the motion alone. The window deletes itself on close and
 * centres on its parent each time it is shown.
 */
#include "ui/stopmove_dialog.h"

#include "ui/icons.h"
#include "ui/windowplacement.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvanta {

StopMoveDialog::StopMoveDialog(QWidget* parent, std::function<void()> stop)
    : QDialog(parent), m_stopAction(std::move(stop))
{
    setObjectName(QStringLiteral("StopMove"));
    setAttribute(Qt::WA_DeleteOnClose);
    // A title bar without system buttons; any close that still happens goes through closeEvent and
    // stops.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // Not blocking the caller, but the rest of the tool takes no input meanwhile.
    setWindowModality(Qt::ApplicationModal);
    m_text = new QLabel(this);
    m_text->setWordWrap(true);
    m_text->setMinimumWidth(340);
    m_stop = new QPushButton(toolbarPicture(QStringLiteral("stop")), QStringLiteral("Stop"), this);
    m_stop->setIconSize(QSize(32, 32));
    m_stop->setMinimumHeight(48);
    m_stop->setDefault(true);
    auto* v = new QVBoxLayout(this);
    v->addWidget(m_text);
    v->addSpacing(8);
    v->addWidget(m_stop);
    setCaptionAndText(QStringLiteral("Auto Tuning..."),
                      QStringLiteral("Please, stand by while the AutoTune command is being executed. Press the Stop "
                                     "button at any time to immediately stop the actuator."));
    // The stop goes out before close(), so the closeEvent that follows finds m_cancelRequested
    // already set and sends nothing more.
    connect(m_stop, &QPushButton::clicked, this, [this] {
        requestStop();
        close();
    });
}

void StopMoveDialog::setCaptionAndText(const QString& caption, const QString& text)
{
    setWindowTitle(caption);
    m_text->setText(text);
}

QString StopMoveDialog::text() const { return m_text->text(); }

void StopMoveDialog::requestStop()
{
    // A Stop click is followed by the closeEvent of its own close(); without this guard the
    // controller would get the stop twice.
    if (m_cancelRequested)
        return;
    m_cancelRequested = true;
    if (m_stopAction)
        m_stopAction();
    Q_EMIT stopRequested();
}

void StopMoveDialog::finish()
{
    // Must be set before close(), or closeEvent would take the end of the motion for a user stop.
    m_finishing = true;
    close();
}

void StopMoveDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    centerOnParent(this);
}

void StopMoveDialog::closeEvent(QCloseEvent* event)
{
    if (!m_finishing)
        requestStop();
    QDialog::closeEvent(event);
}

// Esc is a Stop.
void StopMoveDialog::reject()
{
    if (!m_finishing)
        requestStop();
    QDialog::reject();
}

}  // namespace kelvanta
