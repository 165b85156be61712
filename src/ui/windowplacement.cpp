/*
 * Centres a window's frame on its parent's top-level frame, or on the primary screen's available
 * area when it has no parent; it does nothing when neither gives a non-empty area.
 */
#include "ui/windowplacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace kelvanta {

void centerOnParent(QWidget* window)
{
    if (!window)
        return;
    QRect area;
    if (QWidget* parent = window->parentWidget())
        area = parent->window()->frameGeometry();
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.isEmpty())
        return;
    QRect frame = window->frameGeometry();
    frame.moveCenter(area.center());
    window->move(frame.topLeft());
}

}  // namespace kelvanta
