// The pick list of a column's distinct values on the million-row KUNDEN table, for
// a column of few values without an index (ORT) and one with an index (NAME):
//
//   BM_PickListCandidate/<form>/<column>  each statement that gives the list: the
//                                         time to its first screen, the whole list in
//                                         whole_ms
//   BM_PickListFastest/<column>           the fastest of them (chosen by one run of each)
//   BM_PickListLoad/<column>              the list as the editor's dialog loads it, on
//                                         the editor's worker (attached when the editor
//                                         opened), to its first screen; ui_gap_ms is the
//                                         longest time the UI thread's timer did not get
//                                         to run meanwhile
//   BM_PickListAttach                     an attachment made and closed: what a list
//                                         without a shared worker pays each time
//
// Every form is checked against the GROUP BY list before it is timed.

#include "bench/fbclient/BigKundenDatabase.h"
#include "bench/support/BenchMain.h"
#include "controls/FSelGrid.h"
#include "platform/fbclient/Database.h"
#include "platform/fbclient/Statement.h"
#include "platform/fbclient/Transaction.h"
#include "platform/fbclient/Worker.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

// A list with fewer values than this has no full first screen; its whole time counts as the first
// screen instead.
constexpr int FirstScreenRows = 20;

// The one connection every benchmark here works with. Prepare opens it and the callback in main
// resets it; transactions, statements and the worker hold on to it, so it has to outlive them.
std::unique_ptr<fb::Database> bigDb;

// The result of one run: the values in the order they arrived, and both times in milliseconds
// counted from before the transaction started.
struct Listing {
    QStringList values;
    double firstScreenMs = 0;
    double wholeMs = 0;
};

// Read only, and rec_version reads the last committed version of a row instead of stopping at an
// uncommitted change; nowait reports a conflict at once, so no lock wait gets into the figures.
QStringList ReadTransaction() { return {"read_committed", "rec_version", "nowait", "read"}; }

// Runs a statement whose first column is the list. The clock starts before the transaction, so
// starting it and preparing the statement count towards the first screen too.
Listing RunStatement(const QString& sql)
{
    Listing listing;
    QElapsedTimer clock;
    clock.start();
    fb::Transaction transaction(bigDb.get(), ReadTransaction());
    transaction.StartTransaction();
    fb::Statement statement(bigDb.get(), &transaction);
    statement.SetSQL(sql);
    statement.ExecQuery();
    while (statement.Next()) {
        listing.values << statement.AsString(0);
        // Equality holds just once, at the 20th value, so later rows don't overwrite the time.
        if (listing.values.size() == FirstScreenRows)
            listing.firstScreenMs = clock.nsecsElapsed() / 1e6;
    }
    transaction.Commit();
    listing.wholeMs = clock.nsecsElapsed() / 1e6;
    // With 7 values, say, the loop never sets the first-screen time, and the list is complete only
    // at the end.
    if (listing.values.size() < FirstScreenRows)
        listing.firstScreenMs = listing.wholeMs;
    return listing;
}

