#pragma once
// The controller link: the port in use, the command/reply exchanges, the link check and the
// port scans, and the link state the rest of the tool consults (ComPort, PortConnected,
// WorkingOffline, LinkHalted, CancelRequested, FirmwareVersion ...).
//
// A Link is used from one thread, the controller thread (or the CLI's main thread); only
// LinkHalted, CancelRequested and ReceivedLength may be touched from elsewhere. What the
// user sees goes through the Prompter and the hooks, which the controller thread forwards to
// the user-interface thread.

#include "link/clock.h"
#include "link/portlist.h"
#include "link/prompter.h"
#include "link/reply.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <atomic>
#include <functional>
#include <optional>

namespace kelvanta {

struct FirmwareVersionNumbers {
    qint16 major = 0;
    qint16 minor = 0;
    friend bool operator==(const FirmwareVersionNumbers&, const FirmwareVersionNumbers&) = default;
};

// Reads "Ver x.yy" from the controller's identity: major x, minor the two digits yy (1.25
// gives 1 and 25, 2.222 gives 2 and 22, 1.5 gives 1 and 5). No value when the identity holds
// no version.
std::optional<FirmwareVersionNumbers> parseFirmwareVersion(const QString& identity);

// What the link asks of the windows. Every hook is optional.
struct LinkHooks {
    std::function<void(bool online)> onlineStatus;     // "ONLINE" / "OFFLINE" in the status bar
    std::function<void(bool run)> statusPoll;          // start or stop the status poll timer
    std::function<void(int entry)> portSelected;       // show this entry in the Setup port list
    std::function<void()> openAdvancedSettings;        // the bore choice for offline work
    std::function<void(bool shown)> waitingWindow;     // the scans' "Please, wait ..." window
    std::function<void(const QString&)> waitingLabel;  // its status label
    std::function<void(const QString&)> clipboardText; // recorded data for the clipboard
    std::function<void(qint64 done, qint64 total)> progress;
};

class Link {
public:
    Link(PortList& ports, Clock& clock, Prompter& prompter);
    ~Link();
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    // ---- State ---------------------------------------------------------------------------
    int ComPort = 0;  // entry of the port list; 0: no port chosen
    bool PortConnected = false;
    bool WorkingOffline = false;
    std::atomic<bool> LinkHalted{false};
    std::atomic<bool> CancelRequested{false};
    std::atomic<qint64> ReceivedLength{0};
    QString CommErrorText;  // why the last exchange failed; what ReportCommandFailure shows
    int FailedChecks = 0;
    QString FirmwareIdentity;
    bool FirmwareSupports125 = false;
    FirmwareVersionNumbers FirmwareVersion;
    bool StartupScanDone = false;
    bool StatusPollRunning = false;
    // Scans probe their candidates each on its own thread. Off for tests on a ManualClock.
    bool parallelProbes = true;
    // The link check reads the identity once per connection (the tool's long-lived one). A
    // command line run is a connection of its own: it turns this off, and the operations that
    // use the identity ask for it (EnsureFirmwareVersion).
    bool identityOnConnect = true;
    LinkHooks hooks;

    PortList& ports() { return m_ports; }
    Clock& clock() { return m_clock; }
    Prompter& prompter() { return m_prompter; }
    // The open port, or nullptr.
    Port* currentPort();

