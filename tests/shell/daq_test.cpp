// The Data Acquisition work function in the frame, against the simulated controller: a
// recorded move plotted, saved, reopened, printed and copied; stops; bad files.

#include "daq/daq_function.h"
#include "daq/daq_window.h"
#include "daq/daqexport.h"
#include "daq/graph_widget.h"
#include "daq/samples.h"
#include "daq/waitdaq_dialog.h"
#include "program/printprg_dialog.h"
#include "setup/settings.h"
#include "shell/linkcontroller.h"
#include "shell/main_window.h"
#include "shell/statusbar_widget.h"
#include "shellsupport.h"
#include "support/frame_on_link.h"
#include "ui/stopmove_dialog.h"
#include "ui/warning_dialog.h"

#include <QClipboard>
#include <QDir>
#include <QComboBox>
#include <QFileDialog>
#include <QMenuBar>
#include <QToolBar>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace kelvanta;

namespace {

// Opens a 1100×700 frame on the simulated port and waits up to 10 s for the link to be checked and
// online. It then switches to the Data function with button 4. The tests share the prompter, the
// global settings and the controller link, and continueMotion decides how the motion warning is
// answered.
class DaqTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::app();
        frame = std::make_unique<kelvanta::testing::FrameOnLink>(prompter);
        frame->open(QSize(1100, 700));
        window = &frame->window;
        controller = frame->controller;
        ASSERT_TRUE(frame->choosePort(QStringLiteral("sim")));
        QTRY_VERIFY_WITH_TIMEOUT(frame->checked, 10000);
        ASSERT_TRUE(frame->online);
        window->btnFunction_Click(4);
        // The Data work function is a DataFunction, and the downcast makes its capture calls
        // reachable.
        daq = static_cast<DataFunction*>(&window->function(WorkFunction::Data));
        ASSERT_TRUE(daq->window());
        // The motion warning: Continue.
        window->dialogShown = [this](QWidget* d) {
            if (auto* w = qobject_cast<WarningDialog*>(d))
                (continueMotion ? w->continueButton() : w->cancelButton())->click();
        };
    }
    void TearDown() override
    {
        window->setForceClose(true);
        window->close();
        // The frame is released last, after its window has been closed.
        frame.reset();
    }
    // Runs a capture to its end; true when it recorded.
    bool record(const QString& position, const QString& speed, int exponent)
    {
        daq->window()->positionField()->setText(position);
        daq->window()->speedField()->setText(speed);
        daq->window()->setRateExponent(exponent);
        // The spy is attached before the start so that a quick finish is not missed. The first
        // argument of the first emission tells whether the capture recorded, and a 30 s timeout
        // counts as not recorded.
        QSignalSpy finished(daq, &DataFunction::captureFinished);
        daq->startCapture();
        if (!finished.wait(30000))
            return false;
        return finished.first().first().toBool();
    }

    ScriptedPrompter prompter;
    std::unique_ptr<kelvanta::testing::FrameOnLink> frame;
    MainWindow* window = nullptr;
    std::shared_ptr<LinkController> controller;
    DataFunction* daq = nullptr;
    bool continueMotion = true;
};

