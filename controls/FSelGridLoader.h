#pragma once
// TPickListLoader: runs the statement of a pick list on an attachment of its own in a
// worker thread, so that a slow grouping over a large table never freezes the dialog.
// The rows reach the dialog by queued signals as they are fetched, in batches that
// are sent at least every few milliseconds. Cancel (from the dialog's thread) ends
// the running statement on the server at once.
//
// The statement runs in a read-only transaction and only when the server calls it a
// SELECT: a pick list reads, whatever text it was given.
//
// The distinct values of one column come sorted as GROUP BY gives them. A text
// column that leads an ascending index is walked by key, one indexed MIN after the
// last value at a time, which costs a few index lookups per value instead of reading
// the table; any other column is read with SELECT DISTINCT ... ORDER BY, which sorts
// once. Both give the GROUP BY list (checked against it in the tests and benchmarks).

#include <QElapsedTimer>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QTimer>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <memory>
#include <mutex>

namespace fb {
class Database;
class Transaction;
} // namespace fb

struct PickListColumn {
    QString title;
    int characters = 10; // the display width of the column's values
};

Q_DECLARE_METATYPE(PickListColumn)

class TPickListLoader : public QObject {
    Q_OBJECT

public:
    // Takes over the connection settings of source; nothing runs until Start.
    TPickListLoader(const fb::Database& source, QString statement);
    // The distinct values of column in table, both checked identifiers as written in
    // SQL (SqlText::Identifier).
    TPickListLoader(const fb::Database& source, QString table, QString column);
    // Cancels what still runs and waits for the worker thread to end.
    ~TPickListLoader() override;

    void Start();
    // From the owner's thread; safe at any time, also after the end.
    void Cancel();
    bool Running() const { return running_; }

signals:
    void Opened(const QList<PickListColumn>& columns);
    void RowsFetched(const QList<QStringList>& rows);
    // The last row was sent.
    void Finished();
    // Opening or fetching failed (not after Cancel).
    void Failed(const QString& message);

private:
    void Run();
    void RunStatement(fb::Transaction& transaction, const QString& sql);
    bool WalkByKey(fb::Transaction& transaction);
    bool ColumnLeadsAnAscendingIndex(fb::Transaction& transaction);
    void Send(QList<QStringList>& batch, bool force);
    // True while the worker is still attached.
    bool cancelOnServer();

    QString table_, column_;
    qint64 lastSent_ = 0;
    QElapsedTimer sinceStart_;

    std::unique_ptr<fb::Database> db_;
    QString statement_;
    QThread thread_;
    std::mutex attachmentMutex_;
    bool attached_ = false;
    // The server drops a cancel that comes between two calls of the worker: it is
    // sent again until the worker has detached.
    QTimer cancelAgain_;
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> running_{false};
};
