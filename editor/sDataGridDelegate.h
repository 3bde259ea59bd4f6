#pragma once
// TsDatagridDelegate: the per-row cell editor of TsDatagrid and the painting of its
// cells in the colours the grid decides.

#include <QStyledItemDelegate>

class TsDatagrid;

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
