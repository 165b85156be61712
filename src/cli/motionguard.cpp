/*
 * Installs a handler for SIGINT, SIGTERM and SIGHUP for as long as a MotionGuard lives, and puts
 * the earlier handlers back when it goes. The handler only records the signal and raises two
 * atomic flags: the guard's stop flag and the cancel flag of the link the guard was built with.
 * stopAndReport then stops the carrier through StopAndSettle and prints one of three messages,
 * chosen by whether the stop was acknowledged and the carrier became still.
 */
#include "cli/motionguard.h"

#include "cli/clicommand.h"
#include "link/link.h"
#include "setup/settings.h"

#include <atomic>
#include <csignal>

namespace kelvanta::cli {

namespace {

// Points at the guarded link's cancel flag only while a guard exists; the handler tests it, so a
// signal arriving after the destructor touches no link.
std::atomic<bool>* g_cancel = nullptr;
std::atomic<bool> g_stop{false};
volatile std::sig_atomic_t g_signal = 0;
constexpr int Guarded[] = {SIGINT, SIGTERM, SIGHUP};
// One saved action per entry of Guarded, in the same order, so the destructor can restore each
// one.
struct sigaction g_previous[3];

void onSignal(int number)
{
    g_signal = number;
    g_stop.store(true);
    if (g_cancel)
        g_cancel->store(true);
}

}  // namespace

MotionGuard::MotionGuard(Link& link) : m_link(link)
{
    // Storing to these flags from a signal handler is only allowed when the atomic is lock-free.
    static_assert(std::atomic<bool>::is_always_lock_free);
    // Cleared on every construction, so a new guard does not report a signal that came during an
    // earlier one.
    g_signal = 0;
    g_stop = false;
    g_cancel = &link.CancelRequested;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < 3; ++i)
        sigaction(Guarded[i], &action, &g_previous[i]);
}

MotionGuard::~MotionGuard()
{
    for (int i = 0; i < 3; ++i)
        sigaction(Guarded[i], &g_previous[i], nullptr);
    g_cancel = nullptr;
}

int MotionGuard::signal() const { return g_signal; }

const std::atomic<bool>* MotionGuard::stopFlag() const { return &g_stop; }

QString MotionGuard::signalName() const
{
    switch (g_signal) {
    case SIGINT: return QStringLiteral("SIGINT");
    case SIGTERM: return QStringLiteral("SIGTERM");
    case SIGHUP: return QStringLiteral("SIGHUP");
    // Also reached when no signal came, giving "signal 0".
    default: return QStringLiteral("signal %1").arg(int(g_signal));
    }
}

QString carrierAt(const Settings& s, std::optional<qint32> actual)
{
    const QString what = s.edition == Edition::Rotary ? QStringLiteral("shaft") : QStringLiteral("carrier");
    if (!actual)
        return QStringLiteral("the %1's position could not be read").arg(what);
    // Three decimals when the unit is mm and four otherwise; for example, 2.5 shown as inches
    // gives "the carrier is at 2.5000 in".
    return QStringLiteral("the %1 is at %2 %3")
        .arg(what,
             QString::number(s.countsToShownDistance(*actual), 'f', s.DistanceUnit.name == QLatin1String("mm") ? 3 : 4),
             s.DistanceUnit.name);
}

int stopAndReport(const QString& command, const QString& why, Link& link, const Settings& settings, int exitCode,
                  const Streams& io)
{
    const StopResult stop = StopAndSettle(link);
    QString text;
    if (stop.acknowledged && stop.still)
        text = QStringLiteral("%1: the carrier was stopped; %2").arg(why, carrierAt(settings, stop.actual));
    else if (stop.acknowledged)
        text = QStringLiteral("%1: the stop was sent but the controller still reports motion; %2")
                   .arg(why, carrierAt(settings, stop.actual));
    else
        text = QStringLiteral("%1: the controller did not take the stop; the carrier's state is unknown").arg(why);
    io.error(QStringLiteral("kelvanta-cli %1: %2\n").arg(command, text));
    return exitCode;
}

}  // namespace kelvanta::cli
