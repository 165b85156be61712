#pragma once
// The status poll's questions to the controller ("dx": is a program paused; "dR": the status
// word) and what the status bar's run-state panel shows for the answers.

#include "link/link.h"
#include "link/statusword.h"

#include <functional>

namespace kelvanta {

enum class RunState { Executing, Halted, Error, Paused, Offline };

// Paused, else Executing (bits 3, 4, 5 or 7), else Error (bit 9), else Halted.
RunState decodeRunState(const QString& dxReply, const QString& dRReply);
// The run-state panel: "Executing ", "Halted ", "Error ", "Paused"; "Halted" when offline.
QString runStateText(RunState state);

struct StatusPollResult {
    bool online = false;
    RunState state = RunState::Offline;
    // The program had ended while the Stop item was enabled: Run is to be enabled and Stop
    // disabled again (StopProgram has been sent).
    bool programEnded = false;
    // The tick ended early for a command waiting behind it: the run state was not read.
    bool gaveWay = false;
    // The controller answered "dx" and "dR" readably: `state` is what it said. When false,
    // `state` is only the panel's default and says nothing about the controller.
    bool stateRead = false;
};

// One tick of the status poll: the link check ("dk"; the identity only when the connection is
// new), then the run state ("dx", "dR"). `stopEnabled` is the state of the Stop menu item when
// the tick started. `giveWay`, asked between the exchanges, ends the tick early when it says
// that a command is waiting, so that the command waits for one exchange at most.
StatusPollResult StatusPoll(Link& link, bool stopEnabled, const std::function<bool()>& giveWay = {});

}  // namespace kelvanta
