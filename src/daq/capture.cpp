#include "daq/capture.h"

#include "display/manualmotion.h"
#include "link/encodings.h"
#include "link/link.h"
#include "link/motion.h"
#include "link/programtransfer.h"
#include "link/statuspoll.h"
#include "setup/motionspan.h"
#include "setup/settings.h"

#include <cmath>
#include <limits>

namespace kelvanta::daq {

QString checkCaptureFields(const QString& positionText, const QString& speedText)
{
    bool ok = false;
    if (positionText.trimmed().isEmpty())
        return QStringLiteral("Please, enter a value for Absolute Position.");
    const double position = positionText.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(position))
        return QStringLiteral("Please, enter a value for Absolute Position.");
    if (speedText.trimmed().isEmpty())
        return QStringLiteral("Please, enter a value for Speed.");
    const double speed = speedText.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(speed))
        return QStringLiteral("Please, enter a value for Speed.");
    // A move at speed 0 would never end: the recording waits for it forever.
    if (speed <= 0)
        return QStringLiteral("Please, enter a positive value for Speed.");
    return QString();
}

QString checkCaptureRequest(const CaptureRequest& request, const Settings& s)
{
    if (const QString problem = motionTargetProblem(request.positionCounts, s); !problem.isEmpty())
        return problem;
    const double speed = GetInteger(request.speedCounts);
    if (!std::isfinite(request.speedCounts) || speed < 1 || speed > std::numeric_limits<qint32>::max())
        return QStringLiteral("The speed %1 %2 cannot be sent: it comes to %3 counts per second, and the controller "
                              "takes 1 to %4.")
            .arg(QString::number(s.countsToShownSpeed(request.speedCounts), 'g', 6), s.SpeedUnit.name,
                 QString::number(request.speedCounts, 'g', 6))
            .arg(std::numeric_limits<qint32>::max());
    return QString();
}

namespace {

// How often the controller is asked while the sequence waits on it: the recording's state
// ("dr") and the in-position output.
constexpr int PollMs = 100;
// How long the controller is given to arm the recording.
constexpr int ArmLimitMs = 1000;
// How long a recording may still run after the move has been stopped, and before the dump.
constexpr int StopTailLimitMs = 500;
constexpr int DumpLimitMs = 1000;

PhaseResult failed(const QString& message)
{
    PhaseResult r;
    r.message = message;
    return r;
}

// Waits until the next poll is due, PollMs after `since`, returning early (true) when `stopped`
// says so.
template<typename Stopped>
bool waitForNextPoll(Link& link, qint64 since, const Stopped& stopped)
{
    for (;;) {
        if (stopped())
            return true;
        const qint64 left = since + PollMs - link.clock().nowMs();
        if (left <= 0)
            return false;
        link.clock().sleepMs(static_cast<int>(qMin<qint64>(left, 50)));
    }
}

// Asks "dr" until `done` accepts its reply, every PollMs, at most `limitMs` (or until the
// cancel flag is set); the last reply read.
template<typename Done>
QString pollRecordingState(Link& link, int limitMs, const Done& done)
{
    const qint64 start = link.clock().nowMs();
    const auto cancelled = [&link] { return link.CancelRequested.load(); };
    for (;;) {
        const qint64 asked = link.clock().nowMs();
        link.WriteCommand(QStringLiteral("dr"));
        const QString reply = link.ReadReply();
        if (done(reply) || link.clock().nowMs() - start >= limitMs)
            return reply;
        if (waitForNextPoll(link, asked, cancelled))
            return reply;
    }
}

// The recording is over: "dr" answers without the armed code.
bool recordingOver(const QString& reply, const QString& code) { return !reply.isEmpty() && reply.right(4) != code; }

}  // namespace

PhaseResult armCapture(Link& link, const CaptureRequest& request)
{
    if (!link.PortConnected) {
        link.ReportCommandFailure();
        PhaseResult r;
        r.reported = true;
        return r;
    }
    const std::optional<bool> running = ReadProgramRunning(link);
    if (!running)
        return failed(QStringLiteral("The controller did not say whether a program is running: %1")
                          .arg(link.CommErrorText));
    if (*running)
        return failed(QStringLiteral("A program is running in the controller. Stop it before recording a move."));
    if (!isDataType(request.type))
        return failed(QStringLiteral("Invalid data type"));
    // A controller in its error state moves nothing: the recording would hold only zeros.
    if (link.WriteCommand(QStringLiteral("dR"))) {
        const QString dR = link.ReadReply();
        if (dR.startsWith(QLatin1String("SR=")) && (statusWord(dR) & (1 << 9))) {
            const FaultHistoryResult faults = ReadFaultHistory(link);
            const QString fault = faults.faults.isEmpty() ? QStringLiteral("no fault in its history") : faults.faults.first();
            return failed(QStringLiteral("The controller is in its error state (%1): nothing was recorded. Reset the "
                                         "controller in the Display window before recording a move.")
                              .arg(fault));
        }
    }

    // Speed. A late answer to an earlier command is discarded before it, and a late second
    // answer after it; the emptying waits only while something may still be on its way.
    link.EmptyInputBuffer();
    link.WriteCommand(QStringLiteral("V") + GetHex(request.speedCounts));
    link.ReceiveResponse();
    link.EmptyInputBuffer();

    // Arm, and ask until the controller says it is armed.
    link.WriteCommand(armCommand(request.type));
    link.ReceiveResponse();
    const QString digit(typeDigit(request.type));
    const QString armed =
        pollRecordingState(link, ArmLimitMs, [&digit](const QString& reply) { return reply.mid(6, 1) == digit; });
    if (armed.mid(6, 1) != digit)
        return failed(QStringLiteral("Unable to set DAQ flag"));

    // Period.
    link.WriteCommand(QStringLiteral("S") + QString::number(request.exponent));
    link.ReceiveResponse();
    link.WriteCommand(QStringLiteral("dq"));
    const QString period = link.ReadReply();
    if (period.size() < 7 || int(GetDec(period.mid(3, 4))) != (1 << request.exponent))
        return failed(QStringLiteral("Unable to set Sampling rate"));

    // The ramp times the move will use.
    link.WriteCommand(QStringLiteral("t"));
    const QString times = link.ReadReply();
    double accel = 0;
    double decel = 0;
    if (times.size() == 47) {
        accel = GetDec(times.mid(3, 4));
        decel = GetDec(times.mid(23, 4));
    } else {
        link.WriteCommand(QStringLiteral("ta"));
        accel = GetDec(link.ReadReply().mid(3));
        link.WriteCommand(QStringLiteral("td"));
        decel = GetDec(link.ReadReply().mid(3));
    }
    if (accel <= 0)
        return failed(QStringLiteral("The default acceleration time has to be greater than zero. You can change the "
                                     "default value on the Setup module, and then download the new settings to the "
                                     "controller"));
    if (decel <= 0)
        return failed(QStringLiteral("The default deceleration time has to be greater than zero. You can change the "
                                     "default value on the Setup module, and then download the new settings to the "
                                     "controller"));
    PhaseResult r;
    r.ok = true;
    return r;
}

