/*
 * Decodes the controller's fixed-layout replies into numbers and runs one monitoring tick over a
 * Link. hexCounts is the shared field reader: decodeIo, decodePositions and decodeField cut fields
 * at fixed character offsets and pass them to it. MonitorTick drops stale input, exchanges "di"
 * and "df" when asked, then "p" and "de", and stops at the first failed exchange. The brake
 * helpers turn its raw "df" reading into milliamps and text.
 */
#include "display/monitoring.h"

#include "link/encodings.h"
#include "link/port.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <cmath>

namespace kelvanta {

std::optional<qint32> hexCounts(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() > 8)
        return std::nullopt;
    // Hexadecimal digits only: the number reader would also take a sign ("+00").
    for (const QChar c : t)
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f')))
            return std::nullopt;
    bool ok = false;
    // Read unsigned, then reinterpreted: "FFFFFFFF" gives -1, while "FFFF", with fewer than eight
    // digits, stays 65535.
    const quint32 value = t.toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    return static_cast<qint32>(value);  // eight digits: two's complement
}

std::optional<IoState> decodeIo(const QString& reply)
{
    static const QRegularExpression pattern(QStringLiteral("^IP=.*OP=.*$"),
                                            QRegularExpression::DotMatchesEverythingOption);
    if (!pattern.match(reply).hasMatch())
        return std::nullopt;
    // Four digits from index 3 for the inputs and from index 13 for the outputs; the outputs keep
    // only bits 0 to 5.
    const auto inputs = hexCounts(reply.mid(3, 4));
    const auto outputs = hexCounts(reply.mid(13, 4));
    if (!inputs || !outputs)
        return std::nullopt;
    IoState io;
    io.inputs = static_cast<quint8>(*inputs & 0xFF);
    io.outputs = static_cast<quint8>(*outputs & 0x3F);
    if (reply.size() > 17) {
        // Read only from a reply longer than 17 characters. Valve 1 is bit 5 and valve 2 bit 4; an
        // unreadable field leaves valvesRead false.
        if (const auto valves = hexCounts(reply.mid(23, 4))) {
            io.valvesRead = true;
            io.valve1 = (*valves >> 5) & 1;
            io.valve2 = (*valves >> 4) & 1;
        }
    }
    return io;
}

std::optional<Positions> decodePositions(const QString& reply)
{
    static const QRegularExpression pattern(QStringLiteral("^CP=.{8}.*AP=.{8}$"),
                                            QRegularExpression::DotMatchesEverythingOption);
    if (!pattern.match(reply).hasMatch())
        return std::nullopt;
    // The actual position is the eight characters after the closing "AP=", wherever the
    // commanded position's text ends.
    const auto commanded = hexCounts(reply.mid(3, 8));
    const auto actual = hexCounts(reply.right(8));
    if (!commanded || !actual)
        return std::nullopt;
    return Positions{*commanded, *actual};
}

std::optional<qint32> decodeField(const QString& reply, const QString& letters)
{
    if (!reply.startsWith(letters + QLatin1Char('=')))
        return std::nullopt;
    // The digits are taken from index 3 whatever the length of letters, which fits a two-letter
    // prefix.
    return hexCounts(reply.mid(3, 8));
}

bool isBrakeReading(qint32 reading) { return reading >= 0 && reading <= MaxBrakeReading; }

double brakeCurrentMilliamps(qint32 reading, int boreSize)
{
    if (boreSize != 0 && boreSize != 1)
        return 0.0;
    // For example a reading of 1085: (1085 - 61) x 5000 / 1024 / 2.8 = 1785.714..., rounded to
    // 1785.71, or 2678.57 for bore 1. Readings below 61 give a negative current.
    double ma = (static_cast<double>(reading) - 61.0) * 5000.0 / 1024.0 / 2.8;
    if (boreSize == 1)
        ma *= 1.5;
    return std::round(ma * 100.0) / 100.0;
}

