/*
 * Builds the program-line editors for input and output conditions. Each constructor lays out its
 * widgets in EditorDialog's body and gives its ConditionTabs a describe callback that turns the
 * current choice and bits into a sentence. It then loads the given ProgramLine: a line with some
 * other command starts fresh through loadNew, while the dialog's own command has its condition
 * code and Output turned back into a choice. build() resets the line and writes the command,
 * condition code, Output and any dialog-specific fields. When input is incomplete it returns
 * refuse's result instead. GetByteString returns the shown bits for the currently chosen code.
 */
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
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kelvanta {

// Lists one row per index from 0 to VariableCount - 1. Column 0 shows the index or the key
// depending on `keys`, and it also carries the index as UserRole data. Callers read that data to
// get the key back whatever the column shows.
QTreeWidget* variableList(QWidget* parent, const QString& first, const QString& second, bool keys)
{
    auto* list = new QTreeWidget(parent);
    list->setColumnCount(2);
    list->setHeaderLabels({first, second});
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setAllColumnsShowFocus(true);
    for (int i = 0; i < VariableCount; ++i) {
        auto* item = new QTreeWidgetItem(list);
        item->setText(0, keys ? VariableKey(i) : QString::number(i));
        item->setText(1, VariableNames().value(i));
        item->setData(0, Qt::UserRole, i);
    }
    list->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    list->setMinimumSize(200, 180);
    return list;
}

// ---------------------------------------------------------------- Wait_In

WaitInDialog::WaitInDialog(const QString& commandType, const ProgramLine& current, QWidget* parent)
    : EditorDialog(QStringLiteral("Wait_In"), QStringLiteral("Wait for Input Condition"), 6, parent),
      m_pause(commandType == QLatin1String("pause"))
{
    // The turn-off box is shown only for the pause variant (see the setVisible below). When
    // ticked, build writes the switched-off line.
    m_turnOff = new QCheckBox(QStringLiteral("Turn off Pause on Input"), this);
    m_turnOff->setObjectName(QStringLiteral("chkTurnOff"));
    m_tabs = new ConditionTabs(ConditionSide::Inputs, this);
    m_tabs->setObjectName(QStringLiteral("SSTab1"));
    // The flag is copied so the describe callback captures a plain value rather than the dialog.
    const bool pause = m_pause;
    m_tabs->describe = [pause](const ConditionChoice& c, const QString& bits) {
        return conditionSentence(pause ? ConditionPhrase::Pause : ConditionPhrase::Wait, c.code, inputName(c.single),
                                 bits);
    };
    body()->addWidget(m_turnOff);
    body()->addWidget(m_tabs);
    // Ticking turn-off hides the whole condition, since it no longer applies.
    connect(m_turnOff, &QCheckBox::toggled, m_tabs, [this](bool on) { m_tabs->setVisible(!on); });

    const QString& c = current.command;
    // Only "WI" and "PI" lines carry an input condition to load; any other line opens blank.
    if (c != QLatin1String("WI") && c != QLatin1String("PI")) {
        m_tabs->loadNew();
    } else {
        const ConditionChoice choice = loadCondition(ConditionSide::Inputs, current.condition, current.Output);
        bool ok = false;
        const bool zero = current.Output.toDouble(&ok) == 0 && ok;
        // A pause on selected inputs with none selected is switched off, as its description
        // says; a BYTE of all zeros waits for every input closed and stays a condition.
        const bool selectedCode =
            current.condition == QLatin1String("A") || current.condition == QLatin1String("C");
        // Loads as switched off when Output is zero and either the code is not a multiple code, or
        // this is a pause with code "A" or "C". Example: a "PI" line with code "A" and Output "0"
        // opens with Turn off ticked. A "WI" line with a multiple code and Output 0 keeps its
        // condition.
        if (zero && (!isMultipleCode(current.condition) || (m_pause && selectedCode))) {
            m_tabs->loadNew();
            m_turnOff->setChecked(true);
        } else {
            m_tabs->load(choice);
        }
    }
    // The pause variant reuses this dialog under its own title and picture 21.
    if (m_pause) {
        setTitleText(QStringLiteral("Pause on input condition"));
        setPicture(21);
    }
    m_turnOff->setVisible(m_pause);
    // Sets tab visibility directly, because the toggled connection fires only when the box's state
    // changes.
    m_tabs->setVisible(!m_turnOff->isChecked());
    m_tabs->refresh();
}

QString WaitInDialog::GetByteString() const { return shownBits(m_tabs->bits(), m_tabs->choice().code); }

bool WaitInDialog::build(ProgramLine& line)
{
    // Starts from an empty line so no field of the previously edited line survives.
    line = ProgramLine{};
    line.command = m_pause ? QStringLiteral("PI") : QStringLiteral("WI");
    // When switched off, the line is written as Output 0 with condition "0".
    if (m_turnOff->isChecked()) {
        line.Output = 0;
        line.condition = QStringLiteral("0");
        return true;
    }
    const ConditionChoice c = m_tabs->choice();
    line.condition = c.code;
    line.Output = conditionOutput(ConditionSide::Inputs, c);
    return true;
}

// ---------------------------------------------------------------- IF_GOTO

IfGotoDialog::IfGotoDialog(const ProgramLine& current, QWidget* parent)
    : EditorDialog(QStringLiteral("IF_GOTO"), QStringLiteral("Go To Line or Program"), 8, parent)
{
    auto* targetBox = new QGroupBox(QStringLiteral("Go To"), this);
    auto* tgrid = new QGridLayout(targetBox);
    m_lineOption = new QRadioButton(QStringLiteral("Line Number"), targetBox);
    m_programOption = new QRadioButton(QStringLiteral("Program Number"), targetBox);
    m_lineOption->setObjectName(QStringLiteral("optLine"));
    m_programOption->setObjectName(QStringLiteral("optProgram"));
    m_lineField = new NumberField(targetBox);
    m_lineField->setObjectName(QStringLiteral("txtLine"));
    // Line targets run from 1 to 101 and program targets from 0 to 9, both without decimals.
    m_lineField->setBounds(1, 101, 0);
    m_programField = new NumberField(targetBox);
    m_programField->setObjectName(QStringLiteral("txtProgram"));
    m_programField->setBounds(0, 9, 0);
    m_call = new QCheckBox(QStringLiteral("Call as Subroutine"), targetBox);
    m_call->setObjectName(QStringLiteral("chkCall"));
    tgrid->addWidget(m_lineOption, 0, 0);
    tgrid->addWidget(m_programOption, 1, 0);
    tgrid->addWidget(m_lineField, 0, 1);
    tgrid->addWidget(m_programField, 1, 1);
    tgrid->addWidget(m_call, 2, 0, 1, 2);
    body()->addWidget(targetBox);
    m_conditional = new QCheckBox(QStringLiteral("Conditional Jump"), this);
    m_conditional->setObjectName(QStringLiteral("chkConditional"));
    body()->addWidget(m_conditional);

    // Gets a third "Comparison" tab appended below. Both loading and build treat tab index 2 as
    // that comparison.
    m_tabs = new ConditionTabs(ConditionSide::Inputs, this);
    m_tabs->setObjectName(QStringLiteral("SSTab1"));
    // The sentence names the jump target through m_target, so m_target must be updated before each
    // refresh(). applyTarget and targetEdited do this in that order.
    m_tabs->describe = [this](const ConditionChoice& c, const QString& bits) {
        return conditionSentence(ConditionPhrase::Branch, c.code, inputName(c.single), bits, m_target);
    };
    // The label above the single-input choice is hidden in this dialog.
    m_tabs->singleLabel()->hide();
    auto* comparison = new QWidget(m_tabs);
    auto* cLayout = new QHBoxLayout(comparison);
    // Variables by number, as every other editor lists them; the line keeps their keys.
    m_var1 = variableList(comparison, QStringLiteral("Reference"), QStringLiteral("Variable Name"), false);
    m_var1->setObjectName(QStringLiteral("VarList1"));
    m_var2 = variableList(comparison, QStringLiteral("Reference"), QStringLiteral("Variable Name"), false);
    m_var2->setObjectName(QStringLiteral("VarList2"));
    m_operators = new QListWidget(comparison);
    m_operators->setObjectName(QStringLiteral("lstOperator"));
    for (const char* op : comparisonOperators())
        m_operators->addItem(QString::fromLatin1(op));
    m_operators->setFixedWidth(56);
    cLayout->addWidget(m_var1, 1);
    cLayout->addWidget(m_operators);
    cLayout->addWidget(m_var2, 1);
    m_tabs->addTab(comparison, QStringLiteral("Comparison"));
    body()->addWidget(m_tabs);

    // The two options are a radio pair, so watching one of them catches every switch between line
    // and program.
    connect(m_lineOption, &QRadioButton::toggled, this, [this] { applyTarget(); });
    connect(m_conditional, &QCheckBox::toggled, m_tabs, &QWidget::setVisible);
    auto targetEdited = [this] {
        m_target = QString::number(target());
        m_tabs->refresh();
    };
    connect(m_lineField, &QDoubleSpinBox::valueChanged, this, targetEdited);
    connect(m_programField, &QDoubleSpinBox::valueChanged, this, targetEdited);

    // Loading.
    const int lineNum = int(current.LineNum.toDouble());
    if (current.JumpProgram) {
        m_programOption->setChecked(true);
        m_programField->setValue(lineNum);
        // Only program jumps carry Condition2: "Call" runs the program as a subroutine, and build
        // writes "GoTo" otherwise.
        m_call->setChecked(current.Condition2 == QLatin1String("Call"));
    } else {
        m_lineOption->setChecked(true);
        m_lineField->setValue(lineNum);
    }
    const QString& c = current.command;
    if (c == QLatin1String("FI")) {
        m_conditional->setChecked(true);
        m_tabs->load(loadCondition(ConditionSide::Inputs, current.condition, current.Output));
    } else if (c != QLatin1String("GT")) {
        m_tabs->loadNew();
        m_operators->setCurrentRow(1);
        m_lineField->setValue(1);
    } else if (current.condition.size() == 16) {
        m_conditional->setChecked(true);
        m_tabs->setCurrentIndex(2);
        // Matches each row by turning its stored index into a key. An unknown key leaves the list
        // without a selection.
        auto select = [](QTreeWidget* list, const QString& key) {
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                if (VariableKey(list->topLevelItem(i)->data(0, Qt::UserRole).toInt()) == key)
                    list->setCurrentItem(list->topLevelItem(i));
        };
        select(m_var1, current.Setting);
        select(m_var2, current.VariableUsed);
        m_operators->setCurrentRow(comparisonOperatorIndex(current.condition));
    }
    // Called here because checking an option during loading does not always emit toggled on
    // m_lineOption. This sets the field visibility in every case.
    applyTarget();
    m_tabs->setVisible(m_conditional->isChecked());
    m_target = QString::number(target());
    m_tabs->refresh();
}

QString IfGotoDialog::GetByteString() const { return shownBits(m_tabs->bits(), m_tabs->choice().code); }

// Reads whichever field the chosen option makes active, truncated to int.
int IfGotoDialog::target() const
{
    return int(m_programOption->isChecked() ? m_programField->currentValue() : m_lineField->currentValue());
}

void IfGotoDialog::applyTarget()
{
    const bool program = m_programOption->isChecked();
    m_programField->setVisible(program);
    m_call->setVisible(program);
    m_lineField->setVisible(!program);
    m_target = QString::number(target());
    m_tabs->refresh();
}

// Every field it writes starts cleared, so a comparison line never carries a stale input Output
// and vice versa.
bool IfGotoDialog::build(ProgramLine& line)
{
    const bool program = m_programOption->isChecked();
    const int t = target();
    line = ProgramLine{};
    line.LineNum = LineValue(QString::number(t));
    line.JumpProgram = program;
    // Empty for line jumps; for program jumps, "Call" or "GoTo" depending on the box.
    line.Condition2 = !program ? QString() : (m_call->isChecked() ? QStringLiteral("Call") : QStringLiteral("GoTo"));
    line.Output = LineValue(QString());
    line.Setting = QString();
    line.VariableUsed = QString();
    // An unconditional jump is "GT" with an empty condition, which the loader reads back as a
    // plain jump.
    if (!m_conditional->isChecked()) {
        line.command = QStringLiteral("GT");
        line.condition = QString();
        return true;
    }
    if (m_tabs->currentIndex() == 2) {
        QTreeWidgetItem* a = m_var1->currentItem();
        QTreeWidgetItem* b = m_var2->currentItem();
        const int op = m_operators->currentRow();
        // A comparison needs both variables and an operator; otherwise nothing is written and
        // refuse's result is returned.
        if (!a || !b || op < 0)
            return refuse(QStringLiteral("To jump on a comparison, select a variable in each list and a comparison "
                                         "operator between them."));
        line.command = QStringLiteral("GT");
        // The condition string encodes the operator row, whether the target is a program, and the
        // target number. The variables travel separately as keys in Setting and VariableUsed.
        line.condition = comparisonString(program, op, t);
        line.Setting = VariableKey(a->data(0, Qt::UserRole).toInt());
        line.VariableUsed = VariableKey(b->data(0, Qt::UserRole).toInt());
        return true;
    }
    const ConditionChoice c = m_tabs->choice();
    line.command = QStringLiteral("FI");
    line.condition = c.code;
    line.Output = conditionOutput(ConditionSide::Inputs, c);
    return true;
}

// ---------------------------------------------------------------- FdSensor

FdSensorDialog::FdSensorDialog(const ProgramLine& current, QWidget* parent)
    : EditorDialog(QStringLiteral("FdSensor"), QStringLiteral("Feed To Sensor"), 23, parent)
{
    const Settings& s = settings();
    const bool rotary = s.edition == Edition::Rotary;
    const UnitInfo& ss = s.SpeedUnit;
    // Set for the whole constructor so the tab-change handler below does not apply its defaults
    // while the line is loading.
    m_loading = true;
    m_outer = new QTabWidget(this);
    body()->addWidget(m_outer);
    auto* movePage = new QWidget(m_outer);
    auto* moveLayout = new QGridLayout(movePage);
    auto* params = new QGroupBox(QStringLiteral("Move Parameters"), movePage);
    auto* grid = new QGridLayout(params);
    grid->addWidget(new QLabel(QStringLiteral("Variable"), params), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Value"), params), 0, 2);
    m_speed = new ValueVariableRow(grid, QStringLiteral("Speed"), s.SpeedUnit.name, params);
    m_speed->field()->setObjectName(QStringLiteral("Velocity"));
    // The decimal places follow the speed unit's format.
    m_speed->field()->setBounds(0.01, 9000000000.0, decimalPlaces(s.SpeedUnit.format));
    grid->setRowStretch(2, 1);
    moveLayout->addWidget(params, 0, 0, 2, 1);
    auto* dir = new QGroupBox(QStringLiteral("Direction"), movePage);
    auto* dl = new QVBoxLayout(dir);
    // Option 0 is backward, option 1 forward; a shaft's Data 1 turns clockwise, as in the move
    // and Home editors and the line descriptions.
    QButtonGroup* directions = addDirectionOptions(dl, rotary, dir);
    m_forward = optionButton(directions, 0);
    m_backward = optionButton(directions, 1);
    // A new line has no direction chosen until the user picks one.
    selectOption(directions, -1);
    moveLayout->addWidget(dir, 0, 1);
    auto* pos = new QGroupBox(QStringLiteral("Positioning"), movePage);
    auto* pl = new QVBoxLayout(pos);
    QButtonGroup* positioning = addOptionGroup(
        pl, {QStringLiteral("Position at Point of Deceleration"), QStringLiteral("Position at Input Signal")}, pos);
    m_atDecel = optionButton(positioning, 0);
    m_atInput = optionButton(positioning, 1);
    m_atInput->setObjectName(QStringLiteral("optAtInput"));
    moveLayout->addWidget(pos, 1, 1);
    m_outer->addTab(movePage, QStringLiteral("Move Actuator"));
    m_tabs = new ConditionTabs(ConditionSide::Inputs, m_outer);
    m_tabs->setObjectName(QStringLiteral("SSTab1"));
    m_tabs->describe = [](const ConditionChoice& c, const QString& bits) {
        return conditionSentence(ConditionPhrase::Feed, c.code, inputName(c.single), bits);
    };
    m_tabs->multipleLabel()->hide();
    m_outer->addTab(m_tabs, QStringLiteral("To Input"));

    // Each time the user leaves the move tab, a missing code is set to "1" and a missing single
    // input to input 1. The condition tab therefore opens with a usable choice.
    connect(m_outer, &QTabWidget::currentChanged, this, [this](int index) {
        if (!m_loading && m_lastTab == 0 && index != 0) {
            if (m_tabs->choice().code.isEmpty())
                m_tabs->codeOption(QStringLiteral("1"))->click();
            if (m_tabs->choice().single < 1)
                m_tabs->numberOption(1)->click();
        }
        m_lastTab = index;
    });

    m_tabs->clearChoice();
    // A variable reference loads unchanged; a plain value is rounded to 2 decimals for display.
    if (current.Speed.isReference()) {
        m_speed->setValue(readField(current.Speed, ss));
    } else {
        ValueOrVariable v = readField(current.Speed, ss);
        v.shown = roundTo(v.shown, 2);
        m_speed->setValue(v);
    }
    if (current.command != QLatin1String("FS")) {
        m_outer->setCurrentIndex(0);
        m_tabs->loadNew();
        // Without motion defaults (no setup loaded yet): 10 inches per second.
        m_speed->setValue({s.shownSpeed(s.DefaultSpeed > 0 ? s.DefaultSpeed : 10.0), false, {}});
    } else {
        m_tabs->load(loadCondition(ConditionSide::Inputs, current.condition, current.Output));
        // Data 0 selects backward and 1 forward; any other value leaves no direction chosen.
        const int d = int(current.Data.toDouble());
        if (d == 0)
            m_backward->setChecked(true);
        else if (d == 1)
            m_forward->setChecked(true);
        // LineNum 1 selects positioning at the input signal; any other value leaves the
        // positioning group as it started.
        if (int(current.LineNum.toDouble()) == 1)
            m_atInput->setChecked(true);
    }
    m_tabs->refresh();
    // From here on, tab changes come from the user and may fill in the condition defaults.
    m_loading = false;
}

QString FdSensorDialog::GetByteString() const { return shownBits(m_tabs->bits(), m_tabs->choice().code); }

// Checks run in order: speed above zero, speed within the limit, then a complete condition. Each
// failure first switches to the tab that needs fixing. The speed limit is 100 in base units, and
// the message converts it into the shown unit.
bool FdSensorDialog::build(ProgramLine& line)
{
    const Settings& s = settings();
    const UnitInfo& ss = s.SpeedUnit;
    const ValueOrVariable v = m_speed->value();
    if (!v.byVariable && v.shown <= 0) {
        m_outer->setCurrentIndex(0);
        return refuse(QStringLiteral("Speed has to be greater than zero."));
    }
    if (!v.byVariable && s.baseSpeed(v.shown) > 100) {
        m_outer->setCurrentIndex(0);
        return refuse(QStringLiteral("Speed cannot be greater than ") + QString::number(GetInteger(s.shownSpeed(100)), 'f', 0) +
                      QLatin1Char(' ') + s.SpeedUnit.name);
    }
    if (!m_tabs->complete()) {
        // Moves to the condition tab only from the move tab; if the user is already there, it
        // stays put.
        if (m_outer->currentIndex() == 0)
            m_outer->setCurrentIndex(1);
        return refuse(QStringLiteral("You need to specify an input condition"));
    }
    const ConditionChoice c = m_tabs->choice();
    line = ProgramLine{};
    line.command = QStringLiteral("FS");
    // Data 0 means backward and 1 forward, matching how the constructor loads it. LineNum 0
    // positions at deceleration and 1 at the input.
    line.Data = m_backward->isChecked() ? 0 : 1;
    line.LineNum = m_atDecel->isChecked() ? 0 : 1;
    line.Setting = QStringLiteral("1");
    line.condition = c.code;
    line.Output = conditionOutput(ConditionSide::Inputs, c);
    // A variable speed is written as its reference. A typed value is converted back to base units
    // and rounded to 2 decimals through roundKeepingNonZero.
    line.Speed = v.byVariable ? writeField(v, ss) : LineValue(roundKeepingNonZero(s.baseSpeed(v.shown), 2));
    return true;
}

// ---------------------------------------------------------------- Set_Out

SetOutDialog::SetOutDialog(const ProgramLine& current, QWidget* parent)
    : EditorDialog(QStringLiteral("Set_Out"), QStringLiteral("Set an Output"), 7, parent)
{
    // Uses the output side, so loading, the description and conditionOutput work with outputs
    // instead of inputs.
    m_tabs = new ConditionTabs(ConditionSide::Outputs, this);
    m_tabs->setObjectName(QStringLiteral("SSTab1"));
    m_tabs->describe = [](const ConditionChoice& c, const QString& bits) {
        return conditionSentence(ConditionPhrase::SetOutput, c.code, outputName(c.single), bits);
    };
    body()->addWidget(m_tabs);
    // Only an "SO" line has an output condition to load.
    if (current.command != QLatin1String("SO"))
        m_tabs->loadNew();
    else
        m_tabs->load(loadCondition(ConditionSide::Outputs, current.condition, current.Output));
    m_tabs->refresh();
}

QString SetOutDialog::GetByteString() const { return shownBits(m_tabs->bits(), m_tabs->choice().code); }

bool SetOutDialog::build(ProgramLine& line)
{
    // No check is made here: whatever the tabs hold is written as an "SO" line.
    const ConditionChoice c = m_tabs->choice();
    line = ProgramLine{};
    line.command = QStringLiteral("SO");
    line.condition = c.code;
    line.Output = conditionOutput(ConditionSide::Outputs, c);
    return true;
}

}  // namespace kelvanta
