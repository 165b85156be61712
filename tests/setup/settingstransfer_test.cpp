// The settings download and upload against the simulated controller, the commands they
// send, and the round trip window -> controller -> window.
#include "link/encodings.h"
#include "link/link.h"
#include "link/variablenames.h"
#include "setup/appinfo.h"
#include "setup/settingstransfer.h"
#include "setup/setupfile.h"
#include "sim/eepromfile.h"
#include "sim/simulatedport.h"
#include "support/qt_printers.h"
#include "support/odd_registers.h"
#include "support/simulated_link.h"

#include <gtest/gtest.h>

using namespace kelvanta;

namespace {

// Fixture that connects to the simulated controller on construction and keeps the result in
// online, which each link test asserts first. The SimulatedLink base is built before members, so
// connect runs before s and form exist. form is bound to s and the base's prompter, and the
// constructor body then loads Linear start settings and switches the form to British units.
class Transfer : public ::testing::Test, public kelvanta::testing::SimulatedLink {
protected:
    Transfer() : online(connect())
    {
        prepareStartSettings(s, Edition::Linear);
        form.chooseBritish();
    }
    bool online = false;
    Settings s;
    SetupForm form{s, prompter};
};

}  // namespace

TEST(SettingsCommands, EncodeTheSettingsInControllerUnits)
{
    Settings s;
    prepareStartSettings(s, Edition::Linear);
    s.StrokeLength = 10;
    s.DefaultSpeed = 10;
    s.ReverseLimit = -1;
    s.PosComp = true;
    s.Password = "1234";
    // With the second argument false, no command starting with i is sent. Negative values are
    // written as 32-bit two's complement hex, as aFFFFFD4A for the reverse limit of -1, and the
    // password 1234 goes as CO4D2, 4D2 being 1234 in hex.
    const QStringList c = settingsCommands(s, false);
    EXPECT_EQ(c[0], "k1B17");
    EXPECT_TRUE(c.contains("V00001B17"));
    EXPECT_TRUE(c.contains("aFFFFFD4A"));
    // B1 with PosComp on becomes B9 with AutoExecute 1, and B8 once PosComp is off, so PosComp
    // sets the value's 1 and AutoExecute its 8.
    EXPECT_TRUE(c.contains("B1"));
    EXPECT_TRUE(c.contains("CO4D2"));
    EXPECT_FALSE(c.join(' ').contains(" i"));
    // U0 closes the list.
    EXPECT_EQ(c.last(), "U0");
    s.AutoExecute = 1;
    // A password of 0 and an empty password both send CO0.
    s.Password = "0";
    const QStringList d = settingsCommands(s, true);
    EXPECT_TRUE(d.contains("B9"));
    EXPECT_TRUE(d.contains("CO0"));
    // With the second argument true, i0 is sent just before the B command.
    EXPECT_EQ(d.indexOf("i0") + 1, d.indexOf("B9"));
    s.PosComp = false;
    s.Password.clear();
    EXPECT_TRUE(settingsCommands(s, true).contains("B8"));
    EXPECT_TRUE(settingsCommands(s, true).contains("CO0"));
}

TEST(SettingsCommands, DemoProgramsUseTheSettings)
{
    Settings s;
    prepareStartSettings(s, Edition::Linear);
    s.StrokeLength = 10;
    s.DefaultSpeed = 10;
    s.DefaultAccelTime = 100;
    s.DefaultDecelTime = 100;
    // TA0064 and TD0064 carry the accel and decel times of 100 in hex.
    const QStringList p7 = demoProgram(s, 7);
    EXPECT_EQ(p7.mid(2, 4), (QStringList{"SP1B17", "TA0064", "TD0064", "FP6C6"}));
    EXPECT_EQ(p7[9], "FP1451");
    EXPECT_EQ(demoProgram(s, 8).size(), 24);
    EXPECT_EQ(demoProgram(s, 9).last(), "EN");
}

TEST(SettingsReplies, VariableNames)
{
    // The name is the text before the second field's '='; an empty name or no '=' gives an empty
    // string.
    EXPECT_EQ(variableNameFromReply("VA=8000   Dist1=00000000"), "Dist1");
    EXPECT_EQ(variableNameFromReply("VA=8000   =00000000"), "");
    EXPECT_EQ(variableNameFromReply("VA=8000   nothing"), "");
}