TEST_F(DaqTest, RecordedMovePlotsItsRampThenSavesReopensPrintsAndCopies)
{
    // Position 2 at speed 10 with rate exponent 4, which shows as 16 in the rate field once the
    // file is reopened.
    ASSERT_TRUE(record("2", "10", 4));
    EXPECT_TRUE(prompter.messages.isEmpty()) << prompter.messages.first().text.toStdString();
    const daq::Capture recorded = daq->capture();
    EXPECT_EQ(recorded.exponent, 4);
    EXPECT_EQ(recorded.moveDistance, 2);
    ASSERT_GT(recorded.samples.size(), 20);
    // Samples are in counts, so the end of a 2-unit move is 2 / DistancePerCount, with 10 counts
    // of slack at each end.
    const double target = 2.0 / settings().DistancePerCount;
    EXPECT_NEAR(recorded.samples.last(), target, 10);
    EXPECT_LT(recorded.samples.first(), 10);
    // The graph: one red trace rising to the top.
    GraphWidget* graph = daq->window()->graph();
    ASSERT_TRUE(graph->hasPlot());
    EXPECT_EQ(graph->model().traces.size(), 1);
    EXPECT_EQ(graph->model().yTitle, "Position (" + settings().DistanceUnit.name + ")");
    EXPECT_TRUE(window->action(MenuItem::Save)->isEnabled());
    // The received text went to the clipboard.
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith("'00000000'"));
    // A fresh recording has no file name until it is saved.
    EXPECT_TRUE(daq->fileName().isEmpty());

    // Save, clear, reopen: the same samples and graph.
    QTemporaryDir dir;
    const QString path = dir.filePath("run.daq");
    ASSERT_TRUE(daq->SaveDAQfile(path));
    EXPECT_EQ(daq->fileName(), path);
    // The points are kept before clearing so that the reopened graph can be compared point for
    // point.
    const auto tracesBefore = graph->model().traces[0].points;
    daq->fileNew();
    EXPECT_FALSE(graph->hasPlot());
    EXPECT_FALSE(window->action(MenuItem::Save)->isEnabled());
    // Reopening must restore the samples, the rate, the position field and the plotted points, not
    // only the raw table.
    ASSERT_TRUE(daq->OpenDAQFile(path));
    EXPECT_EQ(daq->capture().samples, recorded.samples);
    EXPECT_EQ(daq->window()->rateField()->value(), 16);
    EXPECT_EQ(daq->window()->positionField()->text(), "2");
    EXPECT_EQ(graph->model().traces[0].points, tracesBefore);

    // Print into a PDF.
    const QString pdf = dir.filePath("graph.pdf");
    // Printing goes to the shared printer as a PDF; the checks wait for a file above 1000 bytes
    // and for the status text rather than testing at once.
    sharedPrinter().setOutputFormat(QPrinter::PdfFormat);
    sharedPrinter().setOutputFileName(pdf);
    daq->filePrint();
    QTRY_VERIFY_WITH_TIMEOUT(QFile(pdf).size() > 1000, 5000);
    const QString printedTo = "The Data Acquisition graph was printed to " + QDir::toNativeSeparators(pdf);
    QTRY_VERIFY_WITH_TIMEOUT(!prompter.statuses.isEmpty() && prompter.statuses.last().text == printedTo, 5000);
    EXPECT_TRUE(prompter.messages.isEmpty());
    // Printing again asks before the file is replaced, as a program's printout does.
    {
        // Four bytes written over the PDF show whether the next print replaced it.
        QFile mark(pdf);
        ASSERT_TRUE(mark.open(QIODevice::WriteOnly));
        mark.write("kept");
    }
    prompter.statuses.clear();
    // Answering No keeps the 4-byte file and gives no printed status; the Yes below lets the file
    // be overwritten.
    prompter.answer(Answer::No);
    daq->filePrint();
    QTRY_COMPARE_WITH_TIMEOUT(prompter.messages.size(), 1, 5000);
    EXPECT_EQ(prompter.messages[0].text,
              "The file " + QDir::toNativeSeparators(pdf) + " exists already. Do you want to replace it?");
    QApplication::processEvents();
    EXPECT_EQ(QFile(pdf).size(), 4);
    EXPECT_TRUE(prompter.statuses.isEmpty() || prompter.statuses.last().text != printedTo);
    prompter.answer(Answer::Yes);
    daq->filePrint();
    QTRY_VERIFY_WITH_TIMEOUT(QFile(pdf).size() > 1000, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!prompter.statuses.isEmpty() && prompter.statuses.last().text == printedTo, 5000);
    prompter.messages.clear();

    // Copy as picture.
    QGuiApplication::clipboard()->clear();
    // The toolbar's copy puts the graph on the clipboard as an image.
    window->toolbarClick(QStringLiteral("copy"));
    EXPECT_FALSE(QGuiApplication::clipboard()->image().isNull());

    // Export: CSV of the scaled samples.
    const QString csv = dir.filePath("run.csv");
    ASSERT_TRUE(daq->exportTo(csv));
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readLine().startsWith("Time (ms),Position"));

    // Compare with itself: a second, green trace on the very points of the first, and a
    // legend entry.
    ASSERT_TRUE(daq->compareWith(path));
    ASSERT_EQ(graph->model().traces.size(), 2);
    EXPECT_EQ(graph->model().traces[1].points, graph->model().traces[0].points);
    EXPECT_TRUE(daq->window()->legend()->isVisible());
    daq->setSmoothing(false);
    EXPECT_EQ(graph->model().traces[1].points, graph->model().traces[0].points);
    daq->setSmoothing(true);
}

