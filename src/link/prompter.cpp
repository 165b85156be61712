/*
 * Gives the dismissal answer for each button set and routes every message box through one
 * non-virtual call that keeps the answer in LastAnswer. The scripted prompter answers message and
 * input boxes from its queues. When a queue is empty it falls back to the dismissal answer or to
 * no value, and counts that fallback in unexpected.
 */
#include "link/prompter.h"

namespace kelvanta {

Answer dismissAnswer(Buttons buttons)
{
    switch (buttons) {
    case Buttons::OK:
        return Answer::OK;
    case Buttons::YesNo:
        return Answer::No;
    case Buttons::AbortRetryIgnore:
        return Answer::Abort;
    case Buttons::OKCancel:
    case Buttons::YesNoCancel:
    case Buttons::RetryCancel:
        return Answer::Cancel;
    }
    return Answer::Cancel;
}

Answer Prompter::message(const QString& text, Icon icon, Buttons buttons, const QString& title)
{
    LastAnswer = showMessage(text, icon, buttons, title);
    return LastAnswer;
}

Answer ScriptedPrompter::showMessage(const QString& text, Icon icon, Buttons buttons, const QString& title)
{
    Answer a;
    if (m_answers.empty()) {
        a = dismissAnswer(buttons);
        // A box with only OK has no choice to script, so answering it by dismissal is not counted.
        if (buttons != Buttons::OK)
            ++unexpected;
    } else {
        a = m_answers.front();
        m_answers.pop_front();
    }
    messages.append({text, icon, buttons, title, a});
    return a;
}

std::optional<QString> ScriptedPrompter::input(const QString& prompt, const QString&, const QString&)
{
    inputPrompts << prompt;
    if (m_inputs.empty()) {
        ++unexpected;
        return std::nullopt;
    }
    std::optional<QString> v;
    v.swap(m_inputs.front());
    m_inputs.pop_front();
    return v;
}

}  // namespace kelvanta
