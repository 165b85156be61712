/*
 * A quick entry form for common program lines. tagFor maps a stored row to a form tag. The
 * constructor builds that form's fields, filling them from the row when it already holds that
 * command and from defaults otherwise, and line() turns the fields back into a ProgramLine. Fields
 * show base values multiplied by each unit's scale, and line() divides by the same scale.
 * registerEditors installs the form in lineEditors() under palette keys and command codes.
 */
#include "program/quickline_dialog.h"

#include "program/program_window.h"
#include "setup/settings.h"
#include "setup/units.h"
#include "ui/icons.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace kelvanta {

namespace {

// One palette form: its tag, window title and the picture number linePixmap draws in its header.
struct FormInfo {
    const char* tag;
    const char* title;
    int picture;
};

// This table drives both formFor and the palette keys registerEditors installs; a tag missing here
// gets the generic title and picture 17.
const FormInfo forms[] = {
    {"move", "Move Actuator", 2},       {"time", "Wait Time", 5},     {"home", "Seek Home", 3},
    {"input", "Wait Input", 6},         {"output", "Set Output", 7},  {"repeat", "Repeat", 9},
    {"if_goto", "Go To Line", 8},       {"comment", "Comment", 13},
};

// Linear search by tag; null for an unknown tag, which handles() reports as false.
const FormInfo* formFor(const QString& tag)
{
    for (const FormInfo& f : forms)
        if (tag == QLatin1String(f.tag))
            return &f;
    return nullptr;
}

QDoubleSpinBox* numberBox(QWidget* parent, double lo, double hi, int decimals, const QString& unit)
{
    auto* b = new QDoubleSpinBox(parent);
    b->setRange(lo, hi);
    b->setDecimals(decimals);
    // The suffix is a space plus the unit name, or nothing when the name is empty.
    b->setSuffix(unit.isEmpty() ? QString() : QLatin1Char(' ') + unit);
    b->setMinimumWidth(140);
    return b;
}

// A reference or an unparsable value yields the fallback, so a field never shows a reference as a
// number.
double num(const LineValue& v, double fallback)
{
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok && !v.isReference() ? d : fallback;
}

}  // namespace

bool QuickLineDialog::handles(const QString& tag) { return formFor(tag) != nullptr; }

QString QuickLineDialog::tagFor(const ProgramLine& l)
{
    const QString& c = l.command;
    // The forms hold only literal numbers, so a move, wait time or repeat row with any reference
    // among these fields gets no form.
    const bool plainValues = !l.Data.isReference() && !l.Speed.isReference() && !l.AccelTime.isReference() &&
                             !l.Deceltime.isReference();
    // Only Setting "0" maps to move, because line() always writes Setting "0" back.
    if ((c == QLatin1String("FP") || c == QLatin1String("FL")) && l.Setting == QLatin1String("0") && plainValues)
        return QStringLiteral("move");
    if (c == QLatin1String("WT") && plainValues)
        return QStringLiteral("time");
    if (c == QLatin1String("HM"))
        return QStringLiteral("home");
    // The input and output forms offer two levels only, so only condition "0" or "1" fits them.
    if ((c == QLatin1String("WI") || c == QLatin1String("SO")) &&
        (l.condition == QLatin1String("0") || l.condition == QLatin1String("1")))
        return c == QLatin1String("WI") ? QStringLiteral("input") : QStringLiteral("output");
    if (c == QLatin1String("RP") && plainValues)
        return QStringLiteral("repeat");
    // A GT with a 16-character condition, or one that jumps to another program, has no form; the
    // go-to form writes an empty condition.
    if (c == QLatin1String("GT") && l.condition.size() != 16 && !l.JumpProgram)
        return QStringLiteral("if_goto");
    if (c == QLatin1String("NO"))
        return QStringLiteral("comment");
    return QString();
}

