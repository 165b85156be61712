#include "sim/ptyserver.h"

#include "sim/eepromfile.h"
#include "sim/simulatedport.h"

#include <QFileInfo>
#include <QTextStream>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/timerfd.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

namespace kelvanta::sim {

namespace {

// The monotonic clock in microseconds, the clock the pacing timer runs on.
double steadyUs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

QString systemError(const char* what) { return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno))); }

constexpr double ByteUs = SimulatedPort::CharacterMicroseconds;
// A paced reply leaves in bursts of at most this many characters (about 10 ms of the line),
// each as its last character would arrive: the end of a reply is exact, and a reader wakes
// once a burst rather than once a character.
constexpr qint64 BurstCharacters = 20;
// The timer is set this much early and the rest waited out on the clock: a timer wakes a
// process some tens of microseconds late, a twentieth of a character.
constexpr double TimerLeadUs = 120;
// How long a running device goes at most without being advanced (ms).
constexpr int ActiveStepMs = 10;

}  // namespace

PtyServer::PtyServer(SimulatedController& controller, bool paced) : m_controller(controller), m_paced(paced) {}

PtyServer::~PtyServer()
{
    removeLink();
    if (m_timer >= 0)
        ::close(m_timer);
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
}

bool PtyServer::open(QString* error)
{
    m_master = posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0) {
        *error = systemError("posix_openpt");
        return false;
    }
    if (grantpt(m_master) != 0 || unlockpt(m_master) != 0) {
        *error = systemError("grantpt/unlockpt");
        return false;
    }
    const char* name = ptsname(m_master);
    if (!name) {
        *error = systemError("ptsname");
        return false;
    }
    m_slavePath = QString::fromLocal8Bit(name);
    m_slave = ::open(name, O_RDWR | O_NOCTTY);
    if (m_slave < 0) {
        *error = systemError("open");
        return false;
    }
    // A raw line at 19200 baud: no echo, no line editing, no translation of line ends.
    termios tio {};
    if (tcgetattr(m_slave, &tio) == 0) {
        cfmakeraw(&tio);
        cfsetispeed(&tio, B19200);
        cfsetospeed(&tio, B19200);
        tcsetattr(m_slave, TCSANOW, &tio);
    }
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    if (m_paced)
        m_timer = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);  // else poll time-outs
    return true;
}

bool PtyServer::createLink(const QString& path, QString* error)
{
    const QByteArray p = QFile::encodeName(path);
    const QFileInfo info(path);
    if (info.isSymLink()) {
        ::unlink(p.constData());
    } else if (info.exists()) {
        *error = QStringLiteral("%1 exists and is not a symbolic link; it is left alone").arg(path);
        return false;
    }
    if (::symlink(QFile::encodeName(m_slavePath).constData(), p.constData()) != 0) {
        *error = systemError("symlink");
        return false;
    }
    m_linkPath = path;
    return true;
}

void PtyServer::removeLink()
{
    if (m_linkPath.isEmpty())
        return;
    // Only our own link: if someone replaced it meanwhile, it stays.
    const QFileInfo info(m_linkPath);
    if (info.isSymLink() && info.symLinkTarget() == m_slavePath)
        ::unlink(QFile::encodeName(m_linkPath).constData());
    m_linkPath.clear();
}

bool PtyServer::flush(double nowUs)
{
    if (m_pending.isEmpty())
        return true;
    qint64 due = m_pending.size();
    if (m_paced)
        due = std::clamp<qint64>(static_cast<qint64>(std::floor((nowUs - m_pendingStartUs) / ByteUs + 1e-6)), 0,
                                 m_pending.size());
    if (due <= 0)
        return true;
    const ssize_t n = ::write(m_master, m_pending.constData(), static_cast<size_t>(due));
    if (n < 0)
        return errno == EAGAIN || errno == EINTR || errno == EIO;
    m_pending.remove(0, static_cast<int>(n));
    m_pendingStartUs += static_cast<double>(n) * ByteUs;
    m_bytesOut += n;
    return true;
}

