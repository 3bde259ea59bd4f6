#include "platform/fbclient/Worker.h"

#include "platform/fbclient/FbTexts.h"
#include "platform/fbclient/ServerMessages.h"

#include "basis/ModulePin.h"

#include <QElapsedTimer>
#include <QTimer>

#include <ibase.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace fb {

namespace {

// The first batch is about one screen, so that it shows at once; later ones go out
// when full or old, so that a long list neither waits nor floods the event queue.
constexpr int kFirstBatchRows = 32;
constexpr int kBatchRows = 256;
constexpr qint64 kBatchMilliseconds = 15;
constexpr int kCancelAgainMilliseconds = 50;
// How long a closing worker waits for its thread before leaving it behind: long
// enough for a stopped statement and a detach, short enough not to feel like a hang.
constexpr std::chrono::milliseconds kEndWait{300};
// How long a worker whose connection was closed on this side may still take to end.
constexpr std::chrono::milliseconds kAfterAbortWait{1000};

// Worker threads alive in the process. Trivially destroyed, so that a thread left
// behind may still count itself out while the process's statics go.
std::atomic<int> aliveThreads{0};

struct Registered {
    const Database* connection;
    Worker* worker;
};

std::mutex& registryMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::vector<Registered>& registry()
{
    static std::vector<Registered> workers;
    return workers;
}


enum class RunKind { Rows, Count, Check, Job };

// A rows run that holds what its owner asked for: its cursor stays open, and other
// runs go first, until the owner asks for more.
struct Cursor {
    int run = 0;
    int lane = 0;
    bool asText = false;
    int held = 0;
    bool firstSent = false;
    std::unique_ptr<Transaction> ownTransaction; // for a preset other than the connection's
    Transaction* transaction = nullptr;
    std::unique_ptr<Statement> statement;
    WorkerRows batch;
    QElapsedTimer sinceSent;
};

} // namespace

struct Worker::Pending {
    int run = 0;
    int lane = 0;
    RunKind kind = RunKind::Job;
    QString sql;
    Worker::Job job;
    RunOptions options;
    bool asText = false;
    int columns = 1; // of a count
};

struct Worker::Core {
    Database db;

    mutable std::mutex mutex;
    int posts = 0; // signals queued to the owner so far
    std::condition_variable wake; // a run, more demand, a stop, the end
    std::deque<Pending> queue;
    struct Lane {
        bool newestWins = true;
        int floor = 0; // the lane's runs up to this number are stopped
    };
    std::map<int, Lane> lanes;
    std::map<int, int> demand; // rows runs: the rows asked for so far; 0 all
    int lastRun = 0;
    int lastLane = 0;
    int running = 0; // the run on the server now, 0 between runs
    int runningLane = 0;
    bool cancelSent = false;
    bool ending = false;
    bool ended = false;
    std::condition_variable endedWake;
    Worker* owner = nullptr; // nullptr once the worker is gone

    // Touched by the worker thread only.
    std::map<int, Cursor> parked;

