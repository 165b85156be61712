/*
 * Holds the two drawing functions in file-level pointers: each setter stores one, each getter
 * returns it, and both stay null until a setter is called.
 */
#include "cli/plotdrawing.h"

namespace kelvanta::cli {

namespace {
PlotFileWriter writer = nullptr;
PreviewPictureWriter previewWriter = nullptr;
}

void setPlotFileWriter(PlotFileWriter w) { writer = w; }

PlotFileWriter plotFileWriter() { return writer; }

void setPreviewPictureWriter(PreviewPictureWriter w) { previewWriter = w; }

PreviewPictureWriter previewPictureWriter() { return previewWriter; }

}  // namespace kelvanta::cli
