/*
 * Builds the bytes of framed replies and the hex number texts inside them. The two framings differ
 * only in the blank after the leading line feed.
 */
#include "sim/replyformat.h"

namespace kelvanta::sim {

QByteArray frameReply(const QString& text) { return "\n " + text.toLatin1() + "\r\n>"; }

QByteArray frameLineReply(const QString& text) { return "\n" + text.toLatin1() + "\r\n>"; }

QByteArray acknowledgement() { return QByteArray(Prompt); }

QByteArray banner(const QString& identity)
{
    return "\r\n" + identity.toLatin1() + "\r\n" + MakerLine + "\r\n>";
}

QString hex4(qint64 value)
{
    // The mask keeps the low 16 bits: hex4(-1) gives "FFFF" and hex4(0x12345) gives "2345".
    return QString::number(static_cast<quint16>(value & 0xFFFF), 16).toUpper().rightJustified(4, u'0');
}

QString hex8(qint64 value)
{
    return QString::number(static_cast<quint32>(value & 0xFFFFFFFF), 16).toUpper().rightJustified(8, u'0');
}

QString field(const char* letters, const QString& value) { return QLatin1String(letters) + u'=' + value; }

QString joinFields(std::initializer_list<QString> fields)
{
    QString out;
    for (const QString& f : fields) {
        if (!out.isEmpty())
            out += QStringLiteral("   ");
        out += f;
    }
    return out;
}

qint32 parseHex(const QString& text, bool* ok)
{
    quint32 value = 0;
    int digits = 0;
    // Reading stops at the first non-hex character or after eight digits: "1A2Z" gives 0x1A2, and
    // "FFFFFFFF" gives -1 after the signed cast.
    for (QChar c : text) {
        const int d = c.isDigit() ? c.unicode() - '0'
                      : (c.toUpper() >= u'A' && c.toUpper() <= u'F') ? c.toUpper().unicode() - 'A' + 10
                                                                    : -1;
        if (d < 0 || digits == 8)
            break;
        value = value * 16 + static_cast<quint32>(d);
        ++digits;
    }
    if (ok)
        *ok = digits > 0;
    return static_cast<qint32>(value);
}

}  // namespace kelvanta::sim