    bool stoppedLocked(int run, int lane) const
    {
        if (ending)
            return true;
        const auto found = lanes.find(lane);
        return found != lanes.end() && run <= found->second.floor;
    }
    bool stopped(int run, int lane) const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return stoppedLocked(run, lane);
    }
    // Under the lock: stops the statement on the server when its run is stopped now.
    // True when a cancel went out.
    bool cancelRunningLocked()
    {
        if (running == 0 || !stoppedLocked(running, runningLane))
            return false;
        cancelSent = true;
        db.CancelOperation();
        return true;
    }

    // Queues f to the owner's thread, where it runs unless the run is stopped by then.
    template <class F>
    void post(int run, int lane, F f)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        ++posts;
        if (!owner)
            return;
        Worker* worker = owner;
        QMetaObject::invokeMethod(
            worker,
            [worker, run, lane, f = std::move(f)]() {
                if (!worker->core_->stopped(run, lane))
                    f(*worker);
            },
            Qt::QueuedConnection);
    }
    void postStopped(int run)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (owner)
            QMetaObject::invokeMethod(owner, [worker = owner, run] { emit worker->Stopped(run); }, Qt::QueuedConnection);
    }
    // The run has left the server, for now or for good.
    void postLeft(int run)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (owner)
            QMetaObject::invokeMethod(owner, [worker = owner, run] { worker->runLeft(run); }, Qt::QueuedConnection);
    }
    void postEnd(int run, int lane, RunEnd end)
    {
        post(run, lane, [run, end = std::move(end)](Worker& w) { emit w.Finished(run, end); });
    }

    void loop();
    bool nextWork(Pending& next, int& resumed);
    void execute(Pending& run);
    void runOnce(Pending& run);
    void resume(int run);
    bool attached(int run, int lane);
    void failed(int run, int lane, const Exception& e);
    // Fetches until the end, the demand or a stop; parks a cursor that has more.
    void fetchRows(Cursor cursor);
    void sendBatch(Cursor& cursor, bool force);
    int demandOf(int run) const;
};

namespace {

class RunContext : public WorkerRun {
public:
    RunContext(Worker::Core& core, const Worker::Pending& pending) : core_(core), pending_(pending) {}
    Database& Db() override { return core_.db; }
    Transaction& Read() override
    {
        if (pending_.options.preset == TransactionPreset::ReadOnlyCommitted)
            return core_.db.ReadTransaction();
        if (!transaction_) {
            transaction_ = std::make_unique<Transaction>(&core_.db, pending_.options.preset);
            transaction_->StartTransaction();
        }
        return *transaction_;
    }
    bool Stopped() const override { return core_.stopped(pending_.run, pending_.lane); }
    void Open(const std::vector<ColumnInfo>& columns) override
    {
        const int run = pending_.run;
        core_.post(run, pending_.lane, [run, columns](Worker& w) { emit w.Opened(run, columns); });
    }
    bool Row(WorkerRow row) override
    {
        batch_.push_back(std::move(row));
        const int limit = firstSent_ ? kBatchRows : kFirstBatchRows;
        if (int(batch_.size()) >= limit || sinceSent_.elapsed() >= kBatchMilliseconds)
            flush();
        return !Stopped();
    }
    void Count(qint64 count) override
    {
        counted({count});
    }
    void CountValues(Counts values) override { counted(std::move(values)); }
    void counted(Counts values)
    {
        const int run = pending_.run;
        core_.post(run, pending_.lane, [run, values = std::move(values)](Worker& w) { emit w.Counted(run, values); });
    }
    void flush()
    {
        if (batch_.empty())
            return;
        const int run = pending_.run;
        core_.post(run, pending_.lane, [run, rows = std::move(batch_)](Worker& w) { emit w.RowsArrived(run, rows); });
        batch_.clear();
        firstSent_ = true;
        sinceSent_.restart();
    }
    void end()
    {
        flush();
        if (transaction_ && transaction_->Active())
            transaction_->Rollback();
    }

private:
    Worker::Core& core_;
    const Worker::Pending& pending_;
    std::unique_ptr<Transaction> transaction_;
    WorkerRows batch_;
    bool firstSent_ = false;
    QElapsedTimer sinceSent_ = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
};

WorkerRow rowOf(const Statement& statement, bool asText)
{
    const int columns = statement.ColumnCount();
    WorkerRow row;
    row.reserve(std::size_t(columns));
    for (int c = 0; c < columns; ++c)
        row.push_back(asText ? QVariant(statement.AsString(c)) : statement.Value(c));
    return row;
}

} // namespace

