#pragma once
// A link to the simulated controller in process, on a manual clock (time moves only when the
// link waits), with a prompter that records what it is asked.

#include "link/clock.h"
#include "link/link.h"
#include "link/prompter.h"
#include "sim/simulatedport.h"

#include <memory>

namespace kelvanta::testing {

class SimulatedLink {
public:
    explicit SimulatedLink(SimOptions options = {})
    {
        auto p = std::make_unique<SimulatedPort>(clock, options);
        port = p.get();
        entry = ports.addPort({PortEntry::Kind::Simulated, QString(), SimulatedPortName}, std::move(p));
        link.parallelProbes = false;
    }
    // Chooses the simulated port and checks the link; true when the controller answered.
    bool connect()
    {
        link.ComPort = entry;
        return link.CheckLink();
    }
    SimulatedController& sim() { return port->controller(); }

    ManualClock clock;
    ScriptedPrompter prompter;
    PortList ports;
    Link link{ports, clock, prompter};
    SimulatedPort* port = nullptr;
    int entry = 0;
};

}  // namespace kelvanta::testing
