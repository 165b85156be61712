#include "display/display_function.h"

#include "display/display_window.h"
#include "display/manualmotion.h"
#include "ui/controlleraccess.h"
#include "ui/icons.h"

#include <QMdiArea>
#include <QScrollArea>

namespace kelvanta {

DisplayFunction::DisplayFunction(WorkFunctionHost& host, QObject* parent)
    : WorkFunctionModule(host, parent), m_known(std::make_shared<CarrierKnowledge>())
{
}

DisplayFunction::~DisplayFunction()
{
    if (m_sub)
        delete m_sub;
}

DisplayWindow* DisplayFunction::window() const { return m_window; }

void DisplayFunction::enter()
{
    if (!m_sub) {
        auto* w = new DisplayWindow(host());
        w->shareKnowledge(m_known);
        m_window = w;
        m_sub = host().mdiArea()->addSubWindow(w, Qt::FramelessWindowHint);
        m_sub->setAttribute(Qt::WA_DeleteOnClose, true);
        m_sub->setWindowIcon(applicationIcon());
    }
    // As large as the work area: the indicators above, the chart taking what is left.
    m_sub->showMaximized();
    host().activateSubWindow(m_sub);
    if (m_window)
        m_window->activated();
}

void DisplayFunction::leave()
{
    if (m_window)
        m_window->StopMonitoring();
    if (m_sub)
        m_sub->close();
    host().menuStates()[MenuItem::Run].enabled = true;
    host().menuStates()[MenuItem::Stop].enabled = false;
}

void DisplayFunction::run()
{
    if (m_window && !m_window->monitoring())
        m_window->StartMonitoring();
}

void DisplayFunction::stop()
{
    if (m_window)
        m_window->StopMonitoring();
}

void DisplayFunction::subWindowActivated(QMdiSubWindow* window)
{
    Q_UNUSED(window);
}

void DisplayFunction::statusPolled(const PollResult& result)
{
    const bool newError = result.online && result.error && !m_errorSeen;
    if (result.online)
        m_errorSeen = result.error;
    if (m_window) {
        m_window->pollResult(result);
        return;
    }
    // Without the window a fault that loses the position is still noted, for when it opens.
    ControllerAccess* c = host().controller();
    if (!newError || !c)
        return;
    std::shared_ptr<CarrierKnowledge> known = m_known;
    c->submitFor<FaultHistoryResult>([](Link& link) { return ReadFaultHistory(link); },
                                     [known](FaultHistoryResult r) { known->notePositionLost(r); });
}

void DisplayFunction::onlineChanged(bool online)
{
    // Coming online (a port chosen, a controller back) starts monitoring; a user's Stop
    // holds while the controller stays online.
    const bool cameOnline = online && !m_wasOnline;
    m_wasOnline = online;
    if (cameOnline && m_window && !m_window->monitoring() && host().activeFunction() == WorkFunction::Display)
        m_window->StartMonitoring();
}

}  // namespace kelvanta
