// Finding the controller: the link check, the identity, the port scans, choosing a port and
// working offline.
#include "link/link.h"

#include "link/reply.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QThread>
#include <memory>
#include <vector>

namespace kelvanta {

namespace {

const QString PortNotDetectedTitle = QStringLiteral("Port not detected");
const QString PowerCycleHint = QStringLiteral(
    "For some computers cycling power on the controller while the software is open and then selecting the com "
    "port will establish communication");

// The ports a scan could not open, after the scan's own message.
QString scanOpenErrorsText(const QString& errors)
{
    // No unopened ports means nothing is added to the scan's message.
    if (errors.isEmpty())
        return QString();
    return QStringLiteral("\r\rSome ports could not be opened:\r") + errors;
}

}  // namespace

std::optional<FirmwareVersionNumbers> parseFirmwareVersion(const QString& identity)
{
    // "Ver 2.05" gives major 2 and minor 5; the minor part takes one or two digits.
    static const QRegularExpression ver(QStringLiteral("Ver\\s*(\\d+)\\.(\\d{1,2})"));
    const QRegularExpressionMatch m = ver.match(identity);
    if (!m.hasMatch())
        return std::nullopt;
    bool okMajor = false;
    bool okMinor = false;
    const int major = m.captured(1).toInt(&okMajor);
    const int minor = m.captured(2).toInt(&okMinor);
    // A number too long for toInt, or above 32767, would not fit qint16 and counts as no version.
    if (!okMajor || !okMinor || major > 32767 || minor > 32767)
        return std::nullopt;
    return FirmwareVersionNumbers{static_cast<qint16>(major), static_cast<qint16>(minor)};
}

bool Link::CheckLink(const std::function<bool()>& giveWay)
{
    m_clock.processEvents();
    // The check sends "dk" and counts the link as up only when the reply holds "SK".
    if (OpenPort(ComPort)) {
        WorkingOffline = false;
        EmptyInputBuffer();
        if (WriteCommand(QStringLiteral("dk"))) {
            const QString reply = ReadReply(2.0);
            if (reply.contains(QLatin1String("SK"))) {
                LinkCheckReply = reply;
                SetOnlineStatus(true);
                // The identity only changes with the controller: it is read once per connection.
                if (identityOnConnect && !m_identityRead && !(giveWay && giveWay()))
                    ReadFirmwareVersion();
                FailedChecks = 0;
                return true;
            }
            // A missing "SK" clears the identity flag, so the next successful check reads it
            // again.
            m_identityRead = false;
            ++FailedChecks;
            // FailedChecks is reset on each success, so this is the fifth missing reply in a row:
            // the port is closed, the user told, and SelectPort(0) runs.
            if (FailedChecks > 4) {
                ClosePort();
                WorkingOffline = true;
                setStatusPoll(false);
                m_prompter.message(QStringLiteral("Lost Connection, cycle power on controller and reselect port"));
                SelectPort(0);
                FailedChecks = 0;
            }
        }
    }
    // A port that will not open or a failed write also ends here, but without counting as a failed
    // check.
    SetOnlineStatus(false);
    WorkingOffline = true;
    return false;
}

void Link::ReadFirmwareVersion()
{
    if (!WriteCommand(QStringLiteral("dz")))
        return;
    FirmwareIdentity = ReadReply().trimmed();
    // An empty answer leaves the flag false, so EnsureFirmwareVersion or the next check asks
    // again.
    m_identityRead = !FirmwareIdentity.isEmpty();
    // An identity without the expected prefix is taken to support the 1.25 features.
    if (!FirmwareIdentity.startsWith(QLatin1String("Kelvanta"))) {
        FirmwareSupports125 = true;
        return;
    }
    const auto version = parseFirmwareVersion(FirmwareIdentity);
    if (!version) {
        // An identity without a version is still our controller; treat it as current.
        FirmwareSupports125 = true;
        return;
    }
    FirmwareVersion = *version;
    // 1.25 and 2.0 give true; 1.24 gives false.
    FirmwareSupports125 = version->major > 1 || (version->major == 1 && version->minor >= 25);
}

void Link::EnsureFirmwareVersion()
{
    if (!m_identityRead)
        ReadFirmwareVersion();
}

Link::ProbeResult Link::probe(int entry, bool readIdentity, const std::atomic<bool>* abort)
{
    ProbeResult result;
    Port* p = m_ports.port(entry);
    // An entry with no port gives a result that neither answered nor has an open error.
    if (!p)
        return result;
    if (!p->open()) {
        result.openError = p->errorText();
        return result;
    }
    // Just opened: whatever waits is stale and goes at once.
    p->readAll();
    LineState line = LineState::Settled;
    if (p->write("dk\r")) {
        // The same line state is carried from the "dk" read into the "dz" read.
        line = LineState::Awaiting;
        result.answered = readNormalised(*p, 2000, abort, line).contains(QLatin1String("SK"));
        // The identity is asked for only after the port answered "SK".
        if (result.answered && readIdentity && p->write("dz\r"))
            result.identity = readNormalised(*p, 2000, abort, line).trimmed();
    }
    // The port is closed in every case after opening; a port chosen later is reopened through
    // CheckLink.
    p->close();
    return result;
}

QList<Link::ProbeResult> Link::probeAll(const QList<int>& entries, bool readIdentity, bool stopAtFirst)
{
    // One slot per entry, in the order of entries, so results line up with the candidates however
    // the threads finish.
    std::vector<ProbeResult> results(static_cast<size_t>(entries.size()));
    std::atomic<bool> stop{false};
    // Every port is made here, before the probes start, so the threads only use them.
    for (int e : entries)
        m_ports.port(e);
    auto finish = [&] {
        QList<ProbeResult> out;
        for (const ProbeResult& r : results)
            out.append(r);
        return out;
    };

    // One entry, or parallel probing turned off, runs the probes in turn with CancelRequested as
    // their abort flag.
    if (!parallelProbes || entries.size() <= 1) {
        for (qsizetype i = 0; i < entries.size(); ++i) {
            if (CancelRequested)
                break;
            results[static_cast<size_t>(i)] = probe(entries[i], readIdentity, &CancelRequested);
            if (stopAtFirst && results[static_cast<size_t>(i)].answered)
                break;
        }
        return finish();
    }

    std::vector<std::unique_ptr<QThread>> threads;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const int entry = entries[i];
        ProbeResult* slot = &results[static_cast<size_t>(i)];
        // Each thread writes only its own slot; `stop` is the one flag they share.
        threads.emplace_back(QThread::create([this, entry, readIdentity, slot, &stop] {
            *slot = probe(entry, readIdentity, &stop);
        }));
        threads.back()->start();
    }
    for (size_t i = 0; i < threads.size(); ++i) {
        // Waking every 50 ms lets a cancel request reach the running probes through `stop`.
        while (!threads[i]->wait(QDeadlineTimer(50))) {
            if (CancelRequested)
                stop = true;
        }
        // Once a port has answered, the probes still running are told to stop.
        if (stopAtFirst && results[i].answered)
            stop = true;
    }
    // Every thread has been joined here, so the slots and `stop` outlive all of them.
    return finish();
}

