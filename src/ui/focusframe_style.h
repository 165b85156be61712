#pragma once
// The application's style: the platform's own, with a plain frame drawn round the push button
// that holds the keyboard focus, so that the button Tab reached can be told from the default
// button and from the rest.

#include <QProxyStyle>

namespace kelvanta {

class FocusFrameStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
};

// Makes FocusFrameStyle (over the current style) the application's style.
void installFocusFrameStyle();

}  // namespace kelvanta
