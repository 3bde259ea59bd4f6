#include "selection/LiveCount.h"

#include "platform/fbclient/ServerMessages.h"
#include "platform/fbclient/Statement.h"
#include "platform/fbclient/Transaction.h"

#include "basis/Exceptions.h"
#include "basis/ModulePin.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

QString LiveCountResult::Text() const
{
    switch (kind) {
    case Kind::Exact: return QString::number(count);
    case Kind::AtLeast: return QStringLiteral("> ") + QString::number(count);
    case Kind::Failed: break;
    }
    return QStringLiteral("?");
}

namespace {

struct CountRequest {
    quint64 id = 0;
    SqlText table;
    SqlText where;
};

constexpr std::chrono::milliseconds CancelAgain{50};

struct SizeProbe {
    QString table;
    qint64 rows = 0;
};

// Why the running statement was stopped.
enum class StopReason { None, Newer, Slow, Ending };

// How long a closing counter waits for its worker before leaving it behind: long
// enough for a stopped count and a detach, short enough not to feel like a hang.
constexpr std::chrono::milliseconds EndWait{300};

// Worker threads alive in the process. Trivially destroyed, so that a worker left
// behind may still count itself out while the process's statics go.
std::atomic<int> aliveWorkers{0};

QString sizeKey(const QString& table) { return table.trimmed().toUpper(); }

} // namespace

struct TLiveCounter::Worker {
    Options options;
    fb::Database db;

    // The handler is called and dropped under its own lock, so that a counter that
    // has returned from its destructor is never called back.
    std::mutex handlerMutex;
    ResultHandler onResult;

    mutable std::mutex mutex;
    std::condition_variable wake;          // a request, or the end
    std::condition_variable watchdogWake;  // a count started or ended
    std::optional<CountRequest> pending;
    quint64 lastId = 0;
    quint64 stopped = 0;
    bool ending = false;
    bool ended = false;                 // Run has returned
    std::condition_variable endedWake;
    std::deque<SizeProbe> probes;       // tables to learn the size of, after the counts
    std::set<QString> probed;           // asked for once per counter
    std::map<QString, bool> largeTables; // what was learnt
    // The statement in flight: its request, whether it may still turn slow, and when.
    quint64 runningId = 0;
    bool running = false;
    bool exactPhase = false;
    std::chrono::steady_clock::time_point deadline;
    StopReason stopReason = StopReason::None;

    std::thread thread;
    std::thread watchdog;

    void Run();
    void Watch();
    std::optional<LiveCountResult> Count(const CountRequest& request);
    void LearnSize(const SizeProbe& probe);
    // Runs the count statement; false when it was stopped. A count for a request
    // (`id`) is also out of date when a newer one came; a size probe (none) is not.
    bool RunCount(const SqlText& sql, std::optional<quint64> id, bool exact, qint64& count);
    // Under the lock: stop what runs, for that reason.
    void StopRunning(StopReason reason);
};

TLiveCounter::TLiveCounter(const fb::Database& like, Options options, ResultHandler onResult)
    : w_(std::make_unique<Worker>())
{
    w_->options = options;
    w_->onResult = std::move(onResult);
    w_->db.CopyConnectionValues(like);
    // Each thread owns the worker with the counter, and the last one frees it.
    aliveWorkers += 2;
    w_->thread = std::thread([w = w_]() mutable {
        w->Run();
        w.reset();
        --aliveWorkers;
    });
    w_->watchdog = std::thread([w = w_]() mutable {
        w->Watch();
        w.reset();
        --aliveWorkers;
    });
}

TLiveCounter::~TLiveCounter()
{
    {
        const std::lock_guard<std::mutex> lock(w_->handlerMutex);
        w_->onResult = nullptr; // what it holds goes with its owner, now
    }
    bool ended = false;
    {
        std::unique_lock<std::mutex> lock(w_->mutex);
        w_->ending = true;
        w_->pending.reset();
        w_->probes.clear();
        w_->StopRunning(StopReason::Ending);
        w_->wake.notify_all();
        w_->watchdogWake.notify_all();
        ended = w_->endedWake.wait_for(lock, EndWait, [this] { return w_->ended; });
    }
    if (ended) {
        w_->thread.join();
        w_->watchdog.join();
        return;
    }
    // An attach cannot be stopped: the worker ends when the server answers or the
    // connect times out, and its code must still be there then.
    KeepThisModuleLoaded();
    w_->thread.detach();
    w_->watchdog.detach();
}

