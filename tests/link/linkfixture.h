#pragma once
// A link over scripted fake ports on a manual clock, with a prompter that records everything.

#include "link/fakeport.h"
#include "link/link.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace kelvanta::testing {

inline const QByteArray SkReply = "\nSK=00001000\r\n>";
inline const QByteArray IdentityReply = "\nKelvanta Ver 1.25\r\n>";

struct HookLog {
    QList<bool> online;
    QList<bool> poll;
    QList<int> selected;
    int advancedSettings = 0;
    QStringList clipboard;
};

class LinkFixture : public ::testing::Test {
protected:
    LinkFixture()
    {
        link.parallelProbes = false;
        link.hooks.onlineStatus = [this](bool on) { log.online << on; };
        link.hooks.statusPoll = [this](bool run) { log.poll << run; };
        link.hooks.portSelected = [this](int e) { log.selected << e; };
        link.hooks.openAdvancedSettings = [this] { ++log.advancedSettings; };
        link.hooks.clipboardText = [this](const QString& t) { log.clipboard << t; };
    }

    // Adds a fake port as a device entry; gives it.
    FakePort& addFake(const QString& path)
    {
        auto p = std::make_unique<FakePort>(clock, path);
        FakePort& ref = *p;
        ports.addPort({PortEntry::Kind::Device, path, path}, std::move(p));
        return ref;
    }
    int entryOf(const FakePort& p)
    {
        for (int i = 1; i < ports.count(); ++i)
            if (ports.port(i) == &p)
                return i;
        return -1;
    }
    // A controller that answers the link check and the identity.
    static void answering(FakePort& p, const QByteArray& identity = IdentityReply)
    {
        p.answer("dk", SkReply);
        p.answer("dz", identity);
    }
    // The link online on `p`, with the log and the command record emptied.
    void goOnline(FakePort& p)
    {
        answering(p);
        link.ComPort = entryOf(p);
        ASSERT_TRUE(link.CheckLink());
        p.commands.clear();
        p.written.clear();
        log = {};
    }

    ManualClock clock;
    ScriptedPrompter prompter;
    PortList ports;
    Link link{ports, clock, prompter};
    HookLog log;
};

}  // namespace kelvanta::testing
