/*
 * Builds the move editor's window, loads a program line into it and writes the edited move back as
 * an "FP" (absolute) or "FL" (incremental) line. It keeps six value-or-variable rows in m_rows, in
 * this order: speed, acceleration time, deceleration time, distance, first output trigger distance
 * and second output trigger distance. The two output tabs are reachable only in the "move&output"
 * flavour. m_loading is true while the constructor fills the widgets, so the toggle and tab
 * handlers do not reset or default anything during loading. build runs checkMove first and only
 * then writes the line's fields.
 */
#include "editors/feed_dialog.h"

#include "editors/teach_dialog.h"
#include "link/programtransfer.h"
#include "link/prompter.h"
#include "program/linevalue.h"
#include "setup/settings.h"
#include "ui/controlleraccess.h"
#include "ui/formrows.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QVBoxLayout>
#include <cmath>

namespace kelvanta {

namespace {

// Upper bound shared by every numeric field of this editor.
constexpr double Highest = 9000000000.0;
// Used only when the settings hold no positive default speed, for example before any setup has
// been loaded.
constexpr double FallbackSpeed = 10;  // inches per second
constexpr double FallbackTime = 100;  // milliseconds
// Shown under both output tabs; the spelling of "comand" is part of the displayed text.
const char* const triggerNote =
    "If setting an output at the end of move, make sure that the 'After Distance Traveled' is exactly the same as "
    "the move comand.  This will trigger the output after movement has stopped.  Any other distance will trigger "
    "the output after the position has been surpassed.";

QLabel* noteLabel(QWidget* parent)
{
    auto* note = new QLabel(QString::fromLatin1(triggerNote), parent);
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color: #4B5563;"));
    return note;
}

}  // namespace

// A function-local static, so the flavour survives between openings; callers assign through the
// returned reference.
QString& FeedDialog::CommandType()
{
    static QString type = QStringLiteral("move");
    return type;
}

FeedDialog::FeedDialog(const QString& commandType, const ProgramLine& current, QWidget* parent)
    : EditorDialog(QStringLiteral("Feed"), QStringLiteral("Move Actuator"), 2, parent),
      m_type(commandType),
      m_withOutput(commandType == QLatin1String("move&output"))
{
    const Settings& s = settings();
    const bool rotary = s.edition == Edition::Rotary;
    m_loading = true;
    ProgramLine line = current;
    // An empty Setting is read as "1", so the AfterDist of such a line is still loaded into the
    // first trigger row.
    if (line.Setting.isEmpty())
        line.Setting = QStringLiteral("1");

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("SSTab2"));
    body()->addWidget(m_tabs);

    // Tab 1: the move.
    auto* moveTab = new QWidget(m_tabs);
    auto* moveLayout = new QGridLayout(moveTab);
    auto* params = new QGroupBox(QStringLiteral("Move Parameters"), moveTab);
    auto* grid = new QGridLayout(params);
    grid->addWidget(new QLabel(QStringLiteral("Value"), params), 0, 2);
    auto* varHead = new QLabel(QStringLiteral("Variable"), params);
    grid->addWidget(varHead, 0, 1);
    const QString dist = s.DistanceUnit.name, speed = s.SpeedUnit.name, time = s.TimeUnit.name;
    // The order of these rows fixes the m_rows indexes used throughout: 0 speed, 1 accel, 2 decel,
    // 3 distance; rows 4 and 5 are appended by outputTab.
    m_rows << new ValueVariableRow(grid, QStringLiteral("Speed"), speed, params)
           << new ValueVariableRow(grid, QStringLiteral("Accel. Time"), time, params)
           << new ValueVariableRow(grid, QStringLiteral("Decel. Time"), time, params)
           << new ValueVariableRow(grid, rotary ? QStringLiteral("Angle") : QStringLiteral("Position"), dist, params);
    m_rows[0]->field()->setObjectName(QStringLiteral("Velocity"));
    m_rows[1]->field()->setObjectName(QStringLiteral("AccTime"));
    m_rows[2]->field()->setObjectName(QStringLiteral("DecTime"));
    m_rows[3]->field()->setObjectName(QStringLiteral("Position"));
    m_rows[0]->field()->setBounds(0, Highest, decimalPlaces(s.SpeedUnit.format));
    m_rows[1]->field()->setBounds(0, Highest, 2);
    m_rows[2]->field()->setBounds(0, Highest, 2);
    // The distance may be negative because an absolute position carries its direction in its sign;
    // applyMoveType later changes this minimum.
    m_rows[3]->field()->setBounds(-90000000, Highest, decimalPlaces(s.DistanceUnit.format));
    grid->setRowStretch(5, 1);
    // Only the two time rows restrict their variable picker to the "Single" kind; speed and
    // distance keep the default picker.
    for (int i = 1; i <= 2; ++i)
        m_rows[i]->pick = [] { return variablePicker().pickVariable(QStringLiteral("Single")); };
    moveLayout->addWidget(params, 0, 0, 3, 1);

