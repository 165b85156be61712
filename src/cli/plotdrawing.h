#pragma once
// Drawing a plot needs the graphical libraries, which the command line's other commands do
// without: they start faster for it. The drawing program (kelvanta-cli-plot, which kelvanta-cli
// hands "plot" and a preview drawn as a picture to) says how a plot file and a preview's trace
// are drawn before it runs the command line; without it, plot and preview write CSV only.

#include "daq/daqheader.h"
#include "daq/plotmodel.h"
#include "preview/previewrun.h"

#include <QString>

namespace kelvanta::cli {

using PlotFileWriter = bool (*)(const QString& path, const daq::DaqHeader& header, const daq::PlotInput& input,
                                int type, QString& error);

void setPlotFileWriter(PlotFileWriter writer);
PlotFileWriter plotFileWriter();

using PreviewPictureWriter = bool (*)(const QString& path, const PreviewResult& result, const Settings& settings,
                                      QString& error);

void setPreviewPictureWriter(PreviewPictureWriter writer);
PreviewPictureWriter previewPictureWriter();

}  // namespace kelvanta::cli
