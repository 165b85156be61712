// The Setup form's field rules, unit choices and ShowSettings.
#include "link/encodings.h"
#include "link/prompter.h"
#include "setup/appinfo.h"
#include "setup/setupform.h"
#include "setup/units.h"
#include "support/qt_printers.h"

#include <functional>
#include <gtest/gtest.h>

using namespace kelvanta;

namespace {
// Same fixture as the setup-file tests, minus the directory: Linear start settings in British
// units. s and prompter are declared before the form that keeps them.
class Form : public ::testing::Test {
protected:
    Form()
    {
        prepareStartSettings(s, Edition::Linear);
        form.chooseBritish();
    }
    Settings s;
    ScriptedPrompter prompter;
    SetupForm form{s, prompter};
};
}  // namespace

TEST_F(Form, UnitsChangeTheTextsButNeverTheSettings)
{
    // In British units, 10 is stored unconverted: 10 in/s and 10 in.
    form.setText(SetupField::Speed, "10");
    form.setText(SetupField::Stroke, "10");
    EXPECT_FLOAT_EQ(s.DefaultSpeed, 10);
    // Metric switches the speed unit to mm/sec and redisplays the same stored values: 10 × 25.4 =
    // 254.0.
    form.chooseMetric();
    EXPECT_EQ(s.SpeedUnit.name, "mm/sec");
    EXPECT_EQ(form.text(SetupField::Speed), "254.0");
    EXPECT_EQ(form.text(SetupField::Stroke), "254.0");
    // Back in British units, the stored values are exactly the first ones, because only the texts
    // changed.
    form.chooseBritish();
    EXPECT_EQ(s.DefaultSpeed, 10.0f);
    EXPECT_EQ(s.StrokeLength, 10.0);
    // 10 in is about 6935.09 counts, so one count is about 10 / 6935.09 ≈ 0.001442 in with the
    // start bore.
    EXPECT_NEAR(s.distanceToCounts(s.StrokeLength), 6935.09, 0.01);
}

TEST_F(Form, ZeroValuesShowTheirOwnTexts)
{
    // ShowSettings formats each field its own way: two decimals for the band, one for the monitor
    // time, none for the speed.
    form.ShowSettings();
    EXPECT_EQ(form.text(SetupField::Band), "0.01");
    EXPECT_EQ(form.text(SetupField::Monitor), "0.0");
    EXPECT_EQ(form.text(SetupField::Speed), "0");
}

TEST_F(Form, BandRule)
{
    form.setText(SetupField::Band, "0.05");
    // 0.05 in is above the 0.010 in minimum and is stored.
    EXPECT_FLOAT_EQ(s.InPositionBand, 0.05f);
    // Below the minimum, the field turns red, the stored band keeps 0.05, and one status names the
    // minimum.
    form.setText(SetupField::Band, "0.005");
    EXPECT_TRUE(form.red(SetupField::Band));
    EXPECT_FLOAT_EQ(s.InPositionBand, 0.05f);
    ASSERT_EQ(prompter.statuses.size(), 1);
    EXPECT_EQ(prompter.statuses.last().text, "The minimum value for Position Repeatability is 0.010 in");
    form.setText(SetupField::Band, "0.004");  // still red: not said again
    EXPECT_EQ(prompter.statuses.size(), 1);
    // 6 is above the upper limit: the text is replaced by 0.1, that value is stored, and the red
    // mark goes.
    form.setText(SetupField::Band, "6");
    EXPECT_FALSE(form.red(SetupField::Band));
    EXPECT_EQ(form.text(SetupField::Band), "0.1");
    EXPECT_FLOAT_EQ(s.InPositionBand, 0.1f);

    form.chooseMetric();
    form.setText(SetupField::Band, "0.1");
    // In metric the same minimum reads 0.010 × 25.4 = 0.254 mm, so 0.1 mm is refused.
    EXPECT_EQ(prompter.statuses.last().text, "The minimum value for Position Repeatability is 0.254 mm");
}