    auto* type = new QGroupBox(QStringLiteral("Move Type"), moveTab);
    auto* typeLayout = new QVBoxLayout(type);
    QButtonGroup* types = addOptionGroup(typeLayout, {QStringLiteral("Absolute"), QStringLiteral("Incremental")}, type);
    m_absolute = optionButton(types, 0);
    m_incremental = optionButton(types, 1);
    m_absolute->setObjectName(QStringLiteral("optAbsolute"));
    m_incremental->setObjectName(QStringLiteral("optIncremental"));
    moveLayout->addWidget(type, 0, 1);
    m_direction = new QGroupBox(QStringLiteral("Direction"), moveTab);
    auto* dirLayout = new QVBoxLayout(m_direction);
    QButtonGroup* directions = addDirectionOptions(dirLayout, rotary, m_direction);
    m_forward = optionButton(directions, 0);
    m_backward = optionButton(directions, 1);
    moveLayout->addWidget(m_direction, 1, 1);
    m_teach = new QPushButton(QStringLiteral("&Teach Position"), moveTab);
    m_teach->setObjectName(QStringLiteral("btnTeach"));
    m_teach->setAutoDefault(false);
    moveLayout->addWidget(m_teach, 2, 1);
    m_tabs->addTab(moveTab, QStringLiteral("Move Actuator"));

    // Tabs 2 and 3: the outputs.
    auto outputTab = [&](ConditionTabs*& tabs, int rowIndex, const QString& objectName, QWidget*& page) {
        page = new QWidget(m_tabs);
        auto* layout = new QVBoxLayout(page);
        tabs = new ConditionTabs(ConditionSide::Outputs, page);
        tabs->setObjectName(objectName);
        tabs->describe = [](const ConditionChoice& c, const QString& bits) {
            return conditionSentence(ConditionPhrase::SetOutput, c.code, outputName(c.single), bits);
        };
        layout->addWidget(tabs);
        auto* frame = new QGroupBox(QStringLiteral(" Set Output "), page);
        auto* fgrid = new QGridLayout(frame);
        auto* row = new ValueVariableRow(fgrid, QStringLiteral("After Distance Traveled"), dist, frame);
        // A trigger distance must be at least 0.01, so a zero distance cannot be entered.
        row->field()->setBounds(0.01, Highest, 2);
        // rowIndex only chooses the object name; the row's place in m_rows comes from the order of
        // the two outputTab calls, which must stay 4 then 5.
        row->field()->setObjectName(rowIndex == 4 ? QStringLiteral("AD1") : QStringLiteral("AD2"));
        m_rows << row;
        layout->addWidget(frame);
        return layout;
    };
    QWidget* page1 = nullptr;
    QWidget* page2 = nullptr;
    QVBoxLayout* l1 = outputTab(m_out1, 4, QStringLiteral("SSTab1"), page1);
    m_additional = new QCheckBox(QStringLiteral("Set Additional Output"), page1);
    m_additional->setObjectName(QStringLiteral("chkAdditional"));
    l1->addWidget(m_additional);
    l1->addWidget(noteLabel(page1));
    QVBoxLayout* l2 = outputTab(m_out2, 5, QStringLiteral("SSTab12"), page2);
    l2->addWidget(noteLabel(page2));
    m_tabs->addTab(page1, QStringLiteral("Set Output"));
    m_tabs->addTab(page2, QStringLiteral("Set Additional Output"));

