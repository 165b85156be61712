#include "cli/plotdrawing.h"

namespace kelvanta::cli {

namespace {
PlotFileWriter writer = nullptr;
}

void setPlotFileWriter(PlotFileWriter w) { writer = w; }

PlotFileWriter plotFileWriter() { return writer; }

}  // namespace kelvanta::cli