PhaseResult moveAndRecord(Link& link, const CaptureRequest& request, const std::atomic<bool>* stop, int silentLimitMs)
{
    const auto stopped = [&] { return link.CancelRequested.load() || (stop && stop->load()); };
    PhaseResult r;
    r.ok = true;
    link.CancelRequested = false;
    if (stop && stop->load())
        return r;  // stopped before the move began: nothing is started

    link.WriteCommand(QStringLiteral("P") + GetHex(request.positionCounts));
    link.ReceiveResponse();
    link.WriteCommand(QStringLiteral("s"));
    link.ReceiveResponse();
    link.WriteCommand(QStringLiteral("g"));
    link.ReceiveResponse();

    const QString code = armedCode(request.type);
    qint64 lastAnswer = link.clock().nowMs();
    // A stop halts the actuator at once, from here, ahead of anything else.
    const auto halt = [&link] {
        link.WriteCommand(QStringLiteral("X"));
        link.ReceiveResponse();
    };
    // Asked every PollMs: the recording's state and, once it is over, the in-position output.
    qint64 asked = link.clock().nowMs();
    bool wasStopped = false;
    for (;;) {
        link.clock().processEvents();
        if (waitForNextPoll(link, asked, stopped) || stopped()) {
            halt();
            wasStopped = true;
            break;
        }
        asked = link.clock().nowMs();
        link.WriteCommand(QStringLiteral("dr"));
        const QString reply = link.ReadReply();
        if (!reply.isEmpty())
            lastAnswer = link.clock().nowMs();
        else if (!link.PortConnected || link.clock().nowMs() - lastAnswer > silentLimitMs) {
            halt();
            r.ok = false;
            r.message = QStringLiteral("The controller stopped answering during the recorded move. A stop was "
                                       "tried, but the carrier's state is unknown.");
            break;
        }
        if (recordingOver(reply, code) && IsInPosition(link))
            break;
    }
    // A stopped move still records its tail: its end is asked for rather than waited out.
    if (wasStopped) {
        link.CancelRequested = false;
        pollRecordingState(link, StopTailLimitMs, [&code](const QString& reply) { return recordingOver(reply, code); });
    }
    link.CancelRequested = false;
    return r;
}

QString fetchSamples(Link& link, int type, std::atomic<std::atomic<qint64>*>* received)
{
    if (received)
        received->store(&link.ReceivedLength);
    link.ReceivedLength = 0;
    // The dump waits for the recording to be over, which the controller says at once after
    // a move that ended in position.
    if (!link.CancelRequested) {
        const QString code = armedCode(type);
        pollRecordingState(link, DumpLimitMs, [&code](const QString& reply) { return recordingOver(reply, code); });
    }
    QByteArray text;
    if (!link.CancelRequested && link.SendCommand(dumpCommand(type)))
        text = link.ReceiveLongData();
    if (link.CancelRequested) {
        link.CancelRequested = false;
        link.WriteCommand(QStringLiteral("x"));
        link.EmptyInputBuffer();
        return QString::fromLatin1(text);  // stopped by the user: what came is kept
    }
    // The dump ends with the prompt after the controller's banner. One that stops short of it
    // (the controller went away, or the transfer's time limit ran out) is no recording: a part
    // of one would pass for a shorter move.
    if (!text.isEmpty() && !text.contains('>')) {
        link.CommErrorText = QStringLiteral("The recorded data stopped after %1 characters, before its end: nothing "
                                            "was kept.")
                                 .arg(text.size());
        return QString();
    }
    return QString::fromLatin1(text);
}

PhaseResult decodeSamples(QString text, Capture& capture)
{
    PhaseResult r;
    QVector<double> table;
    int digits = 0;
    switch (PutValuesInArray(text, table, &digits)) {
    case DecodeResult::Ok:
        capture.samples = std::move(table);
        capture.sampleDigits = digits;
        r.ok = true;
        break;
    case DecodeResult::BadWidth:
        r.message = QStringLiteral("An error occurred in the data acquisition module:");
        break;
    case DecodeResult::Overflow:
        r.message = overflowMessage();
        break;
    }
    return r;
}

}  // namespace kelvanta::daq
