// The command editor windows: every editor opened on a line it wrote and confirmed at once
// gives the line back unchanged; the checks, defaults and descriptions of the editors; a
// program written only through the editors generates the same controller text as the same
// program loaded from that text.
#include "editors/conditions_dialog.h"
#include "editors/feed_dialog.h"
#include "editors/lineeditors_dialog.h"
#include "editors/simple_dialog.h"
#include "editors/variables_dialog.h"
#include "editorsupport.h"
#include "link/encodings.h"
#include "program/linedescription.h"
#include "program/programdocument.h"
#include "program/sourcegenerator.h"
#include "program/sourceloader.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

using namespace kelvanta;
using kelvanta::test::EditorFixture;

namespace {

// One round-trip case: the tag tagForLine must give for the line, and the line the editor must
// hand back unchanged after OK.
struct RoundTrip {
    const char* tag;
    ProgramLine line;
};

// Shared empty string for the fields a command leaves unused, so each case spells out every field
// its editor writes.
const QString none = QString();

}  // namespace

TEST_F(EditorFixture, EveryEditorGivesAStoredLineBackUnchanged)
{
    // A count value: 1.44 divided by the distance per count, narrowed to float and widened again.
    // The SetVar case with Setting 1 uses it, and the round trip compares it exactly.
    const double counts = double(float(1.44 / settings().DistancePerCount));
    // Moves with Setting 0 take the move tag and those with Setting 1 take move&output. Quantities
    // written as strings such as \800Ah name variables instead of numbers, as the picker test
    // below shows for \800Ah.
    const RoundTrip cases[] = {
        {"move", {.command = "FP", .Data = 5.0, .Setting = "0", .Speed = 10.0, .AccelTime = 100.0, .Deceltime = "150",
                  .condition = none, .Output = none, .AfterDist = none, .Setting2 = 0, .Condition2 = none,
                  .Output2 = none, .AfterDist2 = none}},
        {"move", {.command = "FP", .Data = -3.25, .Setting = "0", .Speed = 4.5, .AccelTime = 50.0, .Deceltime = "50",
                  .condition = none, .Output = none, .AfterDist = none, .Setting2 = 0, .Condition2 = none,
                  .Output2 = none, .AfterDist2 = none}},
        {"move", {.command = "FL", .Data = -2.0, .Setting = "0", .Speed = 10.0, .AccelTime = 100.0, .Deceltime = "100",
                  .condition = none, .Output = none, .AfterDist = none, .Setting2 = 0, .Condition2 = none,
                  .Output2 = none, .AfterDist2 = none}},
        {"move", {.command = "FL", .Data = "\\800Ah", .Setting = "0", .Speed = "\\8003h", .AccelTime = "\\8004h",
                  .Deceltime = "\\8005h", .condition = none, .Output = none, .AfterDist = none, .Setting2 = 0,
                  .Condition2 = none, .Output2 = none, .AfterDist2 = none}},
        {"move&output", {.command = "FP", .Data = 5.0, .Setting = "1", .Speed = 10.0, .AccelTime = 100.0,
                         .Deceltime = "150", .condition = "C", .Output = "0101", .AfterDist = 0.5, .Setting2 = 1,
                         .Condition2 = "0", .Output2 = 3, .AfterDist2 = 0.75}},
        {"move&output", {.command = "FL", .Data = 1.0, .Setting = "1", .Speed = 10.0, .AccelTime = 100.0,
                         .Deceltime = "100", .condition = "1", .Output = 2, .AfterDist = "\\8008h", .Setting2 = 0,
                         .Condition2 = none, .Output2 = none, .AfterDist2 = none}},
        {"input", {.command = "WI", .condition = "A", .Output = "00000101"}},
        {"input", {.command = "WI", .condition = "8", .Output = "01111010"}},
        {"input", {.command = "WI", .condition = "0", .Output = 7}},
        {"Pause", {.command = "PI", .condition = "0", .Output = 0}},
        {"Pause", {.command = "PI", .condition = "1", .Output = 2}},
        {"output", {.command = "SO", .condition = "1", .Output = 1}},
        {"output", {.command = "SO", .condition = "8", .Output = "1010"}},
        {"if_goto", {.command = "GT", .Setting = none, .LineNum = "5", .condition = none, .Output = none,
                     .Condition2 = none, .JumpProgram = false, .VariableUsed = none}},
        {"if_goto", {.command = "GT", .Setting = none, .LineNum = "3", .condition = none, .Output = none,
                     .Condition2 = "Call", .JumpProgram = true, .VariableUsed = none}},
        {"if_goto", {.command = "GT", .Setting = "8003h", .LineNum = "5", .condition = "0000001000000101",
                     .Output = none, .Condition2 = none, .JumpProgram = false, .VariableUsed = "8004h"}},
        {"if_goto", {.command = "FI", .Setting = none, .LineNum = "7", .condition = "0", .Output = 4,
                     .Condition2 = none, .JumpProgram = false, .VariableUsed = none}},
        {"if_goto", {.command = "FI", .Setting = none, .LineNum = "2", .condition = "C", .Output = "00000011",
                     .Condition2 = "GoTo", .JumpProgram = true, .VariableUsed = none}},
        {"FeedSensor", {.command = "FS", .Data = 1, .Setting = "1", .LineNum = 0, .Speed = 2.5, .condition = "1",
                        .Output = 1}},
        {"FeedSensor", {.command = "FS", .Data = 0, .Setting = "1", .LineNum = 1, .Speed = "\\8002h",
                        .condition = "A", .Output = "00000110"}},
        {"home", {.command = "HM", .Setting = "1", .Speed = 2.0}},
        {"torque", {.command = "HT", .Data = 54}},
        {"time", {.command = "WT", .Data = 1000}},
        {"time", {.command = "WT", .Data = "\\8005h"}},
        {"repeat", {.command = "RP", .Data = "3"}},
        {"repeat", {.command = "RP", .Data = "\\802Ah"}},
        {"position", {.command = "DP", .Data = -0.5}},
        {"comment", {.command = "NO", .Data = "pick and place"}},
        {"limits", {.command = "SL", .Data = 1}},
        {"limits", {.command = "SL", .Data = 0}},
        {"servo", {.command = "SS", .Data = "640A0550"}},
        {"IPB", {.command = "PR", .Data = 0.01}},
        {"IPB", {.command = "PR", .Data = 0.25}},
        {"Thrust", {.command = "OM", .Data = 50 * 1.08, .LineNum = 1, .Speed = 1}},
        {"Thrust", {.command = "OM", .Data = 80 * 1.08, .LineNum = 0, .Speed = 0}},
        {"PandR", {.command = "MG", .Data = "Ready", .Setting = "0", .VariableUsed = "-1"}},
        {"PandR", {.command = "MG", .Data = "Offset", .Setting = "1", .VariableUsed = "800Ah"}},
        {"SetVar", {.command = "SC", .Data = 2.5, .Setting = "0", .VariableUsed = "\\8003h"}},
        {"SetVar", {.command = "SC", .Data = counts, .Setting = "1", .VariableUsed = "\\9003h"}},
        {"SetVar", {.command = "SV", .Data = 80, .Setting = "1", .VariableUsed = "\\8005h"}},
    };
    // For each case, the tag is checked, the editor opens on the line, and OK is pressed at once.
    // The result must equal the line, with no message shown. Messages are cleared every time so
    // one case cannot fail the next.
    for (const RoundTrip& c : cases) {
        const QString tag = QString::fromLatin1(c.tag);
        EXPECT_EQ(tagForLine(c.line), tag) << c.tag;
        std::unique_ptr<EditorDialog> dialog = editorForTag(tag, c.line);
        ASSERT_TRUE(dialog) << c.tag;
        dialog->pressOK();
        EXPECT_EQ(dialog->result(), c.line) << c.tag << " " << c.line.command.toStdString() << " "
                                            << c.line.condition.toStdString();
        EXPECT_TRUE(prompter.messages.isEmpty()) << c.tag;
        prompter.messages.clear();
    }
}

