#pragma once
// The program location window (PrgNum): chooses a stored program location (0-9), the RAM
// (20) or, when shown, a demo location (10-12) for an upload, a download or a run.

#include <QDialog>
#include <functional>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace kelvanta {

class PrgNumDialog : public QDialog {
    Q_OBJECT
public:
    enum Action { Upload = 1, Download = 2, Run = 3 };

    // lastProgramIndex: the location chosen the time before, preselected.
    PrgNumDialog(int programAction, int lastProgramIndex, QWidget* parent = nullptr);

    int ProgramAction() const { return m_action; }
    int myProgramIndex() const { return m_location; }
    // The location confirmed, or -1 after Cancel (what the main window keeps in ProgramIndex).
    int ProgramIndex() const { return m_programIndex; }
    // The location last clicked, kept by the caller for the next opening.
    int LastProgramIndex() const { return m_last; }

    // Runs the upload or download for the chosen location and calls the continuation when
    // it is over; the window stays responsive meanwhile.
    std::function<void(int location, std::function<void()> finished)> transfer;
    // How long the progress label stays before the window closes (tests shorten it).
    static int& closeDelayMs();

    QRadioButton* option(int location) const;
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }
    QLabel* progressLabel() const { return m_progress; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void choose(int location);
    void onOk();
    void onCancel();

    int m_action;
    int m_location = 20;
    int m_last;
    int m_programIndex = -1;
    QButtonGroup* m_group;
    QGroupBox* m_demoFrame;
    QLabel* m_label1;
    QLabel* m_label2;
    QLabel* m_progress;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

}  // namespace kelvanta
