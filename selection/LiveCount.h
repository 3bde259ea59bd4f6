#pragma once
// TLiveCounter: counts the rows a condition matches while the user edits it, on the
// dialog's background worker, so the caller never waits for the server.
//
// One count at a time, newest request first: a request replaces the one still
// waiting and stops the one that runs; neither gives a result. A count that runs
// longer than `boundAfter` is stopped and asked again as a bounded count
// (SELECT COUNT(*) FROM (SELECT FIRST bound+1 1 FROM ...)), which gives "> bound"
// when there are more. Counts run in read-only transactions.
//
// Results reach the handler on the worker's thread of the owner (the dialog's).
//
// The worker also learns, once per table, whether a table holds at least a given
// number of rows (a bounded count), so that a caller can ask without a server round
// trip.

#include "platform/fbclient/SqlText.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace fb {
class Worker;
struct RunEnd;
using Counts = std::vector<qint64>;
} // namespace fb

struct LiveCountResult {
    enum class Kind { Exact, AtLeast, Failed };
    quint64 request = 0;
    Kind kind = Kind::Exact;
    qint64 count = 0;  // Exact: the rows; AtLeast: the bound that was passed
    QString message;   // Failed: why, in German words
    bool connectionLost = false; // Failed: the server could not be reached; asking again may work
    // "1234", "> 10000", or "?" for a failure.
    QString Text() const;
};

class TLiveCounter : public QObject {
    Q_OBJECT

public:
    struct Options {
        std::chrono::milliseconds boundAfter{2000};
        qint64 bound = 10000;
    };
    using ResultHandler = std::function<void(const LiveCountResult&)>;

    // Counts on `worker`, which outlives the counter.
    TLiveCounter(fb::Worker& worker, Options options, ResultHandler onResult);
    // Stops the running count; the handler is not called any more.
    ~TLiveCounter() override;
    TLiveCounter(const TLiveCounter&) = delete;
    TLiveCounter& operator=(const TLiveCounter&) = delete;

    // Counts the rows of `table` that match `where` (all rows when empty); returns the
    // request's number, which its result carries.
    quint64 Request(const SqlText& table, const SqlText& where);
    // Drops the waiting request and stops the running one.
    void Cancel();

    // Learns in the worker whether `table` holds at least `rows` rows, reading no more
    // than that many; a table asked for before is not asked again.
    void LearnTableSize(const QString& table, qint64 rows);
    // What was learnt: nullopt while not known yet (a failure counts as not large).
    std::optional<bool> TableIsLarge(const QString& table) const;

private:
    void counted(int run, const fb::Counts& values);
    void slow(int run);
    void finished(int run, const fb::RunEnd& end);
    void deliver(const LiveCountResult& result);
    // Takes the result of a size run; false for any other run.
    bool sizeLearnt(int run, std::optional<qint64> count);
    // The sizes that no count took along, as runs of their own.
    void askWishesAlone();
    // ", (bounded count of the table)" for the size the count in flight takes along.
    SqlText foldedSize() const;

    fb::Worker& worker_;
    Options options_;
    ResultHandler onResult_;
    int countLane_ = 0;
    int sizeLane_ = 0;
    quint64 lastRequest_ = 0;
    // The count in flight: its request, its run, and whether it is the bounded one.
    quint64 request_ = 0;
    int run_ = 0;
    bool bounded_ = false;
    SqlText from_;
    struct SizeRun {
        QString key;
        qint64 rows = 0;
        SqlText table;
    };
    std::map<int, SizeRun> sizeRuns_;
    std::map<QString, SizeRun> wishes_; // sizes to learn, by table
    QString folded_;                    // the wish the count in flight takes along
    std::set<QString> probed_;
    std::map<QString, bool> largeTables_;
};
