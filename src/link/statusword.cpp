#include "link/statusword.h"

#include "link/encodings.h"

#include <cctype>
#include <cmath>

namespace kelvanta {

quint16 statusWord(const QString& dRReply)
{
    // GetDec reads four digits ended by a carriage return as a signed 16-bit number; the bits
    // are what matter, so bit 15 is kept rather than turning the whole word into zeros.
    const float value = GetDec(dRReply.mid(3));
    if (!std::isfinite(value))
        return 0;
    return static_cast<quint16>(static_cast<qint64>(value) & 0xFFFF);
}

bool isStatusWordReply(const QString& dRReply)
{
    if (dRReply.size() < 7)
        return false;
    for (const QChar c : dRReply.mid(3, 4))
        if (!isxdigit(c.toLatin1()))
            return false;
    return true;
}

bool statusWordBit(const QString& dRReply, int bit) { return (statusWord(dRReply) >> bit) & 1; }

bool pausedReply(const QString& dxReply)
{
    if (dxReply.size() < 4)
        return false;
    const QChar c = dxReply.at(3);
    return c >= QLatin1Char('1') && c <= QLatin1Char('9');
}

}  // namespace kelvanta
