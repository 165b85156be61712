#pragma once
// A serial device (a USB adapter, a built-in port, or a pseudo-terminal) at 19200 baud, no
// parity, 8 data bits, 1 stop bit, no flow control. Any device path works, including ptys that
// the system's port list does not show.
//
// The QSerialPort behind it is created by open() and destroyed by close(), so it always lives
// in the thread that uses it. A read or resource error means the line has gone (an adapter
// pulled out, the far end of a pty closed): the port closes itself, and the next open() tries
// again. The modem-line calls that a pty refuses are not errors.

#include "link/port.h"

#include <memory>

class QSerialPort;

namespace kelvanta {

// Why a device could not be opened, in words that point at the remedy: the group to join for
// a permission problem, another program holding the port, a device that is not there.
// `qtMessage` is the serial library's own text, used when none of these applies.
QString describeOpenFailure(const QString& devicePath, bool permissionError, bool deviceMissing,
                            const QString& qtMessage);

class SerialDevicePort : public Port {
public:
    explicit SerialDevicePort(QString devicePath);
    ~SerialDevicePort() override;

    QString name() const override { return m_path; }
    bool open() override;
    void close() override;
    bool isOpen() const override;
    bool write(const QByteArray& bytes) override;
    qint64 bytesWaiting() override;
    QByteArray readAll() override;
    bool waitForData(int timeoutMs) override;
    QString errorText() const override { return m_error; }

private:
    // Looks at the port's error after an operation: closes the port when the line is gone,
    // forgets errors that do not matter. Gives false when the port was closed.
    bool checkError();

    QString m_path;
    QString m_error;
    std::unique_ptr<QSerialPort> m_serial;
};

}  // namespace kelvanta
