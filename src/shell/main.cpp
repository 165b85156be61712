#include "setup/appinfo.h"
#include "shell/linkcontroller.h"
#include "shell/main_window.h"
#include "shell/tour.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QStandardPaths>
#include <cstdio>
#include <memory>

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
    QCommandLineOption editionOption(QStringLiteral("edition"),
                                     QStringLiteral("Start as the linear (default) or the rotary edition."),
                                     QStringLiteral("linear|rotary"), QStringLiteral("linear"));
    QCommandLineOption serviceOption(QStringLiteral("service"),
                                     QStringLiteral("Service mode: autotune and the demo programs in the Setup window."));
    parser.addOption(editionOption);
    parser.addOption(serviceOption);
    parser.addOption(portOption);
    parser.addOption(tourOption);
    parser.process(app);

    kelvanta::BuildOptions options;
    const QString edition = parser.value(editionOption);
    if (edition == QLatin1String("rotary")) {
        options.edition = kelvanta::Edition::Rotary;
    } else if (edition != QLatin1String("linear")) {
        std::fprintf(stderr, "kelvanta: unknown edition \"%s\" (linear or rotary)\n", qPrintable(edition));
        return 2;
    }
    options.service = parser.isSet(serviceOption);
    kelvanta::appInfo() = kelvanta::makeAppInfo(options);
    // The settings file lives in the user's configuration folder (~/.config/Kelvanta).
    const QString config =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Kelvanta");
    kelvanta::SettingsFolder() = kelvanta::withTrailingSeparator(config);
    kelvanta::IniFileName() = kelvanta::prepareIniFile(config, QCoreApplication::applicationDirPath(),
                                                       kelvanta::appInfo().settingsFileName);

    kelvanta::MainWindow window(options);
    auto controller = std::make_shared<kelvanta::LinkController>(window.prompter());
    controller->setSimulatedRotary(options.edition == kelvanta::Edition::Rotary);
    window.setController(controller);
    // A port named on the command line is chosen at once; otherwise the first showing of
    // the window scans for the controller. The tour always drives the simulated controller.
    QString port = parser.value(portOption);
    if (parser.isSet(tourOption))
        port = QStringLiteral("sim");
    if (!port.isEmpty()) {
        window.setStartupScanEnabled(false);
        // A port that will not open says why once the window is up.
        auto* w = &window;
        if (!controller->selectPort(port, [w, port](bool online) {
                if (!online)
                    w->reportPortProblem(port);
            })) {
            std::fprintf(stderr, "kelvanta: no port \"%s\" (give a device path, or sim)\n", qPrintable(port));
            return 2;
        }
    }
    if (parser.isSet(tourOption)) {
        window.resize(1366, 768);  // a common small laptop screen
        window.show();
        QString examples = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../../../examples"));
        if (!QDir(examples).exists())
            examples = QDir::current().absoluteFilePath(QStringLiteral("examples"));
        auto* tour = new kelvanta::Tour(window, QDir().absoluteFilePath(parser.value(tourOption)), examples);
        tour->start([&window](int code) {
            window.setForceClose(true);
            QCoreApplication::exit(code);
        });
    } else {
        window.showMaximized();
    }
    return app.exec();
}
