#pragma once
// A 1-inch linear actuator with a 10-inch stroke, 10 in/s and 100 ms ramps, and a program
// built row by row: what the preview tests start from.

#include "preview/previewrun.h"
#include "program/programfixture.h"
#include "setup/settingstransfer.h"
#include "sim/simulatedcontroller.h"

namespace kelvanta::testing {

inline Settings actuatorSettings()
{
    Settings s = linearSettings();
    s.StrokeLength = 10;
    s.DefaultSpeed = 10;
    s.DefaultAccelTime = 100;
    s.DefaultDecelTime = 100;
    s.InPositionBand = 0.01f;
    s.InPositionTimeout = 2000;
    s.HoldingTorque = 54;
    s.GainKP = 100;
    s.GainKI = 10;
    s.GainKV = 5;
    s.GainKT = 80;
    s.MonitorTime = 50;
    s.ReverseLimit = 0;
    s.ForwardLimit = 10;
    s.MaxSpeed = 100;
    s.SpeedErrorLimit = 20;
    s.loaded = true;
    return s;
}

// Counts of a distance in inches on this actuator.
inline qint32 countsOf(double inches) { return qRound(actuatorSettings().distanceToCounts(inches)); }

struct PreviewFixture : ProgramFixture {
    PreviewFixture() { settings = actuatorSettings(); }

    PreviewProgram program()
    {
        const auto p = previewProgram(doc.Lines, settings, prompter);
        EXPECT_TRUE(p.has_value());
        return p.value_or(PreviewProgram {});
    }
    PreviewResult run(PreviewOptions options = {})
    {
        options.settings = settings;
        return runPreview(program(), options);
    }
    // A move row as the editors make it: speed in in/s, ramps in ms.
    static ProgramLine move(const char* command, double inches, double speed = 10.0)
    {
        return {.command = command, .Data = inches, .Setting = "0", .Speed = speed, .AccelTime = 100,
                .Deceltime = 100, .Setting2 = 0};
    }
};

// Downloads the settings and the program into a controller as the tool does (not started).
inline void downloadTo(SimulatedController& c, const Settings& settings, const PreviewProgram& p)
{
    for (const QString& command : settingsCommands(settings, true))
        c.feed(command.toLatin1() + "\r");
    c.feed("L\r" + p.text.toLatin1() + "\x03\r");
}

inline QVector<int> rowsInOrder(const PreviewResult& r, int count)
{
    QVector<int> rows;
    for (int i = 0; i < r.rowsRun.size() && i < count; ++i)
        rows << r.rowsRun[i].row;
    return rows;
}

}  // namespace kelvanta::testing
