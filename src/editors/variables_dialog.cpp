/*
 * Handles picking a variable, the Set Variable editor that writes an SC or SV line, and the
 * Variables window that reads, edits, writes back or resets every variable on the controller. The
 * controller exchanges are free functions taking a Link, run through ControllerAccess. Their
 * results come back in callbacks that check a QPointer first. Reads and edits also update the
 * program-wide VariableNames and VariableValues tables and call the environment's namesChanged
 * hook when one is set. m_busy keeps a second exchange from starting while one is running.
 */
#include "editors/variables_dialog.h"

#include "editors/conditions_dialog.h"
#include "link/encodings.h"
#include "link/link.h"
#include "link/prompter.h"
#include "link/variablenames.h"
#include "setup/settings.h"
#include "ui/controlleraccess.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTreeWidget>
#include <QCoreApplication>
#include <QVBoxLayout>
#include <cmath>

namespace kelvanta {

namespace {

// The short address sent after m to select a variable on the controller: the first four characters
// of its key.
QString address(int index) { return VariableKey(index).left(4); }

// Order matters: index 0 builds an SC line, and index i from 1 to 5 pairs with internalCodes[i -
// 1]. So Maximum Speed, at index 4, maps to 6.
const QStringList& allSources()
{
    static const QStringList list = {QStringLiteral("Numerical Value"),  QStringLiteral("Encoder Position"),
                                     QStringLiteral("Commanded Position"), QStringLiteral("Commanded Speed"),
                                     QStringLiteral("Maximum Speed"),    QStringLiteral("Move Time")};
    return list;
}

// Data of an "SV" line for each source after "Numerical Value".
const int internalCodes[] = {0, 2, 4, 6, 80};

}  // namespace

QString& VariableKindWanted()
{
    // One value for the whole program, set by PickVariable before the picker opens and left as it
    // is afterwards.
    static QString kind;
    return kind;
}

std::optional<QString> PickVariable(const QString& kind)
{
    VariableKindWanted() = kind;
    PickVarDialog dialog(editorEnvironment().parent);
    // Cancelling, and accepting with an empty key, both come back as no variable.
    if (execEditorDialog(dialog) != QDialog::Accepted || dialog.chosenKey().isEmpty())
        return std::nullopt;
    return dialog.chosenKey();
}

VariablePicker& variablePicker()
{
    // Adapts PickVariable to the VariablePicker interface; the one static instance lives for the
    // whole program.
    struct PickVarPicker : VariablePicker {
        std::optional<QString> pickVariable(const QString& kind) override { return PickVariable(kind); }
    };
    static PickVarPicker picker;
    return picker;
}

// ---------------------------------------------------------------- PickVar

PickVarDialog::PickVarDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PickVar"));
    setWindowTitle(QStringLiteral("Pick Variable"));
    auto* layout = new QVBoxLayout(this);
    m_list = variableList(this, QStringLiteral("Reference"), QStringLiteral("Variable Name"), false);
    m_list->setToolTip(QStringLiteral("To rename, select in menu Tools->View Variable Names"));
    m_list->setMinimumHeight(300);
    layout->addWidget(m_list);
    m_accept = new QPushButton(QStringLiteral("Accept Currently Selected Variable"), this);
    m_accept->setObjectName(QStringLiteral("btnAccept"));
    m_accept->setDefault(true);
    layout->addWidget(m_accept);
    auto accept = [this] {
        // Without a selected row there is nothing to accept: the window stays.
        QTreeWidgetItem* item = m_list->currentItem();
        if (!item)
            return;
        // The row's variable index is kept in UserRole of column 0 and turned back into a key
        // here.
        m_key = VariableKey(item->data(0, Qt::UserRole).toInt());
        QDialog::accept();
    };
    connect(m_accept, &QPushButton::clicked, this, accept);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, accept);
}

// ---------------------------------------------------------------- SetVar

