#include "setup/appinfo.h"
#include "shell/linkcontroller.h"
#include "shell/main_window.h"
#include "shell/tour.h"
#include "ui/workfunctions.h"
#include "ui/focusframe_style.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QEvent>
#include <QStandardPaths>
#include <QTimer>
#include <cstdio>
#include <memory>

namespace {

// For timing the start (startup_bench): with KELVANTA_EXIT_AT_FIRST_PAINT set, the program
// ends once the first frame is painted (the whole frame is painted in one pass, so leaving
// from the event loop after the first paint event leaves after the frame).
class ExitAtFirstPaint : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_seen = false;
};

struct StartOptions {
    QCommandLineOption port{QStringLiteral("port"), QStringLiteral("Connect to PORT (a device path, or sim)."),
                            QStringLiteral("PORT")};
    QCommandLineOption tour{QStringLiteral("tour"),
                            QStringLiteral("Run a scripted tour offscreen and write pictures into DIR."),
                            QStringLiteral("DIR")};
    QCommandLineOption edition{QStringLiteral("edition"),
                               QStringLiteral("Start as the linear (default) or the rotary edition."),
                               QStringLiteral("linear|rotary"), QStringLiteral("linear")};
    QCommandLineOption service{QStringLiteral("service"),
                               QStringLiteral("Service mode: autotune and the demo programs in the Setup window.")};
};

void describeOptions(QCommandLineParser& parser, const StartOptions& o)
{
    parser.setApplicationDescription(QStringLiteral("Set up, program and watch a Kelvanta controller."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOptions({o.edition, o.service, o.port, o.tour});
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 QStringLiteral("A program (.prg), setup (.stp) or data (.daq) file to open."),
                                 QStringLiteral("[FILE]"));
}

// --help and --version answer on the terminal, with no display needed.
bool asksOnlyForText(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a == "--help" || a == "-h" || a == "-?" || a == "--help-all" || a == "--version" || a == "-v")
            return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    StartOptions o;
    if (asksOnlyForText(argc, argv)) {
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("kelvanta"));
        QCoreApplication::setApplicationVersion(QStringLiteral(KELVANTA_VERSION));
        QCommandLineParser parser;
        describeOptions(parser, o);
        parser.process(app);  // prints and exits
        return 0;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kelvanta"));
    QApplication::setOrganizationName(QStringLiteral("Kelvanta"));
    QApplication::setApplicationVersion(QStringLiteral(KELVANTA_VERSION));
    kelvanta::installFocusFrameStyle();

    QCommandLineParser parser;
    describeOptions(parser, o);
    parser.process(app);
    const QCommandLineOption& editionOption = o.edition;
    const QCommandLineOption& serviceOption = o.service;
    const QCommandLineOption& portOption = o.port;
    const QCommandLineOption& tourOption = o.tour;
    if (parser.positionalArguments().size() > 1) {
        std::fprintf(stderr, "kelvanta: one file at a time (see --help)\n");
        return 2;
    }
    const QString fileToOpen = parser.positionalArguments().value(0);
    if (!fileToOpen.isEmpty() && !kelvanta::functionForFile(fileToOpen)) {
        std::fprintf(stderr, "kelvanta: %s is not a program (.prg), setup (.stp) or data (.daq) file\n",
                     qPrintable(fileToOpen));
        return 2;
    }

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
    if (qEnvironmentVariableIsSet("KELVANTA_EXIT_AT_FIRST_PAINT"))
        app.installEventFilter(new ExitAtFirstPaint(&window));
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
        // The example programs: in the source tree beside the build folder, installed under
        // share/kelvanta, or in the current folder.
        const QDir programs(QCoreApplication::applicationDirPath());
        QString examples = programs.absoluteFilePath(QStringLiteral("../../../examples"));
        if (!QDir(examples).exists())
            examples = programs.absoluteFilePath(QStringLiteral("../share/kelvanta/examples"));
        if (!QDir(examples).exists())
            examples = QDir::current().absoluteFilePath(QStringLiteral("examples"));
        auto* tour = new kelvanta::Tour(window, QDir().absoluteFilePath(parser.value(tourOption)), examples);
        tour->start([&window](int code) {
            window.setForceClose(true);
            QCoreApplication::exit(code);
        });
    } else {
        window.showMaximized();
        if (!fileToOpen.isEmpty()) {
            // Once the window is up (and the start-up scan has chosen the controller or gone
            // offline), the file opens in its own work function.
            QTimer::singleShot(0, &window, [&window, fileToOpen] { window.openGivenFile(fileToOpen); });
        }
    }
    return app.exec();
}