bool TLiveCounter::WaitForWorkersToEnd(std::chrono::milliseconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (aliveWorkers.load() > 0) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

quint64 TLiveCounter::Request(const SqlText& table, const SqlText& where)
{
    quint64 id = 0;
    {
        const std::lock_guard<std::mutex> lock(w_->mutex);
        id = ++w_->lastId;
        w_->pending = CountRequest{id, table, where};
        w_->StopRunning(StopReason::Newer);
    }
    w_->wake.notify_all();
    return id;
}

void TLiveCounter::Cancel()
{
    const std::lock_guard<std::mutex> lock(w_->mutex);
    ++w_->lastId; // whatever still finishes is out of date
    w_->pending.reset();
    w_->StopRunning(StopReason::Newer);
}

quint64 TLiveCounter::StoppedCount() const
{
    const std::lock_guard<std::mutex> lock(w_->mutex);
    return w_->stopped;
}

void TLiveCounter::LearnTableSize(const QString& table, qint64 rows)
{
    {
        const std::lock_guard<std::mutex> lock(w_->mutex);
        if (!w_->probed.insert(sizeKey(table)).second)
            return;
        w_->probes.push_back(SizeProbe{table, rows});
    }
    w_->wake.notify_all();
}

std::optional<bool> TLiveCounter::TableIsLarge(const QString& table) const
{
    const std::lock_guard<std::mutex> lock(w_->mutex);
    const auto found = w_->largeTables.find(sizeKey(table));
    if (found == w_->largeTables.end())
        return std::nullopt;
    return found->second;
}

void TLiveCounter::Worker::StopRunning(StopReason reason)
{
    if (!running || stopReason != StopReason::None)
        return;
    stopReason = reason;
    // The attachment's own lock keeps this safe while the worker connects or detaches.
    db.CancelOperation();
}

void TLiveCounter::Worker::Run()
{
    for (;;) {
        CountRequest request;
        std::optional<SizeProbe> probe;
        {
            std::unique_lock<std::mutex> lock(mutex);
            wake.wait(lock, [this] { return ending || pending.has_value() || !probes.empty(); });
            if (ending)
                break;
            if (pending) {
                request = std::move(*pending);
                pending.reset();
            } else {
                probe = std::move(probes.front());
                probes.pop_front();
            }
        }
        if (probe) {
            LearnSize(*probe);
            continue;
        }
        std::optional<LiveCountResult> result = Count(request);
        if (!result)
            continue;
        {
            const std::lock_guard<std::mutex> lock(mutex);
            if (ending || request.id != lastId)
                continue; // an edit came after it: its count is of no use
        }
        const std::lock_guard<std::mutex> lock(handlerMutex);
        if (onResult)
            onResult(*result);
    }
    try {
        db.Disconnect();
    } catch (const Exception&) {
        // The attachment is released whatever the server answered.
    }
    const std::lock_guard<std::mutex> lock(mutex);
    ended = true;
    endedWake.notify_all();
}

void TLiveCounter::Worker::LearnSize(const SizeProbe& probe)
{
    bool large = false;
    try {
        db.Connect();
        const SqlText bounded = SqlText::Keyword("SELECT COUNT(*) FROM (SELECT FIRST ") + SqlText::Number(probe.rows)
                                + SqlText::Keyword(" 1 AS N FROM ") + SqlText::TableName(probe.table)
                                + SqlText::Keyword(")");
        qint64 rows = 0;
        if (!RunCount(bounded, std::nullopt, false, rows)) {
            // A count came first; the size is learnt after it.
            const std::lock_guard<std::mutex> lock(mutex);
            if (!ending)
                probes.push_back(probe);
            return;
        }
        large = rows >= probe.rows;
    } catch (const Exception&) {
        // A table the server cannot read is not noted as large.
    }
    const std::lock_guard<std::mutex> lock(mutex);
    largeTables[sizeKey(probe.table)] = large;
}

void TLiveCounter::Worker::Watch()
{
    std::unique_lock<std::mutex> lock(mutex);
    while (!ending || running) {
        if (running && stopReason != StopReason::None) {
            // The server drops a cancel that comes between two calls of the worker:
            // it is sent again until the stopped statement has ended.
            if (watchdogWake.wait_for(lock, CancelAgain) == std::cv_status::timeout && running
                && stopReason != StopReason::None)
                db.CancelOperation();
        } else if (ending) {
            break;
        } else if (running && exactPhase && stopReason == StopReason::None) {
            if (watchdogWake.wait_until(lock, deadline) == std::cv_status::timeout && running && exactPhase
                && std::chrono::steady_clock::now() >= deadline)
                StopRunning(StopReason::Slow);
        } else {
            watchdogWake.wait(lock);
        }
    }
}

std::optional<LiveCountResult> TLiveCounter::Worker::Count(const CountRequest& request)
{
    LiveCountResult result;
    result.request = request.id;
    const SqlText from = SqlText::Keyword(" FROM ") + request.table
                         + (request.where.isEmpty() ? SqlText() : SqlText::Keyword(" WHERE ") + request.where);
    try {
        db.Connect();
        qint64 count = 0;
        if (RunCount(SqlText::Keyword("SELECT COUNT(*)") + from, request.id, true, count)) {
            result.count = count;
            return result;
        }
        {
            const std::lock_guard<std::mutex> lock(mutex);
            if (stopReason != StopReason::Slow) {
                ++stopped;
                return std::nullopt;
            }
        }
        const SqlText bounded = SqlText::Keyword("SELECT COUNT(*) FROM (SELECT FIRST ") + SqlText::Number(options.bound + 1)
                                + SqlText::Keyword(" 1 AS N") + from + SqlText::Keyword(")");
        if (!RunCount(bounded, request.id, false, count)) {
            const std::lock_guard<std::mutex> lock(mutex);
            ++stopped;
            return std::nullopt;
        }
        result.kind = count > options.bound ? LiveCountResult::Kind::AtLeast : LiveCountResult::Kind::Exact;
        result.count = count > options.bound ? options.bound : count;
    } catch (const Exception& e) {
        result.kind = LiveCountResult::Kind::Failed;
        const auto* database = dynamic_cast<const EDatabaseError*>(&e);
        result.message = database && !database->serverMessage().isEmpty()
                             ? GermanServerMessage(database->serverMessage())
                             : e.message();
    }
    return result;
}

bool TLiveCounter::Worker::RunCount(const SqlText& sql, std::optional<quint64> id, bool exact, qint64& count)
{
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (ending || (id && *id != lastId))
            return false; // out of date before it began
        running = true;
        runningId = id.value_or(0);
        exactPhase = exact;
        stopReason = StopReason::None;
        deadline = std::chrono::steady_clock::now() + options.boundAfter;
    }
    watchdogWake.notify_all();

    bool finished = false;
    std::optional<Exception> failure;
    {
        fb::Transaction transaction(&db, {QStringLiteral("read_committed"), QStringLiteral("rec_version"),
                                          QStringLiteral("nowait")});
        fb::Statement statement(&db, &transaction);
        try {
            transaction.StartTransaction();
            statement.SetSQL(sql.str());
            statement.ExecQuery();
            if (statement.Next())
                count = statement.AsInteger(0);
            finished = true;
        } catch (const EDatabaseError& e) {
            failure = e;
        }
        // The statement and the transaction end here, before the next count begins.
    }

    const std::lock_guard<std::mutex> lock(mutex);
    const bool wasStopped = stopReason != StopReason::None;
    running = false;
    exactPhase = false;
    watchdogWake.notify_all();
    if (wasStopped) {
        // The stop may have come after the statement's last call: it would stop the next.
        db.DiscardPendingCancel();
        return false;
    }
    if (!finished && failure)
        throw EDatabaseError(failure->message(), failure->id(), failure->detail());
    return true;
}