double PtyServer::nextWriteUs(double nowUs) const
{
    if (m_pending.isEmpty())
        return -1;
    if (!m_paced)
        return nowUs + 1000;  // the terminal was full: try again shortly
    return m_pendingStartUs + static_cast<double>(std::min<qint64>(BurstCharacters, m_pending.size())) * ByteUs;
}

int PtyServer::armTimer(double atUs, double nowUs)
{
    if (m_timer < 0)
        return atUs < 0 ? -1 : std::max(1, static_cast<int>(std::ceil((atUs - nowUs) / 1000.0)));
    itimerspec due{};
    if (atUs >= 0) {
        const qint64 ns = static_cast<qint64>(std::max(atUs, 1.0) * 1000.0);
        due.it_value.tv_sec = static_cast<time_t>(ns / 1000000000);
        due.it_value.tv_nsec = static_cast<long>(ns % 1000000000);
    }
    timerfd_settime(m_timer, TFD_TIMER_ABSTIME, &due, nullptr);
    return -1;
}

void PtyServer::handleConsole(const QByteArray& raw)
{
    const QList<QByteArray> words = raw.trimmed().split(' ');
    QTextStream out(stdout);
    if (words.size() == 3 && words[0] == "input") {
        m_controller.setInput(words[1].toInt(), words[2] == "closed");
    } else if (words.size() == 2 && words[0] == "enable") {
        m_controller.setEnabled(words[1] == "on");
    } else if (words.size() == 2 && words[0] == "answer") {
        if (!m_controller.answerPrompt(words[1].toDouble()))
            out << "No prompt is waiting.\n";
    } else if (words.size() == 2 && words[0] == "push") {
        m_controller.pushCarrier(words[1].toDouble());
    } else if (words.size() >= 2 && words[0] == "fault") {
        SimFaults f = m_controller.faults();
        const int n = words.size() > 2 ? words[2].toInt() : 0;
        if (words[1] == "none")
            f = {};
        else if (words[1] == "silent")
            f.silent = true;
        else if (words[1] == "busy")
            f.busy = true;
        else if (words[1] == "drop")
            f.dropEveryNth = n;
        else if (words[1] == "garbage")
            f.garbageEveryNth = n;
        else if (words[1] == "banner")
            f.bannerEveryNth = n;
        else if (words[1] == "hangup")
            f.hangUpAfter = n;
        else if (words[1] == "late")
            f.lateMs = std::max(0, n);
        else if (words[1] == "cut")
            f.cutLongerThan = std::max(0, n);
        else
            out << "Faults: none, silent, busy, drop N, garbage N, banner N, hangup N, late MS, cut N\n";
        m_controller.setFaults(f);
    } else if (words.size() == 2 && words[0] == "raise" && words[1].size() == 1) {
        m_controller.raiseFault(QChar::fromLatin1(words[1].at(0)));
    } else if (words.size() == 1 && words[0] == "state") {
        out << "position " << m_controller.actualPosition() << "  commanded " << m_controller.commandedPosition()
            << "  status " << QString::number(m_controller.statusWord(), 16) << "  outputs "
            << m_controller.outputs() << "\n";
        if (m_controller.awaitingPrompt())
            out << "prompt: " << m_controller.promptMessage() << "\n";
    } else if (words.size() == 1 && words[0] == "registers") {
        out << "registers " << sim::registersText(m_controller.registers()) << "\n";
    } else if (words.size() == 1 && words[0] == "traffic") {
        out << "received " << m_bytesIn << "  sent " << m_bytesOut << "\n";
    } else if (words.size() == 1 && words[0] == "commands") {
        out << "commands " << m_controller.commandLog().join(QLatin1Char(' ')) << "\n";
    } else {
        if (!raw.trimmed().isEmpty())
            out << "Commands: input N open|closed, enable on|off, answer VALUE, push COUNTS, fault KIND [N], raise CODE, "
                   "state, registers, traffic, commands\n";
        out.flush();
        return;
    }
    out << "ok\n";  // done: what follows on the line sees the change
    out.flush();
}

