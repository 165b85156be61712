/*
 * Runs a work function through one MDI subwindow holding a PlaceholderWindow. enter() makes the
 * subwindow on first use, then shows and activates it; leave() closes or hides it according to
 * m_closeOnLeave. m_window is a QPointer, so after a closed subwindow is deleted it reads null and
 * the next enter() builds a fresh one.
 */
#include "ui/placeholder_function.h"

#include "ui/icons.h"
#include "ui/placeholder_window.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace kelvanta {

PlaceholderFunction::PlaceholderFunction(WorkFunctionHost& host, WorkFunction function, Texts texts,
                                         bool closeOnLeave, QObject* parent)
    : WorkFunctionModule(host, parent), m_function(function), m_texts(std::move(texts)), m_closeOnLeave(closeOnLeave)
{
}

void PlaceholderFunction::enter()
{
    if (!m_window) {
        auto* w = new PlaceholderWindow(m_texts.caption, m_texts.heading, m_texts.text);
        m_window = host().mdiArea()->addSubWindow(w);
        // Deletion on close follows m_closeOnLeave; a hidden subwindow keeps its contents for the
        // next enter().
        m_window->setAttribute(Qt::WA_DeleteOnClose, m_closeOnLeave);
        m_window->setWindowIcon(applicationIcon());
        m_window->resize(560, 320);
    }
    m_window->show();
    host().activateSubWindow(m_window);
}

void PlaceholderFunction::leave()
{
    if (!m_window)
        return;
    if (m_closeOnLeave)
        m_window->close();
    else
        m_window->hide();
}

}  // namespace kelvanta
