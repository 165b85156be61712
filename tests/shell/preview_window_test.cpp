// Programming, Tools, Preview as the user meets it: the window runs the open program, names
// the input it waits for, reads and keeps the input script beside the program file, and the
// graph, the findings and the program window select rows for one another.

#include "link/programtransfer.h"
#include "link/variablenames.h"
#include "preview/preview_window.h"
#include "preview/previewplot_widget.h"
#include "program/program_window.h"
#include "program/programming_function.h"
#include "setup/settings.h"
#include "shell/main_window.h"
#include "shellsupport.h"
#include "support/simulated_link.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace kelvanta;

namespace {

// The main window in Programming with a new program window, as a user starts.
struct Programming {
    Programming()
    {
        w.setPrompter(&prompter);
        w.setStartupScanEnabled(false);
        w.setController(std::make_shared<test::FakeController>());
        w.resize(1100, 760);
        w.show();
        w.btnFunction_Click(2);
        pw = w.programming().NewProgramWindow();
    }
    void put(int row, const ProgramLine& line)
    {
        pw->doc().SelectRow(row);
        pw->doc().UpdateCurLine(line);
    }

    QApplication& app = test::app();
    ScriptedPrompter prompter;
    MainWindow w;
    ProgramWindow* pw = nullptr;
};

TEST(PreviewWindow, RunsTheProgramKeepsItsScriptAndSelectsRows)
{
    Programming scene;
    MainWindow& w = scene.w;
    ProgramWindow* pw = scene.pw;
    ASSERT_NE(pw, nullptr);
    auto put = [&scene](int row, const ProgramLine& line) { scene.put(row, line); };
    put(1, {.command = "WT", .Data = 200});
    put(2, {.command = "WI", .condition = "0", .Output = 3});
    put(3, {.command = "SO", .condition = "1", .Output = 2});
    put(4, {.command = "EN", .Data = 0});
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("cell.prg"));
    ASSERT_TRUE(w.programming().saveProgramTo(*pw, program));

    // Tools, Preview: the run stops where the program waits for an input nobody gives.
    ASSERT_TRUE(w.action(MenuItem::Preview)->isEnabled());
    w.action(MenuItem::Preview)->trigger();
    auto* preview = w.findChild<PreviewWindow*>(QStringLiteral("PreviewWindow"), Qt::FindDirectChildrenOnly);
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->isVisible());
    EXPECT_EQ(preview->result().end, PreviewResult::End::Waiting);
    ASSERT_GE(preview->findings()->topLevelItemCount(), 1);
    EXPECT_TRUE(preview->findings()->topLevelItem(0)->text(2).contains(QStringLiteral("input 3 to close")));
    EXPECT_EQ(preview->findings()->topLevelItem(0)->text(1), QStringLiteral("2"));

    // A finding selects its row in the program.
    pw->doc().SelectRow(4);
    preview->findings()->setCurrentItem(preview->findings()->topLevelItem(0));
    EXPECT_EQ(pw->doc().CurrentRow, 2);

    // A line of the script that cannot be read runs nothing and is said.
    const PreviewResult before = preview->result();
    preview->setScriptText(QStringLiteral("at 1 s press input 3\n"));
    EXPECT_FALSE(preview->runPreview());
    EXPECT_EQ(preview->result().endMs, before.endMs);
    EXPECT_FALSE(QFile::exists(inputScriptPath(program)));

    // The script closes the input: the program runs to its end, and the script is kept
    // beside the program.
    preview->setScriptText(QStringLiteral("at 1 s close input 3\n"));
    ASSERT_TRUE(preview->runPreview());
    EXPECT_EQ(preview->result().end, PreviewResult::End::Finished);
    ASSERT_EQ(preview->result().startsOf(3).size(), 1);
    EXPECT_EQ(preview->result().startsOf(3)[0], 1000);
    QFile saved(inputScriptPath(program));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("at 1 s close input 3\n"));

    // A click on the graph selects the row that ran then; a row selected in the program
    // shows its spans on the graph.
    PreviewPlotWidget* plot = preview->plot();
    QTest::qWait(50);
    const QPoint middle(plot->width() / 2, plot->height() / 6);
    const int row = plot->rowAtPoint(middle);
    EXPECT_EQ(row, 2);  // the wait for the input, from 0.2 s to 1 s
    QTest::mouseClick(plot, Qt::LeftButton, {}, middle);
    EXPECT_EQ(pw->doc().CurrentRow, 2);
    pw->doc().SelectRow(1);
    EXPECT_EQ(plot->selectedRow(), 1);

    // Opened again, the window reads the script kept beside the program.
    preview->setScriptText({});
    preview->close();
    delete preview;
    w.action(MenuItem::Preview)->trigger();
    preview = w.findChild<PreviewWindow*>(QStringLiteral("PreviewWindow"), Qt::FindDirectChildrenOnly);
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->scriptText(), QStringLiteral("at 1 s close input 3\n"));
    EXPECT_EQ(preview->result().end, PreviewResult::End::Finished);
    w.setForceClose(true);
}

// The controller of the preview holds what the tool knows the real one holds: the variables'
// values as the Variables window read them, and the stored programs as the tool downloaded them.
TEST(PreviewWindow, SetsTheControllerUpWithTheVariablesAndStoredProgramsTheToolHolds)
{
    Programming scene;
    MainWindow& w = scene.w;
    ASSERT_NE(scene.pw, nullptr);
    auto put = [&scene](int row, const ProgramLine& line) { scene.put(row, line); };
    // Wait as long as variable 1 says, call program 3, end.
    put(1, {.command = "WT", .Data = "\\8000h"});
    put(2, {.command = "GT", .LineNum = 3, .Condition2 = "Call", .JumpProgram = true});
    put(3, {.command = "EN", .Data = 0});

    VariableValues()[0] = 250;
    kelvanta::testing::SimulatedLink controller;
    ASSERT_TRUE(controller.connect());
    ASSERT_TRUE(DownloadProgram(controller.link, QStringLiteral("SO00010001\rRE54\rEN\r"), 3));

    w.action(MenuItem::Preview)->trigger();
    auto* preview = w.findChild<PreviewWindow*>(QStringLiteral("PreviewWindow"), Qt::FindDirectChildrenOnly);
    ASSERT_NE(preview, nullptr);
    const PreviewResult& r = preview->result();
    EXPECT_EQ(r.end, PreviewResult::End::Finished) << endText(r).toStdString();
    EXPECT_EQ(r.startsOf(2), QVector<qint64> {250});
    ASSERT_FALSE(r.samples.isEmpty());
    EXPECT_EQ(r.samples.last().outputs, 0b0001);  // program 3 switched output 1 on
    EXPECT_TRUE(r.setupNote.contains("1 variable value")) << r.setupNote.toStdString();

    VariableValues()[0].reset();
    w.setForceClose(true);
}

}  // namespace
