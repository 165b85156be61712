#pragma once
// The Setup window: a view of the Setup form. Every field, list and tick box shows the form's
// state and hands what the user does back to it; the form runs the field rules. The actions
// that reach beyond the window (port choice, Auto Find, firmware version, the default file,
// autotune, demo programs, actuator specifications) are signals for the Setup function.

#include "setup/setupform.h"

#include <QHash>
#include <QWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kelvanta {

class SetupWindow : public QWidget {
    Q_OBJECT
public:
    SetupWindow(SetupForm& form, QWidget* parent = nullptr);

    // Shows the form's state in every control.
    void refresh();
    // The "Encoder Monitoring" frame appears when the firmware knows it.
    void showMonitoring(bool shown);
    // The autotune and demo-program buttons (service mode).
    void showServiceButtons(bool shown);

    QLineEdit* field(SetupField f) const { return m_fields.value(static_cast<int>(f)); }
    QComboBox* list(SetupList l) const { return m_lists.value(static_cast<int>(l)); }
    QCheckBox* tickBox(SetupTick t) const { return m_ticks.value(static_cast<int>(t)); }
    QPushButton* button(const QString& caption) const;
    QLabel* boreCaption() const { return m_bore; }

    // Status tips ("Info"), and clearing the status text.
    std::function<void(const QString&)> statusTip;
    std::function<void()> clearStatus;

Q_SIGNALS:
    void actuatorSpecsRequested();
    void autoFindRequested();
    void firmwareRequested();
    void saveDefaultRequested();
    void autotuneRequested();
    void demoRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* addField(SetupField f, const QString& tooltip = QString());
    QComboBox* addList(SetupList l);
    QCheckBox* addTick(SetupTick t, const QString& caption);
    QLabel* unitLabel(FieldUnit unit);
    QPushButton* addButton(const QString& caption, const QString& tip);

    SetupForm& m_form;
    QHash<int, QLineEdit*> m_fields;
    QHash<int, QComboBox*> m_lists;
    QHash<int, QCheckBox*> m_ticks;
    QList<QPair<QLabel*, FieldUnit>> m_unitLabels;
    QList<QPushButton*> m_buttons;
    QHash<QObject*, QString> m_focusTips;
    QHash<QObject*, QString> m_hoverTips;
    QLabel* m_bore = nullptr;
    QGroupBox* m_monitoring = nullptr;
    QPushButton* m_demo = nullptr;
    QPushButton* m_autotune = nullptr;
    bool m_refreshing = false;
};

}  // namespace kelvanta