// The next value after the last one, one indexed MIN at a time.
Listing RunKeyWalk(const QString& column, const char* nextCondition)
{
    // MIN skips nulls, so a separate query looks for one. Its entry must come first, because the
    // result is compared with the GROUP BY list in order and Firebird sorts nulls first.
    Listing listing;
    QElapsedTimer clock;
    clock.start();
    fb::Transaction transaction(bigDb.get(), ReadTransaction());
    transaction.StartTransaction();
    fb::Statement nulls(bigDb.get(), &transaction);
    nulls.SetSQL(QStringLiteral("SELECT FIRST 1 1 FROM KUNDEN WHERE %1 IS NULL").arg(column));
    nulls.ExecQuery();
    if (nulls.Next())
        listing.values << QString();
    nulls.Close();
    fb::Statement first(bigDb.get(), &transaction);
    first.SetSQL(QStringLiteral("SELECT MIN(%1) FROM KUNDEN").arg(column));
    fb::Statement next(bigDb.get(), &transaction);
    // Each part has its column filled in before they are joined: "%1 > :LAST" with ORT gives
    // "SELECT MIN(ORT) FROM KUNDEN WHERE ORT > :LAST".
    next.SetSQL(QStringLiteral("SELECT MIN(%1) FROM KUNDEN WHERE ").arg(column) + QString::fromLatin1(nextCondition).arg(column));
    first.ExecQuery();
    first.Next();
    QVariant value = first.Value(0);
    first.Close();
    // MIN without a matching row still returns one row, holding null. The walk relies on Value
    // giving an invalid QVariant for it, both for a column without values and after the last one.
    while (value.isValid()) {
        listing.values << value.toString();
        if (listing.values.size() == FirstScreenRows)
            listing.firstScreenMs = clock.nsecsElapsed() / 1e6;
        // The text stays the same from step to step and only LAST changes. The cursor has to be
        // closed before the statement runs again, so the value is taken out first.
        next.SetParam(QStringLiteral("LAST"), value);
        next.ExecQuery();
        next.Next();
        value = next.Value(0);
        next.Close();
    }
    transaction.Commit();
    listing.wholeMs = clock.nsecsElapsed() / 1e6;
    if (listing.values.size() < FirstScreenRows)
        listing.firstScreenMs = listing.wholeMs;
    return listing;
}

struct Candidate {
    const char* form;
    std::function<Listing(const QString& column)> run;
};

// GROUPBY must stay first: Prepare takes candidates[0] as the reference list and as the fallback
// for the fastest. The registered benchmarks keep pointers into this array, so it has to live
// until they have run.
const Candidate candidates[] = {
    {"GROUPBY", [](const QString& c) { return RunStatement(QStringLiteral("SELECT %1 FROM KUNDEN GROUP BY %1").arg(c)); }},
    {"DISTINCT", [](const QString& c) { return RunStatement(QStringLiteral("SELECT DISTINCT %1 FROM KUNDEN").arg(c)); }},
    {"DISTINCT_ORDER",
     [](const QString& c) { return RunStatement(QStringLiteral("SELECT DISTINCT %1 FROM KUNDEN ORDER BY 1").arg(c)); }},
    {"KEYWALK_GT", [](const QString& c) { return RunKeyWalk(c, "%1 > :LAST"); }},
    {"KEYWALK_ASCII1",
     [](const QString& c) { return RunKeyWalk(c, "%1 >= :LAST || ASCII_CHAR(1)"); }},
};

// The reference list is read outside the timed loop. Only the first-screen time is reported as the
// iteration's time; the whole time goes into a counter.
void BM_PickListCandidate(benchmark::State& state, const Candidate* candidate, const QString& column)
{
    const QStringList expected = RunStatement(QStringLiteral("SELECT %1 FROM KUNDEN GROUP BY %1").arg(column)).values;
    Listing listing;
    for (auto _ : state) {
        listing = candidate->run(column);
        // The library expects seconds: 250 ms becomes 0.25.
        state.SetIterationTime(listing.firstScreenMs / 1000);
    }
    // Compares the last iteration's list, order included, so the right values in another order
    // fail as well.
    if (listing.values != expected)
        state.SkipWithError("not the GROUP BY list");
    state.counters["whole_ms"] = listing.wholeMs;
    state.counters["values"] = double(listing.values.size());
}

