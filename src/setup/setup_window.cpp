/*
 * Builds the Setup window's widgets from a SetupForm and keeps the two in step. Each field, list
 * and tick is made through addField, addList or addTick, which register it under its enum value
 * and pass the user's edits to the form. refresh() copies the form back into every registered
 * widget: texts, red marks, list entries and choices, ticks, unit names and the bore caption.
 * m_refreshing keeps those writes from being sent back to the form as edits. Status tips reach the
 * optional statusTip callback through eventFilter: focus tips for fields and the port list, hover
 * tips for buttons.
 */
#include "setup/setup_window.h"

#include "ui/formrows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace kelvanta {

namespace {

// The grid layout set here is what grid() casts back to, so every box laid out with grid() must
// come from this helper.
QGroupBox* frame(const QString& caption)
{
    auto* box = new QGroupBox(caption);
    box->setLayout(new QGridLayout);
    return box;
}

// The static_cast is only valid for group boxes made by frame(); any other layout type would be
// undefined behaviour here.
QGridLayout* grid(QGroupBox* box) { return static_cast<QGridLayout*>(box->layout()); }

}  // namespace

SetupWindow::SetupWindow(SetupForm& form, QWidget* parent) : QWidget(parent), m_form(form)
{
    setObjectName(QStringLiteral("Setup"));
    setWindowTitle(QStringLiteral("Setup"));
    // The rotary edition hides the orientation row and renames the unit buttons and the distance
    // row for angles.
    const bool rotary = form.settings().edition == Edition::Rotary;

    auto* actuator = frame(QStringLiteral("Actuator"));
    addFieldRow(grid(actuator), QStringLiteral("Stroke"), addField(SetupField::Stroke), unitLabel(FieldUnit::Distance));
    auto* orientation = addList(SetupList::Orientation);
    if (!rotary)
        addFieldRow(grid(actuator), QStringLiteral("Orientation"), orientation);
    else
        orientation->hide();
    // The bore is shown as a plain label, not an editable field, and refresh() fills it from the
    // settings' bore caption.
    m_bore = new QLabel;
    m_bore->setObjectName(QStringLiteral("txtbore"));
    addFieldRow(grid(actuator), QStringLiteral("Bore Size"), m_bore);
    addFieldRow(grid(actuator), QStringLiteral("In Position Valves"), addList(SetupList::Valves));
    auto* specs = addButton(QStringLiteral("A&ctuator Specifications"), QStringLiteral("Displays actuator specifications"));
    connect(specs, &QPushButton::clicked, this, &SetupWindow::actuatorSpecsRequested);
    // Spans all three grid columns on the next free row, below the label, field and unit rows.
    grid(actuator)->addWidget(specs, grid(actuator)->rowCount(), 0, 1, 3);

    auto* motion = frame(QStringLiteral("Default Motion Parameters"));
    addFieldRow(grid(motion), QStringLiteral("Speed"), addField(SetupField::Speed), unitLabel(FieldUnit::Speed));
    addFieldRow(grid(motion), QStringLiteral("Accel. Time"), addField(SetupField::Accel), unitLabel(FieldUnit::Time));
    addFieldRow(grid(motion), QStringLiteral("Decel. Time"), addField(SetupField::Decel), unitLabel(FieldUnit::Time));

    auto* positioning = frame(QStringLiteral("Positioning"));
    addFieldRow(grid(positioning), QStringLiteral("In-Position Band"), addField(SetupField::Band), unitLabel(FieldUnit::Distance));
    addFieldRow(grid(positioning), QStringLiteral("In-Position Timeout"), addField(SetupField::InPosTimeout), unitLabel(FieldUnit::Time));
    addFieldRow(grid(positioning), QStringLiteral("Holding Torque"), addField(SetupField::Torque), QStringLiteral("%"));

    auto* servo = frame(QStringLiteral("Servo Parameters"));
    addFieldRow(grid(servo), QStringLiteral("KP - Proportional Gain"), addField(SetupField::KP, QStringLiteral("Between 0 and 128")));
    addFieldRow(grid(servo), QStringLiteral("KI - Integral Gain"), addField(SetupField::KI, QStringLiteral("Between 0 and 32")));
    addFieldRow(grid(servo), QStringLiteral("KV - Velocity Gain"), addField(SetupField::KV, QStringLiteral("Between 0 and 16")));
    addFieldRow(grid(servo), QStringLiteral("KT - Torque Gain"), addField(SetupField::KT, QStringLiteral("Between 5 and 108")));
    // The tick is hidden but still registered, so refresh() keeps its state in step with the form.
    auto* comp = addTick(SetupTick::PosComp, QStringLiteral("Enable Position Compensation"));
    comp->hide();

    // Hidden until showMonitoring(true); its field is registered either way, so refresh() keeps
    // its text current.
    m_monitoring = frame(QStringLiteral("Encoder Monitoring"));
    addFieldRow(grid(m_monitoring), QStringLiteral("Error Upon Detecting No\nEncoder Counts"), addField(SetupField::Monitor),
        unitLabel(FieldUnit::Time));
    m_monitoring->hide();

    auto* limits = frame(QStringLiteral("Limits"));
    addFieldRow(grid(limits), QStringLiteral("Forward Position"), addField(SetupField::Forward), unitLabel(FieldUnit::Distance));
    addFieldRow(grid(limits), QStringLiteral("Reverse Position"), addField(SetupField::Reverse), unitLabel(FieldUnit::Distance));
    // Kept by the settings and the files, not shown.
    addField(SetupField::MaxSpeed)->hide();
    addField(SetupField::SpeedError)->hide();
    grid(limits)->addWidget(addTick(SetupTick::EnableSoft, QStringLiteral("Enable Software Limits")),
                            grid(limits)->rowCount(), 0, 1, 3);

    auto* units = frame(QStringLiteral("Units"));
    auto* british = addButton(rotary ? QStringLiteral("&Degrees") : QStringLiteral("&British"),
                              rotary ? QStringLiteral("Set units to degrees")
                                     : QStringLiteral("Set units to standard british units"));
    auto* metric = addButton(rotary ? QStringLiteral("&Radians") : QStringLiteral("&Metric"),
                             rotary ? QStringLiteral("Set units to radians")
                                    : QStringLiteral("Set units to standard metric units"));
    connect(british, &QPushButton::clicked, this, [this] { m_form.chooseBritish(); });
    connect(metric, &QPushButton::clicked, this, [this] { m_form.chooseMetric(); });
    grid(units)->addWidget(british, 0, 0);
    grid(units)->addWidget(metric, 0, 1);
    addFieldRow(grid(units), rotary ? QStringLiteral("Angle") : QStringLiteral("Distance"), addList(SetupList::Distance2));
    // These lists are hidden but kept in m_lists, so refresh() still fills them and sets their
    // choice from the form.
    for (SetupList hidden : {SetupList::Speed, SetupList::Distance, SetupList::Time})
        addList(hidden)->hide();

    auto* port = frame(QStringLiteral("COM Port"));
    auto* ports = addList(SetupList::ComPort);
    m_focusTips.insert(ports, QStringLiteral("Select the COM Port where the controller is connected. Or click AutoFind "
                                             "to let the program find out."));
    // The filter is what lets eventFilter see the list's FocusIn and show the tip stored just
    // above.
    ports->installEventFilter(this);
    grid(port)->addWidget(ports, 0, 0);
    auto* find = addButton(QStringLiteral("Auto &Find"),
                           QStringLiteral("Automatically find the COM Port to which the controller is connected"));
    connect(find, &QPushButton::clicked, this, &SetupWindow::autoFindRequested);
    grid(port)->addWidget(find, 0, 1);

    auto* password = frame(QStringLiteral("Keypad Password"));
    auto* pw = addField(SetupField::Password, QStringLiteral("Entering 0 will disable it"));
    // A secret: shown as dots until the user edits it.
    pw->setEchoMode(QLineEdit::PasswordEchoOnEdit);
    grid(password)->addWidget(pw, 0, 0);
    grid(password)->addWidget(new QLabel(QStringLiteral("Enter a number, up to 9999")), 0, 1);
    grid(password)->addWidget(new QLabel(QStringLiteral("Entering 0 will disable it")), 1, 1);

    auto* autoExec = addTick(SetupTick::AutoExec, QStringLiteral("When enabled, auto execute Program 0"));
    auto* firmware = addButton(QStringLiteral("Display Firmware &Version"),
                               QStringLiteral("Displays the firmware version of the controller"));
    connect(firmware, &QPushButton::clicked, this, &SetupWindow::firmwareRequested);
    auto* saveDefault = addButton(QStringLiteral("&Save as Default Configuration"),
                                  QStringLiteral("Save as default configuration, and these settings will be loaded by "
                                                 "default at start up everytime"));
    saveDefault->setToolTip(QStringLiteral("Used for new or power off conditions"));
    connect(saveDefault, &QPushButton::clicked, this, &SetupWindow::saveDefaultRequested);
    // Both service buttons get an empty tip, so addButton gives them no hover tip or event filter;
    // they stay hidden until showServiceButtons(true).
    m_demo = addButton(QStringLiteral("DOWNLOAD DEMO PROGRAMS TO CONTROLLER"), QString());
    m_demo->setStyleSheet(QStringLiteral("background-color: rgb(0,160,0); color: white; font-weight: bold"));
    connect(m_demo, &QPushButton::clicked, this, &SetupWindow::demoRequested);
    m_autotune = addButton(QStringLiteral("&Auto Tune"), QString());
    connect(m_autotune, &QPushButton::clicked, this, &SetupWindow::autotuneRequested);
    m_demo->hide();
    m_autotune->hide();

    auto* left = new QVBoxLayout;
    left->addWidget(actuator);
    left->addWidget(motion);
    left->addWidget(positioning);
    left->addStretch();
    auto* middle = new QVBoxLayout;
    middle->addWidget(servo);
    middle->addWidget(limits);
    middle->addWidget(m_monitoring);
    middle->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(units);
    right->addWidget(port);
    right->addWidget(password);
    right->addStretch();
    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addLayout(middle);
    columns->addLayout(right);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(autoExec);
    bottom->addStretch();
    bottom->addWidget(firmware);
    bottom->addWidget(saveDefault);
    auto* service = new QHBoxLayout;
    service->addWidget(m_demo);
    service->addWidget(m_autotune);
    auto* all = new QVBoxLayout(this);
    all->addLayout(columns);
    all->addLayout(bottom);
    all->addLayout(service);

    // Keyed by int because m_fields is keyed by the field's enum cast to int; every key here names
    // a field created above, and each such field already has the event filter installed by
    // addField.
    const QHash<int, QString> tips = {
        {int(SetupField::KP), QStringLiteral("Enter value for Proportional Gain. Or click Autotune to find them out.")},
        {int(SetupField::KI), QStringLiteral("Enter value for Integral Gain. Or click Autotune to find them out.")},
        {int(SetupField::KV), QStringLiteral("Enter value for velocity gain constant. Or click Autotune to find them out.")},
        {int(SetupField::KT), QStringLiteral("Enter value for torque gain constant. Or click Autotune to find them out.")},
        {int(SetupField::Speed), QStringLiteral("Enter default value for Speed")},
        {int(SetupField::Torque), QStringLiteral("Enter default percentage for holding torque (between 0% and 100%)")},
    };
    for (auto it = tips.begin(); it != tips.end(); ++it)
        m_focusTips.insert(m_fields.value(it.key()), it.value());
    // Fills every widget from the form once the layout is complete, so the window opens showing
    // the current settings.
    refresh();
}

