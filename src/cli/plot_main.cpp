// kelvanta-cli-plot: the command line with drawing. kelvanta-cli hands "plot" to it; it runs
// on the offscreen platform unless another is asked for, since drawing needs fonts, not a display.
#include "cli/cliapp.h"
#include "cli/plotdrawing.h"
#include "daq/plotpainter.h"

#include <QGuiApplication>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    kelvanta::cli::setPlotFileWriter(&kelvanta::daq::writePlotFile);
    return kelvanta::cli::runCliOnStandardStreams(app.arguments().mid(1));
}
