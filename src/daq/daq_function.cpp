/*
 * Runs the Data Acquisition work function, creating its MDI window on first use and holding the
 * current recording, an optional comparison recording and the saved and file-name state. A
 * recording runs as three nested submissions to the controller, each started from the previous
 * one's completion callback: arm, then move and record behind a warning and a stand-by window,
 * then fetch the samples behind a progress window. Every way out of that chain ends in endCapture,
 * which clears m_capturing and emits captureFinished. The stop flag and received-count holder are
 * shared pointers copied into the worker lambdas, and a fresh pair is made for each recording.
 * Opening, saving, printing, exporting and comparing all read m_capture, while plotInput rebuilds
 * the graph's input from the recording, the comparison, the settings and the smoothing choice.
 */
#include "daq/daq_function.h"

#include "daq/capture.h"
#include "daq/daq_window.h"
#include "daq/daqexport.h"
#include "daq/daqheader.h"
#include "daq/graph_widget.h"
#include "daq/plotpainter.h"
#include "daq/samples.h"
#include "daq/waitdaq_dialog.h"
#include "link/link.h"
#include "program/printprg_dialog.h"
#include "setup/appinfo.h"
#include "setup/settings.h"
#include "ui/icons.h"
#include "ui/stopmove_dialog.h"
#include "ui/warning_dialog.h"

#include <QAction>
#include <QClipboard>
#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <cmath>

