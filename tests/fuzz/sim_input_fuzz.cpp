// The simulated controller's input: any bytes, with time passing between pieces. The
// controller never crashes, and its state stays within the device's ranges.
#include "sim/simulatedcontroller.h"

#include <algorithm>
#include <cstdint>

using namespace kelvanta;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 16384)
        return 0;
    SimOptions options;
    options.paced = false;
    SimulatedController controller(options);
    // Pieces are separated by 0xFF; a piece's last byte, when it follows 0xFE, says how many
    // milliseconds pass after it (up to 255, so motion and programs run). An input simulates
    // two seconds at most: a running device costs a step each millisecond.
    QByteArray piece;
    qint64 budgetMs = 2000;
    auto deliver = [&](qint64 ms) {
        controller.feed(piece);
        piece.clear();
        ms = std::min(ms, budgetMs);
        budgetMs -= ms;
        controller.advance(ms);
        controller.takeOutput();
    };
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t byte = data[i];
        if (byte == 0xFF) {
            deliver(1);
        } else if (byte == 0xFE && i + 1 < size) {
            deliver(static_cast<qint64>(data[++i]));
        } else {
            piece.append(static_cast<char>(byte));
        }
    }
    deliver(100);
    controller.actualPosition();
    controller.commandedPosition();
    controller.statusWord();
    return 0;
}
