// Benchmark (run by hand, not by ctest): the Display window monitoring kelvanta-sim paced at
// 19200 baud on a pseudo-terminal, with the frame's status poll running as usual.
//
//   display_bench [SECONDS]   (default 60)
//
// Goals: at least 95 % of the 500 ms ticks refresh the positions; the window's longest stall
// (the longest time the event loop could not run a 5 ms timer, beyond its interval) stays
// under 50 ms.
#include "display/display_function.h"
#include "display/display_window.h"
#include "support/frame_on_link.h"
#include "support/simprogram.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>

using namespace kelvanta;

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(5, std::atoi(argv[1])) : 60;

    testing::SimProgram sim({}, true);
    if (sim.path().isEmpty()) {
        std::fprintf(stderr, "display_bench: kelvanta-sim did not start\n");
        return 2;
    }
    testing::FrameOnLink frame;
    frame.open(QSize(1280, 860));
    MainWindow& window = frame.window;
    frame.choosePort(sim.path());
    QElapsedTimer wait;
    wait.start();
    while (!frame.checked && wait.elapsed() < 10000)
        app.processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (!frame.online) {
        std::fprintf(stderr, "display_bench: the simulated controller did not answer\n");
        return 2;
    }
    window.btnFunction_Click(3);
    DisplayWindow* display = static_cast<DisplayFunction&>(window.function(WorkFunction::Display)).window();
    if (!display || !display->monitoring()) {
        std::fprintf(stderr, "display_bench: monitoring did not start\n");
        return 2;
    }

    // Let the first ticks pass, then measure.
    QElapsedTimer run;
    QElapsedTimer gap;
    qint64 longestStall = 0;
    QTimer::singleShot(1500, &app, [&] {
        display->resetFigures();
        run.start();
        gap.start();
        auto* meter = new QTimer(&app);
        QObject::connect(meter, &QTimer::timeout, [&, meter] {
            longestStall = std::max(longestStall, gap.restart() - 5);
            if (run.elapsed() < seconds * 1000LL)
                return;
            meter->stop();
            const DisplayWindow::Figures f = display->figures();
            const double refreshed = f.due > 0 ? double(f.refreshed) / f.due : 0.0;
            std::printf("monitoring for %d s at 19200 baud (paced kelvanta-sim on a pty)\n", seconds);
            std::printf("ticks due %d, refreshed %d, skipped %d, failed %d\n", f.due, f.refreshed, f.skipped, f.failed);
            std::printf("refreshed / due           = %.3f   (goal >= 0.95: %s)\n", refreshed,
                        refreshed >= 0.95 ? "met" : "MISSED");
            std::printf("longest stall / 50 ms     = %.2f   (%lld ms; goal < 1: %s)\n", longestStall / 50.0,
                        static_cast<long long>(longestStall), longestStall < 50 ? "met" : "MISSED");
            window.setForceClose(true);
            app.exit(refreshed >= 0.95 && longestStall < 50 ? 0 : 1);
        });
        meter->start(5);
    });
    return app.exec();
}
