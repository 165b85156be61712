/*
 * Carries out the controller interface by wrapping each request in a lambda that runs on
 * ControllerThread against its Link. Each lambda's result is handed to a completion callback. The
 * constructor builds the port list, including a factory for the simulated port, then starts the
 * thread and relays each thread signal to an optional std::function member that the window fills
 * in. m_connected and m_entry keep a copy of the thread's state on this side, so that
 * PortConnected and currentEntry answer without a round trip. selectPort also records the port's
 * open error for portOpenError.
 */
#include "shell/linkcontroller.h"

#include "link/controllerthread.h"
#include "link/programtransfer.h"
#include "link/statuspoll.h"
#include "sim/simulatedport.h"

namespace kelvanta {

LinkController::LinkController(Prompter& prompter, QObject* parent) : QObject(parent)
{
    m_ports = std::make_unique<PortList>();
    // The factory reads m_simulatedRotary when it is called, not now, so setSimulatedRotary takes
    // effect as long as it runs before the simulated port is created.
    m_ports->setSimulatedFactory([this] {
        SimOptions options;
        options.rotary = m_simulatedRotary;
        return std::make_unique<SimulatedPort>(m_clock, options);
    });
    m_ports->addSystemPortsInBackground();
    m_ports->addSimulated();
    m_thread = std::make_unique<ControllerThread>(*m_ports, prompter);
    // Each relay checks its callback before calling it, because the window can leave it empty, as
    // MainWindow's destructor does.
    connect(m_thread.get(), &ControllerThread::onlineStatusChanged, this, [this](bool online) {
        m_connected = online;
        if (onOnline)
            onOnline(online);
    });
    // The thread may settle on a different entry than the one requested, for example during a
    // scan; this keeps m_entry in step with it.
    connect(m_thread.get(), &ControllerThread::portSelected, this, [this](int entry) { m_entry = entry; });
    connect(m_thread.get(), &ControllerThread::statusPolled, this, &LinkController::polled);
    connect(m_thread.get(), &ControllerThread::progress, this, [this](qint64 done, qint64 total) {
        if (onProgress)
            onProgress(done, total);
    });
    connect(m_thread.get(), &ControllerThread::waitingWindow, this, [this](bool shown) {
        if (onWaitingWindow)
            onWaitingWindow(shown);
    });
    connect(m_thread.get(), &ControllerThread::waitingLabel, this, [this](const QString& text) {
        if (onWaitingLabel)
            onWaitingLabel(text);
    });
    connect(m_thread.get(), &ControllerThread::openAdvancedSettings, this, [this] {
        if (onAdvancedSettings)
            onAdvancedSettings();
    });
    connect(m_thread.get(), &ControllerThread::clipboardText, this, [this](const QString& text) {
        if (onClipboardText)
            onClipboardText(text);
    });
    // With no stopEnabled callback set, the thread is told that Stop is not allowed.
    m_thread->setStopEnabledQuery([this] { return stopEnabled ? stopEnabled() : false; });
}

LinkController::~LinkController() = default;

void LinkController::submit(Operation op, std::function<void()> done) { m_thread->submit(std::move(op), std::move(done)); }

void LinkController::submitFirst(Operation op, std::function<void()> done)
{
    m_thread->submitFirst(std::move(op), std::move(done));
}

bool LinkController::submitIfIdle(Operation op, std::function<void()> done)
{
    return m_thread->submitIfIdle(std::move(op), std::move(done));
}

bool LinkController::busy() const { return !m_thread->isIdle(); }

void LinkController::setStatusPoll(bool run)
{
    // Queued as an ordinary operation, so the poll switches only after the operations submitted
    // before it have run.
    m_thread->submit([run](Link& link) { link.setStatusPoll(run); });
}

bool LinkController::statusPollRunning() const { return m_thread->statusPollActive(); }

void LinkController::pollNow() { m_thread->pollNow(); }

void LinkController::polled(const StatusPollResult& r)
{
    PollResult p;
    p.online = r.online;
    // Run states other than Paused, Executing and Error leave all three flags false.
    p.paused = r.state == RunState::Paused;
    p.executing = r.state == RunState::Executing;
    p.error = r.state == RunState::Error;
    p.programEnded = r.programEnded;
    // Polls also refresh the cached online flag, not only the onlineStatusChanged signal.
    m_connected = r.online;
    if (onPoll)
        onPoll(p);
}

void LinkController::startupScan(std::function<void(bool)> done)
{
    // submitFor runs the first lambda on the controller thread and passes its return value to
    // done.
    m_thread->submitFor<bool>([](Link& link) { return link.StartupScan(); }, std::move(done));
}

void LinkController::checkLink(std::function<void(bool)> done)
{
    m_thread->submitFor<bool>([](Link& link) { return link.CheckLink(); }, std::move(done));
}

void LinkController::isProgramRunning(std::function<void(bool)> done)
{
    m_thread->submitFor<bool>([](Link& link) { return IsProgramRunning(link); }, std::move(done));
}

void LinkController::sendCommand(const QString& command, std::function<void(bool)> done)
{
    // Because of the &&, nothing is read when sending fails, and the result is true only when both
    // steps succeed.
    m_thread->submitFor<bool>([command](Link& link) { return link.SendCommand(command) && link.ReceiveResponse(); },
                              std::move(done));
}

void LinkController::downloadProgram(const QString& source, int location, std::function<void(bool)> done)
{
    m_thread->submitFor<bool>([source, location](Link& link) { return DownloadProgram(link, source, location); },
                              std::move(done));
}

void LinkController::uploadProgram(int location, std::function<void(bool, const QString&, const QString&)> done)
{
    // Unpacks UploadedProgram into the three-argument callback; an empty done is allowed.
    m_thread->submitFor<UploadedProgram>([location](Link& link) { return UploadProgram(link, location); },
                                         [done](UploadedProgram p) {
                                             if (done)
                                                 done(p.ok, p.text, p.title);
                                         });
}

void LinkController::runProgram(int location, std::function<void(bool)> done)
{
    m_thread->submitFor<bool>([location](Link& link) { return RunProgram(link, location); }, std::move(done));
}

void LinkController::stopProgram(std::function<void(bool)> done)
{
    m_thread->submitFor<bool>([](Link& link) { return StopProgram(link); }, std::move(done));
}

void LinkController::terminalExchange(const QString& command, std::function<void(const QString&)> done)
{
    m_thread->submitFor<QString>(
        [command](Link& link) {
            link.WriteCommand(command);
            return link.ReadReply(2.0);
        },
        std::move(done));
}

void LinkController::firmwareVersion(std::function<void(std::optional<QString>)> done)
{
    m_thread->submitFor<std::optional<QString>>(
        [](Link& link) -> std::optional<QString> {
            // A failed send gives nullopt; otherwise whatever the reply read returns becomes the
            // version text.
            if (!link.SendCommand(QStringLiteral("dz")))
                return std::nullopt;
            return link.ReadReply();
        },
        std::move(done));
}

void LinkController::workOffline()
{
    m_thread->submit([](Link& link) { link.WorkOffline(); });
}

void LinkController::reportCommandFailure()
{
    // Offline, the reason is that, not whatever an earlier exchange left behind.
    m_thread->submit([](Link& link) {
        if (!link.PortConnected)
            link.CommErrorText = NotConnectedText;
        link.ReportCommandFailure();
    });
}

void LinkController::requestCancel() { m_thread->requestCancel(); }

QStringList LinkController::portLabels() const { return m_ports->labels(); }

void LinkController::selectPort(int entry, std::function<void(bool)> done)
{
    // Set at once on this thread, so currentEntry and portChosen reflect the choice before the
    // thread has opened the port.
    m_entry = entry;
    using Outcome = std::pair<bool, QString>;
    m_thread->submitFor<Outcome>(
        [entry](Link& link) {
            // The halted flag and the previous open error are cleared so the outcome reflects only
            // this attempt.
            link.LinkHalted = false;
            link.OpenErrorText.clear();
            link.SelectPort(entry);
            // The error text travels only on failure, so a successful open leaves m_openError
            // empty.
            return Outcome{link.PortConnected, link.PortConnected ? QString() : link.OpenErrorText};
        },
        [this, done = std::move(done)](Outcome outcome) {
            m_openError = outcome.second;
            if (done)
                done(outcome.first);
        });
}

bool LinkController::selectPort(const QString& text, std::function<void(bool)> done)
{
    // Any text other than "sim" goes through the port list's resolve, for example a device path.
    const int entry = text == QLatin1String("sim") ? m_ports->simulatedIndex() : m_ports->resolve(text);
    // Entry 0 is the "Unknown" label, so zero or less means no port. In that case nothing is
    // submitted and done is never called; main relies on the false return to report the bad name.
    if (entry <= 0)
        return false;
    selectPort(entry, std::move(done));
    return true;
}

}  // namespace kelvanta