void BM_PickListLoad(benchmark::State& state, const QString& column)
{
    double longestGap = 0;
    int rows = 0;
    fb::Worker worker(*bigDb);
    bool attached = false;
    QObject::connect(&worker, &fb::Worker::Finished, [&attached] { attached = true; });
    // A tiny count makes the worker attach now, and the loop below waits for its end, so that the
    // attachment stays out of the timed part.
    worker.Count(worker.NewLane(), SqlText::Keyword("SELECT COUNT(*) FROM RDB$DATABASE"), {});
    while (!attached)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    for (auto _ : state) {
        TfrmSelect form;
        form.SetColumnValues(*bigDb, QStringLiteral("KUNDEN"), column);
        QElapsedTimer clock, gap;
        QTimer tick;
        tick.setInterval(1);
        // The timer is due every millisecond on the UI thread. If that thread is blocked for 40
        // ms, the next tick comes late and finds a gap of about 40 ms.
        tick.callOnTimeout([&] {
            longestGap = std::max(longestGap, gap.nsecsElapsed() / 1e6);
            gap.restart();
        });
        clock.start();
        gap.start();
        tick.start();
        form.show();
        double firstScreenMs = 0;
        // Runs on after the first screen until the whole list is loaded, since whole_ms needs the
        // end. A form that is no longer visible ends the wait.
        while (form.Loading() || form.RowCount() == 0) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            if (firstScreenMs == 0 && (form.RowCount() >= FirstScreenRows || !form.Loading()))
                firstScreenMs = clock.nsecsElapsed() / 1e6;
            if (!form.isVisible())
                break;
        }
        // Zero means that no first screen was noted in the loop, for instance because the rows
        // were already there after show(); the time up to here is used then.
        state.SetIterationTime((firstScreenMs ? firstScreenMs : clock.nsecsElapsed() / 1e6) / 1000);
        state.counters["whole_ms"] = clock.nsecsElapsed() / 1e6;
        rows = form.RowCount();
        form.close();
    }
    // The longest gap over all iterations, while whole_ms and values come from the last one.
    state.counters["ui_gap_ms"] = longestGap;
    state.counters["values"] = rows;
}

void BM_PickListAttach(benchmark::State& state)
{
    for (auto _ : state) {
        fb::Database own;
        own.CopyConnectionValues(*bigDb);
        own.Connect();
        own.Disconnect();
    }
}

// Registers the benchmarks at run time, because the fastest form is known only after each has run
// once on the open database.
bool Prepare()
{
    try {
        bigDb = std::make_unique<fb::Database>();
        bigDb->SetDatabaseName(EnsureBigKundenDatabase());
        bigDb->SetUserName(QStringLiteral("SYSDBA"));
        bigDb->Connect();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cannot open the benchmark database: %s\n", e.what());
        return false;
    }
    benchmark::RegisterBenchmark("BM_PickListAttach", BM_PickListAttach)->Unit(benchmark::kMillisecond);
    for (const char* column : {"ORT", "NAME"}) {
        // The fastest form to the first screen among those that give the GROUP BY list.
        const QString name = QString::fromLatin1(column);
        const QStringList expected = candidates[0].run(name).values;
        const Candidate* fastest = &candidates[0];
        // Higher than any real time, so the first form with the right list always replaces it.
        double best = 1e300;
        for (const Candidate& candidate : candidates) {
            const Listing listing = candidate.run(name);
            // A quick form with a different list or order is passed over. On a tie the earlier
            // candidate stays.
            if (listing.values == expected && listing.firstScreenMs < best) {
                best = listing.firstScreenMs;
                fastest = &candidate;
            }
        }
        std::fprintf(stderr, "fastest for %s: %s\n", column, fastest->form);
        benchmark::RegisterBenchmark((std::string("BM_PickListFastest/") + column).c_str(), BM_PickListCandidate,
                                     fastest, name)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        for (const Candidate& candidate : candidates)
            benchmark::RegisterBenchmark(
                (std::string("BM_PickListCandidate/") + candidate.form + "/" + column).c_str(), BM_PickListCandidate,
                &candidate, QString::fromLatin1(column))
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("BM_PickListLoad/") + column).c_str(), BM_PickListLoad,
                                     QString::fromLatin1(column))
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // The last argument 0 keeps a platform that is already set. QApplication reads the variable
    // when it is constructed, so this must come first.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    return RunBenchmarks(argc, argv, Prepare, [] { bigDb.reset(); });
}
