#pragma once
// What the window tests share: one QApplication for the whole test executable, on the offscreen
// platform, and a wait that lets the event loop run until a condition holds.
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <functional>

namespace kelvanta::testing {

// The executable's QApplication, made on first use with `name` as its program name.
inline QApplication& widgetApplication(const char* name)
{
    static int argc = 1;
    static char* argv[] = {const_cast<char*>(name), nullptr};
    static QApplication* a = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *a;
}

// Runs the event loop until `done` holds or `ms` have passed; gives `done` at the end.
inline bool waitFor(const std::function<bool()>& done, int ms = 15000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QTest::qWait(20);
    return done();
}

}  // namespace kelvanta::testing