// The curve is smoothed by default; the Smoothing toggle (View menu and toolbar) draws the
// samples as recorded. The cursor reads the recorded sample, and the smoothed value beside it.
TEST_F(DaqTest, SmoothingToggleAndTheCursorReadTheRecordedSamples)
{
    ASSERT_TRUE(record("2", "10", 4));
    GraphWidget* graph = daq->window()->graph();
    const daq::Capture& c = daq->capture();
    // The false argument gives the values as recorded and the default call gives the smoothed
    // curve; the two must differ for the checks below to mean anything.
    const QVector<double> recorded =
        daq::plottedValues(c.samples, c.type, c.bore, daq::scaleUnits(settings()), false);
    const QVector<double> smoothed = daq::plottedValues(c.samples, c.type, c.bore, daq::scaleUnits(settings()));
    ASSERT_NE(recorded, smoothed);
    EXPECT_EQ(graph->input().values, smoothed);

    // The sample a third of the way along: the recorded value and the smoothed one.
    const qsizetype i = recorded.size() / 3;
    const daq::PlotModel& m = graph->model();
    daq::PlotModel::Reading r = m.readingAt(m.xOf(i));
    ASSERT_EQ(r.index, i);
    EXPECT_TRUE(r.smoothed);
    EXPECT_DOUBLE_EQ(r.recorded, recorded[i]);
    EXPECT_DOUBLE_EQ(r.value, smoothed[i]);
    // The readout point is derived from the sample's x with a fixed y, and the readout text must
    // name both values.
    const QPointF at(m.xOf(i) / 15.0, 10);
    EXPECT_TRUE(graph->readoutAt(at).contains(QStringLiteral("recorded ")));
    EXPECT_TRUE(graph->readoutAt(at).contains(QStringLiteral(", smoothed ")));

    // The toggle is in the View menu and on the toolbar.
    QAction* toggle = daq->smoothingAction();
    ASSERT_TRUE(toggle);
    EXPECT_TRUE(toggle->isChecked());
    bool inMenu = false;
    // The menu is found by its text: it must be visible and hold the very action object that sits
    // on a visible toolbar.
    for (QAction* a : window->menuBar()->actions())
        if (a->text() == QLatin1String("&View") && a->isVisible() && a->menu()->actions().contains(toggle))
            inMenu = true;
    EXPECT_TRUE(inMenu);
    bool onToolbar = false;
    for (QToolBar* bar : window->findChildren<QToolBar*>())
        onToolbar = onToolbar || (bar->isVisible() && bar->actions().contains(toggle));
    EXPECT_TRUE(onToolbar);
    toggle->trigger();
    EXPECT_FALSE(daq->smoothing());
    // Once toggled off, the graph input, the reading and the readout all use the recorded values.
    EXPECT_EQ(graph->input().values, recorded);
    r = graph->model().readingAt(graph->model().xOf(i));
    EXPECT_FALSE(r.smoothed);
    EXPECT_DOUBLE_EQ(r.value, recorded[i]);
    EXPECT_FALSE(graph->readoutAt(at).contains(QStringLiteral("smoothed")));
    // The last point is the last sample, without the jump of a smoothed curve.
    EXPECT_DOUBLE_EQ(graph->model().shown.last(), recorded.last());
    // Toggled back on, so the state matches the default before the work function changes.
    toggle->trigger();

    // Another work function takes the View menu away.
    window->btnFunction_Click(2);
    for (QAction* a : window->menuBar()->actions()) {
        if (a->text() == QLatin1String("&View")) {
            EXPECT_FALSE(a->isVisible());
        }
    }
}

