#pragma once
// The fault history window: the controller's faults, the most recent first, with Clear Log.
// The owner reads the history before showing it and clears it when asked.

#include <QDialog>
#include <QStringList>
#include <functional>

class QListWidget;
class QPushButton;

namespace kelvanta {

class FaultHistoryDialog : public QDialog {
    Q_OBJECT
public:
    explicit FaultHistoryDialog(QWidget* parent = nullptr);

    void setFaults(const QStringList& lines);
    QStringList faults() const;
    // Clear Log: the owner asks, sends "eQ" and calls back with whether it went out.
    std::function<void(std::function<void(bool cleared)>)> clearLog;

    QListWidget* list() const { return m_list; }
    QPushButton* clearButton() const { return m_clear; }
    QPushButton* okButton() const { return m_ok; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QListWidget* m_list;
    QPushButton* m_clear;
    QPushButton* m_ok;
};

}  // namespace kelvanta
