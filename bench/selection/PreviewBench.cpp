// The row preview on the million-row KUNDEN table.
//
//   BM_RawPreviewFirst100/N   the preview's statement (SELECT FIRST 100 ... WHERE ...
//                             ORDER BY ...) on an attachment: prepare, execute, fetch
//                             all 100 rows, in a read-only transaction of its own
//   BM_PreviewFirstScreen/N   the same statement through the preview's model on the
//                             dialog's worker, from Show to the first screen's rows
//                             in the model, values formatted; counter ui_gap_ms: the
//                             event loop's longest gap between two 1 ms timer ticks
//   BM_PreviewAll100/N        the same with all 100 rows in the first batch
//
// N 0: an indexed condition (the primary key), 1: an unindexed one (ORT); both sorted
// by NAME, which has an index.

#include "selection/PreviewQuery.h"
#include "selection/PreviewRows.h"
#include "selection/SelectionModel.h"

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
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>

namespace {

fb::Database& Db() { return BigKundenConnection(); }

QString u(const char* utf8) { return QString::fromUtf8(utf8); }

// The statement the preview builds for the tree of condition `which`.
PreviewQuery QueryFor(int which)
{
    TSelectionModel model;
    model.FieldList.SetLines({u("Kundennr=KUNDEN.KDNR Integer"), u("Name=KUNDEN.NAME Char"), u("Vorname=KUNDEN.VORNAME Char"),
                              u("PLZ=KUNDEN.PLZ Char"), u("Ort=KUNDEN.ORT Char"), u("Umsatz=KUNDEN.UMSATZ Float"),
                              u("Geburtstag=KUNDEN.GEBURTSTAG Date")});
    model.NewTree();
    const bool indexed = which == 0;
    model.AddNode(model.NextConditionKey, model.ConditionGroupId, indexed ? u("Kundennr >=") : u("Ort ="),
                  QString::number(model.NextConditionKey), indexed ? u("500000") : u("Köln"), u("NEIN"));
    model.ApplyPrefixes();
    model.AddNode(model.NextSortKey, model.SortGroupId, u("Name"), QString::number(model.NextSortKey), u("steigend"),
                  u("NEIN"));
    return BuildPreviewQuery(model, 100, Db().SqlDialect());
}

void BM_RawPreviewFirst100(benchmark::State& state)
{
    const QString sql = QueryFor(int(state.range(0))).sql.str();
    fb::Database& db = Db();
    int rows = 0;
    for (auto _ : state) {
        fb::Transaction transaction(&db, fb::TransactionPreset::ReadOnlyCommitted);
        transaction.StartTransaction();
        fb::Statement statement(&db, &transaction);
        statement.SetSQL(sql);
        statement.ExecQuery();
        rows = 0;
        while (statement.Next()) {
            benchmark::DoNotOptimize(statement.Value(0));
            ++rows;
        }
        transaction.Commit();
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_RawPreviewFirst100)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// From Show to the first batch of `batch` rows in the model.
void PreviewRowsTime(benchmark::State& state, int batch)
{
    const PreviewQuery query = QueryFor(int(state.range(0)));
    fb::Worker worker(Db());
    TPreviewRows rows(worker, batch);
    // Attached before the timing: the dialog's worker attaches when the dialog opens.
    {
        QEventLoop attached;
        QObject::connect(&rows, &TPreviewRows::delivered, &attached, &QEventLoop::quit);
        rows.Show(query, 1);
        attached.exec();
    }
    double longestGapMs = 0;
    int shown = 0;
    for (auto _ : state) {
        QEventLoop loop;
        UiGapProbe gaps;
        const auto delivered = QObject::connect(&rows, &TPreviewRows::delivered, &loop, &QEventLoop::quit);
        QElapsedTimer clock;
        QTimer::singleShot(0, &loop, [&] {
            gaps.Start();
            clock.start();
            rows.Show(query, 100);
        });
        loop.exec();
        longestGapMs = std::max(longestGapMs, gaps.LongestMs());
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        QObject::disconnect(delivered);
        shown = rows.rowCount();
    }
    state.counters["ui_gap_ms"] = longestGapMs;
    state.counters["rows"] = shown;
}

void BM_PreviewFirstScreen(benchmark::State& state) { PreviewRowsTime(state, 50); }
BENCHMARK(BM_PreviewFirstScreen)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// All 100 rows in one batch: the same work as the bare statement.
void BM_PreviewAll100(benchmark::State& state) { PreviewRowsTime(state, 100); }
BENCHMARK(BM_PreviewAll100)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, PrepareBigKundenDatabase, [] { BigKundenConnection().Disconnect(); });
}