TEST_F(EditorFixture, NewLinesTakeTheEditorsDefaults)
{
    // No editor owns CO, so every editor opened on this line starts from its own defaults.
    const ProgramLine blank{.command = "CO"};
    // Opens the editor for a tag on the blank line, confirms it at once, and returns the line it
    // stores.
    auto ok = [&](const char* tag) {
        std::unique_ptr<EditorDialog> d = editorForTag(QString::fromLatin1(tag), blank);
        d->pressOK();
        return d->result();
    };
    const ProgramLine move = ok("move");
    EXPECT_EQ(move.command, "FP");
    EXPECT_EQ(move.Speed, LineValue(10.0));
    EXPECT_EQ(move.Setting, "0");
    EXPECT_EQ(move.Output, LineValue(QString()));
    EXPECT_EQ(move.Setting2, 0);
    // The wait defaults to 1000, one second; output and input both default to code 1; and a new
    // move is an absolute FP at speed 10 with no output.
    EXPECT_EQ(ok("time").Data, LineValue(1000.0));  // one second
    EXPECT_EQ(ok("output").Output, LineValue(1));
    EXPECT_EQ(ok("output").condition, "1");
    EXPECT_EQ(ok("input").condition, "1");
    EXPECT_EQ(ok("torque").Data, LineValue(GetInteger(51 * 1.08)));  // 55 units shows 51 %
    EXPECT_EQ(ok("Thrust").Data, LineValue(50 * 1.08));              // ...and 50 % here
    EXPECT_EQ(ok("IPB").Data, LineValue(0.01));
    EXPECT_EQ(ok("limits").Data, LineValue(0));
    EXPECT_EQ(ok("servo").Data, LineValue(QStringLiteral("1402043C")));
    EXPECT_EQ(ok("home").Speed, LineValue(12.0));
    EXPECT_EQ(ok("if_goto").LineNum, LineValue(QStringLiteral("1")));
    EXPECT_EQ(ok("PandR").VariableUsed, "-1");
}

