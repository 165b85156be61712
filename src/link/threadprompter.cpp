/*
 * Forwards Prompter calls from the controller thread to the target on m_context's thread.
 * Questions go as blocking queued calls; status and busy changes go as queued calls that do not
 * wait.
 */
#include "link/threadprompter.h"

#include <QMetaObject>
#include <QThread>

namespace kelvanta {

ThreadPrompter::ThreadPrompter(Prompter& target, QObject* context) : m_target(target), m_context(context) {}

// A null context, whether never set or cleared by the QPointer when its object was destroyed,
// counts as the user-interface thread, so calls run directly.
bool ThreadPrompter::onUiThread() const { return !m_context || QThread::currentThread() == m_context->thread(); }

void ThreadPrompter::post(std::function<void()> call)
{
    if (onUiThread()) {
        call();
        return;
    }
    QMetaObject::invokeMethod(m_context, std::move(call), Qt::QueuedConnection);
}

void ThreadPrompter::callBlocking(const std::function<void()>& call)
{
    if (onUiThread()) {
        call();
        return;
    }
    QMetaObject::invokeMethod(m_context, call, Qt::BlockingQueuedConnection);
}

Answer ThreadPrompter::showMessage(const QString& text, Icon icon, Buttons buttons, const QString& title)
{
    // Starts as the dismiss answer, so a closing prompter returns it without asking. m_closing is
    // read again inside the call because close() may come while the call waits in the queue.
    Answer answer = dismissAnswer(buttons);
    if (m_closing)
        return answer;
    // Capturing by reference works because the calling thread waits until the lambda has run.
    callBlocking([&] {
        if (!m_closing)
            answer = m_target.message(text, icon, buttons, title);
    });
    return answer;
}

std::optional<QString> ThreadPrompter::input(const QString& prompt, const QString& title, const QString& defaultText)
{
    std::optional<QString> value;
    if (m_closing)
        return value;
    callBlocking([&] {
        if (!m_closing)
            value = m_target.input(prompt, title, defaultText);
    });
    return value;
}

void ThreadPrompter::status(const QString& text, StatusKind kind)
{
    // The text is captured by value because the caller does not wait for the call.
    post([this, text, kind] { m_target.status(text, kind); });
}

void ThreadPrompter::beginBusy(const QString& text)
{
    post([this, text] { m_target.beginBusy(text); });
}

void ThreadPrompter::endBusy()
{
    post([this] { m_target.endBusy(); });
}

}  // namespace kelvanta
