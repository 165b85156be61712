/*
 * Draws a highlight-coloured rounded frame inside each enabled push button that has the focus, on
 * top of what the base style painted. It also makes that proxy the application's style.
 */
#include "ui/focusframe_style.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOption>

namespace kelvanta {

void FocusFrameStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                  const QWidget* widget) const
{
    QProxyStyle::drawControl(element, option, painter, widget);
    if (element != CE_PushButton || !(option->state & State_HasFocus) || !(option->state & State_Enabled))
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    QPen pen(option->palette.color(QPalette::Highlight), 2);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    // The 2.5-pixel inset keeps the 2-pixel pen wholly inside the button's rectangle.
    painter->drawRoundedRect(QRectF(option->rect).adjusted(2.5, 2.5, -2.5, -2.5), 2, 2);
    painter->restore();
}

void installFocusFrameStyle()
{
    // A second call finds the style already in place and leaves it, so proxies do not stack.
    if (dynamic_cast<FocusFrameStyle*>(QApplication::style()))
        return;
    // The proxy is made from the current style's name, so it wraps a new base style of the same
    // kind.
    QApplication::setStyle(new FocusFrameStyle(QApplication::style()->name()));
}

}  // namespace kelvanta
