#pragma once
// TLiveCounter: counts the rows a condition matches while the user edits it, on an
// attachment of its own in a worker thread, so the caller never waits for the server.
//
// One count at a time, newest request first: a request replaces the one still
// waiting and stops the one that runs (IAttachment::cancelOperation); neither gives a
// result. A count that runs longer than `boundAfter` is stopped and asked again as a
// bounded count (SELECT COUNT(*) FROM (SELECT FIRST bound+1 1 FROM ...)), which gives
// "> bound" when there are more. Counts run in read-only transactions.
//
// Results reach the handler on the worker thread; a form posts them to its own thread.
//
// The worker also learns, once per table and after the counts that wait, whether a
// table holds at least a given number of rows (a bounded count), so that a caller
// on the UI thread can ask without a server round trip.
//
// The destructor never waits for the server: a worker still attaching to a server
// that does not answer is left to end on its own, owning its attachment, and keeps
// the library loaded until the process ends.

#include "platform/fbclient/Database.h"
#include "platform/fbclient/SqlText.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

struct LiveCountResult {
    enum class Kind { Exact, AtLeast, Failed };
    quint64 request = 0;
    Kind kind = Kind::Exact;
    qint64 count = 0;  // Exact: the rows; AtLeast: the bound that was passed
    QString message;   // Failed: why, in German words
    // "1234", "> 10000", or "?" for a failure.
    QString Text() const;
};

class TLiveCounter {
public:
    struct Options {
        std::chrono::milliseconds boundAfter{2000};
        qint64 bound = 10000;
    };
    using ResultHandler = std::function<void(const LiveCountResult&)>;

    // The worker attaches with the connection values of `like` (the host's
    // credentials) at its first request.
    TLiveCounter(const fb::Database& like, Options options, ResultHandler onResult);
    // Stops the running count; waits for the worker only briefly, and never again
    // calls the handler once it returns.
    ~TLiveCounter();
    TLiveCounter(const TLiveCounter&) = delete;
    TLiveCounter& operator=(const TLiveCounter&) = delete;

    // Counts the rows of `table` that match `where` (all rows when empty); returns the
    // request's number, which its result carries.
    quint64 Request(const SqlText& table, const SqlText& where);
    // Drops the waiting request and stops the running one.
    void Cancel();
    // Requests whose count was stopped by a newer request or Cancel (for tests and
    // benchmarks: a stop is visible without timing).
    quint64 StoppedCount() const;

    // Learns in the worker whether `table` holds at least `rows` rows, reading no more
    // than that many; a table asked for before is not asked again.
    void LearnTableSize(const QString& table, qint64 rows);
    // What was learnt: nullopt while not known yet (a failure counts as not large).
    std::optional<bool> TableIsLarge(const QString& table) const;

    // Waits up to `bound` for the workers of all counters, those left behind by a
    // destructor included, to end; true when none runs any more (the unload).
    static bool WaitForWorkersToEnd(std::chrono::milliseconds bound);

private:
    struct Worker;
    std::shared_ptr<Worker> w_; // shared with its threads, which may outlive this
};
