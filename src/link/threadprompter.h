#pragma once
// A Prompter for the controller thread: every box, input, status message and busy state is
// shown by the user-interface thread's Prompter. Questions block the calling thread until the
// user has answered; status messages and busy states are posted and do not wait. Called on
// the user-interface thread itself, it simply passes the call on.

#include "link/prompter.h"

#include <QObject>
#include <QPointer>
#include <atomic>

namespace kelvanta {

class ThreadPrompter : public Prompter {
public:
    // `context` lives on the user-interface thread; `target` is used only there.
    ThreadPrompter(Prompter& target, QObject* context);

    // From now on questions are answered as if dismissed, without asking (the program is
    // closing and the user-interface thread waits for the controller thread).
    void close() { m_closing = true; }

    std::optional<QString> input(const QString& prompt, const QString& title, const QString& defaultText) override;
    void status(const QString& text, StatusKind kind) override;
    void beginBusy(const QString& text) override;
    void endBusy() override;

protected:
    Answer showMessage(const QString& text, Icon icon, Buttons buttons, const QString& title) override;

private:
    bool onUiThread() const;
    void post(std::function<void()> call);
    void callBlocking(const std::function<void()>& call);

    Prompter& m_target;
    QPointer<QObject> m_context;
    std::atomic<bool> m_closing{false};
};

}  // namespace kelvanta
