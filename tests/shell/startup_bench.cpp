// How long the tool takes to show its window (a benchmark, not a test): run it by hand on a
// quiet machine.
//
//   build/tests/startup_bench [path/to/kelvanta [path/to/other/kelvanta]]
//
// Starts the tool offscreen on the built-in simulated controller with
// KELVANTA_EXIT_AT_FIRST_PAINT set, so that it ends once its first frame is painted, and takes
// the time from starting the process to its exit. Given a second program (an older build, say),
// runs the two in turn, run for run, so that both meet the same machine, and gives the ratio of
// their medians. Each run has a fresh, empty settings folder. Besides the wall clock, the
// processor time the program used (user and system) is given: on a busy machine it varies far
// less than the wall clock.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr int Runs = 15;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Times {
    double wallMs = -1;  // -1 when the program failed
    double cpuMs = 0;
};

double childrenCpuMs()
{
    rusage r{};
    getrusage(RUSAGE_CHILDREN, &r);
    return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1000.0 + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1000.0;
}

Times timeOneStart(const QString& program)
{
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("KELVANTA_EXIT_AT_FIRST_PAINT"), QStringLiteral("1"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    QProcess p;
    p.setProcessEnvironment(env);
    p.setStandardErrorFile(QProcess::nullDevice());
    const double cpuBefore = childrenCpuMs();
    QElapsedTimer t;
    t.start();
    p.start(program, {QStringLiteral("--port"), QStringLiteral("sim")});
    Times out;
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return out;
    out.wallMs = t.nsecsElapsed() / 1e6;
    out.cpuMs = childrenCpuMs() - cpuBefore;
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList programs = app.arguments().mid(1);
    if (programs.isEmpty())
        programs << QStringLiteral(KELVANTA_PROGRAM);
    std::vector<std::vector<double>> wall(programs.size()), cpu(programs.size());
    for (const QString& program : programs)
        timeOneStart(program);  // warms the file cache
    for (int run = 0; run < Runs; ++run) {
        for (int i = 0; i < programs.size(); ++i) {
            const Times t = timeOneStart(programs[i]);
            if (t.wallMs < 0) {
                std::fprintf(stderr, "%s did not start and paint\n", qPrintable(programs[i]));
                return 1;
            }
            wall[i].push_back(t.wallMs);
            cpu[i].push_back(t.cpuMs);
        }
    }
    for (int i = 0; i < programs.size(); ++i)
        std::printf("%s: start to first painted frame %.1f ms (median of %d; best %.1f), processor time %.1f ms\n",
                    qPrintable(programs[i]), median(wall[i]), Runs, *std::min_element(wall[i].begin(), wall[i].end()),
                    median(cpu[i]));
    if (programs.size() == 2)
        std::printf("ratio, first over second: wall clock %.3f, processor time %.3f\n", median(wall[0]) / median(wall[1]),
                    median(cpu[0]) / median(cpu[1]));
    return 0;
}
