#pragma once
// The hold-to-move button of every jog: it acts only while it is held. A carrier that goes on
// moving after the user let go is a safety fault, so the hold ends on release, when the
// pointer leaves the pressed button, when it loses focus, is hidden or disabled, and whenever
// its window says so (endHold).

#include <QPushButton>

namespace kelvanta {

// `held(true)` on press (mouse, or Space), `held(false)` once when the hold ends.
class HoldButton : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;
    bool holding() const { return m_holding; }
    // Ends a hold from outside (the window lost focus, the controller failed).
    void endHold();

Q_SIGNALS:
    void held(bool down);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void begin();
    bool m_holding = false;
};

}  // namespace kelvanta
