#pragma once
// Every message box, input box, status-bar message and busy state that logic needs goes
// through a Prompter. The application shows real dialogs; tests use ScriptedPrompter, which
// records everything and answers from a queue.

#include <QList>
#include <QString>
#include <deque>
#include <optional>

namespace kelvanta {

enum class Icon { None, Information, Question, Exclamation, Critical };
enum class Buttons { OK, OKCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };
enum class Answer { OK, Cancel, Yes, No, Retry, Abort, Ignore };
enum class StatusKind { None, Info, Exclamation, Error, Tip };

// The answer a box gives when it is dismissed without a choice (Esc or closing it).
Answer dismissAnswer(Buttons buttons);

class Prompter {
public:
    virtual ~Prompter() = default;

    // Shows a message box and returns the answer; the answer is also kept in LastAnswer.
    Answer message(const QString& text, Icon icon = Icon::None, Buttons buttons = Buttons::OK,
                   const QString& title = QString());
    // An input box; no value when cancelled.
    virtual std::optional<QString> input(const QString& prompt, const QString& title,
                                         const QString& defaultText = QString()) = 0;
    virtual void status(const QString& text, StatusKind kind = StatusKind::None) = 0;
    virtual void beginBusy(const QString& text) = 0;
    virtual void endBusy() = 0;

    // The answer of the last message box.
    Answer LastAnswer = Answer::OK;

protected:
    virtual Answer showMessage(const QString& text, Icon icon, Buttons buttons, const QString& title) = 0;
};

// Records every call; message boxes and input boxes take their answers from queues. A box
// asked with an empty queue is answered as if dismissed and counted in `unexpected`.
class ScriptedPrompter : public Prompter {
public:
    struct Message {
        QString text;
        Icon icon;
        Buttons buttons;
        QString title;
        Answer answer;
    };
    struct Status {
        QString text;
        StatusKind kind;
    };

    void answer(Answer a) { m_answers.push_back(a); }
    void answerInput(std::optional<QString> value) { m_inputs.push_back(std::move(value)); }

    std::optional<QString> input(const QString& prompt, const QString& title, const QString& defaultText) override;
    void status(const QString& text, StatusKind kind) override { statuses.append({text, kind}); }
    void beginBusy(const QString& text) override { busy.append(text); ++busyDepth; }
    void endBusy() override { --busyDepth; }

    QList<Message> messages;
    QList<Status> statuses;
    QStringList inputPrompts;
    QStringList busy;
    int busyDepth = 0;
    int unexpected = 0;

protected:
    Answer showMessage(const QString& text, Icon icon, Buttons buttons, const QString& title) override;

private:
    std::deque<Answer> m_answers;
    std::deque<std::optional<QString>> m_inputs;
};

}  // namespace kelvanta
