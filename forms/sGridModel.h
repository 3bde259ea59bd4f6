#pragma once
// TsGridModel: the columns of a TsGrid over the data set's table model. Grid
// column i shows the field named by column i of the grid's collection (or, with
// an empty collection, the data set's visible fields in their order); the title,
// the fonts, the colour and the read-only rule come from the column.
//
// The rows are the screenful of the data set's rows that the grid shows: grid
// row r is source row Top() + r, and there are at most VisibleRows() of them
// (all source rows while VisibleRows() is 0, before the grid knows its height).
// The model keeps the line on which the data set's cursor shows: a step of the
// cursor moves it by the rows stepped, the first row puts it on the top line,
// the last row on the bottom line; where the rows around the cursor do not fill
// the screen from that line, the line gives way. So the grid holds one
// screenful whatever the size of the result.

#include "platform/dataset/DataSetTableModel.h"

#include <QAbstractProxyModel>
#include <QPointer>

#include <memory>
#include <vector>

namespace ds {
class Field;
class FunctionDataLink;
}
class TsGrid;
class TsGridColumn;

class TsGridModel : public QAbstractProxyModel {
    Q_OBJECT

public:
    TsGridModel(TsGrid* grid, ds::DataSetTableModel* source);
    ~TsGridModel() override;

    ds::DataSetTableModel* Source() const { return source_; }
    // Follows the data set of the source (after the source itself, so that its rows are current).
    void SetDataSource(ds::DataSource* source);
    // After the grid's columns changed: a reset when the columns now show other
    // fields, otherwise a repaint of titles and cells.
    void UpdateColumns();
    // The source column of a grid column; -1 when its field is not shown by the source.
    int SourceColumn(int column) const;
    ds::Field* ColumnField(int column) const;

    // --- the screenful ----------------------------------------------------------------
    int VisibleRows() const { return visibleRows_; }
    void SetVisibleRows(int rows);
    int Top() const { return top_; }
    // The line the cursor shows on; -1 without a current row.
    int CursorLine() const;
    // The line last asked for; the cursor shows elsewhere while rows around it are missing.
    int WantedLine() const { return wantedLine_; }
    // The grid's own moves: the data set's notes meanwhile are left alone, and the
    // end puts the cursor on `line`.
    void BeginMove() { ++moving_; }
    void EndMove(int line);
    int SourceRow(int row) const { return row < 0 ? -1 : top_ + row; }
    int GridRow(int sourceRow) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    // The rows shown moved or the cursor changed its line; the grid puts its current cell there.
    void placed();
    // The cursor stepped by `distance` rows, or (jumped) went somewhere else.
    void cursorMoved(int distance, bool jumped);
    // The data set wants the pending text of an open editor in its fields.
    void updateDataRequested();

private:
    struct Placement {
        int top = 0;
        int rows = 0;
    };

    void ConnectSource();
    std::vector<int> ComputeColumns() const;
    void RebuildColumns() { columns_ = ComputeColumns(); }
    void SourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight);
    void BeginSourceReset();
    void EndSourceReset();
    // Where the screenful lies for the cursor on `line`.
    Placement Place(int line) const;
    // Moves the screenful so that the cursor shows on `line` and tells the views.
    void Settle(int line);
    void CursorMoved(int distance);
    void Reloaded(int line);

    TsGrid* grid_;
    QPointer<ds::DataSetTableModel> source_;
    std::unique_ptr<ds::FunctionDataLink> link_;
    std::vector<int> columns_; // source column per grid column
    bool resetting_ = false;
    ds::Bookmark lastBookmark_ = 0;
    int visibleRows_ = 0;
    int top_ = 0;
    int rows_ = 0;
    int line_ = 0;        // the line the cursor should show on
    int wantedLine_ = 0;
    int moving_ = 0;
};
