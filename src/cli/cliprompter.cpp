/*
 * Answers the program's prompts without a user. Every message is written to the error stream with
 * line feeds for carriage returns, and each question gets the answer fixed by --yes or --no, which
 * is appended to the shown text.
 */
#include "cli/cliprompter.h"

namespace kelvanta::cli {

namespace {

// Message texts break lines with carriage returns; a terminal wants line feeds.
QString terminalText(QString text)
{
    // "\r\n" is replaced first so that it becomes one line feed, not two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

}  // namespace

void CliPrompter::write(const QString& text) { m_err.write(text.toUtf8()); }

Answer CliPrompter::showMessage(const QString& text, Icon, Buttons buttons, const QString& title)
{
    QString shown = terminalText(text);
    if (!title.isEmpty())
        shown = title + QStringLiteral(": ") + shown;
    Answer answer = Answer::OK;
    switch (buttons) {
    case Buttons::OK:
        answer = Answer::OK;
        break;
    case Buttons::OKCancel:
        // Only OK/Cancel and yes/no questions follow the chosen answer; a retry question is always
        // cancelled and an abort/retry/ignore one always aborted.
        answer = m_yes ? Answer::OK : Answer::Cancel;
        break;
    case Buttons::YesNo:
    case Buttons::YesNoCancel:
        answer = m_yes ? Answer::Yes : Answer::No;
        break;
    case Buttons::RetryCancel:
        answer = Answer::Cancel;
        break;
    case Buttons::AbortRetryIgnore:
        answer = Answer::Abort;
        break;
    }
    // Every box with more than an OK button counts as a question, whatever the answer.
    if (buttons != Buttons::OK) {
        ++questions;
        static const char* names[] = {"OK", "Cancel", "Yes", "No", "Retry", "Abort", "Ignore"};
        shown += QStringLiteral(" [answered %1]").arg(QLatin1String(names[int(answer)]));
    }
    write(shown + QLatin1Char('\n'));
    return answer;
}

std::optional<QString> CliPrompter::input(const QString& prompt, const QString& title, const QString&)
{
    // The request is only shown; no text can be typed, so nothing is given back.
    write((title.isEmpty() ? QString() : title + QStringLiteral(": ")) + terminalText(prompt) +
          QStringLiteral(" [no input on the command line]\n"));
    return std::nullopt;
}

void CliPrompter::status(const QString& text, StatusKind kind)
{
    if (kind == StatusKind::Exclamation || kind == StatusKind::Error)
        write(terminalText(text) + QLatin1Char('\n'));
}

}  // namespace kelvanta::cli
