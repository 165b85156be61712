/*
 * Runs one status-poll tick over a Link: the link check, then the "dx" and "dR" questions. Their
 * replies are decoded into a RunState, and the program is stopped when the Stop item was enabled
 * and nothing is executing. Between exchanges the giveWay callback may end the tick, which leaves
 * gaveWay set and stateRead false.
 */
#include "link/statuspoll.h"

#include "link/programtransfer.h"

namespace kelvanta {

RunState decodeRunState(const QString& dxReply, const QString& dRReply)
{
    if (pausedReply(dxReply))
        return RunState::Paused;
    const quint16 word = statusWord(dRReply);
    // Any of bits 3, 4, 5 or 7 wins over bit 9: 0x0208 decodes as Executing, 0x0200 as Error and 0
    // as Halted.
    if (word & ((1u << 3) | (1u << 4) | (1u << 5) | (1u << 7)))
        return RunState::Executing;
    return (word & (1u << 9)) ? RunState::Error : RunState::Halted;
}

QString runStateText(RunState state)
{
    switch (state) {
    case RunState::Executing:
        return QStringLiteral("Executing ");
    case RunState::Halted:
        return QStringLiteral("Halted ");
    case RunState::Error:
        return QStringLiteral("Error ");
    case RunState::Paused:
        return QStringLiteral("Paused");
    case RunState::Offline:
        return QStringLiteral("Halted");
    }
    return {};
}

StatusPollResult StatusPoll(Link& link, bool stopEnabled, const std::function<bool()>& giveWay)
{
    StatusPollResult result;
    // LinkHalted is true only after a failed link check, so each tick starts by clearing it.
    link.LinkHalted = false;
    if (!link.CheckLink(giveWay)) {
        link.SetOnlineStatus(false);
        link.LinkHalted = true;
        return result;
    }
    result.online = true;
    link.SetOnlineStatus(true);
    auto yield = [&] {
        result.gaveWay = giveWay && giveWay();
        return result.gaveWay;
    };
    if (yield())
        return result;
    link.WriteCommand(QStringLiteral("dx"));
    const QString dx = link.ReadReply();
    // A paused reply ends the tick here, so "dR" is not asked and a paused program is never
    // stopped.
    if (pausedReply(dx)) {
        result.state = RunState::Paused;
        result.stateRead = true;
        return result;
    }
    if (yield())
        return result;
    link.WriteCommand(QStringLiteral("dR"));
    const QString dR = link.ReadReply();
    result.state = decodeRunState(dx, dR);
    // A "dx" that was not answered could have said paused; a "dR" that was not answered says
    // nothing at all.
    result.stateRead = !dx.isEmpty() && isStatusWordReply(dR);
    // Halted and Error both lead to the stop when the Stop item was enabled at the start of the
    // tick.
    if (result.state != RunState::Executing && stopEnabled) {
        if (yield())
            return result;  // the next tick stops it
        result.programEnded = true;
        StopProgram(link);
    }
    link.LinkHalted = false;
    return result;
}

}  // namespace kelvanta
