#pragma once
// Helpers for driving the simulated controller in tests.

#include "sim/simulatedcontroller.h"

#include <QByteArray>
#include <QString>
#include <functional>

namespace kelvanta::test {

inline SimOptions unpacedOptions()
{
    SimOptions o;
    o.paced = false;
    return o;
}

// The worked example program: move to 5 in, wait, three forward moves of 1 in with output 2
// set high after 0.5 in, output 1 high, back to the loop.
inline const QByteArray WorkedExample =
    "SP1B17\rTA64\rTD64\rFPD8C\rWT1F4\rRP3\rSP1B17\rTA64\rTD64\rFL2B6\rAD15B\\1002\rRE0\r"
    "SO00010001\rGT0005\rEN0000\rEN\r";

class SimDriver {
public:
    explicit SimDriver(SimOptions options = unpacedOptions()) : c(options) {}

    // Sends a command with its carriage return; gives everything the controller sent back.
    QByteArray send(const QByteArray& command)
    {
        c.feed(command + "\r");
        return c.takeOutput();
    }
    // The download frame: "L", CR, the text, the character 3, CR.
    QByteArray download(const QByteArray& text)
    {
        c.feed("L\r" + text + "\x03\r");
        return c.takeOutput();
    }
    // Advances one millisecond at a time until cond holds; false after maxMs.
    bool runUntil(const std::function<bool()>& cond, qint64 maxMs)
    {
        for (qint64 i = 0; i < maxMs; ++i) {
            if (cond())
                return true;
            c.advance(1);
        }
        return cond();
    }
    quint16 status() { return static_cast<quint16>(reading("dR").mid(3).toUInt(nullptr, 16)); }

    // The reply as the tool reads it (see toolReading).
    QString reading(const QByteArray& command);

    SimulatedController c;
};

// The tool's reading of a reply: a line feed and ">" alone give nothing; a reply that begins
// with a line feed and a blank gives the text between them and the closing CR LF ">"; one
// that begins with a line feed and a capital letter loses only the line feed and the ">".
inline QString toolReading(const QByteArray& raw)
{
    const QString t = QString::fromLatin1(raw);
    if (!t.contains(u'>') || t.size() == 2)
        return {};
    if (t.size() != 4 && t.startsWith(QStringLiteral("\n>")))
        return t.mid(4).chopped(1);
    if (t.size() >= 5 && t[1] == u' ' && t.right(3).contains(u'>'))
        return t.mid(2).chopped(3);
    if (t.size() >= 2 && t[0] == u'\n' && t[1] >= u'A' && t[1] <= u'Z')
        return t.mid(1).chopped(1);
    return {};
}

inline QString SimDriver::reading(const QByteArray& command) { return toolReading(send(command)); }

// Hexadecimal field of a reading: 'width' characters from 1-based position 'pos'.
inline qint32 hexAt(const QString& reading, int pos, int width)
{
    return static_cast<qint32>(reading.mid(pos - 1, width).toUInt(nullptr, 16));
}

}  // namespace kelvanta::test
