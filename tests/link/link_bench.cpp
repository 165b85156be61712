// Speed of the controller link as a user meets it (a benchmark, not a test): run it by hand on
// a quiet machine, against kelvanta-sim paced at 19200 baud on a pseudo-terminal.
//
//   build/tests/link_bench [path/to/kelvanta-sim [path/to/kelvanta-cli]]
//
// Medians are the figures; the best run of each is shown too, as a busy machine only ever
// makes a run slower.
//
// 1. The simulator's timing of one "dk" exchange against the wire time of command and reply;
//    goal: within 2 %. Also how many reads a program listing takes the reader.
// 2. Whole kelvanta-cli commands, from process start to exit: download and upload of programs
//    of 10, 50 and 100 move rows, the median of 7 runs each. Every byte both ways is counted by
//    the simulator; the ratio is the time over the wire time of those bytes plus the pauses
//    the transfer prescribes (500 ms after a download). Goals: at most 1.03 at 100 rows,
//    1.10 at 10 rows. Printed first, what every command pays besides the line: starting the
//    process (kelvanta-cli --help) and opening and closing the port.
// 3. The status poll's controller-thread time once online ("dk", "dx", "dR"); goal: under
//    50 ms.
// 4. A scan of eight ports none of which answers; goal: within 2.5 s. And the processor time a
//    reply wait costs while nothing comes; goal: next to nothing.

#include "link/link.h"
#include "link/statuspoll.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSerialPort>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

using namespace kelvanta;

namespace {

constexpr double MsPerByte = 10.0 * 1000.0 / 19200.0;
constexpr int Runs = 7;
constexpr double DownloadPauseMs = 500;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double monotonicMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

// A program file of `rows` move rows (speed, ramps and an absolute position each) and the end.
QByteArray programFile(int rows)
{
    QByteArray text;
    for (int r = 0; r < rows; ++r)
        text += QStringLiteral("SP%1\rTA64\rTD64\rFP%2\r")
                    .arg(0x15AC + r, 0, 16)
                    .arg(0x1000 + 37 * r, 0, 16)
                    .toUpper()
                    .toLatin1();
    return text + "EN\r";
}

// kelvanta-sim on a pseudo-terminal, with its console for the byte counts.
class Simulator {
public:
    bool start(const QString& program)
    {
        m_process.start(program, {});
        if (!m_process.waitForReadyRead(5000))
            return false;
        path = QString::fromLocal8Bit(m_process.readLine()).trimmed();
        return !path.isEmpty();
    }
    ~Simulator()
    {
        m_process.terminate();
        m_process.waitForFinished(5000);
    }
    // Bytes received plus bytes sent so far.
    qint64 traffic()
    {
        m_process.write("traffic\n");
        for (;;) {
            if (!m_process.canReadLine() && !m_process.waitForReadyRead(2000))
                return -1;
            while (m_process.canReadLine()) {
                const QList<QByteArray> words = m_process.readLine().simplified().split(' ');
                if (words.size() == 4 && words[0] == "received")
                    return words[1].toLongLong() + words[3].toLongLong();
            }
        }
    }
    QString path;

private:
    QProcess m_process;
};

// The pseudo-terminal opened raw, as a serial port would be.
int openRaw(const QString& path)
{
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    termios tio{};
    if (fd >= 0 && tcgetattr(fd, &tio) == 0) {
        cfmakeraw(&tio);
        tcsetattr(fd, TCSANOW, &tio);
    }
    return fd;
}

// Writes a command and reads up to the prompt; the time it took and the reads it needed.
QByteArray exchange(int fd, const QByteArray& command, double* ms, int* reads)
{
    const double start = monotonicMs();
    if (::write(fd, command.constData(), static_cast<size_t>(command.size())) != command.size())
        return {};
    QByteArray got;
    *reads = 0;
    char buffer[4096];
    while (!got.endsWith("\n>")) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 3000) <= 0)
            break;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        got.append(buffer, static_cast<int>(n));
        ++*reads;
    }
    *ms = monotonicMs() - start;
    return got;
}

