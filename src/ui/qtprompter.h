#pragma once
// The Prompter of the running tool: message boxes, input boxes, and the main window's status
// bar. Used on the user-interface thread; work on the controller thread reaches it through
// the link's marshalling wrapper.

#include "link/prompter.h"

#include <QPointer>
#include <QWidget>
#include <functional>

namespace kelvanta {

// Where status messages and the busy state go (the main window).
class StatusSink {
public:
    virtual ~StatusSink() = default;
    virtual void ShowStatus(const QString& text, StatusKind kind) = 0;
    virtual void BeginBusy(const QString& text) = 0;
    virtual void EndBusy() = 0;
};

// "\r\n" and lone "\r" become line breaks.
QString toDisplayText(const QString& text);

class QtPrompter : public Prompter {
public:
    QtPrompter(QWidget* parent, StatusSink* sink, std::function<QString()> defaultTitle = {});

    std::optional<QString> input(const QString& prompt, const QString& title, const QString& defaultText) override;
    void status(const QString& text, StatusKind kind) override;
    void beginBusy(const QString& text) override;
    void endBusy() override;

    void setParent(QWidget* parent) { m_parent = parent; }

protected:
    Answer showMessage(const QString& text, Icon icon, Buttons buttons, const QString& title) override;

private:
    QString titleOr(const QString& title) const;

    QPointer<QWidget> m_parent;
    StatusSink* m_sink;
    std::function<QString()> m_defaultTitle;
};

}  // namespace kelvanta
