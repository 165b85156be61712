/*
 * Provides the shared frame of the command editors and the widgets they reuse. The frame reads a
 * process-wide EditorEnvironment through small accessors; when no prompter is set, messages go to
 * a silent prompter. A subclass fills body() and implements build(). Before the window first
 * shows, setVisible moves OK, Cancel and Help to the end of the Tab order and focuses the first
 * field. pressOK then runs build, checks reachable number fields for range, and only then stores
 * the line and accepts. ValueVariableRow and ConditionTabs set an m_quiet flag while loading data,
 * so their toggle and tab handlers do not react to values set by code.
 */
#include "editors/editor_dialog.h"

#include "link/prompter.h"
#include "link/variablenames.h"
#include "setup/settings.h"
#include "ui/formrows.h"
#include "ui/icons.h"
#include "ui/windowplacement.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace kelvanta {

namespace {

// Used when the environment supplies no prompter. input gives no answer, status and busy notices
// are ignored, and each message is answered with dismissAnswer for the buttons offered.
class SilentPrompter : public Prompter {
public:
    std::optional<QString> input(const QString&, const QString&, const QString&) override { return std::nullopt; }
    void status(const QString&, StatusKind) override {}
    void beginBusy(const QString&) override {}
    void endBusy() override {}

protected:
    Answer showMessage(const QString&, Icon, Buttons buttons, const QString&) override
    {
        return dismissAnswer(buttons);
    }
};

// Looks up name n counting from 1. An n out of range or an empty name falls back to the number:
// with names {"Start", ""}, n=1 gives "Start" while n=2 and n=3 give "2" and "3".
QString nameOr(const QStringList& names, int n)
{
    const QString name = n >= 1 && n <= names.size() ? names.at(n - 1) : QString();
    return name.isEmpty() ? QString::number(n) : name;
}

}  // namespace

EditorEnvironment& editorEnvironment()
{
    // One environment per process, built on first use; the functions below read its fields each
    // time.
    static EditorEnvironment env;
    return env;
}

Prompter& editorPrompter()
{
    static SilentPrompter silent;
    const EditorEnvironment& env = editorEnvironment();
    // The callback takes precedence over the plain field. With neither set, or when the result is
    // null, the silent prompter answers, so a usable reference is always returned.
    Prompter* p = env.prompterOf ? env.prompterOf() : env.prompter;
    return p ? *p : silent;
}

ControllerAccess* editorController()
{
    const EditorEnvironment& env = editorEnvironment();
    // Unlike the prompter there is no fallback: this gives nullptr when neither the callback nor
    // the field supplies a controller.
    return env.controllerOf ? env.controllerOf() : env.controller;
}

int execEditorDialog(QDialog& dialog)
{
    // When set, the frame's runner takes over the modal loop and its return value becomes the
    // dialog result.
    if (editorEnvironment().exec)
        return editorEnvironment().exec(dialog);
    return dialog.exec();
}

QString inputName(int n) { return nameOr(settings().InputNames, n); }
QString outputName(int n) { return nameOr(settings().OutputNames, n); }

QStringList directionCaptions(bool rotary)
{
    if (rotary)
        return {QStringLiteral("Clockwise (CW)"), QStringLiteral("Counter Clockwise (CCW)")};
    return {QStringLiteral("Forward (toward brake)"), QStringLiteral("Backward (away from brake)")};
}

QButtonGroup* addDirectionOptions(QBoxLayout* layout, bool rotary, QObject* owner)
{
    // The object names go on buttons 0 and 1, in the order of directionCaptions: forward first,
    // then backward.
    QButtonGroup* directions = addOptionGroup(layout, directionCaptions(rotary), owner);
    directions->button(0)->setObjectName(QStringLiteral("optForward"));
    directions->button(1)->setObjectName(QStringLiteral("optBackward"));
    return directions;
}

