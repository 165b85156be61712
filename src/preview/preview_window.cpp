/*
 * A window that simulates the program of a ProgramWindow and shows the outcome as a plot, lists of
 * findings and messages, and an editable input script. runPreview parses the script table and
 * saves it beside the program file. It then generates the preview program, adds the variable
 * values and stored programs the tool knows, runs the simulation and hands the result to
 * showResult. Selection works both ways: selecting rows in the program moves the plot's marked
 * row, and clicking the plot or a list entry selects that row in the program window. setProgram
 * binds the window to another program, dropping the old result and loading that program's script.
 */
#include "preview/preview_window.h"

#include "link/atomicfile.h"
#include "link/storedprograms.h"
#include "link/variablenames.h"
#include "link/prompter.h"
#include "preview/previewplot_widget.h"
#include "program/program_window.h"
#include "program/programdocument.h"

#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kelvanta {

namespace {
// The largest script file read, both on load and when comparing before a save.
constexpr qint64 MaxScriptBytes = 65536;

// A negative time gives an empty cell, used for entries with no time; 1234 ms gives "1.234".
QString secondsText(qint64 ms) { return ms < 0 ? QString() : QString::number(double(ms) / 1000.0, 'f', 3); }

QTreeWidget* listOf(const QStringList& headers, QWidget* parent)
{
    auto* t = new QTreeWidget(parent);
    t->setHeaderLabels(headers);
    t->setRootIsDecorated(false);
    t->setUniformRowHeights(true);
    t->header()->setStretchLastSection(true);
    // Fixed widths for the time and row columns; the text column takes the rest.
    t->setColumnWidth(0, 70);
    t->setColumnWidth(1, 45);
    return t;
}
}  // namespace

PreviewWindow::PreviewWindow(ProgramWindow& program, Prompter& prompter, QWidget* parent)
    : QWidget(parent, Qt::Window), m_prompter(prompter)
{
    setObjectName(QStringLiteral("PreviewWindow"));
    resize(1100, 720);

    m_startRow = new QSpinBox(this);
    m_startRow->setRange(1, 100);
    m_startRow->setObjectName(QStringLiteral("previewStartRow"));
    m_limit = new QDoubleSpinBox(this);
    // The limit runs from 0.1 s to an hour with one decimal; the default 60 s becomes 60000 ms in
    // runPreview.
    m_limit->setRange(0.1, 3600);
    m_limit->setDecimals(1);
    m_limit->setValue(60);
    m_limit->setSuffix(QStringLiteral(" s"));
    m_run = new QPushButton(QStringLiteral("&Run Preview"), this);
    m_summary = new QLabel(this);
    m_summary->setWordWrap(true);

    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("Start at row:"), this));
    bar->addWidget(m_startRow);
    bar->addSpacing(12);
    bar->addWidget(new QLabel(QStringLiteral("Time limit:"), this));
    bar->addWidget(m_limit);
    bar->addSpacing(12);
    bar->addWidget(m_run);
    bar->addSpacing(12);
    bar->addWidget(m_summary, 1);

    m_plot = new PreviewPlotWidget(this);
    m_findings = listOf({QStringLiteral("Time (s)"), QStringLiteral("Row"), QStringLiteral("Finding")}, this);
    m_messages = listOf({QStringLiteral("Time (s)"), QStringLiteral("Row"), QStringLiteral("Message")}, this);
    auto* lists = new QTabWidget(this);
    lists->addTab(m_findings, QStringLiteral("Findings"));
    lists->addTab(m_messages, QStringLiteral("Messages"));

    // The input script: one event a row.
    m_script = new QTableWidget(0, 1, this);
    m_script->setHorizontalHeaderLabels({QStringLiteral("Input script (what the outside world does)")});
    m_script->horizontalHeader()->setStretchLastSection(true);
    m_script->verticalHeader()->setDefaultSectionSize(22);
    m_scriptProblem = new QLabel(this);
    m_scriptProblem->setWordWrap(true);
    m_scriptProblem->setStyleSheet(QStringLiteral("color: #b00000"));
    auto* add = new QPushButton(QStringLiteral("&Add"), this);
    auto* remove = new QPushButton(QStringLiteral("Re&move"), this);
    auto* hint = new QLabel(QStringLiteral("For example: \"at 2.5 s close input 3\", \"when row 7 is reached open input 1\", "
                                           "\"answer 25 to the prompt of row 4\", \"stop when row 9 is reached\"."),
                            this);
    hint->setWordWrap(true);
    auto* scriptButtons = new QHBoxLayout;
    scriptButtons->addWidget(add);
    scriptButtons->addWidget(remove);
    scriptButtons->addStretch(1);
    auto* scriptBox = new QWidget(this);
    auto* scriptLayout = new QVBoxLayout(scriptBox);
    scriptLayout->setContentsMargins(0, 0, 0, 0);
    scriptLayout->addWidget(m_script, 1);
    scriptLayout->addLayout(scriptButtons);
    scriptLayout->addWidget(hint);
    scriptLayout->addWidget(m_scriptProblem);

    auto* left = new QSplitter(Qt::Vertical, this);
    left->addWidget(m_plot);
    left->addWidget(lists);
    left->setStretchFactor(0, 3);
    left->setStretchFactor(1, 1);
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(left);
    split->addWidget(scriptBox);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    split->setSizes({800, 300});

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(split, 1);

    connect(m_run, &QPushButton::clicked, this, [this] { runPreview(); });
    connect(add, &QPushButton::clicked, this, [this] {
        addScriptRow();
        // The new row is made current and opened for editing at once, so Add leads straight to
        // typing.
        m_script->setCurrentCell(m_script->rowCount() - 1, 0);
        m_script->editItem(m_script->item(m_script->rowCount() - 1, 0));
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        // currentRow() is -1 when there is no current row, and then nothing is removed.
        if (m_script->currentRow() >= 0)
            m_script->removeRow(m_script->currentRow());
    });
    connect(m_plot, &PreviewPlotWidget::rowClicked, this, [this](int row, qint64) { selectProgramRow(row); });
    for (QTreeWidget* list : {m_findings, m_messages}) {
        connect(list, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
            // Column 1 holds the row number as data. A 0 marks an entry with no program row, such
            // as the cycle-time line, and is ignored.
            if (item && item->data(1, Qt::UserRole).toInt() > 0) {
                const int row = item->data(1, Qt::UserRole).toInt();
                m_plot->setSelectedRow(row);
                selectProgramRow(row);
            }
        });
    }
    setProgram(program);
}

