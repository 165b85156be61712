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
    QFile f(QStringLiteral("/sys/class/tty/console/active"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(f.readAll()).simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

}  // namespace

PortList::PortList()
{
    m_entries.push_back({PortEntry::Kind::Unknown, QString(), QStringLiteral("Unknown")});
    m_ports.emplace_back();
}

PortList::~PortList() = default;

QList<PortEntry> PortList::systemPorts()
{
    const QStringList consoles = consoleDevices();
    QList<PortEntry> out;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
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
    for (const PortEntry& e : systemPorts()) {
        bool listed = false;
        for (const PortEntry& have : m_entries)
            listed = listed || have.device == e.device;
        if (!listed) {
            m_entries.push_back(e);
            m_ports.emplace_back();
        }
    }
}

int PortList::addSimulated()
{
    const int have = simulatedIndex();
    if (have > 0)
        return have;
    m_entries.push_back({PortEntry::Kind::Simulated, QString(), SimulatedPortName});
    m_ports.emplace_back();
    return count() - 1;
}

int PortList::addDevice(const QString& path)
{
    for (int i = 1; i < count(); ++i)
        if (m_entries[i].device == path)
            return i;
    m_entries.push_back({PortEntry::Kind::Device, path, path});
    m_ports.emplace_back();
    return count() - 1;
}

int PortList::addPort(PortEntry entry, std::unique_ptr<Port> port)
{
    m_entries.push_back(std::move(entry));
    m_ports.push_back(std::move(port));
    return count() - 1;
}

void PortList::setSimulatedFactory(std::function<std::unique_ptr<Port>()> factory)
{
    m_simulatedFactory = std::move(factory);
}

QStringList PortList::labels() const
{
    QStringList out;
    for (const PortEntry& e : m_entries)
        out << e.label;
    return out;
}

Port* PortList::port(int index)
{
    if (index <= 0 || index >= count())
        return nullptr;
    auto& slot = m_ports[static_cast<size_t>(index)];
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
    QList<int> out;
    for (int i = 1; i < count(); ++i)
        if (m_entries[i].kind == PortEntry::Kind::System || m_entries[i].kind == PortEntry::Kind::Device)
            out << i;
    return out;
}

int PortList::simulatedIndex() const
{
    for (int i = 1; i < count(); ++i)
        if (m_entries[i].kind == PortEntry::Kind::Simulated)
            return i;
    return -1;
}

QString PortList::settingValue(int index) const
{
    if (index <= 0 || index >= count())
        return QStringLiteral("0");
    const PortEntry& e = m_entries[static_cast<size_t>(index)];
    return e.kind == PortEntry::Kind::Simulated ? SimulatedPortName : e.device;
}

int PortList::indexForSetting(const QString& value)
{
    const QString v = value.trimmed();
    if (v.isEmpty() || v == QLatin1String("0"))
        return 0;
    const int found = resolve(v);
    return found < 0 ? 0 : found;
}

int PortList::resolve(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return -1;
    if (t.compare(QLatin1String("sim"), Qt::CaseInsensitive) == 0 || t == SimulatedPortName)
        return simulatedIndex();
    for (int i = 1; i < count(); ++i)
        if (m_entries[i].device == t || m_entries[i].label == t)
            return i;
    bool isNumber = false;
    const int n = t.toInt(&isNumber);
    if (isNumber)
        return n >= 1 && n < count() ? n : -1;
    if (t.startsWith(QLatin1Char('/')) && QFileInfo::exists(t))
        return addDevice(t);
    return -1;
}

}  // namespace kelvanta
