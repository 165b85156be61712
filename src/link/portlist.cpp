/*
 * Keeps the numbered list of ports and makes each entry's Port on first use. m_entries and m_ports
 * grow together at the same index, and an entry's slot stays empty until port() fills it. The
 * system's ports may be read on a background thread into m_pending. settle waits for that reading
 * and folds it in when a call needs the whole list, while calls on a number already listed skip
 * the wait. Duplicates are kept out by device path, so a path added by hand before the system's
 * list arrived keeps its number.
 */
#include "link/portlist.h"

#include "link/serialdeviceport.h"

#include <QFile>
#include <QFileInfo>
#include <QSerialPortInfo>

namespace kelvanta {

namespace {

// Names of the kernel's active consoles ("tty0 ttyS0"); writing commands there would land on
// the console, so scans and the list leave them out.
QStringList consoleDevices()
{
    // When the file cannot be opened, the list of consoles is empty and no port is left out.
    QFile f(QStringLiteral("/sys/class/tty/console/active"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // simplified folds the trailing newline and repeated spaces, so the text splits into bare
    // names.
    return QString::fromLatin1(f.readAll()).simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

}  // namespace

PortList::PortList()
{
    // Entry 0 has no device and its slot is never filled, so port(0) gives nullptr and real ports
    // start at 1.
    m_entries.push_back({PortEntry::Kind::Unknown, QString(), QStringLiteral("Unknown")});
    m_ports.emplace_back();
}

PortList::~PortList() = default;

QList<PortEntry> PortList::systemPorts()
{
    const QStringList consoles = consoleDevices();
    QList<PortEntry> out;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        // portName is the short name (ttyS0), the form the console file uses, not the /dev path.
        if (consoles.contains(info.portName()))
            continue;
        QString label = info.systemLocation();
        if (!info.description().isEmpty())
            label += QStringLiteral(" (") + info.description() + QLatin1Char(')');
        out.append({PortEntry::Kind::System, info.systemLocation(), label});
    }
    return out;
}

void PortList::addSystemPorts()
{
    // A background reading still pending is folded in first; addListed then skips the ports that
    // both readings list.
    settle();
    const QList<PortEntry> system = systemPorts();
    std::lock_guard lock(m_lock);
    addListed(system);
}

void PortList::addSystemPortsInBackground()
{
    std::lock_guard lock(m_lock);
    // One reading at a time: while one is pending, or is done but not yet folded in by settle, a
    // further call does nothing.
    if (!m_pending.valid())
        m_pending = std::async(std::launch::async, &PortList::systemPorts).share();
}

void PortList::settle() const
{
    std::shared_future<QList<PortEntry>> pending;
    {
        std::lock_guard lock(m_lock);
        pending = m_pending;
    }
    if (!pending.valid())
        return;
    const QList<PortEntry> system = pending.get();
    std::lock_guard lock(m_lock);
    // Two callers may have waited on the same reading; only the first to retake the lock folds it
    // in and clears m_pending.
    if (m_pending.valid()) {
        m_pending = {};
        // settle is const so that the const getters can call it, yet it adds entries.
        const_cast<PortList*>(this)->addListed(system);
    }
}

void PortList::addListed(const QList<PortEntry>& system)
{
    for (const PortEntry& e : system) {
        bool listed = false;
        for (const PortEntry& have : m_entries)
            listed = listed || have.device == e.device;
        if (!listed) {
            m_entries.push_back(e);
            // Keeps m_ports as long as m_entries; port() fills the new slot later.
            m_ports.emplace_back();
        }
    }
}

int PortList::count() const
{
    settle();
    std::lock_guard lock(m_lock);
    return static_cast<int>(m_entries.size());
}

PortEntry PortList::entry(int index) const
{
    {
        std::lock_guard lock(m_lock);
        if (has(index))
            return m_entries[static_cast<size_t>(index)];
    }
    settle();
    std::lock_guard lock(m_lock);
    // at throws std::out_of_range for a number still beyond the list; a negative number converts
    // to a huge size_t and throws too.
    return m_entries.at(static_cast<size_t>(index));
}

int PortList::addSimulated()
{
    std::lock_guard lock(m_lock);
    // At most one simulated entry: a second call gives the number of the first.
    const int have = simulatedIndexLocked();
    if (have > 0)
        return have;
    m_entries.push_back({PortEntry::Kind::Simulated, QString(), SimulatedPortName});
    m_ports.emplace_back();
    return static_cast<int>(m_entries.size()) - 1;
}

int PortList::addDevice(const QString& path)
{
    // A system port not read yet is taken as a device; the system's list then leaves it out.
    std::lock_guard lock(m_lock);
    for (size_t i = 1; i < m_entries.size(); ++i)
        if (m_entries[i].device == path)
            return static_cast<int>(i);
    m_entries.push_back({PortEntry::Kind::Device, path, path});
    m_ports.emplace_back();
    return static_cast<int>(m_entries.size()) - 1;
}

int PortList::addPort(PortEntry entry, std::unique_ptr<Port> port)
{
    std::lock_guard lock(m_lock);
    // No duplicate check, and the slot is already filled, so port() calls no factory for this
    // entry.
    m_entries.push_back(std::move(entry));
    m_ports.push_back(std::move(port));
    return static_cast<int>(m_entries.size()) - 1;
}

void PortList::setSimulatedFactory(std::function<std::unique_ptr<Port>()> factory)
{
    std::lock_guard lock(m_lock);
    m_simulatedFactory = std::move(factory);
}

QStringList PortList::labels() const
{
    settle();
    std::lock_guard lock(m_lock);
    QStringList out;
    for (const PortEntry& e : m_entries)
        out << e.label;
    return out;
}

Port* PortList::port(int index)
{
    bool listed = false;
    {
        std::lock_guard lock(m_lock);
        listed = has(index);
    }
    // The background reading is waited for only when the number is not listed yet.
    if (!listed)
        settle();
    std::lock_guard lock(m_lock);
    if (index <= 0 || !has(index))
        return nullptr;
    auto& slot = m_ports[static_cast<size_t>(index)];
    // The factories are tried in order: the set factory, then the simulated factory for the
    // simulated entry, then a SerialDevicePort for any entry with a path. When all of them give
    // nothing, the slot stays empty and the next call tries again. The Port lives on the heap, so
    // its pointer stays good when the vector grows.
    if (!slot) {
        const PortEntry& e = m_entries[static_cast<size_t>(index)];
        if (m_factory)
            slot = m_factory(e);
        if (!slot && e.kind == PortEntry::Kind::Simulated && m_simulatedFactory)
            slot = m_simulatedFactory();
        if (!slot && !e.device.isEmpty())
            slot = std::make_unique<SerialDevicePort>(e.device);
    }
    return slot.get();
}

QList<int> PortList::scanCandidates() const
{
    settle();
    std::lock_guard lock(m_lock);
    QList<int> out;
    // Skips entry 0; simulated entries and entries added by addPort with kind Unknown are not
    // scanned.
    for (size_t i = 1; i < m_entries.size(); ++i)
        if (m_entries[i].kind == PortEntry::Kind::System || m_entries[i].kind == PortEntry::Kind::Device)
            out << static_cast<int>(i);
    return out;
}

int PortList::simulatedIndex() const
{
    // The simulated controller is never among the system's ports: no need to wait for them.
    std::lock_guard lock(m_lock);
    return simulatedIndexLocked();
}

int PortList::simulatedIndexLocked() const
{
    for (size_t i = 1; i < m_entries.size(); ++i)
        if (m_entries[i].kind == PortEntry::Kind::Simulated)
            return static_cast<int>(i);
    return -1;
}

QString PortList::settingValue(int index) const
{
    std::lock_guard lock(m_lock);
    // The same "0" that indexForSetting reads back as no port.
    if (index <= 0 || !has(index))
        return QStringLiteral("0");
    const PortEntry& e = m_entries[static_cast<size_t>(index)];
    return e.kind == PortEntry::Kind::Simulated ? SimulatedPortName : e.device;
}

int PortList::indexForSetting(const QString& value)
{
    const QString v = value.trimmed();
    if (v.isEmpty() || v == QLatin1String("0"))
        return 0;
    bool isNumber = false;
    const int n = v.toInt(&isNumber);
    if (isNumber) {
        // Older files number the entries as the list always had them: the system's ports,
        // then the simulated controller, then devices, whatever order they were added in.
        settle();
        std::lock_guard lock(m_lock);
        QList<int> numbered;
        // For example, with entries Unknown, a device (1), a system port (2) and the simulated
        // controller (3), numbered becomes 2, 3, 1: a stored 1 gives entry 2, a stored 3 gives
        // entry 1, and a stored 4 gives 0.
        for (const PortEntry::Kind kind : {PortEntry::Kind::System, PortEntry::Kind::Simulated})
            for (size_t i = 1; i < m_entries.size(); ++i)
                if (m_entries[i].kind == kind)
                    numbered << static_cast<int>(i);
        for (size_t i = 1; i < m_entries.size(); ++i)
            if (!numbered.contains(static_cast<int>(i)))
                numbered << static_cast<int>(i);
        return n >= 1 && n <= numbered.size() ? numbered[n - 1] : 0;
    }
    // resolve may add an existing device path as a new entry; no match gives 0.
    const int found = resolve(v);
    return found < 0 ? 0 : found;
}

int PortList::resolve(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return -1;
    // Needs no settle, since the simulated entry never comes from the system's list; gives -1 when
    // none was added.
    if (t.compare(QLatin1String("sim"), Qt::CaseInsensitive) == 0 || t == SimulatedPortName)
        return simulatedIndex();
    settle();
    {
        std::lock_guard lock(m_lock);
        // The label matches too, so a text copied from the list, path and description together,
        // finds its entry.
        for (size_t i = 1; i < m_entries.size(); ++i)
            if (m_entries[i].device == t || m_entries[i].label == t)
                return static_cast<int>(i);
        bool isNumber = false;
        const int n = t.toInt(&isNumber);
        // Here a number is the entry number itself, not the older numbering of indexForSetting; 0
        // gives -1.
        if (isNumber)
            return n >= 1 && has(n) ? n : -1;
    }
    // Only an absolute path that exists is added as a device.
    if (t.startsWith(QLatin1Char('/')) && QFileInfo::exists(t))
        return addDevice(t);
    return -1;
}

}  // namespace kelvanta