void Worker::Core::loop()
{
    try {
        db.Connect();
    } catch (const Exception&) {
        // The first run tries again and says why it cannot.
    }
    for (;;) {
        Pending next;
        int resumed = 0;
        if (!nextWork(next, resumed))
            break;
        const int run = resumed ? resumed : next.run;
        if (resumed)
            resume(resumed);
        else
            execute(next);
        bool discard = false;
        int stoppedRun = 0;
        {
            const std::lock_guard<std::mutex> lock(mutex);
            if (running && stoppedLocked(running, runningLane))
                stoppedRun = running;
            discard = cancelSent;
            cancelSent = false;
            running = 0;
            runningLane = 0;
        }
        // A cancel that landed after the statement's last call would stop the next one.
        if (discard)
            db.DiscardPendingCancel();
        if (stoppedRun)
            postStopped(stoppedRun);
        postLeft(run);
    }
    parked.clear();
    try {
        db.Disconnect();
    } catch (const Exception&) {
        // The attachment is released whatever the server answered.
    }
    const std::lock_guard<std::mutex> lock(mutex);
    ended = true;
    endedWake.notify_all();
}

// Closes the parked cursors whose runs were stopped, then picks a parked cursor that
// is asked for more, or else the oldest waiting run. False at the end.
bool Worker::Core::nextWork(Pending& next, int& resumed)
{
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        if (ending)
            return false;
        for (auto it = parked.begin(); it != parked.end();) {
            if (stoppedLocked(it->second.run, it->second.lane)) {
                demand.erase(it->first);
                it = parked.erase(it);
            } else {
                ++it;
            }
        }
        for (const auto& [run, cursor] : parked) {
            const auto wanted = demand.find(run);
            if (wanted != demand.end() && (wanted->second == 0 || wanted->second > cursor.held)) {
                resumed = run;
                running = run;
                runningLane = cursor.lane;
                return true;
            }
        }
        while (!queue.empty()) {
            next = std::move(queue.front());
            queue.pop_front();
            if (stoppedLocked(next.run, next.lane)) {
                demand.erase(next.run);
                continue;
            }
            running = next.run;
            runningLane = next.lane;
            return true;
        }
        wake.wait(lock);
    }
}

int Worker::Core::demandOf(int run) const
{
    const std::lock_guard<std::mutex> lock(mutex);
    const auto found = demand.find(run);
    return found == demand.end() ? 0 : found->second;
}

bool Worker::Core::attached(int run, int lane)
{
    if (db.Connected())
        return true;
    try {
        db.Connect();
        return true;
    } catch (const Exception& e) {
        RunEnd end;
        end.outcome = RunOutcome::ConnectionLost;
        end.message = e.message();
        if (const auto* database = dynamic_cast<const EDatabaseError*>(&e)) {
            end.serverMessage = database->serverMessage();
            end.sqlCode = database->sqlCode();
        }
        postEnd(run, lane, std::move(end));
        return false;
    }
}

void Worker::Core::failed(int run, int lane, const Exception& e)
{
    if (stopped(run, lane))
        return; // the failure is the stop itself
    RunEnd end;
    end.outcome = RunOutcome::Failed;
    end.message = e.message();
    if (const auto* database = dynamic_cast<const EDatabaseError*>(&e)) {
        end.serverMessage = database->serverMessage();
        end.sqlCode = database->sqlCode();
        if (IsConnectionLost(*database)) {
            end.outcome = RunOutcome::ConnectionLost;
            // The next run attaches again; the parked cursors went with the attachment.
            parked.clear();
            try {
                db.Disconnect();
            } catch (const Exception&) {
            }
        }
    }
    postEnd(run, lane, std::move(end));
}

void Worker::Core::execute(Pending& pending)
{
    const int run = pending.run;
    const int lane = pending.lane;
    if (!attached(run, lane))
        return;
    post(run, lane, [run, slowAfter = pending.options.slowAfter](Worker& w) { w.runStarted(run, slowAfter); });
    const auto postsSoFar = [this] {
        const std::lock_guard<std::mutex> lock(mutex);
        return posts;
    };
    // A connection found lost before the run has said anything (the server restarted
    // while the worker waited) is attached again once, and the run starts afresh:
    // every run only reads.
    for (int attempt = 0;; ++attempt) {
        const int before = postsSoFar();
        try {
            runOnce(pending);
            return;
        } catch (const Exception& e) {
            if (attempt > 0 || !IsConnectionLost(e) || postsSoFar() != before || stopped(run, lane)) {
                failed(run, lane, e);
                return;
            }
        }
        parked.clear(); // their cursors went with the attachment
        try {
            db.Disconnect();
        } catch (const Exception&) {
        }
        if (!attached(run, lane))
            return;
    }
}

