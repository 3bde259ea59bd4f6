#pragma once
// TsLookupQuery: runs the lookup dialog's statement on an attachment of its own in a
// worker thread, so the dialog never waits on the server. Rows reach the owner in
// batches by queued signals as they arrive; the worker reads ahead only as far as
// the owner asked (the first screen, then more as the user scrolls). A newer Run, or
// Cancel, stops the running statement on the server (IAttachment::cancelOperation)
// and its late rows are dropped by their run number.

#include "platform/fbclient/Statement.h"

#include <QObject>
#include <QString>
#include <QThread>
#include <QTimer>
#include <QVariant>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace fb {
class Database;
}

using TsLookupRow = std::vector<QVariant>;
using TsLookupRows = std::vector<TsLookupRow>;

class TsLookupQuery : public QObject {
    Q_OBJECT

public:
    // Attaches like `settingsOf` (same database, user and password) when first run.
    explicit TsLookupQuery(const fb::Database& settingsOf, QObject* parent = nullptr);
    ~TsLookupQuery() override;

    // Starts sql (a SELECT), cancelling the run before; reads `rows` rows ahead.
    // Returns the run number that the signals carry.
    int Run(const QString& sql, int rows);
    // Lets the current run read until it holds `rows` rows.
    void FetchUpTo(int rows);
    // Stops the current run; no more signals come for it.
    void Cancel();
    bool Busy() const { return busy_; }
    int CurrentRun() const { return run_.load(); }

signals:
    void Columns(int run, const std::vector<fb::ColumnInfo>& columns);
    void RowsArrived(int run, const TsLookupRows& rows);
    // error is empty on success; atEnd: the result has no further rows.
    void Finished(int run, const QString& error, bool atEnd);

private:
    struct Request {
        int run = 0;
        QString sql;
    };
    void workerLoop();
    void execute(const Request& request);
    QString runStatement(const Request& request, bool& atEnd);
    bool waitForDemand(int run, int held);
    bool stale(int run) const { return run != run_.load(); }

    // True while an out-of-date statement still runs (a cancel was sent).
    bool cancelOnServer();
    bool beginStatement(int run);
    void endStatement();

    std::unique_ptr<fb::Database> database_; // connected and freed by the worker
    // A cancel goes to the server only while the worker is inside the statement of an
    // older run (statementRun_, 0 between statements). The server drops a cancel that
    // comes between two calls, so it is sent again until that statement has ended; one
    // still held after it is dropped before the next statement begins. Both under
    // attachMutex_.
    std::mutex attachMutex_;
    int statementRun_ = 0;
    bool cancelSent_ = false;
    QTimer cancelAgain_;
    std::atomic<int> run_{0};
    std::atomic<bool> stop_{false};
    bool busy_ = false;
    std::mutex mutex_;
    std::condition_variable wake_;
    Request pending_;
    bool hasPending_ = false;
    int demand_ = 0;
    std::unique_ptr<QThread> thread_;
};
