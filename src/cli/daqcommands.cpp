/*
 * Carries out the capture and plot commands. capture checks every option, the target and that the
 * output file can be written before it opens a Session. Then, under a MotionGuard, it arms the
 * recording, moves while sampling, fetches and decodes the samples and saves them as a data file.
 * plot reads its words with the local parseOptions and opens a data file. It builds Settings from
 * the edition, units and time unit given and the file's bore, then writes either the samples as
 * CSV or a picture or page through the plot writer. Command-line and file problems go to
 * usageError; controller refusals and silence go to refused.
 */
#include "cli/daqcommands.h"

#include "cli/clioptions.h"
#include "cli/clisession.h"
#include "cli/motionguard.h"
#include "cli/plotdrawing.h"
#include "daq/capture.h"
#include "daq/daqexport.h"
#include "daq/daqfile.h"
#include "daq/daqheader.h"
#include "link/encodings.h"
#include "link/link.h"
#include "setup/appinfo.h"
#include "setup/motionspan.h"
#include "sim/simulatedport.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryFile>
#include <optional>

namespace kelvanta::cli {

namespace {

// --name value and --name=value; flags in `flags`; the rest in `rest`. Nothing on error.
std::optional<QHash<QString, QString>> parseOptions(const QStringList& args, const QStringList& valued,
                                                    const QStringList& flags, QStringList& rest, QString& error)
{
    // Each option is kept under one name: a repeated valued option keeps only its last value,
    // since QHash::insert replaces.
    QHash<QString, QString> o;
    ArgumentReader reader(args);
    while (!reader.atEnd()) {
        OptionWord w = reader.next();
        const QString& arg = w.name;
        if (valued.contains(arg)) {
            // takeValue supplies the value for either form; when it fails, error holds its message
            // and nothing is returned.
            if (!reader.takeValue(w, error))
                return std::nullopt;
            // --output is filed as -o so that callers look up a single key.
            o.insert(arg == QLatin1String("--output") ? QStringLiteral("-o") : arg, w.value);
        } else if (flags.contains(arg) && !w.hasValue) {
            o.insert(arg == QLatin1String("-h") ? QStringLiteral("--help") : arg, QString());
        } else if (arg.startsWith(QLatin1Char('-')) && arg.size() > 1) {
            error = QStringLiteral("unknown option %1").arg(arg);
            return std::nullopt;
        } else {
            rest << reader.word();
        }
    }
    return o;
}

// Reads a trimmed decimal number. Text that does not parse, or parses to infinity or NaN, gives
// nothing: " 12.5 " gives 12.5, "abc" nothing.
std::optional<double> number(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// Whether `path` can be written, checked before anything moves, so that a recording is not
// lost for want of a place to keep it. Nothing is changed: an existing file is opened to
// append and closed, a new one is tried as a temporary file beside it.
bool canWrite(const QString& path, QString& error)
{
    // A folder path is refused before any open is tried.
    const QFileInfo info(path);
    if (info.isDir()) {
        error = QStringLiteral("it is a folder");
        return false;
    }
    if (info.exists()) {
        // Append mode opens an existing file without truncating it, so this check leaves its
        // content as it is.
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) {
            error = f.errorString();
            return false;
        }
    }
    // The probe is made in the target's folder, so it tests that folder's write access even when
    // the file itself exists; QTemporaryFile removes it when it goes out of scope.
    QTemporaryFile probe(info.absoluteDir().filePath(QStringLiteral(".kelvanta-XXXXXX")));
    if (!probe.open()) {
        // A missing folder gets its own message, naming the absolute folder path, instead of the
        // open error.
        error = info.absoluteDir().exists() ? probe.errorString()
                                            : QStringLiteral("there is no folder %1").arg(info.absolutePath());
        return false;
    }
    return true;
}

// Gathers what the drawing needs: the samples converted to plotted values with the capture's bore
// and the settings' scale units, and the number format and axis title for the capture type.
daq::PlotInput plotInputFor(const daq::Capture& c, const Settings& s)
{
    daq::PlotInput in;
    const daq::ScaleUnits units = daq::scaleUnits(s);
    in.values = daq::plottedValues(c.samples, c.type, c.bore, units);
    in.type = c.type;
    in.exponent = c.exponent;
    in.valueFormat = daq::valueFormat(c.type, s);
    in.yTitle = daq::yAxisTitle(c.type, s);
    // Any time unit past the first in the settings' list puts the time axis in seconds.
    in.timeInSeconds = s.TimeUnit.index > 0;
    return in;
}

}  // namespace

QString captureHelp()
{
    return QStringLiteral(
        "Usage: kelvanta-cli capture --port PORT --type position|current|speeds --rate MS --to X --speed V\n"
        "                            [--edition linear|rotary] [--units U] -o FILE.daq\n\n"
        "Records a move: the controller samples while it moves the actuator to X at speed V, then\n"
        "the samples are fetched and written as a data file. The actuator moves: running this\n"
        "command is the consent to that move. Every option, the output file and the target\n"
        "(within the controller's stroke and software limits) are checked before anything moves.\n"
        "On SIGINT, SIGTERM or SIGHUP the carrier is stopped before the command ends (exit 128 +\n"
        "the signal's number).\n\n"
        "Options:\n"
        "  --port PORT   the controller's serial device, or sim for the built-in simulated one\n"
        "  --type T      position, current (brake current) or speeds (commanded and actual speed)\n"
        "  --rate MS     sampling period, 8 to 512 ms (the nearest power of two is used)\n"
        "  --to X        the absolute target position, in the distance unit\n"
        "  --speed V     the speed of the move, in the speed unit\n"
        "  --edition E   linear (default) or rotary: the controller's kind\n"
        "  --units U     in (default) or mm; rotary deg (default) or rad\n"
        "  -o FILE       the data file to write\n\n"
        "Exit status: 0 recorded and written, 1 the controller refused or did not answer,\n"
        "2 bad options or the file could not be written.\n");
}

QString plotHelp()
{
    return QStringLiteral(
        "Usage: kelvanta-cli plot FILE.daq -o OUT [--edition linear|rotary] [--units U] [--time-unit msec|sec]\n\n"
        "Draws a data file's graph. OUT ends in .png or .svg (the graph), .pdf (the printed page\n"
        "with its header) or .csv (the samples: time in ms, then each value in the display unit).\n\n"
        "Exit status: 0 written, 2 bad options, an unreadable data file or an unwritable output.\n");
}

int captureCommand(const QStringList& args, const Streams& io)
{
    const QString cmd = QStringLiteral("capture");
    CommandOptions o;
    // --output is listed beside -o; the reader files both under -o, so the checks below only ask
    // for -o.
    if (const auto stop = readOptionsOnly(cmd, captureHelp(), args,
                                          {{QStringLiteral("--type"), QStringLiteral("--rate"), QStringLiteral("--to"),
                                            QStringLiteral("--speed"), QStringLiteral("-o"), QStringLiteral("--output")},
                                           {},
                                           {QStringLiteral("--port"), QStringLiteral("--edition"), QStringLiteral("--units")}},
                                          io, o))
        return *stop;
    // Every check up to the Session uses only the command line and the output path, so a refusal
    // here exits before the port is touched.
    if (o.port().isEmpty())
        return usageError(cmd, QStringLiteral("--port is required"), io);
    // An option given with an empty value counts as missing, since value() returns the last value
    // given.
    for (const char* required : {"--type", "--rate", "--to", "--speed", "-o"})
        if (o.value(QLatin1String(required)).isEmpty())
            return usageError(cmd, QStringLiteral("%1 is required").arg(QLatin1String(required)), io);
    static const QHash<QString, int> types = {{QStringLiteral("position"), daq::Position},
                                              {QStringLiteral("current"), daq::BrakeCurrent},
                                              {QStringLiteral("speeds"), daq::CommandedAndActualSpeed}};
    // The type name is matched without regard to case, so Position and POSITION both select the
    // position capture.
    const QString typeName = o.value(QStringLiteral("--type")).toLower();
    if (!types.contains(typeName))
        return usageError(cmd, QStringLiteral("--type must be position, current or speeds"), io);
    const auto rate = number(o.value(QStringLiteral("--rate")));
    // Both ends are allowed: 8 and 512 pass, while 7.9, 600 or a non-numeric rate is refused.
    if (!rate || *rate < 8 || *rate > 512)
        return usageError(cmd, QStringLiteral("--rate must be 8 to 512 (ms)"), io);
    const QString fieldError = daq::checkCaptureFields(o.value(QStringLiteral("--to")), o.value(QStringLiteral("--speed")));
    if (!fieldError.isEmpty())
        return usageError(cmd, fieldError, io);
    QString error;
    // The --edition and --units given are checked together; a bad one fills error and exits 2.
    if (!editionOption(o.edition, o.units, error))
        return usageError(cmd, error, io);
    const QString output = o.value(QStringLiteral("-o"));
    // The output is checked now, before the move, so that a recording is not made with nowhere to
    // keep it.
    if (!canWrite(output, error))
        return usageError(cmd, QStringLiteral("%1 could not be written: %2").arg(output, error), io);

    // The link, the controller's bore (it sets the counts per distance), stroke and limits.
    Session session(cmd, io);
    // connectWithSettings runs the link check and reads the bore into session.settings;
    // readStrokeAndLimits uses that link check's reply, so it must come second.
    if (const auto stop = session.connectWithSettings(o))
        return *stop;
    if (const auto stop = session.readStrokeAndLimits())
        return *stop;
    Link& link = session.link();
    Settings& s = session.settings;

    daq::CaptureRequest request;
    request.type = types.value(typeName);
    request.exponent = daq::exponentForRate(*rate);
    // Both are finite numbers: checkCaptureFields has seen to it.
    const double to = number(o.value(QStringLiteral("--to"))).value_or(0);
    const double speed = number(o.value(QStringLiteral("--speed"))).value_or(0);
    // Target and speed are turned from shown units into controller counts with the session's
    // settings, so the bore read from the controller affects the counts.
    request.positionCounts = s.shownDistanceToCounts(to);
    request.speedCounts = s.shownSpeedToCounts(speed);

    // The counts are checked against the stroke and limits before the guard exists; a target out
    // of range exits as a usage error and nothing is sent.
    if (const QString problem = daq::checkCaptureRequest(request, s); !problem.isEmpty())
        return usageError(cmd, problem, io);

    // The guard is set up before arming so that a signal arriving while arming is noticed, and the
    // command then ends before the move is started.
    MotionGuard guard(link);
    const daq::PhaseResult armed = daq::armCapture(link, request);
    if (guard.signal())
        return refused(cmd, QStringLiteral("%1 received: nothing was moved").arg(guard.signalName()), io);
    if (!armed.ok)
        return refused(cmd, armed.message.isEmpty() ? QStringLiteral("the recording could not be armed") : armed.message,
                       io);
    // The guard's stop flag goes into moveAndRecord. If a signal has arrived by the time it
    // returns, stopAndReport stops the carrier and exits with the guard's code, which the help
    // gives as 128 plus the signal number.
    const daq::PhaseResult moved = daq::moveAndRecord(link, request, guard.stopFlag());
    if (guard.signal())
        return stopAndReport(cmd, QStringLiteral("%1 received").arg(guard.signalName()), link, s, guard.exitCode(), io);
    if (!moved.ok)
        return refused(cmd, moved.message, io);
    // Besides the samples, the capture keeps the bore index, the requested target in shown units
    // and the speed text as typed, trimmed.
    daq::Capture capture;
    capture.type = request.type;
    capture.exponent = request.exponent;
    capture.bore = s.BoreIndex;
    capture.moveDistance = to;
    capture.speedText = o.value(QStringLiteral("--speed")).trimmed();
    // A decoding failure reports the link's error text when it has one, otherwise a generic
    // message, with exit 1.
    const daq::PhaseResult decoded = daq::decodeSamples(daq::fetchSamples(link, request.type), capture);
    if (!decoded.ok)
        return refused(cmd,
                       link.CommErrorText.isEmpty() ? QStringLiteral("no samples came back from the controller")
                                                    : link.CommErrorText,
                       io);
    // When appInfo holds no version text, one is built from default BuildOptions for the file.
    const AppInfo info = appInfo().VersionText.isEmpty() ? makeAppInfo(BuildOptions{}) : appInfo();
    // A failed save exits 2, like an unwritable output found before the move, even though the
    // samples were recorded.
    if (!daq::SaveDAQfile(output, capture, info.VersionText, error))
        return usageError(cmd, QStringLiteral("%1 could not be written: %2").arg(output, error), io);
    io.print(QStringLiteral("%1 samples every %2 ms written to %3\n")
                 .arg(capture.samples.size())
                 .arg(capture.periodMs())
                 .arg(output));
    return ExitOk;
}

int plotCommand(const QStringList& args, const Streams& io)
{
    const QString cmd = QStringLiteral("plot");
    QStringList rest;
    QString error;
    // plot reads its words with parseOptions rather than readOptions, so it takes no --port and
    // its one positional word is the data file.
    const auto o = parseOptions(args,
                                {QStringLiteral("-o"), QStringLiteral("--output"), QStringLiteral("--units"),
                                 QStringLiteral("--time-unit"), QStringLiteral("--edition")},
                                {QStringLiteral("--help"), QStringLiteral("-h")}, rest, error);
    if (!o)
        return usageError(cmd, error, io);
    if (o->contains(QStringLiteral("--help"))) {
        io.print(plotHelp());
        return ExitOk;
    }
    // Exactly one word must be left. None gives the missing-file message; two or more name the
    // second word.
    if (rest.size() != 1)
        return usageError(cmd, rest.isEmpty() ? QStringLiteral("no data file given")
                                         : QStringLiteral("unexpected argument %1").arg(rest[1]),
                     io);
    const QString output = o->value(QStringLiteral("-o"));
    // The suffix is lowercased, so OUT.PNG is accepted and drawn as a picture.
    const QString suffix = QFileInfo(output).suffix().toLower();
    if (output.isEmpty() || !QStringList{"png", "svg", "pdf", "csv"}.contains(suffix))
        return usageError(cmd, QStringLiteral("-o OUT must end in .png, .svg, .pdf or .csv"), io);
    const QString units = o->value(QStringLiteral("--units"));
    // This form of editionOption returns the edition and checks the units against it; nothing
    // comes back on a bad pair.
    const auto edition = editionOption(o->value(QStringLiteral("--edition")), units, error);
    if (!edition)
        return usageError(cmd, error, io);

    const daq::OpenResult file = daq::OpenDAQFile(rest[0]);
    if (file.status != daq::OpenResult::Ok) {
        // The file's own message is preferred. Otherwise Unreadable reads "cannot be read", and
        // any other status that is not Ok reads "holds no samples".
        const QString why = !file.message.isEmpty()                       ? file.message
                            : file.status == daq::OpenResult::Unreadable ? QStringLiteral("cannot be read")
                                                                         : QStringLiteral("holds no samples");
        return usageError(cmd, QStringLiteral("%1: %2").arg(rest[0], why), io);
    }
    ProgramOptions po;
    po.edition = *edition;
    // The rotary conversion does not depend on the piston.
    po.bore = *edition == Edition::Rotary ? 0 : file.capture.bore;
    po.units = units;
    po.timeUnit = o->value(QStringLiteral("--time-unit"));
    // settingsFor builds the display settings from these program options; a unit or time unit it
    // rejects ends the command with exit 2.
    const auto settings = settingsFor(po, error);
    if (!settings)
        return usageError(cmd, error, io);
    const Settings& s = *settings;

    bool written = false;
    // CSV needs no drawing support and is written straight from the samples in the settings'
    // units.
    if (suffix == QLatin1String("csv")) {
        written = daq::writeSamplesCsv(output, file.capture, s, error);
    } else {
        const PlotFileWriter draw = plotFileWriter();
        // An empty writer means this program cannot draw; that is a refusal (1), not a usage
        // error.
        if (!draw)
            return refused(cmd, QStringLiteral("this program draws no pictures; kelvanta-cli plot does"), io);
        const daq::PlotInput in = plotInputFor(file.capture, s);
        // A trial layout is computed first, so that data that cannot be plotted is reported with
        // computePlot's message before any file is written.
        const daq::PlotModel check = daq::computePlot(in, 9000, 6000);
        if (!check.ok)
            return usageError(cmd, check.message, io);
        daq::DaqHeaderInfo h;
        h.fileName = rest[0];
        // The header's title falls back to default BuildOptions, as the version text does in
        // capture.
        h.appTitle = (appInfo().AppTitle.isEmpty() ? makeAppInfo(BuildOptions{}) : appInfo()).AppTitle;
        h.now = QDateTime::currentDateTime();
        // The header shows the settings' stroke length in shown units, formatted with the distance
        // unit's own format.
        h.strokeText = formatUnitValue(s.shownDistance(s.StrokeLength), s.DistanceUnit.format);
        h.distanceUnit = s.DistanceUnit.name;
        h.boreCaption = s.boreCaption();
        h.type = file.capture.type;
        h.periodMs = file.capture.periodMs();
        h.moveDistance = file.capture.moveDistance;
        // The writer gets the output path, the printed header text, the plot input and the capture
        // type; the help places the header on the PDF page.
        written = draw(output, daq::PrintDAQHeader(h), in, file.capture.type, error);
    }
    if (!written)
        return usageError(cmd, QStringLiteral("%1 could not be written: %2").arg(output, error), io);
    io.print(QStringLiteral("%1 written\n").arg(output));
    return ExitOk;
}

}  // namespace kelvanta::cli