void Worker::Core::runOnce(Pending& pending)
{
    const int run = pending.run;
    const int lane = pending.lane;
    if (pending.kind == RunKind::Rows) {
        Cursor cursor;
        cursor.run = run;
        cursor.lane = lane;
        cursor.asText = pending.asText;
        if (pending.options.preset == TransactionPreset::ReadOnlyCommitted) {
            cursor.transaction = &db.ReadTransaction();
        } else {
            cursor.ownTransaction = std::make_unique<Transaction>(&db, pending.options.preset);
            cursor.ownTransaction->StartTransaction();
            cursor.transaction = cursor.ownTransaction.get();
        }
        cursor.statement = std::make_unique<Statement>(&db, cursor.transaction);
        Statement& statement = *cursor.statement;
        statement.SetSQL(pending.sql);
        statement.Prepare();
        if (statement.Kind() != StatementKind::Select || statement.ColumnCount() == 0)
            throw OwnError(texts::NotASelect);
        post(run, lane, [run, columns = statement.Columns()](Worker& w) { emit w.Opened(run, columns); });
        statement.ExecQuery();
        cursor.sinceSent.start();
        fetchRows(std::move(cursor));
        return;
    }
    RunContext context(*this, pending);
    if (pending.kind == RunKind::Job) {
        pending.job(context);
    } else if (pending.kind == RunKind::Count) {
        // One request: no prepare of its own, so the text is checked for a SELECT.
        if (SqlStatementKind(pending.sql) != StatementKind::Select)
            throw OwnError(texts::NotASelect);
        context.counted(ExecuteCounts(db, context.Read(), pending.sql, pending.columns));
    } else {
        Statement statement(&db, &context.Read());
        statement.SetSQL(pending.sql);
        statement.Prepare();
        if (statement.Kind() != StatementKind::Select || statement.ColumnCount() == 0)
            throw OwnError(texts::NotASelect);
        post(run, lane, [run, plan = statement.Plan()](Worker& w) { emit w.Prepared(run, plan); });
    }
    context.end();
    if (!context.Stopped())
        postEnd(run, lane, RunEnd{});
}

void Worker::Core::resume(int run)
{
    auto found = parked.find(run);
    if (found == parked.end())
        return;
    Cursor cursor = std::move(found->second);
    parked.erase(found);
    const int lane = cursor.lane;
    try {
        fetchRows(std::move(cursor));
    } catch (const Exception& e) {
        failed(run, lane, e);
    }
}

void Worker::Core::sendBatch(Cursor& cursor, bool force)
{
    if (cursor.batch.empty())
        return;
    const int limit = cursor.firstSent ? kBatchRows : kFirstBatchRows;
    if (!force && int(cursor.batch.size()) < limit && cursor.sinceSent.elapsed() < kBatchMilliseconds)
        return;
    const int run = cursor.run;
    post(run, cursor.lane, [run, rows = std::move(cursor.batch)](Worker& w) { emit w.RowsArrived(run, rows); });
    cursor.batch.clear();
    cursor.firstSent = true;
    cursor.sinceSent.restart();
}

