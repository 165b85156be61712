/*
 * Reads and writes the EEPROM text file. Two tables map key names to pointers to members of
 * Registers, one for the qint32 fields and one for the int fields, and both loading and saving
 * walk them. A key added to a table is therefore read and written alike. Loading starts from the
 * factory contents and overlays each line it understands. Saving writes every register and
 * variable but only the non-empty program and demo texts, then hands the whole buffer to
 * writeWholeFile.
 */
#include "sim/eepromfile.h"

#include "link/atomicfile.h"

#include <QFile>
#include <QUrl>

namespace kelvanta::sim {

namespace {

struct RegisterField {
    const char* key;
    qint32 Registers::*field;
};

// The order here is the order in which registerLines writes the keys and registersText shows them.
const RegisterField registerFields[] = {
    {"stroke", &Registers::stroke},
    {"speed", &Registers::speed},
    {"accel", &Registers::accelTime},
    {"decel", &Registers::decelTime},
    {"holding", &Registers::holdingTorque},
    {"band", &Registers::band},
    {"inpositiontimeout", &Registers::inPositionTimeout},
    {"kp", &Registers::kp},
    {"ki", &Registers::ki},
    {"kv", &Registers::kv},
    {"kt", &Registers::kt},
    {"monitor", &Registers::monitorTime},
    {"reverselimit", &Registers::reverseLimit},
    {"forwardlimit", &Registers::forwardLimit},
    {"maxspeed", &Registers::maxSpeed},
    {"speederror", &Registers::speedErrorLimit},
    {"password", &Registers::password},
};

struct IntField {
    const char* key;
    int Registers::*field;
};

const IntField intFields[] = {
    {"orientation", &Registers::orientation},
    {"bore", &Registers::bore},
    {"valves", &Registers::valves},
    {"flags", &Registers::flags},
    {"units", &Registers::units},
};

QByteArray encode(const QString& text) { return QUrl::toPercentEncoding(text); }
QString decode(const QByteArray& text) { return QUrl::fromPercentEncoding(text); }

}  // namespace

EepromContents factoryEeprom()
{
    EepromContents c;
    // Variable names and values come from a freshly built DeviceState, so they match
    // resetVariables; the registers come from the member default.
    DeviceState fresh;
    c.variables = fresh.variables;
    return c;
}

bool loadEeprom(const QString& path, EepromContents& contents)
{
    // Reset first, so a caller whose file is missing or unreadable still gets the factory contents
    // while false reports the failure.
    contents = factoryEeprom();
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray& raw : lines) {
        const QByteArray line = raw.trimmed();
        const int eq = line.indexOf('=');
        // A line needs a key before '='. Lines such as "=5", lines without '=' and lines starting
        // with '#' are skipped.
        if (eq <= 0 || line.startsWith('#'))
            continue;
        const QByteArray key = line.left(eq);
        const QByteArray value = line.mid(eq + 1);
        bool ok = false;
        // The value is parsed once for all keys. A non-numeric value leaves ok false, so a line
        // such as "speed=fast" changes no register.
        const qint32 number = value.toInt(&ok);
        for (const RegisterField& f : registerFields)
            if (key == f.key && ok)
                contents.registers.*(f.field) = number;
        for (const IntField& f : intFields)
            if (key == f.key && ok)
                contents.registers.*(f.field) = number;
        if (key == "softlimits" && ok)
            contents.registers.softLimits = number != 0;
        // Variable lines have the form "var.N=name,value" with the name percent-encoded. An index
        // outside 0..63 or a missing comma skips the line, and a value that fails to parse becomes
        // 0.
        if (key.startsWith("var.")) {
            const int index = key.mid(4).toInt(&ok);
            const int comma = value.indexOf(',');
            if (ok && index >= 0 && index < 64 && comma >= 0) {
                auto& v = contents.variables[static_cast<size_t>(index)];
                v.name = decode(value.left(comma));
                v.value = value.mid(comma + 1).toInt();
            }
        } else if (key.startsWith("program.")) {
            // Locations outside ProgramLocations or DemoLocations are skipped; the stored text is
            // percent-decoded.
            const int index = key.mid(8).toInt(&ok);
            if (ok && index >= 0 && index < ProgramLocations)
                contents.programs[static_cast<size_t>(index)] = decode(value);
        } else if (key.startsWith("demo.")) {
            const int index = key.mid(5).toInt(&ok);
            if (ok && index >= 0 && index < DemoLocations)
                contents.demos[static_cast<size_t>(index)] = decode(value);
        }
    }
    return true;
}

namespace {

// Each field becomes "key=number" followed by the separator, and the separator also ends the last
// pair.
QByteArray registerLines(const Registers& r, char separator)
{
    QByteArray out;
    for (const RegisterField& f : registerFields)
        out += QByteArray(f.key) + '=' + QByteArray::number(r.*(f.field)) + separator;
    for (const IntField& f : intFields)
        out += QByteArray(f.key) + '=' + QByteArray::number(r.*(f.field)) + separator;
    out += "softlimits=" + QByteArray::number(r.softLimits ? 1 : 0) + separator;
    return out;
}

}  // namespace

QString registersText(const Registers& registers)
{
    // With a blank as separator, the trailing blank is trimmed, for example "stroke=6935
    // speed=6935 ... softlimits=0".
    return QString::fromLatin1(registerLines(registers, ' ')).trimmed();
}

bool saveEeprom(const QString& path, const EepromContents& contents)
{
    if (path.isEmpty())
        return false;
    // The leading line starts with '#', so loadEeprom skips it.
    QByteArray out = "# Kelvanta simulated controller EEPROM\n";
    out += registerLines(contents.registers, '\n');
    for (int i = 0; i < 64; ++i) {
        const auto& v = contents.variables[static_cast<size_t>(i)];
        // The name is percent-encoded, so a comma or line break in it cannot break the
        // "name,value" split or the line on loading.
        out += "var." + QByteArray::number(i) + '=' + encode(v.name) + ',' + QByteArray::number(v.value) + '\n';
    }
    // Empty locations are left out of the file; on loading they stay empty from the factory
    // contents.
    for (int i = 0; i < ProgramLocations; ++i)
        if (!contents.programs[static_cast<size_t>(i)].isEmpty())
            out += "program." + QByteArray::number(i) + '=' + encode(contents.programs[static_cast<size_t>(i)]) + '\n';
    for (int i = 0; i < DemoLocations; ++i)
        if (!contents.demos[static_cast<size_t>(i)].isEmpty())
            out += "demo." + QByteArray::number(i) + '=' + encode(contents.demos[static_cast<size_t>(i)]) + '\n';
    return writeWholeFile(path, out);
}

}  // namespace kelvanta::sim