namespace kelvanta {

namespace {

// Each filter is a list of description and pattern pairs split by '|'; the open and compare
// dialogs use this one, which also offers all files.
const QString DataFilter = QStringLiteral("DAQ Files (*.daq)|*.daq|All files (*.*)|*.*");
// Saving offers only the .daq pattern, with "daq" as the default suffix passed alongside it.
const QString SaveFilter = QStringLiteral("Data Acquisition Files (*.daq)|*.daq");

}  // namespace

// Nothing is built here; the window appears on the first enter() or on the first call that needs
// it.
DataFunction::DataFunction(WorkFunctionHost& host, QObject* parent) : WorkFunctionModule(host, parent) {}

DataFunction::~DataFunction() = default;

DaqWindow* DataFunction::window() const { return m_view; }
QMdiSubWindow* DataFunction::subWindow() const { return m_sub; }
StopMoveDialog* DataFunction::standByWindow() const { return m_standBy; }
WaitDaqDialog* DataFunction::progressWindow() const { return m_progress; }

void DataFunction::createWindow()
{
    // The window gets the service/developer flag from the build options, which the sine test
    // button of the service mode depends on.
    m_view = new DaqWindow(host().buildOptions().service || host().buildOptions().developer);
    m_sub = host().mdiArea()->addSubWindow(m_view, Qt::SubWindow | Qt::FramelessWindowHint);
    // The sub-window is not deleted when closed, so leave() can just hide it and a later enter()
    // reuses the same m_view and m_sub.
    m_sub->setAttribute(Qt::WA_DeleteOnClose, false);
    m_sub->setWindowIcon(applicationIcon());
    // The window and m_capture both start at rate exponent 5, so they agree before any recording
    // or file sets another value.
    m_view->setRateExponent(5);
    m_capture.exponent = 5;
    const Settings& s = settings();
    // The default speed is converted to the unit shown now and formatted with that unit's format
    // before it fills the speed field.
    m_view->setSpeedText(formatUnitValue(s.shownSpeed(s.DefaultSpeed), s.SpeedUnit.format));
    connect(m_view, &DaqWindow::startClicked, this, &DataFunction::startCapture);
    connect(m_view, &DaqWindow::sineClicked, this, &DataFunction::sineTest);
    connect(m_view, &DaqWindow::compareClicked, this, &DataFunction::chooseCompare);
    connect(m_view, &DaqWindow::exportClicked, this, &DataFunction::exportGraph);
}

void DataFunction::setSmoothing(bool on)
{
    // When the action disagrees, setChecked emits toggled, which calls this again with the same
    // value; that inner call does the work, so this one returns at once.
    if (m_smoothingAction && m_smoothingAction->isChecked() != on) {
        m_smoothingAction->setChecked(on);  // comes back here through toggled
        return;
    }
    // Besides skipping a needless redraw, this ends the round trip through toggled when the action
    // is already in step.
    if (m_smoothing == on)
        return;
    m_smoothing = on;
    // Only an existing plot is redrawn, with both the main curve and the overlay rebuilt through
    // plotInput; without a table the graph stays empty.
    if (m_view && m_hasTable && m_view->graph()->hasPlot())
        m_view->graph()->updateInput(plotInput(), daq::legendFor(m_capture.type, compareLegendName()));
}

void DataFunction::createSmoothingToggle()
{
    // The action is made once; later entries only show or hide the View menu.
    if (m_smoothingAction)
        return;
    QMainWindow* frame = host().frameWindow();
    m_smoothingAction = new QAction(QStringLiteral("&Smoothing"), this);
    m_smoothingAction->setObjectName(QStringLiteral("mnSmoothing"));
    m_smoothingAction->setCheckable(true);
    m_smoothingAction->setChecked(m_smoothing);
    m_smoothingAction->setToolTip(
        QStringLiteral("Smoothing: the curve is smoothed; off, the samples are drawn as recorded"));
    connect(m_smoothingAction, &QAction::toggled, this, &DataFunction::setSmoothing);
    // Without a frame window the action still exists, so smoothingAction() works, but no menu or
    // toolbar gets it.
    if (!frame)
        return;
    // The View menu sits before Tools while Data Acquisition is the work function.
    m_viewMenu = new QMenu(QStringLiteral("&View"), frame);
    m_viewMenu->addAction(m_smoothingAction);
    // The last menu-bar action whose text is "&Tools" is taken; if there is none, `before` stays
    // null and insertMenu appends the View menu at the end.
    QAction* before = nullptr;
    for (QAction* a : frame->menuBar()->actions())
        if (a->text() == QLatin1String("&Tools"))
            before = a;
    frame->menuBar()->insertMenu(before, m_viewMenu);
    const QString tag = workFunctionInfo(WorkFunction::Data).tag;
    // Every toolbar whose "tag" property matches the Data work function's tag gets a separator and
    // the toggle, so each such toolbar shows it.
    for (QToolBar* bar : frame->findChildren<QToolBar*>())
        if (bar->property("tag").toString() == tag) {
            bar->addSeparator();
            bar->addAction(m_smoothingAction);
        }
}

void DataFunction::enter()
{
    if (!m_view)
        createWindow();
    createSmoothingToggle();
    if (m_viewMenu)
        m_viewMenu->menuAction()->setVisible(true);
    // The status poll rests while this window is up; leave() restarts it, but only if a port has
    // been chosen.
    host().stopStatusPoll();
    m_sub->showMaximized();
    host().activateSubWindow(m_sub);
    // Unit names, and any plot, are refreshed on each entry because the units may have changed in
    // the settings while another work function was active.
    showUnits();
    updateMenus();
}

void DataFunction::leave()
{
    if (m_sub)
        m_sub->hide();
    if (m_viewMenu)
        m_viewMenu->menuAction()->setVisible(false);
    // The poll rests only while the recording window is up.
    if (ControllerAccess* c = host().controller(); c && c->portChosen())
        host().startStatusPoll();
}

// A running recording keeps the user in this work function; without one, leaving is always
// allowed.
bool DataFunction::mayLeave()
{
    if (!m_capturing)
        return true;
    host().prompter().message(QStringLiteral("A recording is in progress. Stop it before leaving Data Acquisition."),
                              Icon::Exclamation);
    return false;
}

WorkFunctionModule::ExitAnswer DataFunction::exitCheck(bool active)
{
    Q_UNUSED(active);
    // Closing the program is refused outright during a recording; otherwise an unsaved recording
    // is offered for saving, and only then is the decision handed back to the frame.
    if (m_capturing) {
        host().prompter().message(QStringLiteral("A recording is in progress. Stop it before closing Kelvanta."),
                                  Icon::Exclamation);
        return ExitAnswer::Cancel;
    }
    if (!recordingMayGo())
        return ExitAnswer::Cancel;
    return ExitAnswer::AskFrame;
}

bool DataFunction::recordingMayGo()
{
    // There is nothing to lose when no table exists or the table is already saved.
    if (!m_hasTable || m_saved)
        return true;
    const Answer a = host().prompter().message(
        QStringLiteral("Do you want to save the recording you made?"), Icon::Information, Buttons::YesNoCancel,
        appInfo().AppTitle);
    if (a == Answer::Cancel)
        return false;
    // Yes returns the result of Save As, so a cancelled dialog or a failed write keeps the
    // recording, just as Cancel does; No drops it.
    if (a == Answer::Yes)
        return fileSaveAs();
    return true;
}

void DataFunction::subWindowActivated(QMdiSubWindow* window)
{
    // Only activation of this function's own sub-window matters; other windows leave the poll and
    // menus alone.
    if (window && window == m_sub) {
        host().stopStatusPoll();
        showUnits();
        updateMenus();
    }
}

void DataFunction::showUnits()
{
    const Settings& s = settings();
    m_view->setUnitNames(s.DistanceUnit.name, s.SpeedUnit.name);
    // The graph follows the units shown now.
    if (m_hasTable && m_view->graph()->hasPlot())
        m_view->graph()->updateInput(plotInput(), daq::legendFor(m_capture.type, compareLegendName()));
}

void DataFunction::updateMenus()
{
    MenuStates& states = host().menuStates();
    // Save, Save As and Print need a table and no recording in progress; Copy needs only a table;
    // Run and Stop are always opposite.
    for (MenuItem item : {MenuItem::Save, MenuItem::SaveAs, MenuItem::Print})
        states[item].enabled = m_hasTable && !m_capturing;
    states[MenuItem::Copy].enabled = m_hasTable;
    states[MenuItem::Run].enabled = !m_capturing;
    states[MenuItem::Stop].enabled = m_capturing;
    host().applyMenuStates();
}

// ---------------------------------------------------------------- plotting

daq::PlotInput DataFunction::plotInput() const
{
    const Settings& s = settings();
    daq::PlotInput in;
    const daq::ScaleUnits units = daq::scaleUnits(s);
    // With smoothing on, the smoothed values are drawn and the raw ones are kept in `recorded` as
    // well, so the cursor can read both; with it off, only the raw values are built.
    in.values = daq::plottedValues(m_capture.samples, m_capture.type, m_capture.bore, units, m_smoothing);
    if (m_smoothing)
        in.recorded = daq::plottedValues(m_capture.samples, m_capture.type, m_capture.bore, units, false);
    in.type = m_capture.type;
    in.exponent = m_capture.exponent;
    in.valueFormat = daq::valueFormat(m_capture.type, s);
    in.yTitle = daq::yAxisTitle(m_capture.type, s);
    // TimeUnit index 0 keeps the time axis in the recording's own unit, and any higher index
    // switches it to seconds.
    in.timeInSeconds = s.TimeUnit.index > 0;
    // The overlay goes through the same scaling units and the same smoothing flag, but keeps its
    // own type and exponent, so it may have been recorded at another rate.
    if (!m_compareName.isEmpty()) {
        // Drawn exactly as the main curve: the same scaling and the same smoothing.
        in.overlay = daq::plottedValues(m_compare.samples, m_compare.type, m_compare.bore, units, m_smoothing);
        in.overlayType = m_compare.type;
        in.overlayExponent = m_compare.exponent;
    }
    return in;
}

QString DataFunction::compareLegendName() const
{
    // The legend shows only the file name without its directory, and is empty when nothing is
    // compared.
    return m_compareName.isEmpty() ? QString() : QFileInfo(m_compareName).fileName();
}

bool DataFunction::PlotGraph()
{
    // The graph can be drawn before the function was ever entered, for instance by OpenDAQFile, so
    // the window is made on demand.
    if (!m_view)
        createWindow();
    GraphWidget* graph = m_view->graph();
    const Settings& s = settings();
    // Position curves use the distance unit, brake current uses "mA", and every other type uses
    // the speed unit.
    graph->valueUnit = m_capture.type == daq::Position       ? s.DistanceUnit.name
                       : m_capture.type == daq::BrakeCurrent ? QStringLiteral("mA")
                                                             : s.SpeedUnit.name;
    graph->setInput(plotInput(), daq::legendFor(m_capture.type, compareLegendName()));
    // computePlot is run at 9000 x 6000 only as a check of the input; on failure the graph is
    // cleared, a message is shown only if there is one, and false is returned.
    const daq::PlotModel check = daq::computePlot(graph->input(), 9000, 6000);
    if (!check.ok) {
        graph->clear();
        if (!check.message.isEmpty())
            host().prompter().message(check.message, Icon::Exclamation);
        updateMenus();
        return false;
    }
    updateMenus();
    return true;
}

// Fills the table with 100 samples of 1000·sin(i/10) for i = 1 to 100; for example, i = 16 gives
// about 999.6. Exponent and bore stay as they were in m_capture.
void DataFunction::sineTest()
{
    m_capture.samples.clear();
    for (int i = 1; i <= 100; ++i)
        m_capture.samples << 1000.0 * std::sin(i / 10.0);
    m_capture.type = m_view->dataType();
    // The test curve counts as a new, unsaved recording, so leaving or closing the program offers
    // to save it.
    m_hasTable = true;
    m_saved = false;
    m_fileName.clear();
    PlotGraph();
}

// ---------------------------------------------------------------- capture

void DataFunction::startCapture()
{
    // A second press while a recording runs is ignored, so only one capture chain exists at a
    // time.
    if (m_capturing)
        return;
    if (!m_view)
        createWindow();
    ControllerAccess* c = host().controller();
    // Without a controller a plain message is shown; with one whose port is not connected, the
    // controller reports the failure itself.
    if (!c || !c->PortConnected()) {
        if (c)
            c->reportCommandFailure();
        else
            host().prompter().message(QStringLiteral("No controller is connected."), Icon::Exclamation);
        return;
    }
    // A rate typed and not yet confirmed is the one the user means.
    m_view->rateField()->commitTyped();
    const QString problem = daq::checkCaptureFields(m_view->positionText(), m_view->speedText());
    if (!problem.isEmpty()) {
        host().prompter().message(problem, Icon::Exclamation);
        return;
    }
    const Settings& s = settings();
    const double position = m_view->positionText().trimmed().toDouble();
    const double speed = m_view->speedText().trimmed().toDouble();
    daq::CaptureRequest request;
    request.type = m_view->dataType();
    request.exponent = m_view->rateExponent();
    // Position and speed are typed in the shown units and converted to encoder counts here, which
    // is what checkCaptureRequest and the link work with.
    request.positionCounts = s.shownDistanceToCounts(position);
    request.speedCounts = s.shownSpeedToCounts(speed);
    if (const QString refused = daq::checkCaptureRequest(request, s); !refused.isEmpty()) {
        host().prompter().message(refused, Icon::Exclamation);
        return;
    }
    // Bore and speed text are taken now, so the stored recording describes the settings at the
    // start even if they change during the move.
    const int bore = s.BoreSize;
    const QString speedText = m_view->speedText();

    // From here on, every path must reach endCapture, or m_capturing stays true and Run stays
    // disabled.
    m_capturing = true;
    // A fresh stop flag and count holder for each recording keep a stop from an earlier run from
    // aborting this one.
    m_stopFlag = std::make_shared<std::atomic<bool>>(false);
    m_received = std::make_shared<std::atomic<std::atomic<qint64>*>>(nullptr);
    m_view->setCapturing(true);
    host().stopStatusPoll();
    updateMenus();
    host().ShowStatus(QStringLiteral("Preparing the recording..."), StatusKind::Info);

    c->submitFor<daq::PhaseResult>(
        [request](Link& link) { return daq::armCapture(link, request); },
        [this, c, request, bore, position, speedText](daq::PhaseResult armed) {
            if (!armed.ok) {
                // An empty message means there is nothing to add, so no box is shown.
                if (!armed.message.isEmpty())
                    host().prompter().message(armed.message, Icon::Exclamation);
                endCapture(false);
                return;
            }
            // The actuator is about to move on its own.
            WarningDialog warning(host().frameWindow());
            // The warning is modal; cancelling it, or a stop that set the flag meanwhile, ends the
            // capture before the actuator moves.
            host().execDialog(warning);
            if (warning.CancelRequested() || (m_stopFlag && m_stopFlag->load())) {
                endCapture(false);
                return;
            }
            // The worker lambda holds its own copy of the shared flag, so the flag stays valid for
            // moveAndRecord whatever happens to m_stopFlag.
            auto stopFlag = m_stopFlag;
            // The stand-by window's Stop calls stopMove; it deletes itself on close, and the
            // QPointer then reads null.
            m_standBy = new StopMoveDialog(host().frameWindow(), [this] { stopMove(); });
            m_standBy->setAttribute(Qt::WA_DeleteOnClose);
            m_standBy->setCaptionAndText(
                QStringLiteral("Moving actuator..."),
                QStringLiteral("Please, stand by while the actuator is moving. Press the Stop button at any time to "
                               "immediately stop the actuator."));
            m_standBy->show();
            host().ShowStatus(QStringLiteral("Recording the move..."), StatusKind::Info);
            c->submitFor<daq::PhaseResult>(
                [request, stopFlag](Link& link) { return daq::moveAndRecord(link, request, stopFlag.get()); },
                [this, c, request, bore, position, speedText](daq::PhaseResult moved) {
                    // finish() is checked against null because the stand-by window may already
                    // have been closed by the user.
                    if (m_standBy)
                        m_standBy->finish();
                    if (!moved.ok) {
                        host().prompter().message(moved.message, Icon::Exclamation);
                        endCapture(false);
                        return;
                    }
                    // The progress window watches the link's received count through this shared
                    // holder, which fetchSamples points at that count; its cancel asks the
                    // controller to cancel, which ends the transfer and keeps what came.
                    auto received = m_received;
                    m_progress = new WaitDaqDialog(host().frameWindow(), request.type, received.get(), [c] {
                        c->requestCancel();
                    });
                    m_progress->setAttribute(Qt::WA_DeleteOnClose);
                    m_progress->show();
                    host().showTransfer(QStringLiteral("Receiving the recorded data..."));
                    c->submitFor<QString>(
                        [request, received](Link& link) { return daq::fetchSamples(link, request.type, received.get()); },
                        [this, request, bore, position, speedText](QString text) {
                            host().endTransfer();
                            if (m_progress)
                                m_progress->finish();
                            // Decoding goes into a fresh Capture, so a failed decode leaves
                            // m_capture and the graph on screen untouched.
                            daq::Capture captured;
                            captured.type = request.type;
                            captured.exponent = request.exponent;
                            captured.bore = bore;
                            captured.moveDistance = position;
                            captured.speedText = speedText;
                            const daq::PhaseResult decoded = daq::decodeSamples(text, captured);
                            if (!decoded.ok) {
                                host().prompter().message(decoded.message, Icon::Exclamation);
                                endCapture(false);
                                return;
                            }
                            m_capture = captured;
                            m_hasTable = true;
                            m_saved = false;
                            m_fileName.clear();
                            // endCapture gets the plot result, so captureFinished(true) is emitted
                            // only when the new recording was both decoded and drawn.
                            const bool plotted = PlotGraph();
                            host().ShowStatus(QStringLiteral("%1 values received").arg(m_capture.samples.size()),
                                              StatusKind::Info);
                            endCapture(plotted);
                        });
                });
        });
}

void DataFunction::stopMove()
{
    ControllerAccess* c = host().controller();
    // The flag is what moveAndRecord polls; setting it before the cancel request lets the wait end
    // even if the request has no effect on it.
    if (m_stopFlag)
        m_stopFlag->store(true);
    if (!c)
        return;
    c->requestCancel();
    // "X" is queued through submitFirst with its answer read; the stand-by window's Stop, stop()
    // and the stopped wait in moveAndRecord all rely on this being sent.
    c->submitFirst([](Link& link) {
        link.WriteCommand(QStringLiteral("X"));
        link.ReceiveResponse();
    });
}

void DataFunction::stop()
{
    // Outside a recording, Stop still sends "X", but only when a port is connected.
    if (!m_capturing) {
        // Nothing recording: Stop still halts the actuator.
        if (ControllerAccess* c = host().controller(); c && c->PortConnected())
            c->submitFirst([](Link& link) {
                link.WriteCommand(QStringLiteral("X"));
                link.ReceiveResponse();
            });
        return;
    }
    // The most advanced phase decides: the progress window is up during the fetch, the stand-by
    // window during the move, and otherwise (arming or the warning) stopMove sets the flag.
    if (m_progress) {
        m_progress->reject();  // ends the transfer; what came is kept
        return;
    }
    if (m_standBy) {
        m_standBy->close();  // stops the actuator
        return;
    }
    stopMove();
}

void DataFunction::endCapture(bool recorded)
{
    // Both windows are finished here as well, so a failure in any phase leaves none of them open.
    if (m_standBy)
        m_standBy->finish();
    if (m_progress)
        m_progress->finish();
    m_capturing = false;
    if (m_view)
        m_view->setCapturing(false);
    // On success the "values received" status stays; on failure the status line is cleared.
    if (!recorded)
        host().ShowStatus(QString(), StatusKind::None);
    updateMenus();
    Q_EMIT captureFinished(recorded);
    host().operationFinished();
}

// ---------------------------------------------------------------- files

void DataFunction::fileNew()
{
    if (m_capturing || !recordingMayGo())
        return;
    // The table is emptied but keeps the type and rate shown in the window, or Position and 5 when
    // there is no window.
    m_capture = {};
    m_capture.type = m_view ? m_view->dataType() : daq::Position;
    m_capture.exponent = m_view ? m_view->rateExponent() : 5;
    m_hasTable = false;
    // With no table, m_saved is set to true so nothing counts as unsaved.
    m_saved = true;
    m_fileName.clear();
    // A new recording also drops any comparison, its legend and the cursor readout.
    m_compare = {};
    m_compareName.clear();
    if (m_view) {
        m_view->setCompareName(QString());
        m_view->graph()->clear();
        m_view->setReadout(QString());
    }
    updateMenus();
}

void DataFunction::fileOpen()
{
    if (m_capturing || !recordingMayGo())
        return;
    const QString path =
        host().chooseOpenFile(QStringLiteral("Open Data Acquisition File"), DataFilter, QStringLiteral("*.daq"));
    if (!path.isEmpty())
        openFile(path);
}

bool DataFunction::openFile(const QString& path)
{
    // Opening is refused during a recording; in either outcome the status bar names the path.
    if (m_capturing)
        return false;
    const bool opened = OpenDAQFile(path);
    if (opened)
        host().ShowStatus(QStringLiteral("Data file ") + path + QStringLiteral(" has been successfully loaded"),
                          StatusKind::Info);
    else
        host().ShowStatus(QStringLiteral("Data file ") + path + QStringLiteral(" is not a valid DAQ file, or contains errors!"),
                          StatusKind::Exclamation);
    return opened;
}

bool DataFunction::OpenDAQFile(const QString& path)
{
    // The file is read in full first; on any failure nothing held here or shown changes.
    const daq::OpenResult r = daq::OpenDAQFile(path);
    if (r.status != daq::OpenResult::Ok) {
        if (!r.message.isEmpty())
            host().prompter().message(r.message, Icon::Exclamation);
        return false;
    }
    // The header and the samples are good: now the window takes them.
    if (!m_view)
        createWindow();
    m_capture = r.capture;
    m_hasTable = true;
    m_saved = true;
    m_fileName = path;
    m_view->selectDataType(m_capture.type);
    m_view->setRateExponent(m_capture.exponent);
    // Up to 15 significant digits are kept, so the target distance shows as stored rather than
    // rounded to six digits.
    m_view->setPositionText(QString::number(m_capture.moveDistance, 'g', 15));
    m_view->setSpeedText(m_capture.speedText);
    return PlotGraph();
}

// Save always goes through the Save As dialog, with the last file name as the preset.
void DataFunction::fileSave() { fileSaveAs(); }

bool DataFunction::fileSaveAs()
{
    if (!m_hasTable || m_capturing)
        return false;
    // A new recording has no name, so the dialog starts from the "*.daq" pattern.
    const QString preset = m_fileName.isEmpty() ? QStringLiteral("*.daq") : m_fileName;
    const QString path =
        host().chooseSaveFile(QStringLiteral("Save Data Acquisition File"), SaveFilter, preset, QStringLiteral("daq"));
    if (path.isEmpty())
        return false;
    return SaveDAQfile(path);
}

bool DataFunction::SaveDAQfile(const QString& path)
{
    // A copy is saved with the speed text now in the window, so an edited speed field is written
    // without changing m_capture.
    daq::Capture c = m_capture;
    if (m_view)
        c.speedText = m_view->speedText();
    QString error;
    // The answer to the OK/Cancel box is not used; the save simply fails and m_saved stays false.
    if (!daq::SaveDAQfile(path, c, appInfo().VersionText, error)) {
        host().prompter().message(QStringLiteral("Error while saving file: ") + error, Icon::Critical, Buttons::OKCancel,
                                  QStringLiteral("Error"));
        host().ShowStatus(QStringLiteral("Error saving file ") + path, StatusKind::Error);
        return false;
    }
    m_fileName = path;
    m_saved = true;
    host().ShowStatus(QStringLiteral("File ") + path + QStringLiteral(" saved successfully"), StatusKind::Info);
    return true;
}

// ---------------------------------------------------------------- printing, clipboard, export

void DataFunction::filePrint()
{
    if (!m_hasTable || m_capturing)
        return;
    ControllerAccess* c = host().controller();
    // With a connected port, the firmware version is asked for and printing happens in the
    // callback; otherwise the header is printed without it.
    if (c && c->PortConnected())
        c->firmwareVersion([this](std::optional<QString> firmware) {
            m_printFirmware = firmware;
            PrintGraph();
        });
    else {
        m_printFirmware.reset();
        PrintGraph();
    }
}

void DataFunction::PrintGraph()
{
    const Settings& s = settings();
    daq::DaqHeaderInfo h;
    // The header switches to its rotary form when the edition is Rotary.
    h.rotary = s.edition == Edition::Rotary;
    h.fileName = m_fileName;
    h.appTitle = appInfo().AppTitle;
    h.firmware = m_printFirmware;
    h.now = QDateTime::currentDateTime();
    h.strokeText = formatUnitValue(s.shownDistance(s.StrokeLength), s.DistanceUnit.format);
    h.distanceUnit = s.DistanceUnit.name;
    h.boreCaption = s.boreCaption();
    h.type = m_capture.type;
    h.periodMs = m_capture.periodMs();
    h.moveDistance = m_capture.moveDistance;

    QPrinter& printer = sharedPrinter();
    if (!confirmPdfTarget(printer, host().prompter(), QStringLiteral("Print Data Acquisition graph")))
        return;
    QPainter painter;
    if (!painter.begin(&printer)) {
        host().prompter().message(QStringLiteral("Error while printing Data Acquisition graph: the printer could not be "
                                                 "started."),
                                  Icon::Exclamation);
        return;
    }
    daq::PlotStyle style;
    style.font = QFont(m_view ? m_view->font().family() : QStringLiteral("Sans Serif"), 9);
    style.legend = daq::legendFor(m_capture.type, compareLegendName());
    // The graph's current input is printed, as on screen; without a window it is rebuilt from the
    // table.
    daq::PlotInput in = m_view ? m_view->graph()->input() : plotInput();
    const QRectF page = printer.pageRect(QPrinter::DevicePixel);
    // The page rect is taken in device pixels and painted from the origin at that size.
    daq::paintPage(painter, QRectF(QPointF(0, 0), page.size()), daq::PrintDAQHeader(h), in, style);
    painter.end();
    if (!reportPdfTarget(printer, host().prompter(), QStringLiteral("The Data Acquisition graph")))
        host().ShowStatus(QStringLiteral("Data Acquisition graph printed"), StatusKind::Info);
}

void DataFunction::editCommand(MenuItem item)
{
    if (item == MenuItem::Copy)
        copyGraph();
}

void DataFunction::copyGraph()
{
    // Copying needs a drawn plot; without one only the status bar reports it.
    if (!m_view || !m_view->graph()->hasPlot()) {
        host().ShowStatus(QStringLiteral("There is no graph to copy"), StatusKind::Exclamation);
        return;
    }
    QGuiApplication::clipboard()->setImage(m_view->graph()->picture());
    host().ShowStatus(QStringLiteral("Graph copied to the clipboard"), StatusKind::Info);
}

bool DataFunction::exportTo(const QString& path)
{
    QString error;
    // The suffix is lowercased, so "DATA.CSV" exports as CSV.
    const QString suffix = QFileInfo(path).suffix().toLower();
    bool ok = false;
    if (suffix == QLatin1String("csv")) {
        ok = daq::writeSamplesCsv(path, m_capture, settings(), error);
    } else {
        daq::PlotStyle style;
        style.font = m_view->font();
        style.legend = daq::legendFor(m_capture.type, compareLegendName());
        // Pictures take the graph's current input at the widget's size, but at least 800 x 500: a
        // 640 x 480 widget exports as 800 x 500, and a 1200 x 400 one as 1200 x 500.
        const QSize size = m_view->graph()->size().expandedTo(QSize(800, 500));
        if (suffix == QLatin1String("svg"))
            ok = daq::writePlotSvg(path, m_view->graph()->input(), size, style, error);
        else if (suffix == QLatin1String("png"))
            ok = daq::writePlotPng(path, m_view->graph()->input(), size, style, error);
        else
            error = QStringLiteral("choose a name ending in .csv, .png or .svg");
    }
    if (!ok) {
        host().prompter().message(QStringLiteral("Error while exporting: ") + error, Icon::Exclamation);
        host().ShowStatus(QStringLiteral("Error exporting ") + path, StatusKind::Error);
        return false;
    }
    host().ShowStatus(QStringLiteral("Exported to ") + path, StatusKind::Info);
    return true;
}

void DataFunction::exportGraph()
{
    if (!m_hasTable || !m_view || !m_view->graph()->hasPlot()) {
        host().prompter().message(QStringLiteral("There is no recording to export."), Icon::Information);
        return;
    }
    // The suggested name drops the folder and the last suffix: "run1.daq" suggests "run1"; a
    // recording without a file suggests "recording".
    const QString base = m_fileName.isEmpty() ? QStringLiteral("recording") : QFileInfo(m_fileName).completeBaseName();
    const QString path = host().chooseSaveFile(
        QStringLiteral("Export"),
        QStringLiteral("CSV samples (*.csv)|*.csv|PNG picture (*.png)|*.png|SVG picture (*.svg)|*.svg"),
        base, QStringLiteral("csv"));
    if (!path.isEmpty())
        exportTo(path);
}

bool DataFunction::compareWith(const QString& path)
{
    if (path.isEmpty()) {
        m_compare = {};
        m_compareName.clear();
    } else {
        // A file that fails to load leaves the existing overlay in place.
        const daq::OpenResult r = daq::OpenDAQFile(path);
        if (r.status != daq::OpenResult::Ok) {
            host().prompter().message(r.message.isEmpty() ? QStringLiteral("The file holds no recording to compare.")
                                                          : r.message,
                                      Icon::Exclamation);
            return false;
        }
        // Two recordings are the same kind when both are Position, both are BrakeCurrent, or both
        // are neither; so Position against BrakeCurrent is refused, while any two other types may
        // be compared.
        const bool sameKind = (r.capture.type == daq::Position) == (m_capture.type == daq::Position) &&
                              (r.capture.type == daq::BrakeCurrent) == (m_capture.type == daq::BrakeCurrent);
        if (!sameKind) {
            host().prompter().message(QStringLiteral("The file records %1; only a recording of the same kind can be "
                                                     "compared.")
                                          .arg(daq::dataTypeCaption(r.capture.type).toLower()),
                                      Icon::Exclamation);
            return false;
        }
        m_compare = r.capture;
        m_compareName = path;
    }
    if (m_view) {
        m_view->setCompareName(compareLegendName());
        // The graph is redrawn only with a table, because the overlay is drawn with the main
        // curve.
        if (m_hasTable)
            m_view->graph()->updateInput(plotInput(), daq::legendFor(m_capture.type, compareLegendName()));
    }
    return true;
}

void DataFunction::chooseCompare()
{
    // A comparison needs a main recording to draw against.
    if (!m_hasTable) {
        host().prompter().message(QStringLiteral("Record a move or open a data file first."), Icon::Information);
        return;
    }
    // The button toggles: with an overlay present it offers removal instead of choosing another
    // file.
    if (!m_compareName.isEmpty()) {
        if (host().prompter().message(QStringLiteral("Remove the compared recording %1 from the graph?")
                                          .arg(compareLegendName()),
                                      Icon::Question, Buttons::YesNo) == Answer::Yes)
            compareWith(QString());
        return;
    }
    const QString path = host().chooseOpenFile(QStringLiteral("Compare with DAQ File"), DataFilter, QStringLiteral("*.daq"));
    if (!path.isEmpty())
        compareWith(path);
}

}  // namespace kelvanta