    // ---- Exchanges -----------------------------------------------------------------------
    bool OpenPort(int entry);
    // Why the last OpenPort failed (permission, in use, no such device), for messages; empty
    // after a port opened.
    QString OpenErrorText;
    void ClosePort();
    // Writes the text and a carriage return. Refused while LinkHalted. A long text (a program)
    // goes out in pieces, with the progress hook following it.
    bool WriteCommand(const QString& text);
    // The send of user actions: asks for a port first when none is chosen, and sends only
    // while the controller is connected.
    bool SendCommand(const QString& text);
    // The reply to the last command, normalised; empty when there was none.
    QString ReadReply(double timeoutSeconds = 2.0);
    // A program listing: like ReadReply, but the time-out counts from the last character
    // received, so a long listing that keeps coming is read to its end.
    QString ReadListing(double timeoutSeconds);
    // What the last ReadReply or ReadListing collected, before normalising.
    QByteArray LastRawReply;
    // Waits up to 1 second (or timeoutMs) for the prompt alone; true when it came.
    bool ReceiveResponse(int timeoutMs = 1000);
    // Like ReceiveResponse, for a command whose success is the prompt with nothing before it: a
    // text before the prompt is the controller's report of a failure ("EEPROM error"), and
    // becomes CommErrorText.
    bool ReceiveAcknowledgement(int timeoutMs = 1000);
    // Whether the last ReceiveResponse or ReceiveAcknowledgement saw the prompt: when not, the
    // controller's answer is unknown (it may have done what was asked all the same).
    bool AcknowledgementCame() const;
    // Discards stale input, waiting only as long as something may still be on its way: not at
    // all after a reply that ended at its prompt, else until the line has been quiet for a few
    // character times (at most 100 ms). With `holdMs` it discards for that long first: a pause
    // whose answers are not wanted.
    void EmptyInputBuffer(int holdMs = 0);
    // Collects a long transfer up to its '>' (150 s at most, or until CancelRequested), with
    // ReceivedLength and the progress hook following it; the raw text also goes to the
    // clipboard hook.
    QByteArray ReceiveLongData();
    // Tells the user that a command failed (CommErrorText), then empties the input.
    void ReportCommandFailure();

    // ---- Detection and connection --------------------------------------------------------
    // `giveWay` (the status poll's): while it says so, an identity read that is due is left for
    // a later check, so that a command waiting behind the poll goes first.
    bool CheckLink(const std::function<bool()>& giveWay = {});
    // The reply of the last link check that was answered ("SK=" and the stroke in counts).
    QString LinkCheckReply;
    // Asks for the identity ("dz"). The link check does so once per connection, and again after
    // a failed check or a restart of the controller.
    void ReadFirmwareVersion();
    // Reads the identity unless it has been read since the port was opened, the last failed
    // check or a restart: what the operations that depend on the firmware call first.
    void EnsureFirmwareVersion();
    bool StartupScan();
    bool ScanPorts();
    bool Connect();
    void WorkOffline();
    // The Setup port list's selection: the user picked an entry, or the program selected one.
    void SelectPort(int entry);
    void SetOnlineStatus(bool online);
    void setStatusPoll(bool run);

    // One link check of a port that is not in use, on whatever thread calls it: open, empty,
    // "dk", and (when asked and answered) "dz"; closed again afterwards.
    struct ProbeResult {
        bool answered = false;
        QString identity;
        QString openError;  // why the port would not open, when it would not
    };
    ProbeResult probe(int entry, bool readIdentity, const std::atomic<bool>* abort = nullptr);
    // Probes the entries, in parallel unless parallelProbes is off. With stopAtFirst, the
    // probes still running stop once the first entry (in list order) has answered.
    QList<ProbeResult> probeAll(const QList<int>& entries, bool readIdentity, bool stopAtFirst);

private:
    // `raw` receives the text collected last; `restarted` is set when the controller's start-up
    // banner came first. Touches no member, so that parallel probes may use it.
    QString readNormalised(Port& port, int timeoutMs, const std::atomic<bool>* abort, LineState& line,
                           bool fromLastInput = false, QByteArray* raw = nullptr, bool* restarted = nullptr);
    QString readReply(double timeoutSeconds, bool fromLastInput);
    void fail(const QString& why);
    // The entry number that answered first in list order, or 0 (also when cancelled).
    int scanForController(const QString& label);
    // What the last scan could not open, one line a port ("" when every port opened).
    QString m_scanOpenErrors;

    PortList& m_ports;
    Clock& m_clock;
    Prompter& m_prompter;
    int m_openEntry = 0;
    QString m_lastCommand;
    LineState m_line = LineState::Arriving;
    QByteArray m_lastAcknowledgement;  // what the last ReceiveResponse collected
    bool m_identityRead = false;  // since the port was opened, the last failed check or restart
};

// How a command looks in a message: its first line, control characters shown as <CR>, <LF>,
// <ETX>, cut short when long.
QString displayCommand(const QString& command);

}  // namespace kelvanta
