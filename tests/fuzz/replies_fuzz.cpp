// Controller replies and transfers over a scripted port: whatever the controller sends, the
// exchanges end, and an upload is only reported when the listing was whole.
#include "fuzzsupport.h"
#include "link/fakeport.h"
#include "link/link.h"
#include "link/programtransfer.h"
#include "link/reply.h"
#include "link/statuspoll.h"

#include <cstdint>
#include <memory>

using namespace kelvanta;
using namespace kelvanta::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2 || size > 8192)
        return 0;
    // The first byte sets the line: reply delay, piece size and whether loads are acknowledged.
    // The rest is the controller's output, one reply per command, replies separated by 0x00.
    const int line = data[0];
    const QList<QByteArray> replies =
        QByteArray(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1)).split('\0');

    // The normaliser on its own, for every piece.
    for (const QByteArray& r : replies)
        normaliseReply(r);

    ManualClock clock;
    FixedPrompter prompter(Answer::Yes);
    PortList ports;
    auto owned = std::make_unique<FakePort>(clock, QStringLiteral("/dev/fuzz"));
    FakePort& port = *owned;
    const int entry = ports.addPort({PortEntry::Kind::Device, QStringLiteral("/dev/fuzz"), QStringLiteral("/dev/fuzz")},
                                    std::move(owned));
    port.setReplyTiming(line & 7, (line >> 3) & 7, 1 + ((line >> 6) & 1) * 300);
    port.acknowledgeLoads = !(line & 0x80);
    qsizetype next = 0;
    port.setResponder([&](const QByteArray&) { return next < replies.size() ? replies[next++] : QByteArray(); });

    Link link(ports, clock, prompter);
    link.parallelProbes = false;
    link.ComPort = entry;
    link.CheckLink();
    link.SetOnlineStatus(true);
    StatusPoll(link, true);
    IsProgramRunning(link);
    const UploadedProgram up = UploadProgram(link, line % 3 == 0 ? RamLocation : 3);
    if (up.ok) {
        FUZZ_REQUIRE(isCompleteListing(link.LastRawReply), link.LastRawReply);
        FUZZ_REQUIRE(!up.text.isEmpty(), link.LastRawReply);
    }
    DownloadProgram(link, QStringLiteral("ST\rEN\r"), line % 2 ? RamLocation : 4);
    if (!RunProgram(link, 3))
        FUZZ_REQUIRE(!link.CommErrorText.isEmpty(), QByteArray("run failed without a reason"));
    StopProgram(link);
    link.ReadReply();
    link.ReceiveLongData();
    return 0;
}
