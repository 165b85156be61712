#pragma once
// What every command editor window shares: the environment it runs in (the prompter for its
// messages, the frame's modal runner, the controller), the window frame (picture and title,
// "&OK" as the default button, "&Cancel" that reopens the command palette, "&Help", Esc
// closing), a row of value-or-variable entry, and the condition tabs of inputs and outputs.

#include "editors/editorlogic.h"
#include "editors/numberfield_widget.h"
#include "program/programline.h"

#include <QDialog>
#include <QLineEdit>
#include <QStringList>
#include <QTabWidget>
#include <functional>
#include <optional>

class QAbstractButton;
class QBoxLayout;
class QButtonGroup;
class QCheckBox;
class QGridLayout;
class QLabel;
class QPushButton;
class QRadioButton;
class QToolButton;
class QVBoxLayout;

namespace kelvanta {

class ControllerAccess;
class Prompter;

struct EditorEnvironment {
    Prompter* prompter = nullptr;
    // When set, asked each time instead of the fields (the frame's prompter and controller
    // can change while the tool runs).
    std::function<Prompter*()> prompterOf;
    std::function<ControllerAccess*()> controllerOf;
    // Runs a modal dialog (the frame's execDialog); plain exec() when unset.
    std::function<int(QDialog&)> exec;
    ControllerAccess* controller = nullptr;
    QWidget* parent = nullptr;
    // Variable names changed (read from the controller or edited): views redraw.
    std::function<void()> namesChanged;
};
EditorEnvironment& editorEnvironment();
Prompter& editorPrompter();
ControllerAccess* editorController();
int execEditorDialog(QDialog& dialog);

// Chooses a variable for a value-or-variable field. The editors own this interface; the
// Pick Variable list of the variables window provides the one the tool uses.
class VariablePicker {
public:
    virtual ~VariablePicker() = default;
    // The key chosen (8005h), or nothing when the list was closed without accepting.
    // kind ("Single" or "Double") is kept but does not change the offer.
    virtual std::optional<QString> pickVariable(const QString& kind) = 0;
};
// The picker the editors use.
VariablePicker& variablePicker();

// The display name of input or output n (1-based): its name, or the number when unnamed.
QString inputName(int n);
QString outputName(int n);
// The captions of the two directions of travel: forward (clockwise on a shaft), then backward.
QStringList directionCaptions(bool rotary);
// The forward and backward options ("optForward", "optBackward", places 0 and 1) in the layout.
QButtonGroup* addDirectionOptions(QBoxLayout* layout, bool rotary, QObject* owner);
// The name a variable box shows for a variable's key: its name, or the key when it has none.
QString variableShownName(const QString& key);

class EditorDialog : public QDialog {
    Q_OBJECT
public:
    EditorDialog(const QString& objectName, const QString& title, int picture, QWidget* parent = nullptr);

    // The line OK built (valid after the dialog was accepted).
    const ProgramLine& result() const { return m_result; }
    // Closed with "&Cancel": the caller opens the command palette again.
    bool reopenPalette() const { return m_reopenPalette; }
    // Presses OK as the user would.
    void pressOK();
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }
    void setTitleText(const QString& text);
    void setPicture(int picture);

protected:
    // Builds the line; false (after showing a message) keeps the window open.
    virtual bool build(ProgramLine& line) = 0;
    QVBoxLayout* body() const { return m_body; }
    void setButtonCaptions(const QString& ok, const QString& cancel, const QString& help);
    // Shows a problem's message; returns false for the caller's convenience.
    bool refuse(const QString& text, bool exclamation = true, const QString& title = QString());
    void showEvent(QShowEvent* event) override;
    // Before the window shows: Tab walks the editor's own fields first, then OK, Cancel and Help
    // as they stand; the keyboard starts in the first field unless the editor chose another.
    void setVisible(bool visible) override;
    // A field the user can reach that holds a value outside its bounds, or nullptr.
    NumberField* fieldOutsideBounds() const;
    // Brings the tab that holds a field to the front.
    void showField(NumberField* field);

    bool m_loading = false;

private:
    void focusFirstField();
    QVBoxLayout* m_body = nullptr;
    QLabel* m_picture = nullptr;
    QLabel* m_title = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_help = nullptr;
    ProgramLine m_result;
    bool m_reopenPalette = false;
};

// One quantity given by value or by variable: a toggle (pressed = by variable), the numeric
// field, the locked blue variable box and the unit label, placed on the grid's next row.
class ValueVariableRow : public QObject {
    Q_OBJECT
public:
    ValueVariableRow(QGridLayout* grid, const QString& caption, const QString& unit, QWidget* parent);
    NumberField* field() const { return m_field; }
    QToolButton* toggle() const { return m_toggle; }
    QLineEdit* variableBox() const { return m_box; }
    QLabel* unitLabel() const { return m_unit; }

    ValueOrVariable value() const;
    // Shows a value or a variable without asking for one.
    void setValue(const ValueOrVariable& v);
    void setVisible(bool visible);

    // Called when the user presses the toggle: the key chosen, or nothing (the toggle is
    // released again). Unset: the variable picker, for a "Double".
    std::function<std::optional<QString>()> pick;
    bool byVariable() const;

Q_SIGNALS:
    void modeChanged(bool byVariable);

private:
    void onToggled(bool pressed);
    void show(bool byVariable);
    QLabel* m_caption;
    QToolButton* m_toggle;
    NumberField* m_field;
    QLineEdit* m_box;
    QLabel* m_unit;
    QString m_key;
    bool m_quiet = false;
};

// The inner tab control of an input or output condition: a single tab (one input or output
// and two condition options) and a multiple tab (tick boxes and three condition options),
// each with its description label.
class ConditionTabs : public QTabWidget {
    Q_OBJECT
public:
    ConditionTabs(ConditionSide side, QWidget* parent = nullptr);

    ConditionChoice choice() const;
    QString bits() const { return bitString(m_side, choice()); }
    // Shows a line's condition (loading rule): the tab, the options and the boxes.
    void load(const ConditionChoice& c);
    // A new line: single tab, number 1 and the code "1".
    void loadNew();
    // The rules for showing the single (index 0) or multiple (index 1) tab by the user.
    void applyTabDefaults();
    // No code and no number: nothing chosen.
    void clearChoice();
    bool complete() const;  // a code, and a number for a single code
    bool onSingleTab() const { return currentIndex() == 0; }
    bool onMultipleTab() const { return currentIndex() == 1; }

    // The sentence for the labels; refresh() puts it under the tab it belongs to.
    std::function<QString(const ConditionChoice&, const QString& bits)> describe;
    void refresh();
    QLabel* singleLabel() const { return m_singleLabel; }
    QLabel* multipleLabel() const { return m_multipleLabel; }
    QCheckBox* tick(int n) const { return m_ticks[n - 1]; }
    QRadioButton* numberOption(int n) const;
    QRadioButton* codeOption(const QString& code) const;

Q_SIGNALS:
    void changed();

private:
    void onTabChanged(int index);
    void setCode(const QString& code);
    ConditionSide m_side;
    int m_count;
    QButtonGroup* m_numbers;
    QButtonGroup* m_singleCodes;
    QButtonGroup* m_multipleCodes;
    QList<QCheckBox*> m_ticks;
    QLabel* m_singleLabel;
    QLabel* m_multipleLabel;
    QLabel* m_byteNote = nullptr;
    QString m_code;
    int m_single = -1;
    bool m_quiet = false;
};

// Selects the radio button of a group with this id, or clears the group for -1.
void selectOption(QButtonGroup* group, int id);

}  // namespace kelvanta
