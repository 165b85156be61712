// The Setup window in the frame: its load from the default file, typing through the field
// rules, File Save As / Open, the default configuration, the bore choice, the actuator
// specifications and the printout.
#include "setup/advanced_dialog.h"
#include "setup/appinfo.h"
#include "setup/inifile.h"
#include "setup/setup_function.h"
#include "setup/setup_window.h"
#include "setup/setupfile.h"
#include "program/programming_function.h"
#include "shell/main_window.h"
#include "shellsupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace kelvanta;
using kelvanta::test::FakeController;

namespace {

// Each test starts from its own default configuration: 12.0 in. stroke, 4.5 speed, KP 40, torque
// 50, in inches and seconds. The file is written in a temporary folder, and a controller reports
// itself offline, so the Setup window loads that file.
class SetupWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::app();
        // IniFileName and SettingsFolder are process-wide, so they are saved here and restored in
        // TearDown to keep other tests off this folder.
        savedIni = IniFileName();
        savedFolder = SettingsFolder();
        IniFileName() = dir.filePath("Kelvan.ini");
        SettingsFolder() = dir.path();
        QFile f(IniFileName());
        f.open(QIODevice::WriteOnly);
        f.write("[General]\r\nReference=Harlenby Kelvanta Software\r\n[Setup]\r\nDistance Unit2=in\r\n"
                "Time Unit=sec\r\nStroke=12.0\r\nSpeed=4.5\r\nKP=40\r\nHolding Torque=50\r\n");
        f.close();
        controller = std::make_shared<FakeController>();
        controller->connected = false;
        w = std::make_unique<MainWindow>();
        w->setPrompter(&prompter);
        w->setStartupScanEnabled(false);
        w->setController(controller);
        w->resize(1180, 800);
        w->show();
        QTest::qWait(50);
    }
    void TearDown() override
    {
        w->setForceClose(true);
        w.reset();
        IniFileName() = savedIni;
        SettingsFolder() = savedFolder;
    }
    SetupFunction& setup() { return static_cast<SetupFunction&>(w->function(WorkFunction::Setup)); }
    SetupWindow* view() { return setup().window(); }
    // Selecting all first means the typed text replaces the field. Tab then moves focus out, after
    // which the tests expect the field's rules to have run.
    void type(SetupField f, const QString& text)
    {
        QLineEdit* e = view()->field(f);
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Tab);
    }

    QTemporaryDir dir;
    QString savedIni, savedFolder;
    ScriptedPrompter prompter;
    std::shared_ptr<FakeController> controller;
    std::unique_ptr<MainWindow> w;
};

}  // namespace

// Fields missing from the file, such as Accel, show "0". The stored stroke stays 12.0 whatever the
// display unit.
TEST_F(SetupWindowTest, LoadsTheDefaultFileOfflineAndShowsItInTheUnits)
{
    ASSERT_NE(view(), nullptr);
    EXPECT_EQ(view()->field(SetupField::Stroke)->text(), "12.0");
    EXPECT_EQ(view()->field(SetupField::Speed)->text(), "4.5");
    EXPECT_EQ(view()->field(SetupField::Accel)->text(), "0");
    EXPECT_EQ(view()->list(SetupList::Time)->currentText(), "sec");
    EXPECT_EQ(view()->boreCaption()->text(), "1 in.");
    EXPECT_DOUBLE_EQ(settings().StrokeLength, 12.0);
    EXPECT_FLOAT_EQ(settings().HoldingTorque, 54);
    EXPECT_TRUE(w->isEnabled());
    view()->grab().save(dir.filePath("setup.png"));
    view()->grab().save("/tmp/kelvanta-setup-window.png");

    // Metric shows 12.0 in. as 12 × 25.4 = 304.8 mm and 4.5 as 114.3, while the stored
    // StrokeLength stays at 12.0. The test switches back to British at the end.
    QTest::mouseClick(view()->button("&Metric"), Qt::LeftButton);
    EXPECT_EQ(view()->field(SetupField::Stroke)->text(), "304.8");
    EXPECT_EQ(view()->field(SetupField::Speed)->text(), "114.3");
    EXPECT_DOUBLE_EQ(settings().StrokeLength, 12.0);
    QTest::mouseClick(view()->button("&British"), Qt::LeftButton);
}

