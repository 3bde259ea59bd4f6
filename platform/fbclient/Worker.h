#pragma once
// fb::Worker: runs read statements in the background on an attachment of its own, so
// that the thread that owns it (the dialog's) never waits on the server. One worker
// serves every client of a dialog: pick lists, lookups, live counts, table sizes.
//
//   fb::Worker worker(mainConnection);      attaches at once, with its credentials
//   const int lane = worker.NewLane();      one per client
//   const int run = worker.Rows(lane, "select ...", {.demand = 30});
//   ... Opened(run, columns), RowsArrived(run, rows)..., Finished(run, end)
//   worker.FetchMore(run, 500);             the view scrolled: read on
//
// Runs are numbered, one statement runs at a time, in the order they were asked for.
// In a lane where the newest wins (the default) a new run replaces the one still
// waiting and stops the one that runs; a stopped run says nothing more, except
// Stopped once it has left the server. The cancel of a running statement, and its
// re-sending until the statement has ended, are done here: the server drops a cancel
// that comes between two calls of one statement.
//
// Every signal is queued to the owner's thread and carries its run's number; none
// comes for a run that was stopped before the signal arrived. Only SELECT statements
// run. Runs of the read-only preset share the attachment's one read transaction
// (Database::ReadTransaction), so that a run costs no transaction round trips; other
// presets get a transaction of their own per run.
//
// A failure of the server is RunOutcome::Failed; an attach that fails or a connection
// that breaks is RunOutcome::ConnectionLost, and the next run attaches again.
//
// The destructor never waits on the server: a thread still attaching to a server that
// does not answer is left to end on its own, owning its attachment, and keeps the
// module loaded until the process ends.

#include "platform/fbclient/Database.h"
#include "platform/fbclient/SqlText.h"
#include "platform/fbclient/Statement.h"
#include "platform/fbclient/Transaction.h"

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariant>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class QTimer;

namespace fb {

using WorkerRow = std::vector<QVariant>;
using WorkerRows = std::vector<WorkerRow>;
using Counts = std::vector<qint64>;

enum class RunOutcome {
    Done,           // the run has delivered what was asked
    Failed,         // the server refused it
    ConnectionLost, // no attachment could be made, or it broke
};

struct RunEnd {
    RunOutcome outcome = RunOutcome::Done;
    // Rows: false when the run holds what was asked and more can be read with
    // FetchMore; then Finished comes again later.
    bool atEnd = true;
    // Rows: how many the run has delivered so far.
    int rows = 0;
    QString message;       // Failed, ConnectionLost: our text
    QString serverMessage; // the server's own words, when it gave any
    int sqlCode = 0;
};

// What a run's end says to the user, in German; empty when it is done. A lost
// connection says so in our words, with the server's after a colon; a refusal gives the
// server's words, in German where they are known.
QString RunEndMessage(const RunEnd& end);

// What a job (a run of several statements, see Job) works with, on the worker thread.
class WorkerRun {
public:
    virtual ~WorkerRun() = default;
    virtual Database& Db() = 0;
    // The run's transaction, started with its preset at the first use.
    virtual Transaction& Read() = 0;
    // A newer run, Cancel or the end asked the run to stop: the job returns soon.
    virtual bool Stopped() const = 0;
    virtual void Open(const std::vector<ColumnInfo>& columns) = 0;
    // Batches the row; false when the job is to stop (stopped, or the owner wants no
    // more rows and did not ask again).
    virtual bool Row(WorkerRow row) = 0;
    virtual void Count(qint64 count) = 0;
    // Several numbers in one Counted signal (a job's progress: done, total).
    virtual void CountValues(Counts values) = 0;
};

struct RowOptions {
    TransactionPreset preset = TransactionPreset::ReadOnlyCommitted;
    // Rows read before the run waits for FetchMore; 0 reads all.
    int demand = 0;
    // Each value as Statement::AsString gives it, instead of Statement::Value.
    bool asText = false;
};
struct RunOptions {
    TransactionPreset preset = TransactionPreset::ReadOnlyCommitted;
    // Slow(run) comes when the run still runs after this; zero: never.
    std::chrono::milliseconds slowAfter{0};
};

class Worker : public QObject {
    Q_OBJECT

public:
    using Job = std::function<void(WorkerRun&)>;

    // Attaches at once with the connection values of `credentialsOf` (the host's
    // user and password), which it takes as its own and may outlive. The first
    // worker made for a connection is also the one `For` finds.
    explicit Worker(const Database& credentialsOf, QObject* parent = nullptr);
    ~Worker() override;

    // Stops every run and lets the thread detach, without waiting for it: a caller
    // that closes its own connection too does so meanwhile, and the destructor then
    // waits only for what is left. No signal comes after it.
    void End();

    // The worker made for `connection` that is still alive; nullptr when none.
    static Worker* For(const Database& connection);
    // That worker, or else a new one for `connection` made into `own`.
    static Worker& ForOrOwn(const Database& connection, std::unique_ptr<Worker>& own);

    // A new lane; newestWins false queues each run behind the one before.
    int NewLane(bool newestWins = true);

    // Each of these returns the run's number, which its signals carry.
    // The rows of a SELECT: Opened, then RowsArrived in batches, then Finished.
    int Rows(int lane, const QString& sql, RowOptions options);
    // The columns of the first row of a SELECT as numbers, in one request: Counted
    // (with `columns` values), Finished.
    int Count(int lane, const SqlText& sql, RunOptions options, int columns = 1);
    // Prepares only: Prepared with the server's plan, then Finished.
    int Check(int lane, const QString& sql, RunOptions options = {});
    // A run of several statements: the job runs on the worker thread.
    int Submit(int lane, Job job, RunOptions options = {});

    // Lets a rows run read until it holds `rows` rows.
    void FetchMore(int run, int rows);
    // Drops the lane's waiting runs and stops its running one.
    void Cancel(int lane);

    // Waits up to `bound` for the threads of every worker, those left behind by a
    // destructor included, to end; true when none runs any more (the unload).
    static bool WaitForThreadsToEnd(std::chrono::milliseconds bound);

    struct Core;    // shared with the thread, which may outlive the worker
    struct Pending; // a run waiting for its turn

signals:
    void Started(int run);
    void Opened(int run, const std::vector<fb::ColumnInfo>& columns);
    void RowsArrived(int run, const fb::WorkerRows& rows);
    void Counted(int run, const fb::Counts& values);
    void Prepared(int run, const QString& plan);
    void Slow(int run);
    void Finished(int run, const fb::RunEnd& end);
    // A run stopped before its end has left the server.
    void Stopped(int run);

private:
    int submitPending(Pending&& pending, int demand);
    void runStarted(int run, std::chrono::milliseconds slowAfter);
    void runLeft(int run);
    void cancelAgain();

    std::shared_ptr<Core> core_;
    QTimer* cancelAgain_ = nullptr;
    QTimer* slow_ = nullptr;
    int slowRun_ = 0;
};

} // namespace fb

Q_DECLARE_METATYPE(fb::RunEnd)
Q_DECLARE_METATYPE(fb::WorkerRows)
Q_DECLARE_METATYPE(fb::Counts)
