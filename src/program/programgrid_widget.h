#pragma once
// The grid of a program window: a table model over the rows of a ProgramDocument (line
// number, picture, sentence) and the table view that shows it, whole rows at a time.

#include "program/programdocument.h"

#include <QAbstractTableModel>
#include <QTableView>
#include <QVector>
#include <functional>

namespace kelvanta {

// How a row is shown: its sentence and its picture number. The program window fills these
// from the line-description routines; the defaults name the command only.
struct LinePresentation {
    std::function<QString(const ProgramLine&)> description;
    std::function<int(const ProgramLine&)> iconIndex;
};
LinePresentation& linePresentation();

class ProgramGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { LineColumn = 0, PictureColumn = 1, DescriptionColumn = 2 };

    explicit ProgramGridModel(ProgramDocument& doc, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Program row (1..100) of a model row and back.
    static int programRow(int modelRow) { return modelRow + 1; }
    static int modelRow(int programRow) { return programRow - 1; }

    // The sentence and picture of every row are built when a row is stored or the grid is
    // redrawn, never while painting.
    void refreshRow(int programRow);
    void refreshAll();

    QString description(int programRow) const { return m_descriptions.value(programRow); }
    int iconIndex(int programRow) const { return m_icons.value(programRow, 1); }

private:
    ProgramDocument& m_doc;
    QVector<QString> m_descriptions;
    QVector<int> m_icons;
};

class ProgramGrid : public QTableView {
    Q_OBJECT
public:
    ProgramGrid(ProgramDocument& doc, QWidget* parent = nullptr);
    ProgramGridModel* gridModel() const { return m_model; }

    // Shows the document's selection (rows top..bottom, the cursor on farEnd).
    void showSelection(int top, int bottom, int farEnd);
    void setHighlight(bool on);

    // Row height in pixels (475 twips at the screen's resolution).
    int programRowHeight() const;

Q_SIGNALS:
    void rowClicked();
    void rowDoubleClicked();
    void contextMenuAt(const QPoint& globalPos);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void followViewSelection();

    ProgramDocument& m_doc;
    ProgramGridModel* m_model;
    bool m_syncing = false;
    bool m_leftButtonDown = false;
    bool m_pressed = false;
};

}  // namespace kelvanta