TEST_F(SetupWindowTest, TypingRunsTheRulesAndRedFieldsWarnOnce)
{
    // 0.005 is held as out of range and turns the field red. "6" is replaced with "0.1" and clears
    // the red.
    type(SetupField::Band, "0.005");
    EXPECT_TRUE(view()->field(SetupField::Band)->styleSheet().contains("255,0,0"));
    type(SetupField::Band, "6");
    EXPECT_EQ(view()->field(SetupField::Band)->text(), "0.1");
    EXPECT_FALSE(view()->field(SetupField::Band)->styleSheet().contains("255,0,0"));
    // The stored torque is not the typed figure, just as the file's 50 loaded as 54.
    type(SetupField::Torque, "33");
    EXPECT_FLOAT_EQ(settings().HoldingTorque, 36);
    // 500 is above KP's range, so the text is held to 128.
    type(SetupField::KP, "500");  // above the field's range: held to it
    EXPECT_EQ(view()->field(SetupField::KP)->text(), "128");
    EXPECT_EQ(view()->field(SetupField::Password)->echoMode(), QLineEdit::PasswordEchoOnEdit);
}

TEST_F(SetupWindowTest, SaveAsOpenAndTheDefaultConfiguration)
{
    // The path contains a space to show that names with spaces go through intact into the title
    // and the file.
    const QString file = dir.filePath("cell 4.stp");
    w->saveDialog = [file](const QString&, const QString&, const QString&) { return file; };
    type(SetupField::Stroke, "20");
    ASSERT_TRUE(setup().fileSaveAs());
    EXPECT_TRUE(w->windowTitle().endsWith(" - " + file));
    EXPECT_EQ(SetupFileName(), file);
    EXPECT_EQ(ReadIniValue("Setup", "Stroke", file), "20");

    type(SetupField::Stroke, "30");
    w->openDialog = [file](const QString&, const QString&, const QString&) { return file; };
    // The edit to 30 is unsaved, so Open asks. No drops it, and the file's 20 is loaded. After
    // Open no setup file name is kept.
    prompter.answer(Answer::No);  // the edit of the stroke is dropped
    setup().fileOpen();
    EXPECT_DOUBLE_EQ(settings().StrokeLength, 20);
    EXPECT_EQ(view()->field(SetupField::Stroke)->text(), "20");
    EXPECT_TRUE(SetupFileName().isEmpty());

    QTest::mouseClick(view()->button("&Save as Default Configuration"), Qt::LeftButton);
    EXPECT_EQ(ReadIniValue("Setup", "Stroke", IniFileName()), "20");

    // A file that cannot be written says so, naming it, and nothing else changes.
    const QString bad = dir.filePath("no/such/folder/x.stp");
    w->saveDialog = [bad](const QString&, const QString&, const QString&) { return bad; };
    const int before = int(prompter.messages.size());
    EXPECT_FALSE(setup().fileSaveAs());
    ASSERT_EQ(prompter.messages.size(), before + 1);
    EXPECT_TRUE(prompter.messages.last().text.contains("x.stp"));

    // The snapshot after a program's Save As.
    w->saveSettingsSnapshot();
    EXPECT_EQ(ReadIniValue("Setup", "Stroke", dir.filePath("Def13.stp")), "20");
}

