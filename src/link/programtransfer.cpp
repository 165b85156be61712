#include "link/programtransfer.h"

#include "link/statusword.h"
#include "link/storedprograms.h"

namespace kelvanta {

namespace {
constexpr int AfterLoadPauseMs = 500;
constexpr int LoadAckMs = 1000;
constexpr double ListingTimeoutSeconds = 4.0;

// Characters at 19200 baud, 10 bits each (start, 8 data, stop), rounded up to whole ms.
qint64 wireTimeMs(qint64 characters) { return (characters * 10 * 1000 + 19199) / 19200; }

bool isDemo(int location) { return location >= 10 && location <= 12; }
bool isStored(int location) { return location >= 0 && location <= 9; }

// How a location is named in messages: "Program 3", "Demo Program 1".
QString locationText(int location)
{
    if (isDemo(location))
        return QStringLiteral("Demo Program %1").arg(location - 10);
    return QStringLiteral("Program %1").arg(location);
}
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
    // The controller acknowledges the load once the last character has arrived, so the wait
    // counts from when the last character is on the line, not from when the port took the
    // text. A load that is not acknowledged did not happen: the controller may have gone in
    // the middle of it.
    const qint64 pause = qMax<qint64>(0, wireTimeMs(frame.size() + 1) - (link.clock().nowMs() - started)) +
                         AfterLoadPauseMs;
    const qint64 waitFrom = link.clock().nowMs();
    if (!link.ReceiveResponse(static_cast<int>(pause) + LoadAckMs)) {
        // The text went out whole: only the acknowledgement is missing, and the RAM may hold
        // the new program all the same (a stored location is not touched: its store command
        // is never sent).
        if (location == RamLocation)
            link.CommErrorText += QStringLiteral(" The program may have been loaded into the controller's RAM all the "
                                                 "same: upload the program in RAM to see what it holds.");
        link.ReportCommandFailure();
        link.setStatusPoll(true);
        return false;
    }
    // The controller is given its pause after the load whatever the acknowledgement's speed;
    // the input is emptied during the rest of it, so the pause is all it costs.
    const qint64 rest = pause - (link.clock().nowMs() - waitFrom);
    link.EmptyInputBuffer(static_cast<int>(qMax<qint64>(0, rest)));

    QString message;
    if (location == RamLocation) {
        message = QStringLiteral("Program has been successfully downloaded to controller RAM.");
    } else {
        const bool demo = isDemo(location);
        const int n = demo ? location - 10 : location;
        const QString store = (demo ? QStringLiteral("C") : QStringLiteral("J")) + QString::number(n);
        // The program is only stored once the controller has acknowledged the store command
        // with its prompt alone; a text before it ("EEPROM error") says the store failed.
        const bool sent = link.SendCommand(store);
        if (!sent || !link.ReceiveAcknowledgement()) {
            knowStoredProgram(location, {});  // what the location holds is no longer known
            // Stored or not is unknown when the store command went out and no answer came;
            // an answer that reports a failure ("EEPROM error") is a plain failure.
            if (sent && !link.AcknowledgementCame())
                link.CommErrorText += QStringLiteral(" The program may have been stored all the same: upload %1 to see "
                                                     "what the location holds.")
                                          .arg(locationText(location));
            link.ReportCommandFailure();
            link.setStatusPoll(true);
            return false;
        }
        message = demo ? QStringLiteral("Program has been successfully downloaded to controller location Demo Program ")
                       : QStringLiteral("Program has been successfully downloaded to controller location Program ");
        message += QString::number(n);
        knowStoredProgram(location, source);
    }
    prompter.status(message, StatusKind::Info);
    link.setStatusPoll(true);
    return true;
}

bool isCompleteListing(const QByteArray& raw)
{
    // "...", the closing line "EN" (with or without its argument), a carriage return, a line
    // feed and the prompt. The start-up banner ends with the prompt as well, but not with "EN".
    static const QByteArray end = QByteArrayLiteral("\r\n>");
    if (!raw.endsWith(end))
        return false;
    const QByteArray body = raw.left(raw.size() - end.size());
    const qsizetype lineStart = qMax(body.lastIndexOf('\n'), body.lastIndexOf('\r')) + 1;
    if (!body.mid(lineStart).startsWith("EN"))
        return false;
    // No program line starts with the product name; the banner's first line does.
    for (const QByteArray& line : body.split('\n'))
        if (line.trimmed().startsWith("Kelvanta"))
            return false;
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
        // Without the acknowledgement the location may not have been loaded, and the listing
        // would be of whatever the RAM held.
        sent = link.SendCommand((demo ? QStringLiteral("c") : QStringLiteral("j")) + QString::number(n)) &&
               link.ReceiveResponse() && link.SendCommand(QStringLiteral("l"));
        out.title = (demo ? QStringLiteral("Uploaded Demo Program #") : QStringLiteral("Uploaded Program #"))
                    + QString::number(n);
    } else {
        link.CommErrorText = QStringLiteral("There is no program location %1.").arg(location);
    }
    if (sent) {
        out.text = link.ReadListing(ListingTimeoutSeconds);
        // Only a whole listing is a program: one cut short, or one with something else in
        // it, would pass for a shorter program.
        out.ok = isCompleteListing(link.LastRawReply) && !out.text.isEmpty();
        if (!out.ok) {
            link.CommErrorText = out.text.trimmed() == QLatin1String("Prg running")
                                     ? QStringLiteral("The controller is busy executing a program. You need to stop "
                                                      "the program in order to upload a program.")
                                     : QStringLiteral("The controller did not send a complete program listing.");
            out.text.clear();
        }
    }
    if (out.ok)
        knowStoredProgram(location, out.text);
    if (!out.ok)
        link.ReportCommandFailure();
    link.setStatusPoll(true);
    return out;
}