// A recording not yet saved is protected like a program: New, Open and Exit ask first.
TEST_F(DaqTest, AnUnsavedRecordingIsNotDroppedWithoutAQuestion)
{
    ASSERT_TRUE(record("2", "10", 4));
    const auto samples = daq->capture().samples;
    // Cancel on the save question leaves the recording as it was.
    prompter.answer(Answer::Cancel);
    daq->fileNew();
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].text, "Do you want to save the recording you made?");
    EXPECT_EQ(daq->capture().samples, samples);

    bool asked = false;
    // The open dialog is replaced by a hook that notes whether it ran; a Cancel on the question
    // must stop before it.
    window->openDialog = [&](const QString&, const QString&, const QString&) {
        asked = true;
        return QString();
    };
    prompter.answer(Answer::Cancel);
    daq->fileOpen();
    EXPECT_EQ(prompter.messages.size(), 2);
    EXPECT_FALSE(asked);  // the file choice is never offered

    prompter.answer(Answer::Cancel);
    // Exit asks the same question, and Cancel makes the exit check return Cancel.
    EXPECT_EQ(daq->exitCheck(true), WorkFunctionModule::ExitAnswer::Cancel);
    EXPECT_EQ(prompter.messages.size(), 3);

    // Yes saves first (a cancelled file choice keeps the recording).
    QTemporaryDir dir;
    const QString path = dir.filePath("kept.daq");
    // Yes runs the save dialog, answered here with a fixed path, then clears the table; a count of
    // 4 shows that no further message was raised.
    window->saveDialog = [&](const QString& title, const QString&, const QString&) {
        EXPECT_EQ(title, "Save Data Acquisition File");
        return path;
    };
    prompter.answer(Answer::Yes);
    daq->fileNew();
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_FALSE(daq->hasTable());
    EXPECT_TRUE(daq->recordingSaved());
    EXPECT_EQ(prompter.messages.size(), 4);

    // Opened from a file, nothing to lose: no question, and the Part's messages.
    QString chosenTitle;
    window->openDialog = [&](const QString& title, const QString&, const QString&) {
        chosenTitle = title;
        return path;
    };
    // A file just opened has nothing unsaved, so the fileNew after it asks nothing and the count
    // stays at 4.
    daq->fileOpen();
    EXPECT_EQ(chosenTitle, "Open Data Acquisition File");
    EXPECT_EQ(window->statusStrip()->messageText(), "Data file " + path + " has been successfully loaded");
    daq->fileNew();
    EXPECT_EQ(prompter.messages.size(), 4);
    // A file without the expected header is reported only in the status strip.
    const QString bad = dir.filePath("bad.daq");
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a data file\r\n");
    f.close();
    window->openDialog = [&](const QString&, const QString&, const QString&) { return bad; };
    daq->fileOpen();
    EXPECT_EQ(window->statusStrip()->messageText(), "Data file " + bad + " is not a valid DAQ file, or contains errors!");
}

// A rate typed and started at once from the menu records at that rate.
TEST_F(DaqTest, StartingTakesTheRateTypedInTheField)
{
    // The typed 128 is never confirmed with editingFinished, yet Run still records at 2^7,
    // overriding the exponent of 5 set before.
    daq->window()->positionField()->setText("1");
    daq->window()->speedField()->setText("10");
    daq->window()->setRateExponent(5);
    daq->window()->rateField()->findChild<QLineEdit*>()->setText("128");
    QSignalSpy finished(daq, &DataFunction::captureFinished);
    window->action(MenuItem::Run)->trigger();
    ASSERT_TRUE(finished.wait(30000));
    ASSERT_TRUE(finished.first().first().toBool());
    EXPECT_EQ(daq->capture().exponent, 7);
    EXPECT_EQ(daq->window()->rateField()->value(), 128);
}

