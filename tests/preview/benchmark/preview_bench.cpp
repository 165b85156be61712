// The preview's speed goal, run by hand: a minute of program time (moves, waits, an output and
// a loop) in well under half a second of processor time. Prints program time over processor time.

#include "preview/previewrun.h"

#include <cstdio>
#include <ctime>

using namespace kelvanta;

int main()
{
    // 1-in. bore, 10 in. stroke, power-on settings: forward 3 in, wait, back, output, loop.
    PreviewProgram p;
    p.text = QStringLiteral("SP1B17\rTA64\rTD64\rFL81A\rWT1F4\rSP1B17\rTA64\rTD64\rFLFFFFF7E6\rSO00010001\rWT64\r"
                            "SO00010000\rGT0000\rEN\r");
    p.lastRow = 6;
    p.lineMap = {0, 0, 4, 5, 9, 10, 12, 13, 13};
    PreviewOptions options;
    options.untilMs = 60000;
    const std::clock_t start = std::clock();
    const int runs = 5;
    PreviewResult r;
    for (int i = 0; i < runs; ++i)
        r = runPreview(p, options);
    const double cpu = double(std::clock() - start) / CLOCKS_PER_SEC / runs;
    std::printf("program time %.1f s, %lld samples, %d rows run, processor time %.3f s, ratio %.0f:1\n",
                double(r.endMs) / 1000.0, static_cast<long long>(r.samples.size()), static_cast<int>(r.rowsRun.size()), cpu,
                double(r.endMs) / 1000.0 / cpu);
    return cpu < 0.5 ? 0 : 1;
}
