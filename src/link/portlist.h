#pragma once
// The ports the user can choose from. Entry 0 is "Unknown" (no port chosen); then the
// system's serial ports, the built-in simulated controller, and device paths the user adds
// (a pty of the simulator, an adapter the system list misses). An entry's number is what
// ComPort holds. Entries are only ever added at the end, so a number, once given, keeps its
// entry.
//
// The list owns one Port per entry, made on first use by the factory. A Port is used by one
// thread at a time: the controller thread, or a scan's probe while the scan runs. The list
// itself is shared by the window and the controller thread and locks for each call.

#include "link/port.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

namespace kelvanta {

struct PortEntry {
    enum class Kind { Unknown, System, Simulated, Device };
    Kind kind = Kind::Unknown;
    QString device;  // the device path; empty for "Unknown" and the simulated controller
    QString label;   // what the port list shows
};

inline const QString SimulatedPortName = QStringLiteral("Simulated controller");

class PortList {
public:
    // Makes the Port of an entry; nullptr when it cannot be made. The default makes a
    // SerialDevicePort for device entries and nothing for the simulated controller.
    using Factory = std::function<std::unique_ptr<Port>(const PortEntry&)>;

    PortList();
    ~PortList();

    // The machine's serial ports as the system lists them, leaving out the kernel's console.
    static QList<PortEntry> systemPorts();

    // Adds the system's ports (not already listed) and, when wanted, the simulated controller.
    void addSystemPorts();
    // The same, with the system's list read on a thread of its own: reading it walks the whole
    // tty tree (tens of milliseconds), which a window's start should not wait for. The ports
    // are added when something first needs the whole list (count, labels, a scan, a name or
    // number to resolve); an entry already given out is used without waiting.
    void addSystemPortsInBackground();
    int addSimulated();
    // Adds a device path unless it is listed; gives its entry number.
    int addDevice(const QString& path);

    void setFactory(Factory factory) { m_factory = std::move(factory); }
    void setSimulatedFactory(std::function<std::unique_ptr<Port>()> factory);

    int count() const;
    PortEntry entry(int index) const;
    QStringList labels() const;
    // The entry's Port, made on first use; nullptr for entry 0, a number out of range, or an
    // entry whose Port cannot be made.
    Port* port(int index);
    // Takes in a Port made elsewhere for an entry (tests, or a port that is already built).
    int addPort(PortEntry entry, std::unique_ptr<Port> port);

    // The entries a scan tries: every device, system or added; not the simulated controller.
    QList<int> scanCandidates() const;
    int simulatedIndex() const;

    // How an entry is kept in a setup file ("COM Port"), and back. A stored device path finds
    // its entry again, or is added when the device exists; the simulated controller is stored
    // by its name; a bare number (older files) counts as it always has, over the system's
    // ports and then the simulated controller. Anything else gives 0.
    QString settingValue(int index) const;
    int indexForSetting(const QString& value);

    // Entry number for what a user typed: an entry number, a device path (added when it
    // exists), "sim" or the simulated controller's name. -1 when nothing matches.
    int resolve(const QString& text);

private:
    // Adds the system's ports read in the background, once they are needed. Waits for the
    // reading without holding the lock, so that calls that need no list go on meanwhile.
    void settle() const;
    bool has(int index) const { return index >= 0 && index < static_cast<int>(m_entries.size()); }
    void addListed(const QList<PortEntry>& system);
    int simulatedIndexLocked() const;

    mutable std::recursive_mutex m_lock;
    std::vector<PortEntry> m_entries;
    mutable std::shared_future<QList<PortEntry>> m_pending;
    std::vector<std::unique_ptr<Port>> m_ports;
    Factory m_factory;
    std::function<std::unique_ptr<Port>()> m_simulatedFactory;
};

}  // namespace kelvanta