// The file type chosen in the export dialog decides what a name without an extension becomes.
TEST_F(DaqTest, TheChosenExportFilterDecidesTheFormat)
{
    QTemporaryDir dir;
    // qtFileFilter turns the '|'-separated pairs into Qt's filter list; the non-native dialog lets
    // the file-type combo be found by its object name.
    QFileDialog dialog(nullptr, QStringLiteral("Export"), dir.path(),
                       qtFileFilter(QStringLiteral("CSV samples (*.csv)|*.csv|PNG picture (*.png)|*.png")));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    prepareSaveDialog(dialog, QStringLiteral("csv"));
    EXPECT_EQ(dialog.defaultSuffix(), "csv");
    auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_TRUE(types);
    types->setCurrentIndex(1);
    // Setting the index in code emits neither activated signal, so both are emitted by hand, as a
    // user's choice would emit them.
    Q_EMIT types->activated(1);
    Q_EMIT types->textActivated(types->itemText(1));
    EXPECT_EQ(dialog.defaultSuffix(), "png");
    // A filter that matches any file yields no suffix.
    EXPECT_EQ(filterSuffix(QStringLiteral("All files (*)")), QString());

    // sineTest fills a table to export, and the written file must begin with the PNG signature.
    daq->sineTest();
    const QString png = dir.filePath("graph.png");
    ASSERT_TRUE(daq->exportTo(png));
    QFile f(png);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(8).startsWith("\x89PNG"));
}

TEST_F(DaqTest, ChecksAndCancelledWarningSendNoMove)
{
    daq->window()->positionField()->setText("2");
    // A negative speed is refused with one message, and no capture starts.
    daq->window()->speedField()->setText("-1");
    daq->startCapture();
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].text, "Please, enter a positive value for Speed.");
    EXPECT_FALSE(daq->capturing());

    // With the warning cancelled, record returns false, no table is made and Start is enabled
    // again.
    continueMotion = false;
    EXPECT_FALSE(record("2", "10", 5));
    EXPECT_FALSE(daq->hasTable());
    EXPECT_TRUE(daq->window()->startButton()->isEnabled());
}

TEST_F(DaqTest, PositionOutsideTheStrokeOrLimitsSendsNothing)
{
    // Settings are global, so they are copied here and restored at the end; each case sets a
    // stroke of 10 and soft limits from 0 to 5.
    const Settings saved = settings();
    settings().StrokeLength = 10;
    settings().SoftLimits = false;
    bool warned = false;
    // This hook replaces the fixture's and only notes whether a motion warning appeared.
    window->dialogShown = [&warned](QWidget* d) { warned = warned || qobject_cast<WarningDialog*>(d); };
    struct Case {
        const char* position;
        const char* speed;
        bool limits;
        const char* says;
    };
    // Positions 11 and 1e300 fall outside the stroke, and 6 is inside it but outside the 0–5
    // limits. A speed of 1e-9 is too small to send, and "inf" is rejected as no value.
    const Case cases[] = {
        {"11", "10", false, "lies outside the stroke: the carrier can be sent from 0"},
        {"1e300", "10", false, "outside the stroke"},
        {"6", "10", true, "lies outside the software limits: the carrier can be sent from 0"},
        {"2", "1e-9", false, "cannot be sent"},
        {"2", "inf", false, "Please, enter a value for Speed."},
    };
    for (const Case& c : cases) {
        settings().SoftLimits = c.limits;
        settings().ReverseLimit = 0;
        settings().ForwardLimit = 5;
        daq->window()->positionField()->setText(c.position);
        daq->window()->speedField()->setText(c.speed);
        prompter.messages.clear();
        daq->startCapture();
        // Each case gives exactly one message, starts no capture and shows no warning.
        ASSERT_EQ(prompter.messages.size(), 1) << c.position;
        EXPECT_TRUE(prompter.messages[0].text.contains(c.says)) << prompter.messages[0].text.toStdString();
        EXPECT_FALSE(daq->capturing()) << c.position << ": nothing was started";
        EXPECT_FALSE(warned) << c.position << ": refused before the motion warning";
    }
    settings() = saved;
}

