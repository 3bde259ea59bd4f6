#pragma once
// The item model and delegate of TsDatagrid: the node table's tree with the grid's
// looks (bold group rows, the colours of value cells, the Anzeige brackets) and the
// per-row cell editor.

#include "platform/dataset/TreeTableModel.h"

#include <QColor>
#include <QItemSelectionModel>
#include <QStyledItemDelegate>

class TsDatagrid;

class TsDatagridModel : public ds::TreeTableModel {
    Q_OBJECT

public:
    explicit TsDatagridModel(TsDatagrid* grid);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // A cell's font and background from one look at its row.
    void multiData(const QModelIndex& index, QModelRoleDataSpan roleDataSpan) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Colours of the value column: light green, pale yellow for mandatory rows.
    static QColor ValueColour();
    static QColor MandatoryColour();
    // The grid's own looks of a cell, before its cell-parameter event: group rows
    // bold; value cells in the column's colour, mandatory ones pale yellow, read-only
    // ones in the button face colour like the label cells.
    QFont OwnFont(const QModelIndex& index) const;
    QColor OwnBackground(const QModelIndex& index) const;
    bool Mandatory(const QModelIndex& index) const;

private:
    QString DisplayText(const QModelIndex& index) const;

    TsDatagrid* grid_;
};

class TsDatagridDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit TsDatagridDelegate(TsDatagrid* grid);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    TsDatagrid* grid_;
};

// The grid's cell selection: the label cell is refused in favour of the value cell of
// its row, and OnsSelectCell may refuse a cell before anything moves.
class TsDatagridSelection : public QItemSelectionModel {
    Q_OBJECT

public:
    TsDatagridSelection(TsDatagrid* grid, QAbstractItemModel* model);

    void setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override;
    void select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command) override;
    using QItemSelectionModel::select;

private:
    TsDatagrid* grid_;
};
