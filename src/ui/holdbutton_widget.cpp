/*
 * Turns a push button into a hold control. begin() and endHold() keep m_holding and emit
 * held(true) or held(false) only when it changes, so each hold gives one pair of signals. A
 * left-button press or an unrepeated Space press starts a hold; release, dragging off, leaving,
 * losing focus, hiding, being disabled or a Space release ends it.
 */
#include "ui/holdbutton_widget.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>

namespace kelvanta {

void HoldButton::begin()
{
    if (m_holding)
        return;
    m_holding = true;
    Q_EMIT held(true);
}

void HoldButton::endHold()
{
    // The pressed look is cleared before the early return, so it is reset even when no hold is
    // running.
    setDown(false);
    if (!m_holding)
        return;
    m_holding = false;
    Q_EMIT held(false);
}

void HoldButton::mousePressEvent(QMouseEvent* event)
{
    QPushButton::mousePressEvent(event);
    // The base handler runs first, and a disabled button never starts a hold.
    if (event->button() == Qt::LeftButton && isEnabled())
        begin();
}

void HoldButton::mouseReleaseEvent(QMouseEvent* event)
{
    QPushButton::mouseReleaseEvent(event);
    endHold();
}

void HoldButton::mouseMoveEvent(QMouseEvent* event)
{
    QPushButton::mouseMoveEvent(event);
    // Dragging off the button while pressed ends the hold: the carrier never runs on a
    // button the pointer has left.
    if (m_holding && !rect().contains(event->position().toPoint()))
        endHold();
}

void HoldButton::leaveEvent(QEvent* event)
{
    QPushButton::leaveEvent(event);
    endHold();
}

void HoldButton::focusOutEvent(QFocusEvent* event)
{
    QPushButton::focusOutEvent(event);
    endHold();
}

void HoldButton::hideEvent(QHideEvent* event)
{
    endHold();
    QPushButton::hideEvent(event);
}

void HoldButton::changeEvent(QEvent* event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        endHold();
}

void HoldButton::keyPressEvent(QKeyEvent* event)
{
    // Space never reaches the base class, so pressing it gives held signals and no clicked().
    // Auto-repeats are ignored, so a held key does not restart the hold.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        setDown(true);
        begin();
        return;
    }
    QPushButton::keyPressEvent(event);
}

void HoldButton::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        endHold();
        return;
    }
    QPushButton::keyReleaseEvent(event);
}

}  // namespace kelvanta