int Link::scanForController(const QString& label)
{
    const QList<int> candidates = m_ports.scanCandidates();
    if (hooks.waitingLabel)
        hooks.waitingLabel(label.arg(candidates.size()));
    const QList<ProbeResult> results = probeAll(candidates, false, true);
    // A cancelled scan chooses no port and leaves the open errors as they were.
    if (CancelRequested)
        return 0;
    // A port the user may not open is no cabling fault: the scan's message names it.
    // Permission problems are told once (they share their remedy); ports in use each.
    QStringList unopened;
    QString denied;
    int moreDenied = 0;
    for (const ProbeResult& r : results) {
        if (r.openError.startsWith(QLatin1String("permission denied"))) {
            if (denied.isEmpty())
                denied = r.openError;
            else
                ++moreDenied;
        } else if (r.openError.contains(QLatin1String("in use by another program"))) {
            unopened << r.openError;
        }
    }
    if (!denied.isEmpty())
        unopened.prepend(moreDenied > 0 ? denied + QStringLiteral(" (and %1 more ports)").arg(moreDenied) : denied);
    m_scanOpenErrors = unopened.join(QLatin1Char('\r'));
    // Answering ports are tried in candidate order; the first that also passes CheckLink on this
    // thread is chosen.
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        if (!results[i].answered)
            continue;
        // Take the port over on this thread; the check also reads the identity.
        ComPort = candidates[i];
        LinkHalted = false;
        if (CheckLink())
            return candidates[i];
    }
    return 0;
}

