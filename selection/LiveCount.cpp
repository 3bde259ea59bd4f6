/*
 * Turns condition edits into row counts on a background worker and hands each result to one
 * handler. Request starts a run on the count lane, and the worker's signals come back to counted,
 * slow and finished, which ignore a run whose number is neither the current one nor a noted size
 * run. A run reported slow is replaced by one that stops after a fixed number of rows. Table sizes
 * wait as wishes until a count carries them in a second column or askWishesAlone starts them on
 * the size lane.
 */
#include "selection/LiveCount.h"

#include "platform/fbclient/ServerMessages.h"
#include "platform/fbclient/Worker.h"

#include "basis/Exceptions.h"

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

QString sizeKey(const QString& table) { return table.trimmed().toUpper(); }

// SELECT COUNT(*) FROM (SELECT FIRST n 1 AS N <from>): stops reading after n rows.
SqlText boundedCount(qint64 rows, const SqlText& from)
{
    return SqlText::Keyword("SELECT COUNT(*) FROM (SELECT FIRST ") + SqlText::Number(rows) + SqlText::Keyword(" 1 AS N")
           + from + SqlText::Keyword(")");
}

} // namespace

TLiveCounter::TLiveCounter(fb::Worker& worker, Options options, ResultHandler onResult)
    : worker_(worker), options_(options), onResult_(std::move(onResult))
{
    countLane_ = worker_.NewLane();
    sizeLane_ = worker_.NewLane(false);
    connect(&worker_, &fb::Worker::Counted, this, &TLiveCounter::counted);
    connect(&worker_, &fb::Worker::Slow, this, &TLiveCounter::slow);
    connect(&worker_, &fb::Worker::Finished, this, &TLiveCounter::finished);
}

// The handler is emptied first, so nothing the two cancels set off can still reach the owner.
TLiveCounter::~TLiveCounter()
{
    onResult_ = nullptr;
    worker_.Cancel(countLane_);
    worker_.Cancel(sizeLane_);
}

// Overwriting run_ is what silences the earlier request: its late signals no longer match. The
// wish stays in wishes_ until its number arrives, so a replaced or slow run does not lose it.
quint64 TLiveCounter::Request(const SqlText& table, const SqlText& where)
{
    request_ = ++lastRequest_;
    from_ = SqlText::Keyword(" FROM ") + table + (where.isEmpty() ? SqlText() : SqlText::Keyword(" WHERE ") + where);
    bounded_ = false;
    // A size still to learn of the same table rides along: one request for both.
    const auto wish = wishes_.find(sizeKey(table.str()));
    folded_ = wish != wishes_.end() ? wish->first : QString();
    fb::RunOptions options;
    options.slowAfter = options_.boundAfter;
    run_ = worker_.Count(countLane_, SqlText::Keyword("SELECT COUNT(*)") + foldedSize() + from_, options,
                         folded_.isEmpty() ? 1 : 2);
    return request_;
}

SqlText TLiveCounter::foldedSize() const
{
    if (folded_.isEmpty())
        return {};
    const SizeRun& wish = wishes_.at(folded_);
    return SqlText::Keyword(", (") + boundedCount(wish.rows, SqlText::Keyword(" FROM ") + wish.table)
           + SqlText::Keyword(")");
}

// Clearing run_ makes late signals of the dropped run miss. folded_ must be empty before
// askWishesAlone, which would otherwise skip the size that the dropped count was carrying.
void TLiveCounter::Cancel()
{
    ++lastRequest_;
    request_ = 0;
    run_ = 0;
    folded_.clear();
    worker_.Cancel(countLane_);
    askWishesAlone();
}

void TLiveCounter::slow(int run)
{
    if (run != run_ || bounded_)
        return;
    // The newer run stops the exact count on the server.
    bounded_ = true;
    // Reads one row beyond the bound to tell "exactly the bound" from "more". The size column is
    // asked again because the stopped run never delivered it, and the options stay empty since a
    // bounded run is not bounded twice.
    run_ = worker_.Count(countLane_,
                         SqlText::Keyword("SELECT COUNT(*)") + foldedSize() + SqlText::Keyword(" FROM (SELECT FIRST ")
                             + SqlText::Number(options_.bound + 1) + SqlText::Keyword(" 1 AS N") + from_
                             + SqlText::Keyword(")"),
                         {}, folded_.isEmpty() ? 1 : 2);
}

