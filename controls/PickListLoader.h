#pragma once
// TPickListLoader: runs the statement of a pick list on the background worker (the
// dialog's, when it has one, else one of its own), so that a slow grouping over a
// large table never freezes the dialog. The rows reach the dialog by signals as they
// are fetched, in batches. Cancel ends the running statement on the server at once.
//
// The statement runs in a read-only transaction and only when the server calls it a
// SELECT: a pick list reads, whatever text it was given.
//
// The distinct values of one column come sorted as GROUP BY gives them. A text
// column that leads an ascending index is walked by key, one indexed MIN after the
// last value at a time, which costs a few index lookups per value instead of reading
// the table; any other column is read with SELECT DISTINCT ... ORDER BY, which sorts
// once. Both give the GROUP BY list (checked against it in the tests and benchmarks).

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace fb {
class Database;
class Worker;
struct RunEnd;
} // namespace fb

struct PickListColumn {
    QString title;
    int characters = 10; // the display width of the column's values
};

Q_DECLARE_METATYPE(PickListColumn)

class TPickListLoader : public QObject {
    Q_OBJECT

public:
    // Runs on the worker made for source, or on one of its own with source's
    // connection values; nothing runs until Start.
    TPickListLoader(const fb::Database& source, QString statement);
    // The distinct values of column in table, both checked identifiers as written in
    // SQL (SqlText::Identifier).
    TPickListLoader(const fb::Database& source, QString table, QString column);
    // Cancels what still runs.
    ~TPickListLoader() override;

    void Start();
    // Safe at any time, also after the end.
    void Cancel();
    bool Running() const { return running_; }

signals:
    void Opened(const QList<PickListColumn>& columns);
    void RowsFetched(const QList<QStringList>& rows);
    // The last row was sent.
    void Finished();
    // Opening or fetching failed (not after Cancel); connectionLost when the server
    // could not be reached rather than refused the statement.
    void Failed(const QString& message, bool connectionLost);

private:
    void runEnded(int run, const fb::RunEnd& end);

    QString statement_;
    QString table_, column_;
    std::unique_ptr<fb::Worker> ownWorker_;
    fb::Worker* worker_ = nullptr;
    int lane_ = 0;
    int run_ = 0;
    bool running_ = false;
};
