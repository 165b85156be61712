/*
 * Editor dialogs for the commands that need only a few fields: HM, HT, WT, RP, DP, NO, SL, SS, PR,
 * OM and MG. Each constructor builds its widgets in body(), filling them from the given line when
 * it holds the dialog's own command, and otherwise from defaults or Settings. Each build either
 * returns refuse(...) for a value it will not store, or resets the line to a new ProgramLine and
 * writes the command and its fields. Values are shown in the user's units from settings() and
 * converted back to base units in build.
 */
#include "editors/simple_dialog.h"

#include "editors/conditions_dialog.h"
#include "link/encodings.h"
#include "link/variablenames.h"
#include "setup/settings.h"
#include "ui/formrows.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cmath>

namespace kelvanta {

namespace {

// A wrapped red label for warnings; note below is the grey variant for hints.
QLabel* redNote(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("color: #B91C1C;"));
    return l;
}

QLabel* note(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("color: #4B5563;"));
    return l;
}

// A caption, a number field and a unit on the form's next row.
NumberField* fieldRow(QGridLayout* form, const QString& caption, const QString& unit)
{
    auto* field = new NumberField;
    addFieldRow(form, caption, field, unit);
    return field;
}

// Constructors use this test, so a line of another command opens with defaults rather than its
// foreign fields.
bool is(const ProgramLine& l, const char* command) { return l.command == QLatin1String(command); }

// Uses the same red background NumberField uses for out-of-bounds text; an empty sheet clears it.
void markRed(QWidget* w, bool red)
{
    w->setStyleSheet(red ? QStringLiteral("QDoubleSpinBox { background: #F8C8C8; }") : QString());
}

}  // namespace

// ---------------------------------------------------------------- Home

HomeDialog::HomeDialog(const ProgramLine& current, QWidget* parent)
    : EditorDialog(QStringLiteral("Home"), QStringLiteral("Move to Home Position"), 3, parent)
{
    const Settings& s = settings();
    // The rotary edition gets its own direction captions and a fixed speed ceiling.
    const bool rotary = s.edition == Edition::Rotary;
    auto* dir = new QGroupBox(QStringLiteral("Direction"), this);
    const QStringList directions = directionCaptions(rotary);
    // directions[1] is listed first, so button 0 becomes m_backward and button 1 becomes
    // m_forward.
    QButtonGroup* options = addOptionGroup(new QVBoxLayout(dir), {directions[1], directions[0]}, dir);
    m_backward = optionButton(options, 0);
    m_forward = optionButton(options, 1);
    m_forward->setObjectName(QStringLiteral("optForward"));
    body()->addWidget(dir);
    m_speed = fieldRow(addFieldGrid(body()), QStringLiteral("Speed"), s.SpeedUnit.name);
    m_speed->setObjectName(QStringLiteral("txtSpeed"));
    // The ceiling is 9000 for rotary and homingLimitShown(s) otherwise, with 3 decimals.
    m_speed->setBounds(0, rotary ? 9000 : homingLimitShown(s), 3);
    if (!rotary) {
        m_speed->setFixedTip(QStringLiteral("Cannot exceed 12 in/s (305 mm/s)"));
        body()->addWidget(redNote(QStringLiteral("Note: Max speed for homing is 12 in/s (305 mm/s)"), this));
    }
    if (is(current, "HM")) {
        (current.Setting == QLatin1String("1") ? m_forward : m_backward)->setChecked(true);
        // The stored speed is in base units and converted for display; a new line starts at 12
        // base units.
        m_speed->setValue(s.shownSpeed(current.Speed.toDouble()));
    } else {
        m_backward->setChecked(true);
        m_speed->setValue(s.shownSpeed(12));
    }
    connect(m_speed, &QDoubleSpinBox::textChanged, this, &HomeDialog::colour);
    colour();
}

void HomeDialog::colour()
{
    const double v = m_speed->currentValue();
    const Settings& s = settings();
    // These are the same two tests build uses, so red marks exactly the values OK will refuse.
    markRed(m_speed, v <= 0 || homingSpeedTooHigh(v, s));
}