    connect(m_absolute, &QRadioButton::toggled, this, [this] { applyMoveType(); });
    connect(m_rows[3], &ValueVariableRow::modeChanged, this, [this] { applyDistanceMode(); });
    // Raising the first trigger raises the second trigger's lower bound with it, so the second
    // output cannot fire before the first. For example, a first trigger of 5 gives the second
    // field a minimum of 5.
    connect(m_rows[4]->field(), &QDoubleSpinBox::valueChanged, this,
            [this](double v) { m_rows[5]->field()->setMinimum(v); });
    connect(m_additional, &QCheckBox::toggled, this, &FeedDialog::onAdditionalToggled);
    connect(m_tabs, &QTabWidget::currentChanged, this, &FeedDialog::onTabChanged);
    connect(m_teach, &QPushButton::clicked, this, &FeedDialog::onTeach);

    // Loading.
    m_tabs->setCurrentIndex(0);
    if (m_withOutput) {
        setTitleText(QStringLiteral("Move Actuator and Set Output"));
        setPicture(18);
    } else {
        m_tabs->setTabVisible(1, false);
        m_tabs->setTabVisible(2, false);
        // With the output tabs hidden, the tab bar would only show one lone tab, so it is hidden
        // as well.
        m_tabs->tabBar()->hide();
        // A hidden tab bar must not hold the keyboard: Tab goes on to the fields.
        m_tabs->tabBar()->setFocusPolicy(Qt::NoFocus);
    }
    const UnitInfo &ds = s.DistanceUnit, &ss = s.SpeedUnit, &ts = s.TimeUnit;
    const QString& c = line.command;
    const bool isMove = c == QLatin1String("FP") || c == QLatin1String("FL");
    // A line that is not already FP or FL is treated as a new move: its condition is dropped and
    // the defaults are shown.
    if (!isMove) {
        line.condition.clear();
        m_absolute->setChecked(true);
        m_forward->setChecked(true);
        // Without motion defaults (no setup loaded yet) a new move starts from values any
        // actuator accepts instead of zeros that OK would refuse.
        m_rows[0]->setValue({s.shownSpeed(s.DefaultSpeed > 0 ? s.DefaultSpeed : FallbackSpeed), false, {}});
        m_rows[1]->setValue({s.shownTime(s.DefaultAccelTime > 0 ? s.DefaultAccelTime : FallbackTime), false, {}});
        m_rows[2]->setValue({s.shownTime(s.DefaultDecelTime > 0 ? s.DefaultDecelTime : FallbackTime), false, {}});
    } else {
        (c == QLatin1String("FL") ? m_incremental : m_absolute)->setChecked(true);
        applyMoveType();
        ValueOrVariable d = readField(line.Data, ds);
        // A stored sign gives the direction. For example, FL with Data -25 shows 25 with Backward
        // checked, because an incremental distance field holds only a magnitude. A distance given
        // by a variable counts as forward.
        const bool forward = d.byVariable || d.shown > 0;
        if (c == QLatin1String("FL"))
            d.shown = std::abs(d.shown);
        m_rows[3]->setValue(d);
        (forward ? m_forward : m_backward)->setChecked(true);
        m_rows[0]->setValue(readField(line.Speed, ss));
        m_rows[1]->setValue(readField(line.AccelTime, ts));
        m_rows[2]->setValue(readField(line.Deceltime, ts));
    }
    // Settles the direction box, the teach button and the distance minimum for the final move
    // type, whichever branch ran above.
    applyMoveType();
    if (m_withOutput) {
        const ConditionChoice first = loadCondition(ConditionSide::Outputs, line.condition, line.Output);
        // A missing code, or a single code without a valid output number, is still loaded; a
        // missing code then also clears the tabs' choice so that nothing appears selected.
        if (first.code.isEmpty() || (isSingleCode(first.code) && first.single < 1)) {
            m_out1->load(first);
            if (first.code.isEmpty())
                m_out1->clearChoice();
        } else {
            m_out1->load(first);
        }
        if (line.Setting == QLatin1String("1")) {
            ValueOrVariable a = readField(line.AfterDist, ds);
            a.shown = std::abs(a.shown);
            m_rows[4]->setValue(a);
        }
        m_out1->refresh();
        // Ticking the box here shows tab 2, but onAdditionalToggled skips loadNew because
        // m_loading is still true. m_secondPrepared then stops a later re-tick from overwriting
        // the loaded second output.
        if (line.Setting2 == 1) {
            m_additional->setChecked(true);
            m_secondPrepared = true;
            m_out2->load(loadCondition(ConditionSide::Outputs, line.Condition2, line.Output2));
            ValueOrVariable a = readField(line.AfterDist2, ds);
            a.shown = std::abs(a.shown);
            m_rows[5]->setValue(a);
            m_out2->refresh();
        } else {
            m_tabs->setTabVisible(2, false);
        }
    }
    m_loading = false;
}