QString variableShownName(const QString& key)
{
    // A std::exception from the name lookup is caught and the raw key is shown instead.
    try {
        return GetVariableName(key);
    } catch (const std::exception&) {
        return key;
    }
}

void selectOption(QButtonGroup* group, int id)
{
    // An id of -1, or an id with no button, clears the group. An exclusive group will not uncheck
    // its checked button, so exclusivity is turned off for the loop and then restored as it was.
    if (id < 0 || !group->button(id)) {
        const bool exclusive = group->exclusive();
        group->setExclusive(false);
        for (QAbstractButton* b : group->buttons())
            b->setChecked(false);
        group->setExclusive(exclusive);
        return;
    }
    group->button(id)->setChecked(true);
}

// ---------------------------------------------------------------- EditorDialog

EditorDialog::EditorDialog(const QString& objectName, const QString& title, int picture, QWidget* parent)
    : QDialog(parent ? parent : editorEnvironment().parent)
{
    // Layout from top to bottom: a header row with a 32-pixel picture and a bold title at 1.25
    // times the font size, then the body that subclasses fill through body(), then the
    // right-aligned buttons. The parent falls back to the environment's parent.
    setObjectName(objectName);
    setWindowTitle(title);
    setModal(true);
    auto* outer = new QVBoxLayout(this);
    auto* head = new QHBoxLayout;
    m_picture = new QLabel(this);
    m_picture->setPixmap(linePixmap(picture, 32));
    m_title = new QLabel(title, this);
    m_title->setObjectName(QStringLiteral("lblTitle"));
    QFont f = m_title->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.25);
    m_title->setFont(f);
    head->addWidget(m_picture);
    head->addWidget(m_title, 1);
    outer->addLayout(head);
    m_body = new QVBoxLayout;
    outer->addLayout(m_body, 1);

    auto* buttons = new QHBoxLayout;
    m_help = new QPushButton(QStringLiteral("&Help"), this);
    m_help->setObjectName(QStringLiteral("btnHelp"));
    // Only OK is the default button. With autoDefault off, Cancel and Help do not become default
    // when focused, so Enter in a field still presses OK.
    m_help->setAutoDefault(false);
    m_cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    m_cancel->setAutoDefault(false);
    m_ok = new QPushButton(QStringLiteral("&OK"), this);
    m_ok->setObjectName(QStringLiteral("btnOK"));
    m_ok->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_help);
    outer->addLayout(buttons);
    connect(m_ok, &QPushButton::clicked, this, &EditorDialog::pressOK);
    // Only this button sets the reopen flag. Esc and the close box call reject() directly, and so
    // does the error path in pressOK, so reopenPalette() stays false in those cases.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        m_reopenPalette = true;
        reject();
    });
}

void EditorDialog::showEvent(QShowEvent* event)
{
    // The window is centred after the base show has run.
    QDialog::showEvent(event);
    centerOnParent(this);
}

