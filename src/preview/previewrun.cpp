/*
 * Runs a generated program on a fresh SimulatedController in virtual time, one millisecond a step,
 * and gathers a PreviewResult. Run first loads settings, variable values, stored programs and the
 * program into the controller. Its loop then applies script events, answers prompts, samples,
 * checks whether to end, advances the clock one tick and checks for faults. The interpreter's line
 * observer calls onLine, which maps lines to rows through rowsOfLines and records row starts and
 * messages. Once the loop ends, findAfterRun adds the findings and the cycle time. The free
 * functions build the PreviewProgram from the rows and put results, rows and input conditions into
 * words.
 */
#include "preview/previewrun.h"

#include "link/clock.h"
#include "link/programtransfer.h"
#include "program/sourcegenerator.h"
#include "setup/settingstransfer.h"
#include "sim/simulatedcontroller.h"

#include <algorithm>
#include <utility>

namespace kelvanta {

namespace {

// Lines of each row: row r holds lines lineMap[r] up to the next row's first line.
QVector<int> rowsOfLines(const PreviewProgram& p)
{
    // Each '\r' ends a line, and a trailing '\r' adds no empty line: "A\rB" and "A\rB\r" both
    // count 2 lines.
    const int lineCount = static_cast<int>(p.text.count(u'\r')) + (p.text.endsWith(u'\r') ? 0 : 1);
    QVector<int> rows(std::max(0, lineCount), 0);
    for (int r = 1; r <= p.lastRow && r < ProgramDocument::RowCount; ++r) {
        const int first = p.lineMap[static_cast<size_t>(r)];
        int end = lineCount;
        for (int next = r + 1; next < ProgramDocument::RowCount; ++next) {
            if (p.lineMap[static_cast<size_t>(next)] >= first) {
                end = p.lineMap[static_cast<size_t>(next)];
                break;
            }
        }
        if (r == p.lastRow)
            end = std::min(end, lineCount);
        for (int l = first; l < end && l < rows.size(); ++l)
            rows[l] = r;
    }
    return rows;
}

bool firstLineOfRow(const PreviewProgram& p, int line, int row)
{
    // True only on a row's mapped first line, so a row that spans several lines counts once per
    // pass.
    return row > 0 && p.lineMap[static_cast<size_t>(row)] == line;
}

// 1234 ms becomes "1.234 s".
QString seconds(qint64 ms) { return QString::number(double(ms) / 1000.0, 'f', 3) + QStringLiteral(" s"); }

QString faultText(QChar code)
{
    switch (code.unicode()) {
    case '3': return QStringLiteral("position error (the carrier could not follow)");
    case '6': return QStringLiteral("speed above the maximum speed");
    case '7': return QStringLiteral("speed error (the carrier could not keep the speed)");
    case '8': return QStringLiteral("the enable input is open");
    case '9': return QStringLiteral("in-position time-out");
    // Codes without a text here are shown as "fault" followed by the code.
    default: return QStringLiteral("fault %1").arg(code);
    }
}

class Run {
public:
    Run(const PreviewProgram& program, const PreviewOptions& options)
        : p(program), o(options), lineRows(rowsOfLines(program)), controller(simOptions(options))
    {
        // One counter for each row index, all at zero at the start.
        r.rowCounts.fill(0, ProgramDocument::RowCount);
    }

    PreviewResult go();

private:
    static SimOptions simOptions(const PreviewOptions& o)
    {
        SimOptions s;
        s.paced = false;
        // The rotary edition adds the rotary model, with the bore index clamped to 0 to 4. Other
        // editions, or no settings at all, keep the defaults.
        if (o.settings && o.settings->edition == Edition::Rotary) {
            s.rotary = true;
            s.rotaryBore = std::clamp<int>(o.settings->BoreIndex, 0, 4);
        }
        return s;
    }
    sim::Device& device() { return controller.device(); }
    qint64 now() { return clock.nowMs(); }
    void setUp();
    void onLine(int line, const QString& text);
    void setInput(int input, bool close)
    {
        controller.setInput(input, close);
        inputsChanged = true;
    }
    void applyTimedEvents();
    void answerPrompt();
    void sample();
    void afterStep();
    bool stuck();
    void find(PreviewFinding::Kind kind, int row, qint64 t, const QString& text)
    {
        r.findings.append({kind, row, t, text});
    }
    void findAfterRun();

