#pragma once
// Runs a program in the controller language: one line after another, each millisecond
// until a line has to wait (a move, a time, an input, a prompt). Moves and homing block the
// program until the carrier has settled; outputs attached to a move switch once the carrier
// has travelled their distance.

#include "sim/devicestate.h"
#include "sim/motionmodel.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

namespace kelvanta::sim {

class ProgramInterpreter {
public:
    enum class State { Halted, Running, Error };
    enum class Wait { None, Time, Input, Motion, Prompt };

    ProgramInterpreter(DeviceState& state, MotionModel& motion);

    // Starts a program text; program is the location digit the fault history records.
    // An internal program (autotune) shows as autotune busy, not as a running program.
    // firstLine (from 0) is where it begins.
    void start(const QString& text, QChar program, bool internal = false, int firstLine = 0);
    void stop();  // halted, no error
    void fail();  // halted by a fault
    void step();  // one millisecond

    State state() const { return m_state; }
    bool running() const { return m_state == State::Running; }
    bool internal() const { return m_internal; }
    bool paused() const { return m_paused; }
    Wait waiting() const { return m_wait; }
    int lineNumber() const { return m_pc; }
    QChar program() const { return m_program; }
    // Nesting of calls to stored programs: 0 while the started text runs.
    int callDepth() const { return static_cast<int>(m_calls.size()); }
    // What an input wait (or an armed pause) waits for: the condition character and its bits.
    QChar waitCondition() const { return m_waitCondition; }
    int waitBits() const { return m_waitBits; }
    QChar pauseCondition() const { return m_pauseCondition; }
    int pauseBits() const { return m_pauseBits; }

    // Hears every line as soon as it has been carried out: its number (from 0) in the text
    // that runs, and the line itself. Nothing listens unless someone is set.
    using LineObserver = std::function<void(int line, const QString& text)>;
    void setLineObserver(LineObserver observer) { m_observer = std::move(observer); }

    // A message line's text, and whether it waits for the operator's value.
    QString message() const { return m_message; }
    bool awaitingAnswer() const { return m_wait == Wait::Prompt; }
    // The operator's answer: a plain number, or a distance or speed in the controller's
    // units (inches or millimetres) that becomes counts. False when nothing was asked.
    bool answerPrompt(double value);

private:
    struct Loop {
        int bodyStart;
        qint64 remaining;
    };
    struct Call {
        QStringList lines;
        int returnTo;
        QChar program;
        QVector<Loop> loops;  // the caller's loops, back in force on return
    };
    // An output switched during a move: after a distance travelled (incremental moves) or once
    // a position has been passed (absolute moves); a value equal to the move's own switches
    // it once the move has stopped.
    struct OutputAfter {
        qint64 value;
        QChar condition;
        int bits;
        bool atEnd = false;
        bool done = false;
    };

    void load(const QString& text);
    void execute(const QString& line);
    qint32 value(const QString& argument) const;
    qint32& variable(const QString& key);
    bool inputCondition(QChar condition, int bits) const;
    void setOutputs(QChar condition, int bits);
    void jumpToLine(int line);
    void jumpToProgram(int number, bool call);
    void returnFromCall();
    void finish(State state);
    MotionModel::Profile profile() const;
    void startPendingMove();
    bool outputDue(const OutputAfter& output) const;

    DeviceState& m_device;
    MotionModel& m_motion;
    State m_state = State::Halted;
    bool m_internal = false;
    QStringList m_lines;
    int m_pc = 0;
    QChar m_program = u'0';
    Wait m_wait = Wait::None;
    qint64 m_waitLeft = 0;
    QChar m_waitCondition;
    int m_waitBits = 0;
    QVector<Loop> m_loops;
    QVector<Call> m_calls;
    QVector<OutputAfter> m_outputsAfter;

    // Pause on input: armed by "PI", holds the program (and its move) while the condition holds.
    bool m_pauseArmed = false;
    QChar m_pauseCondition;
    int m_pauseBits = 0;
    bool m_paused = false;
    bool m_moveToResume = false;
    qint32 m_moveTarget = 0;
    bool m_moveAbsolute = false;
    qint32 m_moveStart = 0;
    int m_moveDirection = 0;  // 1 forward, -1 backward

    double m_speed = 0;
    double m_accel = 100;
    double m_decel = 100;

    LineObserver m_observer;

    QString m_message;
    int m_promptVariable = -1;
    bool m_promptIsDistance = false;
};

}  // namespace kelvanta::sim