bool HomeDialog::build(ProgramLine& line)
{
    const Settings& s = settings();
    const double v = m_speed->currentValue();
    if (v <= 0)
        return refuse(QStringLiteral("Speed has to be greater than zero."));
    if (homingSpeedTooHigh(v, s))
        return refuse(homingLimitMessage(s));
    // Resetting the line drops fields left by whatever command the row held.
    line = ProgramLine{};
    line.command = QStringLiteral("HM");
    line.Setting = m_forward->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    // The shown speed is converted back to base units for storage.
    line.Speed = s.baseSpeed(v);
    return true;
}

// ---------------------------------------------------------------- Hold_Tor

HoldTorDialog::HoldTorDialog(const ProgramLine& current, QWidget* parent)
    : EditorDialog(QStringLiteral("Hold_Tor"), QStringLiteral("Set Holding Torque"), 4, parent)
{
    m_torque = fieldRow(addFieldGrid(body()), QStringLiteral("Holding Torque"), QStringLiteral("%"));
    m_torque->setObjectName(QStringLiteral("txtTorque"));
    m_torque->setBounds(5, 100, 0);
    // Stored HT Data, or the Settings default, is converted to a percentage for display.
    const double units = is(current, "HT") ? current.Data.toDouble() : settings().HoldingTorque;
    m_torque->setValue(GetInteger(torquePercent(units)));
    connect(m_torque, &QDoubleSpinBox::textChanged, this, [this] {
        // The field turns red outside 0 to 100, the same test build applies.
        const double v = GetInteger(m_torque->currentValue());
        markRed(m_torque, v > 100 || v < 0);
    });
}

void HoldTorDialog::keyPressEvent(QKeyEvent* event)
{
    // A digit typed while focus is elsewhere moves focus to the torque field and selects its text.
    // The key then goes on to EditorDialog's handler.
    if (event->key() >= Qt::Key_0 && event->key() <= Qt::Key_9 && !m_torque->hasFocus()) {
        m_torque->setFocus();
        m_torque->selectAll();
    }
    EditorDialog::keyPressEvent(event);
}

bool HoldTorDialog::build(ProgramLine& line)
{
    const double v = GetInteger(m_torque->currentValue());
    if (v > 100 || v < 0)
        return refuse(QStringLiteral("Holding Torque percentage value is out of range (0%-100%)"), true,
                      QStringLiteral("Value out of range"));
    line = ProgramLine{};
    line.command = QStringLiteral("HT");
    // Stored as percent × 1.08 through GetInteger: 50 % gives GetInteger(54.0).
    line.Data = GetInteger(v * 1.08);
    return true;
}

// ---------------------------------------------------------------- Wait_Tim and Repeat

ValueOrVariableDialog::ValueOrVariableDialog(const QString& objectName, const QString& title, int picture,
                                             const QString& caption, const QString& unit, QWidget* parent)
    : EditorDialog(objectName, title, picture, parent)
{
    auto* options = new QHBoxLayout;
    body()->addLayout(options);
    QButtonGroup* ways = addOptionGroup(options, {QStringLiteral("By Value"), QStringLiteral("By Variable")}, this);
    options->addStretch(1);
    m_byValue = optionButton(ways, 0);
    m_byVariable = optionButton(ways, 1);
    m_byValue->setObjectName(QStringLiteral("optByValue"));
    m_byVariable->setObjectName(QStringLiteral("optByVariable"));
    m_value = new NumberField;
    m_value->setObjectName(QStringLiteral("txtValue"));
    // The value field and the variable box share one row, and only one of them is visible at a
    // time.
    const ValueVariableCells cells = addValueVariableRow(addFieldGrid(body()), caption, m_value, unit, false);
    m_box = cells.variableBox;
    m_unit = cells.unit;

    // The subclass constructors set m_loading while filling the dialog, and both handlers do
    // nothing while it is set.
    connect(m_byValue, &QRadioButton::clicked, this, [this] {
        if (m_loading)
            return;
        m_box->hide();
        m_value->show();
        // The unit shows only when it has text; Repeat has none.
        m_unit->setVisible(!m_unit->text().isEmpty());
    });
    connect(m_byVariable, &QRadioButton::clicked, this, [this] {
        if (m_loading || !m_byVariable->isChecked())
            return;
        // pick, when set, replaces the shared variable picker, which is called with "Single".
        const std::optional<QString> key = pick ? pick() : variablePicker().pickVariable(QStringLiteral("Single"));
        if (!key || key->isEmpty()) {
            // Nothing chosen: the value stays.
            m_byValue->setChecked(true);
            return;
        }
        showVariable(*key);
    });
}

