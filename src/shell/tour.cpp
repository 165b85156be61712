/*
 * Drives the whole application through a scripted sequence of steps, writes numbered screenshots,
 * and turns failed checks into an exit code. add() queues a step (a name, an action, a readiness
 * predicate and a settle time) together with every modal window declared by expect() since the
 * previous add(). next() runs one step, polls every 50 ms until it is ready, settled and free of
 * modals, shoots it, and then schedules the following step. handleModal() runs on its own 50 ms
 * timer: it pairs each new modal window with the next expected entry, photographs it and answers
 * it. start() builds the script and launches run().
 */
#include "shell/tour.h"

#include "daq/daq_function.h"
#include "daq/daq_window.h"
#include "daq/graph_widget.h"
#include "display/display_function.h"
#include "display/display_window.h"
#include "display/faulthistory_dialog.h"
#include "editors/conditions_dialog.h"
#include "editors/feed_dialog.h"
#include "editors/lineeditors_dialog.h"
#include "editors/simple_dialog.h"
#include "editors/teach_dialog.h"
#include "editors/variables_dialog.h"
#include "link/encodings.h"
#include "link/prgnum_dialog.h"
#include "program/commandpalette_widget.h"
#include "program/linedescription.h"
#include "program/printprg_dialog.h"
#include "program/programgrid_widget.h"
#include "program/programming_function.h"
#include "preview/preview_window.h"
#include "preview/previewplot_widget.h"
#include "setup/inifile.h"
#include "setup/settings.h"
#include "setup/setup_function.h"
#include "setup/setup_window.h"
#include "shell/main_window.h"
#include "shell/statusbar_widget.h"
#include "shell/terminal_dialog.h"
#include "ui/help_window.h"
#include "ui/warning_dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <cmath>
#include <cstdio>

namespace kelvanta {

// Parented to the main window, so the tour is deleted along with it; both folders are only stored
// here.
Tour::Tour(MainWindow& window, QString outputFolder, QString examplesFolder)
    : QObject(&window), m_window(window), m_out(std::move(outputFolder)), m_examples(std::move(examplesFolder))
{
}

// Builds one picture from the main window's point of view. It starts with the window's own grab,
// then paints every other visible top-level widget at its position relative to the window's
// top-left corner. Widgets under 4 px on a side are skipped. For a non-popup of 400 x 300 logical
// pixels placed at (100, 80) from the origin, the frame is (99, 55, 402, 326). That gives one
// pixel on each side and a 25 px title strip above, plus a shadow offset by 3 px.
QImage Tour::snapshot(MainWindow& window)
{
    QImage image = window.grab().toImage();
    QPainter p(&image);
    const QPoint origin = window.geometry().topLeft();
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == &window || !w->isVisible() || w->windowType() == Qt::Desktop)
            continue;
        if (w->width() < 4 || w->height() < 4)
            continue;
        // Top-level geometries are in screen coordinates, so each widget's offset is measured from
        // the main window's own top-left corner.
        const QPoint at = w->geometry().topLeft() - origin;
        const QPixmap pm = w->grab();
        // Popups such as menus carry no title, so they get no painted frame and are drawn bare.
        const bool popup = (w->windowFlags() & Qt::Popup) == Qt::Popup;
        if (!popup) {
            // A plain frame and title strip, since the offscreen platform draws no decorations.
            const QRect frame(at.x() - 1, at.y() - 25, pm.width() / pm.devicePixelRatio() + 2,
                              pm.height() / pm.devicePixelRatio() + 26);
            p.fillRect(frame.adjusted(3, 3, 3, 3), QColor(0, 0, 0, 60));
            p.fillRect(frame, QColor(0x37, 0x47, 0x4F));
            p.setPen(Qt::white);
            QFont f = p.font();
            f.setBold(true);
            p.setFont(f);
            p.drawText(QRect(frame.x() + 8, frame.y(), frame.width() - 16, 25), Qt::AlignVCenter | Qt::AlignLeft,
                       w->windowTitle());
        }
        // The widget is drawn after its frame, so it covers the inside and only the title strip
        // and the border remain visible.
        p.drawPixmap(at, pm);
    }
    return image;
}

// A step or modal without a name takes no picture and does not advance the counter. Numbers start
// at 01 and use two digits: the third picture, of step "running", is "03-running.png". A failed
// save counts as a failure, but the tour goes on.
void Tour::shoot(const QString& name)
{
    if (name.isEmpty())
        return;
    ++m_shots;
    const QString file = QDir(m_out).filePath(QStringLiteral("%1-%2.png").arg(m_shots, 2, 10, QLatin1Char('0')).arg(name));
    if (!snapshot(m_window).save(file)) {
        ++m_failures;
        std::fprintf(stderr, "tour: could not write %s\n", qPrintable(file));
    }
}

// Declares one modal window that the step of the next add() is expected to open; the act receives
// that window. Windows are matched in the order they appear, not by their type.
void Tour::expect(QString name, std::function<void(QWidget*)> act) { m_expected.append({std::move(name), std::move(act)}); }

// The step takes a copy of every window expected so far, and the list is then cleared. Each
// expect() therefore belongs to the first add() that follows it.
void Tour::add(QString name, std::function<void()> action, std::function<bool()> ready, int settleMs)
{
    m_steps.append({std::move(name), std::move(action), std::move(ready), settleMs, m_expected});
    m_expected.clear();
}

namespace {
// Declared ahead because handleModal falls back to it.
void dismiss(QWidget* w);
}

