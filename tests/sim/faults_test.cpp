// Fault injection: the ways a line or a controller can misbehave on purpose.

#include "sim/faultinjector.h"
#include "sim/simsupport.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

using namespace kelvanta;
using namespace kelvanta::test;

namespace {

// Each test builds a simulator with unpaced timing and one kind of misbehaviour switched on.
SimOptions withFaults(const SimFaults& f)
{
    SimOptions o = unpacedOptions();
    o.faults = f;
    return o;
}

TEST(Faults, SilentControllerAnswersNothingButStillActs)
{
    // A silent controller still carries out commands, so "n3" sets outputs 1 and 2 even though
    // nothing is answered.
    SimDriver sim(withFaults({.silent = true}));
    EXPECT_EQ(sim.send("n3"), "");
    EXPECT_EQ(sim.send("dk"), "");
    EXPECT_EQ(sim.c.outputs(), 3);
}

TEST(Faults, EveryNthReplyDropped)
{
    // Replies are counted from the first, so with 3 the third reply is lost and the fourth arrives
    // again.
    SimDriver sim(withFaults({.dropEveryNth = 3}));
    EXPECT_EQ(sim.send("dk"), "\n SK=00001B17\r\n>");
    EXPECT_EQ(sim.send("dk"), "\n SK=00001B17\r\n>");
    EXPECT_EQ(sim.send("dk"), "");
    EXPECT_EQ(sim.send("dk"), "\n SK=00001B17\r\n>");
}

TEST(Faults, GarbageBeforeAReply)
{
    // With 2, the second reply arrives with GarbageBytes put in front of the normal text.
    SimDriver sim(withFaults({.garbageEveryNth = 2}));
    EXPECT_EQ(sim.send("dk"), "\n SK=00001B17\r\n>");
    EXPECT_EQ(sim.send("dk"), QByteArray(kelvanta::sim::GarbageBytes) + "\n SK=00001B17\r\n>");
}

TEST(Faults, BannerInTheMiddleOfAReply)
{
    // With 1, the power-on banner is spliced into the reply, after its start and before its end.
    SimDriver sim(withFaults({.bannerEveryNth = 1}));
    const QByteArray reply = sim.send("dk");
    EXPECT_TRUE(reply.startsWith("\n SK=00"));
    EXPECT_TRUE(reply.contains("\r\nKelvanta Ver 2.222\r\nHarlenby, Inc.\r\n>"));
    EXPECT_TRUE(reply.endsWith("1B17\r\n>"));
}

TEST(Faults, BusyControllerWillNotList)
{
    // A busy controller refuses "l" with "Prg running" even though no program runs; setFaults({})
    // turns this off on the running simulator.
    SimDriver sim(withFaults({.busy = true}));
    sim.download("ST\rEN\r");
    EXPECT_EQ(toolReading(sim.send("l")), "Prg running");
    sim.c.setFaults({});
    EXPECT_EQ(sim.send("l"), "\nST\r\nEN\r\n>");
}

TEST(Faults, HangUpAfterNCommands)
{
    // After two answered commands the controller hangs up, and from then on every command gets no
    // reply.
    SimDriver sim(withFaults({.hangUpAfter = 2}));
    EXPECT_FALSE(sim.send("dk").isEmpty());
    EXPECT_FALSE(sim.send("dk").isEmpty());
    EXPECT_EQ(sim.send("dk"), "");
    EXPECT_TRUE(sim.c.hungUp());
    EXPECT_EQ(sim.send("dk"), "");
}

}  // namespace