TEST_F(EditorFixture, MoveEditorChecksAndOutputDefaults)
{
    // A new move&output has no output condition, so OK is refused with one message and the output
    // tab, index 1, is brought forward.
    FeedDialog d(QStringLiteral("move&output"), ProgramLine{.command = "CO"});
    d.pressOK();
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].text, "You need to specify an output condition");
    EXPECT_EQ(d.tabs()->currentIndex(), 1);
    // Showing the output tab chose High and output 1.
    EXPECT_TRUE(d.output1()->codeOption("1")->isChecked());
    EXPECT_TRUE(d.output1()->numberOption(1)->isChecked());

    // Outputs 1 and 3 high on the multiple tab.
    d.output1()->setCurrentIndex(1);
    // Multiple form with code C: ticks 1 and 3 of the four outputs read x1x1 in both the label and
    // GetByteString, and 0101 is stored.
    d.output1()->codeOption("C")->click();
    d.output1()->tick(1)->setChecked(true);
    d.output1()->tick(3)->setChecked(true);
    EXPECT_EQ(d.output1()->multipleLabel()->text(), "Set output bits x1x1 high");
    EXPECT_EQ(d.GetByteString(), "x1x1");
    // Row 4 is on the output tab. It gets 1 here, and OK then accepts the line with code C.
    d.row(4)->field()->setValue(1);
    d.pressOK();
    EXPECT_EQ(d.result().condition, "C");
    EXPECT_EQ(d.result().Output, LineValue(QStringLiteral("0101")));

    prompter.messages.clear();
    // An FL line opens as incremental with the direction enabled. Choosing backward stores the row
    // 3 distance of 2 as -2.0, and a speed of 150 in row 0 is then refused with the in/sec limit.
    FeedDialog inc(QStringLiteral("move"), ProgramLine{.command = "FL", .Data = 1.0, .Setting = "0", .Speed = 5.0,
                                                       .AccelTime = 100.0, .Deceltime = "100"});
    EXPECT_TRUE(inc.incrementalOption()->isChecked());
    EXPECT_TRUE(inc.forwardOption()->isEnabled());
    inc.backwardOption()->setChecked(true);
    inc.row(3)->field()->setValue(2);
    inc.pressOK();
    EXPECT_EQ(inc.result().Data, LineValue(-2.0));
    inc.row(0)->field()->setValue(150);
    inc.pressOK();
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].text, "Speed cannot be greater than 100 in/sec");

    // Absolute moves keep their sign and disable the direction.
    FeedDialog abs(QStringLiteral("move"), ProgramLine{.command = "CO"});
    EXPECT_FALSE(abs.forwardOption()->isEnabled());
    abs.row(3)->field()->setValue(-4);
    abs.pressOK();
    EXPECT_EQ(abs.result().Data, LineValue(-4.0));
}

TEST_F(EditorFixture, TogglingAQuantityToAVariableAsksThePicker)
{
    // nested plays the user in the picker that the toggle opens: it selects item 10, accepts, and
    // returns the picker's result.
    FeedDialog d(QStringLiteral("move"), ProgramLine{.command = "CO"});
    nested = [](QDialog& dialog) {
        auto* pick = qobject_cast<PickVarDialog*>(&dialog);
        pick->list()->setCurrentItem(pick->list()->topLevelItem(10));
        pick->acceptButton()->click();
        return dialog.result();
    };
    // Toggling row 3, the distance, to a variable shows the picked name and hides the teach
    // button. The stored Data becomes the variable reference \800Ah instead of a number.
    d.row(3)->toggle()->click();
    EXPECT_EQ(d.row(3)->variableBox()->text(), VariableNames()[10]);
    EXPECT_FALSE(d.teachButton()->isVisibleTo(&d));
    d.pressOK();
    EXPECT_EQ(d.result().Data, LineValue(QStringLiteral("\\800Ah")));

    // Closing the picker without a choice leaves the value.
    nested = [](QDialog&) { return int(QDialog::Rejected); };
    d.row(0)->toggle()->click();
    EXPECT_FALSE(d.row(0)->byVariable());
}

