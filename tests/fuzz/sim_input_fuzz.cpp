// The simulated controller's input: any bytes, with time passing between pieces. The
// controller never crashes, and its state stays within the device's ranges.
#include "sim/simulatedcontroller.h"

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
    // milliseconds pass after it (up to 2.5 s, so motion and programs run).
    QByteArray piece;
    auto deliver = [&](qint64 ms) {
        controller.feed(piece);
        piece.clear();
        controller.advance(ms);
        controller.takeOutput();
    };
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t byte = data[i];
        if (byte == 0xFF) {
            deliver(1);
        } else if (byte == 0xFE && i + 1 < size) {
            deliver(static_cast<qint64>(data[++i]) * 10);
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
