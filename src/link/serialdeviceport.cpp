/*
 * Opens a serial device at fixed line settings and wraps the QSerialPort so that callers see a
 * plain open, write, poll and read cycle. open() creates the QSerialPort, and close() or a lost
 * line destroys it, so every other method first checks isOpen() and gives an empty or false result
 * on a closed port. After each write or wait, checkError() sorts the port's error: a read or
 * resource error closes the port, and other errors are cleared while the port stays usable. The
 * last failure's text is kept in m_error. A failed open is turned into advice by
 * describeOpenFailure.
 */
#include "link/serialdeviceport.h"

#include <QFileInfo>
#include <QSerialPort>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvanta {

namespace {

// The group that owns the device, "" when it cannot be told.
QString deviceGroup(const QString& devicePath)
{
    // A failed stat gives an empty string. A gid with no group entry gives the gid as decimal
    // digits, so the caller still has something to show.
    struct stat st {};
    if (::stat(QFile::encodeName(devicePath).constData(), &st) != 0)
        return QString();
    if (const group* g = ::getgrgid(st.st_gid))
        return QString::fromLocal8Bit(g->gr_name);
    return QString::number(st.st_gid);
}

}  // namespace

QString describeOpenFailure(const QString& devicePath, bool permissionError, bool deviceMissing,
                            const QString& qtMessage)
{
    const QByteArray path = QFile::encodeName(devicePath);
    // The cases are tried in order, so a missing device wins over a permission error. A permission
    // error counts as a missing group right only when access() also refuses read and write; if
    // access() allows both, the message names another program holding the port.
    if (deviceMissing || !QFileInfo::exists(devicePath))
        return QStringLiteral("there is no device %1 (is the adapter plugged in? Unplugging it removes the "
                              "device).")
            .arg(devicePath);
    if (permissionError && ::access(path.constData(), R_OK | W_OK) != 0) {
        const QString group = deviceGroup(devicePath);
        // Neither an unknown group nor root gets the usermod advice; both fall back to the general
        // message.
        if (group.isEmpty() || group == QLatin1String("root"))
            return QStringLiteral("permission denied on %1: your user may not read and write this device.")
                .arg(devicePath);
        return QStringLiteral("permission denied on %1: the device belongs to the group \"%2\", which your user "
                              "is not in. Join it with \"sudo usermod -aG %2 $USER\", then log out and in again "
                              "(the new group counts from the next login).")
            .arg(devicePath, group);
    }
    if (permissionError)
        return QStringLiteral("%1 is in use by another program (a terminal program, another Kelvanta, a modem "
                              "manager). Close that program and try again.")
            .arg(devicePath);
    return QStringLiteral("%1 could not be opened: %2").arg(devicePath, qtMessage);
}

SerialDevicePort::SerialDevicePort(QString devicePath) : m_path(std::move(devicePath)) {}

SerialDevicePort::~SerialDevicePort() { close(); }

bool SerialDevicePort::open()
{
    // A second open() on an open port does nothing and keeps the current buffers.
    if (isOpen())
        return true;
    m_serial = std::make_unique<QSerialPort>();
    m_serial->setPortName(m_path);
    m_serial->setBaudRate(QSerialPort::Baud19200);
    m_serial->setDataBits(QSerialPort::Data8);
    m_serial->setParity(QSerialPort::NoParity);
    m_serial->setStopBits(QSerialPort::OneStop);
    m_serial->setFlowControl(QSerialPort::NoFlowControl);
    if (!m_serial->open(QIODevice::ReadWrite)) {
        const QSerialPort::SerialPortError e = m_serial->error();
        m_error = describeOpenFailure(m_path, e == QSerialPort::PermissionError, e == QSerialPort::DeviceNotFoundError,
                                      m_serial->errorString());
        // The failed port object is dropped, so isOpen() stays false and the next open() starts
        // from a fresh one.
        m_serial.reset();
        return false;
    }
    // Clearing here and again after the flush leaves the error state empty, so the first
    // checkError() sees only errors raised by later calls.
    m_serial->clearError();
    // What the device received before it was opened (a reply to someone else, a banner) is
    // stale: dropped at once, so no quiet wait is needed before the first command.
    m_serial->clear(QSerialPort::Input);
    m_serial->clearError();
    m_error.clear();
    return true;
}

void SerialDevicePort::close()
{
    if (!m_serial)
        return;
    if (m_serial->isOpen())
        m_serial->close();
    m_serial.reset();
}

bool SerialDevicePort::isOpen() const { return m_serial && m_serial->isOpen(); }

bool SerialDevicePort::checkError()
{
    if (!m_serial)
        return false;
    // Gives false only when there is no port or it has just been closed. Every other case keeps
    // the port open, and the default case keeps the error text in m_error while clearing the
    // port's own error.
    switch (m_serial->error()) {
    case QSerialPort::NoError:
        return true;
    case QSerialPort::ReadError:
    case QSerialPort::ResourceError:
        m_error = m_serial->errorString();
        close();
        return false;
    case QSerialPort::UnsupportedOperationError:
        // A pty has no modem lines; asking for them is not a fault of the line.
    case QSerialPort::TimeoutError:
        // A wait that ended without data: the callers look at the time themselves.
        m_serial->clearError();
        return true;
    default:
        m_error = m_serial->errorString();
        m_serial->clearError();
        return true;
    }
}

bool SerialDevicePort::write(const QByteArray& bytes)
{
    if (!isOpen()) {
        m_error = QStringLiteral("the port is not open");
        return false;
    }
    // write() only queues the bytes; a short count means the port refused part of them.
    if (m_serial->write(bytes) != bytes.size()) {
        m_error = m_serial->errorString();
        checkError();
        return false;
    }
    // About 0.52 ms per byte at 19200 baud; allow twice that plus a second.
    const int limitMs = 1000 + static_cast<int>(bytes.size());
    while (m_serial->bytesToWrite() > 0) {
        if (!m_serial->waitForBytesWritten(limitMs)) {
            m_error = m_serial->error() == QSerialPort::NoError ? QStringLiteral("the write timed out")
                                                                : m_serial->errorString();
            checkError();
            return false;
        }
    }
    // A completed write still reports false if a read or resource error closed the port meanwhile.
    return checkError();
}

qint64 SerialDevicePort::bytesWaiting()
{
    if (!isOpen())
        return 0;
    if (m_serial->bytesAvailable() == 0) {
        // A zero timeout polls the device once without blocking. It moves bytes already received
        // into the buffer and raises any line error for checkError().
        m_serial->waitForReadyRead(0);
        if (!checkError())
            return 0;
    }
    return m_serial->bytesAvailable();
}

QByteArray SerialDevicePort::readAll()
{
    if (!isOpen())
        return {};
    // Called for its side effects: it fetches pending bytes and may close the port on a lost line.
    // That is why isOpen() is checked again before m_serial is used.
    bytesWaiting();
    if (!isOpen())
        return {};
    return m_serial->readAll();
}

bool SerialDevicePort::waitForData(int timeoutMs)
{
    if (!isOpen())
        return false;
    if (m_serial->bytesAvailable() > 0)
        return true;
    // Negative timeouts are clamped to 0, which is a single poll, because QSerialPort treats -1 as
    // a wait without limit.
    m_serial->waitForReadyRead(qMax(0, timeoutMs));
    if (!checkError())
        return false;
    return m_serial->bytesAvailable() > 0;
}

}  // namespace kelvanta
