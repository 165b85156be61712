#pragma once
// The controller's variables: PickVar (choose a variable for an editor field), SetVar (the
// "SC" and "SV" line editor) and ChngeVar ("Variables": read, edit and write back the names
// and values of all 64 variables, on the controller thread).

#include "editors/editor_dialog.h"

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTreeWidget;

namespace kelvanta {

class ControllerAccess;
class Link;

// Shows PickVar modally; the key chosen (8005h), or nothing when the window was closed
// without accepting. kind ("Single" or "Double") is kept but does not change the offer.
std::optional<QString> PickVariable(const QString& kind);
QString& VariableKindWanted();

class PickVarDialog : public QDialog {
    Q_OBJECT
public:
    explicit PickVarDialog(QWidget* parent = nullptr);
    QTreeWidget* list() const { return m_list; }
    QPushButton* acceptButton() const { return m_accept; }
    // The key accepted; empty until then.
    QString chosenKey() const { return m_key; }

private:
    QTreeWidget* m_list;
    QPushButton* m_accept;
    QString m_key;
};

class SetVarDialog : public EditorDialog {
    Q_OBJECT
public:
    SetVarDialog(const ProgramLine& current, QWidget* parent = nullptr);
    QTreeWidget* variableList() const { return m_vars; }
    QListWidget* sourceList() const { return m_sources; }
    NumberField* valueField() const { return m_value; }
    QCheckBox* distanceBox() const { return m_distance; }
    void selectVariable(int index);
    void chooseSource(const QString& text);

protected:
    bool build(ProgramLine& line) override;

private:
    void onVariableChanged();
    void onSourceChanged();
    void fillSources(bool full);
    QTreeWidget* m_vars;
    QListWidget* m_sources;
    NumberField* m_value;
    QCheckBox* m_distance;
    QLabel* m_note;
    int m_previous = -1;
};

// One variable as the Variables window reads it.
struct VariableRow {
    QString name;
    bool nameRead = false;
    QString value;  // to 2 decimals, empty when the reply had none
};

// The controller exchanges of the Variables window, run on the controller thread.
// progress(i) runs after variable i was read.
QList<VariableRow> readAllVariables(Link& link, const std::function<void(int)>& progress = {});
void writeAllVariables(Link& link, const QStringList& names, const QList<double>& values);
void resetAllVariables(Link& link);

class ChngeVarDialog : public QDialog {
    Q_OBJECT
public:
    ChngeVarDialog(ControllerAccess& controller, QWidget* parent = nullptr);
    QTableWidget* grid() const { return m_grid; }
    QCheckBox* hexAddress() const { return m_hex; }
    QProgressBar* progress() const { return m_progress; }
    QPushButton* doneButton() const { return m_done; }
    QPushButton* resetButton() const { return m_reset; }
    NumberField* lengthField() const { return m_length; }
    NumberField* countsField() const { return m_counts; }
    // True while a read or write runs on the controller thread.
    bool busy() const { return m_busy; }
    // Reads every variable (done at load); `then` runs when the grid is filled.
    void readAll(std::function<void()> then = {});
    void convertToLength();
    void convertToCounts();

Q_SIGNALS:
    void finished_io();

private:
    void onDone();
    void onReset();
    void setBusy(bool busy);
    void showReferences();
    ControllerAccess& m_controller;
    QTableWidget* m_grid;
    QCheckBox* m_hex;
    QProgressBar* m_progress;
    QPushButton* m_done;
    QPushButton* m_reset;
    QPushButton* m_cancel;
    NumberField* m_length;
    NumberField* m_counts;
    bool m_busy = false;
};

}  // namespace kelvanta