// Called every 50 ms by the timer that run() starts. m_handled remembers each modal window, so a
// window that is still open on later ticks is handled only once.
void Tour::handleModal()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible() || m_handled.contains(modal))
        return;
    m_handled.append(modal);
    Modal m;
    if (!m_modals.isEmpty()) {
        // Expected entries are consumed in order, whatever the type of the window that appeared;
        // every act checks the type itself with qobject_cast.
        m = m_modals.takeFirst();
    } else {
        // A window the script did not expect: keep its picture and answer it as Esc would.
        std::fprintf(stderr, "tour: unexpected window \"%s\"\n", qPrintable(modal->windowTitle()));
        m.name = QStringLiteral("unexpected");
        m.act = dismiss;
    }
    // The window may close itself before the timer fires; the QPointer turns that case into a null
    // check.
    QPointer<QWidget> guard(modal);
    // The 250 ms delay lets the window finish showing before its picture is taken and it is
    // answered.
    QTimer::singleShot(250, this, [this, guard, m] {
        if (!guard)
            return;
        shoot(m.name);
        if (m.act)
            m.act(guard);
        // A window the script's action did not close (it was not the one expected) is
        // answered as Esc would, so the tour never hangs.
        QTimer::singleShot(8000, this, [guard] {
            if (guard && guard->isVisible())
                dismiss(guard);
        });
    });
}

// Takes the first *.prg file by name: of a.prg and b.prg it returns the path of a.prg. It returns
// an empty string when the folder holds none.
QString Tour::examplePath() const
{
    const QDir dir(m_examples);
    const QStringList files = dir.entryList({QStringLiteral("*.prg")}, QDir::Files, QDir::Name);
    return files.isEmpty() ? QString() : dir.filePath(files.constFirst());
}

namespace {

// Answers a window the way Esc would.
void dismiss(QWidget* w)
{
    // A message box clicks its Escape button when it has one and is rejected otherwise. Any other
    // dialog is rejected, and a plain widget is closed.
    if (auto* box = qobject_cast<QMessageBox*>(w)) {
        if (box->escapeButton())
            box->escapeButton()->click();
        else
            box->reject();
    } else if (auto* d = qobject_cast<QDialog*>(w)) {
        d->reject();
    } else {
        w->close();
    }
}

// Button texts are compared with every '&' removed, so "&Yes" matches "Yes". Only the first
// matching button is clicked, and nothing happens when none matches.
void clickButtonWithText(QWidget* w, const QString& text)
{
    for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) {
        QString t = b->text();
        t.remove(QLatin1Char('&'));
        if (t == text) {
            b->click();
            return;
        }
    }
}

}  // namespace

