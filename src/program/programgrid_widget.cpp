/*
 * Shows a ProgramDocument as a three-column table. ProgramGridModel keeps each row's sentence and
 * picture number. It builds them through linePresentation when the document signals a stored row
 * or a redraw, then hands them out by role. ProgramGrid is the view, with fixed row and column
 * sizes measured in twips. Selection is copied both ways: showSelection puts the document's
 * selection into the view, followViewSelection puts the view's selection back into the document,
 * and m_syncing stops each copy from echoing into the other. Mouse presses become the rowClicked,
 * rowDoubleClicked and contextMenuAt signals.
 */
#include "program/programgrid_widget.h"

#include "program/linedescription.h"
#include "setup/settings.h"
#include "ui/icons.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyledItemDelegate>

namespace kelvanta {

namespace {

// Pixels for a length in twips on the screen the widget is on.
int twipsToPixels(const QWidget* w, double twips)
{
    // Without a widget or a screen, the standard 96 dots per inch is used.
    const QScreen* screen = w && w->screen() ? w->screen() : nullptr;
    const double dpi = screen ? screen->logicalDotsPerInch() : 96.0;
    // A twip is 1/1440 inch, so at 96 dpi 475 twips give qRound(31.67) = 32 pixels and 300 twips
    // give 20.
    return qRound(twips * dpi / 1440.0);
}

// Draws the picture column centred at a fixed size, sharp at any scale.
class PictureDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        // The icon and text are cleared and the base class gets an invalid index, so it draws only
        // the cell's background and selection colour; the picture is then drawn on top.
        opt.icon = QIcon();
        opt.text.clear();
        QStyledItemDelegate::paint(painter, opt, QModelIndex());
        // The picture number comes from the model's Qt::UserRole; a number of 1 or less leaves the
        // cell blank.
        const int icon = index.data(Qt::UserRole).toInt();
        if (icon <= 1)
            return;
        // The picture is a square 6 pixels smaller than the cell's short side, centred and moved
        // one pixel right and down; a 40 by 32 cell gives side 26. A cell whose side would be 4 or
        // less gets no picture.
        const int side = qMin(option.rect.width(), option.rect.height()) - 6;
        if (side <= 4)
            return;
        const QRect r(option.rect.center().x() - side / 2 + 1, option.rect.center().y() - side / 2 + 1, side, side);
        linePicture(icon).paint(painter, r);
    }
};

}  // namespace

LinePresentation& linePresentation()
{
    // Every grid shares this one presentation. It is returned by reference so it can be replaced,
    // and the model checks that each function is set before calling it. The description reads the
    // global settings at the moment a row is refreshed.
    static LinePresentation p{[](const ProgramLine& l) { return GetLineDescription(l, settings()); },
                              [](const ProgramLine& l) { return int(GetLineIconIndex(l)); }};
    return p;
}

ProgramGridModel::ProgramGridModel(ProgramDocument& doc, QObject* parent)
    : QAbstractTableModel(parent), m_doc(doc), m_descriptions(ProgramDocument::RowCount), m_icons(ProgramDocument::RowCount, 1)
{
    // The cached texts are rebuilt only on these two signals, so a row shows its state as of its
    // last rowChanged or gridRedrawn.
    connect(&doc, &ProgramDocument::rowChanged, this, &ProgramGridModel::refreshRow);
    connect(&doc, &ProgramDocument::gridRedrawn, this, [this] { refreshAll(); });
    // Filled here so the first paint already has every row.
    refreshAll();
}

int ProgramGridModel::rowCount(const QModelIndex& parent) const
{
    // Model rows 0..LastRow-1 stand for program rows 1..LastRow; the two caches are indexed by
    // program row, not model row.
    return parent.isValid() ? 0 : ProgramDocument::LastRow;
}

int ProgramGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 3; }

QVariant ProgramGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const int row = programRow(index.row());
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == LineColumn)
            return row;
        if (index.column() == DescriptionColumn)
            return m_descriptions.value(row);
        return {};
    case Qt::UserRole:
        // The picture delegate reads this value; 1 is returned when the cache has no entry for the
        // row.
        return m_icons.value(row, 1);
    case Qt::ToolTipRole:
        // Empty rows ("CO") get no tooltip; other rows show the cached sentence without its
        // leading and trailing blanks.
        if (index.column() == DescriptionColumn && !m_doc.Lines[row].isEmpty())
            return m_descriptions.value(row).trimmed();
        return {};
    case Qt::TextAlignmentRole:
        if (index.column() == DescriptionColumn)
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        return int(Qt::AlignCenter);
    default:
        return {};
    }
}