SetVarDialog::SetVarDialog(const ProgramLine& current, QWidget* parent)
    : EditorDialog(QStringLiteral("SetVar"), QStringLiteral("Set Variable"), 24, parent)
{
    auto* row = new QHBoxLayout;
    m_vars = kelvanta::variableList(this, QStringLiteral("Reference"), QStringLiteral("Variable Name"), false);
    m_vars->setObjectName(QStringLiteral("lstVariables"));
    m_vars->setMinimumHeight(260);
    row->addWidget(m_vars, 1);
    auto* eq = new QLabel(QStringLiteral("="), this);
    QFont f = eq->font();
    f.setPointSizeF(f.pointSizeF() * 2);
    f.setBold(true);
    eq->setFont(f);
    row->addWidget(eq);
    auto* right = new QVBoxLayout;
    m_sources = new QListWidget(this);
    m_sources->setObjectName(QStringLiteral("lstSource"));
    m_sources->setMaximumHeight(120);
    right->addWidget(m_sources);
    m_value = new NumberField(this);
    m_value->setObjectName(QStringLiteral("txtValue"));
    // Allows plus or minus 9e9 with two decimals. onVariableChanged keeps these bounds and changes
    // only the decimals.
    m_value->setBounds(-9000000000.0, 9000000000.0, 2);
    right->addWidget(m_value);
    m_distance = new QCheckBox(QStringLiteral("This will be a distance or a velocity"), this);
    m_distance->setObjectName(QStringLiteral("chkDistance"));
    right->addWidget(m_distance);
    m_note = new QLabel(QStringLiteral("Note: a value used as a time is in milliseconds"), this);
    m_note->setStyleSheet(QStringLiteral("color: #B91C1C;"));
    right->addWidget(m_note);
    connect(m_distance, &QCheckBox::toggled, this, [this] { onSourceChanged(); });
    right->addStretch(1);
    row->addLayout(right, 1);
    body()->addLayout(row);
    // Filled before the signals below are connected and before the line is loaded; with nothing
    // chosen yet, no row is current.
    fillSources(true);

    connect(m_vars, &QTreeWidget::currentItemChanged, this, &SetVarDialog::onVariableChanged);
    connect(m_sources, &QListWidget::currentRowChanged, this, &SetVarDialog::onSourceChanged);

    const Settings& s = settings();
    // The last three characters of VariableUsed name the variable. An empty field gives -1, which
    // selectVariable ignores.
    const int index = current.VariableUsed.isEmpty() ? -1 : GetVariableIndex(current.VariableUsed.right(3));
    if (current.command == QLatin1String("SC")) {
        selectVariable(index);
        chooseSource(allSources().at(0));
        // An SC line whose VariableUsed holds \8 loads as a plain number. Any other SC line is
        // taken as a distance kept in counts, shown converted to display units with the distance
        // box ticked.
        if (current.VariableUsed.contains(QLatin1String("\\8"))) {
            m_value->setValue(roundTo(current.Data.toDouble(), 2));
        } else {
            m_distance->setChecked(true);
            m_value->setValue(roundTo(s.countsToShownDistance(current.Data.toDouble()), 2));
        }
    } else if (current.command == QLatin1String("SV")) {
        // selectVariable fires onVariableChanged, so for variable 40 only Numerical Value is
        // listed and no SV source can be found below.
        selectVariable(index);
        // The data is truncated to an int and matched against internalCodes. Data 80 selects Move
        // Time; a code not in the table leaves no source chosen.
        const int data = int(current.Data.toDouble());
        for (int i = 0; i < 5; ++i)
            if (internalCodes[i] == data)
                chooseSource(allSources().at(i + 1));
    }
    // Run once more so the visibility matches what was just loaded.
    onSourceChanged();
}

void SetVarDialog::selectVariable(int index)
{
    // An index outside the list, such as -1 for no variable, changes nothing.
    if (index >= 0 && index < m_vars->topLevelItemCount())
        m_vars->setCurrentItem(m_vars->topLevelItem(index));
}