    // Held by reference: the program and the options must outlive the Run, as they do in
    // runPreview.
    const PreviewProgram& p;
    const PreviewOptions& o;
    QVector<int> lineRows;
    // setUp ties every clock advance to controller.advance, so simulated time moves only through
    // this clock.
    ManualClock clock;
    SimulatedController controller;
    PreviewResult r;
    int row = 0;               // the row that runs
    qint64 stepStart = 0;      // program time at the start of the step that runs
    QString lastLine;
    QVector<ScriptEvent> timed;  // sorted by time
    // Index of the first timed event not yet applied.
    int nextTimed = 0;
    QVector<int> rowsReached;  // rows started in the step that runs, for the row events
    bool stopRequested = false;
    // The row whose StopAtRow event fired; only the first such event counts.
    int stopRow = 0;
    bool inputsChanged = false;  // in this millisecond, before the program has seen them
    bool faultSeen = false;
    // The last row found driving beyond an end. A row is reported again only after another row has
    // driven beyond an end.
    int beyondEndRow = -1;
    bool inOurProgram = true;  // the next line to run is one of the program's, not a stored one's
};

void Run::setUp()
{
    QStringList note;
    // Settings are sent as commands only when the settings know their counts; otherwise the
    // controller keeps its power-on values, and the note says which case applied.
    if (o.settings && o.settings->countsKnown()) {
        for (const QString& command : settingsCommands(*o.settings, true))
            controller.feed(command.toLatin1() + "\r");
        note << QStringLiteral("the current settings");
    } else {
        note << QStringLiteral("the controller's power-on settings");
    }
    for (const auto& [index, value] : o.variables)
        controller.setVariable(index, value);
    if (!o.variables.isEmpty())
        note << (o.variables.size() == 1 ? QStringLiteral("1 variable value")
                                         : QStringLiteral("%1 variable values").arg(o.variables.size()));
    // The stored programs, then the program, go in as downloads put them there.
    QStringList stored;
    for (const auto& [location, text] : o.storedPrograms) {
        // Locations outside 0 to 9 are skipped silently. Each kept program is downloaded, then
        // followed by the J command with its location.
        if (location < 0 || location > 9)
            continue;
        controller.feed(downloadFrame(text).toLatin1());
        controller.feed("J" + QByteArray::number(location) + "\r");
        stored << QString::number(location);
    }
    if (!stored.isEmpty())
        note << QStringLiteral("stored program%1 %2").arg(stored.size() > 1 ? QStringLiteral("s") : QString(),
                                                          stored.join(QStringLiteral(", ")));
    // The program goes in last, and takeOutput then empties the replies that the setup produced.
    controller.feed(downloadFrame(p.text).toLatin1());
    controller.takeOutput();
    // The note reads, for example, "the current settings, 2 variable values, stored programs 1,
    // 3".
    r.setupNote = note.join(QStringLiteral(", "));

    for (const ScriptEvent& e : o.script.events)
        if (e.kind == ScriptEvent::Kind::AtTime)
            timed.append(e);
    // The sort is stable, so events with the same time keep their script order and the later one
    // wins on the same input.
    std::stable_sort(timed.begin(), timed.end(), [](const ScriptEvent& a, const ScriptEvent& b) { return a.timeMs < b.timeMs; });
    clock.setOnAdvance([this](qint64, qint64 delta) { controller.advance(delta); });
}

void Run::onLine(int line, const QString& text)
{
    // The listener hears of a line once it has run: a call or a jump to a stored program has
    // already left this program, a return has already come back to it.
    const sim::ProgramInterpreter& interpreter = controller.device().interpreter;
    // The reported line ran in the context the previous line left. So the old flag decides about
    // this line, and the new value, read after it ran, decides about the next. Only program '0' at
    // call depth 0 counts as ours; that is the program go starts.
    const bool ours = inOurProgram;
    inOurProgram = interpreter.callDepth() == 0 && interpreter.program() == u'0';
    if (!ours) {
        row = 0;  // a stored program's lines: none of ours
        return;
    }
    lastLine = text;
    // Lines outside the map belong to no row (0).
    const int at = line >= 0 && line < lineRows.size() ? lineRows[line] : 0;
    if (at > 0 && firstLineOfRow(p, line, at)) {
        ++r.rowCounts[at];
        // Beyond MaxRowsRun, starts are dropped and rowsRunCut records this, while rowCounts keeps
        // counting. Every row reached in one step gets that step's start time, so several rows can
        // share one millisecond.
        if (r.rowsRun.size() < PreviewResult::MaxRowsRun)
            r.rowsRun.append({at, stepStart});
        else
            r.rowsRunCut = true;
        rowsReached.append(at);
    }
    row = at;
    // Lines beginning with MG record the message and whether it awaits an answer.
    if (text.startsWith(QLatin1String("MG")))
        r.messages.append({stepStart, at, interpreter.message(), interpreter.awaitingAnswer()});
}

void Run::applyTimedEvents()
{
    // Applies every timed event that is due by now, including late ones, in sorted order.
    while (nextTimed < timed.size() && timed[nextTimed].timeMs <= now()) {
        setInput(timed[nextTimed].input, timed[nextTimed].close);
        ++nextTimed;
    }
    // What the script does when a row is reached takes effect in the next millisecond.
    for (int reached : std::as_const(rowsReached)) {
        // Each pass over a row applies its AtRow events again; only the first StopAtRow takes
        // effect.
        for (const ScriptEvent& e : o.script.events) {
            if (e.row != reached)
                continue;
            if (e.kind == ScriptEvent::Kind::AtRow)
                setInput(e.input, e.close);
            else if (e.kind == ScriptEvent::Kind::StopAtRow && !stopRequested) {
                stopRequested = true;
                stopRow = reached;
            }
        }
    }
    rowsReached.clear();
}

void Run::answerPrompt()
{
    if (!controller.awaitingPrompt())
        return;
    // Only the first Answer event for the running row is used. When none matches, stuck reports
    // the prompt.
    for (const ScriptEvent& e : o.script.events) {
        if (e.kind == ScriptEvent::Kind::Answer && e.row == row) {
            controller.answerPrompt(e.answer);
            return;
        }
    }
}

void Run::sample()
{
    // A period below 1 is taken as 1. With a period of 5, samples fall at 0, 5, 10 ms and so on.
    if (now() % std::max(1, o.samplePeriodMs) != 0)
        return;
    const sim::Device& d = controller.device();
    PreviewSample s;
    s.timeMs = now();
    // Once the program no longer runs, the sample belongs to no row.
    s.row = d.interpreter.running() ? row : 0;
    s.commanded = d.motion.commandedPosition();
    s.actual = d.motion.actualPosition();
    s.speed = static_cast<float>(d.motion.actualSpeed());
    // Outputs keep their low 4 bits. Inputs keep 7 bits inverted, so a set bit marks a closed
    // input.
    s.outputs = d.state.outputs & 0x0F;
    s.inputs = static_cast<quint8>(~d.state.inputs & 0x7F);
    r.samples.append(s);
}

void Run::afterStep()
{
    const sim::Device& d = controller.device();
    // A program error stops the program without a fault in the history (its code stays "0"):
    // that one is found once the run is over.
    if (d.error() && !faultSeen && d.state.faultCodes.back() != u'0') {
        faultSeen = true;
        const QChar code = d.state.faultCodes.back();
        if (code == u'4' || code == u'5') {
            const bool forward = code == u'5';
            const qint32 limit = forward ? d.state.reg.forwardLimit : d.state.reg.reverseLimit;
            find(PreviewFinding::Kind::SoftLimit, row, stepStart,
                 QStringLiteral("Row %1: the move reaches the %2 software limit (%3 counts); the controller stops the program.")
                     .arg(row).arg(forward ? QStringLiteral("forward") : QStringLiteral("reverse")).arg(limit));
        } else {
            find(PreviewFinding::Kind::ControllerFault, row, stepStart,
                 QStringLiteral("Row %1: the controller stops the program: %2.").arg(row).arg(faultText(code)));
        }
    }
    // Homing and thrust run into an end on purpose.
    const sim::MotionModel::Mode mode = d.motion.mode();
    const bool driven = mode == sim::MotionModel::Mode::Move || mode == sim::MotionModel::Mode::Feed
                        || mode == sim::MotionModel::Mode::Jog || mode == sim::MotionModel::Mode::Stopping;
    const int beyond = driven ? d.motion.commandBeyondEnd() : 0;
    if (beyond != 0 && beyondEndRow != row) {
        beyondEndRow = row;
        find(PreviewFinding::Kind::EndOfStroke, row, stepStart,
             QStringLiteral("Row %1: the move drives the carrier against the %2 end of its travel.")
                 .arg(row).arg(beyond > 0 ? QStringLiteral("forward") : QStringLiteral("reverse")));
    }
}

bool Run::stuck()
{
    const sim::ProgramInterpreter& in = controller.device().interpreter;
    const bool moreToCome = nextTimed < timed.size();
    // An unanswered prompt ends the run at once, because answerPrompt has already had its chance
    // this millisecond.
    if (in.waiting() == sim::ProgramInterpreter::Wait::Prompt) {
        find(PreviewFinding::Kind::UnansweredPrompt, row, now(),
             QStringLiteral("Row %1 asks \"%2\" and the script gives no answer (add \"answer VALUE to the prompt of "
                            "row %1\"); the preview stops here.")
                 .arg(row).arg(in.message()));
        return true;
    }
    // A pending timed event, an input change this millisecond or a moving carrier can still
    // release a wait, so the run goes on.
    if (moreToCome || inputsChanged || !controller.device().motion.atRest())
        return false;
    if (in.waiting() == sim::ProgramInterpreter::Wait::Input) {
        find(PreviewFinding::Kind::WaitsForInput, row, now(),
             QStringLiteral("Row %1 waits for %2, which the script never gives; the preview stops here.")
                 .arg(row).arg(inputConditionText(in.waitCondition(), in.waitBits())));
        return true;
    }
    if (in.paused()) {
        find(PreviewFinding::Kind::WaitsForInput, row, now(),
             QStringLiteral("Row %1 is paused while %2 holds, and the script never changes it; the preview stops here.")
                 .arg(row).arg(inputConditionText(in.pauseCondition(), in.pauseBits())));
        return true;
    }
    return false;
}

void Run::findAfterRun()
{
    if (r.end == PreviewResult::End::TimeLimit) {
        // Names the span from the lowest to the highest row that ran twice or more: rows 3, 4 and
        // 5 looping give "rows 3 to 5 repeat". The rows in between need not have repeated.
        int low = 0, high = 0;
        for (int i = 1; i < r.rowCounts.size(); ++i) {
            if (r.rowCounts[i] >= 2) {
                low = low ? low : i;
                high = i;
            }
        }
        find(PreviewFinding::Kind::StillRunning, row, r.endMs,
             low ? QStringLiteral("The program still runs at the time limit (%1): rows %2 to %3 repeat.")
                       .arg(seconds(r.endMs)).arg(low).arg(high)
                 : QStringLiteral("The program still runs at the time limit (%1), at row %2.").arg(seconds(r.endMs)).arg(row));
    }
    if (r.end == PreviewResult::End::Error && !faultSeen) {
        // Only an error without a controller fault gets this finding, because afterStep has
        // already reported faults. A last line starting with GT or FI marks the error as a jump.
        const bool jump = lastLine.startsWith(QLatin1String("GT")) || lastLine.startsWith(QLatin1String("FI"));
        find(PreviewFinding::Kind::ProgramError, row, r.endMs,
             jump ? QStringLiteral("Row %1 jumps to a program or line the controller does not hold; the controller stops "
                                   "the program with an error.").arg(row)
                  : QStringLiteral("Row %1: the controller stops the program with an error.").arg(row));
    }
    // Jumps to rows without a command.
    for (int i = 1; i <= p.lastRow && i < ProgramDocument::RowCount; ++i) {
        const ProgramLine& l = p.rows[static_cast<size_t>(i)];
        // Jumps to another program are skipped, and a target that is not a number or lies outside
        // the row range is ignored.
        if (!l.isJump() || l.JumpProgram)
            continue;
        bool ok = false;
        const int target = static_cast<int>(l.LineNum.toDouble(&ok));
        if (!ok || target < 1 || target >= ProgramDocument::RowCount)
            continue;
        const ProgramLine& t = p.rows[static_cast<size_t>(target)];
        if (t.isEmpty() || t.command.isEmpty()) {
            const QVector<qint64> starts = r.startsOf(i);
            // The finding carries the jump row's first start, or −1 when that row never ran.
            find(PreviewFinding::Kind::JumpToEmptyRow, i, starts.isEmpty() ? -1 : starts.first(),
                 QStringLiteral("Row %1 jumps to row %2, which is empty.").arg(i).arg(target));
        }
    }
    // Rows that never ran (before the chosen start row none are expected to).
    QVector<int> lineCount(ProgramDocument::RowCount, 0);
    // Rows that own no line are never expected to run and are not reported.
    for (int at : std::as_const(lineRows))
        if (at > 0 && at < lineCount.size())
            ++lineCount[at];
    QVector<int> never;
    for (int i = std::max(1, o.startRow); i <= p.lastRow && i < ProgramDocument::RowCount; ++i)
        if (lineCount[i] > 0 && r.rowCounts[i] == 0)
            never.append(i);
    for (int i : std::as_const(never))
        find(PreviewFinding::Kind::NeverReached, i, -1, QStringLiteral("Row %1 is never reached.").arg(i));

    // A finished run's cycle is the whole run. Otherwise it is the gap between the first two
    // starts of the repeating row that started earliest: row 2 starting at 10 and 510 ms and row 5
    // at 40 and 540 ms give 500 ms, from row 2.
    if (r.end == PreviewResult::End::Finished) {
        r.cycleMs = r.endMs;
    } else {
        qint64 first = -1;
        for (int i = 1; i < r.rowCounts.size(); ++i) {
            if (r.rowCounts[i] < 2)
                continue;
            const QVector<qint64> s = r.startsOf(i);
            if (s.size() >= 2 && (first < 0 || s[0] < first)) {
                first = s[0];
                r.cycleMs = s[1] - s[0];
            }
        }
    }
}

PreviewResult Run::go()
{
    setUp();
    sim::ProgramInterpreter& in = device().interpreter;
    in.setLineObserver([this](int line, const QString& text) { onLine(line, text); });
    // The start row is clamped to the range 1 to lastRow (just 1 when lastRow is below 1), and the
    // program starts at that row's first line.
    const int startRow = std::clamp(o.startRow, 1, std::max(1, p.lastRow));
    in.start(device().state.ram, u'0', false, p.lineMap[static_cast<size_t>(startRow)]);
    // A negative limit becomes 0, so the loop stops at time 0 unless the program has already
    // ended.
    const qint64 until = std::max<qint64>(0, o.untilMs);
    for (;;) {
        applyTimedEvents();
        answerPrompt();
        // The sample is taken before the end checks, so the final millisecond is sampled too
        // whenever it falls on the period.
        sample();
        if (!in.running()) {
            r.end = in.state() == sim::ProgramInterpreter::State::Error ? PreviewResult::End::Error
                                                                         : PreviewResult::End::Finished;
            break;
        }
        if (stopRequested) {
            r.end = PreviewResult::End::Stopped;
            break;
        }
        if (now() >= until) {
            r.end = PreviewResult::End::TimeLimit;
            break;
        }
        if (stuck()) {
            r.end = PreviewResult::End::Waiting;
            break;
        }
        // onLine stamps stepStart on the rows reached during this advance. inputsChanged is
        // cleared only after stuck has seen this millisecond's changes.
        stepStart = now();
        inputsChanged = false;
        clock.advance(1);
        afterStep();
    }
    r.endMs = now();
    // The observer captures this Run, so it is removed once the loop ends.
    in.setLineObserver({});
    findAfterRun();
    return r;
}

}  // namespace

QVector<qint64> PreviewResult::startsOf(int row) const
{
    QVector<qint64> t;
    // Returns the starts in rowsRun order, which is time order; after rowsRunCut, the later starts
    // are missing.
    for (const RowStart& s : rowsRun)
        if (s.row == row)
            t.append(s.timeMs);
    return t;
}

int PreviewResult::rowAt(qint64 timeMs) const
{
    // rowsRun is in non-decreasing time, so upper_bound finds the first start after timeMs, and
    // the entry before it is the row running then. With starts (1, 0), (2, 0) and (3, 40), time 20
    // gives row 2 and time 40 gives row 3; a time before the first start gives 0.
    auto it = std::upper_bound(rowsRun.begin(), rowsRun.end(), timeMs,
                               [](qint64 t, const RowStart& s) { return t < s.timeMs; });
    return it == rowsRun.begin() ? 0 : std::prev(it)->row;
}

PreviewResult runPreview(const PreviewProgram& program, const PreviewOptions& options)
{
    return Run(program, options).go();
}

std::optional<PreviewProgram> previewProgram(const ProgramRows& rows, const Settings& settings, Prompter& prompter)
{
    const GeneratedSource g = GetSourceCode(rows, settings, prompter);
    // Gives no program when source generation does not complete.
    if (!g.completed)
        return std::nullopt;
    PreviewProgram p;
    p.text = g.text;
    p.lineMap = g.LineMap;
    p.lastRow = g.LastRealRow;
    p.rows = rows;
    return p;
}

QVector<int> calledLocations(const ProgramRows& rows)
{
    QVector<int> locations;
    for (const ProgramLine& l : rows) {
        bool ok = false;
        const int location = static_cast<int>(l.LineNum.toDouble(&ok));
        // Only program jumps to locations 0 to 9 count, each one once, and they are returned in
        // ascending order.
        if (l.isJump() && l.JumpProgram && ok && location >= 0 && location <= 9 && !locations.contains(location))
            locations.append(location);
    }
    std::sort(locations.begin(), locations.end());
    return locations;
}

int rowOfLine(const PreviewProgram& program, int line)
{
    // Rebuilds the line-to-row map on every call.
    const QVector<int> rows = rowsOfLines(program);
    return line >= 0 && line < rows.size() ? rows[line] : 0;
}

QString inputConditionText(QChar condition, int bits)
{
    QStringList inputs;
    for (int i = 0; i < 7; ++i)
        if (bits & (1 << i))
            inputs << QString::number(i + 1);
    const QString list = inputs.join(QStringLiteral(", "));
    switch (condition.unicode()) {
    // For '0' and '1' the bits value is the input number itself; for 'A' and 'C' it is a mask of
    // inputs 1 to 7.
    case '0': return QStringLiteral("input %1 to close").arg(bits);
    case '1': return QStringLiteral("input %1 to open").arg(bits);
    case 'A': return QStringLiteral("inputs %1 to close").arg(list);
    case 'C': return QStringLiteral("inputs %1 to open").arg(list);
    // For '8', the clear bits are listed as the inputs that must be closed.
    case '8': {
        QStringList closed;
        for (int i = 0; i < 7; ++i)
            if (!(bits & (1 << i)))
                closed << QString::number(i + 1);
        return closed.isEmpty() ? QStringLiteral("every input to be open")
                                : QStringLiteral("exactly inputs %1 to be closed").arg(closed.join(QStringLiteral(", ")));
    }
    default: return QStringLiteral("an input condition");
    }
}

QString endText(const PreviewResult& r)
{
    switch (r.end) {
    case PreviewResult::End::Finished: return QStringLiteral("the program ends at %1").arg(seconds(r.endMs));
    case PreviewResult::End::Error: return QStringLiteral("the controller stops the program at %1").arg(seconds(r.endMs));
    case PreviewResult::End::TimeLimit: return QStringLiteral("time limit reached at %1").arg(seconds(r.endMs));
    case PreviewResult::End::Waiting: return QStringLiteral("the program waits for ever from %1").arg(seconds(r.endMs));
    case PreviewResult::End::Stopped: return QStringLiteral("stopped as the script says at %1").arg(seconds(r.endMs));
    }
    // Reached only for a value outside the listed End cases.
    return {};
}

}  // namespace kelvanta
