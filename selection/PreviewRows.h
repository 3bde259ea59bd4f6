#pragma once
// TPreviewRows: the rows of the editor's preview as an item model. It reads them on
// the dialog's background worker, a batch at a time: the view pulls the next batch
// when it scrolls to the end (canFetchMore/fetchMore), up to the statement's limit.
//
// Each Show starts a new run in the model's own lane of the worker; the run before is
// stopped and nothing of it arrives any more. Values are shown as the dialog formats
// them: dates dd.mm.yyyy, numbers with the German decimal comma.

#include "selection/PreviewQuery.h"

#include "platform/fbclient/Statement.h"
#include "platform/fbclient/Worker.h"

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>

#include <vector>

// A value as a preview cell shows it.
QString PreviewCellText(const QVariant& value, const fb::ColumnInfo& column);

class TPreviewRows : public QAbstractTableModel {
    Q_OBJECT

public:
    // Reads on `worker`, which outlives the model; `batch` rows at a time.
    explicit TPreviewRows(fb::Worker& worker, int batch = 50, QObject* parent = nullptr);
    ~TPreviewRows() override;

    // Shows the columns of `query` and reads its first rows (query.kind must be Rows).
    void Show(const PreviewQuery& query, int limit);
    // No columns and no rows; the running read is stopped.
    void Clear();
    // A read runs (the first rows or the next batch).
    bool Busy() const { return run_ != 0 && reading_; }
    // The statement of the rows shown (for tests).
    const QString& Sql() const { return sql_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

signals:
    void busyChanged(bool busy);
    // The server refused the statement (refused) or no connection could be had: why,
    // in German words.
    void failed(const QString& message, bool refused);
    // A read has delivered what was asked.
    void delivered();

private:
    void opened(int run, const std::vector<fb::ColumnInfo>& columns);
    void rowsArrived(int run, const fb::WorkerRows& rows);
    void finished(int run, const fb::RunEnd& end);
    void setReading(bool reading);

    fb::Worker& worker_;
    int lane_ = 0;
    int batch_ = 50;
    int limit_ = 0;
    int run_ = 0;
    bool reading_ = false;
    bool atEnd_ = true;
    QString sql_;
    QStringList titles_;
    // Per shown column: its index in the statement's row and its server type.
    std::vector<int> source_;
    std::vector<fb::ColumnInfo> types_;
    std::vector<QStringList> rows_;
    std::vector<bool> numeric_;
};
