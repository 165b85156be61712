#include "link/programtransfer.h"

#include "link/statuspoll.h"

namespace kelvanta {

namespace {
constexpr int AfterLoadPauseMs = 500;
constexpr double ListingTimeoutSeconds = 4.0;

// Characters at 19200 baud, 10 bits each (start, 8 data, stop), rounded up to whole ms.
qint64 wireTimeMs(qint64 characters) { return (characters * 10 * 1000 + 19199) / 19200; }

bool isDemo(int location) { return location >= 10 && location <= 12; }
bool isStored(int location) { return location >= 0 && location <= 9; }
}  // namespace

const QString NotConnectedText =
    QStringLiteral("The controller is not connected (OFFLINE). Choose its port in the Setup window, or use Auto Find.");

QString downloadFrame(const QString& source)
{
    return QStringLiteral("L\r") + source + QChar(3);
}

bool DownloadProgram(Link& link, const QString& source, int location)
{
    Prompter& prompter = link.prompter();
    if (source.isEmpty()) {
        prompter.status(
            QStringLiteral("Program could not be downloaded. Use the Check Syntax function to identify the problem."),
            StatusKind::Error);
        return false;
    }
    if (!isStored(location) && !isDemo(location) && location != RamLocation) {
        link.CommErrorText = QStringLiteral("There is no program location %1.").arg(location);
        link.ReportCommandFailure();
        link.setStatusPoll(true);
        return false;
    }
    const QString frame = downloadFrame(source);
    const qint64 started = link.clock().nowMs();
    if (!link.SendCommand(frame)) {
        link.ReportCommandFailure();
        link.setStatusPoll(true);
        return false;
    }
    // The pause counts from when the last character is on the line, not from when the port
    // took the text: a long program is still on its way for a while, and its answer must not
    // arrive after the input has been emptied, where it would pass for the store command's.
    // The input is emptied during the pause, so the pause is all it costs.
    const qint64 stillOnLine = wireTimeMs(frame.size() + 1) - (link.clock().nowMs() - started);
    link.EmptyInputBuffer(static_cast<int>(qMax<qint64>(0, stillOnLine)) + AfterLoadPauseMs);

    QString message;
    if (location == RamLocation) {
        message = QStringLiteral("Program has been successfully downloaded to controller RAM.");
    } else {
        const bool demo = isDemo(location);
        const int n = demo ? location - 10 : location;
        const QString store = (demo ? QStringLiteral("C") : QStringLiteral("J")) + QString::number(n);
        // The program is only stored once the controller has acknowledged the store command.
        if (!link.SendCommand(store) || !link.ReceiveResponse()) {
            link.ReportCommandFailure();
            link.setStatusPoll(true);
            return false;
        }
        message = demo ? QStringLiteral("Program has been successfully downloaded to controller location Demo Program ")
                       : QStringLiteral("Program has been successfully downloaded to controller location Program ");
        message += QString::number(n);
    }
    prompter.status(message, StatusKind::Info);
    link.setStatusPoll(true);
    return true;
}

UploadedProgram UploadProgram(Link& link, int location)
{
    UploadedProgram out;
    bool sent = false;
    if (location == RamLocation) {
        sent = link.SendCommand(QStringLiteral("l"));
        out.title = QStringLiteral("Program in controller RAM");
    } else if (isDemo(location) || isStored(location)) {
        const bool demo = isDemo(location);
        const int n = demo ? location - 10 : location;
        sent = link.SendCommand((demo ? QStringLiteral("c") : QStringLiteral("j")) + QString::number(n));
        if (sent) {
            link.ReceiveResponse();
            sent = link.SendCommand(QStringLiteral("l"));
        }
        out.title = (demo ? QStringLiteral("Uploaded Demo Program #") : QStringLiteral("Uploaded Program #"))
                    + QString::number(n);
    } else {
        link.CommErrorText = QStringLiteral("There is no program location %1.").arg(location);
    }
    if (sent) {
        out.text = link.ReadListing(ListingTimeoutSeconds);
        // No listing at all is a failed upload, not an empty program.
        out.ok = !out.text.isEmpty();
        if (!out.ok)
            link.CommErrorText = QStringLiteral("The controller did not send a complete program listing.");
    }
    if (!out.ok)
        link.ReportCommandFailure();
    link.setStatusPoll(true);
    return out;
}

bool RunProgram(Link& link, int location)
{
    if (location == NoLocation || !link.PortConnected)
        return false;
    // Each command is sent whatever became of the one before, as the controller expects the
    // whole sequence; the run only counts as started when every one was acknowledged.
    bool ok = link.WriteCommand(QStringLiteral("s")) && link.ReceiveResponse();
    if (location != RamLocation)
        ok = link.WriteCommand(QStringLiteral("j") + QString::number(location)) && link.ReceiveResponse() && ok;
    ok = link.WriteCommand(QStringLiteral("r")) && link.ReceiveResponse() && ok;
    return ok;
}

bool StopProgram(Link& link)
{
    bool ok = link.WriteCommand(QStringLiteral("q"));
    link.ReceiveResponse();
    ok = link.WriteCommand(QStringLiteral("X")) && ok;
    link.ReceiveResponse();
    return ok;
}

bool IsProgramRunning(Link& link)
{
    if (!link.WriteCommand(QStringLiteral("dR")))
        return false;
    return statusWordBit(link.ReadReply(), 3);
}

int DownloadCommand(Link& link, const DownloadSteps& steps)
{
    if (!link.PortConnected) {
        link.CommErrorText = NotConnectedText;
        link.ReportCommandFailure();
        return NoLocation;
    }
    link.setStatusPoll(false);
    if (IsProgramRunning(link))
        link.SendCommand(QStringLiteral("x"));
    if (!steps.checkSyntax || !steps.checkSyntax()) {
        link.prompter().status(QStringLiteral("The program you are trying to download has errors."),
                               StatusKind::Exclamation);
        link.setStatusPoll(true);
        return NoLocation;
    }
    const int location = steps.chooseLocation ? steps.chooseLocation() : NoLocation;
    if (location == NoLocation) {
        link.setStatusPoll(true);
        return NoLocation;
    }
    const QString source = steps.sourceCode ? steps.sourceCode() : QString();
    return DownloadProgram(link, source, location) ? location : NoLocation;
}

UploadedProgram UploadCommand(Link& link, const UploadSteps& steps)
{
    link.setStatusPoll(false);
    UploadedProgram out;
    if (!link.PortConnected) {
        link.CommErrorText = NotConnectedText;
        link.ReportCommandFailure();
    } else {
        StopProgram(link);
        const int location = steps.chooseLocation ? steps.chooseLocation() : NoLocation;
        if (location != NoLocation)
            out = UploadProgram(link, location);
    }
    link.setStatusPoll(true);
    return out;
}

int RunCommand(Link& link, const RunSteps& steps)
{
    int location = NoLocation;
    bool downloadFirst = false;
    if (!steps.sourceUpToDate)
        downloadFirst = link.prompter().message(QStringLiteral("Do you want to download the current program first"),
                                                Icon::Question, Buttons::YesNo) == Answer::Yes;
    if (downloadFirst)
        location = steps.download ? steps.download() : NoLocation;
    else
        location = steps.chooseLocation ? steps.chooseLocation() : NoLocation;
    if (location == NoLocation || !link.PortConnected)
        return NoLocation;
    return RunProgram(link, location) ? location : NoLocation;
}

bool StopCommand(Link& link)
{
    if (StopProgram(link))
        return true;
    link.prompter().message(QStringLiteral("The program could not be stopped. You can try to reset the controller power."),
                            Icon::Critical);
    return false;
}

}  // namespace kelvanta