QuickLineDialog::QuickLineDialog(const QString& tag, const ProgramLine& l, QWidget* parent)
    : QDialog(parent), m_tag(tag)
{
    setObjectName(QStringLiteral("QuickLine"));
    const FormInfo* info = formFor(tag);
    setWindowTitle(QString::fromLatin1(info ? info->title : "Program Line"));
    const Settings& s = settings();
    // When the row already holds this form's command its values fill the fields; otherwise each
    // field gets its default.
    const bool same = tagFor(l) == tag;

    auto* layout = new QVBoxLayout(this);
    auto* head = new QLabel(this);
    head->setPixmap(linePixmap(info ? info->picture : 17, 32));
    auto* title = new QLabel(windowTitle(), this);
    QFont f = title->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.2);
    title->setFont(f);
    auto* headRow = new QHBoxLayout;
    headRow->addWidget(head);
    headRow->addWidget(title, 1);
    layout->addLayout(headRow);
    auto* form = new QFormLayout;
    layout->addLayout(form);

    const QString dist = s.DistanceUnit.name, speed = s.SpeedUnit.name, time = s.TimeUnit.name;
    const double ds = s.DistanceUnit.scale, ss = s.SpeedUnit.scale, ts = s.TimeUnit.scale;
    // Defaults that are zero or negative fall back to 10 for speed and 100 for accel and decel, in
    // base units before scaling.
    const double defaultSpeed = s.DefaultSpeed > 0 ? s.DefaultSpeed : 10.0;
    const double defaultAccel = s.DefaultAccelTime > 0 ? s.DefaultAccelTime : 100.0;
    const double defaultDecel = s.DefaultDecelTime > 0 ? s.DefaultDecelTime : 100.0;

    if (tag == QLatin1String("move")) {
        m_kind = new QComboBox(this);
        m_kind->addItems({QStringLiteral("Absolute"), QStringLiteral("Incremental, forward (toward brake)"),
                          QStringLiteral("Incremental, backward (away from brake)")});
        m_value = numberBox(this, -90000, 90000, decimalPlaces(s.DistanceUnit.format), dist);
        m_speed = numberBox(this, 0, 9000, decimalPlaces(s.SpeedUnit.format), speed);
        m_accel = numberBox(this, 0, 90000, 0, time);
        m_decel = numberBox(this, 0, 90000, 0, time);
        const double data = same ? num(l.Data, 0) : 0;
        // FP is absolute (index 0); for FL the sign of Data picks the direction. For example, Data
        // -5 gives index 2 and the field shows 5 times ds. Data 0 also lands on index 2.
        m_kind->setCurrentIndex(!same || l.command == QLatin1String("FP") ? 0 : (data > 0 ? 1 : 2));
        m_value->setValue((same && l.command == QLatin1String("FL") ? std::abs(data) : data) * ds);
        m_speed->setValue((same ? num(l.Speed, defaultSpeed) : defaultSpeed) * ss);
        m_accel->setValue((same ? num(l.AccelTime, defaultAccel) : defaultAccel) * ts);
        m_decel->setValue((same ? num(l.Deceltime, defaultDecel) : defaultDecel) * ts);
        form->addRow(QStringLiteral("Move Type"), m_kind);
        form->addRow(QStringLiteral("Position / Distance"), m_value);
        form->addRow(QStringLiteral("Speed"), m_speed);
        form->addRow(QStringLiteral("Accel. Time"), m_accel);
        form->addRow(QStringLiteral("Decel. Time"), m_decel);
    } else if (tag == QLatin1String("time")) {
        m_value = numberBox(this, 0, 9000000, 0, time);
        m_value->setValue((same ? num(l.Data, 100) : 100) * ts);
        form->addRow(QStringLiteral("Wait"), m_value);
    } else if (tag == QLatin1String("home")) {
        m_kind = new QComboBox(this);
        m_kind->addItems({QStringLiteral("Backward"), QStringLiteral("Forward")});
        m_kind->setCurrentIndex(same && l.Setting == QLatin1String("1") ? 1 : 0);
        // The homing speed is capped at 12 in base units, scaled to the shown unit like the
        // default of 2.
        m_speed = numberBox(this, 0, 12 * ss, decimalPlaces(s.SpeedUnit.format), speed);
        m_speed->setValue((same ? num(l.Speed, 2) : 2) * ss);
        form->addRow(QStringLiteral("Direction"), m_kind);
        form->addRow(QStringLiteral("Speed"), m_speed);
    } else if (tag == QLatin1String("input") || tag == QLatin1String("output")) {
        const bool input = tag == QLatin1String("input");
        m_number = new QSpinBox(this);
        m_number->setRange(1, input ? 7 : 4);
        // The number comes from l.Output; a reference or unreadable value gives 1, and the box
        // clamps to 1..7 for inputs or 1..4 for outputs.
        m_number->setValue(same ? int(num(l.Output, 1)) : 1);
        m_kind = new QComboBox(this);
        m_kind->addItems(input ? QStringList{QStringLiteral("Closed"), QStringLiteral("Open")}
                               : QStringList{QStringLiteral("Low"), QStringLiteral("High")});
        m_kind->setCurrentIndex(same && l.condition == QLatin1String("1") ? 1 : 0);
        form->addRow(input ? QStringLiteral("Input") : QStringLiteral("Output"), m_number);
        form->addRow(input ? QStringLiteral("Wait until") : QStringLiteral("Level"), m_kind);
    } else if (tag == QLatin1String("repeat")) {
        m_number = new QSpinBox(this);
        m_number->setRange(1, 65535);
        m_number->setValue(same ? int(num(l.Data, 2)) : 2);
        form->addRow(QStringLiteral("Times"), m_number);
    } else if (tag == QLatin1String("if_goto")) {
        m_number = new QSpinBox(this);
        m_number->setRange(1, 100);
        m_number->setValue(same ? int(num(l.LineNum, 1)) : 1);
        form->addRow(QStringLiteral("Go to line"), m_number);
    } else {
        m_text = new QLineEdit(this);
        m_text->setMaxLength(60);
        m_text->setMinimumWidth(280);
        if (same)
            m_text->setText(l.Data.toText());
        form->addRow(QStringLiteral("Comment"), m_text);
    }
    auto* note = new QLabel(QStringLiteral("Quick entry: the full command editor, with variables and outputs during "
                                           "moves, comes with a later release."),
                            this);
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color: #6B7280;"));
    layout->addWidget(note);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("&Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

ProgramLine QuickLineDialog::line() const
{
    const Settings& s = settings();
    const double ds = s.DistanceUnit.scale, ss = s.SpeedUnit.scale, ts = s.TimeUnit.scale;
    if (m_tag == QLatin1String("move")) {
        const int kind = m_kind->currentIndex();
        // Back to base units: with a distance scale of 10, a shown 25 becomes 2.5.
        double d = m_value->value() / ds;
        // The incremental kinds force the sign whatever was typed: forward is positive and
        // backward negative. Absolute keeps the typed sign.
        if (kind == 2)
            d = -std::abs(d);
        else if (kind == 1)
            d = std::abs(d);
        return {.command = kind == 0 ? QStringLiteral("FP") : QStringLiteral("FL"),
                .Data = d,
                .Setting = QStringLiteral("0"),
                .Speed = m_speed->value() / ss,
                .AccelTime = m_accel->value() / ts,
                .Deceltime = m_decel->value() / ts,
                .Setting2 = 0};
    }
    if (m_tag == QLatin1String("time"))
        return {.command = QStringLiteral("WT"), .Data = m_value->value() / ts};
    if (m_tag == QLatin1String("home"))
        return {.command = QStringLiteral("HM"),
                .Setting = QString::number(m_kind->currentIndex()),
                .Speed = m_speed->value() / ss};
    if (m_tag == QLatin1String("input") || m_tag == QLatin1String("output"))
        return {.command = m_tag == QLatin1String("input") ? QStringLiteral("WI") : QStringLiteral("SO"),
                .condition = QString::number(m_kind->currentIndex()),
                .Output = m_number->value()};
    if (m_tag == QLatin1String("repeat"))
        return {.command = QStringLiteral("RP"), .Data = m_number->value()};
    if (m_tag == QLatin1String("if_goto"))
        return {.command = QStringLiteral("GT"),
                .LineNum = m_number->value(),
                .condition = QString(),
                .Condition2 = QStringLiteral("Goto"),
                .JumpProgram = false};
    return {.command = QStringLiteral("NO"), .Data = m_text->text()};
}

void QuickLineDialog::registerEditors(std::function<void()> reopenPalette)
{
    // CurrentRow must index an existing row. It is captured before exec, so OK reselects that row
    // and writes the form's line through UpdateCurLine. On Cancel the palette reopens when a
    // callback was given.
    auto edit = [reopenPalette](ProgramWindow& w, const QString& tag) {
        ProgramDocument& doc = w.doc();
        const int row = doc.CurrentRow;
        QuickLineDialog d(tag, doc.Lines[row], &w);
        if (d.exec() == QDialog::Accepted) {
            doc.SelectRow(row);
            doc.UpdateCurLine(d.line());
        } else if (reopenPalette) {
            reopenPalette();
        }
    };
    // A palette key always opens its own form. On a row holding another command the fields start
    // from defaults, and OK replaces that command.
    for (const FormInfo& f : forms) {
        const QString tag = QString::fromLatin1(f.tag);
        lineEditors().insert(QStringLiteral("palette:") + tag, [edit, tag](ProgramWindow& w) { edit(w, tag); });
    }
    // A command key opens the form tagFor picks from the row, so an FL row opens the move form. A
    // row no form can show reopens the palette instead.
    for (const char* command : {"FP", "FL", "WT", "HM", "WI", "SO", "RP", "GT", "NO"}) {
        lineEditors().insert(QString::fromLatin1(command), [edit, reopenPalette](ProgramWindow& w) {
            const QString tag = tagFor(w.doc().Lines[w.doc().CurrentRow]);
            if (!tag.isEmpty())
                edit(w, tag);
            else if (reopenPalette)
                reopenPalette();
        });
    }
}

}  // namespace kelvanta