void SetVarDialog::chooseSource(const QString& text)
{
    const QList<QListWidgetItem*> found = m_sources->findItems(text, Qt::MatchExactly);
    if (!found.isEmpty())
        m_sources->setCurrentItem(found.first());
}

void SetVarDialog::fillSources(bool full)
{
    // Only a Numerical Value selection survives the refill; any other choice is cleared, since the
    // short list lacks it. Signals are blocked during the refill so onSourceChanged runs once, at
    // the end.
    const QString chosen = m_sources->currentItem() ? m_sources->currentItem()->text() : QString();
    m_sources->blockSignals(true);
    m_sources->clear();
    m_sources->addItems(full ? allSources() : QStringList{allSources().at(0)});
    m_sources->setCurrentRow(chosen == allSources().at(0) ? 0 : -1);
    m_sources->blockSignals(false);
    onSourceChanged();
}

void SetVarDialog::onVariableChanged()
{
    QTreeWidgetItem* item = m_vars->currentItem();
    const int index = item ? item->data(0, Qt::UserRole).toInt() : -1;
    // Variable 40 takes whole numbers only and offers only Numerical Value. m_previous makes the
    // list refill only when the selection moves into or out of variable 40.
    if (index == 40) {
        m_value->setBounds(m_value->minimum(), m_value->maximum(), 0);
        if (m_previous != 40)
            fillSources(false);
    } else {
        m_value->setBounds(m_value->minimum(), m_value->maximum(), 2);
        if (m_previous == 40)
            fillSources(true);
    }
    m_previous = index;
}

void SetVarDialog::onSourceChanged()
{
    // True only with Numerical Value current; for the other sources the value field, the distance
    // box and the note are all hidden.
    const bool numerical = m_sources->currentItem() && m_sources->currentItem()->text() == allSources().at(0);
    m_value->setVisible(numerical);
    m_distance->setVisible(numerical);
    m_note->setVisible(numerical && !m_distance->isChecked());
}

bool SetVarDialog::build(ProgramLine& line)
{
    QListWidgetItem* source = m_sources->currentItem();
    if (!source) {
        editorPrompter().message(QStringLiteral("Need to select what type of information"));
        return false;
    }
    QTreeWidgetItem* variable = m_vars->currentItem();
    if (!variable)
        return refuse(QStringLiteral("Select the variable to set."));
    const QString key = VariableKey(variable->data(0, Qt::UserRole).toInt());
    const Settings& s = settings();
    // Starts from an empty line so no field of the edited line is carried over.
    line = ProgramLine{};
    const int sourceIndex = int(allSources().indexOf(source->text()));
    if (sourceIndex == 0) {
        line.command = QStringLiteral("SC");
        if (m_distance->isChecked()) {
            // The distance is turned into counts, then narrowed to float precision before being
            // stored. For example, 123456789 counts is stored as 123456792.
            line.Data = double(float(s.shownDistanceToCounts(m_value->currentValue())));
            // A distance is marked by \9 with the last four characters of the key and Setting 1. A
            // plain number uses a backslash and the whole key, with Setting 0.
            line.VariableUsed = QStringLiteral("\\9") + key.right(4);
            line.Setting = QStringLiteral("1");
        } else {
            line.Data = double(float(m_value->currentValue()));
            line.VariableUsed = QLatin1Char('\\') + key;
            line.Setting = QStringLiteral("0");
        }
        return true;
    }
    line.command = QStringLiteral("SV");
    // sourceIndex is 1 to 5 here, because the text came from allSources. For example, Commanded
    // Position, at index 2, gives code 2.
    line.Data = internalCodes[sourceIndex - 1];
    line.VariableUsed = QLatin1Char('\\') + key;
    line.Setting = QStringLiteral("1");
    return true;
}

// ---------------------------------------------------------------- the controller exchanges