// In radians 0.1 is itself more than 5 degrees: a band above the limit is set back once, to
// 0.1 degree shown in radians, not for ever.
TEST_F(Form, BandSetBackOnceWhereTheResetIsAboveTheLimit)
{
    Settings r;
    prepareStartSettings(r, Edition::Rotary);
    SetupForm rf(r, prompter);
    // Index 1 of the second distance list is radians in the rotary edition.
    rf.chooseList(SetupList::Distance2, 1);
    ASSERT_EQ(r.DistanceUnit.name, "rad");
    rf.setText(SetupField::Band, "9");
    // 0.1 degree in radians is 0.1 × π / 180 ≈ 0.001745, shown with three decimals as 0.002.
    EXPECT_EQ(rf.text(SetupField::Band), "0.002");
    EXPECT_NEAR(r.InPositionBand, r.bandReplacement(), 1e-6);
}

TEST_F(Form, StrokeRaisesTheBandToItsLowerBound)
{
    form.setText(SetupField::Band, "0.02");
    // The band's lower bound grows with the stroke: at 200 in it is 0.026239, above the 0.02 set
    // before.
    form.setText(SetupField::Stroke, "200");
    EXPECT_NEAR(form.bandMinimum(), 0.026239, 1e-9);
    // The band is raised to the new bound rather than marked red.
    EXPECT_NEAR(s.InPositionBand, 0.026239, 1e-6);
    EXPECT_FALSE(form.red(SetupField::Band));
}

TEST_F(Form, HoldingTorqueRule)
{
    struct Case {
        const char* text;
        float stored;
        bool red;
    } cases[] = {{"50", 54, false}, {"33", 36, false}, {"100", 108, false}};
    for (const Case& c : cases) {
        EXPECT_TRUE(form.setText(SetupField::Torque, c.text));
        EXPECT_EQ(s.HoldingTorque, c.stored) << c.text;
        EXPECT_EQ(form.red(SetupField::Torque), c.red) << c.text;
    }
    // Outside the field's range (5 to 100): held to it, and the caller told.
    EXPECT_FALSE(form.setText(SetupField::Torque, "150"));
    EXPECT_EQ(s.HoldingTorque, 108);
    // The held value appears in the text only on leaving the field.
    form.finishEditing(SetupField::Torque);
    EXPECT_EQ(form.text(SetupField::Torque), "100");
}

TEST_F(Form, SpeedMessagesAreNotRepeatedWhileRedAndNotShownWhileLoading)
{
    // The rotary edition's degrees reach the controller's limit inside the field's range.
    Settings r;
    prepareStartSettings(r, Edition::Rotary);
    SetupForm rf(r, prompter);
    rf.chooseList(SetupList::Speed, 0);  // deg/sec
    // 2000 deg/sec is inside the field's range but above the controller's limit of 1137.78
    // deg/sec, so the field turns red and the stored speed is clamped.
    rf.setText(SetupField::MaxSpeed, "2000");
    EXPECT_TRUE(rf.red(SetupField::MaxSpeed));
    EXPECT_FLOAT_EQ(r.MaxSpeed, 1137.78f);
    rf.setText(SetupField::MaxSpeed, "2001");
    // The one message came with 2000; 2001, typed while still red, adds none.
    ASSERT_EQ(prompter.messages.size(), 1);
    // The limit is shown rounded to a whole 1138.
    EXPECT_EQ(prompter.messages[0].text, "Maximum speed cannot be greater than 1138 deg/sec");
    rf.setText(SetupField::MaxSpeed, "100");
    EXPECT_FALSE(rf.red(SetupField::MaxSpeed));
    EXPECT_FLOAT_EQ(r.MaxSpeed, 100);

    // While Loading is set, the same value gives neither a message nor a red mark.
    rf.Loading = true;
    rf.setText(SetupField::MaxSpeed, "2000");
    EXPECT_EQ(prompter.messages.size(), 1);
    EXPECT_FALSE(rf.red(SetupField::MaxSpeed));
}

TEST_F(Form, SpeedAboveTheControllersLimitIsClampedWithOneMessage)
{
    // The 1.5 in. bore in mm/sec: 100 counts-to-base... a speed of 2540 mm/sec passes, so
    // use a small per-count distance to reach the limit: the rotary edition's degrees.
    Settings r;
    prepareStartSettings(r, Edition::Rotary);
    SetupForm rf(r, prompter);
    rf.chooseList(SetupList::Speed, 0);  // deg/sec
    rf.setText(SetupField::Speed, "2000");
    EXPECT_TRUE(rf.red(SetupField::Speed));
    // The clamp is 100 divided by the distance per count, which is 1137.78 deg/sec in this
    // edition.
    EXPECT_FLOAT_EQ(r.DefaultSpeed, float(100 / r.DistancePerCount));
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].text, "Speed cannot be greater than 1138 deg/sec");
    // Still red, so no second message.
    rf.setText(SetupField::Speed, "2100");
    EXPECT_EQ(prompter.messages.size(), 1);
    rf.setText(SetupField::Speed, "500");
    EXPECT_FALSE(rf.red(SetupField::Speed));
    EXPECT_FLOAT_EQ(r.DefaultSpeed, 500);
}