void ValueOrVariableDialog::showVariable(const QString& key)
{
    // The key is kept for build, which stores it as "\" followed by the key.
    m_key = key;
    m_box->setText(variableShownName(key));
    m_byVariable->setChecked(true);
    m_value->hide();
    m_unit->hide();
    m_box->show();
}

WaitTimDialog::WaitTimDialog(const ProgramLine& current, QWidget* parent)
    : ValueOrVariableDialog(QStringLiteral("Wait_Tim"), QStringLiteral("Wait Time"), 5, QStringLiteral("Time"),
                            settings().TimeUnit.name, parent)
{
    const UnitInfo& t = settings().TimeUnit;
    m_loading = true;
    // TimeUnit index 1 gives 2 decimals and a new line's value of 1; any other index gives 0
    // decimals and 1000.
    m_value->setBounds(0, 9000000000.0, t.index == 1 ? 2 : 0);
    if (!is(current, "WT"))
        m_value->setValue(t.index == 1 ? 1 : 1000);
    else if (current.Data.isReference())
        showVariable(current.Data.text().right(5));
    else
        m_value->setValue(Settings::toShown(current.Data.toDouble(), t));
    m_loading = false;
}

bool WaitTimDialog::build(ProgramLine& line)
{
    line = ProgramLine{};
    line.command = QStringLiteral("WT");
    if (m_byVariable->isChecked())
        line.Data = LineValue(QLatin1Char('\\') + m_key);
    else
        line.Data = GetInteger(settings().baseTime(m_value->currentValue()));
    return true;
}

RepeatDialog::RepeatDialog(const ProgramLine& current, QWidget* parent)
    : ValueOrVariableDialog(QStringLiteral("Repeat"), QStringLiteral("Begin Repeat "), 9,
                            QStringLiteral("# of repeat loops"), QString(), parent)
{
    m_loading = true;
    m_unit->hide();
    // A loop runs at least once; 2147483647 is the largest int.
    m_value->setBounds(1, 2147483647, 0);
    m_value->setValue(1);
    if (is(current, "RP")) {
        if (current.Data.isReference())
            showVariable(current.Data.text().right(5));
        else
            m_value->setValue(roundTo(current.Data.toDouble(), 2));
    }
    m_loading = false;
}

bool RepeatDialog::build(ProgramLine& line)
{
    line = ProgramLine{};
    line.command = QStringLiteral("RP");
    if (m_byVariable->isChecked())
        line.Data = LineValue(QLatin1Char('\\') + m_key);
    else
        line.Data = LineValue(QString::number(qint64(m_value->currentValue())));
    return true;
}

// ---------------------------------------------------------------- Def_Pos

DefPosDialog::DefPosDialog(const ProgramLine& current, QWidget* parent)
    : EditorDialog(QStringLiteral("Def_Pos"), QStringLiteral("Define Position"), 12, parent)
{
    const UnitInfo& d = settings().DistanceUnit;
    m_position = fieldRow(addFieldGrid(body()), QStringLiteral("Current position"), d.name);
    m_position->setObjectName(QStringLiteral("txtPosition"));
    m_position->setBounds(-9000000, 900000, 2);
    // A stored DP position is converted to shown units; a new line starts at 0.
    m_position->setValue(is(current, "DP") ? Settings::toShown(current.Data.toDouble(), d) : 0);
    m_position->setFocus();
}

