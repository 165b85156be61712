// The serial device port on a pseudo-terminal: the test holds the controller's end.
#include "link/serialdeviceport.h"
#include "support/qt_application.h"
#include "support/qt_printers.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

using namespace kelvanta;

namespace {

class Pty {
public:
    Pty()
    {
        m_master = posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0)
            return;
        m_path = QString::fromLatin1(ptsname(m_master));
        // Raw on the controller's side, so nothing is echoed or translated.
        termios t{};
        tcgetattr(m_master, &t);
        cfmakeraw(&t);
        tcsetattr(m_master, TCSANOW, &t);
    }
    ~Pty() { closeMaster(); }
    void closeMaster()
    {
        if (m_master >= 0)
            ::close(m_master);
        m_master = -1;
    }
    QString path() const { return m_path; }
    void send(const QByteArray& b) { ASSERT_EQ(::write(m_master, b.constData(), b.size()), b.size()); }
    QByteArray receive(int wanted)
    {
        QByteArray got;
        QElapsedTimer t;
        t.start();
        while (got.size() < wanted && t.elapsed() < 2000) {
            char buf[256];
            const ssize_t n = ::read(m_master, buf, sizeof buf);
            if (n > 0)
                got.append(buf, n);
            else
                usleep(1000);
        }
        return got;
    }
    void nonBlocking() { fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK); }

private:
    int m_master = -1;
    QString m_path;
};

}  // namespace

TEST(SerialDevicePort, TalksOverAPtyAndNoticesWhenTheLineGoes)
{
    Pty pty;
    ASSERT_FALSE(pty.path().isEmpty());
    pty.nonBlocking();
    SerialDevicePort port(pty.path());
    EXPECT_EQ(port.name(), pty.path());
    ASSERT_TRUE(port.open()) << port.errorText().toStdString();
    EXPECT_TRUE(port.isOpen());

    ASSERT_TRUE(port.write("dk\r"));
    EXPECT_EQ(pty.receive(3), "dk\r");

    EXPECT_FALSE(port.waitForData(20));
    EXPECT_EQ(port.bytesWaiting(), 0);
    pty.send("\nSK=1\r\n>");
    ASSERT_TRUE(port.waitForData(2000));
    QByteArray got;
    for (int i = 0; i < 50 && !got.endsWith("\n>"); ++i) {
        got += port.readAll();
        if (!got.endsWith("\n>"))
            port.waitForData(100);
    }
    EXPECT_EQ(got, "\nSK=1\r\n>");

    pty.closeMaster();
    EXPECT_FALSE(port.waitForData(500));
    EXPECT_FALSE(port.isOpen());
    EXPECT_FALSE(port.write("dk\r"));
    EXPECT_FALSE(port.open());
}

TEST(SerialDevicePort, MissingDeviceDoesNotOpen)
{
    SerialDevicePort port("/dev/kelvanta-no-such-device");
    EXPECT_FALSE(port.open());
    EXPECT_FALSE(port.errorText().isEmpty());
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(port.readAll(), QByteArray());
}

// Opening says why it failed, so that nobody looks for a cabling fault when the port is
// simply not theirs to open.
TEST(SerialDevicePort, AFailedOpenSaysWhy)
{
    SerialDevicePort missing("/dev/kelvanta-no-such-device");
    ASSERT_FALSE(missing.open());
    EXPECT_TRUE(missing.errorText().startsWith(QStringLiteral("there is no device /dev/kelvanta-no-such-device")))
        << missing.errorText().toStdString();

    // A port another program holds.
    Pty pty;
    ASSERT_FALSE(pty.path().isEmpty());
    SerialDevicePort first(pty.path());
    ASSERT_TRUE(first.open()) << first.errorText().toStdString();
    SerialDevicePort second(pty.path());
    EXPECT_FALSE(second.open());
    EXPECT_TRUE(second.errorText().contains(QStringLiteral("in use by another program"))) << second.errorText().toStdString();

    // A device the user may not open names its group and how to join it. (Root may open
    // anything, so this is looked at without the system's permission check.)
    if (::geteuid() != 0) {
        const QString text = describeOpenFailure(QStringLiteral("/dev/tty0"), true, false, QStringLiteral("denied"));
        EXPECT_TRUE(text.contains(QStringLiteral("usermod -aG"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("log out and in again")));
    }
}
