#pragma once
// The main window as the tool opens it on a controller link, with a prompter that records what
// it is asked. The start-up scan is off: the test chooses the port ("sim", the built-in
// simulated controller, or the path of kelvanta-sim's pseudo-terminal).
#include "link/prompter.h"
#include "shell/linkcontroller.h"
#include "shell/main_window.h"

#include <QSize>
#include <memory>

namespace kelvanta::testing {

// Made once the QApplication stands.
class FrameOnLink {
public:
    FrameOnLink() : prompter(m_prompter) {}
    // On a prompter the test keeps, which outlives the frame.
    explicit FrameOnLink(ScriptedPrompter& shared) : prompter(shared) {}

    // Gives the window its prompter and a link controller, sizes it when a size is given, and
    // shows it.
    void open(QSize size = QSize())
    {
        window.setPrompter(&prompter);
        window.setStartupScanEnabled(false);
        controller = std::make_shared<LinkController>(prompter);
        window.setController(controller);
        if (size.isValid())
            window.resize(size);
        window.show();
    }
    // Chooses the port and checks the link: `checked` turns true when the check ended, `online`
    // says whether the controller answered. False when the port could not be chosen.
    bool choosePort(const QString& port)
    {
        return controller->selectPort(port, [this](bool ok) {
            online = ok;
            checked = true;
        });
    }

private:
    ScriptedPrompter m_prompter;

public:
    ScriptedPrompter& prompter;
    MainWindow window;
    std::shared_ptr<LinkController> controller;
    bool checked = false;
    bool online = false;
};

}  // namespace kelvanta::testing