bool DefPosDialog::build(ProgramLine& line)
{
    line = ProgramLine{};
    line.command = QStringLiteral("DP");
    // The shown position is converted to base units, then rounded by roundKeepingNonZero with 2.
    line.Data = roundKeepingNonZero(settings().baseDistance(m_position->currentValue()), 2);
    return true;
}

// ---------------------------------------------------------------- Comment

CommentDialog::CommentDialog(const ProgramLine& current, QWidget* parent)
    : EditorDialog(QStringLiteral("Comment"), QStringLiteral("Comment"), 13, parent)
{
    setButtonCaptions(QStringLiteral("OK"), QStringLiteral("Cancel"), QStringLiteral("Help"));
    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("txtComment"));
    m_text->setMinimumWidth(360);
    body()->addWidget(m_text);
    auto* count = note(QString(), this);
    count->setObjectName(QStringLiteral("lblCount"));
    body()->addWidget(count);
    body()->addWidget(note(QStringLiteral("A 1024 character text buffer is shared with all comments and messages for "
                                          "each program"),
                           this));
    auto refresh = [this, count] {
        // "\" ends a text in the controller's language: like the message editor, the key is
        // ignored (and taken out of pasted text).
        if (m_text->text().contains(QLatin1Char('\\'))) {
            // The cursor is moved back by the backslashes removed before it. For "ab\c" with the
            // cursor at 3, before is "ab\", so pos = 3 − 1 = 2, and "abc" keeps the cursor after
            // "b". setText re-runs this lambda, which then only updates the count.
            const QString before = m_text->text().left(m_text->cursorPosition());
            const int pos = int(before.size() - before.count(QLatin1Char('\\')));
            m_text->setText(QString(m_text->text()).remove(QLatin1Char('\\')));
            m_text->setCursorPosition(pos);
        }
        count->setText(QStringLiteral("%1 characters").arg(m_text->text().size()));
    };
    connect(m_text, &QLineEdit::textChanged, this, refresh);
    if (is(current, "NO"))
        m_text->setText(current.Data.toText());
    // Run once so the counter is right for a loaded comment.
    refresh();
}

bool CommentDialog::build(ProgramLine& line)
{
    // A whitespace-only comment is refused, but the text is stored untrimmed.
    if (m_text->text().trimmed().isEmpty())
        return refuse(QStringLiteral("Type the text of the comment: an empty comment cannot be stored."));
    line = ProgramLine{};
    line.command = QStringLiteral("NO");
    line.Data = LineValue(m_text->text());
    return true;
}

// ---------------------------------------------------------------- SoftLim

SoftLimDialog::SoftLimDialog(const ProgramLine& current, QWidget* parent)
    : EditorDialog(QStringLiteral("SoftLim"), QStringLiteral("Software Limits"), 27, parent)
{
    QButtonGroup* options = addOptionGroup(
        body(), {QStringLiteral("Disable Software Limits"), QStringLiteral("Enable Software Limits")}, this);
    m_disable = optionButton(options, 0);
    m_enable = optionButton(options, 1);
    m_enable->setObjectName(QStringLiteral("optEnable"));
    // Only an SL line whose Data is 1 opens as enabled; every other line starts disabled.
    const bool enable = is(current, "SL") && int(current.Data.toDouble()) == 1;
    (enable ? m_enable : m_disable)->setChecked(true);
}

bool SoftLimDialog::build(ProgramLine& line)
{
    line = ProgramLine{};
    line.command = QStringLiteral("SL");
    line.Data = m_enable->isChecked() ? 1 : 0;
    return true;
}

// ---------------------------------------------------------------- Servo