void Worker::Core::fetchRows(Cursor cursor)
{
    const int run = cursor.run;
    const int lane = cursor.lane;
    for (;;) {
        const int wanted = demandOf(run);
        if (stopped(run, lane))
            return;
        if (wanted != 0 && cursor.held >= wanted) {
            sendBatch(cursor, true);
            RunEnd paused;
            paused.atEnd = false;
            paused.rows = cursor.held;
            postEnd(run, lane, paused);
            parked.emplace(run, std::move(cursor));
            return;
        }
        if (!cursor.statement->Next())
            break;
        cursor.batch.push_back(rowOf(*cursor.statement, cursor.asText));
        ++cursor.held;
        sendBatch(cursor, false);
    }
    sendBatch(cursor, true);
    cursor.statement->Close();
    if (cursor.ownTransaction)
        cursor.ownTransaction->Rollback();
    {
        const std::lock_guard<std::mutex> lock(mutex);
        demand.erase(run);
    }
    RunEnd end;
    end.rows = cursor.held;
    postEnd(run, lane, end);
}

Worker::Worker(const Database& credentialsOf, QObject* parent)
    : QObject(parent), core_(std::make_shared<Core>()), cancelAgain_(new QTimer(this)), slow_(new QTimer(this))
{
    qRegisterMetaType<RunEnd>();
    qRegisterMetaType<WorkerRows>();
    qRegisterMetaType<Counts>();
    qRegisterMetaType<std::vector<ColumnInfo>>();
    core_->db.CopyConnectionValues(credentialsOf);
    core_->owner = this;
    {
        const std::lock_guard<std::mutex> lock(registryMutex());
        bool known = false;
        for (const Registered& r : registry())
            known = known || r.connection == &credentialsOf;
        if (!known)
            registry().push_back({&credentialsOf, this});
    }
    cancelAgain_->setInterval(kCancelAgainMilliseconds);
    connect(cancelAgain_, &QTimer::timeout, this, &Worker::cancelAgain);
    slow_->setSingleShot(true);
    connect(slow_, &QTimer::timeout, this, [this] {
        {
            const std::lock_guard<std::mutex> lock(core_->mutex);
            if (core_->running != slowRun_ || core_->stoppedLocked(slowRun_, core_->runningLane))
                return;
        }
        emit Slow(slowRun_);
    });
    ++aliveThreads;
    std::thread([core = core_]() mutable {
        core->loop();
        core.reset();
        --aliveThreads;
    }).detach();
}

void Worker::End()
{
    {
        const std::lock_guard<std::mutex> lock(registryMutex());
        std::erase_if(registry(), [this](const Registered& r) { return r.worker == this; });
    }
    const std::lock_guard<std::mutex> lock(core_->mutex);
    core_->owner = nullptr;
    core_->ending = true;
    core_->queue.clear();
    core_->cancelRunningLocked();
    core_->wake.notify_all();
}

Worker::~Worker()
{
    End();
    std::unique_lock<std::mutex> lock(core_->mutex);
    // The server drops a cancel that comes between two calls: sent again until the
    // statement has ended, or the wait is over.
    const auto deadline = std::chrono::steady_clock::now() + kEndWait;
    while (!core_->ended && std::chrono::steady_clock::now() < deadline) {
        core_->cancelRunningLocked();
        core_->endedWake.wait_for(lock, std::chrono::milliseconds(kCancelAgainMilliseconds));
    }
    if (!core_->ended) {
        // A server that does not answer takes no cancel: the connection is closed on
        // this side, which ends the statement that waits for it.
        core_->db.AbortConnection();
        core_->endedWake.wait_for(lock, kAfterAbortWait, [this] { return core_->ended; });
    }
    if (!core_->ended)
        KeepThisModuleLoaded(); // an attach cannot be stopped: its code must stay
}

Worker* Worker::For(const Database& connection)
{
    const std::lock_guard<std::mutex> lock(registryMutex());
    for (const Registered& r : registry())
        if (r.connection == &connection)
            return r.worker;
    return nullptr;
}

Worker& Worker::ForOrOwn(const Database& connection, std::unique_ptr<Worker>& own)
{
    if (Worker* shared = For(connection))
        return *shared;
    own = std::make_unique<Worker>(connection);
    return *own;
}

