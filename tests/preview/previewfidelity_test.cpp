// The preview against the simulated controller running the same programs, made at random from
// a seed without prompts: step by step as the pseudo-terminal simulator runs them, and in real
// time behind the in-tool "Simulated controller" port at 19200 baud, downloaded and started
// through the link as the tool does it.

#include "link/link.h"
#include "link/programtransfer.h"
#include "preview/previewsupport.h"
#include "sim/simulatedcontroller.h"
#include "sim/simulatedport.h"

#include <QElapsedTimer>
#include <QThread>
#include <memory>
#include <random>

using namespace kelvanta;
using namespace kelvanta::testing;

namespace {

// What a watcher of the controller saw, times in ms from the start of the first row.
struct Watched {
    QVector<RowStart> rows;
    QVector<PreviewSample> samples;  // time, actual position and outputs at the times looked
    // The program had ended when looked at endMs, not yet at endMs - endWindowMs.
    qint64 endMs = -1;
    qint64 endWindowMs = 0;
};

// Notes the rows of `program` as the controller starts them (the time the step began).
class RowWatch {
public:
    RowWatch(SimulatedController& c, const PreviewProgram& program) : m_c(c), m_p(program)
    {
        c.device().interpreter.setLineObserver([this](int line, const QString&) {
            const int row = rowOfLine(m_p, line);
            if (row <= 0 || m_p.lineMap[static_cast<size_t>(row)] != line)
                return;
            const qint64 at = m_c.now() - 1;  // the step that runs the line began a millisecond ago
            if (m_first < 0)
                m_first = at;
            rows.append({row, at - m_first});
        });
    }
    ~RowWatch() { m_c.device().interpreter.setLineObserver({}); }
    bool started() const { return m_first >= 0; }
    // The controller's time from the start of the first row.
    qint64 now() const { return m_c.now() - m_first; }
    PreviewSample sample() const
    {
        PreviewSample s;
        s.timeMs = now();
        s.actual = m_c.actualPosition();
        s.outputs = m_c.outputs();
        return s;
    }

