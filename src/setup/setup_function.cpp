/*
 * Runs the Setup work area. One SetupForm is owned for the module's life, shown in an MDI
 * sub-window, and filled from the connected controller, the default file or a chosen setup file.
 * Controller work goes through ControllerAccess::submitFor: its first lambda gets the Link, and
 * its second receives the result after checking a QPointer to this object. m_reading keeps reads
 * from overlapping, m_online holds the last connection state so that onlineChanged reacts only to
 * a new connection, and m_monitoring records whether the firmware has the monitoring setting.
 * Downloads and saves mark the form saved only when they succeed, so the modified mark keeps
 * tracking edits that were not sent.
 */
#include "setup/setup_function.h"

#include "link/link.h"
#include "link/programtransfer.h"
#include "link/variablenames.h"
#include "link/motion.h"
#include "setup/advanced_dialog.h"
#include "setup/autotune_dialog.h"
#include "ui/icons.h"
#include "ui/warning_dialog.h"
#include "setup/appinfo.h"
#include "setup/settingstransfer.h"
#include "setup/setup_window.h"
#include "setup/setupfile.h"
#include "setup/setupprintout.h"
#include "program/printprg_dialog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>

namespace kelvanta {

namespace {
// Each filter is written as "description|pattern" pairs and handed to the host's file choosers.
const QString OpenSetupFilter = QStringLiteral("Setup Files(*.stp)|*.stp|All files(*.*)|*.*");
const QString SaveSetupFilter = QStringLiteral("Setup Files(*.stp)|*.stp");
}

// Carries one controller read back to the window side. names stays empty when the settings read
// failed, because the names are not asked for then.
struct SetupFunction::ControllerRead {
    SettingsReplies replies;
    std::optional<QStringList> names;
};

// The form's change callback drives refresh, its port choice drives choosePort, and the build's
// service flag decides whether openWindow shows the service buttons.
SetupFunction::SetupFunction(WorkFunctionHost& host, QObject* parent)
    : WorkFunctionModule(host, parent), m_form(std::make_unique<SetupForm>(settings(), host.prompter()))
{
    m_form->changed = [this] { refresh(); };
    m_form->portChosen = [this](int entry) { choosePort(entry); };
    m_service = host.buildOptions().service;
}

// The callbacks are cleared so that the form, which the unique_ptr destroys after this body, holds
// no call into this object.
SetupFunction::~SetupFunction()
{
    m_form->changed = {};
    m_form->portChosen = {};
}

SetupForm& SetupFunction::form()
{
    // The prompter is set again on every access, so the form's messages go to the host's current
    // prompter.
    m_form->setPrompter(host().prompter());
    return *m_form;
}

void SetupFunction::refresh()
{
    if (m_view)
        m_view->refresh();
    // The "[*]" in the window title shows only while the form reports unsaved edits.
    if (m_window)
        m_window->setWindowModified(m_form->modified());
}

void SetupFunction::enter()
{
    m_form->setPrompter(host().prompter());
    addServiceToggle();
    ControllerAccess* c = host().controller();
    // Edits the user keeps (Yes) reopen the window without reading anything. With no edits, or on
    // No, the code falls through to a full load that replaces them.
    if (m_form->modified() && keepEdits(c && c->PortConnected())) {
        openWindow();
        if (m_view)
            m_view->showMonitoring(m_monitoring);
        refresh();
        return;
    }
    openWindow();
    load();
}

bool SetupFunction::keepEdits(bool online)
{
    const QString text =
        QStringLiteral("The Setup window holds changes that were neither saved nor downloaded.\n\nKeep them? No reads "
                       "the %1 instead.")
            .arg(online ? QStringLiteral("controller's settings") : QStringLiteral("default configuration"));
    // Yes keeps the edits. The text names what No reads, depending on whether a controller is
    // connected.
    return host().prompter().message(text, Icon::Question, Buttons::YesNo, QStringLiteral("Setup")) == Answer::Yes;
}

bool SetupFunction::saveOrDiscardEdits()
{
    if (!m_form->modified())
        return true;
    switch (host().prompter().message(QStringLiteral("Do you want to save the changes you made to the setup?"),
                                      Icon::Information, Buttons::YesNoCancel, appInfo().AppTitle)) {
    // Yes without a file name goes through Save As, where cancelling the file choice counts as
    // cancel.
    case Answer::Yes:
        if (SetupFileName().isEmpty())
            return fileSaveAs();
        if (!saveSetupFile(SetupFileName()))
            return false;
        m_form->markSaved();
        return true;
    // No discards the edits by proceeding without saving. Cancel, or closing the box, returns
    // false.
    case Answer::No:
        return true;
    default:
        return false;
    }
}

SetupFunction::ExitAnswer SetupFunction::exitCheck(bool active)
{
    Q_UNUSED(active);
    // Without edits, the frame decides; with edits, the user's answer here is final.
    if (!m_form->modified())
        return ExitAnswer::AskFrame;
    return saveOrDiscardEdits() ? ExitAnswer::Proceed : ExitAnswer::Cancel;
}

void SetupFunction::leave()
{
    if (m_window)
        m_window->close();
}

void SetupFunction::openWindow()
{
    // There is only one window, so a second call just activates it.
    if (m_window) {
        host().activateSubWindow(m_window);
        return;
    }
    m_view = new SetupWindow(*m_form);
    m_view->statusTip = [this](const QString& text) { host().ShowStatus(text, StatusKind::Info); };
    m_view->clearStatus = [this] { host().ShowStatus(QString(), StatusKind::None); };
    connect(m_view, &SetupWindow::actuatorSpecsRequested, this, &SetupFunction::actuatorSpecs);
    connect(m_view, &SetupWindow::autoFindRequested, this, &SetupFunction::autoFind);
    connect(m_view, &SetupWindow::firmwareRequested, this, &SetupFunction::firmware);
    connect(m_view, &SetupWindow::saveDefaultRequested, this, &SetupFunction::saveDefault);
    connect(m_view, &SetupWindow::autotuneRequested, this, &SetupFunction::autotune);
    connect(m_view, &SetupWindow::demoRequested, this, &SetupFunction::demoPrograms);
    m_view->showServiceButtons(m_service);
    m_window = host().mdiArea()->addSubWindow(m_view);
    m_window->setAttribute(Qt::WA_DeleteOnClose);
    m_window->setWindowTitle(QStringLiteral("Setup[*]"));
    m_window->setWindowIcon(applicationIcon());
    m_window->show();
    // Centred in the work area, at its natural size.
    const QSize size = m_window->sizeHint();
    const QRect area = host().mdiArea()->viewport()->rect();
    m_window->setGeometry(qMax(0, (area.width() - size.width()) / 2), qMax(0, qMin(10, area.height() - size.height())),
                          size.width(), size.height());
    host().activateSubWindow(m_window);
}

// The load of the Setup window: the bore, inches and seconds, then the settings from the
// controller when it is connected, or from the default file.
void SetupFunction::load()
{
    ControllerAccess* c = host().controller();
    if (c)
        m_form->setPortLabels(c->portLabels(), c->currentEntry());
    // The frame stays disabled until the read's callback, where applyControllerRead or finishLoad
    // enables it again.
    if (c && c->PortConnected()) {
        // The window's own steps wait for the replies: a read that fails changes nothing.
        host().frameWindow()->setEnabled(false);
        readController(true);
        return;
    }
    SetupForm& f = form();
    // Loading stays set while the defaults and file values are put in; finishLoad clears it.
    f.Loading = true;
    host().frameWindow()->setEnabled(false);
    f.valvesEnabled = true;
    f.chooseList(SetupList::Orientation, 0);
    f.chooseList(SetupList::Valves, 0);
    // A rotary default file ends the application with exit code 1 before the load finishes.
    if (f.selectBore(IniFileName()) == BoreSelectResult::RotaryIniFile) {
        QCoreApplication::exit(1);
        return;
    }
    f.chooseBritish();
    // The default file is used both as the file to read and as the default configuration.
    GetSetupSettings(f, IniFileName(), IniFileName());
    finishLoad(false, false);
}

void SetupFunction::readController(bool windowLoad)
{
    ControllerAccess* c = host().controller();
    // When no read can start, a window load must still enable the frame it disabled, or the frame
    // stays unusable.
    if (!c || !c->PortConnected() || m_reading) {
        if (windowLoad)
            host().frameWindow()->setEnabled(true);
        return;
    }
    // m_reading is cleared only in the result callback, so a read requested while another runs is
    // dropped.
    m_reading = true;
    m_online = true;
    QPointer<SetupFunction> self(this);
    host().showTransfer(QStringLiteral("Reading the settings from the controller..."));
    c->submitFor<ControllerRead>(
        [](Link& link) {
            ControllerRead read;
            read.replies = readSettingsReplies(link);
            // After a failed settings read, no names are read, and the failure is reported from
            // the link side.
            if (!read.replies.ok) {
                link.ReportCommandFailure();
                return read;
            }
            read.names = ReadVariableNames(link);
            return read;
        },
        [self, windowLoad](ControllerRead read) {
            // The module may be gone by the time the result arrives; in that case nothing is
            // applied.
            if (!self)
                return;
            self->m_reading = false;
            self->host().endTransfer();
            self->applyControllerRead(read, windowLoad);
        });
}

void SetupFunction::applyControllerRead(const ControllerRead& read, bool windowLoad)
{
    SetupForm& f = form();
    if (!read.replies.ok) {
        // The failure has been reported; the window and the settings stay as they were.
        host().frameWindow()->setEnabled(true);
        refresh();
        host().operationFinished();
        return;
    }
    // The form is first reset to orientation 0, valves 0, the default file's bore and British
    // units. The controller's replies then overwrite what they carry.
    f.Loading = true;
    f.valvesEnabled = true;
    f.chooseList(SetupList::Orientation, 0);
    f.chooseList(SetupList::Valves, 0);
    BoreSelectResult bore = f.selectBore(IniFileName());
    if (bore != BoreSelectResult::RotaryIniFile) {
        f.chooseBritish();
        bore = applySettingsReplies(f, read.replies, IniFileName());
    }
    if (bore == BoreSelectResult::RotaryIniFile) {
        QCoreApplication::exit(1);
        return;
    }
    // A names list of any other size, or none at all, falls back to InitVariableNames.
    if (read.names && read.names->size() == VariableCount)
        VariableNames() = *read.names;
    else
        InitVariableNames();
    // A window load finishes through finishLoad, which also resets the input and output names. A
    // later read keeps those names.
    if (windowLoad) {
        finishLoad(true, read.replies.monitoring);
        return;
    }
    f.Loading = false;
    f.ShowSettings();
    m_monitoring = read.replies.monitoring;
    if (m_view)
        m_view->showMonitoring(m_monitoring);
    // Called after ShowSettings so that the read values count as unmodified.
    f.markSaved();
    refresh();
    host().operationFinished();
}

void SetupFunction::finishLoad(bool connected, bool monitoring)
{
    SetupForm& f = form();
    f.Loading = false;
    f.ShowSettings();
    if (!LastLoadMessage().isEmpty())
        host().ShowStatus(LastLoadMessage(), StatusKind::Info);
    // The AutoExec tick is set again from the settings after ShowSettings has filled the form.
    f.setTick(SetupTick::AutoExec, f.settings().AutoExecute);
    if (!connected)
        InitVariableNames();
    host().frameWindow()->setEnabled(true);
    m_monitoring = monitoring;
    if (m_view)
        m_view->showMonitoring(monitoring);
    Settings& s = f.settings();
    // Input names become "1" to "7" and output names "1" to "4", replacing whatever the file or
    // controller gave.
    for (int j = 0; j < 7; ++j)
        s.InputNames[j] = QString::number(j + 1);
    for (int j = 0; j < 4; ++j)
        s.OutputNames[j] = QString::number(j + 1);
    f.markSaved();
    refresh();
    host().operationFinished();
}

void SetupFunction::choosePort(int entry)
{
    ControllerAccess* c = host().controller();
    if (!c)
        return;
    // Choosing the port already in use only restarts the status poll.
    if (entry == c->currentEntry()) {
        host().startStatusPoll();
        return;
    }
    // The result of selectPort is ignored, and polling restarts either way.
    c->selectPort(entry, [this](bool) {
        host().startStatusPoll();
        host().operationFinished();
    });
}

void SetupFunction::autoFind()
{
    ControllerAccess* c = host().controller();
    if (!c)
        return;
    host().startStatusPoll();
    QPointer<SetupFunction> self(this);
    // found is true only when a port was found and the link check passed. readController ignores
    // the request if a read is already running.
    c->submitFor<bool>([](Link& link) { return link.ScanPorts() && link.CheckLink(); },
                       [self](bool found) {
                           if (!self)
                               return;
                           ControllerAccess* c = self->host().controller();
                           self->m_form->setPortLabels(c->portLabels(), c->currentEntry());
                           // The settings and the variable names, unless the connection
                           // itself has already asked for them.
                           if (found)
                               self->readController(false);
                           self->host().operationFinished();
                       });
}

void SetupFunction::firmware()
{
    ControllerAccess* c = host().controller();
    // Without a connection, the controller reports the failure and no version is asked for.
    if (!c || !c->PortConnected()) {
        if (c)
            c->reportCommandFailure();
        return;
    }
    QPointer<SetupFunction> self(this);
    c->firmwareVersion([self](std::optional<QString> reply) {
        if (!self)
            return;
        if (!reply) {
            self->host().controller()->reportCommandFailure();
            return;
        }
        self->host().prompter().message(QStringLiteral("Firmware version: ") + *reply, Icon::Information);
    });
}

bool SetupFunction::saveSetupFile(const QString& path, bool quiet)
{
    QString why;
    // SaveSetupSettings fills why, which is shown with native path separators unless quiet is set.
    if (SaveSetupSettings(form(), path, &why))
        return true;
    if (!quiet)
        host().prompter().message(QStringLiteral("The setup file %1 could not be written: %2\nThe file on disk was left "
                                                 "as it was.")
                                      .arg(QDir::toNativeSeparators(path), why),
                                  Icon::Exclamation);
    return false;
}

void SetupFunction::saveDefault()
{
    // The default file is IniFileName. On failure, the message has already been shown and the form
    // keeps its modified mark.
    if (!saveSetupFile(IniFileName()))
        return;
    m_form->markSaved();
    host().ShowStatus(QStringLiteral("Settings have been saved as the default configuration."), StatusKind::Info);
}

void SetupFunction::fileOpen()
{
    if (!saveOrDiscardEdits())
        return;
    // An empty path means the chooser was cancelled.
    const QString path = host().chooseOpenFile(QStringLiteral("Open Setup File"), OpenSetupFilter, QString());
    if (!path.isEmpty())
        openFile(path);
}

bool SetupFunction::openFile(const QString& path)
{
    // The extension is compared ignoring case: "A.STP" passes, while "a.txt" or a name with no
    // suffix fails.
    if (QFileInfo(path).suffix().compare(QLatin1String("stp"), Qt::CaseInsensitive) != 0) {
        host().prompter().message(QStringLiteral("Invalid file extension.\r\rSetup files have STP extension"),
                                  Icon::Critical, Buttons::OK, QStringLiteral("Invalid extension"));
        return false;
    }
    const SetupLoad load = GetSetupSettings(form(), path, IniFileName());
    // The form is marked saved only for a valid file. The result is true only when the file was
    // both found and valid.
    if (load.valid)
        m_form->markSaved();
    refresh();
    return load.found && load.valid;
}

void SetupFunction::fileSave()
{
    // With no file name yet, the save goes through Save As.
    if (SetupFileName().isEmpty()) {
        fileSaveAs();
        return;
    }
    if (!saveSetupFile(SetupFileName()))
        return;
    m_form->markSaved();
    host().frameWindow()->setWindowTitle(appInfo().AppTitle + QStringLiteral(" - ") + SetupFileName());
}

bool SetupFunction::fileSaveAs()
{
    const QString path =
        host().chooseSaveFile(QStringLiteral("Save Setup File"), SaveSetupFilter, SetupFileName(), QStringLiteral("stp"));
    if (path.isEmpty())
        return false;
    // SetupFileName is set before writing.
    SetupFileName() = path;
    if (!saveSetupFile(path))
        return false;
    m_form->markSaved();
    host().frameWindow()->setWindowTitle(appInfo().AppTitle + QStringLiteral(" - ") + path);
    host().operationFinished();
    return true;
}

void SetupFunction::download()
{
    ControllerAccess* c = host().controller();
    if (!c || !c->PortConnected()) {
        if (c)
            c->reportCommandFailure();
        return;
    }
    // loaded is set only by a complete applySettingsReplies, or by another load path that sets it.
    if (!m_form->settings().loaded) {
        host().prompter().message(settingsNotLoadedText(), Icon::Exclamation);
        return;
    }
    // Any field reported by redFields blocks the download, and the message lists them all, one per
    // line.
    if (const QStringList red = m_form->redFields(); !red.isEmpty()) {
        host().prompter().message(QStringLiteral("The settings cannot be downloaded while these fields hold values the "
                                                 "controller cannot take:\n") +
                                      red.join(QLatin1Char('\n')),
                                  Icon::Exclamation);
        return;
    }
    // This copy is what the worker sends, so edits made while the transfer runs do not reach it.
    const Settings snapshot = m_form->settings();
    QPointer<SetupFunction> self(this);
    host().showTransfer(QStringLiteral("Downloading the settings..."));
    c->submitFor<bool>(
        [snapshot](Link& link) {
            // StopProgram runs before any setting is sent.
            StopProgram(link);
            const bool ok = DownloadSettings(link, snapshot);
            if (!ok)
                link.ReportCommandFailure();
            return ok;
        },
        [self](bool ok) {
            if (!self)
                return;
            // The form is marked saved only when the whole download succeeded.
            if (ok)
                self->m_form->markSaved();
            self->refresh();
            self->host().endTransfer();
            self->host().operationFinished();
        });
}

void SetupFunction::upload()
{
    ControllerAccess* c = host().controller();
    if (!c || !c->PortConnected()) {
        if (c)
            c->reportCommandFailure();
        return;
    }
    // The status poll is stopped for the upload and restarted in its callback, whatever the
    // result.
    host().stopStatusPoll();
    host().showTransfer(QStringLiteral("Uploading the settings..."));
    QPointer<SetupFunction> self(this);
    c->submitFor<SettingsReplies>(
        [](Link& link) {
            SettingsReplies r = readSettingsReplies(link);
            if (!r.ok)
                link.ReportCommandFailure();
            return r;
        },
        [self](SettingsReplies replies) {
            if (!self)
                return;
            self->host().endTransfer();
            // Applying even a failed upload changes nothing. A rotary result exits the application
            // with code 1.
            if (applySettingsReplies(self->form(), replies, IniFileName()) == BoreSelectResult::RotaryIniFile) {
                QCoreApplication::exit(1);
                return;
            }
            // markSaved and m_monitoring change only after a complete upload, while showMonitoring
            // takes replies.monitoring either way.
            if (replies.ok) {
                self->m_form->markSaved();
                self->m_monitoring = replies.monitoring;
            }
            if (self->m_view)
                self->m_view->showMonitoring(replies.monitoring);
            self->refresh();
            self->host().startStatusPoll();
            self->host().operationFinished();
        });
}

// Whenever a controller becomes connected (start-up, a port chosen, Auto Find, the end of
// working offline, a link that came back), its settings and variable names are read before
// anything uses them.
void SetupFunction::onlineChanged(bool online)
{
    if (ControllerAccess* c = host().controller())
        m_form->setPortLabels(c->portLabels(), c->currentEntry());
    // connected is true only on a change from offline to online, so two online calls in a row lead
    // to one read.
    const bool connected = online && !m_online;
    m_online = online;
    if (!connected || m_reading)
        return;
    // If the user keeps unsent edits, nothing is read.
    if (m_form->modified() && keepEdits(true))
        return;
    readController(false);
}

void SetupFunction::toolsCommand(MenuItem item)
{
    if (item == MenuItem::AdvancedSettings)
        advancedSettings();
}

void SetupFunction::advancedSettings()
{
    // Only one advanced dialog exists at a time; a second request raises it.
    if (m_advanced) {
        m_advanced->raise();
        return;
    }
    QPointer<SetupFunction> self(this);
    m_advanced = new AdvancedSettingsDialog(
        m_form->settings(),
        [self] {
            if (self) {
                self->form().selectBore(IniFileName());
                self->refresh();
            }
        },
        host().frameWindow());
    m_advanced->setAttribute(Qt::WA_DeleteOnClose);
    m_advanced->show();
}

void SetupFunction::actuatorSpecs()
{
    // The dialog runs through the host's execDialog.
    ActuatorSpecsDialog dialog(m_form->settings(), host().frameWindow());
    host().execDialog(dialog);
}

void SetupFunction::filePrint() { PrintSetup(); }

void SetupFunction::PrintSetup(const QString& pdfFile)
{
    ControllerAccess* c = host().controller();
    // When connected, the firmware version is asked for first, and a failed reply passes an empty
    // string. Offline, printSheet gets nullopt.
    if (c && c->PortConnected()) {
        QPointer<SetupFunction> self(this);
        c->firmwareVersion([self, pdfFile](std::optional<QString> reply) {
            if (self)
                self->printSheet(reply.value_or(QString()), pdfFile);
        });
        return;
    }
    printSheet(std::nullopt, pdfFile);
}

void SetupFunction::printSheet(const std::optional<QString>& firmware, const QString& pdfFile)
{
    const SetupSheet sheet =
        setupSheet(*m_form, SetupFileName(), appInfo().AppTitle, firmware, QDateTime::currentDateTime());
    // The printer chosen in Print Setup; without one, a PDF file the user names.
    QPrinter printer(QPrinter::HighResolution);
    // A given pdfFile is printed there. Otherwise, if the shared printer outputs PDF, the user
    // picks a file starting in Documents (or the home folder), and cancelling ends the print.
    QString target = pdfFile;
    if (target.isEmpty() && sharedPrinter().outputFormat() == QPrinter::PdfFormat) {
        QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            folder = QDir::homePath();
        target = host().chooseSaveFile(QStringLiteral("Print Setup"), QStringLiteral("PDF files(*.pdf)|*.pdf"),
                                       QDir(folder).filePath(QStringLiteral("Kelvanta setup.pdf")), QStringLiteral("pdf"));
        if (target.isEmpty()) {
            host().operationFinished();
            return;
        }
    }
    if (!target.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(target);
    } else {
        // Without a PDF target, the shared printer is used by its name.
        printer.setPrinterName(sharedPrinter().printerName());
    }
    printer.setPageSize(QPageSize(QPageSize::Letter));
    printer.setDocName(QStringLiteral("Kelvanta setup"));
    QPainter p;
    if (!p.begin(&printer)) {
        host().prompter().message(
            QStringLiteral("The setup could not be printed: %1 could not be opened.")
                .arg(target.isEmpty() ? QStringLiteral("the printer ") + printer.printerName() : QDir::toNativeSeparators(target)),
            Icon::Exclamation);
        host().operationFinished();
        return;
    }
    QFont font(QStringLiteral("Fixedsys"));
    // The listed families are tried in order, and the TypeWriter hint asks for a monospace
    // fallback.
    font.setFamilies({QStringLiteral("Fixedsys"), QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Monospace")});
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSize(12);
    // Lines are drawn top to bottom, one line height apart, with the first baseline at the font's
    // ascent. Only sheet.boldLine is drawn bold.
    const double lineHeight = QFontMetricsF(font, &printer).height();
    double y = QFontMetricsF(font, &printer).ascent();
    for (int i = 0; i < sheet.lines.size(); ++i) {
        QFont f = font;
        f.setBold(i == sheet.boldLine);
        p.setFont(f);
        p.drawText(QPointF(0, y), sheet.lines[i]);
        y += lineHeight;
    }
    p.end();
    // m_lastPrint holds the PDF path or the printer's name.
    m_lastPrint = target.isEmpty() ? printer.printerName() : target;
    host().ShowStatus(QStringLiteral("The setup has been printed") +
                          (target.isEmpty() ? QString() : QStringLiteral(" to ") + QDir::toNativeSeparators(target)),
                      StatusKind::Info);
    host().operationFinished();
}

}  // namespace kelvanta
