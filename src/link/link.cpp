/*
 * Carries commands and replies between the program and one port of the PortList, whose entry is
 * held in m_openEntry. The write paths (WriteCommand, SendCommand) send text as Latin-1 plus a
 * carriage return. The read paths (ReadReply, ReadListing, ReceiveResponse,
 * ReceiveAcknowledgement, ReceiveLongData) collect what comes back and update m_line. A failing
 * step records a sentence in CommErrorText through fail; the readers add their own message only
 * when none was set, so the earliest cause is the one ReportCommandFailure shows. State changes
 * reach the user interface only through the hooks.
 */
#include "link/link.h"
#include "link/storedprograms.h"

#include "link/reply.h"

namespace kelvanta {

namespace {
// Limits in force: at most 10 restart banners per read, a 1000 ms acknowledgement default, 150 s
// overall for long data in 20 ms passes, and writes in 256-byte pieces.
constexpr int MaxBannerReads = 10;
constexpr int AcknowledgeMs = 1000;
constexpr qint64 LongDataLimitMs = 150000;
constexpr int LongDataPassMs = 20;
constexpr qsizetype WritePiece = 256;
}  // namespace

QString displayCommand(const QString& command)
{
    // A load frame would show program text, so it is summarised instead.
    if (command.startsWith(QLatin1String("L\r")))
        return QStringLiteral("L (program download)");
    QString shown;
    for (QChar c : command) {
        if (c == QLatin1Char('\r'))
            shown += QStringLiteral("<CR>");
        else if (c == QLatin1Char('\n'))
            shown += QStringLiteral("<LF>");
        else if (c.unicode() < 32)
            shown += QStringLiteral("<%1>").arg(c.unicode());
        else
            shown += c;
    }
    // Markers count toward the 40 characters ("<CR>" counts as four), so a 50-character command
    // shows its first 40 characters followed by "...".
    if (shown.size() > 40)
        shown = shown.left(40) + QStringLiteral("...");
    return shown;
}

Link::Link(PortList& ports, Clock& clock, Prompter& prompter) : m_ports(ports), m_clock(clock), m_prompter(prompter)
{
}

Link::~Link() { ClosePort(); }

Port* Link::currentPort()
{
    // Entry 0 means no port, and a port that has since closed also counts as none.
    Port* p = m_openEntry > 0 ? m_ports.port(m_openEntry) : nullptr;
    return p && p->isOpen() ? p : nullptr;
}

void Link::fail(const QString& why) { CommErrorText = why; }

bool Link::OpenPort(int entry)
{
    // Only entries 1 through count-1 can be opened.
    if (entry <= 0 || entry >= m_ports.count())
        return false;
    Port* p = m_ports.port(entry);
    if (!p)
        return false;
    // Reopening the port that is already open keeps its state.
    if (m_openEntry == entry && p->isOpen())
        return true;
    // Any other open port is closed first, which also forgets its stored programs.
    ClosePort();
    if (!p->open()) {
        OpenErrorText = p->errorText();
        return false;
    }
    OpenErrorText.clear();
    m_openEntry = entry;
    // A new connection: whatever the line still holds is stale and is dropped at once (a
    // serial device drops its input as it opens); the controller is unknown.
    p->readAll();
    m_line = LineState::Settled;
    m_identityRead = false;
    forgetStoredPrograms();
    return true;
}

void Link::ClosePort()
{
    if (m_openEntry > 0) {
        if (Port* p = m_ports.port(m_openEntry))
            p->close();
        forgetStoredPrograms();
    }
    m_openEntry = 0;
    m_identityRead = false;
}

bool Link::WriteCommand(const QString& text)
{
    m_lastCommand = text;
    CommErrorText.clear();
    if (LinkHalted) {
        fail(QStringLiteral("The command \"%1\" was not sent: the last link check failed, so nothing is sent "
                            "until the next one succeeds.")
                 .arg(displayCommand(text)));
        return false;
    }
    Port* p = currentPort();
    if (!p) {
        fail(QStringLiteral("The command \"%1\" could not be sent: no port is open.").arg(displayCommand(text)));
        return false;
    }
    const QByteArray bytes = text.toLatin1() + '\r';
    // The line is marked as awaiting an answer from the moment writing starts.
    m_line = LineState::Awaiting;
    bool written = true;
    // For example, 600 bytes are written as 256, 256 and 88, with progress 256/600, 512/600 and
    // 600/600; writing stops at the first piece that fails.
    if (bytes.size() <= WritePiece) {
        written = p->write(bytes);
    } else {
        for (qsizetype at = 0; written && at < bytes.size(); at += WritePiece) {
            written = p->write(bytes.mid(at, WritePiece));
            if (written && hooks.progress)
                hooks.progress(qMin<qint64>(at + WritePiece, bytes.size()), bytes.size());
        }
    }
    if (!written) {
        QString why = p->errorText();
        fail(QStringLiteral("The command \"%1\" could not be sent on %2%3.")
                 .arg(displayCommand(text), p->name(), why.isEmpty() ? QString() : QStringLiteral(": ") + why));
        return false;
    }
    return true;
}

bool Link::SendCommand(const QString& text)
{
    // With ComPort 0, Connect is tried first; the command is sent only if PortConnected is true
    // afterwards.
    if (ComPort == 0)
        Connect();
    if (!PortConnected) {
        // The command is still remembered, so a later report names it.
        m_lastCommand = text;
        fail(QStringLiteral("The command \"%1\" was not sent: the controller is not connected (OFFLINE).")
                 .arg(displayCommand(text)));
        return false;
    }
    return WriteCommand(text);
}

QString Link::readNormalised(Port& port, int timeoutMs, const std::atomic<bool>* abort, LineState& line,
                             bool fromLastInput, QByteArray* raw, bool* restarted)
{
    for (int reads = 0; reads < MaxBannerReads; ++reads) {
        const QByteArray got = collectReply(port, m_clock, timeoutMs, abort, fromLastInput);
        if (raw)
            *raw = got;
        line = lineStateAfter(got, line);
        const NormalisedReply r = normaliseReply(got);
        if (!r.banner)
            return r.text;
        // The controller has just restarted and sent its banner; the answer comes next.
        if (restarted)
            *restarted = true;
        // After a banner the answer should follow soon, so later reads wait 2000 ms whatever the
        // caller asked for. After 10 banners the result is empty text.
        timeoutMs = 2000;
    }
    return {};
}

QString Link::ReadReply(double timeoutSeconds) { return readReply(timeoutSeconds, false); }

QString Link::ReadListing(double timeoutSeconds) { return readReply(timeoutSeconds, true); }

QString Link::readReply(double timeoutSeconds, bool fromLastInput)
{
    LastRawReply.clear();
    Port* p = currentPort();
    if (!p) {
        if (CommErrorText.isEmpty())
            fail(QStringLiteral("No answer to \"%1\": no port is open.").arg(displayCommand(m_lastCommand)));
        return {};
    }
    // For example, 1.5 seconds becomes 1500 ms.
    const int timeoutMs = static_cast<int>(timeoutSeconds * 1000.0);
    bool restarted = false;
    const QString reply = readNormalised(*p, timeoutMs, nullptr, m_line, fromLastInput, &LastRawReply, &restarted);
    if (restarted)
        m_identityRead = false;  // it may have come back with other firmware
    if (reply.isEmpty() && CommErrorText.isEmpty())
        fail(QStringLiteral("The controller did not answer \"%1\" on %2 within %3 seconds.")
                 .arg(displayCommand(m_lastCommand), p->name(), QString::number(timeoutSeconds)));
    return reply;
}

bool Link::ReceiveResponse(int timeoutMs)
{
    m_lastAcknowledgement.clear();
    Port* p = currentPort();
    if (!p) {
        if (CommErrorText.isEmpty())
            fail(QStringLiteral("No acknowledgement of \"%1\": the port is closed.").arg(displayCommand(m_lastCommand)));
        return false;
    }
    const QByteArray got = collectReply(*p, m_clock, timeoutMs);
    m_line = lineStateAfter(got, m_line);
    m_lastAcknowledgement = got;
    // Only text ending in the prompt counts as an answer; the whole text is kept for
    // ReceiveAcknowledgement.
    if (got.endsWith(Prompt))
        return true;
    if (CommErrorText.isEmpty()) {
        // For example, 2500 ms reads "2.5 seconds"; only the default gives the singular "1
        // second".
        const QString within = timeoutMs == AcknowledgeMs
                                   ? QStringLiteral("1 second")
                                   : QStringLiteral("%1 seconds").arg(QString::number(timeoutMs / 1000.0));
        fail(QStringLiteral("The controller did not acknowledge \"%1\" on %2 within %3.")
                 .arg(displayCommand(m_lastCommand), p->name(), within));
    }
    return false;
}

bool Link::ReceiveAcknowledgement(int timeoutMs)
{
    if (!ReceiveResponse(timeoutMs))
        return false;
    const NormalisedReply r = normaliseReply(m_lastAcknowledgement);
    if (r.banner) {
        m_identityRead = false;
        fail(QStringLiteral("The controller restarted instead of acknowledging \"%1\".")
                 .arg(displayCommand(m_lastCommand)));
        return false;
    }
    // Any non-blank text before the prompt is taken as the controller's error answer.
    if (!r.text.trimmed().isEmpty()) {
        fail(QStringLiteral("The controller answered \"%1\" to \"%2\".")
                 .arg(r.text.trimmed(), displayCommand(m_lastCommand)));
        return false;
    }
    return true;
}

// This reflects the last ReceiveResponse, so it is true even when ReceiveAcknowledgement rejected
// the text.
bool Link::AcknowledgementCame() const { return m_lastAcknowledgement.endsWith(Prompt); }

void Link::EmptyInputBuffer(int holdMs)
{
    // Without a port it still waits holdMs, so callers keep the same timing.
    if (Port* p = currentPort())
        emptyInput(*p, m_clock, m_line, holdMs);
    else
        m_clock.sleepMs(holdMs);
}

QByteArray Link::ReceiveLongData()
{
    const qint64 start = m_clock.nowMs();
    QByteArray got;
    ReceivedLength = 0;
    Port* p = currentPort();
    // The loop ends on a prompt with nothing more waiting, on the 150 s limit, on cancel, or when
    // the port closes.
    while (p && p->isOpen()) {
        if (p->bytesWaiting() > 0)
            got += p->readAll();
        // The prompt ends the data: nothing follows it, so there is no pass to wait out.
        if (got.contains('>') && p->bytesWaiting() == 0)
            break;
        m_clock.processEvents();
        if (m_clock.nowMs() - start > LongDataLimitMs)
            break;
        if (CancelRequested)
            break;
        ReceivedLength = got.size();
        // A total of 0 is passed because the full length is not known in advance.
        if (hooks.progress)
            hooks.progress(got.size(), 0);
        // Wait for more, at most one pass; returns early when data comes.
        p->waitForData(LongDataPassMs);
    }
    ReceivedLength = got.size();
    // Whatever arrived is returned, even when the loop stopped on cancel or the time limit.
    m_line = lineStateAfter(got, m_line);
    if (got.isEmpty() && CommErrorText.isEmpty())
        fail(QStringLiteral("The controller sent no data after \"%1\".").arg(displayCommand(m_lastCommand)));
    if (hooks.clipboardText)
        hooks.clipboardText(QString::fromLatin1(got));
    return got;
}

void Link::ReportCommandFailure()
{
    // With no recorded error, a sentence naming the last command, or a generic one, is used.
    QString text = CommErrorText;
    if (text.isEmpty())
        text = m_lastCommand.isEmpty()
                   ? QStringLiteral("A command to the controller failed.")
                   : QStringLiteral("The command \"%1\" failed.").arg(displayCommand(m_lastCommand));
    m_prompter.message(text, Icon::Exclamation);
    // The line is drained after the message so that late bytes of the failed exchange are not read
    // as the next answer.
    EmptyInputBuffer();
}

void Link::SetOnlineStatus(bool online)
{
    // The flag is set before the hook runs, so receivers see the new state.
    PortConnected = online;
    if (hooks.onlineStatus)
        hooks.onlineStatus(online);
}

void Link::setStatusPoll(bool run)
{
    StatusPollRunning = run;
    if (hooks.statusPoll)
        hooks.statusPoll(run);
}

}  // namespace kelvanta