QLineEdit* SetupWindow::addField(SetupField f, const QString& tooltip)
{
    auto* edit = new QLineEdit(this);  // a child even where no row shows it
    edit->setObjectName(fieldTag(f, m_form.settings().edition));
    edit->setMaximumWidth(110);
    edit->setAlignment(Qt::AlignRight);
    if (!tooltip.isEmpty())
        edit->setToolTip(tooltip);
    m_fields.insert(static_cast<int>(f), edit);
    // Each edit's text goes to the form as it is typed; the m_refreshing check drops anything
    // fired while refresh() is writing the fields.
    connect(edit, &QLineEdit::textEdited, this, [this, f](const QString& text) {
        if (!m_refreshing)
            m_form.setText(f, text);
    });
    // Finishing an edit (Return or losing focus) lets the form commit the field; for Speed and
    // Torque the clearStatus callback also runs, but only when one has been set.
    connect(edit, &QLineEdit::editingFinished, this, [this, f] {
        if (m_refreshing)
            return;
        m_form.finishEditing(f);
        if ((f == SetupField::Speed || f == SetupField::Torque) && clearStatus)
            clearStatus();
    });
    edit->installEventFilter(this);
    return edit;
}

QComboBox* SetupWindow::addList(SetupList l)
{
    auto* box = new QComboBox(this);
    box->setObjectName(listTag(l, m_form.settings().edition));
    m_lists.insert(static_cast<int>(l), box);
    // activated fires only for the user's choice; refresh() also blocks the box's signals while it
    // sets the index.
    connect(box, &QComboBox::activated, this, [this, l](int index) { m_form.chooseList(l, index); });
    return box;
}