ServoDialog::ServoDialog(const ProgramLine& current, QWidget* parent)
    : EditorDialog(QStringLiteral("Servo"), QStringLiteral("Servo Settings"), 25, parent)
{
    const char* captions[] = {"KP - Proportional Gain", "KI - Integral Gain", "KV - Velocity Gain",
                              "KT - Torque Gain"};
    // Upper bounds per gain, in the same order as captions; all lower bounds are 0.
    const int highest[] = {128, 32, 16, 108};
    const char* tips[] = {"Between 0 and 128", "Between 0 and 32", "Between 0 and 16", "Between 5 and 108"};
    const Settings& s = settings();
    std::array<int, 4> gains = {int(s.GainKP), int(s.GainKI), int(s.GainKV), int(s.GainKT)};
    // Stored SS text is split into the four gains by servoGains; a new line uses the Settings
    // gains.
    if (is(current, "SS"))
        gains = servoGains(current.Data.toText());
    QGridLayout* form = addFieldGrid(body());
    for (int i = 0; i < 4; ++i) {
        m_gains[i] = fieldRow(form, QString::fromLatin1(captions[i]), QString());
        m_gains[i]->setObjectName(QStringLiteral("txtGain%1").arg(i));
        m_gains[i]->setBounds(0, highest[i], 0);
        m_gains[i]->setFixedTip(QString::fromLatin1(tips[i]));
        m_gains[i]->setValue(gains[i]);
    }
}

bool ServoDialog::build(ProgramLine& line)
{
    std::array<int, 4> g{};
    for (int i = 0; i < 4; ++i)
        g[i] = int(m_gains[i]->currentValue());
    line = ProgramLine{};
    line.command = QStringLiteral("SS");
    line.Data = LineValue(servoData(g));
    return true;
}

// ---------------------------------------------------------------- PosRpt

PosRptDialog::PosRptDialog(const ProgramLine& current, QWidget* parent)
    : EditorDialog(QStringLiteral("PosRpt"), QStringLiteral("In-Position Band"), 20, parent)
{
    const UnitInfo& d = settings().DistanceUnit;
    m_band = fieldRow(addFieldGrid(body()), QStringLiteral("In-Position Band"), d.name);
    m_band->setObjectName(QStringLiteral("txtBand"));
    m_band->setBounds(0, 9, 2);
    // The band is rounded to 2 places for display. A zero band, including that of a line of
    // another command, becomes 0.01.
    double band = is(current, "PR") ? roundTo(Settings::toShown(current.Data.toDouble(), d), 2) : 0;
    m_band->setValue(band == 0 ? 0.01 : band);
}

bool PosRptDialog::build(ProgramLine& line)
{
    line = ProgramLine{};
    line.command = QStringLiteral("PR");
    // The band is converted to base units and passed through roundKeepingNonZero with 3.
    line.Data = roundKeepingNonZero(settings().baseDistance(m_band->currentValue()), 3);
    return true;
}

// ---------------------------------------------------------------- OperMode

OperModeDialog::OperModeDialog(const ProgramLine& current, QWidget* parent)
    : EditorDialog(QStringLiteral("OperMode"), QStringLiteral("Operation Mode"), 26, parent)
{
    auto* modes = new QGroupBox(QStringLiteral("Mode"), this);
    QButtonGroup* modeOptions =
        addOptionGroup(new QVBoxLayout(modes), {QStringLiteral("Servo Mode"), QStringLiteral("Thrust Mode")}, modes);
    m_servo = optionButton(modeOptions, 0);
    m_thrust = optionButton(modeOptions, 1);
    m_thrust->setObjectName(QStringLiteral("optThrust"));
    body()->addWidget(modes);
    QGridLayout* form = addFieldGrid(body());
    const int torqueRow = form->rowCount();
    m_torque = fieldRow(form, QStringLiteral("Holding Torque"), QStringLiteral("%"));
    // The caption label is fetched from column 0 of the row fieldRow just filled, using the row
    // count taken before. applyMode renames it.
    m_caption = qobject_cast<QLabel*>(form->itemAtPosition(torqueRow, 0)->widget());
    m_torque->setObjectName(QStringLiteral("txtTorque"));
    m_torque->setBounds(0, 100, 0);
    auto* dir = new QGroupBox(QStringLiteral("Direction"), this);
    QButtonGroup* directions = addOptionGroup(new QVBoxLayout(dir), directionCaptions(false), dir);
    m_forward = optionButton(directions, 0);
    m_backward = optionButton(directions, 1);
    m_direction = dir;
    body()->addWidget(dir);
    auto* force = new QGroupBox(QStringLiteral("Approximate Brake Force"), this);
    auto* fl = new QHBoxLayout(force);
    m_lbf = new QLabel(force);
    m_lbf->setObjectName(QStringLiteral("lblLbf"));
    m_newton = new QLabel(force);
    fl->addWidget(m_lbf);
    fl->addWidget(new QLabel(QStringLiteral("lbf"), force));
    fl->addSpacing(20);
    fl->addWidget(m_newton);
    fl->addWidget(new QLabel(QStringLiteral("N"), force));
    fl->addStretch(1);
    m_force = force;
    body()->addWidget(force);

    const bool om = is(current, "OM");
    const double units = om ? current.Data.toDouble() : settings().HoldingTorque;
    // The percentage is truncated to a whole number.
    m_torque->setValue(std::trunc(torquePercent(units)));
    // An OM line keeps its mode in LineNum (1 means thrust) and its direction in Speed (0 means
    // backward).
    const bool thrust = om && int(current.LineNum.toDouble()) == 1;
    (thrust ? m_thrust : m_servo)->setChecked(true);
    const bool backward = om && int(current.Speed.toDouble()) == 0;
    (backward ? m_backward : m_forward)->setChecked(true);
    // applyMode runs on each mode toggle and once at the end to set the caption and visibility.
    connect(m_thrust, &QRadioButton::toggled, this, &OperModeDialog::applyMode);
    connect(m_torque, &QDoubleSpinBox::textChanged, this, &OperModeDialog::refreshForce);
    applyMode();
}

