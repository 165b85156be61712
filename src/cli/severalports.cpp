/*
 * Decides whether a command line names several ports, takes the port and output options out of it,
 * and starts one child run of this program for each port with the remaining words and its own
 * --port. A local event loop gathers each child's output as it arrives and prints every line with
 * the port in front. The loop ends once every run has finished or failed to start. A table then
 * follows, and the return value is the largest of ExitOk and each run's exit code. Returning
 * nothing sends the command line on to the usual single-port path.
 */
#include "cli/severalports.h"

#include "cli/clisession.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDevice>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <memory>

namespace kelvanta::cli {

namespace {

// The commands that take several ports ("settings" only to download or upload).
bool takesSeveralPorts(const QString& command, const QStringList& args)
{
    // For "settings", the words download or upload may stand anywhere in the arguments, even as an
    // option's value.
    static const QStringList several = {QStringLiteral("status"), QStringLiteral("download"), QStringLiteral("upload"),
                                        QStringLiteral("run"),    QStringLiteral("stop"),     QStringLiteral("verify"),
                                        QStringLiteral("faults")};
    if (several.contains(command))
        return true;
    return command == QLatin1String("settings") &&
           (args.contains(QStringLiteral("download")) || args.contains(QStringLiteral("upload")));
}

// This program, to run once a port.
QString selfProgram()
{
    // Prefers an executable kelvanta-cli in the same folder, and otherwise reruns the executable
    // that is running now.
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("kelvanta-cli"));
    return QFileInfo(beside).isExecutable() ? beside : QCoreApplication::applicationFilePath();
}

// One child run for each port. code stays -1 until the run has ended, and that is what lets
// ended() ignore a second report for the same run.
struct PortRun {
    QString port;
    std::unique_ptr<QProcess> process;
    QElapsedTimer took;
    qint64 ms = 0;
    int code = -1;
    QString why;  // the last line of its error output, for the table
    // Output read so far that does not yet end in a newline, kept until the rest of the line
    // comes.
    QByteArray pendingOut, pendingErr;
};

// Prints the whole lines in `pending` (and, at the end, the rest) with the port before each.
void printLines(const QString& port, QByteArray& pending, bool toError, bool atEnd, const Streams& io, QString* last)
{
    for (;;) {
        qsizetype nl = pending.indexOf('\n');
        // Without a newline, the loop stops unless it is at the end with text left over. For
        // example, pending "a\nb" prints "a" and keeps "b", and at the end it prints "b" too.
        if (nl < 0 && !(atEnd && !pending.isEmpty()))
            return;
        if (nl < 0)
            nl = pending.size();
        const QString line = QString::fromUtf8(pending.left(nl));
        pending.remove(0, nl + 1);
        const QString text = QStringLiteral("%1: %2\n").arg(port, line);
        if (toError) {
            io.error(text);
            if (last && !line.trimmed().isEmpty()) {
                // The table says which command it was.
                static const QRegularExpression commandPrefix(QStringLiteral("^kelvanta-cli [a-z]+: "));
                *last = line.trimmed().remove(commandPrefix);
            }
        } else {
            io.print(text);
        }
    }
}

void collect(PortRun& r, bool atEnd, const Streams& io)
{
    // Reads both streams before printing. Only the error lines update why.
    r.pendingOut += r.process->readAllStandardOutput();
    r.pendingErr += r.process->readAllStandardError();
    printLines(r.port, r.pendingOut, false, atEnd, io, nullptr);
    printLines(r.port, r.pendingErr, true, atEnd, io, &r.why);
    // Each line as it comes, also into a pipe.
    if (auto* file = qobject_cast<QFileDevice*>(&io.out))
        file->flush();
}

}  // namespace

// For example, "/dev/ttyUSB0" with ".prg" gives "ttyUSB0.prg", "/dev/serial/by-id/x" gives
// "serial-by-id-x.prg", "COM3" stays "COM3.prg", and "", "." or ".." give "port.prg".
QString fileNameForPort(const QString& port, const QString& suffix)
{
    QString name = port;
    if (name.startsWith(QLatin1String("/dev/")))
        name.remove(0, 5);
    while (name.startsWith(QLatin1Char('/')))
        name.remove(0, 1);
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        name = QStringLiteral("port");
    return name + suffix;
}

