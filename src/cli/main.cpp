#include "cli/cliapp.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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

// True when a preview's -o (--output) names a picture: the words after "preview" are read as
// its options are, "-o FILE", "-o=FILE", "--output FILE" or "--output=FILE".
bool previewDrawsAPicture()
{
    const QStringList args = QCoreApplication::arguments().mid(2);
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        QString file;
        if (a == QLatin1String("-o") || a == QLatin1String("--output"))
            file = args.value(i + 1);
        else if (a.startsWith(QLatin1String("-o=")) || a.startsWith(QLatin1String("--output=")))
            file = a.mid(a.indexOf(u'=') + 1);
        const QString suffix = QFileInfo(file).suffix().toLower();
        if (suffix == QLatin1String("png") || suffix == QLatin1String("svg"))
            return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "plot") == 0)
        return handOverToThePlotProgram(argv);
    if (argc > 1 && std::strcmp(argv[1], "preview") == 0 && previewDrawsAPicture())
        return handOverToThePlotProgram(argv);
    return kelvanta::cli::runCliOnStandardStreams(app.arguments().mid(1));
}
