#pragma once
// The Data Acquisition work function: records a move on the controller, plots it, saves and
// opens data files, prints the graph, copies it as a picture, exports and compares.

#include "daq/daqfile.h"
#include "daq/plotmodel.h"
#include "ui/workfunction.h"

#include <QPointer>
#include <atomic>
#include <optional>
#include <memory>

class QAction;
class QMdiSubWindow;
class QMenu;

namespace kelvanta {

class DaqWindow;
class StopMoveDialog;
class WaitDaqDialog;

class DataFunction : public WorkFunctionModule {
    Q_OBJECT
public:
    explicit DataFunction(WorkFunctionHost& host, QObject* parent = nullptr);
    ~DataFunction() override;

    WorkFunction id() const override { return WorkFunction::Data; }
    void enter() override;
    void leave() override;
    bool mayLeave() override;
    ExitAnswer exitCheck(bool active) override;
    void fileNew() override;
    void fileOpen() override;
    bool openFile(const QString& path) override;
    void fileSave() override;
    bool fileSaveAs() override;
    void filePrint() override;
    void editCommand(MenuItem item) override;
    void run() override { startCapture(); }
    void stop() override;
    void subWindowActivated(QMdiSubWindow* window) override;

    // The window (created on the first entry).
    DaqWindow* window() const;
    QMdiSubWindow* subWindow() const;

    // The sample table and what goes with it.
    const daq::Capture& capture() const { return m_capture; }
    bool hasTable() const { return m_hasTable; }
    // DAQFileName: the data file last saved or opened; empty for a new recording.
    QString fileName() const { return m_fileName; }
    // The recording shown is saved (or there is none): nothing to lose.
    bool recordingSaved() const { return !m_hasTable || m_saved; }

    // The capture sequence (the start button); `finished` when it ends, however it ends.
    void startCapture();
    bool capturing() const { return m_capturing; }
    // The open stand-by and progress windows of a running capture (tests, the tour).
    StopMoveDialog* standByWindow() const;
    WaitDaqDialog* progressWindow() const;

    // Opens a data file; true when it was read and plotted. Nothing changes otherwise.
    bool OpenDAQFile(const QString& path);
    // Writes the table to `path`; reports in a message box and the status bar.
    bool SaveDAQfile(const QString& path);
    // Draws the table (after scaling and smoothing); false when there is nothing to draw.
    bool PlotGraph();
    // Prints header and graph on the shared printer (a PDF when it is set to one).
    void PrintGraph();
    // The graph to the clipboard as a picture.
    void copyGraph();
    // Exports: CSV of the samples, PNG or SVG of the graph, chosen by the extension.
    bool exportTo(const QString& path);
    void exportGraph();
    // Overlays a second data file; an empty path removes the overlay.
    bool compareWith(const QString& path);
    void chooseCompare();
    // The sine test of the service mode.
    void sineTest();
    // Smoothing on (the default look): the curve is smoothed and the cursor reads both the
    // recorded sample and the smoothed value; off: the samples are drawn as recorded.
    bool smoothing() const { return m_smoothing; }
    void setSmoothing(bool on);
    QAction* smoothingAction() const { return m_smoothingAction; }

Q_SIGNALS:
    void captureFinished(bool recorded);

private:
    void createWindow();
    void createSmoothingToggle();
    // An unsaved recording may be dropped: asks to save it first (Yes saves, Cancel keeps it).
    bool recordingMayGo();
    void updateMenus();
    void showUnits();
    void endCapture(bool recorded);
    void stopMove();
    daq::PlotInput plotInput() const;
    QString compareLegendName() const;

    QPointer<DaqWindow> m_view;
    QPointer<QMdiSubWindow> m_sub;
    daq::Capture m_capture;
    bool m_hasTable = false;
    bool m_saved = true;
    bool m_smoothing = true;
    QPointer<QAction> m_smoothingAction;
    QPointer<QMenu> m_viewMenu;
    QString m_fileName;
    daq::Capture m_compare;
    QString m_compareName;

    bool m_capturing = false;
    std::shared_ptr<std::atomic<bool>> m_stopFlag;
    std::shared_ptr<std::atomic<std::atomic<qint64>*>> m_received;
    std::optional<QString> m_printFirmware;
    QPointer<StopMoveDialog> m_standBy;
    QPointer<WaitDaqDialog> m_progress;
};

}  // namespace kelvanta