std::optional<int> runOnSeveralPorts(const QString& command, const QStringList& args, const Streams& io)
{
    if (!takesSeveralPorts(command, args))
        return std::nullopt;
    // The port options come out; every other word goes to each run as it stands.
    QStringList ports;
    QStringList others;
    bool fromFile = false;
    QString output;
    // --help hands the line back so the single-port path prints the help. "--" ends the scan, and
    // neither it nor the words after it reach the runs.
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool port = a == QLatin1String("--port") || a.startsWith(QLatin1String("--port="));
        const bool file = a == QLatin1String("--ports") || a.startsWith(QLatin1String("--ports="));
        const bool out = a == QLatin1String("-o") || a == QLatin1String("--output") || a.startsWith(QLatin1String("--output="));
        if (a == QLatin1String("--help") || a == QLatin1String("-h"))
            return std::nullopt;
        if (a == QLatin1String("--"))
            break;
        if (!port && !file && !out) {
            others << a;
            continue;
        }
        QString value;
        // "--port=COM3" takes its value after the '='. Otherwise the next word is consumed as the
        // value. With no value, the single-port path reports it.
        if (const auto eq = a.indexOf(QLatin1Char('=')); eq > 0)
            value = a.mid(eq + 1);
        else if (i + 1 < args.size())
            value = args[++i];
        else
            return std::nullopt;  // the command itself says what is missing
        if (port) {
            ports << value;
        } else if (file) {
            QString error;
            const auto listed = readPortsFile(value, error);
            if (!listed)
                return usageError(command, error, io);
            ports << *listed;
            fromFile = true;
        } else {
            output = value;
        }
    }
    // A single --port stays on the usual path. A ports file runs here even when it lists only one
    // port.
    if (ports.size() < 2 && !fromFile)
        return std::nullopt;
    // For example, "--port a --port a" drops to one port and becomes a usage error.
    if (ports.removeDuplicates() > 0 && ports.size() < 2 && !fromFile)
        return usageError(command, QStringLiteral("the same port is named twice"), io);

    // An upload writes one file a port, into the folder -o names.
    const bool uploads = command == QLatin1String("upload") || args.contains(QStringLiteral("upload"));
    // For uploads, -o must be an existing folder. For any other command, -o goes to every run
    // unchanged.
    if (uploads && !output.isEmpty() && !QFileInfo(output).isDir())
        return usageError(command,
                          QStringLiteral("with several ports, -o names the folder for one file a port (%1 is no folder)")
                              .arg(output),
                          io);
    if (!uploads && !output.isEmpty())
        others << QStringLiteral("-o") << output;

    const QString program = selfProgram();
    const QString suffix = command == QLatin1String("settings") ? QStringLiteral(".stp") : QStringLiteral(".prg");
    // The vector gets its size once and is never resized, so the references that the lambdas
    // capture stay valid.
    std::vector<PortRun> runs(size_t(ports.size()));
    // Every run's lines as they come, until all have ended.
    QEventLoop loop;
    qsizetype left = ports.size();
    // Drains any output that is still pending and records the time and code. Once the last run has
    // ended, it quits the loop.
    const auto ended = [&](PortRun& r, int code) {
        if (r.code >= 0)
            return;
        collect(r, true, io);
        r.ms = r.took.elapsed();
        r.code = code;
        if (--left == 0)
            loop.quit();
    };
    for (qsizetype i = 0; i < ports.size(); ++i) {
        PortRun& r = runs[size_t(i)];
        r.port = ports[i];
        r.process = std::make_unique<QProcess>();
        QProcess* p = r.process.get();
        QObject::connect(p, &QProcess::readyReadStandardOutput, &loop, [&r, &io] { collect(r, false, io); });
        QObject::connect(p, &QProcess::readyReadStandardError, &loop, [&r, &io] { collect(r, false, io); });
        // A crash counts as ExitFailure, whatever exit code Qt reports.
        QObject::connect(p, &QProcess::finished, &loop, [&r, &ended](int code, QProcess::ExitStatus status) {
            ended(r, status == QProcess::NormalExit ? code : ExitFailure);
        });
        // Only FailedToStart ends a run here. Any other error is left to finished.
        QObject::connect(p, &QProcess::errorOccurred, &loop, [&r, &ended, program](QProcess::ProcessError error) {
            if (error != QProcess::FailedToStart)
                return;
            r.why = QStringLiteral("%1 could not be started").arg(program);
            ended(r, ExitFailure);
        });
        QStringList words = {command};
        words << others << QStringLiteral("--port") << r.port;
        if (uploads && !output.isEmpty())
            words << QStringLiteral("-o") << QDir(output).filePath(fileNameForPort(r.port, suffix));
        r.took.start();
        p->start(program, words);
    }
    // If every run already ended inside start(), nothing would ever quit the loop, so exec is
    // skipped.
    if (left > 0)
        loop.exec();

    // The summary: port, result, time; the exit code is the worst of them.
    QStringList results;
    // The starting widths are the lengths of the "Port" and "Result" headers.
    qsizetype portWidth = 4;
    qsizetype resultWidth = 6;
    for (const PortRun& r : runs) {
        results << (r.code == 0 ? QStringLiteral("ok")
                                : QStringLiteral("failed (exit %1)%2")
                                      .arg(r.code)
                                      .arg(r.why.isEmpty() ? QString() : QStringLiteral(": ") + r.why));
        portWidth = std::max(portWidth, r.port.size());
        resultWidth = std::max(resultWidth, results.last().size());
    }
    const auto row = [&](const QString& port, const QString& result, const QString& time) {
        // A negative field width pads on the right, so ports and results line up to the left. The
        // time is right-aligned in 7 characters, so 1234 ms prints as "  1.2 s".
        io.print(QStringLiteral("%1  %2  %3\n").arg(port, -int(portWidth)).arg(result, -int(resultWidth)).arg(time, 7));
    };
    io.print(QStringLiteral("\n"));
    row(QStringLiteral("Port"), QStringLiteral("Result"), QStringLiteral("Time"));
    int worst = ExitOk;
    int failed = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
        const PortRun& r = runs[i];
        row(r.port, results[qsizetype(i)], QStringLiteral("%1 s").arg(double(r.ms) / 1000.0, 0, 'f', 1));
        worst = std::max(worst, r.code);
        failed += r.code != 0;
    }
    // A run counts as a success only when its exit code is 0.
    io.print(QStringLiteral("%1 of %2 controllers succeeded\n").arg(runs.size() - size_t(failed)).arg(runs.size()));
    return worst;
}

}  // namespace kelvanta::cli