QVariant ProgramGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole) {
        switch (section) {
        case LineColumn:
            return QStringLiteral("Line");
        case PictureColumn:
            return QStringLiteral("/");
        case DescriptionColumn:
            return QStringLiteral(" Description");
        default:
            return {};
        }
    }
    if (role == Qt::TextAlignmentRole)
        return int(section == DescriptionColumn ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
    return {};
}

void ProgramGridModel::refreshRow(int row)
{
    // Rows outside FirstRow..LastRow are ignored.
    if (row < ProgramDocument::FirstRow || row > ProgramDocument::LastRow)
        return;
    const ProgramLine& line = m_doc.Lines[row];
    const LinePresentation& p = linePresentation();
    m_descriptions[row] = p.description ? p.description(line) : QString();
    m_icons[row] = p.iconIndex ? p.iconIndex(line) : 1;
    // All three columns of the row are reported, since both the picture and the sentence may have
    // changed.
    Q_EMIT dataChanged(index(modelRow(row), 0), index(modelRow(row), 2));
}

void ProgramGridModel::refreshAll()
{
    const LinePresentation& p = linePresentation();
    for (int row = ProgramDocument::FirstRow; row <= ProgramDocument::LastRow; ++row) {
        const ProgramLine& line = m_doc.Lines[row];
        m_descriptions[row] = p.description ? p.description(line) : QString();
        m_icons[row] = p.iconIndex ? p.iconIndex(line) : 1;
    }
    // One dataChanged covers the whole table instead of one signal per row.
    Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, 2));
}

ProgramGrid::ProgramGrid(ProgramDocument& doc, QWidget* parent)
    : QTableView(parent), m_doc(doc), m_model(new ProgramGridModel(doc, this))
{
    // The name matches the QTableView#grid1 selector in the style sheet below, so those colours
    // apply to this view alone.
    setObjectName(QStringLiteral("grid1"));
    setModel(m_model);
    setItemDelegateForColumn(ProgramGridModel::PictureColumn, new PictureDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // Whole rows in one unbroken block, matching the document's top..bottom selection.
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows are moved with the arrows; Tab goes on to the next control.
    setTabKeyNavigation(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setAlternatingRowColors(false);
    setCornerButtonEnabled(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(programRowHeight());
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    // The header is 300 twips plus 4 pixels high; the line and picture columns are 600 and 475
    // twips wide, 40 and 32 pixels at 96 dpi.
    horizontalHeader()->setFixedHeight(twipsToPixels(this, 300) + 4);
    setColumnWidth(ProgramGridModel::LineColumn, twipsToPixels(this, 600));
    setColumnWidth(ProgramGridModel::PictureColumn, twipsToPixels(this, 475));
    setStyleSheet(QStringLiteral(
        "QTableView#grid1 { gridline-color: #404040; selection-background-color: #FFFF80;"
        "  selection-color: palette(window-text); background: white; }"
        "QTableView#grid1 QHeaderView::section { background: black; color: yellow; border: 0px;"
        "  border-right: 1px solid #404040; padding: 0 4px; font-weight: bold; }"));
    QFont f = font();
    f.setPointSizeF(f.pointSizeF() + 1);
    setFont(f);
    setMouseTracking(false);
}

// The row keeps 28 pixels as its least height; at 96 dpi 475 twips give 32.
int ProgramGrid::programRowHeight() const { return qMax(28, twipsToPixels(this, 475)); }

void ProgramGrid::showSelection(int top, int bottom, int farEnd)
{
    if (m_syncing)
        return;  // the document is following the view, which already shows it
    // Set before the view is changed, so the selectionChanged and currentChanged calls this
    // triggers return at once in followViewSelection instead of writing a half-built selection
    // back to the document.
    m_syncing = true;
    QItemSelection sel(m_model->index(ProgramGridModel::modelRow(top), 0),
                       m_model->index(ProgramGridModel::modelRow(bottom), 2));
    // The cursor moves with NoUpdate so the selection is left alone; the selection is then
    // replaced by top..bottom, and the far end is scrolled into view.
    selectionModel()->setCurrentIndex(m_model->index(ProgramGridModel::modelRow(farEnd), 0),
                                      QItemSelectionModel::NoUpdate);
    selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect);
    scrollTo(m_model->index(ProgramGridModel::modelRow(farEnd), 0));
    m_syncing = false;
}

void ProgramGrid::setHighlight(bool on)
{
    m_syncing = true;
    // Turning the highlight on changes nothing here; turning it off clears the view's selection
    // without passing the empty selection back to the document.
    if (!on)
        selectionModel()->clearSelection();
    m_syncing = false;
}

void ProgramGrid::followViewSelection()
{
    if (m_syncing)
        return;
    const QModelIndexList rows = selectionModel()->selectedRows();
    const QModelIndex cur = currentIndex();
    if (rows.isEmpty() && !cur.isValid())
        return;
    // Starting with top at the last row and bottom at the first lets the loop narrow them to the
    // selected block.
    int top = ProgramDocument::LastRow, bottom = ProgramDocument::FirstRow;
    for (const QModelIndex& i : rows) {
        top = qMin(top, ProgramGridModel::programRow(i.row()));
        bottom = qMax(bottom, ProgramGridModel::programRow(i.row()));
    }
    const int current = cur.isValid() ? ProgramGridModel::programRow(cur.row()) : top;
    if (rows.isEmpty())
        top = bottom = current;
    // The anchor is the end of the block away from the cursor. For rows 3..7, a cursor on 3 gives
    // anchor 7, and a cursor on 7 or between gives anchor 3.
    const int anchor = current == top ? bottom : top;
    // If a showSelection call reaches this view while the document takes the selection, it returns
    // without touching the view.
    m_syncing = true;
    m_doc.setSelection(anchor, current);
    m_syncing = false;
}

void ProgramGrid::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    // The base class runs first, so the selection model is current when it is copied to the
    // document.
    QTableView::selectionChanged(selected, deselected);
    followViewSelection();
}

void ProgramGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    followViewSelection();
}

