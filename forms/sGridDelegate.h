#pragma once
// The delegate of the grid: it creates the in-place editor of a cell, moves values
// between the editor and the grid's model, and paints the cells.

#include "forms/sInplaceEdit.h"

#include <QPointer>
#include <QStyledItemDelegate>

class TsGrid;

class TsGridDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit TsGridDelegate(TsGrid* grid);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The editor currently open; nullptr when none.
    TsInplaceEdit* Editor() const { return editor_; }

private:
    TsGrid* grid_;
    mutable QPointer<TsInplaceEdit> editor_;
};