TEST_F(Transfer, RoundTripThroughTheControllerInBothUnitsAndBores)
{
    ASSERT_TRUE(online);
    // For each bore and unit system: fill the form, download, then upload into a fresh Settings
    // and form that start in other units and lists, and compare.
    for (int bore : {0, 1})
        for (bool metric : {false, true}) {
            SCOPED_TRACE(QStringLiteral("bore %1 metric %2").arg(bore).arg(metric).toStdString());
            s.BoreIndex = static_cast<qint16>(bore);
            form.selectBore("Kelvan.ini");
            metric ? form.chooseMetric() : form.chooseBritish();
            form.chooseList(SetupList::Time, 1);
            form.chooseList(SetupList::Orientation, 1);
            form.chooseList(SetupList::Valves, 1);
            const QList<QPair<SetupField, QString>> texts = {
                {SetupField::Stroke, metric ? "254.0" : "10.0"},  {SetupField::Speed, metric ? "127.0" : "5.0"},
                {SetupField::Accel, "0.1"},                        {SetupField::Decel, "0.25"},
                {SetupField::Band, metric ? "1.3" : "0.05"},       {SetupField::InPosTimeout, "2.5"},
                {SetupField::Torque, "50"},                        {SetupField::KP, "40"},
                {SetupField::KI, "3"},                             {SetupField::KV, "8"},
                {SetupField::KT, "30"},                            {SetupField::Monitor, "1.5"},
                {SetupField::Forward, metric ? "250.0" : "9.75"}, {SetupField::Reverse, metric ? "-12.7" : "-0.5"},
                {SetupField::MaxSpeed, metric ? "1000.0" : "40.0"}, {SetupField::SpeedError, metric ? "50.0" : "2.0"},
                {SetupField::Password, "1234"},
            };
            for (const auto& [f, t] : texts)
                form.setText(f, t);
            form.setTick(SetupTick::EnableSoft, 1);
            form.setTick(SetupTick::PosComp, 1);
            // The form writes into s, so this copy holds what is downloaded.
            const Settings sent = s;
            std::array<QString, SetupFieldCount> shown;
            for (int i = 0; i < SetupFieldCount; ++i)
                shown[i] = form.text(SetupField(i));

            // Answers No to the EEPROM question the download asks.
            prompter.answer(Answer::No);
            ASSERT_TRUE(DownloadSettings(link, s));
            EXPECT_EQ(prompter.statuses.last().text, "Settings have been downloaded successfully.");

            // Another window state, then the upload brings it all back.
            Settings other;
            // other starts British with the time list at 1, so bore, units and lists must come
            // back from the controller alone.
            prepareStartSettings(other, Edition::Linear);
            ScriptedPrompter p2;
            // f2 reports to its own prompter p2, so its statuses are checked apart from the
            // fixture's.
            SetupForm f2(other, p2);
            f2.chooseBritish();
            f2.chooseList(SetupList::Time, 1);
            ASSERT_TRUE(UploadSettings(link, f2, "Kelvan.ini"));
            EXPECT_EQ(p2.statuses.last().text, "Settings have been uploaded successfully from the controller.");
            for (int i = 0; i < SetupFieldCount; ++i)
                EXPECT_EQ(f2.text(SetupField(i)), shown[i]) << i;
            EXPECT_EQ(other.BoreIndex, bore);
            EXPECT_EQ(other.DistanceUnit.name, sent.DistanceUnit.name);
            // The controller holds whole counts: what it holds is what comes back.
            EXPECT_NEAR(other.DefaultSpeed, sent.DefaultSpeed, sent.DistancePerCount);
            EXPECT_FLOAT_EQ(other.InPositionTimeout, sent.InPositionTimeout);
            EXPECT_EQ(other.HoldingTorque, sent.HoldingTorque);
            EXPECT_EQ(other.MonitorTime, sent.MonitorTime);
            EXPECT_EQ(other.Password, "1234");
            EXPECT_EQ(other.OrientationIndex, 1);
            EXPECT_EQ(other.ValvesIndex, 1);
            EXPECT_TRUE(other.SoftLimits);
            EXPECT_TRUE(other.PosComp);
            EXPECT_EQ(other.AutoExecute, 0);
            EXPECT_NEAR(other.StrokeLength, sent.StrokeLength, 0.002);
        }
}

