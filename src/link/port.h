#pragma once
// The byte stream to a controller. Implementations: a serial device, the in-process
// simulated controller, and a scripted fake for tests. A Port is used from one thread at a
// time (the controller thread owns it).

#include <QByteArray>
#include <QString>

namespace kelvanta {

class Port {
public:
    virtual ~Port() = default;

    virtual QString name() const = 0;
    virtual bool open() = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    // Writes every byte or returns false.
    virtual bool write(const QByteArray& bytes) = 0;
    // Number of received bytes waiting to be read.
    virtual qint64 bytesWaiting() = 0;
    // Reads and returns every waiting byte (possibly none).
    virtual QByteArray readAll() = 0;
    // Blocks until at least one byte is waiting or timeoutMs pass; true when data is waiting.
    // Must not busy-poll.
    virtual bool waitForData(int timeoutMs) = 0;
    // Why the last operation failed, for messages.
    virtual QString errorText() const { return {}; }
};

}  // namespace kelvanta
