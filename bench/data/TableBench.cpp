// The SQL table on the million-row KUNDEN database, to be read beside the raw
// Firebird figures of bench/fbclient (same database, same statements):
//
//   BM_TableOpenFirst  open a table on KUNDEN and stand on its first row
//                      (goal: at most 1.5 x BM_RawFirstRow)
//   BM_TableLast       an open table goes to its last row
//                      (goal: at most 2 x BM_RawLastReversed, 100 x faster than BM_RawLastForward)
//   BM_TableWalkAll    every row forward, no field read (goal: at most 1.25 x
//                      BM_RawFetchAll); the counter max_buffered_rows must stay at or
//                      below Bufferchunks + 6
//   BM_TableWalkKey    the same, reading the key KDNR of every row
//   BM_TableWalkFields the same, reading every field of every row as text
//   BM_TableWalkMemo   the same, reading the memo BEMERKUNG of every row (goal: at
//                      most 1.25 x BM_RawFetchAllMemo)
//   BM_QtModelLast     a QSqlQueryModel fetching to its last row, where Qt's Firebird
//                      driver is installed

#include "bench/fbclient/BigKundenDatabase.h"
#include "bench/support/BenchMain.h"

#include "basis/BasisDefs.h"
#include "basis/Exceptions.h"
#include "data/sTable.h"
#include "platform/fbclient/Database.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#ifdef ZADU_WITH_QT_SQL
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#endif

namespace {

fb::Database& BenchDb() { return BigKundenConnection(); }

std::unique_ptr<TsTable> KundenTable()
{
    auto table = std::make_unique<TsTable>();
    table->SetDatabase(&BenchDb());
    table->SetTablename(QStringLiteral("KUNDEN"));
    return table;
}

int Kdnr(TsTable& table)
{
    return table.FieldByName(QStringLiteral("KDNR"))->AsInteger();
}

void BM_TableOpenFirst(benchmark::State& state)
{
    try {
        auto table = KundenTable();
        for (auto _ : state) {
            table->Open();
            if (Kdnr(*table) != 1)
                state.SkipWithError("not on the first row");
            table->Close();
        }
    } catch (const Exception& e) {
        state.SkipWithError(e.what());
    }
}

void BM_TableLast(benchmark::State& state)
{
    try {
        auto table = KundenTable();
        table->Open();
        for (auto _ : state) {
            state.PauseTiming();
            table->First();
            state.ResumeTiming();
            table->Last();
            if (Kdnr(*table) != BigKundenRows)
                state.SkipWithError("not on the last row");
        }
    } catch (const Exception& e) {
        state.SkipWithError(e.what());
    }
}

// Walks every row forward; `read` looks at the current row.
template <typename Read>
void WalkAll(benchmark::State& state, Read read)
{
    try {
        auto table = KundenTable();
        table->Open();
        int maxBuffered = 0;
        long rows = 0;
        for (auto _ : state) {
            rows = 0;
            table->First();
            while (!table->Eof()) {
                ++rows;
                read(*table);
                maxBuffered = std::max(maxBuffered, table->StoredRowCount());
                table->Next();
            }
            if (rows != BigKundenRows)
                state.SkipWithError("rows missing");
        }
        state.counters["max_buffered_rows"] = maxBuffered;
        state.counters["bufferchunks"] = table->Bufferchunks();
        state.counters["rows"] = double(rows);
    } catch (const Exception& e) {
        state.SkipWithError(e.what());
    }
}

void BM_TableWalkAll(benchmark::State& state)
{
    WalkAll(state, [](TsTable&) {});
}

// The field of the open table, looked up once.
ds::Field* FieldOnce(TsTable& table, ds::Field*& field, const char* name)
{
    if (!field)
        field = table.FieldByName(QLatin1String(name));
    return field;
}

void BM_TableWalkKey(benchmark::State& state)
{
    long sum = 0;
    ds::Field* key = nullptr;
    WalkAll(state, [&](TsTable& table) { sum += FieldOnce(table, key, "KDNR")->AsInteger(); });
    benchmark::DoNotOptimize(sum);
}

void BM_TableWalkFields(benchmark::State& state)
{
    qsizetype length = 0;
    WalkAll(state, [&length](TsTable& table) {
        for (int i = 0; i < table.FieldCount(); ++i)
            length += table.Fields(i)->AsString().size();
    });
    benchmark::DoNotOptimize(length);
}

void BM_TableWalkMemo(benchmark::State& state)
{
    qsizetype length = 0;
    ds::Field* memo = nullptr;
    WalkAll(state, [&](TsTable& table) { length += FieldOnce(table, memo, "BEMERKUNG")->AsString().size(); });
    benchmark::DoNotOptimize(length);
}

#ifdef ZADU_WITH_QT_SQL
void BM_QtModelLast(benchmark::State& state)
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QIBASE"))) {
        state.SkipWithError("Qt's Firebird driver (libqt6sql6-ibase) is not installed");
        return;
    }
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("bench"));
        db.setDatabaseName(EnsureBigKundenDatabase());
        db.setUserName(QStringLiteral("SYSDBA"));
        db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=WIN1252;ISC_DPB_SQL_DIALECT=1"));
        if (!db.open()) {
            state.SkipWithError(qPrintable(db.lastError().text()));
        } else {
            for (auto _ : state) {
                QSqlQueryModel model;
                model.setQuery(QSqlQuery(QStringLiteral("select * from KUNDEN order by KDNR"), db));
                while (model.canFetchMore())
                    model.fetchMore();
                if (model.rowCount() != BigKundenRows)
                    state.SkipWithError("rows missing");
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench"));
}
BENCHMARK(BM_QtModelLast)->Unit(benchmark::kMillisecond)->Iterations(1);
#endif

} // namespace

BENCHMARK(BM_TableOpenFirst)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TableLast)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TableWalkAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableWalkKey)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableWalkFields)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableWalkMemo)->Unit(benchmark::kMillisecond);

// The database is built (or found) before any timing starts.
int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, PrepareBigKundenDatabase, [] { BenchDb().Disconnect(); });
}
