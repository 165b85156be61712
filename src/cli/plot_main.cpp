// kelvanta-cli-plot: the command line with drawing. kelvanta-cli hands "plot", and "preview"
// with a picture to write, to it; it runs
// on the offscreen platform unless another is asked for, since drawing needs fonts, not a display.
#include "cli/cliapp.h"
#include "cli/plotdrawing.h"
#include "daq/plotpainter.h"
#include "preview/previewpicture.h"

#include <QGuiApplication>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    kelvanta::cli::setPlotFileWriter(&kelvanta::daq::writePlotFile);
    kelvanta::cli::setPreviewPictureWriter(&kelvanta::writePreviewPicture);
    return kelvanta::cli::runCliOnStandardStreams(app.arguments().mid(1));
}
