// Speed of the controller link (a benchmark, not a test): run it by hand on a quiet machine.
//
//   build/tests/link_bench [path/to/kelvanta-sim]
//
// 1. Download and upload of a 100-row program through the simulated controller paced at
//    19200 baud, in process and (when the simulator program is given) on a pseudo-terminal;
//    goal: at most 1.1 times the wire time of the bytes plus the fixed pauses (500 ms after
//    the load, 100 ms emptying the input).
// 2. A scan of eight ports none of which answers; goal: within 2.5 s.
// 3. The processor time a reply wait costs while nothing comes; goal: next to nothing.

#include "link/link.h"
#include "link/programtransfer.h"
#include "sim/simulatedport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>
#include <vector>

using namespace kelvanta;

namespace {

constexpr double MsPerByte = 10.0 * 1000.0 / 19200.0;

// 100 rows as the controller gets them: moves with their speed and ramp lines, waits, outputs.
QString hundredRows()
{
    QString text = QStringLiteral("NOBenchmark program\\0\rSL1\rHM0\r");
    for (int row = 3; row < 99; ++row) {
        switch (row % 3) {
        case 0:
            text += QStringLiteral("SP15AC\rTA64\rTD64\rFL%1\r").arg(0x56B + row, 0, 16).toUpper();
            break;
        case 1:
            text += QStringLiteral("WT%1\r").arg(100 + row, 0, 16).toUpper();
            break;
        default:
            text += QStringLiteral("SO%1\r").arg(row % 16, 8, 2, QLatin1Char('0'));
        }
    }
    return text + QStringLiteral("EN\r");
}

double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

void transfer(const char* what, PortList& ports, int entry)
{
    SystemClock clock;
    ScriptedPrompter prompter;
    Link link(ports, clock, prompter);
    link.ComPort = entry;
    if (!link.CheckLink()) {
        std::printf("%s: the controller did not answer\n", what);
        return;
    }
    const QString program = hundredRows();
    QElapsedTimer t;
    t.start();
    const bool down = DownloadProgram(link, program, 3);
    const double downMs = t.elapsed();
    const qint64 downBytes = downloadFrame(program).size() + 1 + 3 + 2;  // frame, CR, "J3" CR, prompt
    t.restart();
    const UploadedProgram up = UploadProgram(link, 3);
    const double upMs = t.elapsed();
    if (!up.ok)
        std::printf("%s: %s [%s]\n", what, qPrintable(link.CommErrorText), link.LastRawReply.toHex().constData());
    const qint64 upBytes = 3 + 2 + 2 + link.LastRawReply.size();  // "j3" CR, prompt, "l" CR, listing
    const double downGoal = 1.1 * downBytes * MsPerByte + 600;
    const double upGoal = 1.1 * upBytes * MsPerByte;
    std::printf("%s: download %s in %.0f ms (goal %.0f ms: %lld bytes on the wire, 600 ms of pauses)\n", what,
                down ? "ok" : "FAILED", downMs, downGoal, static_cast<long long>(downBytes));
    std::printf("%s: upload %s in %.0f ms (goal %.0f ms: %lld bytes on the wire)\n", what, up.ok ? "ok" : "FAILED",
                upMs, upGoal, static_cast<long long>(upBytes));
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

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);

    {
        SystemClock clock;
        PortList ports;
        ports.setSimulatedFactory([&clock] { return std::make_unique<SimulatedPort>(clock); });
        transfer("in-process simulated controller", ports, ports.addSimulated());
    }

    if (argc > 1) {
        QProcess sim;
        sim.start(QString::fromLocal8Bit(argv[1]), {});
        sim.waitForReadyRead(5000);
        const QString path = QString::fromLocal8Bit(sim.readLine()).trimmed();
        PortList ports;
        transfer("kelvanta-sim on a pty", ports, ports.addDevice(path));
        sim.terminate();
        sim.waitForFinished(5000);
    }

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
    return 0;
}
