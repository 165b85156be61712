/*
 * Implements the prompter with Qt dialogs. showMessage builds a QMessageBox from the icon and
 * button set and maps the clicked button back to an Answer; input wraps QInputDialog::getText.
 * Status and busy calls are passed to the optional StatusSink. Text shown to the user is
 * normalised by toDisplayText.
 */
#include "ui/qtprompter.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace kelvanta {

// CR LF pairs are replaced first so each becomes one newline, not two: "a\r\nb\rc" becomes
// "a\nb\nc".
QString toDisplayText(const QString& text)
{
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

QtPrompter::QtPrompter(QWidget* parent, StatusSink* sink, std::function<QString()> defaultTitle)
    : m_parent(parent), m_sink(sink), m_defaultTitle(std::move(defaultTitle))
{
}

// An empty title falls back to the default-title callback when one was given, else to the
// application name.
QString QtPrompter::titleOr(const QString& title) const
{
    if (!title.isEmpty())
        return title;
    return m_defaultTitle ? m_defaultTitle() : QApplication::applicationName();
}

Answer QtPrompter::showMessage(const QString& text, Icon icon, Buttons buttons, const QString& title)
{
    QMessageBox box(m_parent);
    box.setWindowTitle(titleOr(title));
    box.setText(toDisplayText(text));
    switch (icon) {
    case Icon::None:
        box.setIcon(QMessageBox::NoIcon);
        break;
    case Icon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case Icon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case Icon::Exclamation:
        box.setIcon(QMessageBox::Warning);
        break;
    case Icon::Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    }
    // Records which Answer each added button stands for, so the clicked button can be mapped back
    // after exec().
    QMap<QAbstractButton*, Answer> answers;
    auto add = [&](QMessageBox::StandardButton b, Answer a) { answers.insert(box.addButton(b), a); };
    switch (buttons) {
    case Buttons::OK:
        add(QMessageBox::Ok, Answer::OK);
        break;
    case Buttons::OKCancel:
        add(QMessageBox::Ok, Answer::OK);
        add(QMessageBox::Cancel, Answer::Cancel);
        break;
    case Buttons::YesNo:
        add(QMessageBox::Yes, Answer::Yes);
        add(QMessageBox::No, Answer::No);
        break;
    case Buttons::YesNoCancel:
        add(QMessageBox::Yes, Answer::Yes);
        add(QMessageBox::No, Answer::No);
        add(QMessageBox::Cancel, Answer::Cancel);
        break;
    case Buttons::RetryCancel:
        add(QMessageBox::Retry, Answer::Retry);
        add(QMessageBox::Cancel, Answer::Cancel);
        break;
    case Buttons::AbortRetryIgnore:
        add(QMessageBox::Abort, Answer::Abort);
        add(QMessageBox::Retry, Answer::Retry);
        add(QMessageBox::Ignore, Answer::Ignore);
        break;
    }
    box.exec();
    const auto it = answers.find(box.clickedButton());
    // When the clicked button is not in the map, dismissAnswer gives the result for the button
    // set.
    return it == answers.end() ? dismissAnswer(buttons) : *it;
}

std::optional<QString> QtPrompter::input(const QString& prompt, const QString& title, const QString& defaultText)
{
    bool ok = false;
    const QString value =
        QInputDialog::getText(m_parent, titleOr(title), toDisplayText(prompt), QLineEdit::Normal, defaultText, &ok);
    // Cancelling gives nullopt, which callers can tell apart from accepted empty text.
    if (!ok)
        return std::nullopt;
    return value;
}

void QtPrompter::status(const QString& text, StatusKind kind)
{
    // Without a sink, status and busy calls do nothing.
    if (m_sink)
        m_sink->ShowStatus(toDisplayText(text), kind);
}

void QtPrompter::beginBusy(const QString& text)
{
    // The busy text is passed on as given, without line-end conversion.
    if (m_sink)
        m_sink->BeginBusy(text);
}

void QtPrompter::endBusy()
{
    if (m_sink)
        m_sink->EndBusy();
}

}  // namespace kelvanta