void PreviewWindow::setProgram(ProgramWindow& program)
{
    // Setting the same program again keeps its result and script as they are.
    if (m_program == &program)
        return;
    // The old document's connection is dropped first; otherwise its selection would keep moving
    // this plot.
    if (m_selectionFollow)
        disconnect(m_selectionFollow);
    m_program = &program;
    setWindowTitle(QStringLiteral("Preview - %1").arg(program.caption()));
    // Rows selected in the program show their spans here.
    m_selectionFollow = connect(&program.doc(), &ProgramDocument::selectionChanged, this,
                                [this](int top, int) { m_plot->setSelectedRow(top); });
    m_result = {};
    m_plot->clear();
    m_findings->clear();
    m_messages->clear();
    m_summary->clear();
    loadScript();
}

void PreviewWindow::addScriptRow(const QString& text)
{
    const int row = m_script->rowCount();
    m_script->insertRow(row);
    m_script->setItem(row, 0, new QTableWidgetItem(text));
}

QString PreviewWindow::scriptText() const
{
    QStringList lines;
    for (int i = 0; i < m_script->rowCount(); ++i)
        lines << (m_script->item(i, 0) ? m_script->item(i, 0)->text() : QString());
    // Trailing blank rows are dropped. Any other text ends with a newline, and no text at all
    // gives an empty string, which saveScript uses to avoid creating a file.
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    return lines.isEmpty() ? QString() : lines.join(u'\n') + u'\n';
}

void PreviewWindow::setScriptText(const QString& text)
{
    m_script->setRowCount(0);
    QStringList lines = text.split(u'\n');
    for (QString& l : lines)
        if (l.endsWith(u'\r'))
            l.chop(1);
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    for (const QString& l : std::as_const(lines))
        addScriptRow(l);
}

void PreviewWindow::setStartRow(int row) { m_startRow->setValue(row); }

void PreviewWindow::setTimeLimitSeconds(double seconds) { m_limit->setValue(seconds); }

void PreviewWindow::loadScript()
{
    m_scriptProblem->clear();
    const QString file = m_program ? m_program->doc().FileName : QString();
    // A program without a file name or without a script file starts with an empty table.
    if (file.isEmpty() || !QFileInfo::exists(inputScriptPath(file))) {
        setScriptText({});
        return;
    }
    QString why;
    const auto bytes = readWholeFile(inputScriptPath(file), MaxScriptBytes, QStringLiteral("an input script"), &why);
    // A file that readWholeFile refuses leaves its reason shown under the table, and the table is
    // left empty.
    if (!bytes) {
        m_scriptProblem->setText(why);
        setScriptText({});
        return;
    }
    setScriptText(QString::fromUtf8(*bytes));
}

bool PreviewWindow::saveScript()
{
    const QString file = m_program ? m_program->doc().FileName : QString();
    if (file.isEmpty())
        return true;  // kept with the window until the program has a file
    const QString path = inputScriptPath(file);
    const QString text = scriptText();
    // An empty script does not create a new file, but an existing file is still overwritten with
    // the empty text.
    if (text.isEmpty() && !QFileInfo::exists(path))
        return true;
    // The old file is compared byte for byte; an old file that cannot be read counts as changed
    // and is written.
    if (const auto old = readWholeFile(path, MaxScriptBytes, QStringLiteral("an input script")); old && *old == text.toUtf8())
        return true;  // unchanged: the file is left alone
    QString why;
    if (!writeWholeFile(path, text.toUtf8(), &why)) {
        m_scriptProblem->setText(QStringLiteral("The input script could not be saved to %1: %2").arg(path, why));
        return false;
    }
    return true;
}