void OperModeDialog::applyMode()
{
    const bool thrust = m_thrust->isChecked();
    m_caption->setText(thrust ? QStringLiteral("Brake Torque") : QStringLiteral("Holding Torque"));
    m_direction->setVisible(thrust);
    m_force->setVisible(thrust);
    refreshForce();
}

void OperModeDialog::refreshForce()
{
    const Settings& s = settings();
    // The force is computed in lbf from the torque, pulley diameter and bore index; newtons are
    // lbf × 4.4482. Both are rounded half-even to whole numbers.
    const double f = brakeForce(m_torque->currentValue(), s.PulleyDiameter, s.BoreIndex);
    m_lbf->setText(QString::number(roundHalfEven(f), 'f', 0));
    m_newton->setText(QString::number(roundHalfEven(f * 4.4482), 'f', 0));
}

bool OperModeDialog::build(ProgramLine& line)
{
    const double torque = m_torque->currentValue();
    // Only the upper limit is checked here, and false is passed to refuse.
    if (torque > 100)
        return refuse(QStringLiteral("Torque Value must be 100 or lower"), false);
    line = ProgramLine{};
    line.command = QStringLiteral("OM");
    // Unlike HT, Data is torque × 1.08 without GetInteger: 50 gives 54.
    line.Data = torque * 1.08;
    const bool thrust = m_thrust->isChecked();
    line.LineNum = thrust ? 1 : 0;
    // Speed is 1 only for thrust with forward chosen; servo mode stores 0 either way.
    line.Speed = thrust && m_forward->isChecked() ? 1 : 0;
    return true;
}

// ---------------------------------------------------------------- PrmptRd

