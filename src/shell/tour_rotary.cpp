// The tour's walk through the rotary edition: Setup in degrees and radians, a program with a
// move of 90 degrees, Display moving the shaft there, and a recording of that move.
#include "shell/tour.h"

#include "daq/daq_function.h"
#include "daq/daq_window.h"
#include "daq/graph_widget.h"
#include "display/display_function.h"
#include "display/display_window.h"
#include "editors/feed_dialog.h"
#include "program/linedescription.h"
#include "program/programming_function.h"
#include "setup/settings.h"
#include "setup/setup_function.h"
#include "setup/setup_window.h"
#include "shell/main_window.h"
#include "ui/warning_dialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <cmath>

namespace kelvanta {

void Tour::addRotarySteps(const std::function<bool()>& idle)
{
    MainWindow& w = m_window;
    // Presses a Setup button by its caption, mnemonic ampersand included. When the Setup window is
    // not open, nothing is pressed and the check that follows reports the failure.
    auto setupButton = [&w](const char* caption) {
        auto& setup = static_cast<SetupFunction&>(w.function(WorkFunction::Setup));
        if (setup.window())
            setup.window()->button(QLatin1String(caption))->click();
    };
    // An unnamed step takes no picture; this one only switches function and lets the window settle
    // for 200 ms.
    add(QString(), [&w] { w.btnFunction_Click(2); }, {}, 200);
    // Waits for the idle predicate and then 800 ms before the picture. The check reads the shared
    // settings rather than the window.
    add(QStringLiteral("rotary-setup-degrees"), [this, &w, setupButton] {
        w.btnFunction_Click(1);
        setupButton("&Degrees");
        check(settings().DistanceUnit.name == QLatin1String("deg"), "the Setup window shows degrees");
    }, idle, 800);
    add(QStringLiteral("rotary-setup-radians"), [this, setupButton] {
        setupButton("&Radians");
        check(settings().DistanceUnit.name == QLatin1String("rad"), "the Setup window shows radians");
    }, {}, 400);
    // Switches back to degrees, so the program and Display steps below read their values in
    // degrees.
    add(QString(), [setupButton] { setupButton("&Degrees"); }, {}, 200);

    // A program with a move of 90 degrees, written through the move editor.
    expect(QStringLiteral("rotary-editor-move"), [this](QWidget* d) {
        auto* f = qobject_cast<FeedDialog*>(d);
        check(f != nullptr, "the palette's Move opens the move editor");
        if (!f)
            return;
        f->row(3)->field()->setValue(90);
        f->pressOK();
    });
    add(QString(), [&w] {
        w.btnFunction_Click(2);
        w.fileNew();
        w.programming().paletteClick(QStringLiteral("move"));
    }, {}, 400);
    add(QStringLiteral("rotary-program"), [this, &w] {
        ProgramWindow* pw = w.programming().ActiveProgramWindow();
        // Lines[1] is taken as the move the palette added. With no active program window, a
        // default line fails both checks.
        const ProgramLine line = pw ? pw->doc().Lines[1] : ProgramLine{};
        // Storing 90 degrees as 1024 counts means 4096 counts make a full turn.
        check(line.command == QLatin1String("FP") && qAbs(settings().distanceToCounts(line.Data.toDouble()) - 1024) < 0.01,
              "the move of 90 degrees is stored as 1024 counts");
        check(GetLineDescription(line, settings()).contains(QLatin1String(" 90.0 deg ")),
              "the line reads 90.0 deg");
    }, {}, 400);

    // Display & Diagnostics: the shaft to 0, then to 90 degrees.
    auto display = [&w]() -> DisplayWindow* {
        return static_cast<DisplayFunction&>(w.function(WorkFunction::Display)).window();
    };
    auto continueWarning = [](QWidget* d) { clickButtonWithText(d, QStringLiteral("Continue >")); };
    // Builds a readiness predicate that holds once the Display window exists and its
    // actual-position box is within 0.2 of the angle; 89.9 passes for 90.
    auto shaftAt = [display](double degrees) {
        return [display, degrees] {
            return display() && std::abs(display()->actualBox()->text().toDouble() - degrees) < 0.2;
        };
    };
    // Ready only after more than three monitor ticks, so the boxes hold live readings before the
    // first move.
    add(QString(), [&w] { w.btnFunction_Click(3); },
        [display] { return display() && display()->monitoring() && display()->MonitorTick > 3; }, 800);
    // Each move opens a warning that is answered with Continue; only the one before the 90-degree
    // move is pictured.
    expect(QString(), continueWarning);
    add(QString(), [display] {
        if (DisplayWindow* d = display()) {
            d->commandedBox()->setText(QStringLiteral("0"));
            d->move();
        }
    }, shaftAt(0), 800);
    expect(QStringLiteral("rotary-display-warning"), continueWarning);
    // The 2500 ms settle gives the quarter turn time to finish before the picture.
    add(QStringLiteral("rotary-display-90"), [display] {
        if (DisplayWindow* d = display()) {
            d->commandedBox()->setText(QStringLiteral("90"));
            d->move();
        }
    }, shaftAt(90), 2500);
    expect(QString(), continueWarning);
    // The shaft is checked before it goes back to 0, so the recording below starts at 0 and covers
    // the full 90 degrees.
    add(QString(), [this, display] {
        check(display() && std::abs(display()->actualBox()->text().toDouble() - 90) < 0.2, "the shaft stands at 90 deg");
        if (DisplayWindow* d = display()) {
            d->commandedBox()->setText(QStringLiteral("0"));
            d->move();
        }
    }, shaftAt(0), 800);

    // A recording of the move to 90 degrees.
    auto* daq = static_cast<DataFunction*>(&w.function(WorkFunction::Data));
    // The recording target is 90 and the speed 180, and the rate exponent 3 is passed as it
    // stands.
    add(QString(), [daq, &w] {
        w.btnFunction_Click(4);
        if (DaqWindow* v = daq->window()) {
            v->positionField()->setText(QStringLiteral("90"));
            v->speedField()->setText(QStringLiteral("180"));
            v->setRateExponent(3);
        }
    }, {}, 400);
    // The capture step expects three windows: first a warning answered with Continue, any other
    // window there being dismissed as Esc would, then two that take no picture and have no action
    // of their own.
    expect(QString(), [](QWidget* d) {
        if (auto* warning = qobject_cast<WarningDialog*>(d))
            warning->continueButton()->click();
        else
            dismiss(d);
    });
    expect(QString(), {});
    expect(QString(), {});
    add(QStringLiteral("rotary-daq-recorded"), [this, daq] {
        // Raises m_busyOp before the capture starts; readiness then waits for the capture to end
        // and the window to be idle.
        m_busyOp = true;
        daq->startCapture();
    }, [daq, idle] { return !daq->capturing() && idle(); }, 600);
    add(QString(), [this, daq] {
        check(daq->hasTable() && daq->window() && daq->window()->graph()->hasPlot(), "the quarter turn was recorded");
        const daq::PlotModel& m = daq->window()->graph()->model();
        // The plot's top is compared with 90 within 0.3, a looser margin than the 0.2 used for the
        // shaft.
        check(std::abs(m.top - 90) < 0.3, "the recording's top is 90 deg");
    }, {}, 100);
}

}  // namespace kelvanta