// Builds the whole step list and then runs it. After the shared "start" step, the Rotary edition
// gets its own shorter script and returns early.
void Tour::start(std::function<void(int)> finished)
{
    m_finished = std::move(finished);
    QDir().mkpath(m_out);
    // Pictures of an earlier tour would mix with this one's.
    const QDir out(m_out);
    // The pattern matches only names of the form shoot() writes. The unnumbered files
    // (preview.png, the PDFs, the saved setup and data files) are removed by their own steps
    // instead.
    for (const QString& old : out.entryList({QStringLiteral("[0-9][0-9]-*.png")}, QDir::Files))
        QFile::remove(out.filePath(old));
    MainWindow& w = m_window;
    // A step that launches a controller operation sets m_busyOp before it calls it. operationEnded
    // clears the flag, and idle() waits for that and for any controller to stop being busy.
    connect(&w, &MainWindow::operationEnded, this, [this] { m_busyOp = false; });
    auto idle = [&w, this] { return !m_busyOp && (!w.controller() || !w.controller()->busy()); };

    // The first step does nothing; it waits for idle and then 1.5 s, so start-up work settles
    // before the first picture.
    add(QStringLiteral("start"), [] {}, idle, 1500);
    if (settings().edition == Edition::Rotary) {
        addRotarySteps(idle);
        run();
        return;
    }
    add(QStringLiteral("programming"), [&w] { w.btnFunction_Click(2); }, {}, 400);
    // The menu is popped up just below its title in the menu bar for the picture, and the nameless
    // step that follows hides it without taking one.
    add(QStringLiteral("tools-menu"), [&w] {
        const QRect r = w.menuBar()->actionGeometry(w.toolsMenu()->menuAction());
        w.toolsMenu()->popup(w.menuBar()->mapToGlobal(r.bottomLeft()));
    });
    add(QString(), [&w] { w.toolsMenu()->hide(); }, {}, 100);
    add(QStringLiteral("open-example"), [this, &w] {
        const QString path = examplePath();
        if (path.isEmpty()) {
            std::fprintf(stderr, "tour: no example program in %s\n", qPrintable(m_examples));
            ++m_failures;
            return;
        }
        // The empty window the Programming function opened is not needed for the example.
        for (ProgramWindow* empty : w.programming().programWindows())
            if (empty->doc().BlankPrg)
                w.programming().subWindowOf(empty)->close();
        // The example is opened maximized, and a row is selected so the menu and syntax pictures
        // show a selection.
        if (ProgramWindow* pw = w.programming().openProgramFile(path)) {
            if (QMdiSubWindow* s = w.programming().subWindowOf(pw))
                s->showMaximized();
            pw->SelectRow(2);
        }
    });
    add(QStringLiteral("edit-menu"), [&w] {
        ProgramWindow* pw = w.programming().ActiveProgramWindow();
        if (!pw)
            return;
        QMenu* menu = w.editMenu();
        // Popped over the program grid, at a fixed point in its viewport, so the picture shows the
        // menu over the lines.
        const QPoint at = pw->grid()->viewport()->mapToGlobal(QPoint(260, 120));
        menu->popup(at);
    });
    add(QString(), [&w] { w.editMenu()->hide(); }, {}, 100);
    add(QStringLiteral("check-syntax"), [&w] {
        if (ProgramWindow* pw = w.programming().ActiveProgramWindow()) {
            if (QMdiSubWindow* s = w.programming().subWindowOf(pw)) {
                s->showNormal();
                const QRect area = w.mdiArea()->viewport()->rect();
                // Restored from maximized and sized to 60 % of the work area's width; of 1000 px,
                // that is 600.
                s->setGeometry(0, 0, area.width() * 60 / 100, area.height());
            }
        }
        w.programming().checkSyntax();
    });
    // The source-code window opened by the next step is closed through its Close button.
    expect(QStringLiteral("source-code"), [](QWidget* d) { clickButtonWithText(d, QStringLiteral("Close")); });
    add(QString(), [&w] { w.programming().viewSourceCode(); });
    // The preview: the example on the simulated controller in virtual time, with the input
    // script kept beside it (parts from 0.5 s on, none after 12 s: the run ends waiting).
    add(QString(), [this, &w] {
        w.programming().toolsCommand(MenuItem::Preview);
        // Looked up only among the main window's direct children, by the object name
        // PreviewWindow.
        auto* preview = w.findChild<PreviewWindow*>(QStringLiteral("PreviewWindow"), Qt::FindDirectChildrenOnly);
        check(preview != nullptr, "Tools, Preview opened the preview window");
        if (!preview)
            return;
        preview->resize(1180, 760);
        check(preview->scriptText().contains(QLatin1String("close input 1")), "the script beside the example was read");
        check(preview->runPreview(), "the preview ran");
        check(!preview->result().findings.isEmpty(), "the preview lists its findings");
        preview->plot()->setSelectedRow(12);
        QCoreApplication::processEvents();
        // Saved under a fixed name outside the numbered series, so the cleanup in start() leaves
        // it alone; a failed save counts as a failure.
        if (!preview->grab().save(QDir(m_out).filePath(QStringLiteral("preview.png"))))
            ++m_failures;
        preview->close();
    }, {}, 300);
    // Download and run each ask for a location, and option 3 is chosen both times; later checks
    // expect program 3.
    expect(QStringLiteral("download-location"), [](QWidget* d) {
        if (auto* prg = qobject_cast<PrgNumDialog*>(d)) {
            prg->option(3)->click();
            prg->okButton()->click();
        }
    });
    // m_busyOp is set before the call, so idle() stays false until operationEnded reports the end
    // of the download.
    add(QStringLiteral("downloaded"), [this, &w] {
        m_busyOp = true;
        w.download();
    }, idle, 600);
    expect(QStringLiteral("run-location"), [](QWidget* d) {
        if (auto* prg = qobject_cast<PrgNumDialog*>(d)) {
            prg->option(3)->click();
            prg->okButton()->click();
        }
    });
    add(QStringLiteral("running"), [this, &w] {
        // This check reads the message that the download step left in the status strip, so the two
        // steps must stay in this order.
        check(w.statusStrip()->messageText().startsWith(QLatin1String("Program has been successfully downloaded")),
              "the download reported success");
        m_busyOp = true;
        w.run();
    }, idle, 1200);
    add(QStringLiteral("status-poll"), [this, &w] {
        check(w.statusStrip()->linkText() == QLatin1String("ONLINE"), "the simulated controller is online");
        check(w.statusStrip()->messageText() == QLatin1String("Program 3 is running."), "the run is reported at once");
        check(w.statusStrip()->runText().trimmed() == QLatin1String("Executing"), "the program runs");
        w.pollNow();
    }, idle, 1500);
    add(QString(), [&w] { w.stop(); }, {}, 600);
    // The upload may show a different window first; anything that is not the location dialog is
    // answered as Esc would.
    expect(QStringLiteral("upload-location"), [](QWidget* d) {
        if (auto* prg = qobject_cast<PrgNumDialog*>(d)) {
            prg->option(3)->click();
            prg->okButton()->click();
        } else {
            dismiss(d);
        }
    });
    add(QStringLiteral("uploaded"), [this, &w] {
        m_busyOp = true;
        w.upload();
    }, idle, 800);
    add(QString(), [this, &w] {
        ProgramWindow* up = w.programming().ActiveProgramWindow();
        check(up && up->caption() == QLatin1String("Uploaded Program #3") && up->doc().lastUsedRow() >= 10,
              "the program came back from location 3");
        // Back to the example for printing.
        for (ProgramWindow* pw : w.programming().programWindows())
            if (pw != up && w.programming().subWindowOf(pw))
                w.mdiArea()->setActiveSubWindow(w.programming().subWindowOf(pw));
        // The uploaded copy is hidden, not closed. It drops out of the numbered Window menu list
        // but stays open.
        if (up)
            w.programming().subWindowOf(up)->hide();
    }, {}, 100);
    expect(QStringLiteral("print-dialog"), [](QWidget* d) {
        if (auto* pp = qobject_cast<PrintPrgDialog*>(d)) {
            pp->chooseForm(ListingForm::AsDisplayed);
            pp->pressOk();
        }
    });
    // The shared printer is pointed at listing.pdf in the output folder, so printing writes a file
    // instead of using a device. A later step checks that file's size.
    add(QString(), [this, &w] {
        QFile::remove(QDir(m_out).filePath(QStringLiteral("listing.pdf")));
        sharedPrinter().setOutputFormat(QPrinter::PdfFormat);
        sharedPrinter().setOutputFileName(QDir(m_out).filePath(QStringLiteral("listing.pdf")));
        w.filePrint();
    });
    // ---- Command editors: a program written through the real editors, undo and redo, the
    // Variables window and Teach on the simulated controller.
    expect(QString(), [this](QWidget* d) {
        auto* f = qobject_cast<FeedDialog*>(d);
        check(f != nullptr, "the palette's Move & Output opens the move editor");
        if (!f)
            return;
        f->row(3)->field()->setValue(4.5);
        f->tabs()->setCurrentIndex(1);  // High and output 1 are chosen on the way
        f->row(4)->field()->setValue(4.5);
        shoot(QStringLiteral("editor-move-output"));
        f->pressOK();
    });
    // fileNew() gives a blank program, so the palette command lands as its first line.
    add(QString(), [&w] {
        w.fileNew();
        w.programming().paletteClick(QStringLiteral("move&output"));
    });
    expect(QString(), [this](QWidget* d) {
        auto* wi = qobject_cast<WaitInDialog*>(d);
        check(wi != nullptr, "Wait Input opens the input condition editor");
        if (!wi)
            return;
        ConditionTabs* t = wi->conditionTabs();
        t->setCurrentIndex(1);
        t->codeOption(QStringLiteral("A"))->click();
        t->tick(1)->setChecked(true);
        t->tick(3)->setChecked(true);
        shoot(QStringLiteral("editor-wait-input"));
        wi->pressOK();
    });
    add(QString(), [&w] { w.programming().paletteClick(QStringLiteral("input")); });
    expect(QString(), [this](QWidget* d) {
        auto* j = qobject_cast<IfGotoDialog*>(d);
        check(j != nullptr, "Go To opens the jump editor");
        if (!j)
            return;
        j->conditional()->setChecked(true);
        j->conditionTabs()->setCurrentIndex(2);
        j->varList1()->setCurrentItem(j->varList1()->topLevelItem(0));
        j->varList2()->setCurrentItem(j->varList2()->topLevelItem(1));
        j->operators()->setCurrentRow(3);
        j->lineField()->setValue(1);
        shoot(QStringLiteral("editor-comparison"));
        j->pressOK();
    });
    add(QString(), [&w] { w.programming().paletteClick(QStringLiteral("if_goto")); });
    expect(QString(), [this](QWidget* d) {
        auto* m = qobject_cast<PrmptRdDialog*>(d);
        check(m != nullptr, "Prompt opens the message editor");
        if (!m)
            return;
        m->messageBox()->setPlainText(QStringLiteral("Load the next part"));
        shoot(QStringLiteral("editor-message"));
        // Asking for a value shows the variable list: the window grows to hold it.
        m->promptBox()->setChecked(true);
        m->variableList()->setCurrentItem(m->variableList()->topLevelItem(12));
        QApplication::processEvents();
        shoot(QStringLiteral("editor-prompt"));
        m->pressOK();
    });
    add(QString(), [&w] { w.programming().paletteClick(QStringLiteral("PandR")); });
    // Checks the four lines written by the editors above. Lines is indexed from 1, so Lines[3] is
    // the third line, the jump.
    add(QStringLiteral("program-written"), [this, &w] {
        ProgramWindow* pw = w.programming().ActiveProgramWindow();
        check(pw && pw->doc().lastUsedRow() == 4 && pw->doc().Lines[3].condition.size() == 16,
              "four lines were written through the editors");
    });
    // Undo and Redo go through editCommand, the same path the menu and toolbar items use.
    add(QStringLiteral("undone"), [this, &w] {
        if (ProgramWindow* pw = w.programming().ActiveProgramWindow()) {
            w.editCommand(MenuItem::Undo);
            check(pw->doc().lastUsedRow() == 3, "Undo took the message back");
        }
    });
    add(QStringLiteral("redone"), [this, &w] {
        if (ProgramWindow* pw = w.programming().ActiveProgramWindow()) {
            w.editCommand(MenuItem::Redo);
            check(pw->doc().lastUsedRow() == 4 && pw->doc().Lines[4].command == QLatin1String("MG"),
                  "Redo brought the message back");
        }
    });
    // Here readiness is only !m_busyOp. It is cleared when the Variables dialog emits finished_io,
    // or at once when no dialog was found.
    add(QStringLiteral("variables"), [this, &w] {
        m_busyOp = true;
        showVariablesWindow(w);
        if (auto* v = w.findChild<ChngeVarDialog*>())
            connect(v, &ChngeVarDialog::finished_io, this, [this] { m_busyOp = false; });
        else
            m_busyOp = false;
    }, [this] { return !m_busyOp; }, 600);
    add(QString(), [this, &w] {
        auto* v = w.findChild<ChngeVarDialog*>();
        // The dialog is rejected after the check, so it is closed without applying anything.
        check(v && !v->grid()->item(0, 2)->text().isEmpty(), "the variables were read from the controller");
        if (v)
            v->reject();
    }, {}, 200);
    // This step expects two windows: first the move editor, then the Teach window opened from
    // inside it. They are matched in that order.
    expect(QString(), [this](QWidget* d) {
        auto* f = qobject_cast<FeedDialog*>(d);
        if (!f)
            return;
        f->teachButton()->click();  // the Teach window runs here, modally
        // The Teach window runs modally inside click(), so this check runs only after it has
        // closed.
        check(f->row(3)->field()->value() != 0, "Teach handed a position to the move editor");
        shoot(QStringLiteral("editor-taught"));
        f->pressOK();
    });
    expect(QString(), [this](QWidget* d) {
        auto* t = qobject_cast<TeachDialog*>(d);
        if (!t)
            return;
        // Hold "Move Forward" for a moment, let go, and take the position shown.
        HoldButton* b = t->forwardButton();
        const QPointF at(b->width() / 2.0, b->height() / 2.0);
        // A synthetic press sent straight to the button's centre. The release is sent 900 ms later
        // from a timer, because the nested Teach loop has to keep running in between.
        QMouseEvent press(QEvent::MouseButtonPress, at, b->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(b, &press);
        QPointer<TeachDialog> guard(t);
        QTimer::singleShot(900, t, [this, guard, b, at] {
            if (!guard)
                return;
            QMouseEvent release(QEvent::MouseButtonRelease, at, b->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                                Qt::NoModifier);
            QApplication::sendEvent(b, &release);
            // The picture is taken 1200 ms after the release, once the position shown has settled.
            // The OK click then hands the value back to the move editor.
            QTimer::singleShot(1200, guard.data(), [this, guard] {
                shoot(QStringLiteral("teach"));
                check(guard->positionText().toDouble() > 0, "the carrier moved forward while the button was held");
                guard->okButton()->click();
            });
        });
    });
    add(QString(), [&w] { w.programming().paletteClick(QStringLiteral("move")); }, {}, 400);
    // ---- end of the command editors
    expect(QString(), [this](QWidget* d) {
        auto* t = qobject_cast<TerminalDialog*>(d);
        if (!t)
            return;
        t->commandBox()->setText(QStringLiteral("dz"));
        // The sends are 1200 ms apart because send() drops a call while an exchange is pending. A
        // slower reply would lose the second command.
        t->send();
        // Each timer uses the dialog as its context, so the timer is cancelled if the dialog is
        // destroyed first.
        QTimer::singleShot(1200, t, [this, t] {
            t->commandBox()->setText(QStringLiteral("dR"));
            t->send();
            QTimer::singleShot(1200, t, [this, t] {
                shoot(QStringLiteral("terminal"));
                t->accept();
            });
        });
    });
    add(QString(), [this, &w] {
        // The listing printed earlier is checked only now, well after the print step.
        check(QFileInfo(QDir(m_out).filePath(QStringLiteral("listing.pdf"))).size() > 0, "the listing was printed");
        w.terminalWindow();
    });
    // ---- Actuator setup: units, a setup file, the settings to the controller and back, the
    // setup sheet.
    add(QStringLiteral("setup-window"), [&w] { w.btnFunction_Click(1); }, idle, 800);
    add(QStringLiteral("setup-metric"), [this, &w] {
        auto& setup = static_cast<SetupFunction&>(w.function(WorkFunction::Setup));
        if (setup.window())
            setup.window()->button(QStringLiteral("&Metric"))->click();
        check(settings().DistanceUnit.name == QLatin1String("mm"), "the Setup window shows millimetres");
    });
    add(QStringLiteral("setup-saved"), [this, &w] {
        const QString file = QDir(m_out).filePath(QStringLiteral("tour.stp"));
        QFile::remove(file);
        // The override returns a fixed file, so no file dialog opens. Resetting it right after
        // limits the override to this one save.
        w.saveDialog = [file](const QString&, const QString&, const QString&) { return file; };
        w.fileSaveAs();
        w.saveDialog = {};
        check(ReadIniValue(QStringLiteral("Setup"), QStringLiteral("Distance Unit2"), file) == QLatin1String("mm"),
              "the setup file holds the millimetres");
    });
    // The question shown before the settings download is answered Yes.
    expect(QStringLiteral("setup-eeprom-question"), [](QWidget* d) {
        if (auto* box = qobject_cast<QMessageBox*>(d))
            clickButtonWithText(box, QStringLiteral("Yes"));
    });
    add(QStringLiteral("setup-downloaded"), [this, &w] {
        m_busyOp = true;
        w.download();
    }, idle, 800);
    add(QStringLiteral("setup-uploaded"), [this, &w] {
        check(w.statusStrip()->messageText().contains(QLatin1String("downloaded")), "the settings were downloaded");
        m_busyOp = true;
        w.upload();
    }, idle, 800);
    add(QString(), [this, &w] {
        check(w.statusStrip()->messageText() == QLatin1String("Settings have been uploaded successfully from the controller."),
              "the settings came back from the controller");
        auto& setup = static_cast<SetupFunction&>(w.function(WorkFunction::Setup));
        const QString pdf = QDir(m_out).filePath(QStringLiteral("setup.pdf"));
        QFile::remove(pdf);
        setup.PrintSetup(pdf);
    }, idle, 600);
    add(QStringLiteral("setup-printed"), [this, &w] {
        check(QFileInfo(QDir(m_out).filePath(QStringLiteral("setup.pdf"))).size() > 0, "the setup sheet was printed");
        // Back to inches: the steps that follow type positions in inches.
        auto& setup = static_cast<SetupFunction&>(w.function(WorkFunction::Setup));
        if (setup.window())
            setup.window()->button(QStringLiteral("&British"))->click();
        w.btnFunction_Click(2);
    });
    // ---- Display & Diagnostics: live monitoring, a jog, a move with the strip chart, and a
    // fault with its history.
    {
        // The Display window is fetched again each time, because it does not exist yet when the
        // script is built.
        auto display = [&w]() -> DisplayWindow* {
            return static_cast<DisplayFunction&>(w.function(WorkFunction::Display)).window();
        };
        // Sends a press or a release to the button's centre, which is how jogging with a held
        // button is driven.
        auto press = [](QWidget* button, bool down) {
            const QPointF at(button->width() / 2.0, button->height() / 2.0);
            QMouseEvent e(down ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, at, button->mapToGlobal(at),
                          Qt::LeftButton, down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(button, &e);
        };
        auto continueWarning = [](QWidget* d) { clickButtonWithText(d, QStringLiteral("Continue >")); };
        // Ready once monitoring is on and MonitorTick has passed 3, so the picture shows live
        // values.
        add(QStringLiteral("display-monitoring"), [&w] { w.btnFunction_Click(3); },
            [display] { return display() && display()->monitoring() && display()->MonitorTick > 3; }, 1500);
        add(QStringLiteral("display-jogging"), [display, press] {
            if (display())
                press(display()->forwardButton(), true);
        }, {}, 700);
        add(QString(), [this, display, press] {
            DisplayWindow* d = display();
            if (!d)
                return;
            check(d->jogging(), "the carrier jogs while the button is held");
            press(d->forwardButton(), false);
            check(!d->jogging(), "the jog stops on release");
        }, {}, 600);
        expect(QStringLiteral("display-move-warning"), continueWarning);
        add(QStringLiteral("display-chart"), [display] {
            if (DisplayWindow* d = display()) {
                d->commandedBox()->setText(QStringLiteral("3"));
                d->move();
            }
        }, [display] { return display() && std::abs(display()->actualBox()->text().toDouble() - 3.0) < 0.02; }, 2500);
        // Beyond the end of the stroke: Move refuses the target and names the span allowed.
        expect(QString(), continueWarning);
        expect(QStringLiteral("display-target-refused"), [](QWidget* d) { clickButtonWithText(d, QStringLiteral("OK")); });
        add(QString(), [display] {
            if (DisplayWindow* d = display()) {
                d->commandedBox()->setText(QStringLiteral("11"));
                d->move();
            }
        }, {}, 300);
        // Sent by hand from the terminal, the same target makes the controller give up with a
        // fault, and the status bar says which.
        add(QStringLiteral("display-error-reason"), [&w] {
            ControllerAccess* c = w.controller();
            if (!c)
                return;
            // The position command is built from "P" and the hex count for 11 distance units. Each
            // further command is sent from the reply callback of the one before, so only one
            // exchange is ever in flight.
            const QString target = QStringLiteral("P") + GetHex(settings().distanceToCounts(11.0));
            c->terminalExchange(target, [c](const QString&) {
                c->terminalExchange(QStringLiteral("s"),
                                    [c](const QString&) { c->terminalExchange(QStringLiteral("g"), {}); });
            });
        }, [&w] { return w.statusStrip()->messageText().startsWith(QLatin1String("Error: 0")); }, 800);
        expect(QStringLiteral("fault-history"), [](QWidget* d) {
            if (auto* history = qobject_cast<FaultHistoryDialog*>(d))
                history->okButton()->click();
        });
        add(QString(), [this, &w, display] {
            check(w.statusStrip()->messageText().startsWith(QLatin1String("Error: 0")),
                  "the status bar names the controller's fault");
            if (display())
                display()->showFaultHistory();
        }, {}, 800);
        // A reset clears the error; the position is then unknown until the carrier is homed.
        expect(QString(), [](QWidget* d) { clickButtonWithText(d, QStringLiteral("Yes")); });
        add(QStringLiteral("display-position-unknown"), [display] {
            if (display())
                display()->controllerReset();
        }, [idle, display] { return idle() && display() && display()->positionUnknown(); }, 800);
        // Known again once the homing run has ended in position, not when it starts.
        add(QString(), [display] {
            if (display())
                display()->home(0);
        }, [idle, display] { return idle() && display() && !display()->positionUnknown(); }, 2500);
        // A small screen: the window at 1024 x 600 keeps the chart and the jog hint readable.
        auto normalSize = std::make_shared<QSize>();
        add(QStringLiteral("display-1024x600"), [&w, normalSize] {
            *normalSize = w.size();
            w.showNormal();
            w.resize(1024, 600);
        }, {}, 800);
        add(QString(), [&w, normalSize] { w.resize(*normalSize); }, {}, 300);
    }
    // Data acquisition: a recorded move on the simulated controller, its graph, a zoom, the
    // data file saved and reopened, and the graph printed into a PDF.
    {
        auto* daq = static_cast<DataFunction*>(&w.function(WorkFunction::Data));
        const QString daqFile = QDir(m_out).filePath(QStringLiteral("recording.daq"));
        const QString daqPdf = QDir(m_out).filePath(QStringLiteral("recording.pdf"));
        // Waits until the capture has ended as well as for the usual idle conditions.
        auto daqIdle = [daq, idle] { return !daq->capturing() && idle(); };
        add(QStringLiteral("daq"), [daq, &w] {
            w.btnFunction_Click(4);
            if (DaqWindow* v = daq->window()) {
                v->positionField()->setText(QStringLiteral("3"));  // the Display steps left the carrier home, at 0.
                v->speedField()->setText(QStringLiteral("10"));
                v->setRateExponent(3);
            }
        }, {}, 400);
        expect(QStringLiteral("daq-warning"), [](QWidget* d) {
            if (auto* warning = qobject_cast<WarningDialog*>(d))
                warning->continueButton()->click();
            else
                dismiss(d);
        });
        // These entries take a picture only; if the window is still open 8 s after the capture
        // started, it is answered as Esc would.
        expect(QStringLiteral("daq-standby"), {});
        expect(QStringLiteral("daq-progress"), {});
        add(QStringLiteral("daq-recorded"), [this, daq] {
            m_busyOp = true;
            daq->startCapture();
        }, daqIdle, 600);
        add(QStringLiteral("daq-zoomed"), [this, daq] {
            check(daq->hasTable() && daq->capture().samples.size() > 40, "the move was recorded");
            check(daq->window() && daq->window()->graph()->hasPlot(), "the recording is plotted");
            if (!daq->window() || !daq->window()->graph()->hasPlot())
                return;
            GraphWidget* graph = daq->window()->graph();
            const qsizetype n = daq->capture().samples.size();
            // Zooms to the span from one fifth to one half of the samples; with 200 samples, that
            // is 40 to 100.
            graph->zoomTo(n / 5, n / 2);
            const daq::PlotModel& m = graph->model();
            // The readout is placed 40 % of the way across the current plot span.
            daq->window()->setReadout(graph->readoutAt(QPointF((m.Xleft + m.Xspan * 0.4) / 15.0, 10)));
        }, {}, 300);
        add(QStringLiteral("daq-as-recorded"), [this, daq] {
            // The samples as recorded, then smoothed again (the default look).
            daq->window()->graph()->resetZoom();
            daq->setSmoothing(false);
            GraphWidget* graph = daq->window()->graph();
            const daq::PlotModel& m = graph->model();
            daq->window()->setReadout(graph->readoutAt(QPointF((m.Xleft + m.Xspan * 0.3) / 15.0, 10)));
            check(!daq->smoothing(), "the Smoothing toggle shows the samples as recorded");
        }, {}, 300);
        add(QStringLiteral("daq-smoothed"), [daq] {
            daq->setSmoothing(true);
            GraphWidget* graph = daq->window()->graph();
            const daq::PlotModel& m = graph->model();
            daq->window()->setReadout(graph->readoutAt(QPointF((m.Xleft + m.Xspan * 0.3) / 15.0, 10)));
        }, {}, 300);
        add(QStringLiteral("daq-saved"), [&w, daqFile] {
            QFile::remove(daqFile);
            // As for the setup file, the override saves straight to a fixed path and is cleared
            // right after.
            w.saveDialog = [daqFile](const QString&, const QString&, const QString&) { return daqFile; };
            w.fileSave();
            w.saveDialog = {};
        }, {}, 300);
        add(QString(), [&w] { w.fileNew(); }, {}, 100);
        add(QStringLiteral("daq-reopened"), [this, daq, &w, daqFile] {
            check(QFileInfo(daqFile).size() > 100, "the data file was saved");
            // The open dialog is overridden the same way, so fileOpen() loads the file just saved.
            w.openDialog = [daqFile](const QString&, const QString&, const QString&) { return daqFile; };
            w.fileOpen();
            w.openDialog = {};
            check(daq->hasTable() && daq->fileName() == daqFile, "the data file was reopened");
        }, {}, 300);
        add(QStringLiteral("daq-compared"), [this, daq, daqFile] {
            check(daq->compareWith(daqFile), "a data file is drawn over the recording");
        }, {}, 300);
        add(QString(), [daq] { daq->compareWith(QString()); }, {}, 100);
        add(QString(), [&w, daqPdf] {
            QFile::remove(daqPdf);
            sharedPrinter().setOutputFormat(QPrinter::PdfFormat);
            sharedPrinter().setOutputFileName(daqPdf);
            w.filePrint();
        }, idle, 300);
        add(QString(), [this, daqPdf, &w] {
            check(QFileInfo(daqPdf).size() > 1000, "the graph was printed into a PDF");
            w.btnFunction_Click(2);
        }, {}, 200);
    }
    // The manual: F1 opens the page of the work function in front, in a window of its own.
    add(QString(), [this, &w] {
        w.contextHelp();
        HelpWindow* help = HelpWindow::shared();
        // F1's page must match the page of the active function's tag; the Getting Started page is
        // then saved as an unnumbered picture.
        check(help && help->currentPage() == HelpWindow::pageForFunction(workFunctionInfo(w.activeFunction()).tag),
              "F1 opened the page of the work function in front");
        if (help) {
            help->resize(940, 640);
            help->showPage(QStringLiteral("getting-started.md"));
            if (!help->grab().save(QDir(m_out).filePath(QStringLiteral("help-getting-started.png"))))
                ++m_failures;
            help->close();
        }
    });
    // Closing with an unsaved program asks about it first; Cancel keeps the tool running.
    expect(QStringLiteral("exit-check"), [](QWidget* d) {
        if (auto* box = qobject_cast<QMessageBox*>(d))
            clickButtonWithText(box, QStringLiteral("Cancel"));
    });
    // Closing with unsaved programs asks first; Cancel keeps the window open, so the tour can
    // reach its end.
    add(QStringLiteral("exit-cancelled"), [&w] { w.close(); });
    run();
}

// The modal watcher runs on a 50 ms timer for the rest of the tour. The first step is queued on
// the event loop, so start() returns before any step runs.
void Tour::run()
{
    auto* modalTimer = new QTimer(this);
    connect(modalTimer, &QTimer::timeout, this, &Tour::handleModal);
    modalTimer->start(50);
    QTimer::singleShot(0, this, &Tour::next);
}

// The Rotary script: the unit buttons, a 90-degree move written through the editor, the shaft
// moved on the Display window, and a recording of that move.
void Tour::addRotarySteps(const std::function<bool()>& idle)
{
    MainWindow& w = m_window;
    // Clicks a Setup window button by its caption; nothing happens when the window does not exist.
    auto setupButton = [&w](const char* caption) {
        auto& setup = static_cast<SetupFunction&>(w.function(WorkFunction::Setup));
        if (setup.window())
            setup.window()->button(QLatin1String(caption))->click();
    };
    add(QString(), [&w] { w.btnFunction_Click(2); }, {}, 200);
    add(QStringLiteral("rotary-setup-degrees"), [this, &w, setupButton] {
        w.btnFunction_Click(1);
        setupButton("&Degrees");
        check(settings().DistanceUnit.name == QLatin1String("deg"), "the Setup window shows degrees");
    }, idle, 800);
    add(QStringLiteral("rotary-setup-radians"), [this, setupButton] {
        setupButton("&Radians");
        check(settings().DistanceUnit.name == QLatin1String("rad"), "the Setup window shows radians");
    }, {}, 400);
    add(QString(), [setupButton] { setupButton("&Degrees"); }, {}, 200);

    // A program with a move of 90 degrees, written through the move editor.
    expect(QStringLiteral("rotary-editor-move"), [this](QWidget* d) {
        auto* f = qobject_cast<FeedDialog*>(d);
        check(f != nullptr, "the palette's Move opens the move editor");
        if (!f)
            return;
        f->row(3)->field()->setValue(90);
        f->pressOK();
    });
    add(QString(), [&w] {
        w.btnFunction_Click(2);
        w.fileNew();
        w.programming().paletteClick(QStringLiteral("move"));
    }, {}, 400);
    add(QStringLiteral("rotary-program"), [this, &w] {
        ProgramWindow* pw = w.programming().ActiveProgramWindow();
        // An empty ProgramLine stands in when no window is active, so the checks fail rather than
        // touch a missing document.
        const ProgramLine line = pw ? pw->doc().Lines[1] : ProgramLine{};
        check(line.command == QLatin1String("FP") && qAbs(settings().distanceToCounts(line.Data.toDouble()) - 1024) < 0.01,
              "the move of 90 degrees is stored as 1024 counts");
        check(GetLineDescription(line, settings()).contains(QLatin1String(" 90.0 deg ")),
              "the line reads 90.0 deg");
    }, {}, 400);

    // Display & Diagnostics: the shaft to 0, then to 90 degrees.
    auto display = [&w]() -> DisplayWindow* {
        return static_cast<DisplayFunction&>(w.function(WorkFunction::Display)).window();
    };
    auto continueWarning = [](QWidget* d) { clickButtonWithText(d, QStringLiteral("Continue >")); };
    // Builds a readiness predicate that holds once the actual position is within 0.2 degrees of
    // the target.
    auto shaftAt = [display](double degrees) {
        return [display, degrees] {
            return display() && std::abs(display()->actualBox()->text().toDouble() - degrees) < 0.2;
        };
    };
    add(QString(), [&w] { w.btnFunction_Click(3); },
        [display] { return display() && display()->monitoring() && display()->MonitorTick > 3; }, 800);
    expect(QString(), continueWarning);
    add(QString(), [display] {
        if (DisplayWindow* d = display()) {
            d->commandedBox()->setText(QStringLiteral("0"));
            d->move();
        }
    }, shaftAt(0), 800);
    expect(QStringLiteral("rotary-display-warning"), continueWarning);
    add(QStringLiteral("rotary-display-90"), [display] {
        if (DisplayWindow* d = display()) {
            d->commandedBox()->setText(QStringLiteral("90"));
            d->move();
        }
    }, shaftAt(90), 2500);
    expect(QString(), continueWarning);
    add(QString(), [this, display] {
        check(display() && std::abs(display()->actualBox()->text().toDouble() - 90) < 0.2, "the shaft stands at 90 deg");
        if (DisplayWindow* d = display()) {
            d->commandedBox()->setText(QStringLiteral("0"));
            d->move();
        }
    }, shaftAt(0), 800);

    // A recording of the move to 90 degrees.
    auto* daq = static_cast<DataFunction*>(&w.function(WorkFunction::Data));
    add(QString(), [daq, &w] {
        w.btnFunction_Click(4);
        if (DaqWindow* v = daq->window()) {
            v->positionField()->setText(QStringLiteral("90"));
            v->speedField()->setText(QStringLiteral("180"));
            v->setRateExponent(3);
        }
    }, {}, 400);
    expect(QString(), [](QWidget* d) {
        if (auto* warning = qobject_cast<WarningDialog*>(d))
            warning->continueButton()->click();
        else
            dismiss(d);
    });
    // The standby and progress windows of the capture are only photographed, as in the linear
    // script.
    expect(QString(), {});
    expect(QString(), {});
    add(QStringLiteral("rotary-daq-recorded"), [this, daq] {
        m_busyOp = true;
        daq->startCapture();
    }, [daq, idle] { return !daq->capturing() && idle(); }, 600);
    add(QString(), [this, daq] {
        check(daq->hasTable() && daq->window() && daq->window()->graph()->hasPlot(), "the quarter turn was recorded");
        const daq::PlotModel& m = daq->window()->graph()->model();
        // The plot's top must come within 0.3 of 90.
        check(std::abs(m.top - 90) < 0.3, "the recording's top is 90 deg");
    }, {}, 100);
}

// A failed check is counted and reported on stderr, but it never stops the tour.
void Tour::check(bool ok, const char* what)
{
    if (ok)
        return;
    ++m_failures;
    std::fprintf(stderr, "tour: expected that %s\n", what);
}

void Tour::next()
{
    // Past the last step, the exit code is 0 only when no check or save failed, and 1 otherwise;
    // it goes to the finished callback when one was given.
    if (m_index >= m_steps.size()) {
        const int code = m_failures == 0 ? 0 : 1;
        std::fprintf(stderr, "tour: %d pictures in %s\n", m_shots, qPrintable(m_out));
        if (m_finished)
            m_finished(code);
        return;
    }
    // Copied, because the waiter lambda keeps using the step after next() has returned.
    const Step step = m_steps.at(m_index++);
    // Windows the step did not open are not waited for by the next one.
    m_modals = step.modals;
    step.action();
    // Kept on the heap because the waiter lambda outlives this call; it is deleted when the waiter
    // stops.
    QElapsedTimer* clock = new QElapsedTimer;
    clock->start();
    auto* waiter = new QTimer(this);
    connect(waiter, &QTimer::timeout, this, [this, waiter, clock, step] {
        // A step with no predicate is ready at once. The 20 s limit lets a stuck step go on,
        // though a predicate that still failed leaves no failure counted.
        const bool ready = !step.ready || step.ready() || clock->elapsed() > 20000;
        // The picture also waits for settleMs after the action and for no modal window to remain
        // open. A step with settleMs 600 is shot no earlier than about 600 ms after it ran.
        if (!ready || clock->elapsed() < step.settleMs || QApplication::activeModalWidget())
            return;
        waiter->stop();
        waiter->deleteLater();
        delete clock;
        shoot(step.name);
        // Queued rather than called directly, so the next step starts on a fresh turn of the event
        // loop, outside this timer's slot.
        QTimer::singleShot(0, this, &Tour::next);
    });
    waiter->start(50);
}

}  // namespace kelvanta