    QVector<RowStart> rows;

private:
    SimulatedController& m_c;
    const PreviewProgram& m_p;
    qint64 m_first = -1;
};

class Fidelity : public PreviewFixture {
protected:
    // A random program without prompts, the same for the same number: a move first, then absolute moves within the 10 in. stroke at 4 to
    // 15 in/s, waits of 20 to 300 ms, outputs on and off, a counted loop or a jump over a row
    // that is then never reached, and the end.
    void makeProgram(unsigned seed)
    {
        doc.ClearProgram();
        std::mt19937 rng(seed);
        auto pick = [&rng](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
        int r = 1;
        auto step = [&](int kind) {
            switch (kind) {
            case 0:
            case 1: put(r++, move("FP", pick(5, 95) / 10.0, pick(4, 15))); break;
            case 2: put(r++, {.command = "WT", .Data = pick(2, 30) * 10}); break;
            default: put(r++, {.command = "SO", .condition = pick(0, 1) ? "1" : "0", .Output = pick(1, 4)}); break;
            }
        };
        step(0);  // at least one move
        if (pick(0, 1)) {
            put(r++, {.command = "RP", .Data = pick(2, 3)});
            step(pick(0, 3));
            step(pick(0, 3));
            put(r++, {.command = "RE", .Data = 0});
        } else {
            put(r, {.command = "GT", .LineNum = r + 2, .Condition2 = "Goto", .JumpProgram = false});
            ++r;
            step(pick(0, 3));
        }
        step(pick(0, 3));
        step(pick(0, 3));
        put(r++, {.command = "EN", .Data = 0});
    }

    // The same rows in the same order at the same times; positions within a few counts and the
    // same outputs wherever the watcher looked; the end within the watcher's sampling period.
    static void expectAgreement(const PreviewResult& preview, const Watched& watched, unsigned seed)
    {
        SCOPED_TRACE(::testing::Message() << "program of seed " << seed);
        ASSERT_EQ(preview.end, PreviewResult::End::Finished) << endText(preview).toStdString();
        ASSERT_EQ(watched.rows.size(), preview.rowsRun.size());
        for (int i = 0; i < watched.rows.size(); ++i) {
            EXPECT_EQ(watched.rows[i].row, preview.rowsRun[i].row) << "row start " << i;
            EXPECT_NEAR(double(watched.rows[i].timeMs), double(preview.rowsRun[i].timeMs), 1.0) << "row start " << i;
        }
        ASSERT_GE(watched.endMs, 0) << "the watched program did not end";
        EXPECT_LE(preview.cycleMs, watched.endMs);
        EXPECT_GT(preview.cycleMs, watched.endMs - watched.endWindowMs);
        int worst = 0;
        int compared = 0;
        for (const PreviewSample& s : watched.samples) {
            if (s.timeMs < 0 || s.timeMs >= preview.samples.size() || s.timeMs > preview.endMs)
                continue;
            const PreviewSample& p = preview.samples[static_cast<int>(s.timeMs)];
            ASSERT_EQ(p.timeMs, s.timeMs);
            worst = std::max(worst, std::abs(p.actual - s.actual));
            EXPECT_EQ(p.outputs, s.outputs) << "at " << s.timeMs << " ms";
            ++compared;
        }
        EXPECT_GT(compared, 20);
        EXPECT_LE(worst, 3);
    }
};

// Many programs, each downloaded into a controller that runs one millisecond after another.
TEST_F(Fidelity, RandomProgramsRunAsOnTheSimulatedControllerStepByStep)
{
    for (unsigned seed = 1; seed <= 40; ++seed) {
        makeProgram(seed);
        const PreviewProgram p = program();
        const PreviewResult preview = run();

        SimOptions o;
        o.paced = false;
        SimulatedController c(o);
        downloadTo(c, settings, p);
        Watched w;
        {
            RowWatch rows(c, p);
            c.feed("r\r");
            for (int ms = 0; ms < 30000 && w.endMs < 0; ++ms) {
                c.advance(1);
                if (!rows.started())
                    continue;
                w.samples.append(rows.sample());
                if (!c.programRunning()) {
                    w.endMs = rows.now();
                    w.endWindowMs = 1;
                }
            }
            w.rows = rows.rows;
        }
        expectAgreement(preview, w, seed);
        if (HasFatalFailure())
            return;
    }
}

// A few programs in real time: downloaded with the settings through the link to the in-tool
// simulated controller at 19200 baud, started with the Run command, and watched as they run.
TEST_F(Fidelity, RandomProgramsRunAsOnTheSimulatedControllerInRealTime)
{
    // The first three programs from seed 101 on that end within 1.5 s: real time is slow.
    int watchedPrograms = 0;
    for (unsigned seed = 101; seed < 200 && watchedPrograms < 3; ++seed) {
        makeProgram(seed);
        const PreviewProgram p = program();
        const PreviewResult preview = run();
        if (preview.endMs > 1500)
            continue;
        ++watchedPrograms;

        SystemClock clock;
        ScriptedPrompter answers;
        PortList ports;
        auto owned = std::make_unique<SimulatedPort>(clock, SimOptions {});
        SimulatedPort* port = owned.get();
        const int entry = ports.addPort({PortEntry::Kind::Simulated, QString(), SimulatedPortName}, std::move(owned));
        Link link {ports, clock, answers};
        link.parallelProbes = false;
        link.ComPort = entry;
        ASSERT_TRUE(link.CheckLink());
        answers.answer(Answer::No);  // not into the EEPROM
        ASSERT_TRUE(DownloadSettings(link, settings));
        ASSERT_TRUE(DownloadProgram(link, p.text, RamLocation));

        SimulatedController& c = port->controller();
        Watched w;
        {
            RowWatch rows(c, p);
            ASSERT_TRUE(RunProgram(link, RamLocation));
            QElapsedTimer wall;
            wall.start();
            qint64 lastLook = -1;
            while (w.endMs < 0 && wall.elapsed() < 15000) {
                port->bytesWaiting();  // brings the controller up to the present
                if (rows.started()) {
                    w.samples.append(rows.sample());
                    if (!c.programRunning()) {
                        w.endMs = rows.now();
                        w.endWindowMs = lastLook < 0 ? w.endMs + 1 : w.endMs - lastLook;
                    }
                    lastLook = rows.now();
                }
                QThread::msleep(1);
            }
            w.rows = rows.rows;
        }
        expectAgreement(preview, w, seed);
        if (HasFatalFailure())
            return;
    }
    EXPECT_EQ(watchedPrograms, 3);
}

}  // namespace
