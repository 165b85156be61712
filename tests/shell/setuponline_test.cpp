// The Setup function against kelvanta-sim on a pseudo-terminal through the controller
// thread: settings download and upload, and autotune in service mode.
#include "setup/autotune_dialog.h"
#include "setup/setup_function.h"
#include "setup/setup_window.h"
#include "shell/linkcontroller.h"
#include "shell/main_window.h"
#include "shell/statusbar_widget.h"
#include "shellsupport.h"
#include "support/simprogram.h"
#include "ui/warning_dialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kelvanta;
using kelvanta::testing::SimProgram;

namespace {

bool waitFor(const std::function<bool()>& done, int ms = 30000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QTest::qWait(20);
    return done();
}

// Runs `act` on each modal window that opens, in turn.
void onModals(QList<std::function<bool(QWidget*)>> acts)
{
    auto* timer = new QTimer;
    auto queue = std::make_shared<QList<std::function<bool(QWidget*)>>>(std::move(acts));
    QObject::connect(timer, &QTimer::timeout, [timer, queue] {
        QWidget* m = QApplication::activeModalWidget();
        if (m && !queue->isEmpty() && queue->first()(m))
            queue->removeFirst();
        if (queue->isEmpty()) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(20);
}

}  // namespace

TEST(SetupOnline, DownloadUploadAndAutotuneThroughTheControllerThread)
{
    test::app();
    SimProgram sim;
    ASSERT_FALSE(sim.path().isEmpty());
    ScriptedPrompter prompter;
    MainWindow w;
    w.setPrompter(&prompter);
    w.setStartupScanEnabled(false);
    auto controller = std::make_shared<LinkController>(prompter);
    w.setController(controller);
    w.show();
    bool online = false;
    bool checked = false;
    ASSERT_TRUE(controller->selectPort(sim.path(), [&](bool ok) {
        online = ok;
        checked = true;
    }));
    ASSERT_TRUE(waitFor([&] { return checked; }));
    ASSERT_TRUE(online);
    auto& setup = static_cast<SetupFunction&>(w.function(WorkFunction::Setup));
    ASSERT_TRUE(waitFor([&] { return setup.window() != nullptr && !controller->busy(); }));

    SetupForm& form = setup.form();
    form.chooseMetric();
    form.setText(SetupField::Stroke, "300.0");
    form.setText(SetupField::Speed, "150.0");
    form.setText(SetupField::KP, "44");
    prompter.answer(Answer::No);
    setup.download();
    ASSERT_TRUE(waitFor([&] { return !controller->busy(); }));
    EXPECT_EQ(prompter.statuses.last().text, "Settings have been downloaded successfully.");

    form.chooseBritish();
    form.setText(SetupField::Stroke, "1");
    form.setText(SetupField::KP, "1");
    setup.upload();
    ASSERT_TRUE(waitFor([&] { return !controller->busy() && form.text(SetupField::KP) == "44"; }));
    EXPECT_EQ(setup.window()->field(SetupField::Stroke)->text(), "300.0");
    EXPECT_EQ(setup.window()->field(SetupField::Speed)->text(), "150.0");
    EXPECT_EQ(settings().DistanceUnit.name, "mm");

    // Autotune is offered in service mode only.
    EXPECT_FALSE(setup.window()->button("&Auto Tune")->isVisibleTo(setup.window()));
    setup.setServiceMode(true);
    EXPECT_TRUE(setup.window()->button("&Auto Tune")->isVisibleTo(setup.window()));
    onModals({[](QWidget* m) {
                  auto* warning = qobject_cast<WarningDialog*>(m);
                  if (warning)
                      warning->continueButton()->click();
                  return warning != nullptr;
              },
              [](QWidget* m) {
                  auto* options = qobject_cast<AutotuneDialog*>(m);
                  if (options) {
                      options->grab().save("/tmp/kelvanta-autotune.png");
                      options->beginButton()->click();
                  }
                  return options != nullptr;
              }});
    form.setText(SetupField::KP, "0");
    setup.startAutotune();
    ASSERT_TRUE(waitFor([&] { return w.statusStrip()->messageText().startsWith("AutoTunning"); }, 60000))
        << w.statusStrip()->messageText().toStdString();
    EXPECT_EQ(w.statusStrip()->messageText(), "AutoTunning has been successfully completed");
    for (const auto& m : prompter.messages)
        EXPECT_FALSE(m.text.startsWith("Unexpected")) << m.text.toStdString();
    EXPECT_GT(settings().GainKP, 0);
    setup.setServiceMode(false);
    w.setForceClose(true);
}