void EditorDialog::focusFirstField()
{
    // Candidates exclude the three buttons and any widget that is hidden, disabled, not reachable
    // by Tab, or behind a focus proxy.
    auto reachable = [this](QWidget* w) {
        return w != m_ok && w != m_cancel && w != m_help && w->isVisibleTo(this) && w->isEnabledTo(this) &&
               (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy();
    };
    // A typing field is any spin box, a plain-text editor, or a line edit that is not read-only.
    auto entry = [](QWidget* w) {
        auto* line = qobject_cast<QLineEdit*>(w);
        return qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QPlainTextEdit*>(w) || (line && !line->isReadOnly());
    };
    // A field to type in first; else the first control of the editor.
    QWidget* first = nullptr;
    // Walks the focus chain once around from the dialog, in the order setVisible has just set. The
    // first typing field wins at once, and the first other reachable control is kept as a
    // fallback; with neither, focus is left unchanged.
    for (QWidget* w = nextInFocusChain(); w != this; w = w->nextInFocusChain()) {
        if (!reachable(w))
            continue;
        if (entry(w)) {
            w->setFocus();
            return;
        }
        if (!first)
            first = w;
    }
    if (first)
        first->setFocus();
}

void EditorDialog::setVisible(bool visible)
{
    // Only the step from hidden to shown reorders; every other call goes straight to the base
    // class.
    if (visible && !isVisible()) {
        // The buttons were made before the editor's fields; the last widget made closes the
        // chain.
        QWidget* last = previousInFocusChain();
        // When a button already ends the chain, as on later showings after this reordering,
        // nothing moves. Otherwise the buttons follow the last field in the order OK, Cancel,
        // Help.
        if (last != m_help && last != m_ok && last != m_cancel) {
            setTabOrder(last, m_ok);
            setTabOrder(m_ok, m_cancel);
            setTabOrder(m_cancel, m_help);
        }
        // An editor that set focus itself before showing keeps that focus.
        if (!focusWidget())
            focusFirstField();
    }
    QDialog::setVisible(visible);
}

void EditorDialog::pressOK()
{
    ProgramLine line;
    try {
        // When build returns false it has already shown its message, and the window stays open.
        if (!build(line))
            return;
    } catch (const std::exception& e) {
        // An exception from build is reported as a critical error and closes the dialog as
        // rejected, without the reopen flag.
        editorPrompter().message(QStringLiteral("An unexpected error occurred: ") + QString::fromLocal8Bit(e.what()),
                                 Icon::Critical, Buttons::OK, QStringLiteral("Error"));
        reject();
        return;
    }
    // The range check runs only after build accepted the line, so build's own messages come first.
    // The field's tab is brought to the front and its text is selected for retyping.
    if (NumberField* field = fieldOutsideBounds()) {
        showField(field);
        refuse(field->text().trimmed() + QStringLiteral(" is out of range: enter a value ") + field->rangeText() +
                   QLatin1Char('.'),
               true, QStringLiteral("Value out of range"));
        field->setFocus();
        field->selectAll();
        return;
    }
    // The line is stored only on success, so result() holds a default ProgramLine until OK
    // completes.
    m_result = line;
    accept();
}

namespace {

// The tab widget whose page holds w directly, and that page's index; nothing for a widget that
// is not a tab page.
std::pair<QTabWidget*, int> tabOfPage(QWidget* w)
{
    // A QTabWidget places each page inside its internal stacked widget, so the tab widget is the
    // page's grandparent. For any other widget this gives {nullptr, -1}.
    QWidget* stack = w->parentWidget();
    auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
    if (!tabs)
        return {nullptr, -1};
    return {tabs, tabs->indexOf(w)};
}

}  // namespace

NumberField* EditorDialog::fieldOutsideBounds() const
{
    // A field counts when the user can reach it: not hidden and not on a tab taken away.
    for (NumberField* field : findChildren<NumberField*>()) {
        // Skips fields within bounds and fields disabled directly or through an ancestor. The
        // first remaining field in findChildren order is returned.
        if (!field->outsideBounds() || !field->isEnabledTo(this))
            continue;
        bool reachable = true;
        for (QWidget* w = field; w && w != this; w = w->parentWidget()) {
            const auto [tabs, index] = tabOfPage(w);
            // A tab page is judged by whether its tab is shown, not by isHidden. Pages behind the
            // current tab are hidden by the stack but can still be reached by clicking their tab,
            // so their fields still block OK.
            if (tabs ? !tabs->isTabVisible(index) : w->isHidden()) {
                reachable = false;
                break;
            }
        }
        if (reachable)
            return field;
    }
    return nullptr;
}

void EditorDialog::showField(NumberField* field)
{
    // Switches every enclosing tab widget, innermost first, to the page that holds the field, so
    // nested tabs all open down to it.
    for (QWidget* w = field; w && w != this; w = w->parentWidget()) {
        const auto [tabs, index] = tabOfPage(w);
        if (tabs)
            tabs->setCurrentIndex(index);
    }
}

void EditorDialog::setTitleText(const QString& text)
{
    // Keeps the header label and the window title the same.
    m_title->setText(text);
    setWindowTitle(text);
}

void EditorDialog::setPicture(int picture) { m_picture->setPixmap(linePixmap(picture, 32)); }

void EditorDialog::setButtonCaptions(const QString& ok, const QString& cancel, const QString& help)
{
    m_ok->setText(ok);
    m_cancel->setText(cancel);
    m_help->setText(help);
}

bool EditorDialog::refuse(const QString& text, bool exclamation, const QString& title)
{
    // Shows an exclamation icon by default, or no icon otherwise, with a single OK button. It
    // always returns false so build can end with return refuse(...).
    editorPrompter().message(text, exclamation ? Icon::Exclamation : Icon::None, Buttons::OK, title);
    return false;
}

// ---------------------------------------------------------------- ValueVariableRow

ValueVariableRow::ValueVariableRow(QGridLayout* grid, const QString& caption, const QString& unit, QWidget* parent)
    : QObject(parent)
{
    m_field = new NumberField;
    // The row's widgets come from addValueVariableRow on the grid's next row; the variable box is
    // given a minimum width of 110.
    const ValueVariableCells cells = addValueVariableRow(grid, caption, m_field, unit);
    m_caption = cells.caption;
    m_toggle = cells.toggle;
    m_box = cells.variableBox;
    m_box->setMinimumWidth(110);
    m_unit = cells.unit;
    connect(m_toggle, &QToolButton::toggled, this, &ValueVariableRow::onToggled);
}

bool ValueVariableRow::byVariable() const { return m_toggle->isChecked(); }

ValueOrVariable ValueVariableRow::value() const
{
    // The key and the field's number are both filled whatever the mode; byVariable tells the
    // reader which one counts.
    ValueOrVariable v;
    v.byVariable = byVariable();
    v.key = m_key;
    v.shown = m_field->currentValue();
    return v;
}

void ValueVariableRow::setValue(const ValueOrVariable& v)
{
    // m_quiet stops onToggled from opening the picker while the toggle is set from data.
    m_quiet = true;
    m_toggle->setChecked(v.byVariable);
    m_quiet = false;
    // Setting a value leaves m_key as it was, and setting a variable leaves the field's number as
    // it was, so switching back shows the last entry of the other kind.
    if (v.byVariable) {
        m_key = v.key;
        m_box->setText(variableShownName(v.key));
    } else {
        m_field->setValue(v.shown);
    }
    show(v.byVariable);
}

void ValueVariableRow::setVisible(bool visible)
{
    m_caption->setVisible(visible);
    m_toggle->setVisible(visible);
    m_unit->setVisible(visible);
    // The field and the box follow the toggle, so a row hidden and shown again displays only its
    // current mode.
    m_field->setVisible(visible && !byVariable());
    m_box->setVisible(visible && byVariable());
}

void ValueVariableRow::show(bool variable)
{
    m_field->setVisible(!variable);
    m_box->setVisible(variable);
    Q_EMIT modeChanged(variable);
}

void ValueVariableRow::onToggled(bool pressed)
{
    if (m_quiet)
        return;
    // Releasing the toggle returns to the number at once, and the stored key is kept.
    if (!pressed) {
        show(false);
        return;
    }
    // The row's own pick callback, when set, replaces the shared picker.
    const std::optional<QString> key = pick ? pick() : variablePicker().pickVariable(QStringLiteral("Double"));
    // A cancelled or empty choice releases the toggle while quiet, so onToggled does not run a
    // second time.
    if (!key || key->isEmpty()) {
        // Nothing chosen: the quantity stays a value.
        m_quiet = true;
        m_toggle->setChecked(false);
        m_quiet = false;
        show(false);
        return;
    }
    // setValue sets the already pressed toggle again while quiet, then shows the variable's name;
    // the field's number is not touched.
    setValue(ValueOrVariable{0, true, *key});
}

// ---------------------------------------------------------------- ConditionTabs

ConditionTabs::ConditionTabs(ConditionSide side, QWidget* parent)
    : QTabWidget(parent), m_side(side), m_count(side == ConditionSide::Inputs ? 7 : 4)
{
    // Inputs get 7 numbers and 7 tick boxes, outputs get 4 (m_count); captions and group titles
    // depend on the side.
    const bool in = side == ConditionSide::Inputs;
    const QString thing = in ? QStringLiteral("Input ") : QStringLiteral("Output ");

    auto* single = new QWidget(this);
    auto* sLayout = new QGridLayout(single);
    auto* numbers = new QGroupBox(in ? QStringLiteral("Input") : QStringLiteral("Output"), single);
    auto* nLayout = new QGridLayout(numbers);
    m_numbers = new QButtonGroup(this);
    // Each radio id equals its number counting from 1, and buttons fill columns of four, so number
    // 5 sits at row 0, column 1.
    for (int n = 1; n <= m_count; ++n) {
        auto* r = new QRadioButton(thing + QString::number(n), numbers);
        r->setObjectName(QStringLiteral("optNumber%1").arg(n));
        m_numbers->addButton(r, n);
        nLayout->addWidget(r, (n - 1) % 4, (n - 1) / 4);
    }
    auto* codes = new QGroupBox(QStringLiteral("Condition"), single);
    auto* cLayout = new QVBoxLayout(codes);
    m_singleCodes = new QButtonGroup(this);
    const QStringList singleCaptions = in ? QStringList{QStringLiteral("Circuit Closed"), QStringLiteral("Circuit Open")}
                                          : QStringList{QStringLiteral("Low"), QStringLiteral("High")};
    // The ids 0 and 1 are the single codes themselves, so a click on id 1 sets the code "1".
    for (int code = 0; code < 2; ++code) {
        auto* r = new QRadioButton(singleCaptions[code], codes);
        r->setObjectName(QStringLiteral("optSingle%1").arg(code));
        m_singleCodes->addButton(r, code);
        cLayout->addWidget(r);
    }
    cLayout->addStretch(1);
    m_singleLabel = new QLabel(single);
    m_singleLabel->setObjectName(QStringLiteral("lblDescription"));
    m_singleLabel->setWordWrap(true);
    m_singleLabel->setMinimumHeight(34);
    sLayout->addWidget(numbers, 0, 0);
    sLayout->addWidget(codes, 0, 1);
    sLayout->addWidget(m_singleLabel, 1, 0, 1, 2);
    addTab(single, in ? QStringLiteral("  Single Input") : QStringLiteral("  Single Output"));

    auto* multiple = new QWidget(this);
    auto* mLayout = new QGridLayout(multiple);
    auto* ticks = new QGroupBox(in ? QStringLiteral("Inputs") : QStringLiteral("Outputs"), multiple);
    auto* tLayout = new QGridLayout(ticks);
    for (int n = 1; n <= m_count; ++n) {
        auto* c = new QCheckBox(thing + QString::number(n), ticks);
        c->setObjectName(QStringLiteral("chkbit%1").arg(n));
        m_ticks << c;
        tLayout->addWidget(c, (n - 1) % 4, (n - 1) / 4);
        // A tick change redraws the description unless a load is in progress.
        connect(c, &QCheckBox::toggled, this, [this] {
            if (!m_quiet)
                refresh();
        });
    }
    auto* mcodes = new QGroupBox(QStringLiteral("Condition"), multiple);
    auto* mcLayout = new QVBoxLayout(mcodes);
    m_multipleCodes = new QButtonGroup(this);
    const QStringList multiCaptions = in ? QStringList{QStringLiteral("Circuit Closed"), QStringLiteral("Circuit Open"),
                                                       QStringLiteral("BYTE")}
                                         : QStringList{QStringLiteral("Low"), QStringLiteral("High"), QStringLiteral("BYTE")};
    // Written in upper-case hex, these ids give "A", "C" and "8", exactly the multiple codes. A
    // clicked id therefore converts straight to its code, and the object names become
    // optMultipleA, optMultipleC and optMultiple8.
    const int multiIds[] = {0xA, 0xC, 8};
    for (int i = 0; i < 3; ++i) {
        auto* r = new QRadioButton(multiCaptions[i], mcodes);
        r->setObjectName(QStringLiteral("optMultiple%1").arg(QString::number(multiIds[i], 16).toUpper()));
        m_multipleCodes->addButton(r, multiIds[i]);
        mcLayout->addWidget(r);
    }
    mcLayout->addStretch(1);
    m_multipleLabel = new QLabel(multiple);
    m_multipleLabel->setObjectName(QStringLiteral("lblDescription2"));
    m_multipleLabel->setWordWrap(true);
    m_multipleLabel->setMinimumHeight(34);
    mLayout->addWidget(ticks, 0, 0);
    mLayout->addWidget(mcodes, 0, 1);
    mLayout->addWidget(m_multipleLabel, 1, 0, 1, 2);
    // Only the inputs side gets the note; refresh shows it while the code is "8".
    if (in) {
        m_byteNote = new QLabel(QStringLiteral("Note: Checking the option indicates circuit closed"), multiple);
        m_byteNote->setStyleSheet(QStringLiteral("color: #B91C1C;"));
        m_byteNote->hide();
        mLayout->addWidget(m_byteNote, 2, 0, 1, 2);
    }
    addTab(multiple, in ? QStringLiteral("  Multiple Inputs") : QStringLiteral("  Multiple Outputs"));

    // A number click records the single choice. A code click replaces m_code, in decimal for the
    // single group and in upper-case hex for the multiple group.
    connect(m_numbers, &QButtonGroup::idClicked, this, [this](int n) {
        m_single = n;
        refresh();
    });
    connect(m_singleCodes, &QButtonGroup::idClicked, this, [this](int id) { setCode(QString::number(id)); });
    connect(m_multipleCodes, &QButtonGroup::idClicked, this,
            [this](int id) { setCode(QString::number(id, 16).toUpper()); });
    connect(this, &QTabWidget::currentChanged, this, &ConditionTabs::onTabChanged);
}

QRadioButton* ConditionTabs::numberOption(int n) const { return qobject_cast<QRadioButton*>(m_numbers->button(n)); }

QRadioButton* ConditionTabs::codeOption(const QString& code) const
{
    // The code string chooses the group: "0" and "1" map to single buttons, and "8", "A" and "C"
    // map to multiple buttons by hex value. Any other code has no option.
    if (isSingleCode(code))
        return qobject_cast<QRadioButton*>(m_singleCodes->button(code.toInt()));
    if (isMultipleCode(code))
        return qobject_cast<QRadioButton*>(m_multipleCodes->button(code.toInt(nullptr, 16)));
    return nullptr;
}

ConditionChoice ConditionTabs::choice() const
{
    ConditionChoice c;
    c.code = m_code;
    c.single = m_single;
    // Ticks beyond m_count keep the values ConditionChoice gave them.
    for (int n = 1; n <= m_count; ++n)
        c.ticked[n - 1] = m_ticks[n - 1]->isChecked();
    return c;
}

bool ConditionTabs::complete() const
{
    if (m_code.isEmpty())
        return false;
    // A multiple code is complete even with no ticks; a single code also needs a number of 1 or
    // more.
    return !isSingleCode(m_code) || m_single >= 1;
}

void ConditionTabs::setCode(const QString& code)
{
    m_code = code;
    refresh();
}

void ConditionTabs::clearChoice()
{
    // Ticks and the current tab are kept; m_quiet holds back changed until the single refresh at
    // the end.
    m_quiet = true;
    m_code.clear();
    m_single = -1;
    selectOption(m_numbers, -1);
    selectOption(m_singleCodes, -1);
    selectOption(m_multipleCodes, -1);
    m_quiet = false;
    refresh();
}

void ConditionTabs::loadNew()
{
    m_quiet = true;
    // Switching tabs while quiet makes onTabChanged return early, so its defaults do not override
    // the values set here.
    setCurrentIndex(0);
    for (QCheckBox* c : m_ticks)
        c->setChecked(false);
    selectOption(m_multipleCodes, -1);
    selectOption(m_numbers, 1);
    selectOption(m_singleCodes, 1);
    m_single = 1;
    m_code = QStringLiteral("1");
    m_quiet = false;
    refresh();
}

void ConditionTabs::load(const ConditionChoice& c)
{
    m_quiet = true;
    // Ticks are restored for either kind of code, so the multiple tab keeps them even for a
    // single-code line.
    for (int n = 1; n <= m_count; ++n)
        m_ticks[n - 1]->setChecked(c.ticked[n - 1]);
    // A multiple code opens the multiple tab and clears the single options. Any other code, empty
    // or unknown included, opens the single tab; there selectOption clears the number for -1 or
    // for a number with no button.
    if (isMultipleCode(c.code)) {
        setCurrentIndex(1);
        selectOption(m_multipleCodes, c.code.toInt(nullptr, 16));
        selectOption(m_singleCodes, -1);
        selectOption(m_numbers, -1);
        m_single = -1;
    } else {
        setCurrentIndex(0);
        selectOption(m_numbers, c.single);
        selectOption(m_singleCodes, isSingleCode(c.code) ? c.code.toInt() : -1);
        selectOption(m_multipleCodes, -1);
        m_single = c.single;
    }
    // m_code takes the loaded code even when it is neither single nor multiple; refresh then
    // clears the labels for an empty code and writes the multiple label otherwise.
    m_code = c.code;
    m_quiet = false;
    refresh();
}

// Loads set the tab quietly, so this applies the defaults for whichever tab is current.
void ConditionTabs::applyTabDefaults() { onTabChanged(currentIndex()); }

void ConditionTabs::onTabChanged(int index)
{
    if (m_quiet)
        return;
    // On the single tab, code "1" and number 1 are chosen when nothing is checked, and both are
    // then read back from the groups. On the multiple tab, code "8" is the default. Moving between
    // tabs therefore replaces m_code with the option still checked on the tab now shown.
    if (index == 0) {
        if (!m_singleCodes->checkedButton())
            selectOption(m_singleCodes, 1);
        m_code = QString::number(m_singleCodes->checkedId());
        if (!m_numbers->checkedButton())
            selectOption(m_numbers, 1);
        m_single = m_numbers->checkedId();
    } else if (index == 1) {
        if (!m_multipleCodes->checkedButton())
            selectOption(m_multipleCodes, 8);
        m_code = QString::number(m_multipleCodes->checkedId(), 16).toUpper();
    } else {
        // Index -1, when there are no tabs, needs nothing.
        return;
    }
    refresh();
}

void ConditionTabs::refresh()
{
    if (m_byteNote)
        m_byteNote->setVisible(m_code == QLatin1String("8"));
    const ConditionChoice c = choice();
    const QString text = describe ? describe(c, bits()) : QString();
    // An empty code clears both labels. A single code writes only once a number is chosen, and
    // every other code writes the multiple label; the other tab's label keeps its last text.
    if (m_code.isEmpty()) {
        m_singleLabel->clear();
        m_multipleLabel->clear();
    } else if (isSingleCode(m_code)) {
        if (m_single >= 1)
            m_singleLabel->setText(text);
    } else {
        m_multipleLabel->setText(text);
    }
    // Loads clear m_quiet before calling refresh, so each load emits changed once.
    if (!m_quiet)
        Q_EMIT changed();
}

}  // namespace kelvanta
