#pragma once
// CenterForm: a dialog centres itself on the window it belongs to when it is shown.

class QWidget;

namespace kelvanta {

// Centres `window` on its parent's top-level window (or on the screen without one).
void centerOnParent(QWidget* window);

}  // namespace kelvanta