void exchangeTiming(Simulator& sim, const QString& cli, const QString& dir)
{
    const int fd = openRaw(sim.path);
    if (fd < 0) {
        std::printf("cannot open %s\n", qPrintable(sim.path));
        return;
    }
    std::vector<double> times;
    qint64 bytes = 0;
    int reads = 0;
    for (int i = 0; i < 31; ++i) {
        double ms = 0;
        const QByteArray reply = exchange(fd, "dk\r", &ms, &reads);
        bytes = 3 + reply.size();
        times.push_back(ms);
        usleep(2000);
    }
    const double wire = bytes * MsPerByte;
    const double dk = median(times);
    std::printf("\"dk\" exchange: %.3f ms for %lld bytes, wire time %.3f ms: ratio %.3f (goal 0.98 to 1.02; best "
                "%.3f)\n",
                dk, static_cast<long long>(bytes), wire, dk / wire, *std::min_element(times.begin(), times.end()) / wire);

    // A listing of 100 rows, for the reader's wake-ups.
    QFile file(dir + QStringLiteral("/listing.prg"));
    if (file.open(QIODevice::WriteOnly) && file.write(programFile(100)) > 0) {
        file.close();
        ::close(fd);
        QProcess download;
        download.start(cli, {QStringLiteral("download"), QStringLiteral("--port"), sim.path,
                             QStringLiteral("--location"), QStringLiteral("ram"), file.fileName()});
        download.waitForFinished(30000);
        const int again = openRaw(sim.path);
        double ms = 0;
        const QByteArray listing = exchange(again, "l\r", &ms, &reads);
        std::printf("listing of %lld bytes: %d reads, %.1f ms, wire time %.1f ms: ratio %.3f\n",
                    static_cast<long long>(listing.size()), reads, ms, (listing.size() + 2) * MsPerByte,
                    ms / ((listing.size() + 2) * MsPerByte));
        ::close(again);
        return;
    }
    ::close(fd);
}

struct CommandRun {
    double ms = 0;
    qint64 bytes = 0;
    bool ok = false;
};

CommandRun runCli(Simulator& sim, const QString& cli, const QStringList& args)
{
    CommandRun r;
    const qint64 before = sim.traffic();
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start(cli, args);
    p.waitForFinished(30000);
    r.ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
    r.ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    r.bytes = sim.traffic() - before;
    if (!r.ok)
        std::printf("  %s failed: %s\n", qPrintable(args.join(u' ')), p.readAllStandardError().constData());
    return r;
}

// What every command pays besides the line: starting the process, and opening and closing the
// port (a serial port takes a lock file, written through to its disk).
void fixedCosts(Simulator& sim, const QString& cli)
{
    std::vector<double> start;
    std::vector<double> open;
    for (int i = 0; i < Runs; ++i) {
        QProcess p;
        QElapsedTimer t;
        t.start();
        p.start(cli, {QStringLiteral("--help")});
        p.waitForFinished(10000);
        start.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
        QSerialPort port(sim.path);
        t.restart();
        port.open(QIODevice::ReadWrite);
        port.close();
        open.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    }
    std::printf("fixed costs: kelvanta-cli --help %.1f ms, opening and closing the port %.1f ms (medians)\n",
                median(start), median(open));
}

