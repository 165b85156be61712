// The Data Acquisition work function in the frame, against the simulated controller: a
// recorded move plotted, saved, reopened, printed and copied; stops; bad files.

#include "daq/daq_function.h"
#include "daq/daq_window.h"
#include "daq/graph_widget.h"
#include "daq/samples.h"
#include "daq/waitdaq_dialog.h"
#include "program/printprg_dialog.h"
#include "setup/settings.h"
#include "shell/linkcontroller.h"
#include "shell/main_window.h"
#include "shellsupport.h"
#include "ui/stopmove_dialog.h"
#include "ui/warning_dialog.h"

#include <QClipboard>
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

class DaqTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::app();
        window = std::make_unique<MainWindow>();
        window->setPrompter(&prompter);
        window->setStartupScanEnabled(false);
        controller = std::make_shared<LinkController>(prompter);
        window->setController(controller);
        window->resize(1100, 700);
        window->show();
        bool online = false;
        bool done = false;
        ASSERT_TRUE(controller->selectPort(QStringLiteral("sim"), [&](bool ok) {
            online = ok;
            done = true;
        }));
        QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
        ASSERT_TRUE(online);
        window->btnFunction_Click(4);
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
        window.reset();
    }
    // Runs a capture to its end; true when it recorded.
    bool record(const QString& position, const QString& speed, int exponent)
    {
        daq->window()->positionField()->setText(position);
        daq->window()->speedField()->setText(speed);
        daq->window()->setRateExponent(exponent);
        QSignalSpy finished(daq, &DataFunction::captureFinished);
        daq->startCapture();
        if (!finished.wait(30000))
            return false;
        return finished.first().first().toBool();
    }

    ScriptedPrompter prompter;
    std::unique_ptr<MainWindow> window;
    std::shared_ptr<LinkController> controller;
    DataFunction* daq = nullptr;
    bool continueMotion = true;
};

TEST_F(DaqTest, RecordedMovePlotsItsRampThenSavesReopensPrintsAndCopies)
{
    ASSERT_TRUE(record("2", "10", 4));
    EXPECT_TRUE(prompter.messages.isEmpty()) << prompter.messages.first().text.toStdString();
    const daq::Capture recorded = daq->capture();
    EXPECT_EQ(recorded.exponent, 4);
    EXPECT_EQ(recorded.moveDistance, 2);
    ASSERT_GT(recorded.samples.size(), 20);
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
    EXPECT_TRUE(daq->fileName().isEmpty());

    // Save, clear, reopen: the same samples and graph.
    QTemporaryDir dir;
    const QString path = dir.filePath("run.daq");
    ASSERT_TRUE(daq->SaveDAQfile(path));
    EXPECT_EQ(daq->fileName(), path);
    const auto tracesBefore = graph->model().traces[0].points;
    daq->fileNew();
    EXPECT_FALSE(graph->hasPlot());
    EXPECT_FALSE(window->action(MenuItem::Save)->isEnabled());
    ASSERT_TRUE(daq->OpenDAQFile(path));
    EXPECT_EQ(daq->capture().samples, recorded.samples);
    EXPECT_EQ(daq->window()->rateField()->value(), 16);
    EXPECT_EQ(daq->window()->positionField()->text(), "2");
    EXPECT_EQ(graph->model().traces[0].points, tracesBefore);

    // Print into a PDF.
    const QString pdf = dir.filePath("graph.pdf");
    sharedPrinter().setOutputFormat(QPrinter::PdfFormat);
    sharedPrinter().setOutputFileName(pdf);
    daq->filePrint();
    QTRY_VERIFY_WITH_TIMEOUT(QFile(pdf).size() > 1000, 5000);

    // Copy as picture.
    QGuiApplication::clipboard()->clear();
    window->toolbarClick(QStringLiteral("copy"));
    EXPECT_FALSE(QGuiApplication::clipboard()->image().isNull());

    // Export: CSV of the scaled samples.
    const QString csv = dir.filePath("run.csv");
    ASSERT_TRUE(daq->exportTo(csv));
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readLine().startsWith("Time (ms),Position"));

    // Compare with itself: a second, green trace and a legend entry.
    ASSERT_TRUE(daq->compareWith(path));
    EXPECT_EQ(graph->model().traces.size(), 2);
    EXPECT_TRUE(daq->window()->legend()->isVisible());
}

TEST_F(DaqTest, ChecksAndCancelledWarningSendNoMove)
{
    daq->window()->positionField()->setText("2");
    daq->window()->speedField()->setText("-1");
    daq->startCapture();
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].text, "Please, enter a positive value for Speed.");
    EXPECT_FALSE(daq->capturing());

    continueMotion = false;
    EXPECT_FALSE(record("2", "10", 5));
    EXPECT_FALSE(daq->hasTable());
    EXPECT_TRUE(daq->window()->startButton()->isEnabled());
}

TEST_F(DaqTest, PositionOutsideTheStrokeOrLimitsSendsNothing)
{
    const Settings saved = settings();
    settings().StrokeLength = 10;
    settings().SoftLimits = false;
    bool warned = false;
    window->dialogShown = [&warned](QWidget* d) { warned = warned || qobject_cast<WarningDialog*>(d); };
    struct Case {
        const char* position;
        const char* speed;
        bool limits;
        const char* says;
    };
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
    rate->findChild<QLineEdit*>()->setText("100");
    Q_EMIT rate->editingFinished();
    EXPECT_EQ(rate->exponent(), 7);
    EXPECT_EQ(rate->value(), 128);

    // The legend belongs to the commanded-and-actual pair.
    EXPECT_FALSE(daq->window()->legend()->isVisibleTo(daq->window()));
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