TEST_F(EditorFixture, InputConditionEditors)
{
    WaitInDialog wait(QStringLiteral("wait"), ProgramLine{.command = "CO"});
    // Tab 1 is the multiple-input form. Ticks 1 and 3 under code A store 00000101. Switching the
    // code to 8 with the same ticks stores the inverted byte 01111010, the same pair bitString
    // gives.
    ConditionTabs* t = wait.conditionTabs();
    t->setCurrentIndex(1);
    t->codeOption("A")->click();
    t->tick(1)->setChecked(true);
    t->tick(3)->setChecked(true);
    EXPECT_EQ(t->multipleLabel()->text(), "Wait for input bits xxxxx1x1 to go Closed");
    wait.pressOK();
    EXPECT_EQ(wait.result().condition, "A");
    EXPECT_EQ(wait.result().Output, LineValue(QStringLiteral("00000101")));
    t->codeOption("8")->click();
    wait.pressOK();
    EXPECT_EQ(wait.result().Output, LineValue(QStringLiteral("01111010")));

    // A pause whose mask is zero is switched off, as its description says.
    WaitInDialog pause(QStringLiteral("pause"), ProgramLine{.command = "PI", .condition = "A", .Output = "00000000"});
    // Opened on code A with a zero mask, the editor checks turnOff and hides the tabs. OK then
    // stores the switched-off form, code 0 with Output 0.
    EXPECT_TRUE(pause.turnOff()->isChecked());
    EXPECT_FALSE(pause.conditionTabs()->isVisibleTo(&pause));
    pause.pressOK();
    EXPECT_EQ(pause.result().Output, LineValue(0));
    EXPECT_EQ(pause.result().condition, "0");

    // A comparison needs its two variables and an operator.
    IfGotoDialog jump(ProgramLine{.command = "CO"});
    jump.conditional()->setChecked(true);
    jump.conditionTabs()->setCurrentIndex(2);
    jump.pressOK();
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages[0].text.contains("select a variable in each list"));
    jump.varList1()->setCurrentItem(jump.varList1()->topLevelItem(3));
    jump.varList2()->setCurrentItem(jump.varList2()->topLevelItem(4));
    jump.lineField()->setValue(5);
    jump.pressOK();
    EXPECT_EQ(jump.result().condition, "0000001000000101");
    EXPECT_EQ(jump.result().Setting, "8003h");
    EXPECT_EQ(jump.varList1()->topLevelItem(3)->text(0), "3") << "listed by number, as in the other editors";

    FdSensorDialog feed(ProgramLine{.command = "CO"});
    // A new feed-to-sensor with only a speed set stores Data 1 and condition 1.
    feed.speedRow()->field()->setValue(0.01);
    feed.pressOK();
    EXPECT_EQ(feed.result().Data, LineValue(1));  // no direction chosen: forward
    EXPECT_EQ(feed.result().condition, "1");
}

TEST_F(EditorFixture, SimpleEditorsKeepTheirLimits)
{
    // 50 percent is stored as 54.0, which is 50 times 1.08.
    HoldTorDialog torque(ProgramLine{.command = "CO"});
    torque.torqueField()->setValue(50);
    torque.pressOK();
    EXPECT_EQ(torque.result().Data, LineValue(54.0));

    OperModeDialog mode(ProgramLine{.command = "CO"});
    // Choosing thrust shows the force field in lbf.
    mode.thrustOption()->setChecked(true);
    EXPECT_TRUE(mode.forceLbf()->isVisibleTo(&mode));

    PrmptRdDialog message(ProgramLine{.command = "CO"});
    // Typing 58 a's and then \bcd: the backslash is dropped and the box stops at 60 characters. So
    // d is lost and the count reads 60 of 60.
    QTest::keyClicks(message.messageBox(), QString(58, QLatin1Char('a')) + QStringLiteral("\\bcd"));
    EXPECT_EQ(message.messageBox()->toPlainText(), QString(58, QLatin1Char('a')) + QStringLiteral("bc"));
    EXPECT_EQ(message.countLabel()->text(), "60 of 60 characters");
    // Prompt mode needs a variable: OK without one gives a message, and choosing item 5 then
    // stores 8005h.
    message.promptBox()->setChecked(true);
    message.pressOK();
    ASSERT_EQ(prompter.messages.size(), 1);  // the variable is missing
    message.variableList()->setCurrentItem(message.variableList()->topLevelItem(5));
    message.pressOK();
    EXPECT_EQ(message.result().VariableUsed, "8005h");

    HomeDialog home(ProgramLine{.command = "CO"});
    // A homing speed of zero is refused with its own message rather than a range message.
    home.speedField()->setValue(0);
    prompter.messages.clear();
    home.pressOK();
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].text, "Speed has to be greater than zero.");
}

TEST_F(EditorFixture, SetVariableNeedsASourceAndKnowsVariable40)
{
    // OK with no source chosen is refused, and nothing else is set yet.
    SetVarDialog d(ProgramLine{.command = "CO"});
    d.pressOK();
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].text, "Need to select what type of information");
    // Variable 40 offers one source and a whole-number value field, while variable 3 offers six
    // sources. Choosing Move Time hides the value field and stores SV with Data 80.
    d.selectVariable(40);
    EXPECT_EQ(d.sourceList()->count(), 1);
    EXPECT_EQ(d.valueField()->decimals(), 0);
    d.selectVariable(3);
    EXPECT_EQ(d.sourceList()->count(), 6);
    d.chooseSource(QStringLiteral("Move Time"));
    EXPECT_FALSE(d.valueField()->isVisibleTo(&d));
    d.pressOK();
    EXPECT_EQ(d.result().command, "SV");
    EXPECT_EQ(d.result().Data, LineValue(80));
}