TEST_F(Transfer, EepromQuestionAndItsReplies)
{
    ASSERT_TRUE(online);
    // With Yes to the EEPROM question, the question is asked once and the status names the EEPROM
    // save.
    prompter.answer(Answer::Yes);
    ASSERT_TRUE(DownloadSettings(link, s));
    EXPECT_EQ(prompter.messages[0].text, "Do you also want to save the settings to the controller EEPROM?");
    EXPECT_EQ(prompter.statuses.last().text,
              "Settings have been successfully downloaded and saved in controller EEPROM.");
    EXPECT_TRUE(prompter.messages.size() == 1);
}

TEST_F(Transfer, UploadReadsRepliesAtTheirPositions)
{
    ASSERT_TRUE(online);
    // readSettingsReplies stores each reply under its query. This controller sends t as one
    // 47-character reply, no separate ta, and SW in dm.
    const SettingsReplies r = readSettingsReplies(link);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.reply("t").size(), 47);
    EXPECT_FALSE(r.has("ta"));
    EXPECT_TRUE(r.reply("dm").contains("SW"));
    EXPECT_TRUE(r.monitoring);  // the simulated controller's firmware is 2.22

    // Replies of another layout, as an older controller sends them.
    SettingsReplies older;
    older.ok = true;
    // Older layout: ta and td each carry one time, TA=00C8 and TD=012C giving 200 and 300; dm
    // lacks SW; KP=0012 is 18, and RL=FFFFFD4A comes out near -1.0 in.
    older.replies = {{"dD", "VL=?"},       {"t", "TA=0064"},  {"ta", "TA=00C8"},
                     {"td", "TD=012C"},    {"dm", "RL=FFFFFD4A    FL=00001B17    LE=0001"},
                     {"dP", "KP=0012"},   {"dI", "KI=0040"}};
    form.chooseList(SetupList::Time, 0);
    // Values set here show which fields a reply leaves untouched.
    form.setText(SetupField::InPosTimeout, "777");
    form.setText(SetupField::MaxSpeed, "12");
    applySettingsReplies(form, older, "Kelvan.ini");
    // The form ends with the valves list disabled at index 0.
    EXPECT_FALSE(form.valvesEnabled);
    EXPECT_EQ(form.listIndex(SetupList::Valves), 0);
    EXPECT_FLOAT_EQ(s.DefaultAccelTime, 200);
    EXPECT_FLOAT_EQ(s.DefaultDecelTime, 300);
    EXPECT_FLOAT_EQ(s.InPositionTimeout, 777);  // left alone
    EXPECT_FLOAT_EQ(s.MaxSpeed, 12);            // no "SW": left alone
    EXPECT_TRUE(s.SoftLimits);
    EXPECT_NEAR(s.ReverseLimit, -1.0, 0.01);
    EXPECT_EQ(s.GainKP, 18);
    EXPECT_EQ(s.GainKI, 2);  // 64 is above 50
}

// Numbers no setting can be are read without overflowing a conversion, and change nothing.
TEST_F(Transfer, GarbledNumbersInRepliesChangeNothing)
{
    // BR=1 first sets a known bore size and DistancePerCount to compare against.
    SettingsReplies larger;
    larger.ok = true;
    larger.replies = {{"db", "BR=1"}};
    applySettingsReplies(form, larger, "Kelvan.ini");
    ASSERT_EQ(s.BoreSize, 1);
    const double perCount = s.DistancePerCount;
    const int orientation = form.listIndex(SetupList::Orientation);
    // Bore values far beyond any real bore, two past the signed 32-bit range, and an orientation
    // of 7FFFFFFF each leave bore, DistancePerCount and orientation as they were.
    for (const char* bore : {"BR=8000000", "BR=7FFFFFFF", "BR=80000000"}) {
        SettingsReplies garbled;
        garbled.ok = true;
        garbled.replies = {{"db", bore}, {"dO", "OR=7FFFFFFF"}};
        applySettingsReplies(form, garbled, "Kelvan.ini");
        EXPECT_EQ(s.BoreSize, 1) << bore;
        EXPECT_EQ(s.DistancePerCount, perCount) << bore;
        EXPECT_EQ(form.listIndex(SetupList::Orientation), orientation) << bore;
    }
}