bool Worker::WaitForThreadsToEnd(std::chrono::milliseconds bound)
{
    return WaitUntilNoneAlive(aliveThreads, bound);
}

int Worker::NewLane(bool newestWins)
{
    const std::lock_guard<std::mutex> lock(core_->mutex);
    const int lane = ++core_->lastLane;
    core_->lanes[lane].newestWins = newestWins;
    return lane;
}

int Worker::submitPending(Pending&& pending, int demand)
{
    bool cancelled = false;
    int run = 0;
    {
        const std::lock_guard<std::mutex> lock(core_->mutex);
        run = ++core_->lastRun;
        pending.run = run;
        Core::Lane& lane = core_->lanes[pending.lane];
        if (lane.newestWins)
            lane.floor = run - 1;
        if (pending.kind == RunKind::Rows)
            core_->demand[run] = demand;
        core_->queue.push_back(std::move(pending));
        cancelled = core_->cancelRunningLocked();
    }
    core_->wake.notify_all();
    if (cancelled && !cancelAgain_->isActive())
        cancelAgain_->start();
    return run;
}

int Worker::Rows(int lane, const QString& sql, RowOptions options)
{
    Pending pending;
    pending.lane = lane;
    pending.kind = RunKind::Rows;
    pending.sql = sql;
    pending.options.preset = options.preset;
    pending.asText = options.asText;
    return submitPending(std::move(pending), std::max(0, options.demand));
}

int Worker::Count(int lane, const SqlText& sql, RunOptions options, int columns)
{
    Pending pending;
    pending.columns = std::max(1, columns);
    pending.lane = lane;
    pending.kind = RunKind::Count;
    pending.sql = sql.str();
    pending.options = options;
    return submitPending(std::move(pending), 0);
}

int Worker::Check(int lane, const QString& sql, RunOptions options)
{
    Pending pending;
    pending.lane = lane;
    pending.kind = RunKind::Check;
    pending.sql = sql;
    pending.options = options;
    return submitPending(std::move(pending), 0);
}

int Worker::Submit(int lane, Job job, RunOptions options)
{
    Pending pending;
    pending.lane = lane;
    pending.job = std::move(job);
    pending.options = options;
    return submitPending(std::move(pending), 0);
}

void Worker::FetchMore(int run, int rows)
{
    {
        const std::lock_guard<std::mutex> lock(core_->mutex);
        const auto found = core_->demand.find(run);
        if (found == core_->demand.end() || found->second == 0 || rows <= found->second)
            return;
        found->second = rows;
    }
    core_->wake.notify_all();
}

void Worker::Cancel(int lane)
{
    bool cancelled = false;
    {
        const std::lock_guard<std::mutex> lock(core_->mutex);
        core_->lanes[lane].floor = core_->lastRun;
        cancelled = core_->cancelRunningLocked();
    }
    core_->wake.notify_all();
    if (cancelled && !cancelAgain_->isActive())
        cancelAgain_->start();
}

void Worker::cancelAgain()
{
    const std::lock_guard<std::mutex> lock(core_->mutex);
    if (!core_->cancelRunningLocked())
        cancelAgain_->stop();
}

void Worker::runLeft(int run)
{
    if (run == slowRun_)
        slow_->stop();
}

void Worker::runStarted(int run, std::chrono::milliseconds slowAfter)
{
    emit Started(run);
    if (slowAfter.count() <= 0)
        return;
    slowRun_ = run;
    slow_->start(slowAfter);
}

QString RunEndMessage(const RunEnd& end)
{
    if (end.outcome == RunOutcome::Done)
        return {};
    if (end.outcome == RunOutcome::Failed)
        return end.serverMessage.isEmpty() ? end.message : GermanServerMessage(end.serverMessage);
    const QString server = GermanServerMessage(end.serverMessage.isEmpty() ? end.message : end.serverMessage);
    const QString lost = TextOf(texts::ConnectionLost);
    return server.isEmpty() || server == lost ? lost : lost + QStringLiteral(": ") + server;
}

} // namespace fb