TEST_F(EditorFixture, AValueTypedOutsideItsBoundsStaysAsTypedAndRed)
{
    // Bounds 0 to 100 with two decimals. Typing 250 turns the background at once, while
    // currentValue still returns 250 and outsideBounds reports it.
    NumberField field;
    field.setBounds(0, 100, 2);
    field.show();
    field.setFocus();
    field.selectAll();
    QTest::keyClicks(&field, QStringLiteral("250"));
    EXPECT_TRUE(field.styleSheet().contains(QStringLiteral("background")));  // shown while typing
    EXPECT_DOUBLE_EQ(field.currentValue(), 250);
    EXPECT_TRUE(field.outsideBounds());
    // Leaving the field, and hiding it, keep what the user typed (and its red).
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(&field, &out);
    EXPECT_EQ(field.text(), QStringLiteral("250"));
    EXPECT_TRUE(field.styleSheet().contains(QStringLiteral("background")));
    field.hide();
    EXPECT_EQ(field.text(), QStringLiteral("250"));
    // rangeText writes both bounds with the field's two decimals.
    EXPECT_EQ(field.rangeText(), QStringLiteral("between 0.00 and 100.00"));
}

// OK never stores a value other than the one shown: the Part's own checks speak first, and a
// value outside a field's bounds is refused with the range named.
TEST_F(EditorFixture, OkRefusesAValueOutsideItsFieldNamingTheRange)
{
    // Each case opens an editor, picks one of its fields, gives the text to type there, and gives
    // the only message OK may then show.
    struct Case {
        const char* name;
        std::function<std::unique_ptr<EditorDialog>()> open;
        std::function<NumberField*(EditorDialog&)> field;
        const char* typed;
        const char* message;
    };
    const Case cases[] = {
        {"go to line 500", [] { return std::make_unique<IfGotoDialog>(ProgramLine{.command = "CO"}); },
         [](EditorDialog& d) { return static_cast<IfGotoDialog&>(d).lineField(); }, "500",
         "500 is out of range: enter a value between 1 and 101."},
        {"homing speed 99", [] { return std::make_unique<HomeDialog>(ProgramLine{.command = "CO"}); },
         [](EditorDialog& d) { return static_cast<HomeDialog&>(d).speedField(); }, "99",
         "Speed cannot be greater than 12 in/sec"},
        {"incremental 0",
         [] {
             return std::make_unique<FeedDialog>(
                 QStringLiteral("move"), ProgramLine{.command = "FL", .Data = 1.0, .Setting = "0", .Speed = 5.0,
                                                     .AccelTime = 100.0, .Deceltime = "100"});
         },
         [](EditorDialog& d) { return static_cast<FeedDialog&>(d).row(3)->field(); }, "0",
         "Distance in an Incremental move has to be greater than zero."},
        {"torque 4 %", [] { return std::make_unique<HoldTorDialog>(ProgramLine{.command = "CO"}); },
         [](EditorDialog& d) { return static_cast<HoldTorDialog&>(d).torqueField(); }, "4",
         "4 is out of range: enter a value between 5 and 100."},
        {"program 12", [] {
             auto d = std::make_unique<IfGotoDialog>(ProgramLine{.command = "CO"});
             // Program mode is reached through the optProgram button and read from the txtProgram
             // field, found by object name, whose range is 0 to 9.
             d->findChild<QRadioButton*>(QStringLiteral("optProgram"))->setChecked(true);
             return d;
         },
         [](EditorDialog& d) { return d.findChild<NumberField*>(QStringLiteral("txtProgram")); }, "12",
         "12 is out of range: enter a value between 0 and 9."},
    };
    // The text goes straight into the field's line edit, bypassing setValue. OK must store nothing
    // (an empty command), show exactly one message and keep the typed text. For homing 99 and
    // incremental 0, the editor's own check speaks instead of the range.
    for (const Case& c : cases) {
        prompter.messages.clear();
        std::unique_ptr<EditorDialog> d = c.open();
        NumberField* field = c.field(*d);
        ASSERT_TRUE(field) << c.name;
        field->findChild<QLineEdit*>()->setText(QString::fromLatin1(c.typed));
        d->pressOK();
        EXPECT_EQ(d->result().command, QString()) << c.name;  // nothing stored
        ASSERT_EQ(prompter.messages.size(), 1) << c.name;
        EXPECT_EQ(prompter.messages[0].text, QString::fromLatin1(c.message)) << c.name;
        EXPECT_EQ(field->text(), QString::fromLatin1(c.typed)) << c.name;
    }
    // A field the user cannot reach (the output tab of a plain move) does not stop OK.
    FeedDialog plain(QStringLiteral("move"), ProgramLine{.command = "CO"});
    // On a plain move the output tab cannot be reached, so a 0 in its row 4 neither blocks OK nor
    // shows a message.
    plain.row(4)->field()->findChild<QLineEdit*>()->setText(QStringLiteral("0"));
    prompter.messages.clear();
    plain.pressOK();
    EXPECT_TRUE(prompter.messages.isEmpty());
    EXPECT_EQ(plain.result().command, "FP");
}

