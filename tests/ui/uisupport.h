#pragma once
// One QApplication for the whole ui_tests executable.

#include <QApplication>

namespace kelvanta::test {

inline QApplication& app()
{
    static int argc = 1;
    static char name[] = "ui_tests";
    static char* argv[] = {name, nullptr};
    static QApplication a(argc, argv);
    return a;
}

}  // namespace kelvanta::test
