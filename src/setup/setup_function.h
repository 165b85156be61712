#pragma once
// The Setup work function: the Setup window and its form, setup files (Open, Save, Save As,
// the default configuration and the settings snapshot), the settings transfer with the
// controller, the setup printout, the bore choice, and, in service mode, autotune and the
// demo programs.

#include "setup/advanced_dialog.h"
#include "setup/setup_window.h"
#include "setup/setupform.h"
#include "ui/stopmove_dialog.h"
#include "ui/workfunction.h"

#include <QAction>
#include <QPointer>
#include <QTimer>
#include <memory>

#include <QMdiSubWindow>

namespace kelvanta {




class SetupFunction : public WorkFunctionModule {
    Q_OBJECT
public:
    explicit SetupFunction(WorkFunctionHost& host, QObject* parent = nullptr);
    ~SetupFunction() override;

    WorkFunction id() const override { return WorkFunction::Setup; }
    void enter() override;
    void leave() override;
    void fileOpen() override;
    bool openFile(const QString& path) override;
    void fileSave() override;
    bool fileSaveAs() override;
    void filePrint() override;
    void toolsCommand(MenuItem item) override;
    void download() override;
    void upload() override;
    void onlineChanged(bool online) override;
    ExitAnswer exitCheck(bool active) override;

    SetupForm& form();
    SetupWindow* window() const { return m_view; }
    QMdiSubWindow* subWindow() const { return m_window; }

    // Writes the current settings as a setup file, saying why when it cannot (the settings
    // snapshot after a program's Save As, the default configuration).
    bool saveSetupFile(const QString& path, bool quiet = false);
    // PrintSetup: the setup sheet on the printer, or into `pdfFile` when one is given (and
    // always into a PDF when the machine has no printer).
    void PrintSetup(const QString& pdfFile = QString());
    // Where the last printout went (a PDF path, or the printer's name).
    QString lastPrintTarget() const { return m_lastPrint; }
    // Service mode shows autotune and the demo programs.
    void setServiceMode(bool on);
    bool serviceMode() const { return m_service; }
    // Autotune and the demo programs (the service-mode buttons).
    void startAutotune() { autotune(); }
    void downloadDemoPrograms() { demoPrograms(); }

private:
    void openWindow();
    void load();
    // Reads the settings and the variable names from the controller (`windowLoad`: as the
    // Setup window's load, which it then finishes). Nothing is changed when the read fails.
    void readController(bool windowLoad);
    struct ControllerRead;
    void applyControllerRead(const ControllerRead& read, bool windowLoad);
    void finishLoad(bool connected, bool monitoring);
    // Edits neither saved nor downloaded: whether to keep them rather than read the
    // settings again (from the controller, or the default configuration offline).
    bool keepEdits(bool online);
    // Edits neither saved nor downloaded: Save (true when saved), Discard (true), Cancel.
    bool saveOrDiscardEdits();
    void refresh();
    void choosePort(int entry);
    void autoFind();
    void firmware();
    void saveDefault();
    void actuatorSpecs();
    void advancedSettings();
    void printSheet(const std::optional<QString>& firmware, const QString& pdfFile);
    void autotune();
    void autotuneTick();
    void endAutotune(bool succeeded);
    void demoPrograms();
    void addServiceToggle();

    std::unique_ptr<SetupForm> m_form;
    QPointer<QMdiSubWindow> m_window;
    QPointer<SetupWindow> m_view;
    QPointer<AdvancedSettingsDialog> m_advanced;
    bool m_monitoring = false;
    bool m_online = false;   // the controller was connected when last told
    bool m_reading = false;  // a read of the controller's settings is on its way
    bool m_service = false;
    QString m_lastPrint;
    QPointer<QAction> m_serviceAction;
    QPointer<StopMoveDialog> m_standBy;
    QPointer<QTimer> m_tuneTimer;
    bool m_tuneWarned = false;
    bool m_tuning = false;
};

}  // namespace kelvanta