QList<VariableRow> readAllVariables(Link& link, const std::function<void(int)>& progress)
{
    QList<VariableRow> rows;
    for (int i = 0; i < VariableCount; ++i) {
        VariableRow row;
        // Each variable is first selected with m and its address; that reply is read and dropped.
        if (link.WriteCommand(QStringLiteral("m") + address(i)))
            link.ReadReply();
        QString reply;
        // dM then asks about the selected variable; if this write fails, reply stays empty for
        // readVariableReply.
        if (link.WriteCommand(QStringLiteral("dM")))
            reply = link.ReadReply();
        const VariableReading r = readVariableReply(reply);
        row.name = r.name;
        row.nameRead = !r.name.isEmpty();
        // The value is kept as text with two decimals, or as an empty string when the reply
        // carried none.
        row.value = r.hasValue ? QString::number(r.value, 'f', 2) : QString();
        rows << row;
        // progress gets the zero-based index after each row, on the thread running this exchange.
        if (progress)
            progress(i);
    }
    return rows;
}

void writeAllVariables(Link& link, const QStringList& names, const QList<double>& values)
{
    for (int i = 0; i < VariableCount; ++i) {
        // The same order runs for each variable: select by address, send the value as eight hex
        // digits, then send the name after Mx. A short list yields 0.0 and an empty name for the
        // missing entries through value().
        if (link.WriteCommand(QStringLiteral("m") + address(i)))
            link.ReadReply();
        // The controller answers the value with its prompt too: wait for it, so that no
        // prompt is left over to be taken for the answer of a later command.
        if (link.WriteCommand(QStringLiteral("M") + get8digitshex(values.value(i))))
            link.ReceiveResponse();
        if (link.WriteCommand(QStringLiteral("Mx") + names.value(i)))
            link.ReadReply();
    }
    if (link.WriteCommand(QStringLiteral("yV")))
        link.ReadReply();
}

void resetAllVariables(Link& link)
{
    // M* is sent once for all variables, which the reset prompt describes as setting them to zero.
    if (link.WriteCommand(QStringLiteral("M*")))
        link.ReadReply();
}

// ---------------------------------------------------------------- ChngeVar

namespace {

// A value as the controller keeps it, a whole 32-bit number; nothing for one it cannot keep.
std::optional<qint32> heldValue(double value)
{
    // NaN, infinity and anything outside the 32-bit range give nothing. Anything else is rounded
    // by lround, halves away from zero, so 2.5 becomes 3 and -2.5 becomes -3, while 2147483647.6
    // is rejected.
    if (!std::isfinite(value) || value < -2147483648.0 || value > 2147483647.0)
        return std::nullopt;
    return static_cast<qint32>(std::lround(value));
}

// Variable names: at most 8 letters or digits; values: numbers.
class VariableDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* w = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            // Column 1 holds names. The other editable column, 2, takes an optional minus, up to
            // ten digits and up to two decimals, so 12.345 cannot be typed.
            if (index.column() == 1) {
                edit->setValidator(new QRegularExpressionValidator(
                    QRegularExpression(QStringLiteral("[A-Za-z0-9]{0,8}")), edit));
                edit->setToolTip(QStringLiteral("At most 8 letters or digits"));
            } else {
                edit->setValidator(new QRegularExpressionValidator(
                    QRegularExpression(QStringLiteral("-?[0-9]{0,10}(\\.[0-9]{0,2})?")), edit));
            }
        }
        return w;
    }
};

}  // namespace

