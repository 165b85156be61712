#include "shell/main_window.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kelvanta"));
    QApplication::setOrganizationName(QStringLiteral("Kelvanta"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Set up, program and watch a Kelvanta controller."));
    parser.addHelpOption();
    QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Connect to PORT (a device path, or sim)."),
                                  QStringLiteral("PORT"));
    QCommandLineOption tourOption(QStringLiteral("tour"),
                                  QStringLiteral("Run a scripted tour offscreen and write pictures into DIR."),
                                  QStringLiteral("DIR"));
    parser.addOption(portOption);
    parser.addOption(tourOption);
    parser.process(app);

    kelvanta::MainWindow window;
    window.show();

    if (parser.isSet(tourOption)) {
        const QString dir = parser.value(tourOption);
        QDir().mkpath(dir);
        QTimer::singleShot(200, &window, [&window, dir] {
            window.grab().save(dir + QStringLiteral("/01-main-window.png"));
            QApplication::quit();
        });
    }
    return app.exec();
}
