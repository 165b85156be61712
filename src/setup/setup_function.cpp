#include "setup/setup_function.h"

#include "link/link.h"
#include "link/programtransfer.h"
#include "link/variablenames.h"
#include "setup/advanced_dialog.h"
#include "setup/appinfo.h"
#include "setup/settingstransfer.h"
#include "setup/setup_window.h"
#include "setup/setupfile.h"
#include "setup/setupprintout.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>

namespace kelvanta {

namespace {
const QString SetupFilter = QStringLiteral("Setup files (*.stp);;All files (*)");
}

SetupFunction::SetupFunction(WorkFunctionHost& host, QObject* parent)
    : WorkFunctionModule(host, parent), m_form(std::make_unique<SetupForm>(settings(), host.prompter()))
{
    m_form->changed = [this] { refresh(); };
    m_form->portChosen = [this](int entry) { choosePort(entry); };
}

SetupFunction::~SetupFunction()
{
    m_form->changed = {};
    m_form->portChosen = {};
}

SetupForm& SetupFunction::form()
{
    m_form->setPrompter(host().prompter());
    return *m_form;
}

void SetupFunction::refresh()
{
    if (m_view)
        m_view->refresh();
}

void SetupFunction::enter()
{
    m_form->setPrompter(host().prompter());
    openWindow();
    load();
}

void SetupFunction::leave()
{
    if (m_window)
        m_window->close();
}

void SetupFunction::openWindow()
{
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
    m_view->showServiceButtons(m_service);
    m_window = host().mdiArea()->addSubWindow(m_view);
    m_window->setAttribute(Qt::WA_DeleteOnClose);
    m_window->setWindowTitle(QStringLiteral("Setup"));
    m_window->setWindowIcon(QIcon());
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
    SetupForm& f = form();
    f.Loading = true;
    host().frameWindow()->setEnabled(false);
    f.valvesEnabled = true;
    f.chooseList(SetupList::Orientation, 0);
    f.chooseList(SetupList::Valves, 0);
    if (f.selectBore(IniFileName()) == BoreSelectResult::RotaryIniFile) {
        QCoreApplication::exit(1);
        return;
    }
    f.chooseBritish();
    ControllerAccess* c = host().controller();
    if (c) {
        f.setPortLabels(c->portLabels(), c->currentEntry());
    }
    if (c && c->PortConnected()) {
        QPointer<SetupFunction> self(this);
        host().showTransfer(QStringLiteral("Reading the settings from the controller..."));
        c->submitFor<SettingsReplies>([](Link& link) { return readSettingsReplies(link); },
                                      [self](SettingsReplies replies) {
                                          if (!self)
                                              return;
                                          self->host().endTransfer();
                                          const auto bore = applySettingsReplies(self->form(), replies, IniFileName());
                                          if (bore == BoreSelectResult::RotaryIniFile) {
                                              QCoreApplication::exit(1);
                                              return;
                                          }
                                          self->finishLoad(true, replies.monitoring);
                                      });
        return;
    }
    GetSetupSettings(f, IniFileName(), IniFileName());
    finishLoad(false, false);
}

void SetupFunction::finishLoad(bool connected, bool monitoring)
{
    SetupForm& f = form();
    f.Loading = false;
    f.ShowSettings();
    if (!LastLoadMessage().isEmpty())
        host().ShowStatus(LastLoadMessage(), StatusKind::Info);
    f.setTick(SetupTick::AutoExec, f.settings().AutoExecute);
    ControllerAccess* c = host().controller();
    if (connected && c) {
        QPointer<SetupFunction> self(this);
        c->submitFor<std::optional<QStringList>>([](Link& link) { return ReadVariableNames(link); },
                                                 [self](std::optional<QStringList> names) {
                                                     if (names && names->size() == VariableCount)
                                                         VariableNames() = *names;
                                                     else
                                                         InitVariableNames();
                                                     if (self)
                                                         self->host().operationFinished();
                                                 });
    } else {
        InitVariableNames();
    }
    host().frameWindow()->setEnabled(true);
    m_monitoring = monitoring;
    if (m_view)
        m_view->showMonitoring(monitoring);
    Settings& s = f.settings();
    for (int j = 0; j < 7; ++j)
        s.InputNames[j] = QString::number(j + 1);
    for (int j = 0; j < 4; ++j)
        s.OutputNames[j] = QString::number(j + 1);
    refresh();
    if (!connected)
        host().operationFinished();
}

void SetupFunction::choosePort(int entry)
{
    ControllerAccess* c = host().controller();
    if (!c)
        return;
    if (entry == c->currentEntry()) {
        host().startStatusPoll();
        return;
    }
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
    c->submitFor<bool>([](Link& link) { return link.ScanPorts() && link.CheckLink(); },
                       [self](bool found) {
                           if (!self)
                               return;
                           ControllerAccess* c = self->host().controller();
                           self->m_form->setPortLabels(c->portLabels(), c->currentEntry());
                           if (found)
                               self->upload();
                           else
                               self->host().operationFinished();
                       });
}

void SetupFunction::firmware()
{
    ControllerAccess* c = host().controller();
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
    if (saveSetupFile(IniFileName()))
        host().ShowStatus(QStringLiteral("Settings have been saved as the default configuration."), StatusKind::Info);
}

void SetupFunction::fileOpen()
{
    const QString path = host().chooseOpenFile(QStringLiteral("Open Setup File"), SetupFilter, QString());
    if (path.isEmpty())
        return;
    GetSetupSettings(form(), path, IniFileName());
    refresh();
}

void SetupFunction::fileSave()
{
    if (SetupFileName().isEmpty()) {
        fileSaveAs();
        return;
    }
    if (saveSetupFile(SetupFileName()))
        host().frameWindow()->setWindowTitle(appInfo().AppTitle + QStringLiteral(" - ") + SetupFileName());
}

bool SetupFunction::fileSaveAs()
{
    const QString path =
        host().chooseSaveFile(QStringLiteral("Save Setup File As"), SetupFilter, SetupFileName(), QStringLiteral("stp"));
    if (path.isEmpty())
        return false;
    SetupFileName() = path;
    if (!saveSetupFile(path))
        return false;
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
    const Settings snapshot = m_form->settings();
    QPointer<SetupFunction> self(this);
    host().showTransfer(QStringLiteral("Downloading the settings..."));
    c->submitFor<bool>(
        [snapshot](Link& link) {
            StopProgram(link);
            const bool ok = DownloadSettings(link, snapshot);
            if (!ok)
                link.ReportCommandFailure();
            return ok;
        },
        [self](bool) {
            if (!self)
                return;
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
            if (applySettingsReplies(self->form(), replies, IniFileName()) == BoreSelectResult::RotaryIniFile) {
                QCoreApplication::exit(1);
                return;
            }
            self->m_monitoring = replies.monitoring;
            if (self->m_view)
                self->m_view->showMonitoring(replies.monitoring);
            self->refresh();
            self->host().startStatusPoll();
            self->host().operationFinished();
        });
}

void SetupFunction::onlineChanged(bool)
{
    if (ControllerAccess* c = host().controller())
        m_form->setPortLabels(c->portLabels(), c->currentEntry());
}

void SetupFunction::toolsCommand(MenuItem item)
{
    if (item == MenuItem::AdvancedSettings)
        advancedSettings();
}

void SetupFunction::advancedSettings()
{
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
    ActuatorSpecsDialog dialog(m_form->settings(), host().frameWindow());
    host().execDialog(dialog);
}

void SetupFunction::setServiceMode(bool on)
{
    m_service = on;
    if (m_view)
        m_view->showServiceButtons(on);
}

void SetupFunction::filePrint() { PrintSetup(); }

void SetupFunction::PrintSetup(const QString& pdfFile)
{
    ControllerAccess* c = host().controller();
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
    QPrinter printer(QPrinter::HighResolution);
    QString target = pdfFile;
    if (target.isEmpty() && QPrinterInfo::availablePrinters().isEmpty()) {
        QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (folder.isEmpty())
            folder = QDir::homePath();
        target = QDir(folder).filePath(QStringLiteral("Kelvanta setup.pdf"));
    }
    if (!target.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(target);
    }
    printer.setPageSize(QPageSize(QPageSize::Letter));
    printer.setDocName(QStringLiteral("Kelvanta setup"));
    QPainter p;
    // Errors end the printout quietly, as the Print command asks.
    if (!p.begin(&printer)) {
        host().operationFinished();
        return;
    }
    QFont font(QStringLiteral("Fixedsys"));
    font.setFamilies({QStringLiteral("Fixedsys"), QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Monospace")});
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSize(12);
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
    m_lastPrint = target.isEmpty() ? printer.printerName() : target;
    host().ShowStatus(QStringLiteral("The setup has been printed") +
                          (target.isEmpty() ? QString() : QStringLiteral(" to ") + QDir::toNativeSeparators(target)),
                      StatusKind::Info);
    host().operationFinished();
}

}  // namespace kelvanta