TEST_F(Transfer, VariableNamesAreReadFromTheController)
{
    ASSERT_TRUE(online);
    const auto names = ReadVariableNames(link);
    ASSERT_TRUE(names.has_value());
    ASSERT_EQ(names->size(), 64);
    // The first name comes back without the '=' of its reply.
    EXPECT_FALSE(names->at(0).isEmpty());
    EXPECT_FALSE(names->at(0).contains('='));
}

TEST_F(Transfer, APasswordNeverShowsInAFailureText)
{
    ASSERT_TRUE(online);
    s.Password = "4321";
    // With every write refused the download fails, and CommErrorText must not contain 10E1, the
    // hex form of the password 4321.
    link.LinkHalted = true;  // every write is refused
    prompter.answer(Answer::No);
    EXPECT_FALSE(DownloadSettings(link, s));
    link.LinkHalted = false;
    EXPECT_FALSE(link.CommErrorText.contains("10E1"));
}

TEST(Autotune, CommandsStatusAndGains)
{
    EXPECT_EQ(autotuneCommand(false, 12, false), "Au2");
    EXPECT_EQ(autotuneCommand(true, 4, true), "AU0");  // 8.82 lb
    EXPECT_EQ(autotuneCommand(true, 5, true), "AU2");  // 11.0 lb
    EXPECT_FALSE(autotuneEnded("SR=0010"));
    EXPECT_TRUE(autotuneEnded("SR=0003"));
    // gainFromReply reads the hex after '=': KP=0012 gives 18 and BT=0020 gives 32. A KV reply
    // read as P, or a reply with no '=', gives 0.
    EXPECT_EQ(gainFromReply("KP=0012", 'P'), 18);
    EXPECT_EQ(gainFromReply("BT=0020", 'I'), 32);
    EXPECT_EQ(gainFromReply("KV=0020", 'P'), 0);
    EXPECT_EQ(gainFromReply("?", 'P'), 0);
}

TEST_F(Transfer, AutotuneOnTheSimulatedControllerEndsWithGains)
{
    ASSERT_TRUE(online);
    ASSERT_TRUE(link.WriteCommand("s"));
    link.ReceiveResponse();
    ASSERT_TRUE(link.WriteCommand(autotuneCommand(false, 0, false)));
    link.ReceiveResponse();
    bool ended = false;
    // Polls dR every 100 ms of simulated clock, up to 600 times, until the reply says autotune has
    // ended.
    for (int i = 0; i < 600 && !ended; ++i) {  // up to 60 simulated seconds
        clock.advance(100);
        ASSERT_TRUE(link.WriteCommand("dR"));
        ended = autotuneEnded(link.ReadReply());
    }
    ASSERT_TRUE(ended);
    // Both gains read back after autotune must be above zero.
    ASSERT_TRUE(link.WriteCommand("dP"));
    EXPECT_GT(gainFromReply(link.ReadReply(), 'P'), 0);
    ASSERT_TRUE(link.WriteCommand("dt"));
    EXPECT_GT(gainFromReply(link.ReadReply(), 't'), 0);
}

TEST(SettingsUpload, UploadThenDownloadLeavesEveryRegisterAsItWas)
{
    for (int bore : {0, 1})
        for (int units : {0, 1}) {
            SCOPED_TRACE(QStringLiteral("bore %1 units %2").arg(bore).arg(units).toStdString());
            // Each pass uses its own simulated controller so registers do not carry over.
            kelvanta::testing::SimulatedLink l;
            ASSERT_TRUE(l.connect());
            // The controller is loaded with this register set before the upload, and it is the
            // reference for the comparison at the end.
            const sim::Registers held = test::oddRegisters(bore, units);
            l.sim().device().state.reg = held;
            Settings s;
            prepareStartSettings(s, Edition::Linear);
            SetupForm form(s, l.prompter);
            // As the Setup window loads: inches and seconds, then the controller's values.
            form.Loading = true;
            form.chooseBritish();
            ASSERT_TRUE(UploadSettings(l.link, form, "Kelvan.ini"));
            form.Loading = false;
            form.ShowSettings();
            EXPECT_TRUE(s.loaded);
            EXPECT_EQ(s.DistanceUnit.name, units ? "mm" : "in");
            // No field out of range and no message box: every uploaded value fits the form.
            EXPECT_TRUE(form.redFields().isEmpty()) << form.redFields().join(", ").toStdString();
            EXPECT_TRUE(l.prompter.messages.isEmpty()) << l.prompter.messages.value(0).text.toStdString();
            l.prompter.answer(Answer::No);
            ASSERT_TRUE(DownloadSettings(l.link, s));
            // Downloading straight back must leave every register unchanged, compared as text.
            EXPECT_EQ(registersText(l.sim().registers()), registersText(held));
        }
}

