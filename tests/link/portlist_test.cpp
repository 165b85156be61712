/*
 * Tests PortList, the numbered list of ports. Entry 0 is always "Unknown" and has no port. The
 * tests cover adding devices and the simulated controller, how entries turn into setup-file values
 * and back, building each port once through a factory, and reading the system's ports in the
 * background without moving numbers that were already handed out.
 */
#include "link/fakeport.h"
#include "link/portlist.h"
#include "support/qt_printers.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kelvanta;

TEST(PortList, EntriesAndSetupFileValues)
{
    QTemporaryDir dir;
    const QString pty = dir.filePath("pts7");
    const QString later = dir.filePath("pts9");
    // Both paths are created as empty files because indexForSetting resolves only a device path
    // that exists. The "missing" case below, a path that was never created, resolves to 0.
    for (const QString& path : {pty, later}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    PortList ports;
    EXPECT_EQ(ports.labels(), QStringList{"Unknown"});
    EXPECT_EQ(ports.port(0), nullptr);
    const int sim = ports.addSimulated();
    const int dev = ports.addDevice(pty);
    // Adding a device or the simulated controller a second time gives back the entry it already
    // has, so the list never holds duplicates.
    EXPECT_EQ(ports.addDevice(pty), dev);
    EXPECT_EQ(ports.addSimulated(), sim);
    EXPECT_EQ(ports.labels(), (QStringList{"Unknown", "Simulated controller", pty}));
    // Only device entries are scan candidates. Entry 0 and the simulated controller are never
    // probed.
    EXPECT_EQ(ports.scanCandidates(), QList<int>{dev});

    // A setup file keeps the device, and reads back to the same entry.
    EXPECT_EQ(ports.settingValue(dev), pty);
    EXPECT_EQ(ports.settingValue(sim), "Simulated controller");
    EXPECT_EQ(ports.settingValue(0), "0");
    struct Case {
        QString value;
        int want;
    } cases[] = {
        {pty, dev},
        {"Simulated controller", sim},
        {"sim", sim},
        {"0", 0},
        {"", 0},
        {"2", 2},                            // an entry number from an older file
        {"7", 0},                            // no such entry
        {dir.filePath("missing"), 0},        // a device that is not there
        {"COM3", 0},
    };
    // A value that is empty, unknown, out of range or names an absent device falls back to entry
    // 0. Plain numbers are read as entry numbers.
    for (const Case& c : cases)
        EXPECT_EQ(ports.indexForSetting(c.value), c.want) << c.value.toStdString();
    // A device that exists but is not listed yet is added.
    const int added = ports.indexForSetting(later);
    // It gets entry 3, after Unknown (0), the simulated controller (1) and pty (2).
    EXPECT_EQ(added, 3);
    EXPECT_EQ(ports.entry(added).device, later);
}

TEST(PortList, PortsAreMadeOnceByTheFactory)
{
    ManualClock clock;
    PortList ports;
    int made = 0;
    // The factory counts its calls, so the two lookups below show that a port is built on first
    // use and then kept.
    ports.setSimulatedFactory([&] {
        ++made;
        return std::make_unique<FakePort>(clock, SimulatedPortName);
    });
    const int sim = ports.addSimulated();
    Port* p = ports.port(sim);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(ports.port(sim), p);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(p->name(), SimulatedPortName);
    const int dev = ports.addDevice("/dev/kelvanta-test-device");
    ASSERT_NE(ports.port(dev), nullptr);
    EXPECT_EQ(ports.port(dev)->name(), "/dev/kelvanta-test-device");
    EXPECT_EQ(ports.port(99), nullptr);
}

TEST(PortList, SystemPortsReadInTheBackgroundLeaveGivenNumbersAlone)
{
    PortList ports;
    // The background read must not take entry 1, which the simulated controller gets right after.
    // The system ports are then placed around it.
    ports.addSystemPortsInBackground();
    const int sim = ports.addSimulated();
    EXPECT_EQ(sim, 1);
    EXPECT_EQ(ports.resolve("sim"), sim);

    const QList<PortEntry> system = PortList::systemPorts();
    // Two entries for Unknown and the simulated controller, plus one for each system port.
    EXPECT_EQ(ports.count(), 2 + system.size());
    EXPECT_EQ(ports.entry(sim).kind, PortEntry::Kind::Simulated);
    EXPECT_EQ(ports.scanCandidates().size(), system.size());
    // An older file's number counts the system's ports first, then the simulated controller,
    // as the list always did.
    for (int i = 0; i < system.size(); ++i)
        EXPECT_EQ(ports.entry(ports.indexForSetting(QString::number(i + 1))).device, system[i].device);
    EXPECT_EQ(ports.indexForSetting(QString::number(system.size() + 1)), sim);
}
