/*
 * Reads the controller's fault history through the host's controller queue, either to show it in a
 * FaultHistoryDialog or, after a new error state, to update the shared CarrierKnowledge. Both
 * reads submit ReadFaultHistory and get the result in a callback guarded by a QPointer, so a
 * button destroyed meanwhile ends the work without touching it. The knowledge starts as the
 * button's own object and is replaced through shareKnowledge, so the manual-fault notes can
 * outlive the button.
 */
#include "display/faulthistorybutton_widget.h"

#include "display/faulthistory_dialog.h"
#include "display/manualmotion.h"
#include "ui/controlleraccess.h"
#include "ui/workfunction.h"

#include <QMainWindow>
#include <QPointer>
#include <QTimer>

namespace kelvanta {

// Until shareKnowledge replaces it, the button keeps its own knowledge, so manualEntries and
// noteManualFault always have an object to work on.
FaultHistoryButton::FaultHistoryButton(WorkFunctionHost& host, QWidget* parent)
    : QPushButton(QStringLiteral("Fault History"), parent), m_host(host), m_known(std::make_shared<CarrierKnowledge>())
{
    setObjectName(QStringLiteral("btnFaultHistory"));
    connect(this, &QPushButton::clicked, this, &FaultHistoryButton::showFaultHistory);
}

void FaultHistoryButton::shareKnowledge(std::shared_ptr<CarrierKnowledge> known) { m_known = std::move(known); }

void FaultHistoryButton::showFaultHistory()
{
    ControllerAccess* c = m_host.controller();
    // Without a controller the click does nothing.
    if (!c)
        return;
    // The callbacks may run after the button is gone; the QPointer is null then, and every stage
    // checks it.
    QPointer<FaultHistoryButton> self(this);
    c->submitFor<FaultHistoryResult>([](Link& link) { return ReadFaultHistory(link); }, [self](FaultHistoryResult r) {
        if (!self)
            return;
        // Shown from the event loop, not from inside the controller's callback.
        QTimer::singleShot(0, self, [self, r] {
            if (!self)
                return;
            // The read never went out: it is reported as a command failure and no dialog opens.
            if (!r.sent) {
                self->m_host.controller()->reportCommandFailure();
                self->m_host.operationFinished();
                return;
            }
            // An unavailable history still opens the dialog after the message, with whatever lines
            // the result carries.
            if (!r.available)
                self->m_host.prompter().message(
                    QStringLiteral("Fault history is either not available, or not supported in this firmware version"),
                    Icon::Exclamation);
            FaultHistoryDialog dialog(self->m_host.frameWindow());
            // Faults of manual moves are told as such, not by the program that sat in RAM.
            const QList<int> manual = self->m_known->manualEntries(r);
            const auto lines = manual.isEmpty() ? std::nullopt : decodeFaultHistory(r.reply, r.supports125, manual);
            dialog.setFaults(lines ? *lines : r.lines);
            // Copied out so the Clear Log callback keeps only the flag, not the whole result.
            const bool supports125 = r.supports125;
            // Firmware without 1.25 support gets only a message; otherwise the user confirms,
            // ClearFaultHistory is queued, and on success the manual-fault notes are dropped so
            // they cannot mark later faults.
            dialog.clearLog = [self, supports125](std::function<void(bool)> cleared) {
                if (!self)
                    return;
                Prompter& prompter = self->m_host.prompter();
                if (!supports125) {
                    prompter.message(QStringLiteral("The firmware version of your controller doesn't support this "
                                                    "function. This function is only supported since version "
                                                    "1.25.\r\nContact Harlenby for more information."),
                                     Icon::Information);
                    return;
                }
                if (prompter.message(QStringLiteral("Do you want to delete the fault history in the controller?"),
                                     Icon::Question, Buttons::YesNo)
                    != Answer::Yes)
                    return;
                self->m_host.controller()->submitFor<bool>([](Link& link) { return ClearFaultHistory(link); },
                                                    [self, cleared](bool ok) {
                                                        if (!self)
                                                            return;
                                                        if (!ok)
                                                            self->m_host.controller()->reportCommandFailure();
                                                        else
                                                            self->m_known->forgetManualFaults();
                                                        // The dialog empties its list only when ok is true.
                                                        cleared(ok);
                                                        self->m_host.operationFinished();
                                                    });
            };
            // The read is finished before the dialog runs modally; a clear started from the dialog
            // finishes separately in its own callback.
            self->m_host.operationFinished();
            self->m_host.execDialog(dialog);
        });
    });
}

// Notes the newest fault as manual only when asked, then checks whether it lost the position;
// positionLost carries the cause the knowledge recorded.
void FaultHistoryButton::readAfterFault(bool manual)
{
    ControllerAccess* c = m_host.controller();
    if (!c)
        return;
    QPointer<FaultHistoryButton> self(this);
    c->submitFor<FaultHistoryResult>([](Link& link) { return ReadFaultHistory(link); },
                                     [self, manual](FaultHistoryResult r) {
                                         if (!self || !r.available)
                                             return;
                                         if (manual)
                                             self->m_known->noteManualFault(r);
                                         if (self->m_known->notePositionLost(r))
                                             Q_EMIT self->positionLost(self->m_known->unknownCause);
                                         self->m_host.operationFinished();
                                     });
}

}  // namespace kelvanta