// Under codes "A" and "C" the zeros of the bit string come back as "x".
QString FeedDialog::GetByteString() const { return shownBits(m_out1->bits(), m_out1->choice().code); }
QString FeedDialog::GetByteString2() const { return shownBits(m_out2->bits(), m_out2->choice().code); }

void FeedDialog::applyMoveType()
{
    const bool absolute = m_absolute->isChecked();
    NumberField* distance = m_rows[3]->field();
    // An absolute move takes its direction from the sign of the position, so the direction box is
    // disabled. Teach reads an absolute position, so it is offered only here.
    if (absolute) {
        m_direction->setEnabled(false);
        m_teach->setEnabled(true);
        distance->setMinimum(-90000000);
    } else {
        // An incremental distance given by a variable carries its own sign, so the direction
        // choice applies only to a number.
        m_direction->setEnabled(!m_rows[3]->byVariable());
        m_teach->setEnabled(false);
        distance->setMinimum(0.01);
    }
}

void FeedDialog::applyDistanceMode()
{
    const bool variable = m_rows[3]->byVariable();
    // A taught position is a number, so Teach is hidden while the distance comes from a variable.
    m_teach->setVisible(!variable);
    if (m_incremental->isChecked())
        m_direction->setEnabled(!variable);
}

void FeedDialog::onAdditionalToggled(bool ticked)
{
    m_tabs->setTabVisible(2, ticked);
    // Only the first tick made by the user prepares a fresh second output. Its trigger row is
    // rewritten as a plain number with its current value, which drops any variable it held.
    if (ticked && !m_secondPrepared && !m_loading) {
        m_out2->loadNew();
        m_rows[5]->setValue({m_rows[5]->field()->value(), false, {}});
        m_secondPrepared = true;
    }
}

void FeedDialog::onTabChanged(int index)
{
    // Leaving the move tab for an output tab with nothing chosen defaults the first output to code
    // "1" on output 1, so the output tab never opens empty.
    if (!m_loading && m_lastTab == 0 && index != 0) {
        const ConditionChoice c = m_out1->choice();
        if (c.code.isEmpty())
            m_out1->codeOption(QStringLiteral("1"))->click();
        if (m_out1->choice().single < 1)
            m_out1->numberOption(1)->click();
    }
    m_lastTab = index;
}

void FeedDialog::setTaughtPosition(const QString& text)
{
    bool ok = false;
    // Text that does not parse as a number is ignored and leaves the distance unchanged.
    const double v = text.trimmed().toDouble(&ok);
    if (ok)
        m_rows[3]->setValue({v, false, {}});
}

void FeedDialog::onTeach()
{
    ControllerAccess* controller = editorController();
    if (!controller || !controller->PortConnected()) {
        // The link's own account of why it is offline: the port that would not open, else
        // the text every refused command gives while offline.
        const QString why = controller && !controller->portOpenError().isEmpty() ? controller->portOpenError()
                                                                                 : NotConnectedText;
        editorPrompter().message(QStringLiteral("To use the Teach function, the controller needs to be connected\n") + why,
                                 Icon::None);
        return;
    }
    // Teach sets the holding torque of the settings when it ends: never a placeholder.
    if (!settings().loaded) {
        editorPrompter().message(settingsNotLoadedText(), Icon::Exclamation);
        return;
    }
    TeachDialog teach(*controller, this);
    // The taught position is written only when the teach window is accepted; a cancel keeps the
    // current distance.
    if (execEditorDialog(teach) == QDialog::Accepted)
        setTaughtPosition(teach.positionText());
}