TEST_F(Form, OtherFieldRules)
{
    form.setText(SetupField::KI, "60");
    // 60 is not kept: both the text and the stored gain become 2.
    EXPECT_EQ(form.text(SetupField::KI), "2");
    EXPECT_EQ(s.GainKI, 2);
    form.setText(SetupField::Forward, "1.234");
    // The forward limit is stored to two decimals, so 1.234 becomes 1.23.
    EXPECT_FLOAT_EQ(s.ForwardLimit, 1.23f);
    form.setText(SetupField::Reverse, "-0.5");
    form.setText(SetupField::Reverse, "abc");
    EXPECT_FLOAT_EQ(s.ReverseLimit, -0.5f);  // not a number: nothing read, the field red
    EXPECT_TRUE(form.red(SetupField::Reverse));
    form.chooseList(SetupList::Time, 1);  // sec
    form.setText(SetupField::Decel, "0.1234");
    // Times are stored in milliseconds, so 0.1234 s becomes 123.4.
    EXPECT_FLOAT_EQ(s.DefaultDecelTime, 123.4f);
    form.finishEditing(SetupField::Forward);
    // Leaving the field replaces the typed text with the stored value.
    EXPECT_EQ(form.text(SetupField::Forward), "1.23");
}

TEST_F(Form, MetricChoosesMmPerSecondEvenAfterMmPerMinute)
{
    // Index 7 of the speed list is mm/min.
    form.chooseList(SetupList::Speed, 7);
    EXPECT_EQ(s.SpeedUnit.name, "mm/min");
    form.chooseMetric();
    // chooseMetric sets mm/sec in both the settings and the list, whatever speed unit was chosen
    // before.
    EXPECT_EQ(s.SpeedUnit.name, "mm/sec");
    EXPECT_EQ(form.listText(SetupList::Speed), "mm/sec");
}

TEST_F(Form, BoreChangeReselectsTheDistanceUnit)
{
    form.chooseMetric();
    form.chooseList(SetupList::Speed, 7);
    s.BoreIndex = 1;
    // Selecting a bore that differs from the one applied resets the units: the speed falls back
    // from mm/min to mm/sec, and the distance per count becomes 0.001922077960.
    EXPECT_EQ(form.selectBore("Kelvan.ini"), BoreSelectResult::UnitsReset);
    EXPECT_NEAR(s.DistancePerCount, 0.001922077960, 1e-10);
    EXPECT_EQ(s.SpeedUnit.name, "mm/sec");
    // Selecting again with nothing changed returns Applied.
    EXPECT_EQ(form.selectBore("Kelvan.ini"), BoreSelectResult::Applied);
}