bool Link::StartupScan()
{
    // The startup scan runs once; later calls only report whether a port is connected.
    if (StartupScanDone)
        return PortConnected;
    StartupScanDone = true;
    LinkHalted = false;
    ClosePort();
    const int found = scanForController(QStringLiteral("Scanning %1 serial ports."));
    if (found > 0) {
        SelectPort(found);
        return true;
    }
    m_prompter.message(QStringLiteral("Could not detect port, make sure RS232 cable is properly connected to "
                                      "computer and controller\r\r")
                           + PowerCycleHint + scanOpenErrorsText(m_scanOpenErrors),
                       Icon::Exclamation, Buttons::OK, PortNotDetectedTitle);
    // Without a port the startup leaves the status poll off, unlike a failed ScanPorts.
    WorkingOffline = true;
    setStatusPoll(false);
    SetOnlineStatus(false);
    if (hooks.openAdvancedSettings)
        hooks.openAdvancedSettings();
    return false;
}

bool Link::ScanPorts()
{
    LinkHalted = false;
    m_prompter.status(QStringLiteral("Checking serial port..."), StatusKind::None);
    ClosePort();
    CancelRequested = false;
    if (hooks.waitingWindow)
        hooks.waitingWindow(true);
    const int found = scanForController(QStringLiteral("Scanning %1 serial ports."));
    // The cancel flag is kept now so that a cancelled scan shows no failure message.
    const bool cancelled = CancelRequested;
    if (found > 0) {
        SelectPort(found);
        if (hooks.waitingWindow)
            hooks.waitingWindow(false);
        return true;
    }
    if (!cancelled)
        m_prompter.message(QStringLiteral("Could not detect port, make sure RS232 is properly connected to computer "
                                          "and controller\r\r")
                               + PowerCycleHint + scanOpenErrorsText(m_scanOpenErrors),
                           Icon::Exclamation, Buttons::OK, PortNotDetectedTitle);
    // Selecting "Unknown" after a scan: no port, offline, and the poll keeps reporting it.
    ClosePort();
    // Port 0 stands for no port, and the hook is told so.
    ComPort = 0;
    if (hooks.portSelected)
        hooks.portSelected(0);
    WorkingOffline = true;
    SetOnlineStatus(false);
    // The poll stays on so that the missing connection keeps being reported.
    setStatusPoll(true);
    if (hooks.waitingWindow)
        hooks.waitingWindow(false);
    return false;
}

bool Link::Connect()
{
    const Answer a = m_prompter.message(
        QStringLiteral("The Com Port where the controller is connected is unknown. Do you want the program to "
                       "autodetect it?\r\rIf you select NO, you will need to specify the port number yourself."),
        Icon::Question, Buttons::YesNoCancel, QStringLiteral("Unknown Com port"));
    // Yes scans, No asks for a number, and any other answer gives up.
    if (a == Answer::Yes)
        return ScanPorts();
    if (a != Answer::No)
        return false;
    const std::optional<QString> typed = m_prompter.input(
        QStringLiteral("Please, enter the Com port number where the controller is connected:"), QString());
    const int entry = typed ? m_ports.resolve(*typed) : -1;
    // No input, or a text resolve cannot turn into an entry of 1 or more, is refused.
    if (entry < 1) {
        m_prompter.message(QStringLiteral("Invalid port number"), Icon::Exclamation);
        return false;
    }
    ComPort = entry;
    return true;
}

void Link::WorkOffline()
{
    WorkingOffline = true;
    setStatusPoll(false);
    SetOnlineStatus(false);
}

void Link::SelectPort(int entry)
{
    if (hooks.portSelected)
        hooks.portSelected(entry);
    // Choosing the port already in use runs no check; only 0 is turned into 1 there.
    if (entry == ComPort) {
        if (entry == 0)
            ComPort = 1;
    } else {
        // A different port is stored and checked at once, which also sets the online state.
        ComPort = entry;
        CheckLink();
    }
    // The status poll is turned on whichever branch ran.
    setStatusPoll(true);
}

}  // namespace kelvanta
