#pragma once
// "AutoTune": how the actuator homes before tuning and the load on its carrier; and the
// demo-program window that follows the download of the demo programs.

#include <QDialog>

class QDoubleSpinBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace kelvanta {

class AutotuneDialog : public QDialog {
    Q_OBJECT
public:
    explicit AutotuneDialog(QWidget* parent = nullptr);
    bool homeForward() const;
    double load() const;
    bool kilograms() const;
    // The start command of the choices (AU0, Au2 ...).
    QString command() const;
    QRadioButton* homeOption(int index) const { return index == 0 ? m_forward : m_backward; }
    QRadioButton* unitOption(int index) const { return index == 0 ? m_lbs : m_kgs; }
    QDoubleSpinBox* loadField() const { return m_load; }
    QPushButton* beginButton() const { return m_begin; }

private:
    QRadioButton* m_forward;
    QRadioButton* m_backward;
    QRadioButton* m_lbs;
    QRadioButton* m_kgs;
    QDoubleSpinBox* m_load;
    QPushButton* m_begin;
};

// Shown while the demo programs go to the controller; then runs them.
class DemoProgramsDialog : public QDialog {
    Q_OBJECT
public:
    explicit DemoProgramsDialog(QWidget* parent = nullptr);
    void setProgress(int percent);
    // The programs are stored: the buttons come alive and the text reads "Done!".
    void done();
    QString text() const;
    QPushButton* runButton(int program) const;  // 7, 8 or 9

Q_SIGNALS:
    void runRequested(int program);
    void stopRequested();

private:
    QLabel* m_text;
    QProgressBar* m_progress;
    QList<QPushButton*> m_runs;
    QPushButton* m_stop;
    QPushButton* m_exit;
};

}  // namespace kelvanta