TEST_F(EditorFixture, SmallMillimetreValuesNeverStoreAsZero)
{
    // Distance unit 1 is written back into the fixture's settings. The assert makes sure the unit
    // really scales, or the checks below would prove nothing.
    Settings s = settings();
    s.chooseDistanceUnit(1);  // millimetres
    settings() = s;
    ASSERT_NE(settings().DistanceUnit.scale, 1.0);
    PosRptDialog band(ProgramLine{.command = "CO"});
    // The band field opens at 0.01 in millimetres. The stored Data must be above zero and, times
    // the unit's scale, give back 0.01, so a small value is not rounded away in conversion.
    EXPECT_DOUBLE_EQ(band.bandField()->currentValue(), 0.01);
    band.pressOK();
    EXPECT_GT(band.result().Data.toDouble(), 0);
    EXPECT_NEAR(band.result().Data.toDouble() * settings().DistanceUnit.scale, 0.01, 1e-9);
    DefPosDialog pos(ProgramLine{.command = "CO"});
    // The position editor gets the same check with a typed 0.01.
    pos.positionField()->setValue(0.01);
    pos.pressOK();
    EXPECT_GT(pos.result().Data.toDouble(), 0);
}

// A row emptied by cut, clear or delete keeps fields of its old line; a new line opened on it
// starts from the command's defaults all the same.
TEST_F(EditorFixture, ANewLineOnAnEmptiedRowStartsFromTheDefaults)
{
    ScriptedPrompter docPrompter;
    LineClipboard clipboard;
    ProgramDocument doc(docPrompter, clipboard);
    // UpdateCurLine writes the current row and moves to the next, so the move lands on row 1 and
    // the jump on row 2. ClearLine then empties both rows but keeps fields such as condition and
    // JumpProgram.
    doc.SelectRow(1);
    doc.UpdateCurLine({.command = "FL", .Data = 1.0, .Setting = "1", .Speed = 5.0, .AccelTime = 100.0,
                       .Deceltime = "100", .condition = "0", .Output = "4", .AfterDist = 0.5, .Setting2 = 0});
    doc.UpdateCurLine({.command = "GT", .Setting = "", .LineNum = "3", .condition = "", .Output = "",
                       .Condition2 = "Call", .JumpProgram = true, .VariableUsed = ""});
    doc.ClearLine(1);
    doc.ClearLine(2);
    ASSERT_EQ(doc.Lines[1].condition, "0");  // what the emptied row kept
    ASSERT_TRUE(doc.Lines[2].JumpProgram);

    // Opened on the emptied row, move&output ignores the kept condition 0 and asks for an output
    // condition, as it does for a new line.
    std::unique_ptr<EditorDialog> move = editorForTag(QStringLiteral("move&output"), doc.Lines[1]);
    move->pressOK();
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].text, "You need to specify an output condition");

    std::unique_ptr<EditorDialog> jump = editorForTag(QStringLiteral("if_goto"), doc.Lines[2]);
    jump->pressOK();
    EXPECT_FALSE(jump->result().JumpProgram);
    EXPECT_EQ(jump->result().LineNum, LineValue(QStringLiteral("1")));
    EXPECT_EQ(jump->result().Condition2, QString());

    // The editor of the line's own command still opens on it.
    EXPECT_TRUE(editorOwns(QStringLiteral("Pause"), QStringLiteral("WI")));
    // editorOwns decides whether an editor reads the line it is given: the Pause editor owns WI
    // lines too, while the move editor does not own CO.
    EXPECT_FALSE(editorOwns(QStringLiteral("move"), QStringLiteral("CO")));
}

TEST_F(EditorFixture, APauseOnAByteOfZerosStaysAPause)
{
    // For code 8 a byte of zeros is a real condition, so the pause stays and comes back unchanged.
    // For A and C a zero mask means switched off, and Output 0 is stored.
    const struct {
        const char* code;
        bool off;
    } cases[] = {{"8", false}, {"A", true}, {"C", true}};
    for (const auto& c : cases) {
        const ProgramLine line{.command = "PI", .condition = c.code, .Output = "00000000"};
        WaitInDialog pause(QStringLiteral("pause"), line);
        EXPECT_EQ(pause.turnOff()->isChecked(), c.off) << c.code;
        pause.pressOK();
        if (c.off)
            EXPECT_EQ(pause.result().Output, LineValue(0)) << c.code;
        else
            EXPECT_EQ(pause.result(), line) << c.code;
    }
}

