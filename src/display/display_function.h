#pragma once
// The Display & Diagnostics work function: the Display window in the frame's MDI area, with
// Run and Stop starting and stopping its monitoring.

#include "ui/workfunction.h"

#include <QMdiSubWindow>
#include <QPointer>
#include <memory>

namespace kelvanta {

class DisplayWindow;
struct CarrierKnowledge;

class DisplayFunction : public WorkFunctionModule {
    Q_OBJECT
public:
    explicit DisplayFunction(WorkFunctionHost& host, QObject* parent = nullptr);
    ~DisplayFunction() override;

    WorkFunction id() const override { return WorkFunction::Display; }
    void enter() override;
    void leave() override;
    void run() override;
    void stop() override;
    // Stop here means "stop monitoring": the status poll must not take it for a running
    // program's Stop.
    bool stopEndsProgram() const override { return false; }
    void subWindowActivated(QMdiSubWindow* window) override;
    void statusPolled(const PollResult& result) override;
    void onlineChanged(bool online) override;

    DisplayWindow* window() const;
    QMdiSubWindow* subWindow() const { return m_sub; }

private:
    QPointer<QMdiSubWindow> m_sub;
    QPointer<DisplayWindow> m_window;
    bool m_wasOnline = false;
    // What is known of the carrier (an unknown position, the faults of manual moves) outlives
    // the window, which closes when the function is left.
    std::shared_ptr<CarrierKnowledge> m_known;
    bool m_errorSeen = false;
};

}  // namespace kelvanta
