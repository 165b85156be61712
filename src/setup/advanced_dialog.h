#pragma once
// "Advanced Settings": the choice of the actuator's bore (shown without blocking), and
// "Actuator Specifications": the chosen actuator's data (modal).

#include "setup/settings.h"

#include <QDialog>
#include <functional>

class QRadioButton;

namespace kelvanta {

class AdvancedSettingsDialog : public QDialog {
    Q_OBJECT
public:
    // `closed` runs when Close is pressed, after BoreIndex took the chosen option.
    AdvancedSettingsDialog(Settings& settings, std::function<void()> closed, QWidget* parent = nullptr);
    QRadioButton* option(int index) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    Settings& m_s;
    QList<QRadioButton*> m_options;
};

class ActuatorSpecsDialog : public QDialog {
    Q_OBJECT
public:
    ActuatorSpecsDialog(const Settings& settings, QWidget* parent = nullptr);
    // The frame's caption and the value lines, as shown.
    QString frameCaption() const { return m_caption; }
    QStringList values() const { return m_values; }

private:
    QString m_caption;
    QStringList m_values;
};

}  // namespace kelvanta
