// Live counts and the health check on the million-row KUNDEN table.
//
//   BM_RawCount         COUNT(*) with the WHERE of an indexed column, on an attachment
//   BM_LiveCount        the same through the counting worker, request to result;
//                       counters: the caller's longest Request call
//   BM_LiveCountUiGap   ten counts in a row from an event loop; counter: the loop's
//                       longest gap between two 1 ms timer ticks
//   BM_LiveCountCancel  a whole-table count stopped by a newer request: the time until
//                       its statement is gone
//   BM_HealthCheck/N    the health check of a file of N stored selections
//   BM_OkCheck          the check before OK of a condition the plan reads whole, with
//                       the size the worker learnt; counter: the longest call (the
//                       UI thread's gap during OK)
//   BM_TableSizeLearn   what the worker spends once per table to learn its size (the
//                       bounded count OK used to run on the UI thread); counters: the
//                       rows the unique index's statistics estimate, against the real

#include "selection/HealthCheck.h"
#include "selection/LiveCount.h"
#include "selection/NodeTable.h"
#include "selection/SelectionModel.h"
#include "selection/ServerCheck.h"

#include "bench/fbclient/BigKundenDatabase.h"
#include "bench/support/BenchMain.h"
#include "bench/support/UiGapProbe.h"

#include "platform/fbclient/Database.h"
#include "platform/fbclient/Statement.h"
#include "platform/fbclient/Transaction.h"
#include "platform/fbclient/Worker.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <thread>