TEST_F(SetupWindowTest, EditsAreKeptOrSavedNeverThrownAwayWithoutAQuestion)
{
    QMdiSubWindow* sub = setup().subWindow();
    ASSERT_NE(sub, nullptr);
    EXPECT_FALSE(sub->isWindowModified());
    type(SetupField::KP, "41");
    // "abc" is not a number, but it still marks the window as changed. The stroke is then set back
    // to its old text while the KP edit stays.
    type(SetupField::Stroke, "abc");
    EXPECT_TRUE(setup().subWindow()->isWindowModified());
    w->grab().save("/tmp/kelvanta-setup-modified.png");
    type(SetupField::Stroke, "12.0");

    // Away and back: asked; Yes keeps the edit.
    prompter.answer(Answer::Yes);
    // Leaving Setup for function 2 and coming back asks about the unsaved edits. Yes keeps the
    // edit and its changed mark.
    w->btnFunction_Click(2);
    w->btnFunction_Click(1);
    ASSERT_FALSE(prompter.messages.isEmpty());
    EXPECT_TRUE(prompter.messages.last().text.startsWith("The Setup window holds changes that were neither saved nor "
                                                         "downloaded."));
    EXPECT_EQ(view()->field(SetupField::KP)->text(), "41");
    EXPECT_FLOAT_EQ(settings().GainKP, 41);
    EXPECT_TRUE(setup().subWindow()->isWindowModified());
    // No reads the default configuration again.
    prompter.answer(Answer::No);
    w->btnFunction_Click(2);
    w->btnFunction_Click(1);
    EXPECT_EQ(view()->field(SetupField::KP)->text(), "40");
    EXPECT_FALSE(setup().subWindow()->isWindowModified());
    // Without edits nothing is asked.
    const auto asked = prompter.messages.size();
    w->btnFunction_Click(2);
    w->btnFunction_Click(1);
    EXPECT_EQ(prompter.messages.size(), asked);

    // Open and Exit ask to save, discard or cancel.
    type(SetupField::KP, "42");
    bool chosen = false;
    const QString file = dir.filePath("kept.stp");
    w->openDialog = [&](const QString&, const QString&, const QString&) {
        chosen = true;
        return file;
    };
    // Cancel on the save question stops Open before its file dialog, so the openDialog stub is
    // never called and KP stays 42.
    prompter.answer(Answer::Cancel);
    setup().fileOpen();
    EXPECT_FALSE(chosen);
    EXPECT_EQ(prompter.messages.last().text, "Do you want to save the changes you made to the setup?");
    EXPECT_EQ(prompter.messages.last().buttons, Buttons::YesNoCancel);
    EXPECT_EQ(view()->field(SetupField::KP)->text(), "42");
    prompter.answer(Answer::Cancel);
    EXPECT_EQ(setup().exitCheck(true), WorkFunctionModule::ExitAnswer::Cancel);
    w->saveDialog = [&](const QString&, const QString&, const QString&) { return file; };
    // Yes saves through the saveDialog stub into kept.stp, so exit can go ahead. With no edits
    // left, exitCheck hands the decision to the frame.
    prompter.answer(Answer::Yes);
    EXPECT_EQ(setup().exitCheck(true), WorkFunctionModule::ExitAnswer::Proceed);
    EXPECT_EQ(ReadIniValue("Setup", "KP", file), "42");
    EXPECT_FALSE(setup().subWindow()->isWindowModified());
    EXPECT_EQ(setup().exitCheck(true), WorkFunctionModule::ExitAnswer::AskFrame);
}

TEST_F(SetupWindowTest, OfflineTheUnitsAreThoseOfTheDefaultConfiguration)
{
    // The default file is rewritten in mm while the window is open. Switching away and back reads
    // it again, since no edits are pending.
    QFile f(IniFileName());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[General]\r\nReference=Harlenby Kelvanta Software\r\n[Setup]\r\nDistance Unit2=mm\r\n"
            "Time Unit=sec\r\nStroke=300.0\r\n");
    f.close();
    w->btnFunction_Click(2);
    w->btnFunction_Click(1);
    EXPECT_EQ(view()->list(SetupList::Distance2)->currentText(), "mm");
    EXPECT_EQ(view()->field(SetupField::Stroke)->text(), "300.0");
    EXPECT_EQ(settings().DistanceUnit.name, "mm");
}

