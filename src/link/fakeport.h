#pragma once
// A scripted stand-in for a controller, for tests. It splits what is written into commands at
// each carriage return and answers them from a script: one-off replies in order, standing
// answers, or a responder function. Replies arrive on the ManualClock's time line, after a
// delay and in pieces when asked, so time-outs and framing are exercised without waiting.
// The program-load frame ("L", carriage return, text, character 3) is collected whole into
// `loads` and acknowledged with the prompt, as the controller does (unless acknowledgeLoads
// is off).

#include "link/clock.h"
#include "link/port.h"

#include <QList>
#include <QMap>
#include <deque>
#include <functional>

namespace kelvanta {

class FakePort : public Port {
public:
    using Responder = std::function<QByteArray(const QByteArray& command)>;

    explicit FakePort(ManualClock& clock, QString name = QStringLiteral("Fake port"));

    // The next command equal to `command` is answered with `reply` (one-off, in order).
    void queueReply(const QByteArray& command, const QByteArray& reply);
    // Every command equal to `command` is answered with `reply`, once the one-off replies for
    // it are used up.
    void answer(const QByteArray& command, const QByteArray& reply);
    // Drops the standing answer to `command`.
    void forget(const QByteArray& command) { m_standing.remove(command); }
    // Asked for commands that neither the queue nor the standing answers cover.
    void setResponder(Responder responder) { m_responder = std::move(responder); }
    // Bytes that arrive on their own, `delayMs` from now.
    void arrive(const QByteArray& bytes, qint64 delayMs = 0);
    // Replies arrive `delayMs` after their command, `chunk` bytes at a time (0: all at once),
    // `gapMs` apart.
    void setReplyTiming(int delayMs, int chunk = 0, int gapMs = 1);
    // The line goes away: the port closes, and opening it fails until plugIn().
    void unplug();
    void plugIn() { failOpen = false; }

    QString name() const override { return m_name; }
    bool open() override;
    void close() override;
    bool isOpen() const override { return m_open; }
    bool write(const QByteArray& bytes) override;
    qint64 bytesWaiting() override;
    QByteArray readAll() override;
    bool waitForData(int timeoutMs) override;
    QString errorText() const override { return m_error; }

    bool failOpen = false;
    QString failOpenText = QStringLiteral("no such device");  // the reason a failed open gives
    bool failWrite = false;
    bool acknowledgeLoads = true;
    QByteArray written;          // every byte written, in order
    QList<QByteArray> commands;  // every command, without its carriage return
    QList<QByteArray> loads;     // program texts received in load frames
    int opens = 0;
    int closes = 0;

private:
    struct Pending {
        qint64 at;
        QByteArray bytes;
    };
    void deliverDue();
    void schedule(const QByteArray& bytes, qint64 at);
    void handleCommand(const QByteArray& command);

    ManualClock& m_clock;
    QString m_name;
    QString m_error;
    bool m_open = false;
    bool m_loading = false;
    QByteArray m_partial;
    QByteArray m_rx;
    std::deque<Pending> m_pending;  // ordered by time
    QList<QPair<QByteArray, QByteArray>> m_queued;
    QMap<QByteArray, QByteArray> m_standing;
    Responder m_responder;
    int m_delayMs = 0;
    int m_chunk = 0;
    int m_gapMs = 1;
};

}  // namespace kelvanta