TEST_F(EditorFixture, ACommentRefusesBackslashAndEmptyText)
{
    // A backslash is stripped both when typed and when set as text. Empty text and spaces alone
    // are each refused with a message, storing nothing, and a single letter is accepted.
    CommentDialog d(ProgramLine{.command = "CO"});
    d.show();
    d.textBox()->setFocus();
    QTest::keyClicks(d.textBox(), QStringLiteral("a\\b"));
    EXPECT_EQ(d.textBox()->text(), QStringLiteral("ab"));
    d.textBox()->setText(QStringLiteral("x\\y"));  // pasted
    EXPECT_EQ(d.textBox()->text(), QStringLiteral("xy"));
    d.textBox()->clear();
    d.pressOK();
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(d.result().command, QString());
    d.textBox()->setText(QStringLiteral("   "));
    d.pressOK();
    EXPECT_EQ(prompter.messages.size(), 2);
    d.textBox()->setText(QStringLiteral("a"));
    d.pressOK();
    EXPECT_EQ(d.result().Data, LineValue(QStringLiteral("a")));
}

TEST_F(EditorFixture, AProgramWrittenThroughTheEditorsGeneratesTheTextItLoadsFrom)
{
    ScriptedPrompter docPrompter;
    LineClipboard clipboard;
    ProgramDocument doc(docPrompter, clipboard);
    // write opens the editor for a tag on the document's current line, lets edit change it,
    // confirms, and stores the result, which moves the document to the next row. An ASSERT inside
    // the lambda returns only from the lambda, so the writes after a failed one still run.
    auto write = [&](const char* tag, const std::function<void(EditorDialog&)>& edit = {}) {
        std::unique_ptr<EditorDialog> d = editorForTag(QString::fromLatin1(tag), doc.CurrentLine);
        if (edit)
            edit(*d);
        d->pressOK();
        ASSERT_EQ(d->result().command.size(), 2) << tag;
        doc.UpdateCurLine(d->result());
    };
    write("comment", [](EditorDialog& d) { static_cast<CommentDialog&>(d).textBox()->setText("demo"); });
    write("home");
    // Distance 4, and on the output tab row 4 set to 2; the output condition keeps the defaults
    // that showing the tab chose.
    write("move&output", [](EditorDialog& d) {
        auto& f = static_cast<FeedDialog&>(d);
        f.row(3)->field()->setValue(4);
        f.tabs()->setCurrentIndex(1);
        f.row(4)->field()->setValue(2);
    });
    write("input", [](EditorDialog& d) {
        auto& w = static_cast<WaitInDialog&>(d);
        w.conditionTabs()->setCurrentIndex(1);
        w.conditionTabs()->tick(2)->setChecked(true);
    });
    write("repeat");
    write("if_goto", [](EditorDialog& d) {
        auto& j = static_cast<IfGotoDialog&>(d);
        j.conditional()->setChecked(true);
        j.conditionTabs()->setCurrentIndex(2);
        j.varList1()->setCurrentItem(j.varList1()->topLevelItem(1));
        j.varList2()->setCurrentItem(j.varList2()->topLevelItem(2));
        j.operators()->setCurrentRow(3);
        j.lineField()->setValue(3);
    });
    write("PandR", [](EditorDialog& d) { static_cast<PrmptRdDialog&>(d).messageBox()->setPlainText("Next?"); });
    write("time");
    write("output");
    write("SetVar", [](EditorDialog& d) {
        auto& v = static_cast<SetVarDialog&>(d);
        v.selectVariable(5);
        v.chooseSource(QStringLiteral("Numerical Value"));
        v.valueField()->setValue(7);
    });
    write("servo");
    write("Thrust");
    write("FeedSensor");
    // Every editor accepted its line without a message before any text is generated.
    ASSERT_TRUE(prompter.messages.isEmpty());

    // The generated text must end with EN and a carriage return and load into an empty document.
    // Generating again from the loaded document must give identical text, with no message from
    // loading or generating.
    const QString text = GetSourceCode(doc, settings(), docPrompter).text;
    EXPECT_TRUE(text.endsWith(QStringLiteral("EN\r"))) << text.toStdString();
    ProgramDocument loaded(docPrompter, clipboard);
    Settings s = settings();
    ASSERT_EQ(LoadSourceCode(loaded, text, ProgramOrigin::File, s, docPrompter).status, LoadResult::Loaded);
    EXPECT_EQ(GetSourceCode(loaded, settings(), docPrompter).text, text);
    EXPECT_TRUE(docPrompter.messages.isEmpty());
}

