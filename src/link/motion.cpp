/*
 * Reads the in-position flag: IsInPosition does the "di" exchange on the link, and
 * inPositionFromReply parses its reply.
 */
#include "link/motion.h"

#include "link/encodings.h"

#include <QRegularExpression>

namespace kelvanta {

bool inPositionFromReply(const QString& reply)
{
    static const QRegularExpression pattern(QStringLiteral("^IP=.*OP=.*$"),
                                            QRegularExpression::DotMatchesEverythingOption);
    if (!pattern.match(reply).hasMatch() || reply.size() < 14)
        return false;
    // Index 3 is the fourth character of the string; a result that is not eight characters long
    // gives false.
    const QString bits = Get8Binary(GetDec(reply.mid(13, 4)));
    return bits.size() == 8 && bits.at(3) == QLatin1Char('1');
}

bool IsInPosition(Link& link)
{
    if (!link.WriteCommand(QStringLiteral("di")))
        return false;
    return inPositionFromReply(link.ReadReply());
}

}  // namespace kelvanta
