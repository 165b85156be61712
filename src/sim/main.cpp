// kelvanta-sim: the simulated Kelvanta controller on a pseudo-terminal.

#include "sim/ptyserver.h"
#include "sim/simulatedcontroller.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

using namespace kelvanta;

namespace {

// Self-pipe: onSignal writes to end 1, and end 0 is handed to server.run so that a signal can end
// its loop.
int stopPipe[2] = {-1, -1};

void onSignal(int)
{
    // A single write is all the handler does. The write end is non-blocking, so a full pipe loses
    // the byte instead of blocking inside the handler.
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(stopPipe[1], &byte, 1);
}

// Prints the message on standard error with the program's prefix and yields exit status 2, which
// main returns for every rejected option.
int fail(const QString& text)
{
    std::fprintf(stderr, "kelvanta-sim: %s\n", qPrintable(text));
    return 2;
}

// "N:POSITION" or "N:POSITION:below".
bool parseSensor(const QString& text, sim::Sensor* sensor)
{
    // Accepts two or three fields. For example, "3:1200:below" gives input 3, position 1200 and
    // closedAbove false.
    const QStringList parts = text.split(u':');
    if (parts.size() < 2 || parts.size() > 3)
        return false;
    bool okInput = false, okPosition = false;
    sensor->input = parts[0].toInt(&okInput);
    sensor->position = parts[1].toInt(&okPosition);
    // Any third field other than "below" leaves closedAbove true. The check below then rejects a
    // third field that is neither "above" nor "below".
    sensor->closedAbove = parts.size() == 2 || parts[2] != u"below";
    return okInput && okPosition && sensor->input >= 1 && sensor->input <= 7
           && (parts.size() == 2 || parts[2] == u"below" || parts[2] == u"above");
}

// The piston of "--rotary BORE": its index 0 to 4 or its diameter in mm (20 25 32 40 50).
int rotaryBoreNamed(const QString& text)
{
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok)
        return -1;
    // Numbers 0 to 4 are taken as an index first; only other numbers are looked up as a diameter.
    if (n >= 0 && n <= 4)
        return n;
    // The number is matched against the five entries of RotaryPistons, and the index of the match
    // is returned; no match gives -1.
    for (int i = 0; i < 5; ++i)
        if (RotaryPistons[i] == n)
            return i;
    return -1;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kelvanta-sim"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KELVANTA_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "The simulated Kelvanta controller, served on a pseudo-terminal.\n"
        "Prints the device path; open it at 19200 baud, 8N1. Lines typed on standard input\n"
        "drive the simulated hardware: input N open|closed, enable on|off, answer VALUE,\n"
        "push COUNTS, fault none|silent|busy|drop N|garbage N|banner N|hangup N|late MS|cut N,\n"
        "raise CODE (a controller fault 1-9 or A into the fault history), state,\n"
        "registers (the settings registers), traffic (the bytes received and sent so far),\n"
        "commands (the command lines taken so far). At exit it prints its final state\n"
        "(\"final position ... faults ...\").\n"
        "--rotary [BORE]: a rotary actuator (BORE: piston 0-4 or 20, 25, 32, 40, 50 mm;\n"
        "default 32 mm), a shaft of 4096 counts per turn without end stops unless --stops."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption link(QStringLiteral("link"), QStringLiteral("Create a symbolic link PATH to the device."), QStringLiteral("PATH"));
    const QCommandLineOption noPace(QStringLiteral("no-pace"), QStringLiteral("Send replies at once, not at 19200 baud."));
    const QCommandLineOption eeprom(QStringLiteral("eeprom"), QStringLiteral("Keep the controller's EEPROM in FILE."), QStringLiteral("FILE"));
    const QCommandLineOption firmware(QStringLiteral("firmware"), QStringLiteral("The identity the controller gives (default \"Kelvanta Ver 2.222\")."), QStringLiteral("TEXT"));
    const QCommandLineOption banner(QStringLiteral("banner"), QStringLiteral("Send the start-up banner at start."));
    const QCommandLineOption input(QStringLiteral("input"), QStringLiteral("Set input N (1-7) open or closed at start; may be repeated."), QStringLiteral("N=open|closed"));
    const QCommandLineOption sensor(QStringLiteral("sensor"), QStringLiteral("Input N closes when the carrier is at or beyond POSITION counts (\"below\": at or below); may be repeated."), QStringLiteral("N:POSITION[:below]"));
    const QCommandLineOption silent(QStringLiteral("silent"), QStringLiteral("Fault: never answer."));
    const QCommandLineOption drop(QStringLiteral("drop-every"), QStringLiteral("Fault: swallow every Nth reply."), QStringLiteral("N"));
    const QCommandLineOption garbage(QStringLiteral("garbage-every"), QStringLiteral("Fault: put garbage bytes before every Nth reply."), QStringLiteral("N"));
    const QCommandLineOption bannerIn(QStringLiteral("banner-every"), QStringLiteral("Fault: put the start-up banner in the middle of every Nth reply."), QStringLiteral("N"));
    const QCommandLineOption busy(QStringLiteral("busy"), QStringLiteral("Fault: answer \"Prg running\" to every listing."));
    const QCommandLineOption rotary(QStringLiteral("rotary"), QStringLiteral("A rotary actuator; may be followed by its BORE."));
    const QCommandLineOption stops(QStringLiteral("stops"), QStringLiteral("Rotary: end stops at LOW and HIGH counts."), QStringLiteral("LOW:HIGH"));
    const QCommandLineOption hangUp(QStringLiteral("hang-up-after"), QStringLiteral("Fault: hang up after N commands."), QStringLiteral("N"));
    const QCommandLineOption cut(QStringLiteral("cut-longer-than"), QStringLiteral("Fault: hang up halfway through the first reply longer than N bytes."), QStringLiteral("N"));
    parser.addOptions({link, noPace, eeprom, firmware, banner, input, sensor, silent, drop, garbage, bannerIn, busy, hangUp,
                       rotary, stops, cut});
    // "--rotary" takes an optional value, which the parser cannot: it is taken out here.
    QStringList args = QCoreApplication::arguments();
    QString rotaryBore;
    // "--rotary=40" sets rotaryBore to "40" and becomes a bare "--rotary". In "--rotary 40", the
    // "40" is removed from the list so the parser does not take it as a positional argument. A
    // following word that starts with '-' is left as the next option.
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i].startsWith(QLatin1String("--rotary="))) {
            rotaryBore = args[i].mid(9);
            args[i] = QStringLiteral("--rotary");
        } else if (args[i] == QLatin1String("--rotary") && i + 1 < args.size() && !args[i + 1].startsWith(u'-')) {
            rotaryBore = args.takeAt(i + 1);
        }
    }
    // process handles --help and --version and ends the program on an unknown option.
    parser.process(args);
    // Any leftover word is refused, such as a second value after --rotary.
    if (!parser.positionalArguments().isEmpty())
        return fail(QStringLiteral("unexpected argument %1 (see --help)").arg(parser.positionalArguments().first()));

    SimOptions options;
    // Replies are paced to the baud rate unless --no-pace is given.
    options.paced = !parser.isSet(noPace);
    options.eepromFile = parser.value(eeprom);
    options.bannerAtPowerOn = parser.isSet(banner);
    if (parser.isSet(firmware))
        options.identity = parser.value(firmware);
    // An option that is not set keeps the SimOptions default and passes. A set option must parse
    // as an integer above 0, so "--drop-every 0" and "--drop-every x" both fail.
    auto count = [&](const QCommandLineOption& o, int* target) {
        if (!parser.isSet(o))
            return true;
        bool ok = false;
        *target = parser.value(o).toInt(&ok);
        return ok && *target > 0;
    };
    options.faults.silent = parser.isSet(silent);
    options.faults.busy = parser.isSet(busy);
    if (!count(drop, &options.faults.dropEveryNth) || !count(garbage, &options.faults.garbageEveryNth)
        || !count(bannerIn, &options.faults.bannerEveryNth) || !count(hangUp, &options.faults.hangUpAfter)
        || !count(cut, &options.faults.cutLongerThan))
        return fail(QStringLiteral("a fault count must be a whole number above 0"));

    if (parser.isSet(rotary)) {
        options.rotary = true;
        // Without a bore, options.rotaryBore keeps its SimOptions default.
        if (!rotaryBore.isEmpty()) {
            options.rotaryBore = rotaryBoreNamed(rotaryBore);
            if (options.rotaryBore < 0)
                return fail(QStringLiteral("--rotary wants a piston 0 to 4 or 20, 25, 32, 40 or 50 (mm), not %1").arg(rotaryBore));
        }
    }
    if (parser.isSet(stops)) {
        // "--stops -2048:2048" gives lowStop -2048 and highStop 2048. A missing field comes back
        // from value() as an empty string, which fails to parse. --stops without --rotary fails
        // too, as does LOW equal to HIGH.
        const QStringList parts = parser.value(stops).split(u':');
        bool okLow = false, okHigh = false;
        options.lowStop = parts.value(0).toInt(&okLow);
        options.highStop = parts.value(1).toInt(&okHigh);
        if (!options.rotary || parts.size() != 2 || !okLow || !okHigh || options.lowStop >= options.highStop)
            return fail(QStringLiteral("--stops wants LOW:HIGH counts (LOW below HIGH) with --rotary"));
        options.endStops = true;
    }

    // The controller must exist before --input and --sensor are applied, since both act on it
    // directly.
    SimulatedController controller(options);
    for (const QString& value : parser.values(input)) {
        const QStringList parts = value.split(u'=');
        const int n = parts.value(0).toInt();
        // "3=closed" closes input 3. Any other shape, or an N outside 1..7, ends the program.
        if (parts.size() != 2 || n < 1 || n > 7 || (parts[1] != u"open" && parts[1] != u"closed"))
            return fail(QStringLiteral("--input wants N=open or N=closed with N from 1 to 7, not %1").arg(value));
        controller.setInput(n, parts[1] == u"closed");
    }
    for (const QString& value : parser.values(sensor)) {
        sim::Sensor s;
        if (!parseSensor(value, &s))
            return fail(QStringLiteral("--sensor wants N:POSITION or N:POSITION:below, not %1").arg(value));
        controller.addSensor(s);
    }

    // The pipe must exist before the handlers are installed, since onSignal writes to stopPipe[1].
    if (::pipe(stopPipe) != 0)
        return fail(QStringLiteral("cannot create the signal pipe"));
    // Non-blocking, so onSignal cannot block when repeated signals fill the pipe.
    fcntl(stopPipe[1], F_SETFL, fcntl(stopPipe[1], F_GETFL) | O_NONBLOCK);
    // Zero-initialized, so sa_flags is 0. The same handler serves terminate, interrupt and
    // hang-up.
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    // Ignoring SIGPIPE makes a write to a closed peer fail with an error instead of ending the
    // process.
    std::signal(SIGPIPE, SIG_IGN);

    sim::PtyServer server(controller, options.paced);
    QString error;
    // On failure open fills error; the device path is printed only after it succeeds.
    if (!server.open(&error))
        return fail(error);
    // The link is made only once the pseudo-terminal is open, since it points at its device path.
    if (parser.isSet(link) && !server.createLink(parser.value(link), &error))
        return fail(error);

    QTextStream out(stdout);
    // The device path is the first line on standard output, so a driving script can read it before
    // anything else.
    out << server.devicePath() << Qt::endl;
    if (parser.isSet(link))
        out << "linked as " << parser.value(link) << Qt::endl;

    // Blocks while the server watches the stop pipe and standard input; its result becomes the
    // exit status.
    const int status = server.run(stopPipe[0], STDIN_FILENO);
    server.removeLink();
    // What the controller holds when it goes (hung up or stopped), for whoever drove it.
    out << "final position " << controller.actualPosition() << "  commanded " << controller.commandedPosition()
        << "  status " << QString::number(controller.statusWord(), 16) << "  outputs " << controller.outputs()
        << "  running " << (controller.programRunning() ? 1 : 0) << "  faults " << controller.faultCodes() << Qt::endl;
    return status;
}