TEST_F(DaqTest, StopDuringTheMoveStillFetchesWhatWasRecorded)
{
    daq->window()->positionField()->setText("4");
    daq->window()->speedField()->setText("0.5");  // a slow move of several seconds
    daq->window()->setRateExponent(5);
    QSignalSpy finished(daq, &DataFunction::captureFinished);
    daq->startCapture();
    // Waits for the stand-by window of the running move, lets the move run 1.5 s, then stops it;
    // the capture must still finish with the samples taken so far.
    QTRY_VERIFY_WITH_TIMEOUT(daq->standByWindow() && daq->standByWindow()->isVisible(), 10000);
    QTest::qWait(1500);
    daq->standByWindow()->stopButton()->click();
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_TRUE(daq->hasTable());
    ASSERT_FALSE(daq->capture().samples.isEmpty());
    EXPECT_LT(daq->capture().samples.last(), 4.0 / settings().DistancePerCount / 2);  // stopped early
}

TEST_F(DaqTest, RateFieldAndBadFiles)
{
    RateSpinBox* rate = daq->window()->rateField();
    // The exponent range stops the stepping: up from 8 stays at 256, and down from 3 stays at 8.
    rate->setExponent(8);
    rate->stepBy(1);
    EXPECT_EQ(rate->value(), 256);
    rate->setExponent(3);
    rate->stepBy(-1);
    EXPECT_EQ(rate->value(), 8);
    // A typed rate is what the recording uses: the nearest power of two.
    rate->findChild<QLineEdit*>()->setText("64");
    Q_EMIT rate->editingFinished();
    EXPECT_EQ(rate->exponent(), 6);
    // 100 is nearer to 128 than to 64, so the exponent becomes 7.
    rate->findChild<QLineEdit*>()->setText("100");
    Q_EMIT rate->editingFinished();
    EXPECT_EQ(rate->exponent(), 7);
    EXPECT_EQ(rate->value(), 128);

    // The legend belongs to the commanded-and-actual pair.
    EXPECT_FALSE(daq->window()->legend()->isVisibleTo(daq->window()));
    // The legend is shown only for the commanded-and-actual speed option, and going back to
    // Position hides it again.
    daq->window()->option(daq::CommandedAndActualSpeed)->click();
    EXPECT_TRUE(daq->window()->legend()->isVisibleTo(daq->window()));
    daq->window()->option(daq::Position)->click();

    // A file with a bad header changes nothing.
    daq->sineTest();
    ASSERT_TRUE(daq->hasTable());
    const auto samples = daq->capture().samples;
    const qint16 bore = settings().BoreSize;
    QTemporaryDir dir;
    const QString bad = dir.filePath("bad.daq");
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file has the header lines but is refused; afterwards the samples, the data type, rate
    // exponent 7 and the bore size must all be as before.
    f.write("#Kelvanta Data Acquisition data file. DO NOT MODIFY!\r\nVersion [L.2.1]\r\nDataType [5]\r\n"
            "SamplingRate [3]\r\nMoveDistance [1]\r\nBoreSize [2]\r\nSpeed [1]\r\n\r\n'00000001'\r\n'00000002'\r\n");
    f.close();
    EXPECT_FALSE(daq->OpenDAQFile(bad));
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].text, "Data file is not valid. There is a problem in the header.");
    EXPECT_EQ(daq->capture().samples, samples);
    EXPECT_EQ(daq->window()->dataType(), daq::Position);
    EXPECT_EQ(rate->exponent(), 7);
    EXPECT_EQ(settings().BoreSize, bore);

    // A save that cannot be written says so twice.
    prompter.answer(Answer::OK);
    EXPECT_FALSE(daq->SaveDAQfile(dir.filePath("missing/folder/x.daq")));
    ASSERT_EQ(prompter.messages.size(), 2);
    EXPECT_TRUE(prompter.messages[1].text.startsWith("Error while saving file: "));
    EXPECT_EQ(prompter.messages[1].title, "Error");
}

}  // namespace