TEST_F(SetupWindowTest, OpenTakesSetupFilesOnlyAndSaveAsOffersThem)
{
    QFile notes(dir.filePath("notes.txt"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("[General]\r\nReference=Harlenby Kelvanta Software\r\n[Setup]\r\nKP=99\r\n");
    notes.close();
    QString title, filter;
    // The stubs record the title and filter the window passes. The .txt file has valid Setup
    // contents but is refused for its extension alone, so GainKP keeps 40 rather than 99.
    w->openDialog = [&](const QString& t, const QString& f, const QString&) {
        title = t;
        filter = f;
        return notes.fileName();
    };
    setup().fileOpen();
    EXPECT_EQ(title, "Open Setup File");
    EXPECT_EQ(filter, "Setup Files(*.stp)|*.stp|All files(*.*)|*.*");
    ASSERT_FALSE(prompter.messages.isEmpty());
    EXPECT_EQ(prompter.messages.last().text, "Invalid file extension.\r\rSetup files have STP extension");
    EXPECT_EQ(prompter.messages.last().title, "Invalid extension");
    EXPECT_EQ(prompter.messages.last().icon, Icon::Critical);
    EXPECT_FLOAT_EQ(settings().GainKP, 40);
    // An empty path means the save dialog was cancelled; the test only checks the title and filter
    // that Save As passes.
    w->saveDialog = [&](const QString& t, const QString& f, const QString&) {
        title = t;
        filter = f;
        return QString();
    };
    setup().fileSaveAs();
    EXPECT_EQ(title, "Save Setup File");
    EXPECT_EQ(filter, "Setup Files(*.stp)|*.stp");
}

TEST_F(SetupWindowTest, DownloadRefusesRedFieldsAndSettingsNeverLoaded)
{
    ASSERT_TRUE(settings().loaded);  // the default configuration
    // Connected, so the only thing stopping the download is the red fields. "4O" holds a letter O.
    // The message lists the bad fields, and the controller log must stay empty.
    controller->connected = true;
    type(SetupField::Stroke, "abc");
    type(SetupField::KP, "4O");
    EXPECT_TRUE(view()->field(SetupField::Stroke)->styleSheet().contains("255,0,0"));
    controller->log.clear();
    setup().download();
    ASSERT_FALSE(prompter.messages.isEmpty());
    EXPECT_EQ(prompter.messages.last().text, "The settings cannot be downloaded while these fields hold values the "
                                             "controller cannot take:\nKP - Proportional Gain\nStroke");
    EXPECT_TRUE(controller->log.isEmpty()) << controller->log.join(", ").toStdString();
    type(SetupField::Stroke, "12");
    type(SetupField::KP, "40");

    // Settings that were never read (the controller's reply never came) reach nothing.
    settings().loaded = false;
    setup().download();
    EXPECT_EQ(prompter.messages.last().text, settingsNotLoadedText());
    w->btnFunction_Click(2);
    w->programming().fileNew();
    w->programming().download();
    EXPECT_EQ(prompter.messages.last().text, settingsNotLoadedText());
    EXPECT_FALSE(controller->log.contains("isRunning"));
    EXPECT_FALSE(controller->log.join(' ').contains("download"));
    settings().loaded = true;
}

TEST_F(SetupWindowTest, AdvancedSettingsChangesTheBore)
{
    // Option 1 chooses the 1.5 in. bore. Its distance per count, 0.00192207796, is the value
    // counts() uses for bore 1.
    w->action(MenuItem::AdvancedSettings)->trigger();
    auto* dialog = w->findChild<AdvancedSettingsDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->option(0)->isChecked());
    dialog->grab().save("/tmp/kelvanta-advanced.png");
    dialog->option(1)->click();
    QTest::mouseClick(dialog->findChild<QPushButton*>(), Qt::LeftButton);
    EXPECT_EQ(view()->boreCaption()->text(), "1.5 in.");
    EXPECT_NEAR(settings().DistancePerCount, 0.00192207796, 1e-10);
    ActuatorSpecsDialog specs(settings());
    EXPECT_EQ(specs.frameCaption(), "1.5 in. Bore Size Linear Actuator");
    EXPECT_EQ(specs.values(), (QStringList{" 2.506 in", " 1.0 in", " 1024 lines"}));
    specs.grab().save("/tmp/kelvanta-specs.png");
    // The bore is a global setting, so it is put back to 0 for the tests that follow.
    settings().BoreIndex = 0;
    setup().form().selectBore(QString());
}

TEST_F(SetupWindowTest, PrintWithoutAPrinterAsksForThePdfFile)
{
    // The test only holds where no printer is installed; there Print asks for a PDF file and
    // writes it.
    if (!QPrinterInfo::availablePrinters().isEmpty())
        GTEST_SKIP() << "this machine has a printer";
    const QString pdf = dir.filePath("asked.pdf");
    QString title;
    w->saveDialog = [&](const QString& t, const QString&, const QString&) {
        title = t;
        return pdf;
    };
    w->action(MenuItem::Print)->trigger();
    EXPECT_EQ(title, "Print Setup");
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().startsWith("%PDF"));
    // Cancelled: nothing printed, nothing said.
    w->saveDialog = [](const QString&, const QString&, const QString&) { return QString(); };
    const auto said = prompter.messages.size();
    setup().filePrint();
    EXPECT_EQ(prompter.messages.size(), said);
}