bool TLiveCounter::sizeLearnt(int run, std::optional<qint64> count)
{
    const auto size = sizeRuns_.find(run);
    if (size == sizeRuns_.end())
        return false;
    // A table the server cannot read is not noted as large.
    largeTables_[size->second.key] = count && *count >= size->second.rows;
    sizeRuns_.erase(size);
    return true;
}

// Size runs are sorted out first, since they have numbers of their own and give no result to the
// handler.
void TLiveCounter::counted(int run, const fb::Counts& values)
{
    const qint64 count = values.at(0);
    if (sizeLearnt(run, count))
        return;
    if (run != run_)
        return;
    // The second column exists only when a size was folded in; its wish is fulfilled here and must
    // not be asked again.
    if (!folded_.isEmpty() && values.size() > 1) {
        largeTables_[folded_] = values[1] >= wishes_.at(folded_).rows;
        wishes_.erase(folded_);
        folded_.clear();
    }
    LiveCountResult result;
    result.request = request_;
    // With a bound of 10000 the query returns at most 10001: 10001 becomes AtLeast with count
    // 10000, while 10000 is still Exact.
    const bool more = bounded_ && count > options_.bound;
    result.kind = more ? LiveCountResult::Kind::AtLeast : LiveCountResult::Kind::Exact;
    result.count = more ? options_.bound : count;
    // Cleared before the handler runs, so a Request made from inside it keeps its new run number.
    run_ = 0;
    deliver(result);
}

void TLiveCounter::finished(int run, const fb::RunEnd& end)
{
    // Successful runs were dealt with in counted; a failed size run is noted as not large and ends
    // here.
    if (end.outcome == fb::RunOutcome::Done || sizeLearnt(run, std::nullopt))
        return;
    if (run != run_)
        return;
    // The size did not come with the failed count: it is asked alone.
    folded_.clear();
    askWishesAlone();
    LiveCountResult result;
    result.request = request_;
    result.kind = LiveCountResult::Kind::Failed;
    result.message = end.serverMessage.isEmpty() ? end.message : GermanServerMessage(end.serverMessage);
    result.connectionLost = end.outcome == fb::RunOutcome::ConnectionLost;
    run_ = 0;
    deliver(result);
}

void TLiveCounter::deliver(const LiveCountResult& result)
{
    if (onResult_)
        onResult_(result);
}

void TLiveCounter::LearnTableSize(const QString& table, qint64 rows)
{
    const QString key = sizeKey(table);
    // The first call for a table fixes its threshold; a later call with other rows changes
    // nothing. Names differing only in case or outer blanks share one key.
    if (!probed_.insert(key).second)
        return;
    SqlText name;
    try {
        name = SqlText::TableName(table);
    } catch (const Exception&) {
        largeTables_[key] = false; // no table name: nothing to read
        return;
    }
    // A count asked right after takes the size along; what none takes is asked alone.
    wishes_[key] = SizeRun{key, rows, name};
    QMetaObject::invokeMethod(this, &TLiveCounter::askWishesAlone, Qt::QueuedConnection);
}

void TLiveCounter::askWishesAlone()
{
    for (auto it = wishes_.begin(); it != wishes_.end();) {
        // This size already travels with the current count; starting it here would ask the server
        // twice.
        if (it->first == folded_) {
            ++it;
            continue;
        }
        const SqlText sql = boundedCount(it->second.rows, SqlText::Keyword(" FROM ") + it->second.table);
        sizeRuns_[worker_.Count(sizeLane_, sql, {})] = it->second;
        it = wishes_.erase(it);
    }
}

std::optional<bool> TLiveCounter::TableIsLarge(const QString& table) const
{
    const auto found = largeTables_.find(sizeKey(table));
    if (found == largeTables_.end())
        return std::nullopt;
    return found->second;
}
