/*
 * Declares the small command editors, each an EditorDialog built from the ProgramLine being edited
 * that writes its result back through its own build override. The public getters hand out the
 * dialogs' widgets so code outside a dialog can read and drive its fields. Wait_Tim and Repeat
 * share ValueOrVariableDialog, which owns the value field, the by-value and by-variable options,
 * the variable box and the unit label. Its two subclasses add only a constructor and a build.
 */
#pragma once
// The small command editors, each writing one line of one command: Home ("HM"), Hold_Tor
// ("HT"), Wait_Tim ("WT"), Repeat ("RP"), Def_Pos ("DP"), Comment ("NO"), SoftLim ("SL"),
// Servo ("SS"), PosRpt ("PR"), OperMode ("OM") and PrmptRd ("MG").

#include "editors/editor_dialog.h"

class QCheckBox;
class QPlainTextEdit;
class QRadioButton;
class QTreeWidget;

namespace kelvanta {

class HomeDialog : public EditorDialog {
    Q_OBJECT
public:
    HomeDialog(const ProgramLine& current, QWidget* parent = nullptr);
    NumberField* speedField() const { return m_speed; }
    QRadioButton* forwardOption() const { return m_forward; }
    QRadioButton* backwardOption() const { return m_backward; }

protected:
    // Writes the edited command into line. The bool result tells the caller whether the input was
    // taken, as SetVarDialog::build shows by returning false after refusing.
    bool build(ProgramLine& line) override;

private:
    void colour();
    NumberField* m_speed;
    QRadioButton* m_backward;
    QRadioButton* m_forward;
};

class HoldTorDialog : public EditorDialog {
    Q_OBJECT
public:
    HoldTorDialog(const ProgramLine& current, QWidget* parent = nullptr);
    NumberField* torqueField() const { return m_torque; }

protected:
    bool build(ProgramLine& line) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    NumberField* m_torque;
};

// Wait_Tim and Repeat: a number given by value or by variable.
class ValueOrVariableDialog : public EditorDialog {
    Q_OBJECT
public:
    NumberField* valueField() const { return m_value; }
    QRadioButton* byValueOption() const { return m_byValue; }
    QRadioButton* byVariableOption() const { return m_byVariable; }
    QLineEdit* variableBox() const { return m_box; }
    // Replaces the variable picker (tests).
    std::function<std::optional<QString>()> pick;

protected:
    // Protected, so it is built only through a subclass such as WaitTimDialog or RepeatDialog.
    // Each subclass passes its own object name, title, picture number, caption and unit text.
    ValueOrVariableDialog(const QString& objectName, const QString& title, int picture, const QString& caption,
                          const QString& unit, QWidget* parent);
    void showVariable(const QString& key);
    NumberField* m_value;
    QRadioButton* m_byValue;
    QRadioButton* m_byVariable;
    QLineEdit* m_box;
    QLabel* m_unit;
    QString m_key;
};

// Adds only a constructor and build to the shared value-or-variable form.
class WaitTimDialog : public ValueOrVariableDialog {
    Q_OBJECT
public:
    WaitTimDialog(const ProgramLine& current, QWidget* parent = nullptr);

protected:
    bool build(ProgramLine& line) override;
};

class RepeatDialog : public ValueOrVariableDialog {
    Q_OBJECT
public:
    RepeatDialog(const ProgramLine& current, QWidget* parent = nullptr);

protected:
    bool build(ProgramLine& line) override;
};

class DefPosDialog : public EditorDialog {
    Q_OBJECT
public:
    DefPosDialog(const ProgramLine& current, QWidget* parent = nullptr);
    NumberField* positionField() const { return m_position; }

protected:
    bool build(ProgramLine& line) override;

private:
    NumberField* m_position;
};

class CommentDialog : public EditorDialog {
    Q_OBJECT
public:
    CommentDialog(const ProgramLine& current, QWidget* parent = nullptr);
    QLineEdit* textBox() const { return m_text; }

protected:
    bool build(ProgramLine& line) override;

private:
    QLineEdit* m_text;
};

class SoftLimDialog : public EditorDialog {
    Q_OBJECT
public:
    SoftLimDialog(const ProgramLine& current, QWidget* parent = nullptr);
    QRadioButton* enableOption() const { return m_enable; }

protected:
    bool build(ProgramLine& line) override;

private:
    QRadioButton* m_disable;
    QRadioButton* m_enable;
};

class ServoDialog : public EditorDialog {
    Q_OBJECT
public:
    ServoDialog(const ProgramLine& current, QWidget* parent = nullptr);
    // No bounds check is made: i must be 0 to 3, the size of m_gains.
    NumberField* gainField(int i) const { return m_gains[i]; }

protected:
    bool build(ProgramLine& line) override;

private:
    // Brace-initialised, so all four pointers start null until the constructor sets them.
    std::array<NumberField*, 4> m_gains{};
};

class PosRptDialog : public EditorDialog {
    Q_OBJECT
public:
    PosRptDialog(const ProgramLine& current, QWidget* parent = nullptr);
    NumberField* bandField() const { return m_band; }

protected:
    bool build(ProgramLine& line) override;

private:
    NumberField* m_band;
};

class OperModeDialog : public EditorDialog {
    Q_OBJECT
public:
    OperModeDialog(const ProgramLine& current, QWidget* parent = nullptr);
    NumberField* torqueField() const { return m_torque; }
    QRadioButton* thrustOption() const { return m_thrust; }
    QLabel* forceLbf() const { return m_lbf; }

protected:
    bool build(ProgramLine& line) override;

private:
    void applyMode();
    void refreshForce();
    NumberField* m_torque;
    QRadioButton* m_servo;
    QRadioButton* m_thrust;
    QRadioButton* m_forward;
    QRadioButton* m_backward;
    QLabel* m_caption;
    QWidget* m_direction;
    QWidget* m_force;
    QLabel* m_lbf;
    QLabel* m_newton;
};

class PrmptRdDialog : public EditorDialog {
    Q_OBJECT
public:
    // A class constant, so the bound can be read as PrmptRdDialog::MessageLimit without an
    // instance.
    static constexpr int MessageLimit = 60;
    PrmptRdDialog(const ProgramLine& current, QWidget* parent = nullptr);
    QPlainTextEdit* messageBox() const { return m_message; }
    QCheckBox* promptBox() const { return m_prompt; }
    QCheckBox* distanceBox() const { return m_distance; }
    QTreeWidget* variableList() const { return m_list; }
    QLabel* countLabel() const { return m_count; }

protected:
    bool build(ProgramLine& line) override;

private:
    void onTextChanged();
    QPlainTextEdit* m_message;
    QCheckBox* m_prompt;
    QCheckBox* m_distance;
    QTreeWidget* m_list;
    QLabel* m_count;
    bool m_fixing = false;
};

}  // namespace kelvanta