namespace {

// A sequence of commands that goes on after a failure: the first failure's reason is the one
// kept, since every later write starts with a clean CommErrorText.
class Sequence {
public:
    explicit Sequence(Link& link) : m_link(link) {}
    // One command and its acknowledgement. A command that was written may have been carried
    // out even when its acknowledgement did not come.
    bool command(const QString& text)
    {
        m_lastWritten = m_link.WriteCommand(text);
        if (!m_lastWritten)
            return step(false);
        m_written = true;
        return step(m_link.ReceiveResponse());
    }
    bool step(bool ok)
    {
        if (!ok && m_firstFailure.isEmpty()) {
            m_firstFailure = m_link.CommErrorText;
            if (m_firstFailure.isEmpty())
                m_firstFailure = QStringLiteral("A command to the controller failed.");
        }
        return ok;
    }
    // Whether any command, or the last one, went out.
    bool anyWritten() const { return m_written; }
    bool lastWritten() const { return m_lastWritten; }
    // True when every step went well; otherwise CommErrorText tells the first failure, and
    // `mayHaveActed` is added when `acted` says the command that acts reached the controller
    // (what happened then is unknown, and the text says how to find out).
    bool finish(bool acted, const QString& mayHaveActed)
    {
        if (m_firstFailure.isEmpty())
            return true;
        m_link.CommErrorText = m_firstFailure;
        if (acted)
            m_link.CommErrorText += QLatin1Char(' ') + mayHaveActed;
        return false;
    }

private:
    Link& m_link;
    QString m_firstFailure;
    bool m_written = false;
    bool m_lastWritten = false;
};

}  // namespace

bool RunProgram(Link& link, int location)
{
    if (location == NoLocation || !link.PortConnected)
        return false;
    // Each command is sent whatever became of the one before, as the controller expects the
    // whole sequence; the run only counts as started when every one was acknowledged.
    Sequence run(link);
    run.command(QStringLiteral("s"));
    if (location != RamLocation)
        run.command(QStringLiteral("j") + QString::number(location));
    run.command(QStringLiteral("r"));
    return run.finish(run.lastWritten(), QStringLiteral("The program may have started all the same: the controller's run state "
                                      "(status) shows whether it runs."));
}

bool StopProgram(Link& link)
{
    // Stopped only when both commands were acknowledged: a reply that never came is no stop.
    Sequence stop(link);
    stop.command(QStringLiteral("q"));
    stop.command(QStringLiteral("X"));
    return stop.finish(stop.anyWritten(), QStringLiteral("The program may have stopped all the same: the controller's run state "
                                      "(status) shows whether it still runs."));
}

std::optional<bool> ReadProgramRunning(Link& link)
{
    if (!link.WriteCommand(QStringLiteral("dR")))
        return std::nullopt;
    const QString reply = link.ReadReply();
    if (!isStatusWordReply(reply)) {
        if (link.CommErrorText.isEmpty())
            link.CommErrorText = QStringLiteral("The controller's status word could not be read.");
        return std::nullopt;
    }
    return statusWordBit(reply, 3);
}

bool IsProgramRunning(Link& link) { return ReadProgramRunning(link).value_or(false); }

int DownloadCommand(Link& link, const DownloadSteps& steps)
{
    if (!link.PortConnected) {
        link.CommErrorText = NotConnectedText;
        link.ReportCommandFailure();
        return NoLocation;
    }
    link.setStatusPoll(false);
    // A program that may be running (its state could not be read) is stopped as well.
    // Its prompt is awaited, so that it cannot pass for the acknowledgement of the load.
    if (ReadProgramRunning(link).value_or(true) && link.SendCommand(QStringLiteral("x")))
        link.ReceiveResponse();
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
