#pragma once
// A work function whose window is still to come: entering it shows a labelled placeholder
// window in the MDI area; leaving it hides (or closes) that window.

#include "ui/workfunction.h"

#include <QMdiSubWindow>
#include <QPointer>

namespace kelvanta {

class PlaceholderFunction : public WorkFunctionModule {
    Q_OBJECT
public:
    struct Texts {
        QString caption;
        QString heading;
        QString text;
    };
    // `closeOnLeave`: the window is closed, not hidden, when the function is left.
    PlaceholderFunction(WorkFunctionHost& host, WorkFunction function, Texts texts, bool closeOnLeave,
                        QObject* parent = nullptr);

    WorkFunction id() const override { return m_function; }
    void enter() override;
    void leave() override;
    QMdiSubWindow* window() const { return m_window; }

private:
    WorkFunction m_function;
    Texts m_texts;
    bool m_closeOnLeave;
    QPointer<QMdiSubWindow> m_window;
};

}  // namespace kelvanta
