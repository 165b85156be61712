#pragma once
// What the window tests share: one QApplication on the offscreen platform and a controller
// that answers at once and records what it was asked.

#include "ui/controlleraccess.h"
#include "support/qt_printers.h"
#include "support/qt_widgets.h"

#include <QApplication>
#include <QStringList>
#include <cstdlib>

namespace kelvanta::test {

inline QApplication& app() { return kelvanta::testing::widgetApplication("shell_tests"); }

class FakeController : public ControllerAccess {
public:
    bool connected = true;
    bool chosen = true;
    bool running = false;
    bool stopOk = true;
    bool failUpload = false;  // the listing does not come (the link reports that itself)
    PollResult poll{.online = true};
    QString listing = QStringLiteral("WT1F4\rEN\r");
    QString firmware = QStringLiteral("Kelvanta Ver 2.05");
    QStringList log;  // every operation asked, with its argument

    QString openError;  // why the chosen port would not open
    QString portOpenError() const override { return openError; }
    bool PortConnected() const override { return connected; }
    bool portChosen() const override { return chosen; }
    bool busy() const override { return false; }
    void startupScan(std::function<void(bool)> done) override
    {
        log << QStringLiteral("scan");
        done(connected);
    }
    bool polling = false;
    void setStatusPoll(bool run) override { polling = run; }
    bool statusPollRunning() const override { return polling; }
    // The link's poll: a program that ended while Stop was enabled is stopped.
    void pollNow() override
    {
        log << QStringLiteral("poll");
        PollResult r = poll;
        r.programEnded = r.online && !r.paused && !r.executing && stopEnabled && stopEnabled();
        if (r.programEnded)
            log << QStringLiteral("stop");
        if (onOnline)
            onOnline(r.online);
        if (onPoll)
            onPoll(r);
    }
    void checkLink(std::function<void(bool)> done) override
    {
        log << QStringLiteral("checkLink");
        done(connected);
    }
    void isProgramRunning(std::function<void(bool)> done) override
    {
        log << QStringLiteral("isRunning");
        done(running);
    }
    void sendCommand(const QString& command, std::function<void(bool)> done) override
    {
        log << QStringLiteral("send ") + command;
        done(connected);
    }
    void downloadProgram(const QString& source, int location, std::function<void(bool)> done) override
    {
        log << QStringLiteral("download %1 ").arg(location) + source;
        done(connected);
    }
    void uploadProgram(int location, std::function<void(bool, const QString&, const QString&)> done) override
    {
        log << QStringLiteral("upload %1").arg(location);
        done(connected && !failUpload, failUpload ? QString() : listing, QStringLiteral("Program in controller RAM"));
    }
    bool runOk = true;
    void runProgram(int location, std::function<void(bool)> done) override
    {
        log << QStringLiteral("run %1").arg(location);
        done(runOk);
    }
    void stopProgram(std::function<void(bool)> done) override
    {
        log << QStringLiteral("stop");
        done(stopOk);
    }
    void terminalExchange(const QString& command, std::function<void(const QString&)> done) override
    {
        log << QStringLiteral("terminal ") + command;
        done(QStringLiteral("reply to ") + command);
    }
    void firmwareVersion(std::function<void(std::optional<QString>)> done) override
    {
        log << QStringLiteral("dz");
        done(firmware);
    }
    void workOffline() override
    {
        log << QStringLiteral("offline");
        connected = false;
    }
    void reportCommandFailure() override { log << QStringLiteral("failure"); }
    // The fake has no link: operations of the work functions' own are counted, not run.
    void submit(Operation, std::function<void()> done) override
    {
        log << QStringLiteral("operation");
        if (done)
            done();
    }
    void submitFirst(Operation op, std::function<void()> done) override { submit(std::move(op), std::move(done)); }
    bool submitIfIdle(Operation op, std::function<void()> done) override
    {
        submit(std::move(op), std::move(done));
        return true;
    }
};

}  // namespace kelvanta::test