bool PreviewWindow::runPreview()
{
    m_scriptProblem->clear();
    if (!m_program) {
        m_summary->setText(QStringLiteral("The program window was closed."));
        return false;
    }
    const ScriptParse script = parseInputScript(scriptText());
    // One bad line stops the run, even though parseInputScript kept the other lines.
    if (!script.ok()) {
        m_scriptProblem->setText(script.errors.join(u'\n'));
        m_summary->setText(QStringLiteral("The input script has lines that cannot be read; nothing was run."));
        return false;
    }
    saveScript();
    // previewProgram may report through the prompter. A null result ends the run with the plot and
    // lists unchanged.
    const auto program = previewProgram(m_program->doc().Lines, settings(), m_prompter);
    if (!program) {
        m_summary->setText(QStringLiteral("The program could not be generated; nothing was run."));
        return false;
    }
    PreviewOptions options;
    options.startRow = m_startRow->value();
    options.untilMs = qRound64(m_limit->value() * 1000.0);
    options.script = script.script;
    options.settings = settings();
    // What the controller holds besides the program, as far as the tool knows it: the values
    // of the variables, and the stored programs that the program jumps to or calls.
    const QVector<std::optional<qint32>>& values = VariableValues();
    // Only variables with a known value are passed. The bound on VariableCount keeps the indexes
    // within 0 to 63 whatever the vector's size.
    for (int i = 0; i < values.size() && i < VariableCount; ++i)
        if (values[i])
            options.variables.append({i, *values[i]});
    // Only called locations whose text the tool knows are passed; the others are left out of
    // options.storedPrograms.
    for (int location : calledLocations(m_program->doc().Lines))
        if (const QString text = knownStoredProgram(location); !text.isEmpty())
            options.storedPrograms.append({location, text});
    // The free function is named with its namespace, because inside this member an unqualified
    // runPreview would find the member itself.
    m_result = kelvanta::runPreview(*program, options);
    showResult();
    return true;
}

void PreviewWindow::showResult()
{
    m_plot->setResult(m_result, settings());
    m_findings->clear();
    m_messages->clear();
    auto item = [](QTreeWidget* list, qint64 ms, int row, const QString& text) {
        auto* it = new QTreeWidgetItem(list, {secondsText(ms), row > 0 ? QString::number(row) : QString(), text});
        it->setData(1, Qt::UserRole, row);
        it->setToolTip(2, text);
    };
    for (const PreviewFinding& f : std::as_const(m_result.findings))
        item(m_findings, f.timeMs, f.row, f.text);
    // A negative cycleMs means there is no pass length. Otherwise the pass time is listed as a
    // finding with no time or row.
    if (m_result.cycleMs >= 0)
        item(m_findings, -1, 0, QStringLiteral("One pass of the program takes %1 s.").arg(secondsText(m_result.cycleMs)));
    for (const PreviewMessage& m : std::as_const(m_result.messages))
        item(m_messages, m.timeMs, m.row, m.prompt ? QStringLiteral("%1 (asks for a value)").arg(m.text) : m.text);
    // The count covers only the simulator's findings, not the cycle-time line: one finding gives
    // "1 finding", three give "3 findings".
    const int problems = static_cast<int>(m_result.findings.size());
    m_summary->setText(QStringLiteral("Simulated with %1: %2; %3.")
                           .arg(m_result.setupNote, endText(m_result),
                                problems == 0 ? QStringLiteral("no findings")
                                              : problems == 1 ? QStringLiteral("1 finding")
                                                              : QStringLiteral("%1 findings").arg(problems)));
}

void PreviewWindow::selectProgramRow(int row)
{
    // Row numbers of 0 and below name no program row and are ignored.
    if (m_program && row > 0)
        m_program->SelectRow(row);
}

PreviewWindow* showPreviewWindow(QWidget* parent, ProgramWindow& program, Prompter& prompter)
{
    // Looks for a direct child named "PreviewWindow", so each parent keeps at most one preview
    // window. With no parent, a new window is made on every call.
    auto* w = parent ? parent->findChild<PreviewWindow*>(QStringLiteral("PreviewWindow"), Qt::FindDirectChildrenOnly) : nullptr;
    if (!w)
        w = new PreviewWindow(program, prompter, parent);
    else
        w->setProgram(program);
    w->show();
    w->raise();
    w->activateWindow();
    // Every call runs the preview again, with the script currently in the table.
    w->runPreview();
    return w;
}

}  // namespace kelvanta