ChngeVarDialog::ChngeVarDialog(ControllerAccess& controller, QWidget* parent)
    : QDialog(parent), m_controller(controller)
{
    setObjectName(QStringLiteral("ChngeVar"));
    setWindowTitle(QStringLiteral("Variables"));
    // The window deletes itself once closed, which is why each callback below first checks its
    // QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    m_grid = new QTableWidget(VariableCount, 3, this);
    m_grid->setObjectName(QStringLiteral("grdVariables"));
    m_grid->setHorizontalHeaderLabels({QStringLiteral("Reference"), QStringLiteral("Variable Name"),
                                       QStringLiteral("Value")});
    m_grid->setItemDelegate(new VariableDelegate(m_grid));
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->setMinimumSize(380, 320);
    for (int i = 0; i < VariableCount; ++i) {
        auto* ref = new QTableWidgetItem(QString::number(i));
        // The reference column is read-only; showReferences switches it between the index and the
        // hex key.
        ref->setFlags(ref->flags() & ~Qt::ItemIsEditable);
        m_grid->setItem(i, 0, ref);
        m_grid->setItem(i, 1, new QTableWidgetItem);
        m_grid->setItem(i, 2, new QTableWidgetItem);
        m_grid->item(i, 2)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    layout->addWidget(m_grid, 1);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("prgRead"));
    m_progress->setRange(0, VariableCount);
    m_progress->setFormat(QStringLiteral("Reading variable %v of %m"));
    m_progress->hide();
    layout->addWidget(m_progress);
    auto* noteLabel = new QLabel(QStringLiteral("Values shown are raw data (length will be in encoder counts)"), this);
    noteLabel->setStyleSheet(QStringLiteral("color: #4B5563;"));
    layout->addWidget(noteLabel);
    m_hex = new QCheckBox(QStringLiteral("View Hex Address"), this);
    m_hex->setObjectName(QStringLiteral("chkHex"));
    layout->addWidget(m_hex);

    auto* aid = new QGroupBox(QStringLiteral("Conversion"), this);
    auto* ag = new QGridLayout(aid);
    m_length = new NumberField(aid);
    m_length->setObjectName(QStringLiteral("txtLength"));
    m_length->setBounds(-9000000000.0, 9000000000.0, 2);
    m_counts = new NumberField(aid);
    m_counts->setObjectName(QStringLiteral("txtCounts"));
    m_counts->setBounds(-2147483648.0, 2147483647.0, 0);
    auto* toLength = new QPushButton(QStringLiteral("Convert to Length"), aid);
    auto* toCounts = new QPushButton(QStringLiteral("Convert to Encoder Counts"), aid);
    toLength->setAutoDefault(false);
    toCounts->setAutoDefault(false);
    ag->addWidget(m_length, 0, 0);
    ag->addWidget(new QLabel(settings().DistanceUnit.name, aid), 0, 1);
    ag->addWidget(toCounts, 0, 2);
    ag->addWidget(m_counts, 1, 0);
    ag->addWidget(new QLabel(QStringLiteral("Counts"), aid), 1, 1);
    ag->addWidget(toLength, 1, 2);
    layout->addWidget(aid);

    auto* buttons = new QHBoxLayout;
    m_done = new QPushButton(QStringLiteral("Done"), this);
    m_done->setObjectName(QStringLiteral("btnDone"));
    m_reset = new QPushButton(QStringLiteral("Reset Variables"), this);
    m_reset->setObjectName(QStringLiteral("btnReset"));
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    for (QPushButton* b : {m_done, m_reset, m_cancel}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->insertStretch(0, 1);
    layout->addLayout(buttons);

    connect(m_hex, &QCheckBox::toggled, this, &ChngeVarDialog::showReferences);
    connect(toLength, &QPushButton::clicked, this, &ChngeVarDialog::convertToLength);
    connect(toCounts, &QPushButton::clicked, this, &ChngeVarDialog::convertToCounts);
    connect(m_done, &QPushButton::clicked, this, &ChngeVarDialog::onDone);
    connect(m_reset, &QPushButton::clicked, this, &ChngeVarDialog::onReset);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void ChngeVarDialog::showReferences()
{
    // Hex view shows the whole VariableKey, not the four-character address used on the link.
    for (int i = 0; i < VariableCount; ++i)
        m_grid->item(i, 0)->setText(m_hex->isChecked() ? VariableKey(i) : QString::number(i));
}

void ChngeVarDialog::setBusy(bool busy)
{
    // While busy, readAll, onDone and onReset return at once, and the grid cannot be edited.
    m_busy = busy;
    m_done->setEnabled(!busy);
    m_reset->setEnabled(!busy);
    m_grid->setEnabled(!busy);
    m_progress->setVisible(busy);
    if (busy)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

void ChngeVarDialog::readAll(std::function<void()> then)
{
    // A call made while busy is dropped, and its then callback never runs.
    if (m_busy)
        return;
    setBusy(true);
    m_progress->setValue(0);
    QPointer<ChngeVarDialog> self(this);
    // Called on the thread running readAllVariables. The queued invoke on the application object
    // moves the bar update to the GUI thread, where self is checked.
    auto progress = [self](int i) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [self, i] {
                if (self)
                    self->m_progress->setValue(i + 1);
            },
            Qt::QueuedConnection);
    };
    m_controller.submitFor<QList<VariableRow>>(
        [progress](Link& link) { return readAllVariables(link, progress); },
        [self, then](QList<VariableRow> rows) {
            if (!self)
                return;
            for (int i = 0; i < rows.size() && i < VariableCount; ++i) {
                self->m_grid->item(i, 1)->setText(rows[i].nameRead ? rows[i].name : QString());
                self->m_grid->item(i, 2)->setText(rows[i].value);
                // The shared name is overwritten only when a name was read. A row with no name
                // read keeps its old shared name while its cell shows empty.
                if (rows[i].nameRead)
                    VariableNames()[i] = rows[i].name;
                bool ok = false;
                const double value = rows[i].value.toDouble(&ok);
                // Empty or unparsable text gives no held value; otherwise heldValue rounds, so
                // 12.50 becomes 13.
                VariableValues()[i] = ok ? heldValue(value) : std::nullopt;
            }
            self->setBusy(false);
            self->m_grid->setCurrentCell(0, 2);
            if (editorEnvironment().namesChanged)
                editorEnvironment().namesChanged();
            if (then)
                then();
            Q_EMIT self->finished_io();
        });
}

void ChngeVarDialog::onDone()
{
    if (m_busy)
        return;
    QStringList names;
    QList<double> values;
    for (int i = 0; i < VariableCount; ++i) {
        names << m_grid->item(i, 1)->text().trimmed();
        values << m_grid->item(i, 2)->text().toDouble();
        // The shared tables and namesChanged are updated before the write is queued, not after it
        // ends.
        VariableNames()[i] = names.last();
        VariableValues()[i] = heldValue(values.last());
    }
    if (editorEnvironment().namesChanged)
        editorEnvironment().namesChanged();
    setBusy(true);
    m_grid->setCurrentCell(0, 2);
    QPointer<ChngeVarDialog> self(this);
    m_controller.submit([names, values](Link& link) { writeAllVariables(link, names, values); },
                        [self] {
                            if (!self)
                                return;
                            self->setBusy(false);
                            Q_EMIT self->finished_io();
                            // The window accepts only after the write completes, so it stays open
                            // and busy until the controller is done.
                            self->accept();
                        });
}

void ChngeVarDialog::onReset()
{
    if (m_busy)
        return;
    if (editorPrompter().message(QStringLiteral("This will reset all variables to zero. Are you sure?"), Icon::Question,
                                 Buttons::YesNo) != Answer::Yes)
        return;
    setBusy(true);
    QPointer<ChngeVarDialog> self(this);
    m_controller.submit([](Link& link) { resetAllVariables(link); },
                        [self] {
                            if (!self)
                                return;
                            // Busy is cleared first because readAll returns at once while busy;
                            // the reread then shows the values after the reset.
                            self->setBusy(false);
                            self->readAll();
                        });
}

void ChngeVarDialog::convertToLength()
{
    const Settings& s = settings();
    m_length->setValue(roundTo(s.countsToShownDistance(m_counts->currentValue()), 2));
}

void ChngeVarDialog::convertToCounts()
{
    const Settings& s = settings();
    // When countsKnown is false no conversion is made, and the counts field keeps its value.
    if (!s.countsKnown())
        return;
    // The converted length is rounded to a whole count by roundHalfEven.
    m_counts->setValue(roundHalfEven(s.shownDistanceToCounts(m_length->currentValue())));
}

}  // namespace kelvanta