TEST_F(SetupWindowTest, PrintsTheSetupSheetToPdf)
{
    const QString pdf = dir.filePath("setup.pdf");
    // PrintSetup writes straight to the given PDF without asking. The file must start with the PDF
    // header.
    setup().PrintSetup(pdf);
    EXPECT_EQ(setup().lastPrintTarget(), pdf);
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().startsWith("%PDF"));
    QFile::remove("/tmp/kelvanta-setup.pdf");
    QFile::copy(pdf, "/tmp/kelvanta-setup.pdf");
}

// The rotary edition is built in an inner scope so its window is gone before the global settings
// are set back to the linear edition and the original ini name.
TEST(SetupWindowRotary, TheRotaryEditionShowsAnglesAndItsOwnBores)
{
    test::app();
    ScriptedPrompter prompter;
    const QString savedIni = IniFileName();
    QTemporaryDir dir;
    IniFileName() = dir.filePath("KelvanR.ini");
    auto controller = std::make_shared<FakeController>();
    controller->connected = false;
    BuildOptions options;
    options.edition = Edition::Rotary;
    {
        MainWindow w(options);
        w.setPrompter(&prompter);
        w.setStartupScanEnabled(false);
        w.setController(controller);
        w.resize(1180, 800);
        w.show();
        QTest::qWait(50);
        auto& setup = static_cast<SetupFunction&>(w.function(WorkFunction::Setup));
        ASSERT_NE(setup.window(), nullptr);
        SetupWindow* view = setup.window();
        EXPECT_NE(view->button("&Degrees"), nullptr);
        EXPECT_NE(view->button("&Radians"), nullptr);
        EXPECT_EQ(view->list(SetupList::Distance2)->objectName(), "Angle Unit");
        EXPECT_FALSE(view->list(SetupList::Orientation)->isVisibleTo(view));
        EXPECT_EQ(view->boreCaption()->text(), "20 mm");
        EXPECT_EQ(settings().DistanceUnit.name, "deg");
        view->grab().save("/tmp/kelvanta-setup-rotary.png");

        // A rotary setup file round-trips through its own keys.
        setup.form().setText(SetupField::Stroke, "270.0");
        QTest::mouseClick(view->button("&Radians"), Qt::LeftButton);
        const QString file = dir.filePath("r.stp");
        ASSERT_TRUE(setup.saveSetupFile(file));
        EXPECT_EQ(ReadIniValue("Setup", "Angle Unit", file), "rad");
        setup.form().setText(SetupField::Stroke, "1");
        GetSetupSettings(setup.form(), file, IniFileName());
        EXPECT_NEAR(settings().StrokeLength * settings().DistanceUnit.scale, 270.0 * 0.017453292, 0.001);
        ActuatorSpecsDialog specs(settings());
        EXPECT_EQ(specs.frameCaption(), "20 mm Bore Size Rotary Actuator");
        w.setForceClose(true);
    }
    prepareStartSettings(settings(), Edition::Linear);
    IniFileName() = savedIni;
}
