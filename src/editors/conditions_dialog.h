/*
 * Declares the four condition editors. Each derives from EditorDialog, overrides build to write a
 * ProgramLine, and exposes its widgets through getters next to GetByteString. WaitInDialog serves
 * "WI" or "PI" depending on the commandType given at construction. IfGotoDialog writes "GT" or
 * "FI", FdSensorDialog writes "FS", and SetOutDialog writes "SO" from the output side.
 * variableList builds the variable lists the jump editor uses for comparisons.
 */
#pragma once
// The input and output condition editors: Wait_In ("WI" wait, "PI" pause on input), IF_GOTO
// ("GT" jumps and calls, optionally on a variable comparison, "FI" jumps on an input
// condition), FdSensor ("FS" feed to sensor) and Set_Out ("SO").

#include "editors/editor_dialog.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QListWidget;
class QRadioButton;
class QTreeWidget;

namespace kelvanta {

class WaitInDialog : public EditorDialog {
    Q_OBJECT
public:
    // commandType: "wait" or "pause".
    WaitInDialog(const QString& commandType, const ProgramLine& current, QWidget* parent = nullptr);
    QString GetByteString() const;
    ConditionTabs* conditionTabs() const { return m_tabs; }
    QCheckBox* turnOff() const { return m_turnOff; }

protected:
    bool build(ProgramLine& line) override;

private:
    // Fixed at construction, true when commandType is "pause". It selects "PI" over "WI" and
    // enables the turn-off box.
    bool m_pause;
    ConditionTabs* m_tabs;
    QCheckBox* m_turnOff;
};

class IfGotoDialog : public EditorDialog {
    Q_OBJECT
public:
    IfGotoDialog(const ProgramLine& current, QWidget* parent = nullptr);
    QString GetByteString() const;
    ConditionTabs* conditionTabs() const { return m_tabs; }
    QRadioButton* lineOption() const { return m_lineOption; }
    QRadioButton* programOption() const { return m_programOption; }
    NumberField* lineField() const { return m_lineField; }
    NumberField* programField() const { return m_programField; }
    QCheckBox* callBox() const { return m_call; }
    QCheckBox* conditional() const { return m_conditional; }
    QTreeWidget* varList1() const { return m_var1; }
    QTreeWidget* varList2() const { return m_var2; }
    QListWidget* operators() const { return m_operators; }

protected:
    bool build(ProgramLine& line) override;

private:
    // Shows the field that matches the chosen target option, then updates m_target and the
    // condition sentence.
    void applyTarget();
    int target() const;
    ConditionTabs* m_tabs;
    QRadioButton* m_lineOption;
    QRadioButton* m_programOption;
    NumberField* m_lineField;
    NumberField* m_programField;
    QCheckBox* m_call;
    QCheckBox* m_conditional;
    QTreeWidget* m_var1;
    QTreeWidget* m_var2;
    QListWidget* m_operators;
    // The current jump target as text, which the describe callback puts in the condition sentence.
    // It is kept current whenever the target option or a target field changes.
    QString m_target;
};

class FdSensorDialog : public EditorDialog {
    Q_OBJECT
public:
    FdSensorDialog(const ProgramLine& current, QWidget* parent = nullptr);
    QString GetByteString() const;
    QTabWidget* tabs() const { return m_outer; }
    ConditionTabs* conditionTabs() const { return m_tabs; }
    ValueVariableRow* speedRow() const { return m_speed; }
    QRadioButton* forwardOption() const { return m_forward; }
    QRadioButton* backwardOption() const { return m_backward; }
    QRadioButton* atInputOption() const { return m_atInput; }

protected:
    bool build(ProgramLine& line) override;

private:
    QTabWidget* m_outer;
    ConditionTabs* m_tabs;
    ValueVariableRow* m_speed;
    QRadioButton* m_forward;
    QRadioButton* m_backward;
    QRadioButton* m_atDecel;
    QRadioButton* m_atInput;
    // The tab shown before the latest change. The condition defaults are applied only when leaving
    // tab 0.
    int m_lastTab = 0;
};

class SetOutDialog : public EditorDialog {
    Q_OBJECT
public:
    SetOutDialog(const ProgramLine& current, QWidget* parent = nullptr);
    QString GetByteString() const;
    ConditionTabs* conditionTabs() const { return m_tabs; }

protected:
    bool build(ProgramLine& line) override;

private:
    ConditionTabs* m_tabs;
};

// A two-column list of the 64 variables: the index (or the key) and the name.
QTreeWidget* variableList(QWidget* parent, const QString& first, const QString& second, bool keys);

}  // namespace kelvanta
