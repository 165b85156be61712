#pragma once
// Drawing a plot needs the graphical libraries, which the command line's other commands do
// without: they start faster for it. The drawing program (kelvanta-cli-plot, which kelvanta-cli
// hands "plot" to) says how a plot file is drawn before it runs the command line; without it,
// plot writes CSV only.

#include "daq/daqheader.h"
#include "daq/plotmodel.h"

#include <QString>

namespace kelvanta::cli {

using PlotFileWriter = bool (*)(const QString& path, const daq::DaqHeader& header, const daq::PlotInput& input,
                                int type, QString& error);

void setPlotFileWriter(PlotFileWriter writer);
PlotFileWriter plotFileWriter();

}  // namespace kelvanta::cli