TEST_F(Form, ATextThatIsNotANumberStaysRedAndChangesNoSetting)
{
    form.chooseList(SetupList::Time, 1);  // sec
    form.setText(SetupField::Stroke, "12");
    form.setText(SetupField::Monitor, "0.05");
    form.setText(SetupField::KP, "40");
    // The settings after three valid entries; none of the bad texts below may change them.
    const Settings before = s;
    // "4O" holds the letter O, and a password of 12.5 is not a whole number; each case counts as
    // not a number for its field.
    const struct {
        SetupField field;
        const char* text;
    } cases[] = {{SetupField::Stroke, "abc"}, {SetupField::Speed, ""}, {SetupField::Monitor, "fast"},
                 {SetupField::KP, "4O"}, {SetupField::Password, "12.5"}, {SetupField::Band, "x"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        prompter.statuses.clear();
        form.setText(c.field, c.text);
        EXPECT_TRUE(form.red(c.field));
        EXPECT_EQ(form.text(c.field), c.text);  // left as typed, to be corrected
        ASSERT_EQ(prompter.statuses.size(), 1);
        // Each status starts with the field's display name followed by "must be".
        EXPECT_TRUE(prompter.statuses[0].text.startsWith(fieldName(c.field) + " must be")) << prompter.statuses[0].text.toStdString();
        form.finishEditing(c.field);
        EXPECT_TRUE(form.red(c.field));  // leaving it does not make it a number
    }
    EXPECT_EQ(s.StrokeLength, before.StrokeLength);
    EXPECT_EQ(s.MonitorTime, before.MonitorTime);
    EXPECT_EQ(s.GainKP, before.GainKP);
    EXPECT_EQ(s.DefaultSpeed, before.DefaultSpeed);
    // fieldName gives each field's display name; here the band's is In-Position Band, while its
    // minimum status calls it Position Repeatability. The list follows the form's order, not the
    // order of the cases.
    EXPECT_EQ(form.redFields(), (QStringList{"Error Upon Detecting No Encoder Counts", "In-Position Band",
                                             "Keypad Password", "Speed", "KP - Proportional Gain", "Stroke"}));
    // Still red: not said again.
    prompter.statuses.clear();
    form.setText(SetupField::Stroke, "abd");
    // Stroke was already red, so a second bad text posts no status.
    EXPECT_TRUE(prompter.statuses.isEmpty());
    form.setText(SetupField::Stroke, "11");
    EXPECT_FALSE(form.red(SetupField::Stroke));
    // A valid number clears the mark and is stored.
    EXPECT_DOUBLE_EQ(s.StrokeLength, 11);
}

TEST_F(Form, ANumberOutsideTheRangeIsRedUntilLeftThenShowsWhatIsKept)
{
    form.chooseList(SetupList::Time, 1);  // sec
    // Each case pairs a typed number outside its range with the text shown after leaving and the
    // value kept.
    const struct {
        SetupField field;
        const char* typed;
        QString shown;
        std::function<double()> kept;
        double expected;
    } cases[] = {
        {SetupField::KP, "99999999", "128", [&] { return double(s.GainKP); }, 128},
        {SetupField::Speed, "99999", "2540.0", [&] { return double(s.DefaultSpeed); }, 2540},
        // A time's range is in milliseconds, shown in seconds here (a single-precision scale).
        {SetupField::Monitor, "1e9", formatUnitValue(9e9 * 0.001f, "0.0##"), [&] { return double(s.MonitorTime); }, 9e9},
        {SetupField::InPosTimeout, "100", "66.0", [&] { return double(s.InPositionTimeout); }, 66000},
        {SetupField::Torque, "3", "5", [&] { return double(s.HoldingTorque); }, 5},
        {SetupField::KV, "20", "16", [&] { return double(s.GainKV); }, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // setText returns false, and only this field is red, so each case's finishEditing cleared
        // the previous one.
        EXPECT_FALSE(form.setText(c.field, c.typed));
        EXPECT_TRUE(form.red(c.field));
        EXPECT_EQ(form.redFields(), QStringList{fieldName(c.field)});
        // Leaving clears the red mark and shows the value held to the range: KP 99999999 becomes
        // 128, and a 100 s time-out is kept as 66000 ms, shown as 66.0.
        form.finishEditing(c.field);
        EXPECT_FALSE(form.red(c.field));
        EXPECT_EQ(form.text(c.field), c.shown);
        // The tolerance is relative to the expected value, since the times reach 9e9.
        EXPECT_NEAR(c.kept(), c.expected, c.expected * 1e-6);
    }
}

TEST_F(Form, LeavingALimitOrSpeedFieldKeepsTheNumberItThenShows)
{
    form.chooseMetric();
    // -12.74 mm, shown after leaving with one decimal as -12.7.
    form.setText(SetupField::Reverse, "-12.74");
    form.finishEditing(SetupField::Reverse);
    EXPECT_EQ(form.text(SetupField::Reverse), "-12.7");
    // The stored limit comes from the shown -12.7, not the typed -12.74, converted to inches:
    // -12.7 / 25.4 = -0.5.
    EXPECT_DOUBLE_EQ(s.ReverseLimit, float(-12.7 / 25.4));
    form.setText(SetupField::SpeedError, "50.06");
    form.finishEditing(SetupField::SpeedError);
    // Likewise, 50.06 is kept as 50.1 and stored as 50.1 / 25.4 in.
    EXPECT_EQ(form.text(SetupField::SpeedError), "50.1");
    EXPECT_FLOAT_EQ(s.SpeedErrorLimit, float(50.1 / 25.4));
}

TEST_F(Form, AnEditMarksTheFormUntilItIsSavedAgain)
{
    form.setText(SetupField::KP, "40");
    EXPECT_FALSE(form.modified());  // nothing loaded or saved yet: nothing to compare with
    // markSaved records the current values as the ones later edits are compared with.
    form.markSaved();
    EXPECT_FALSE(form.modified());
    form.setText(SetupField::KP, "41");
    // A changed gain now differs from what was saved.
    EXPECT_TRUE(form.modified());
    form.setText(SetupField::KP, "40");
    EXPECT_FALSE(form.modified());  // back to what was saved
    // A tick change also counts as a modification.
    form.setTick(SetupTick::EnableSoft, 1);
    EXPECT_TRUE(form.modified());
    form.markSaved();
    // So does a list choice, even right after a fresh markSaved.
    form.chooseList(SetupList::Orientation, 1);
    EXPECT_TRUE(form.modified());
}

// A shaft's band: at least one count, at most 5 degrees; a larger one becomes 0.1 degree in
// every angle unit (radians included, where the text "0.1" would itself be too large).
TEST(RotaryForm, BandRuleInDegreesAndRadians)
{
    Settings s;
    ScriptedPrompter prompter;
    prepareStartSettings(s, Edition::Rotary);
    SetupForm form{s, prompter};
    form.chooseBritish();
    // In the rotary edition the British system gives degrees, and below, the metric one gives
    // radians.
    ASSERT_EQ(s.DistanceUnit.name, "deg");

    form.setText(SetupField::Band, "1");
    EXPECT_FALSE(form.red(SetupField::Band));
    // A count here is 0.087890625 degree, so one degree is stored as 1 / 0.087890625 ≈ 11.38.
    EXPECT_NEAR(s.InPositionBand, 1 / 0.087890625, 1e-3) << "one degree stays one degree";
    form.setText(SetupField::Band, "4.9");
    // 4.9 degrees is under the 5-degree cap and is kept: 4.9 / 0.087890625 ≈ 55.75 counts.
    EXPECT_NEAR(s.distanceToCounts(s.InPositionBand), 55.75, 0.01);
    // 6 degrees is over the cap and becomes 0.1 degree.
    form.setText(SetupField::Band, "6");
    EXPECT_EQ(form.text(SetupField::Band), "0.1");
    EXPECT_NEAR(s.InPositionBand, 0.1 / 0.087890625, 1e-3);
    form.setText(SetupField::Band, "0.05");  // below one count
    EXPECT_TRUE(form.red(SetupField::Band));
    ASSERT_EQ(prompter.statuses.size(), 1);
    // One count, 0.087890625 degree, shown to three decimals as 0.088.
    EXPECT_EQ(prompter.statuses.last().text, "The minimum value for Position Repeatability is 0.088 deg");

    form.chooseMetric();
    ASSERT_EQ(s.DistanceUnit.name, "rad");
    // 0.05 rad is about 2.9 degrees, under the cap, so it is kept.
    form.setText(SetupField::Band, "0.05");  // 2.9 degrees
    EXPECT_FALSE(form.red(SetupField::Band));
    EXPECT_NEAR(s.InPositionBand, 0.05 / (0.087890625 * 0.017453292522222223), 0.01);
    form.setText(SetupField::Band, "0.1");  // 5.7 degrees: once replaced, no endless rule
    // 0.1 rad is about 5.7 degrees and is replaced once by 0.1 degree, shown as 0.002 rad. That
    // text is under the cap, so the rule does not fire again.
    EXPECT_EQ(form.text(SetupField::Band), "0.002");
    EXPECT_NEAR(s.InPositionBand, 0.1 / 0.087890625, 1e-3);
    // A larger 3 rad is likewise replaced by the same 0.1 degree.
    form.setText(SetupField::Band, "3");
    EXPECT_NEAR(s.InPositionBand, 0.1 / 0.087890625, 1e-3);

    // A stroke does not move the band's lower bound away from one count.
    form.setText(SetupField::Stroke, "6.283");
    // The bound stays one count in radians, 0.087890625 × π / 180 ≈ 0.00153, even with a full turn
    // as the stroke.
    EXPECT_NEAR(form.bandMinimum(), 0.0015, 0.0001);
}
