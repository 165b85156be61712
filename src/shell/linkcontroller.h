#pragma once
// The workspace's access to the controller through the controller thread: every operation is
// submitted to that thread and its result comes back on the user-interface thread. The port
// list always offers the built-in simulated controller.

#include "link/clock.h"
#include "link/portlist.h"
#include "ui/controlleraccess.h"

#include <QObject>
#include <QStringList>
#include <memory>

namespace kelvanta {

class ControllerThread;
class Prompter;
struct StatusPollResult;

class LinkController : public QObject, public ControllerAccess {
    Q_OBJECT
public:
    // `prompter` is the user-interface thread's; questions of operations reach it.
    explicit LinkController(Prompter& prompter, QObject* parent = nullptr);
    ~LinkController() override;

    bool PortConnected() const override { return m_connected; }
    bool portChosen() const override { return m_entry > 0; }
    bool busy() const override;

    void setStatusPoll(bool run) override;
    bool statusPollRunning() const override;
    void pollNow() override;

    void startupScan(std::function<void(bool)> done) override;
    void checkLink(std::function<void(bool)> done) override;
    void isProgramRunning(std::function<void(bool)> done) override;
    void sendCommand(const QString& command, std::function<void(bool)> done) override;
    void downloadProgram(const QString& source, int location, std::function<void(bool)> done) override;
    void uploadProgram(int location, std::function<void(bool, const QString&, const QString&)> done) override;
    void runProgram(int location, std::function<void(bool)> done) override;
    void stopProgram(std::function<void(bool)> done) override;
    void terminalExchange(const QString& command, std::function<void(const QString&)> done) override;
    void firmwareVersion(std::function<void(std::optional<QString>)> done) override;
    void workOffline() override;
    void reportCommandFailure() override;

    // The ports the user can choose from ("Unknown" first), and choosing one by entry or by
    // what a user typed ("sim", a device path). The choice runs the link check and starts
    // the status poll.
    QStringList portLabels() const override;
    int currentEntry() const override { return m_entry; }
    QString portOpenError() const override { return m_openError; }
    void selectPort(int entry, std::function<void(bool online)> done) override;
    bool selectPort(const QString& text, std::function<void(bool online)> done = {});
    void requestCancel() override;
    void submit(Operation op, std::function<void()> done = {}) override;
    void submitFirst(Operation op, std::function<void()> done = {}) override;
    bool submitIfIdle(Operation op, std::function<void()> done = {}) override;

    // The built-in simulated controller drives a rotary shaft (the rotary edition's). Set
    // before a port is chosen.
    void setSimulatedRotary(bool rotary) { m_simulatedRotary = rotary; }

private:
    void polled(const StatusPollResult& r);

    SystemClock m_clock;
    bool m_simulatedRotary = false;
    std::unique_ptr<PortList> m_ports;
    std::unique_ptr<ControllerThread> m_thread;
    bool m_connected = false;
    int m_entry = 0;
    QString m_openError;
};

}  // namespace kelvanta
