#pragma once
// The item model of TsDatagrid: the node table's tree with the grid's looks (bold
// group rows, the colours of value cells, the Anzeige brackets).

#include "platform/dataset/TreeTableModel.h"

#include <QColor>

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