QCheckBox* SetupWindow::addTick(SetupTick t, const QString& caption)
{
    auto* box = new QCheckBox(caption, this);
    box->setObjectName(tickTag(t));
    m_ticks.insert(static_cast<int>(t), box);
    // The tick is stored in the form as 1 or 0, and refresh() reads it back as checked when
    // non-zero.
    connect(box, &QCheckBox::clicked, this, [this, t](bool on) { m_form.setTick(t, on ? 1 : 0); });
    return box;
}

QLabel* SetupWindow::unitLabel(FieldUnit unit)
{
    auto* label = new QLabel;
    label->setMinimumWidth(50);
    // Remembered with its unit so refresh() can rename it whenever the distance, speed or time
    // unit changes.
    m_unitLabels.append({label, unit});
    return label;
}

QPushButton* SetupWindow::addButton(const QString& caption, const QString& tip)
{
    auto* b = new QPushButton(caption, this);
    // Kept so button() can find it by caption; the caption includes the mnemonic ampersand, so a
    // lookup must pass it too, e.g. "&British".
    m_buttons << b;
    if (!tip.isEmpty()) {
        m_hoverTips.insert(b, tip);
        b->installEventFilter(this);
    }
    return b;
}

// A linear search by exact text; it returns nullptr when no button matches, and the first match
// when captions repeat.
QPushButton* SetupWindow::button(const QString& caption) const
{
    for (QPushButton* b : m_buttons)
        if (b->text() == caption)
            return b;
    return nullptr;
}