PrmptRdDialog::PrmptRdDialog(const ProgramLine& current, QWidget* parent)
    : EditorDialog(QStringLiteral("PrmptRd"), QStringLiteral("Message"), 22, parent)
{
    body()->addWidget(new QLabel(QStringLiteral("Prompt a Message (and also ask for a value if needed)"), this));
    m_message = new QPlainTextEdit(this);
    // Tab moves on to the next field (a message holds no tab characters).
    m_message->setTabChangesFocus(true);
    m_message->setObjectName(QStringLiteral("txtMessage"));
    m_message->setFixedHeight(60);
    body()->addWidget(m_message);
    m_count = note(QString(), this);
    m_count->setObjectName(QStringLiteral("lblCount"));
    body()->addWidget(m_count);
    m_prompt = new QCheckBox(QStringLiteral("Prompt for value"), this);
    m_prompt->setObjectName(QStringLiteral("chkPrompt"));
    body()->addWidget(m_prompt);
    // A variable list with Reference and Variable Name columns; the selected item's UserRole gives
    // its index.
    m_list = kelvanta::variableList(this, QStringLiteral("Reference"), QStringLiteral("Variable Name"), false);
    m_list->setObjectName(QStringLiteral("lstVariables"));
    body()->addWidget(m_list);
    m_distance = new QCheckBox(QStringLiteral("Prompt will be for distance or velocity"), this);
    m_distance->setObjectName(QStringLiteral("chkDistance"));
    body()->addWidget(m_distance);
    body()->addWidget(note(QStringLiteral("Note: A blank message can remove a message already being displayed"), this));
    body()->addWidget(note(QStringLiteral("A 1024 character text buffer is shared with all comments and messages for "
                                          "each program"),
                           this));
    body()->addWidget(redNote(QStringLiteral("Need the Keypad option with the controller for this programming option"),
                              this));
    connect(m_message, &QPlainTextEdit::textChanged, this, &PrmptRdDialog::onTextChanged);
    connect(m_prompt, &QCheckBox::toggled, this, [this](bool on) {
        m_list->setVisible(on);
        m_distance->setVisible(on);
        // The window grows (and shrinks) with the list, so nothing is drawn over the notes.
        adjustSize();
    });

    if (is(current, "MG")) {
        m_message->setPlainText(current.Data.toText());
        // VariableUsed "-1" or empty means no prompt. Otherwise GetVariableIndex selects the list
        // row when it is in range, and Setting "1" ticks the distance option.
        if (current.VariableUsed != QLatin1String("-1") && !current.VariableUsed.isEmpty()) {
            const int index = GetVariableIndex(current.VariableUsed);
            if (index >= 0 && index < m_list->topLevelItemCount())
                m_list->setCurrentItem(m_list->topLevelItem(index));
            m_prompt->setChecked(true);
            m_distance->setChecked(current.Setting == QLatin1String("1"));
        }
    }
    // Visibility is also set here, because toggled never fires when the box stays unchecked.
    m_list->setVisible(m_prompt->isChecked());
    m_distance->setVisible(m_prompt->isChecked());
    onTextChanged();
}

void PrmptRdDialog::onTextChanged()
{
    // setPlainText below emits textChanged again, and this flag stops the nested call.
    if (m_fixing)
        return;
    QString text = m_message->toPlainText();
    QString fixed = text;
    fixed.remove(QLatin1Char('\\'));
    // Backslashes are removed and the text is cut to MessageLimit characters.
    if (fixed.size() > MessageLimit)
        fixed.truncate(MessageLimit);
    if (fixed != text) {
        m_fixing = true;
        QTextCursor cursor = m_message->textCursor();
        // The cursor moves back by the characters removed and is capped at the new length. For
        // "ab\c" with the cursor at 3, it lands at 2; max(0) guards against a negative position.
        const int pos = std::min<int>(cursor.position() - int(text.size() - fixed.size()), int(fixed.size()));
        m_message->setPlainText(fixed);
        cursor = m_message->textCursor();
        cursor.setPosition(std::max(0, pos));
        m_message->setTextCursor(cursor);
        m_fixing = false;
    }
    m_count->setText(QStringLiteral("%1 of %2 characters").arg(fixed.size()).arg(MessageLimit));
}

bool PrmptRdDialog::build(ProgramLine& line)
{
    line = ProgramLine{};
    line.command = QStringLiteral("MG");
    line.Data = LineValue(m_message->toPlainText());
    if (m_prompt->isChecked()) {
        QTreeWidgetItem* item = m_list->currentItem();
        // With a prompt, a variable must be selected to receive the value.
        if (!item)
            return refuse(QStringLiteral("Select the variable that receives the value."));
        line.VariableUsed = VariableKey(item->data(0, Qt::UserRole).toInt());
        line.Setting = m_distance->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    } else {
        // "-1" and "0" mark no prompt, the values the constructor tests when reloading.
        line.VariableUsed = QStringLiteral("-1");
        line.Setting = QStringLiteral("0");
    }
    return true;
}

}  // namespace kelvanta