TEST(SettingsUpload, ASpeedAtItsBoundInMillimetresIsNotTakenForOneOutsideIt)
{
    // The controller's own speeds, read in millimetres: 100 in/s comes out a hair above
    // 2540 mm/sec, which the field shows as its maximum.
    kelvanta::testing::SimulatedLink l;
    ASSERT_TRUE(l.connect());
    // units 1 makes the controller report in millimetres.
    l.sim().device().state.reg.units = 1;
    const sim::Registers held = l.sim().registers();
    Settings s;
    prepareStartSettings(s, Edition::Linear);
    SetupForm form(s, l.prompter);
    ASSERT_TRUE(UploadSettings(l.link, form, "Kelvan.ini"));
    EXPECT_EQ(s.DistanceUnit.name, "mm");
    EXPECT_TRUE(l.prompter.messages.isEmpty()) << l.prompter.messages.value(0).text.toStdString();
    l.prompter.answer(Answer::No);
    ASSERT_TRUE(DownloadSettings(l.link, s));
    // The speed at its bound is neither flagged nor changed on the way back.
    EXPECT_EQ(registersText(l.sim().registers()), registersText(held));
}

TEST(SettingsUpload, ValuesOutsideAFieldsRangeAreShownAsKeptAndSaidOnce)
{
    kelvanta::testing::SimulatedLink l;
    ASSERT_TRUE(l.connect());
    sim::Registers r = l.sim().registers();
    // KV, KI and torque are set outside the form's range, while monitorTime 50 is inside it.
    r.kv = 20;
    r.ki = 40;
    r.holdingTorque = 3;
    r.monitorTime = 50;  // inside the range in seconds too: 0.05 sec
    l.sim().device().state.reg = r;
    Settings s;
    prepareStartSettings(s, Edition::Linear);
    SetupForm form(s, l.prompter);
    form.chooseBritish();
    form.chooseList(SetupList::Time, 1);  // sec
    ASSERT_TRUE(UploadSettings(l.link, form, "Kelvan.ini"));
    // Out-of-range values are replaced by the form's own, 16, 32 and 5 %, both in the field and in
    // s.
    EXPECT_EQ(form.text(SetupField::KV), "16");
    EXPECT_EQ(s.GainKV, 16);
    EXPECT_EQ(form.text(SetupField::KI), "32");
    EXPECT_EQ(s.GainKI, 32);
    EXPECT_EQ(form.text(SetupField::Torque), "5");
    EXPECT_EQ(s.HoldingTorque, 5);
    // 50 shows as 0.05 with the time list in seconds, and is stored as 50.
    EXPECT_EQ(form.text(SetupField::Monitor), "0.05");
    EXPECT_EQ(s.MonitorTime, 50);
    // All replaced values are named in one message.
    ASSERT_EQ(l.prompter.messages.size(), 1);
    const QString said = l.prompter.messages[0].text;
    EXPECT_TRUE(said.contains("KV - Velocity Gain: the controller holds 20; 16 is kept.")) << said.toStdString();
    EXPECT_TRUE(said.contains("KI - Integral Gain: the controller holds 40; 32 is kept.")) << said.toStdString();
    EXPECT_TRUE(said.contains("Holding Torque: the controller holds 3 %; 5 % is kept.")) << said.toStdString();
    EXPECT_FALSE(said.contains("Encoder")) << said.toStdString();
    // What is shown is what goes back.
    l.prompter.answer(Answer::No);
    ASSERT_TRUE(DownloadSettings(l.link, s));
    // The kept values, not the controller's, are written back.
    EXPECT_EQ(l.sim().registers().kv, 16);
    EXPECT_EQ(l.sim().registers().ki, 32);
    EXPECT_EQ(l.sim().registers().holdingTorque, 5);
    EXPECT_EQ(l.sim().registers().monitorTime, 50);
}