bool SetupWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Without a statusTip callback no tip is shown; the event is never consumed, since the base
    // filter decides the result.
    if (statusTip) {
        if (event->type() == QEvent::FocusIn && m_focusTips.contains(watched))
            statusTip(m_focusTips.value(watched));
        else if (event->type() == QEvent::Enter && m_hoverTips.contains(watched))
            statusTip(m_hoverTips.value(watched));
    }
    return QWidget::eventFilter(watched, event);
}

void SetupWindow::refresh()
{
    m_refreshing = true;
    const Settings& s = m_form.settings();
    for (auto it = m_fields.begin(); it != m_fields.end(); ++it) {
        const auto f = static_cast<SetupField>(it.key());
        QLineEdit* edit = it.value();
        // The form's text is written in unless the field has focus and fieldNumber gives the same
        // value for both texts, so the field being typed in is not overwritten while the user is
        // typing in it.
        if (edit->text() != m_form.text(f) && !(edit->hasFocus() && fieldNumber(edit->text()) == fieldNumber(m_form.text(f))))
            edit->setText(m_form.text(f));
        // A red mark from the form paints the background red; an empty style sheet removes it
        // again.
        edit->setStyleSheet(m_form.red(f) ? QStringLiteral("QLineEdit { background-color: rgb(255,0,0); }") : QString());
    }
    for (auto it = m_lists.begin(); it != m_lists.end(); ++it) {
        const auto l = static_cast<SetupList>(it.key());
        QComboBox* box = it.value();
        const QSignalBlocker block(box);
        const QStringList entries = l == SetupList::Distance ? m_form.entries(l) : m_form.entries(l);
        QStringList current;
        for (int i = 0; i < box->count(); ++i)
            current << box->itemText(i);
        // Items are only rebuilt when the entries differ, while the choice is set from the form on
        // every refresh.
        if (current != entries) {
            box->clear();
            box->addItems(entries);
        }
        box->setCurrentIndex(m_form.listIndex(l));
    }
    // Valves follow the form's valvesEnabled flag; the other lists are never disabled here.
    list(SetupList::Valves)->setEnabled(m_form.valvesEnabled);
    for (auto it = m_ticks.begin(); it != m_ticks.end(); ++it) {
        const QSignalBlocker block(it.value());
        it.value()->setChecked(m_form.tick(static_cast<SetupTick>(it.key())) != 0);
    }
    // Any unit other than distance or speed falls through to the time unit's name.
    for (const auto& [label, unit] : m_unitLabels)
        label->setText(unit == FieldUnit::Distance ? s.DistanceUnit.name
                       : unit == FieldUnit::Speed  ? s.SpeedUnit.name
                                                   : s.TimeUnit.name);
    m_bore->setText(s.boreCaption());
    // Cleared only after every widget is written, so the edit handlers ignore all signals raised
    // during the whole refresh.
    m_refreshing = false;
}

// Shows or hides the whole encoder monitoring frame; its field stays registered either way.
void SetupWindow::showMonitoring(bool shown) { m_monitoring->setVisible(shown); }

// Only the demo and autotune buttons change; their signals stay connected while they are hidden.
void SetupWindow::showServiceButtons(bool shown)
{
    m_demo->setVisible(shown);
    m_autotune->setVisible(shown);
}

}  // namespace kelvanta
