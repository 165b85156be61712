#pragma once
// One QApplication for the whole ui_tests executable.

#include "support/qt_widgets.h"

namespace kelvanta::test {

inline QApplication& app() { return kelvanta::testing::widgetApplication("ui_tests"); }

}  // namespace kelvanta::test