int PtyServer::run(int stopFd, int consoleFd)
{
    const double startUs = steadyUs();
    // The controller's clock follows the real one; it is caught up before anything is fed to it
    // or taken from it, so that a command acts at the moment it arrives.
    auto catchUp = [&] {
        const qint64 deviceMs = static_cast<qint64>((steadyUs() - startUs) / 1000.0);
        if (deviceMs > m_controller.now())
            m_controller.advance(deviceMs - m_controller.now());
    };
    // The pacing timer's wake-ups are wanted to the microsecond, not within the default slack.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    char buffer[4096];
    for (;;) {
        catchUp();
        const double now = steadyUs();
        const QByteArray out = m_controller.takeOutput();
        if (!out.isEmpty()) {
            // A reply starts once the line is free and the command that asked has come over it.
            if (m_pending.isEmpty())
                m_pendingStartUs = std::max({now, m_pendingStartUs, m_paced ? m_inputDoneUs : 0.0});
            m_pending += out;
        }
        if (!flush(now))
            return 1;
        if (m_controller.hungUp()) {
            // What was written last (half a reply) is given time to be read: closing the
            // terminal at once would throw away what its reader has not taken yet.
            if (!out.isEmpty())
                ::usleep(200000);
            std::fprintf(stderr, "kelvanta-sim: the controller hangs up, as asked.\n");
            return 0;
        }

        double wakeUs = nextWriteUs(now);
        // A running device is kept up with the clock in small steps: waiting for the next
        // command instead would leave all that time to be caught up at once when it comes.
        if (!m_controller.idle()) {
            const double stepUs = now + ActiveStepMs * 1000.0;
            wakeUs = wakeUs < 0 ? stepUs : std::min(wakeUs, stepUs);
        }
        const qint64 due = m_controller.nextOutputDue();
        if (due >= 0) {
            const double dueUs = now + static_cast<double>(std::max<qint64>(1, due - m_controller.now())) * 1000.0;
            wakeUs = wakeUs < 0 ? dueUs : std::min(wakeUs, dueUs);
        }
        const int timeoutMs = armTimer(wakeUs < 0 ? wakeUs : std::max(now, wakeUs - TimerLeadUs), now);

        pollfd fds[4] = {{m_master, POLLIN, 0}, {stopFd, POLLIN, 0}, {m_timer, POLLIN, 0}, {consoleFd, POLLIN, 0}};
        const int count = consoleFd >= 0 ? 4 : 3;
        const int ready = ::poll(fds, static_cast<nfds_t>(count), timeoutMs);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return 1;
        }
        if (fds[1].revents & POLLIN)
            return 0;
        if (fds[2].revents & POLLIN) {
            quint64 expirations = 0;
            [[maybe_unused]] const ssize_t n = ::read(m_timer, &expirations, sizeof expirations);
            while (steadyUs() < wakeUs) {
                // the last microseconds of the timer's lead
            }
        }
        if (fds[0].revents & POLLIN) {
            const ssize_t n = ::read(m_master, buffer, sizeof buffer);
            if (n > 0) {
                catchUp();
                // A terminal hands the command over at once; on a line it takes its wire time.
                const double arrived = steadyUs();
                m_inputDoneUs = std::max(arrived, m_inputDoneUs) + static_cast<double>(n) * ByteUs;
                m_bytesIn += n;
                m_controller.feed(QByteArray(buffer, static_cast<int>(n)));
            }
        }
        if (count == 4 && (fds[3].revents & (POLLNVAL | POLLERR))) {
            consoleFd = -1;
        } else if (count == 4 && (fds[3].revents & (POLLIN | POLLHUP))) {
            const ssize_t n = ::read(consoleFd, buffer, sizeof buffer);
            if (n <= 0) {
                consoleFd = -1;
            } else {
                catchUp();
                m_console += QByteArray(buffer, static_cast<int>(n));
                int nl;
                while ((nl = m_console.indexOf('\n')) >= 0) {
                    handleConsole(m_console.left(nl));
                    m_console.remove(0, nl + 1);
                }
            }
        }
    }
}

}  // namespace kelvanta::sim