void ProgramGrid::mousePressEvent(QMouseEvent* event)
{
    m_leftButtonDown = event->button() == Qt::LeftButton;
    if (event->button() == Qt::RightButton) {
        const QModelIndex at = indexAt(event->position().toPoint());
        // With at most one row selected, the right-clicked row becomes selected; a larger block is
        // kept so the context menu acts on it. The base class never sees the right press, so the
        // view's own selection stays as it was.
        if (m_doc.NumofSelRows <= 1 && at.isValid())
            m_doc.SelectRow(ProgramGridModel::programRow(at.row()));
        Q_EMIT contextMenuAt(event->globalPosition().toPoint());
        event->accept();
        return;
    }
    m_pressed = true;
    QTableView::mousePressEvent(event);
}

void ProgramGrid::mouseReleaseEvent(QMouseEvent* event)
{
    QTableView::mouseReleaseEvent(event);
    // rowClicked needs a left press that went to the view and a left release over a cell; a
    // release outside the rows emits nothing.
    if (m_pressed && m_leftButtonDown && event->button() == Qt::LeftButton &&
        indexAt(event->position().toPoint()).isValid())
        Q_EMIT rowClicked();
    m_pressed = false;
}

void ProgramGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    m_leftButtonDown = event->button() == Qt::LeftButton;
    const QModelIndex at = indexAt(event->position().toPoint());
    if (!m_leftButtonDown || !at.isValid())
        return;
    // The row double-clicked is the row edited, even when the first click of the pair went
    // to another row.
    if (m_doc.NumofSelRows <= 1 && ProgramGridModel::programRow(at.row()) != m_doc.CurrentRow)
        m_doc.SelectRow(ProgramGridModel::programRow(at.row()));
    Q_EMIT rowDoubleClicked();
    event->accept();
}

void ProgramGrid::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    const int rest = viewport()->width() - columnWidth(ProgramGridModel::LineColumn) -
                     columnWidth(ProgramGridModel::PictureColumn);
    // The description column takes the rest of the viewport, at least 200 pixels: a 500-pixel
    // viewport with 40- and 32-pixel columns gives 428.
    setColumnWidth(ProgramGridModel::DescriptionColumn, qMax(rest, 200));
}

}  // namespace kelvanta