// Every editor lays itself out to a usable size; with KELVANTA_EDITOR_SHOTS set to a folder,
// its picture is saved there for a look.
TEST_F(EditorFixture, EveryEditorLaysOutItsWindow)
{
    // Every editor opens on the same move&output sample, whatever command it owns, so each window
    // is laid out with that line's fields.
    const QString folder = qEnvironmentVariable("KELVANTA_EDITOR_SHOTS");
    const char* tags[] = {"move", "move&output", "time", "home", "input", "Pause", "output", "repeat", "if_goto",
                          "position", "comment", "servo", "SetVar", "FeedSensor", "IPB", "PandR", "Thrust",
                          "limits", "torque"};
    const ProgramLine sample{.command = "FP", .Data = 5.0, .Setting = "1", .Speed = 10.0, .AccelTime = 100.0,
                             .Deceltime = "100", .condition = "C", .Output = "0101", .AfterDist = 0.5,
                             .Setting2 = 1, .Condition2 = "1", .Output2 = 2, .AfterDist2 = 1.0};
    for (const char* tag : tags) {
        std::unique_ptr<EditorDialog> d = editorForTag(QString::fromLatin1(tag), sample);
        // processEvents lets the shown window finish its layout before grab. move&output switches
        // to its output tab first so the picture shows it, and every picture must be at least 200
        // by 100.
        d->show();
        QApplication::processEvents();
        if (auto* f = qobject_cast<FeedDialog*>(d.get()); f && QLatin1String(tag) == QLatin1String("move&output"))
            f->tabs()->setCurrentIndex(1);
        const QPixmap picture = d->grab();
        EXPECT_GE(picture.width(), 200) << tag;
        EXPECT_GE(picture.height(), 100) << tag;
        if (!folder.isEmpty())
            picture.save(QStringLiteral("%1/%2.png").arg(folder, QString::fromLatin1(tag).replace('&', '_')));
        d->hide();
    }
}

// A shaft's direction reads the same in every editor and in the grid's sentence: Data (or
// Setting) 1 is clockwise.
TEST_F(EditorFixture, RotaryDirectionsAgreeWithTheirDescriptions)
{
    // Rotary edition with the first distance and speed units, written back into the fixture's
    // settings so the editors below use them.
    Settings s = settings();
    s.edition = Edition::Rotary;
    ScriptedPrompter quiet;
    Bore_Select(s, quiet, QString());
    s.chooseDistanceUnit(0);
    s.chooseSpeedUnit(0);
    settings() = s;
    // Buttons are chosen by their text, since which of forward and backward means clockwise is
    // what this test checks.
    auto clockwise = [](QRadioButton* a, QRadioButton* b) { return a->text() == "Clockwise (CW)" ? a : b; };
    auto counter = [](QRadioButton* a, QRadioButton* b) { return a->text() == "Counter Clockwise (CCW)" ? a : b; };
    // CCW is searched first because CW is contained in CCW. A sentence with neither is returned
    // whole, so a failure shows it.
    auto says = [&s](const ProgramLine& line) {
        const QString sentence = GetLineDescription(line, s);
        return sentence.contains(QLatin1String("CCW")) ? QStringLiteral("CCW")
               : sentence.contains(QLatin1String("CW")) ? QStringLiteral("CW")
                                                        : sentence;
    };
    for (const bool cw : {true, false}) {
        SCOPED_TRACE(cw ? "CW" : "CCW");
        const QString expected = cw ? QStringLiteral("CW") : QStringLiteral("CCW");

        // Clockwise stores feed Data 1, home Setting 1 and a 90 incremental move as 1024.0.
        // Counter-clockwise stores 0, 0 and -1024.0. Each stored line must also describe itself
        // with the same direction.
        FdSensorDialog feed(ProgramLine{.command = "CO"});
        (cw ? clockwise : counter)(feed.forwardOption(), feed.backwardOption())->setChecked(true);
        feed.pressOK();
        EXPECT_EQ(feed.result().Data, LineValue(cw ? 1 : 0));
        EXPECT_EQ(says(feed.result()), expected);

        HomeDialog home(ProgramLine{.command = "CO"});
        (cw ? clockwise : counter)(home.forwardOption(), home.backwardOption())->setChecked(true);
        home.pressOK();
        EXPECT_EQ(home.result().Setting, cw ? "1" : "0");
        EXPECT_EQ(says(home.result()), expected);

        FeedDialog move(QStringLiteral("move"), ProgramLine{.command = "CO"});
        move.incrementalOption()->setChecked(true);
        move.row(3)->field()->setValue(90);
        (cw ? clockwise : counter)(move.forwardOption(), move.backwardOption())->setChecked(true);
        move.pressOK();
        EXPECT_EQ(move.result().Data, LineValue(cw ? 1024.0 : -1024.0));
        EXPECT_EQ(says(move.result()), expected);
    }

    // Homing a shaft: 720 deg/sec at most.
    HomeDialog home(ProgramLine{.command = "CO"});
    // A homing speed of 5000 is refused with the 720 deg/sec message, and 720 itself is accepted
    // and stored.
    home.speedField()->setValue(5000);
    home.pressOK();
    ASSERT_FALSE(prompter.messages.isEmpty());
    EXPECT_EQ(prompter.messages.last().text, "Speed cannot be greater than 720 deg/sec");
    prompter.messages.clear();
    home.speedField()->setValue(720);
    home.pressOK();
    EXPECT_TRUE(prompter.messages.isEmpty());
    EXPECT_EQ(home.result().Speed, LineValue(720.0));
}
