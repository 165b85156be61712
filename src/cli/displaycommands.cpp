/*
 * Carries out the watch, faults, move, home and output commands on one controller each, through a
 * Session opened with connectWithSettings. watch polls MonitorTick on a fixed schedule and prints
 * CSV or JSON lines. faults reads the fault history and may clear it, and output rewrites one bit
 * of the output mask and reads it back. move and home start a motion under a MotionGuard and hand
 * it to finishMotion, which waits for the end and stops the carrier on a signal or time-out. It
 * leaves the final report to reportEnd, where only being in position gives exit 0.
 */
#include "cli/displaycommands.h"

#include "cli/clioptions.h"
#include "cli/clijson.h"
#include "cli/clisession.h"
#include "cli/motionguard.h"
#include "display/manualmotion.h"
#include "display/monitoring.h"
#include "link/encodings.h"
#include "link/link.h"
#include "setup/motionspan.h"
#include "sim/simulatedport.h"

#include <QElapsedTimer>
#include <QFileDevice>
#include <QFileInfo>
#include <QThread>
#include <memory>
#include <optional>

namespace kelvanta::cli {

namespace {


// The shared options of the commands here, with the edition and units when positions are shown.
OptionTable display(QStringList valued, QStringList flags = {}, QStringList shared = {QStringLiteral("--edition"),
                                                                                     QStringLiteral("--units")})
{
    // --port is appended to every table built here, and keepUnknown stays false, so a stray option
    // is an error. Passing a shared list replaces the default edition and units: faults passes
    // only --json and so takes neither.
    shared << QStringLiteral("--port");
    return {valued, flags, shared, false};
}

QString decimals(const Settings& s, double counts)
{
    // Millimetres get three decimals and every other unit four: a shown distance of 12.34567
    // prints as 12.346 in mm and as 12.3457 in inches.
    return QString::number(s.countsToShownDistance(counts), 'f', s.DistanceUnit.name == QLatin1String("mm") ? 3 : 4);
}

QString where(const Session& s, std::optional<qint32> actual)
{
    return carrierAt(s.settings, actual);
}

// Says how a motion ended; exit 0 only in position.
int reportEnd(const QString& command, Session& s, const MotionEnd& end, const Streams& io)
{
    // The cases are tried in order: in position, then a silent controller, then its error state,
    // then the rest, which is a time-out or a stop.
    if (end.inPosition) {
        io.print(QStringLiteral("In position: %1\n").arg(where(s, end.actual)));
        return ExitOk;
    }
    if (!end.answered) {
        // Worth a try: a controller that only lost a reply may still take it.
        StopMotion(s.link());
        return refused(command,
                       QStringLiteral("the controller stopped answering while the carrier moved; a stop was tried, "
                                      "but the carrier's state is unknown"),
                       io);
    }
    if (end.error) {
        // The first line of the fault history is taken as the cause; the faults help lists the
        // most recent fault first.
        const FaultHistoryResult faults = ReadFaultHistory(s.link());
        const QString why = faults.faults.isEmpty() ? QStringLiteral("no fault in its history") : faults.faults.first();
        io.print(QStringLiteral("Error: %1; %2\n").arg(why, where(s, end.actual)));
        return refused(command, QStringLiteral("the controller went into its error state (%1)").arg(why), io);
    }
    // Here the controller answered without error yet is not in position; end.timedOut picks the
    // wording, and the exit is 1 either way.
    io.print(QStringLiteral("Not in position after %1: %2\n")
                 .arg(end.timedOut ? QStringLiteral("the time-out") : QStringLiteral("a stop"), where(s, end.actual)));
    return ExitRefused;
}

// Waits for a motion that was started (or may have been) to end and reports it. A signal or
// the time-out stops the carrier before the command ends.
int finishMotion(const QString& command, Session& s, const MoveResult& start, int waitMs, const MotionGuard& guard,
                 const Streams& io)
{
    // A start that neither went out nor may have gone out moved nothing. A pending signal is given
    // as the reason, since move and home skip the start once the guard holds a signal.
    if (!start.started && !start.mayBeMoving) {
        if (guard.signal())
            return refused(command, QStringLiteral("%1 received: nothing was moved").arg(guard.signalName()), io);
        return refused(command, QStringLiteral("the motion was not started: ") + start.error, io);
    }
    // An unconfirmed start is warned about on the error stream but still waited for, because the
    // carrier may be moving.
    if (start.mayBeMoving)
        io.error(QStringLiteral("kelvanta-cli %1: the start went out but was not confirmed: %2 The carrier may be "
                                "moving; when the start went out %3.\n")
                     .arg(command, start.error, where(s, start.actual)));
    MotionEnd end;
    // A signal that came before the wait skips WaitForMotionEnd entirely. The signal is checked
    // again after the wait, so one that arrived during it also stops the carrier.
    end.cancelled = guard.signal() != 0;
    if (!end.cancelled)
        end = WaitForMotionEnd(s.link(), waitMs);
    if (end.cancelled || guard.signal())
        return stopAndReport(command, QStringLiteral("%1 received").arg(guard.signalName()), s.link(), s.settings,
                             guard.exitCode(), io);
    // A time-out stops the carrier too, but exits 1 rather than the signal's code.
    if (end.timedOut)
        return stopAndReport(command, QStringLiteral("not in position when the time-out passed"), s.link(), s.settings,
                             ExitRefused, io);
    const int code = reportEnd(command, s, end, io);
    // If the start was never confirmed, the exit is 1 even when the carrier ends in position,
    // though reportEnd still prints where it is.
    return start.started ? code : ExitRefused;
}

// Builds a help text in the shape every command here shares: the usage line, the description, the
// --port line, the command's own option lines, and --help last.
QString header(const char* usageLine, const char* what, const char* options)
{
    return QStringLiteral("Usage: kelvanta-cli %1\n\n%2\n\nOptions:\n"
                          "  --port PORT              the controller's port: a device path, or sim\n%3"
                          "  --help                   this help\n")
        .arg(QLatin1String(usageLine), QLatin1String(what), QLatin1String(options));
}

}  // namespace

QString watchHelp()
{
    return header("watch --port PORT [--interval MS] [--count N] [--edition linear|rotary] [--units U]",
                  "Monitors the controller as the Display window does and prints one CSV line per tick:\n"
                  "the time in ms since the start, the commanded and actual position and the position\n"
                  "error in the unit, the brake current in mA, and the inputs and outputs as bit texts\n"
                  "(first character: the highest bit; inputs: 1 open, the enable input first;\n"
                  "outputs: 1 on, Error/Fault and In position before outputs 4 to 1). A header line names\n"
                  "the columns. Seven failed ticks in a row end the command with 1.",
                  "  --interval MS            time between ticks (50 to 60000, default 500)\n"
                  "  --count N                stop after N lines (default: until interrupted)\n"
                  "  --json                   one JSON object a tick instead of CSV\n"
                  "  --edition E              linear (default) or rotary: the controller's kind\n"
                  "  --units U                the distance unit: in (default) or mm; rotary deg (default) or rad\n");
}

QString faultsHelp()
{
    return header("faults --port PORT [--clear --yes]",
                  "Prints the controller's fault history, the most recent fault first, as the Fault History\n"
                  "window lists it. With --clear --yes the history is deleted afterwards (firmware 1.25\n"
                  "or later).",
                  "  --port PORT (again)      several controllers at once; or --ports FILE, one path a line\n"
                  "  --clear                  delete the fault history in the controller (needs --yes)\n"
                  "  --json                   print the history as JSON\n"
                  "  --yes                    confirm --clear\n");
}

QString moveHelp()
{
    return header("move --port PORT --to X [--edition linear|rotary] [--units U] [--timeout S]",
                  "Moves the carrier to the position X (\"P\", checked by reading it back in whole counts,\n"
                  "then \"s\" and \"g\"), waits until it is in position, and says where the carrier is.\n"
                  "A target outside the controller's stroke or software limits is refused (exit 2) before\n"
                  "anything is sent. When the time-out passes, or on SIGINT, SIGTERM or SIGHUP, the carrier\n"
                  "is stopped (\"x\") before the command ends (exit 1, or 128 + the signal's number).\n"
                  "THE ACTUATOR MOVES.",
                  "  --to X                   the target position in the unit\n"
                  "  --edition E              linear (default) or rotary: the controller's kind\n"
                  "  --units U                the distance unit: in (default) or mm; rotary deg (default) or rad\n"
                  "  --timeout S              seconds to wait for the move to end (default 30)\n");
}

QString homeHelp()
{
    return header("home --port PORT --direction forward|reverse|cw|ccw [--edition linear|rotary] [--units U] [--timeout S]",
                  "Homes the carrier: forward toward the brake, reverse away from it (\"s\", \"h1\" or \"h0\",\n"
                  "\"g\"), waits for it to end and says where the carrier is. When the time-out passes, or on\n"
                  "SIGINT, SIGTERM or SIGHUP, the carrier is stopped (\"x\") before the command ends (exit 1,\n"
                  "or 128 + the signal's number). THE ACTUATOR MOVES.",
                  "  --direction D            forward or reverse; a rotary shaft cw (as forward) or ccw\n"
                  "  --edition E              linear (default) or rotary: the controller's kind\n"
                  "  --units U                the distance unit: in (default) or mm; rotary deg (default) or rad\n"
                  "  --timeout S              seconds to wait for homing to end (default 30)\n");
}

QString outputHelp()
{
    return header("output --port PORT N on|off [--edition linear|rotary] [--units U]",
                  "Switches the general output N (1 to 4) on or off, leaving the others as they are (\"n\"\n"
                  "and the mask), then prints the outputs read back and where the carrier is.",
                  "  --edition E              linear (default) or rotary: the controller's kind\n"
                  "  --units U                the distance unit: in (default) or mm; rotary deg (default) or rad\n");
}

int watchCommand(const QStringList& args, const Streams& io)
{
    const QString command = QStringLiteral("watch");
    CommandOptions o;
    if (const auto stop = readOptionsOnly(command, watchHelp(), args,
                                          display({QStringLiteral("--interval"), QStringLiteral("--count")}, {},
                                                  {QStringLiteral("--edition"), QStringLiteral("--units"),
                                                   QStringLiteral("--json")}),
                                          io, o))
        return *stop;
    bool ok = true;
    // A missing --interval falls back to 500; a value that is not a whole number fails toInt and
    // is refused like one out of range.
    const int interval = o.value(QStringLiteral("--interval"), QStringLiteral("500")).toInt(&ok);
    if (!ok || interval < 50 || interval > 60000)
        return usageError(command, QStringLiteral("--interval must be 50 to 60000 ms"), io);
    // --count 0, the default, means no limit: the loop runs until the program is interrupted or
    // seven failed ticks end it.
    const int count = o.value(QStringLiteral("--count"), QStringLiteral("0")).toInt(&ok);
    if (!ok || count < 0)
        return usageError(command, QStringLiteral("--count must be a whole number"), io);

    Session s(command, io);
    if (const auto stop = s.connectWithSettings(o))
        return *stop;
    const QString u = s.settings.DistanceUnit.name;
    // The CSV header is printed only without --json, and it names the distance unit in three
    // columns, for example commanded_mm.
    if (!o.json)
        io.print(QStringLiteral("time_ms,commanded_%1,actual_%1,error_%1,brake_mA,inputs,outputs\n").arg(u));
    QElapsedTimer clock;
    clock.start();
    int lines = 0;
    int failures = 0;
    // These hold the last good readings. Before a tick reads them, they show all inputs open, all
    // outputs off and a brake current of 0.
    QString inputs = QStringLiteral("11111111"), outputs = QStringLiteral("00000000");
    QString brake = QStringLiteral("0");
    // Ticks are timed from the start, not from the previous tick. With a 500 ms interval, tick 3
    // is due at 1500 ms, so at 1420 ms elapsed it sleeps 80 ms. A tick that runs late is followed
    // at once by the next one, with no sleep.
    for (qint64 tick = 0; count == 0 || lines < count; ++tick) {
        const qint64 due = tick * interval;
        if (const qint64 wait = due - clock.elapsed(); wait > 0)
            QThread::msleep(static_cast<unsigned long>(wait));
        // The time printed is when the tick began reading, after any sleep.
        const qint64 at = clock.elapsed();
        const MonitorSample sample = MonitorTick(s.link(), true);
        if (!sample.ok) {
            // A failed tick prints no line and does not count toward --count. Seven in a row end
            // the command with exit 1, and one good tick starts the run again from zero.
            if (++failures >= 7)
                return refused(command,
                               QStringLiteral("Error while updating Input/Output status: ") + sample.error, io);
            continue;
        }
        failures = 0;
        // The I/O and brake parts of a sample may be absent; when one is missing, the previous
        // text is printed again.
        if (sample.io) {
            inputs = Get8Binary(sample.io->inputs);
            outputs = Get8Binary(sample.io->outputs);
        }
        if (sample.brakeReading)
            brake = formatBrakeCurrent(brakeCurrentMilliamps(*sample.brakeReading, s.settings.BoreSize));
        if (o.json) {
            // JSON values are the printed decimals read back as numbers, so they carry the same
            // rounding as the CSV columns.
            const auto shown = [&s](double counts) { return decimals(s.settings, counts).toDouble(); };
            printJsonLine(io, {{QStringLiteral("time"), at},
                               {QStringLiteral("timeUnit"), QStringLiteral("ms")},
                               {QStringLiteral("commanded"), shown(sample.positions.commanded)},
                               {QStringLiteral("actual"), shown(sample.positions.actual)},
                               {QStringLiteral("positionError"), shown(sample.positionError)},
                               {QStringLiteral("distanceUnit"), u},
                               {QStringLiteral("brakeCurrent"), brake.toDouble()},
                               {QStringLiteral("brakeCurrentUnit"), QStringLiteral("mA")},
                               {QStringLiteral("inputs"), inputs},
                               {QStringLiteral("outputs"), outputs}});
            ++lines;
            continue;
        }
        io.print(QStringLiteral("%1,%2,%3,%4,%5,%6,%7\n")
                     .arg(at)
                     .arg(decimals(s.settings, sample.positions.commanded), decimals(s.settings, sample.positions.actual),
                          decimals(s.settings, sample.positionError), brake, inputs, outputs));
        // Each line as it comes, also into a pipe.
        if (auto* file = qobject_cast<QFileDevice*>(&io.out))
            file->flush();
        ++lines;
    }
    return ExitOk;
}

int faultsCommand(const QStringList& args, const Streams& io)
{
    const QString command = QStringLiteral("faults");
    CommandOptions o;
    if (const auto stop = readOptionsOnly(command, faultsHelp(), args,
                                          display({}, {QStringLiteral("--clear"), QStringLiteral("--yes")},
                                                  {QStringLiteral("--json")}),
                                          io, o))
        return *stop;
    const bool clear = o.has(QStringLiteral("--clear"));
    // --clear without --yes is refused before the port is opened, so nothing is read either.
    if (clear && !o.yes)
        return usageError(command, QStringLiteral("--clear deletes the fault history in the controller: add --yes"), io);

    // The Session is made with yes set, so the questions the session asks are answered yes;
    // clearing was already confirmed by --yes.
    Session s(command, io, true);
    if (const auto stop = s.connectWithSettings(o))
        return *stop;
    const FaultHistoryResult r = ReadFaultHistory(s.link());
    // Two failures are told apart: the request not going out, and a reply saying no history is
    // available.
    if (!r.sent)
        return refused(command, r.error, io);
    if (!r.available)
        return refused(command,
                       QStringLiteral("Fault history is either not available, or not supported in this firmware version"),
                       io);
    const auto printJsonFaults = [&](bool cleared) {
        QJsonArray faults;
        for (const QString& line : r.lines)
            faults.append(line);
        printJson(io, {{QStringLiteral("port"), o.port()},
                       {QStringLiteral("faults"), faults},
                       {QStringLiteral("cleared"), cleared}});
    };
    // Without --json each history line is printed as it came. The empty-history note goes to the
    // error stream in both forms, so standard output holds only the history.
    if (!o.json)
        for (const QString& line : r.lines)
            io.print(line + QLatin1Char('\n'));
    if (r.lines.isEmpty())
        io.error(QStringLiteral("The fault history is empty.\n"));
    // Without --clear, the JSON, if asked for, is printed with cleared false and the command ends
    // with 0. With --clear --json on firmware before 1.25, the same JSON is printed first and the
    // refusal below follows, so a JSON reader still gets the history.
    if (!clear || (o.json && !r.supports125)) {
        if (o.json)
            printJsonFaults(false);
        if (!clear)
            return ExitOk;
    }
    if (!r.supports125)
        return refused(command,
                       QStringLiteral("The firmware version of your controller doesn't support this function. This "
                                      "function is only supported since version 1.25."),
                       io);
    // With --json the result is printed whether the clear worked or not, with cleared saying
    // which; a failed clear then exits 1 with the link's error text.
    const bool cleared = ClearFaultHistory(s.link());
    if (o.json)
        printJsonFaults(cleared);
    if (!cleared)
        return refused(command, s.link().CommErrorText, io);
    io.error(QStringLiteral("The fault history has been deleted.\n"));
    return ExitOk;
}

int moveCommand(const QStringList& args, const Streams& io)
{
    const QString command = QStringLiteral("move");
    CommandOptions o;
    if (const auto stop = readOptionsOnly(command, moveHelp(), args, display({QStringLiteral("--to")}, {},
                                          {QStringLiteral("--edition"), QStringLiteral("--units"), QStringLiteral("--timeout")}),
                                          io, o))
        return *stop;
    bool ok = false;
    const double to = o.value(QStringLiteral("--to")).toDouble(&ok);
    if (!ok)
        return usageError(command, QStringLiteral("--to X, the target position as a number, is required"), io);
    Session s(command, io);
    if (const auto stop = s.connectWithSettings(o))
        return *stop;
    // The stroke and limits are read first because the target is checked against them below.
    if (const auto stop = s.readStrokeAndLimits())
        return *stop;
    // A target that cannot be turned into counts gives nothing and gets its own message. Otherwise
    // motionTargetProblem checks the counts against the stroke and limits, and an empty answer
    // lets the move go ahead.
    const auto target = moveTargetCounts(to, s.settings);
    const QString problem = target ? motionTargetProblem(*target, s.settings)
                                   : QStringLiteral("the target %1 lies outside the controller's range").arg(to);
    if (!problem.isEmpty())
        return usageError(command, problem, io);
    // The guard is set up before the start, so if a signal has already arrived, StartMove is never
    // called and m stays default-constructed.
    MotionGuard guard(s.link());
    MoveResult m;
    if (!guard.signal())
        m = StartMove(s.link(), *target);
    // timeoutMs, 30000 unless --timeout was given, bounds the wait for the motion to end.
    return finishMotion(command, s, m, o.timeoutMs, guard, io);
}

int homeCommand(const QStringList& args, const Streams& io)
{
    const QString command = QStringLiteral("home");
    CommandOptions o;
    if (const auto stop = readOptionsOnly(command, homeHelp(), args, display({QStringLiteral("--direction")}, {},
                                          {QStringLiteral("--edition"), QStringLiteral("--units"), QStringLiteral("--timeout")}),
                                          io, o))
        return *stop;
    const QString direction = o.value(QStringLiteral("--direction"));
    // A shaft turns clockwise where a carrier moves forward (h1).
    const bool forward = direction == QLatin1String("forward") || direction == QLatin1String("cw");
    // Anything but the four words, including a missing --direction, is refused. forward and cw
    // send 1, reverse and ccw send 0.
    if (!forward && direction != QLatin1String("reverse") && direction != QLatin1String("ccw"))
        return usageError(command, QStringLiteral("--direction must be forward or reverse (rotary: cw or ccw)"), io);
    Session s(command, io);
    if (const auto stop = s.connectWithSettings(o))
        return *stop;
    MotionGuard guard(s.link());
    MoveResult m;
    if (!guard.signal())
        m = StartHoming(s.link(), forward ? 1 : 0);
    return finishMotion(command, s, m, o.timeoutMs, guard, io);
}

int outputCommand(const QStringList& args, const Streams& io)
{
    const QString command = QStringLiteral("output");
    CommandOptions o;
    // output uses readOptions rather than readOptionsOnly because it takes two plain words, N and
    // on or off, which are left in rest.
    if (const auto stop = readOptions(command, outputHelp(), args, display({}), io, o))
        return *stop;
    if (o.rest.size() != 2)
        return usageError(command, QStringLiteral("give the output number N (1 to 4) and on or off"), io);
    bool ok = false;
    // N must read as a whole number from 1 to 4; on and off are matched without regard to case, so
    // ON works.
    const int n = o.rest[0].toInt(&ok);
    const QString state = o.rest[1].toLower();
    if (!ok || n < 1 || n > 4)
        return usageError(command, QStringLiteral("the output number must be 1 to 4, not \"%1\"").arg(o.rest[0]), io);
    if (state != QLatin1String("on") && state != QLatin1String("off"))
        return usageError(command, QStringLiteral("say on or off, not \"%1\"").arg(o.rest[1]), io);
    Session s(command, io);
    if (const auto stop = s.connectWithSettings(o))
        return *stop;
    Link& link = s.link();
    // The current outputs are read first so that the new mask changes only output N.
    const MonitorSample before = MonitorTick(link, true);
    if (!before.io)
        return refused(command, QStringLiteral("the outputs could not be read: ") + before.error, io);
    // Only the low four bits, the general outputs, are kept. With outputs 4 to 1 at 0101, turning
    // 2 on gives 0111 and turning 3 off gives 0001.
    quint8 mask = before.io->outputs & 0x0F;
    const quint8 bit = quint8(1 << (n - 1));
    mask = state == QLatin1String("on") ? (mask | bit) : (mask & ~bit);
    // Sending and the reply are checked separately. A failed write means the command did not go
    // out, while a missing reply after it leaves the switch unknown, which mayHave tells the user.
    if (!link.WriteCommand(QStringLiteral("n") + outputMaskText(mask)))
        return refused(command, link.CommErrorText, io);
    // Once the command went out, only reading the outputs back tells whether it was obeyed.
    const QString mayHave = QStringLiteral(" Output %1 may have switched %2 all the same: watch shows the outputs.")
                                .arg(n)
                                .arg(state);
    if (!link.ReceiveResponse())
        return refused(command, link.CommErrorText + mayHave, io);
    // A fresh tick reads the outputs back; only that read-back confirms the switch, and a mismatch
    // exits 1.
    const MonitorSample after = MonitorTick(link, true);
    if (!after.io)
        return refused(command,
                       QStringLiteral("the outputs could not be read back (%1).")
                               .arg(after.error.isEmpty() ? QStringLiteral("no readable answer") : after.error) +
                           mayHave,
                       io);
    if (after.io->outputOn(n - 1) != (state == QLatin1String("on")))
        return refused(command, QStringLiteral("output %1 did not switch %2").arg(n).arg(state), io);
    // The position is shown only when the read-back tick succeeded as a whole; otherwise carrierAt
    // gets no position.
    io.print(QStringLiteral("Output %1 is %2 (outputs 4-1: %3); %4\n")
                 .arg(n)
                 .arg(state, Get4Binary(after.io->outputs & 0x0F),
                      where(s, after.ok ? std::optional<qint32>(after.positions.actual) : std::nullopt)));
    return ExitOk;
}

}  // namespace kelvanta::cli