namespace {

using namespace std::chrono_literals;

// An indexed column (the primary key): about a tenth of the table.
const char* const IndexedWhere = "KDNR < 100000";

fb::Database& Db() { return BigKundenConnection(); }

// Turns the event loop until the condition holds.
void waitUntil(const std::function<bool()>& condition)
{
    while (!condition())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Hands the counter's results to the waiting benchmark.
class Waiter {
public:
    TLiveCounter::ResultHandler Handler()
    {
        return [this](const LiveCountResult& r) { last_ = r; };
    }
    LiveCountResult WaitFor(quint64 request)
    {
        waitUntil([&] { return last_.request == request; });
        return last_;
    }

private:
    LiveCountResult last_;
};

void BM_RawCount(benchmark::State& state)
{
    fb::Database& db = Db();
    qint64 count = 0;
    for (auto _ : state) {
        fb::Transaction transaction(&db, {QStringLiteral("read_committed"), QStringLiteral("rec_version"),
                                          QStringLiteral("nowait")});
        transaction.StartTransaction();
        fb::Statement statement(&db, &transaction);
        statement.SetSQL(QStringLiteral("SELECT COUNT(*) FROM KUNDEN WHERE ") + QLatin1String(IndexedWhere));
        statement.ExecQuery();
        statement.Next();
        count = statement.AsInteger(0);
        transaction.Rollback();
    }
    state.counters["rows"] = double(count);
}
BENCHMARK(BM_RawCount)->Unit(benchmark::kMillisecond);

void BM_LiveCount(benchmark::State& state)
{
    fb::Worker worker(Db());
    Waiter waiter;
    TLiveCounter counter(worker, {}, waiter.Handler());
    waiter.WaitFor(counter.Request(SqlText::TableName(u"KUNDEN"), SqlText::Keyword("KDNR < 2"))); // attached
    double longestRequestUs = 0;
    qint64 count = 0;
    for (auto _ : state) {
        QElapsedTimer call;
        call.start();
        const quint64 request = counter.Request(SqlText::TableName(u"KUNDEN"), SqlText::Keyword("KDNR < 100000"));
        longestRequestUs = std::max(longestRequestUs, call.nsecsElapsed() / 1000.0);
        count = waiter.WaitFor(request).count;
    }
    state.counters["rows"] = double(count);
    state.counters["request_call_us_max"] = longestRequestUs;
}
BENCHMARK(BM_LiveCount)->Unit(benchmark::kMillisecond);

void BM_LiveCountUiGap(benchmark::State& state)
{
    double longestGapMs = 0;
    for (auto _ : state) {
        QEventLoop loop;
        UiGapProbe gaps;
        int done = 0;
        fb::Worker worker(Db());
        std::unique_ptr<TLiveCounter> counter;
        const auto next = [&] {
            if (++done > 10)
                loop.quit();
            else
                counter->Request(SqlText::TableName(u"KUNDEN"),
                                 SqlText::Keyword("KDNR < ") + SqlText::Number(50000 + done * 1000));
        };
        counter = std::make_unique<TLiveCounter>(worker, TLiveCounter::Options{}, [&](const LiveCountResult&) {
            QMetaObject::invokeMethod(&loop, next, Qt::QueuedConnection);
        });
        QTimer::singleShot(0, &loop, [&] {
            gaps.Start();
            done = 0;
            next();
        });
        loop.exec();
        longestGapMs = std::max(longestGapMs, gaps.LongestMs());
        counter.reset();
    }
    state.counters["ui_gap_ms_max"] = longestGapMs;
}
BENCHMARK(BM_LiveCountUiGap)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LiveCountCancel(benchmark::State& state)
{
    fb::Worker worker(Db());
    int stopped = 0;
    QObject::connect(&worker, &fb::Worker::Stopped, [&stopped] { ++stopped; });
    Waiter waiter;
    TLiveCounter::Options options;
    options.boundAfter = 600s;
    TLiveCounter counter(worker, options, waiter.Handler());
    waiter.WaitFor(counter.Request(SqlText::TableName(u"KUNDEN"), SqlText::Keyword("KDNR < 2")));
    double longestMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const int stoppedBefore = stopped;
        counter.Request(SqlText::TableName(u"KUNDEN"), SqlText::Keyword("NAME || '' containing 'zz'"));
        std::this_thread::sleep_for(100ms); // well into its scan
        state.ResumeTiming();
        QElapsedTimer sinceCancel;
        sinceCancel.start();
        const quint64 request = counter.Request(SqlText::TableName(u"KUNDEN"), SqlText::Keyword("KDNR < 2"));
        waitUntil([&] { return stopped != stoppedBefore; });
        longestMs = std::max(longestMs, sinceCancel.nsecsElapsed() / 1e6);
        state.PauseTiming();
        waiter.WaitFor(request);
        state.ResumeTiming();
    }
    state.counters["freed_ms_max"] = longestMs;
}
BENCHMARK(BM_LiveCountCancel)->Unit(benchmark::kMillisecond)->Iterations(10);

// A file of n selections over KUNDEN: an indexed condition, an OR on a text, a date
// below it, and a sort entry.
QString healthFile(const QString& path, int n)
{
    const QStringList fields{QStringLiteral("Nr=KUNDEN.KDNR Integer"), QStringLiteral("Ort=KUNDEN.ORT Char"),
                             QStringLiteral("Name=KUNDEN.NAME Char"), QStringLiteral("Seit=KUNDEN.KUNDESEIT Date")};
    TSelectionModel writer;
    writer.FieldList.SetLines(fields);
    for (int i = 0; i < n; ++i) {
        TSelectionModel tree;
        tree.FieldList.SetLines(fields);
        tree.NewTree();
        tree.AddNode(tree.NextConditionKey++, tree.ConditionGroupId, QStringLiteral("Nr >"), QString(),
                     QString::number(i * 100), QStringLiteral("NEIN"));
        tree.AddNode(tree.NextConditionKey++, tree.ConditionGroupId, QStringLiteral("ODER Ort ="), QString(),
                     QStringLiteral("Berlin"), QStringLiteral("NEIN"));
        const int ort = int(tree.NodeTable().FieldByName(NodeFields::ID)->AsInteger());
        tree.AddNode(tree.NextConditionKey++, ort, QStringLiteral("UND Seit >"), QString(),
                     QStringLiteral("1.%1.2001").arg(i % 12 + 1), QStringLiteral("NEIN"));
        tree.AddNode(tree.NextSortKey++, tree.SortGroupId, QStringLiteral("Name"), QString(), QStringLiteral("steigend"),
                     QStringLiteral("NEIN"));
        tree.SavingQuietly = true;
        tree.SelectionList().Append();
        tree.SaveCurrentSelection();
        const QString definition = tree.SelectionList().FieldByName(SelectionFields::Definition)->AsString();
        writer.SelectionList().Append();
        writer.SelectionList().FieldByName(SelectionFields::Bezeichnung)->SetAsString(QStringLiteral("Sel %1").arg(i));
        writer.SelectionList().FieldByName(SelectionFields::Definition)->SetAsString(definition);
        writer.SelectionList().Post();
    }
    writer.SaveSelectionsXml(path, QStringLiteral("Selektion"), writer.SelectionList());
    return path;
}

void BM_HealthCheck(benchmark::State& state)
{
    QTemporaryDir dir;
    const int n = int(state.range(0));
    const QString file = healthFile(dir.filePath(QStringLiteral("health.sel")), n);
    size_t problems = 0;
    for (auto _ : state)
        problems = CheckSelectionHealth(Db(), file).problems.size();
    state.counters["problems"] = double(problems);
    state.SetComplexityN(n);
}
BENCHMARK(BM_HealthCheck)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// The default size from which a whole-table read is noted.
constexpr qint64 LargeTable = 100000;

void BM_OkCheck(benchmark::State& state)
{
    fb::Worker worker(Db());
    Waiter waiter;
    TLiveCounter counter(worker, {}, waiter.Handler());
    counter.LearnTableSize(QStringLiteral("KUNDEN"), LargeTable);
    waitUntil([&] { return counter.TableIsLarge(QStringLiteral("KUNDEN")).has_value(); });
    TSelectionModel model;
    model.FieldList.SetLines({QStringLiteral("Ort=KUNDEN.ORT Char"), QStringLiteral("Nr=KUNDEN.KDNR Integer")});
    model.NewTree();
    model.AddNode(model.NextConditionKey++, model.ConditionGroupId, QStringLiteral("Ort enthält"), QString(),
                  QStringLiteral("erl"), QStringLiteral("NEIN"));
    double longestMs = 0;
    bool noted = false;
    for (auto _ : state) {
        QElapsedTimer call;
        call.start();
        const OkCheck check =
            CheckBeforeOk(Db(), model, [&counter](const QString& table) { return counter.TableIsLarge(table); });
        longestMs = std::max(longestMs, call.nsecsElapsed() / 1e6);
        noted = !check.fullScanNote.isEmpty();
    }
    state.counters["ui_gap_ms_max"] = longestMs;
    state.counters["noted"] = noted ? 1 : 0;
}
BENCHMARK(BM_OkCheck)->Unit(benchmark::kMillisecond);

// The rows a unique index's selectivity (1 / distinct keys) stands for, as last computed.
double rowsByIndexStatistics(fb::Database& db)
{
    fb::Transaction transaction(&db, {QStringLiteral("read_committed"), QStringLiteral("rec_version")});
    transaction.StartTransaction();
    fb::Statement statement(&db, &transaction);
    statement.SetSQL(QStringLiteral("SELECT MIN(RDB$STATISTICS) FROM RDB$INDICES WHERE RDB$RELATION_NAME = 'KUNDEN' "
                                    "AND RDB$UNIQUE_FLAG = 1"));
    statement.ExecQuery();
    const double selectivity = statement.Next() ? statement.AsFloat(0) : 0;
    return selectivity > 0 ? 1 / selectivity : 0;
}

void BM_TableSizeLearn(benchmark::State& state)
{
    for (auto _ : state) {
        fb::Worker worker(Db());
        Waiter waiter;
        TLiveCounter counter(worker, {}, waiter.Handler());
        waiter.WaitFor(counter.Request(SqlText::TableName(u"KUNDEN"), SqlText::Keyword("KDNR < 2"))); // attached
        QElapsedTimer learn;
        learn.start();
        counter.LearnTableSize(QStringLiteral("KUNDEN"), LargeTable);
        waitUntil([&] { return counter.TableIsLarge(QStringLiteral("KUNDEN")).has_value(); });
        state.SetIterationTime(learn.nsecsElapsed() / 1e9);
    }
    state.counters["rows_by_index_statistics"] = rowsByIndexStatistics(Db());
    state.counters["rows"] = BigKundenRows;
}
BENCHMARK(BM_TableSizeLearn)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, PrepareBigKundenDatabase, [] { BigKundenConnection().Disconnect(); });
}