TEST(SettingsUpload, ANoisyLineFailsTheUploadNamingTheSettingAndChangesNothing)
{
    const struct {
        const char* name;
        SimFaults faults;
    } cases[] = {
        {"drop", {.dropEveryNth = 3}},      {"garbage", {.garbageEveryNth = 3}}, {"banner", {.bannerEveryNth = 3}},
        {"silent", {.silent = true}},       {"late", {.lateMs = 2500}},          {"hang-up", {.hangUpAfter = 6}},
        {"garbage 7", {.garbageEveryNth = 7}}, {"drop 11", {.dropEveryNth = 11}},
    };
    // Each case puts one fault on the simulated line before the replies are read.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kelvanta::testing::SimulatedLink l;
        ASSERT_TRUE(l.connect());
        Settings s;
        prepareStartSettings(s, Edition::Linear);
        SetupForm form(s, l.prompter);
        form.chooseBritish();
        form.setText(SetupField::KP, "40");
        form.setText(SetupField::KT, "30");
        form.setText(SetupField::Stroke, "7.5");
        form.setText(SetupField::Speed, "3.0");
        // Field texts before the failed upload, to compare after it.
        std::array<QString, SetupFieldCount> texts;
        for (int i = 0; i < SetupFieldCount; ++i)
            texts[i] = form.text(SetupField(i));
        l.sim().setFaults(c.faults);
        // The read must fail and name the query that failed, and CommErrorText must name that
        // query's setting.
        const SettingsReplies replies = readSettingsReplies(l.link);
        EXPECT_FALSE(replies.ok);
        EXPECT_FALSE(replies.failedQuery.isEmpty());
        EXPECT_TRUE(l.link.CommErrorText.contains(settingOfQuery(replies.failedQuery) + " could not be read"))
            << l.link.CommErrorText.toStdString();
        // Applying failed replies must change no field text and no setting, and must leave loaded
        // false.
        applySettingsReplies(form, replies, "Kelvan.ini");
        for (int i = 0; i < SetupFieldCount; ++i)
            EXPECT_EQ(form.text(SetupField(i)), texts[i]) << i;
        EXPECT_EQ(s.GainKP, 40);
        EXPECT_EQ(s.GainKT, 30);
        EXPECT_DOUBLE_EQ(s.StrokeLength, 7.5);
        EXPECT_FALSE(s.loaded);
        // No success status may appear.
        for (const auto& st : l.prompter.statuses)
            EXPECT_NE(st.text, "Settings have been uploaded successfully from the controller.");
    }
}

TEST(SettingsUpload, RepliesThatDoNotMatchTheirQuery)
{
    const struct {
        const char* query;
        const char* reply;
        bool matches;
    } cases[] = {
        {"dk", "SK=00001B17", true},  {"dk", "", false},          {"dk", "OR=0", false},
        {"dk", "SK=00#01B17", false}, {"dk", "SK=", false},       {"dP", "KP=0012", true},
        {"dP", "BT=0012", true},      {"dP", "KI=0012", false},   {"dw", "IB=0007", true},
        {"dw", "IB=07", false},       {"dD", "VL=?", true},       {"dD", "VL=x", false},
        {"dB", "BF=9", true},         {"dB", "BF=A", false},      {"t", "TA=0064", true},
        {"t", "TA=00\r\nKelvanta", false},
        {"dm", "RL=FFFFFD4A   FL=00001B17   LE=0001", true},
        {"dm", "RL=FFFFFD4A   FL=00001B1", false},
        {"c", "PW=04D2", true},       {"c", "\xff\xfePW=04D2", false},
    };
    // A reply matches only when it starts with its query's prefix (dP takes KP or BT) and holds a
    // value of the expected length with no stray characters; for dm all three fields must be
    // there, and VL=? is accepted. Bytes before the prefix, or a second line after the value,
    // fail.
    for (const auto& c : cases)
        EXPECT_EQ(replyMatchesQuery(c.query, QString::fromLatin1(c.reply)), c.matches) << c.query << " " << c.reply;
}
