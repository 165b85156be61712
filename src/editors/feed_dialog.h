#pragma once
// Feed: the move editor ("FP" absolute, "FL" incremental), optionally switching one or two
// outputs once the actuator has travelled a given distance during the move.

#include "editors/editor_dialog.h"

class QCheckBox;
class QGroupBox;
class QRadioButton;

namespace kelvanta {

class FeedDialog : public EditorDialog {
    Q_OBJECT
public:
    // commandType: "move" or "move&output".
    FeedDialog(const QString& commandType, const ProgramLine& current, QWidget* parent = nullptr);

    // The flavour the editor keeps between openings (set by the palette and by EditLine).
    static QString& CommandType();

    QString GetByteString() const;
    QString GetByteString2() const;

    QTabWidget* tabs() const { return m_tabs; }
    ValueVariableRow* row(int i) const { return m_rows[i]; }  // 0 speed .. 5 second trigger
    QRadioButton* absoluteOption() const { return m_absolute; }
    QRadioButton* incrementalOption() const { return m_incremental; }
    QRadioButton* forwardOption() const { return m_forward; }
    QRadioButton* backwardOption() const { return m_backward; }
    QCheckBox* additionalOutput() const { return m_additional; }
    ConditionTabs* output1() const { return m_out1; }
    ConditionTabs* output2() const { return m_out2; }
    QPushButton* teachButton() const { return m_teach; }
    // Writes a taught position (display units, formatted) into the distance field.
    void setTaughtPosition(const QString& text);

protected:
    bool build(ProgramLine& line) override;

private:
    void applyMoveType();
    void applyDistanceMode();
    void onAdditionalToggled(bool ticked);
    void onTabChanged(int index);
    void onTeach();

    QString m_type;
    bool m_withOutput;
    QTabWidget* m_tabs;
    QList<ValueVariableRow*> m_rows;
    QRadioButton* m_absolute;
    QRadioButton* m_incremental;
    QGroupBox* m_direction;
    QRadioButton* m_forward;
    QRadioButton* m_backward;
    QPushButton* m_teach;
    ConditionTabs* m_out1;
    ConditionTabs* m_out2;
    QCheckBox* m_additional;
    bool m_secondPrepared = false;
    int m_lastTab = 0;
};

}  // namespace kelvanta
