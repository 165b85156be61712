#include "daq/capture.h"

#include "link/encodings.h"
#include "link/link.h"
#include "link/motion.h"
#include "link/programtransfer.h"

#include <cmath>

namespace kelvanta::daq {

QString checkCaptureFields(const QString& positionText, const QString& speedText)
{
    bool ok = false;
    if (positionText.trimmed().isEmpty())
        return QStringLiteral("Please, enter a value for Absolute Position.");
    const double position = positionText.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(position))  // "nan" and "inf" read as numbers too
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

namespace {

PhaseResult failed(const QString& message)
{
    PhaseResult r;
    r.message = message;
    return r;
}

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

    // Speed.
    link.ReceiveResponse();
    link.WriteCommand(QStringLiteral("V") + GetHex(request.speedCounts));
    link.ReceiveResponse();
    link.ReceiveResponse();

    // Arm.
    link.WriteCommand(armCommand(request.type));
    link.ReceiveResponse();
    link.clock().sleepMs(100);
    link.WriteCommand(QStringLiteral("dr"));
    const QString armed = link.ReadReply();
    if (armed.mid(6, 1) != QString(typeDigit(request.type)))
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
    for (;;) {
        link.clock().processEvents();
        bool halted = false;
        for (int slice = 0; slice < 10 && !halted; ++slice) {
            if (stopped())
                halted = true;
            else
                link.clock().sleepMs(50);
        }
        if (halted || stopped()) {
            halt();
            break;
        }
        link.WriteCommand(QStringLiteral("dr"));
        const QString reply = link.ReadReply();
        if (!reply.isEmpty())
            lastAnswer = link.clock().nowMs();
        else if (link.clock().nowMs() - lastAnswer > silentLimitMs) {
            halt();
            r.ok = false;
            r.message = QStringLiteral("The controller stopped answering during the recorded move.");
            break;
        }
        if (!reply.isEmpty() && reply.right(4) != code && IsInPosition(link))
            break;
    }
    link.clock().sleepMs(500);
    link.CancelRequested = false;
    return r;
}

QString fetchSamples(Link& link, int type, std::atomic<std::atomic<qint64>*>* received)
{
    if (received)
        received->store(&link.ReceivedLength);
    link.ReceivedLength = 0;
    link.clock().sleepMs(1000);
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
