#pragma once
// Programming, Tools, Preview: runs the open program on a fresh simulated controller in
// virtual time and shows what the carrier will do. The graph of position, speed, outputs and
// inputs with the row marks; under it the findings and the messages, each with its row and
// time; beside it the input script (one event a row), kept beside the program file.
// Clicking the graph, a finding or a message selects the row in the program window; selecting
// rows there shows their spans on the graph.

#include "preview/previewrun.h"

#include <QPointer>
#include <QWidget>

class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTreeWidget;

namespace kelvanta {

class PreviewPlotWidget;
class ProgramWindow;
class Prompter;

class PreviewWindow : public QWidget {
    Q_OBJECT
public:
    PreviewWindow(ProgramWindow& program, Prompter& prompter, QWidget* parent = nullptr);

    ProgramWindow* program() const { return m_program; }
    // Follows another program window (the script of its file is read).
    void setProgram(ProgramWindow& program);

    // Runs the preview; false (with the reason shown) when the script or the program could not
    // be read.
    bool runPreview();
    const PreviewResult& result() const { return m_result; }

    // The script as text (one event a line), and to set it (the table follows).
    QString scriptText() const;
    void setScriptText(const QString& text);
    void setStartRow(int row);
    void setTimeLimitSeconds(double seconds);
    PreviewPlotWidget* plot() const { return m_plot; }
    QTreeWidget* findings() const { return m_findings; }

private:
    void loadScript();
    bool saveScript();
    void showResult();
    void selectProgramRow(int row);
    void addScriptRow(const QString& text = {});

    QPointer<ProgramWindow> m_program;
    Prompter& m_prompter;
    PreviewResult m_result;
    PreviewPlotWidget* m_plot;
    QSpinBox* m_startRow;
    QDoubleSpinBox* m_limit;
    QPushButton* m_run;
    QLabel* m_summary;
    QLabel* m_scriptProblem;
    QTableWidget* m_script;
    QTreeWidget* m_findings;
    QTreeWidget* m_messages;
    QMetaObject::Connection m_selectionFollow;
};

// Shows the preview window of the main window `parent` for a program window (one window,
// following the program last asked for) and runs the preview.
PreviewWindow* showPreviewWindow(QWidget* parent, ProgramWindow& program, Prompter& prompter);

}  // namespace kelvanta
