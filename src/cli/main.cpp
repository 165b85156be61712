#include "cli/cliapp.h"
#include "cli/previewcommand.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

// "plot" draws, and so does "preview" when it writes a picture; drawing needs the graphical
// libraries: kelvanta-cli-plot, beside this program, loads them and runs the same command line.
// This program does without them, so that every other command starts at once.
int handOverToThePlotProgram(char** argv)
{
    const QString program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("kelvanta-cli-plot"));
    const QByteArray path = QFile::encodeName(program);
    argv[0] = const_cast<char*>(path.constData());
    ::execv(path.constData(), argv);
    std::fprintf(stderr, "kelvanta-cli %s: %s could not be started: %s\n", argv[1], path.constData(), std::strerror(errno));
    return kelvanta::cli::ExitFailure;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "plot") == 0)
        return handOverToThePlotProgram(argv);
    if (argc > 1 && std::strcmp(argv[1], "preview") == 0 && kelvanta::cli::previewDrawsAPicture(app.arguments().mid(2)))
        return handOverToThePlotProgram(argv);
    return kelvanta::cli::runCliOnStandardStreams(app.arguments().mid(1));
}
