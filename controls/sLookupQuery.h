#pragma once
// TsLookupQuery: runs the lookup dialog's statement on the background worker (the
// dialog's, when it has one, else one of its own), so the dialog never waits on the
// server. Rows reach the owner in batches by signals as they arrive; the worker reads
// ahead only as far as the owner asked (the first screen, then more as the user
// scrolls). A newer Run, or Cancel, stops the running statement on the server and
// its late rows never arrive.

#include "platform/fbclient/Statement.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace fb {
class Database;
class Worker;
class WorkerRun;
struct RunEnd;
} // namespace fb

using TsLookupRow = std::vector<QVariant>;
using TsLookupRows = std::vector<TsLookupRow>;

class TsLookupQuery : public QObject {
    Q_OBJECT

public:
    // Runs on the worker made for `settingsOf`, or on one of its own that attaches
    // like it (same database, user and password).
    explicit TsLookupQuery(const fb::Database& settingsOf, QObject* parent = nullptr);
    ~TsLookupQuery() override;

    // Starts sql (a SELECT), cancelling the run before; reads `rows` rows ahead.
    // Returns the run number that the signals carry.
    int Run(const QString& sql, int rows);
    // Runs job (several statements) on the worker thread in place of a statement;
    // Finished tells its end. What it finds it leaves where the owner reads it then.
    int Submit(std::function<void(fb::WorkerRun&)> job);
    // Lets the current run read until it holds `rows` rows.
    void FetchUpTo(int rows);
    // Stops the current run; no more signals come for it.
    void Cancel();
    bool Busy() const { return busy_; }
    int CurrentRun() const { return run_; }

signals:
    void Columns(int run, const std::vector<fb::ColumnInfo>& columns);
    void RowsArrived(int run, const TsLookupRows& rows);
    // error is empty on success; atEnd: the result has no further rows.
    void Finished(int run, const QString& error, bool atEnd);

private:
    void runEnded(int run, const fb::RunEnd& end);

    std::unique_ptr<fb::Worker> ownWorker_;
    fb::Worker* worker_ = nullptr;
    int lane_ = 0;
    int run_ = 0;
    int demand_ = 0;
    bool atEnd_ = false;
    bool busy_ = false;
};
