#pragma once
// The Display window's Fault History button and the reading of the controller's fault
// history behind it: on the button, the history is read and shown (with Clear Log); on each
// new error state, it is read to note whether the newest fault happened in a manual motion
// (told as such in the history afterwards) and whether it lost the carrier's position.

#include <QPushButton>
#include <memory>

namespace kelvanta {

struct CarrierKnowledge;
class WorkFunctionHost;

class FaultHistoryButton : public QPushButton {
    Q_OBJECT
public:
    explicit FaultHistoryButton(WorkFunctionHost& host, QWidget* parent = nullptr);

    void shareKnowledge(std::shared_ptr<CarrierKnowledge> known);
    // Reads the history and shows it in the fault history window.
    void showFaultHistory();
    // The controller entered its error state; `manual`: a manual motion was under way.
    void readAfterFault(bool manual);

Q_SIGNALS:
    // The newest fault lost the position (the cause as the knowledge of the carrier words it).
    void positionLost(const QString& cause);

private:
    WorkFunctionHost& m_host;
    std::shared_ptr<CarrierKnowledge> m_known;
};

}  // namespace kelvanta