bool FeedDialog::build(ProgramLine& line)
{
    const Settings& s = settings();
    const UnitInfo &ds = s.DistanceUnit, &ss = s.SpeedUnit, &ts = s.TimeUnit;
    MoveQuantities q;
    q.incremental = m_incremental->isChecked();
    q.speed = m_rows[0]->value();
    q.accel = m_rows[1]->value();
    q.decel = m_rows[2]->value();
    q.distance = m_rows[3]->value();
    q.secondOutput = m_withOutput && m_additional->isChecked();
    // The trigger distances are read even for a plain move; checkMove decides whether they matter.
    q.after1 = m_rows[4]->field()->currentValue();
    q.after2 = m_rows[5]->field()->currentValue();
    q.rotary = s.edition == Edition::Rotary;
    // The checks run before the line is cleared, so a refusal here leaves the line exactly as it
    // was passed in.
    if (const std::optional<EditorProblem> p = checkMove(q, s)) {
        if (p->tab >= 0)
            m_tabs->setCurrentIndex(p->tab);
        return refuse(p->text, p->exclamation);
    }

    // Starting from an empty line means no field of the old command can carry over into the new
    // one.
    line = ProgramLine{};
    line.command = m_absolute->isChecked() ? QStringLiteral("FP") : QStringLiteral("FL");
    if (q.distance.byVariable) {
        line.Data = writeField(q.distance, ds);
    } else {
        double x = s.baseDistance(q.distance.shown);
        // The direction box is enabled only for an incremental move given by number. For example,
        // 2 backward becomes -2 in base units. An absolute position keeps the sign typed into the
        // field.
        if (m_direction->isEnabled())
            x = m_backward->isChecked() ? -std::abs(x) : std::abs(x);
        line.Data = x;
    }
    line.Speed = writeField(q.speed, ss);
    line.AccelTime = writeField(q.accel, ts);
    const LineValue decel = writeField(q.decel, ts);
    // A deceleration given by number is stored as its numberText text rather than as the value
    // that writeField returned.
    line.Deceltime = decel.isReference() ? decel : LineValue(numberText(decel.toDouble()));
    line.Setting = m_withOutput ? QStringLiteral("1") : QStringLiteral("0");
    // A plain move blanks every output field, so an earlier "move&output" line leaves no output
    // behind.
    if (!m_withOutput) {
        line.condition = QString();
        line.Output = LineValue(QString());
        line.AfterDist = LineValue(QString());
        line.Setting2 = 0;
        line.Condition2 = QString();
        line.Output2 = LineValue(QString());
        line.AfterDist2 = LineValue(QString());
        return true;
    }
    if (!m_out1->complete()) {
        // The refusal switches to the first output tab only when the user is on the move tab; an
        // output tab that is already open stays visible.
        if (m_tabs->currentIndex() == 0)
            m_tabs->setCurrentIndex(1);
        return refuse(QStringLiteral("You need to specify an output condition"));
    }
    const ConditionChoice c1 = m_out1->choice();
    line.condition = c1.code;
    line.Output = conditionOutput(ConditionSide::Outputs, c1);
    line.AfterDist = writeField(m_rows[4]->value(), ds);
    // The second output is written only while the box is ticked; otherwise its fields are blanked
    // and Setting2 is set to 0.
    if (m_additional->isChecked()) {
        if (!m_out2->complete()) {
            m_tabs->setCurrentIndex(2);
            return refuse(QStringLiteral("You need to specify an additional output condition"));
        }
        const ConditionChoice c2 = m_out2->choice();
        line.Setting2 = 1;
        line.Condition2 = c2.code;
        line.Output2 = conditionOutput(ConditionSide::Outputs, c2);
        line.AfterDist2 = writeField(m_rows[5]->value(), ds);
    } else {
        line.Setting2 = 0;
        line.Condition2 = QString();
        line.Output2 = LineValue(QString());
        line.AfterDist2 = LineValue(QString());
    }
    return true;
}

}  // namespace kelvanta