QString formatBrakeCurrent(double milliamps)
{
    QString text = QString::number(milliamps, 'f', 2);
    // The text always has two decimals, so the loop stops at the point at worst: "12.50" becomes
    // "12.5", and "100.00" becomes "100".
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    // "-0.00" would otherwise show as "-0".
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}

namespace {

// Writes the command and reads its reply; empty with `error` set when either fails.
QString exchange(Link& link, const QString& command, QString& error)
{
    // error is written only on failure, so the caller must pass an empty string.
    if (!link.WriteCommand(command)) {
        error = link.CommErrorText;
        return QString();
    }
    const QString reply = link.ReadReply();
    if (reply.isEmpty())
        error = link.CommErrorText.isEmpty()
                    ? QStringLiteral("The controller did not answer \"%1\".").arg(command)
                    : link.CommErrorText;
    return reply;
}

}  // namespace

MonitorSample MonitorTick(Link& link, bool readIo)
{
    MonitorSample s;
    QElapsedTimer timer;
    timer.start();
    if (!link.PortConnected) {
        // A monitored controller that went offline (a failed status poll) is a failed tick,
        // not a quiet one: the window must not go on showing its last values as live.
        s.connected = false;
        s.error = QStringLiteral("The controller is not connected (OFFLINE).");
        return s;
    }
    // Whatever a stopped exchange left behind would pass for the next reply.
    if (Port* port = link.currentPort(); port && port->bytesWaiting() > 0)
        port->readAll();

    if (readIo) {
        s.ioAsked = true;
        QString error;
        const QString di = exchange(link, QStringLiteral("di"), error);
        if (!error.isEmpty()) {
            s.error = error;
            // A failed "di" ends the tick before the positions are read: ok stays false, and
            // durationMs covers what ran.
            s.durationMs = timer.elapsed();
            return s;
        }
        // A "di" reply that does not decode leaves io empty and skips "df", but the tick goes on
        // to the positions.
        s.io = decodeIo(di);
        if (s.io) {
            const QString df = exchange(link, QStringLiteral("df"), error);
            if (!error.isEmpty()) {
                s.error = error;
                s.durationMs = timer.elapsed();
                return s;
            }
            s.brakeReading = decodeField(df, QStringLiteral("BC"));
            // A reply without "BC=" is still read from index 3 when it has at least 11 characters.
            // Values outside 0 to MaxBrakeReading are then discarded.
            if (!s.brakeReading && df.size() >= 11)
                s.brakeReading = hexCounts(df.mid(3, 8));
            if (s.brakeReading && !isBrakeReading(*s.brakeReading))
                s.brakeReading.reset();
        }
    }

    QString error;
    const QString p = exchange(link, QStringLiteral("p"), error);
    if (error.isEmpty()) {
        if (const auto positions = decodePositions(p))
            s.positions = *positions;
        else
            error = QStringLiteral("The position reply \"%1\" could not be read.").arg(p.left(40));
    }
    if (error.isEmpty()) {
        const QString de = exchange(link, QStringLiteral("de"), error);
        if (error.isEmpty()) {
            // Unlike "df", the "de" reply's prefix is not checked: any reply of 11 or more
            // characters is read from index 3.
            const auto pe = de.size() >= 11 ? hexCounts(de.mid(3, 8)) : std::nullopt;
            if (pe)
                s.positionError = *pe;
            else
                error = QStringLiteral("The position error reply \"%1\" could not be read.").arg(de.left(40));
        }
    }
    s.ok = error.isEmpty();
    s.error = error;
    s.durationMs = timer.elapsed();
    return s;
}

QString outputMaskText(quint8 onBits)
{
    // Only bits 0 to 3 count, so outputs 5 and 6 never enter the mask.
    return GetHex(static_cast<qint32>(onBits & 0x0F));
}

}  // namespace kelvanta