void cliCommands(Simulator& sim, const QString& cli, const QString& dir)
{
    fixedCosts(sim, cli);
    std::printf("kelvanta-cli against kelvanta-sim, median of %d runs; ratio = time / (wire time of every byte "
                "both ways + prescribed pauses)\n",
                Runs);
    for (int rows : {10, 50, 100}) {
        const QString file = dir + QStringLiteral("/rows%1.prg").arg(rows);
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(programFile(rows)) < 0)
            return;
        f.close();
        const double goal = rows >= 100 ? 1.03 : rows <= 10 ? 1.10 : 1.06;
        struct Kind {
            const char* name;
            QStringList args;
            double pauseMs;
        } kinds[] = {
            {"download", {QStringLiteral("download"), QStringLiteral("--port"), sim.path, QStringLiteral("--location"),
                          QStringLiteral("3"), file},
             DownloadPauseMs},
            {"upload",
             {QStringLiteral("upload"), QStringLiteral("--port"), sim.path, QStringLiteral("--location"),
              QStringLiteral("3")},
             0},
        };
        for (const Kind& k : kinds) {
            std::vector<double> times;
            qint64 bytes = 0;
            bool ok = true;
            for (int i = 0; i < Runs; ++i) {
                const CommandRun r = runCli(sim, cli, k.args);
                ok = ok && r.ok;
                times.push_back(r.ms);
                bytes = r.bytes;
            }
            const double ms = median(times);
            const double best = *std::min_element(times.begin(), times.end());
            const double wire = bytes * MsPerByte;
            std::printf("  %-8s %3d rows: %s %6.0f ms for %5lld bytes (wire %6.0f ms + pauses %3.0f ms): ratio %.3f "
                        "(goal %.2f; best run %.3f)\n",
                        k.name, rows, ok ? "ok    " : "FAILED", ms, static_cast<long long>(bytes), wire, k.pauseMs,
                        ms / (wire + k.pauseMs), goal, best / (wire + k.pauseMs));
        }
    }
}

void pollTime(Simulator& sim)
{
    SystemClock clock;
    ScriptedPrompter prompter;
    PortList ports;
    Link link(ports, clock, prompter);
    link.ComPort = ports.addDevice(sim.path);
    if (!link.CheckLink()) {
        std::printf("status poll: the controller did not answer\n");
        return;
    }
    std::vector<double> times;
    qint64 bytes = 0;
    for (int i = 0; i < 9; ++i) {
        const qint64 before = sim.traffic();
        QElapsedTimer t;
        t.start();
        const StatusPollResult r = StatusPoll(link, false);
        times.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
        bytes = sim.traffic() - before;
        if (!r.online)
            std::printf("status poll: offline?!\n");
    }
    std::printf("status poll: %.1f ms of controller-thread time for %lld bytes (wire %.1f ms; goal under 50 ms; best "
                "%.1f ms)\n",
                median(times), static_cast<long long>(bytes), bytes * MsPerByte,
                *std::min_element(times.begin(), times.end()));
}

struct SilentPty {
    int master = -1;
    QString path;
};

SilentPty openSilentPty()
{
    SilentPty p;
    p.master = posix_openpt(O_RDWR | O_NOCTTY);
    if (p.master >= 0 && grantpt(p.master) == 0 && unlockpt(p.master) == 0)
        p.path = QString::fromLatin1(ptsname(p.master));
    return p;
}

void silentPorts()
{
    std::vector<SilentPty> ptys;
    PortList ports;
    for (int i = 0; i < 8; ++i) {
        ptys.push_back(openSilentPty());
        ports.addDevice(ptys.back().path);
    }
    SystemClock clock;
    ScriptedPrompter prompter;
    Link link(ports, clock, prompter);
    QElapsedTimer t;
    t.start();
    const double cpu0 = cpuMs();
    const bool found = link.ScanPorts();
    std::printf("scan of 8 silent ports: %s in %lld ms (goal 2500 ms), %.0f ms of processor time\n",
                found ? "found one?!" : "none found", static_cast<long long>(t.elapsed()), cpuMs() - cpu0);

    link.ComPort = 1;
    link.OpenPort(1);
    link.SetOnlineStatus(true);
    link.WriteCommand(QStringLiteral("dk"));
    t.restart();
    const double cpu1 = cpuMs();
    link.ReadReply();
    std::printf("waiting 2 s for a reply that never comes: %lld ms, %.1f ms of processor time\n",
                static_cast<long long>(t.elapsed()), cpuMs() - cpu1);
    for (const SilentPty& p : ptys)
        ::close(p.master);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString simProgram = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(KELVANTA_SIM_PROGRAM);
    const QString cliProgram = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(KELVANTA_CLI_PROGRAM);
    QTemporaryDir dir;
    Simulator sim;
    if (!dir.isValid() || !sim.start(simProgram)) {
        std::printf("kelvanta-sim did not start (%s)\n", qPrintable(simProgram));
        return 1;
    }
    exchangeTiming(sim, cliProgram, dir.path());
    cliCommands(sim, cliProgram, dir.path());
    pollTime(sim);
    silentPorts();
    return 0;
}
