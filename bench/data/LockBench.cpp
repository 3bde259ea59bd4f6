// Record locks and new-record numbering through a private Firebird server, on a
// database with forced writes on (as servers run), each user on its own attachment
// and thread. Times are wall-clock times (the benchmark's own thread only waits):
//
//   BM_LockPairs/1, /4      lock and release pairs of the SQL table (LockRecord then
//                           UnlockRecord), one user and four at once on rows of their own;
//                           counter pairs_per_s (goal: four together at least 2 x one)
//   BM_LockPairsReprepared  the same pairs with the two statements prepared anew on
//                           every call, as one statement alternating its text would
//   BM_NumberFourUsers      10,000 numbered inserts by four users at once; counters
//                           duplicates and lost (both must be 0)

#include "bench/support/BenchMain.h"
#include "tests/data/TableTestSupport.h"
#include "tests/support/FirebirdServer.h"

#include "basis/BasisDefs.h"
#include "basis/DateTime.h"
#include "data/sTable.h"
#include "db/DbScripts.h"
#include "platform/fbclient/Statement.h"
#include "platform/fbclient/Transaction.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <barrier>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Prepare starts the server, builds the database and leaves both in the one Bench object, from
// which the benchmarks take their connections. MakeUsers gives a benchmark its users, and
// RunTogether sends one thread per user through the work and returns when they have all finished.
// The threads count through atomics and otherwise keep to the user of their own index. The
// counters are worked out after the timed loop, on the benchmark's own thread.
constexpr int kPairsPerUser = 100;
constexpr int kUsers = 4;

struct Bench {
    std::unique_ptr<FirebirdServer> server;
    QString database;
};

Bench& TheBench()
{
    // The object is built on the first call, with an empty server pointer. Prepare has to fill it
    // before a benchmark asks for a connection.
    static Bench bench;
    return bench;
}

struct User {
    // Members are destroyed in reverse order, so the table goes before the database it points to.
    // Keep db declared first.
    std::unique_ptr<fb::Database> db;
    std::unique_ptr<TsTable> table;
};

std::vector<User> MakeUsers(int count, const QString& tableName)
{
    std::vector<User> users;
    for (int i = 0; i < count; ++i) {
        User user{TheBench().server->Connect(TheBench().database), std::make_unique<TsTable>()};
        // The table gets a bare pointer. It stays good when the user moves into the vector,
        // because moving a unique_ptr hands on the same heap object.
        user.table->SetDatabase(user.db.get());
        user.table->SetTablename(tableName);
        user.table->SetShowMessages(false);
        users.push_back(std::move(user));
    }
    return users;
}

// Runs work(user index) on one thread per user, all starting together.
template <typename Work>
void RunTogether(int users, Work work)
{
    // The barrier opens at the last of `users` arrivals, so a thread created early gets no head
    // start over the others.
    std::barrier start(users);
    std::vector<std::thread> threads;
    for (int i = 0; i < users; ++i)
        threads.emplace_back([&, i] {
            // The index is captured by value because the loop goes on changing it; the references
            // hold because the threads are joined before this function returns. An exception
            // leaving work would end the program through std::terminate.
            start.arrive_and_wait();
            work(i);
        });
    for (std::thread& thread : threads)
        thread.join();
}

void BM_LockPairs(benchmark::State& state)
{
    const int userCount = int(state.range(0));
    std::vector<User> users = MakeUsers(userCount, QStringLiteral("T_LOCK"));
    std::atomic<int> refused{0};
    long long pairs = 0;
    for (auto _ : state) {
        RunTogether(userCount, [&](int i) {
            TsTable& table = *users[size_t(i)].table;
            for (int n = 0; n < kPairsPerUser; ++n) {
                const QString reference = QStringLiteral("U%1-%2").arg(i).arg(n);
                // User 2 in round 17 locks "U2-17", so no two users meet on a reference. A refused
                // lock skips the unlock, and a pair adds at most one to refused.
                if (!table.LockRecord(QStringLiteral("T_LOCK"), reference)
                    || !table.UnlockRecord(QStringLiteral("T_LOCK"), reference))
                    ++refused;
            }
        });
        // Four users add 4 x 100 = 400 pairs per iteration, refused ones included, so the rate
        // means little unless refused is 0.
        pairs += userCount * kPairsPerUser;
    }
    state.counters["pairs_per_s"] = benchmark::Counter(double(pairs), benchmark::Counter::kIsRate);
    state.counters["refused"] = refused.load();
}
// The calling thread spends the loop waiting in join, so its CPU time would make the rate far too
// high; real time is the measure here.
BENCHMARK(BM_LockPairs)->Arg(1)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_LockPairsReprepared(benchmark::State& state)
{
    const int userCount = int(state.range(0));
    std::vector<User> users = MakeUsers(userCount, QStringLiteral("T_LOCK"));
    long long pairs = 0;
    // The two texts differ in the last argument alone. Double quotes delimit a string in SQL
    // dialect 1; in dialect 3 they would name an identifier.
    const QString take = QStringLiteral("Select * from KVR_LOCK20 (:Datei,:Referenz,:Bediener,:Rechner,:Datum,\"1\") ");
    const QString release = QStringLiteral("Select * from KVR_LOCK20 (:Datei,:Referenz,:Bediener,:Rechner,:Datum,\"0\") ");
    for (auto _ : state) {
        RunTogether(userCount, [&](int i) {
            fb::Database& db = *users[size_t(i)].db;
            // With nowait a conflict with another transaction is reported at once instead of being
            // waited out, and rec_version reads the last committed version of a row.
            fb::Transaction transaction(&db, {QStringLiteral("read_committed"), QStringLiteral("rec_version"),
                                              QStringLiteral("nowait"), QStringLiteral("write")});
            fb::Statement work(&db, &transaction);
            for (int n = 0; n < kPairsPerUser; ++n) {
                // Both texts go through the one statement object, so the text changes on every
                // call: 200 changes and 200 transactions per user and iteration.
                for (const QString& sql : {take, release}) {
                    transaction.StartTransaction();
                    work.SetSQL(sql);
                    work.SetParamString(QStringLiteral("Datei"), QStringLiteral("T_LOCK"));
                    work.SetParamString(QStringLiteral("Referenz"), QStringLiteral("R%1-%2").arg(i).arg(n));
                    work.SetParamString(QStringLiteral("Bediener"), QStringLiteral("BENCH"));
                    work.SetParamString(QStringLiteral("Rechner"), QStringLiteral("BENCHPC"));
                    work.SetParamDateTime(QStringLiteral("Datum"), 0);
                    work.ExecQuery();
                    // Firebird runs the body of a selectable procedure as its rows are fetched, so
                    // the fetch belongs to the call being measured.
                    work.Next();
                    work.Close();
                    transaction.Commit();
                }
            }
        });
        pairs += userCount * kPairsPerUser;
    }
    state.counters["pairs_per_s"] = benchmark::Counter(double(pairs), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LockPairsReprepared)->Arg(1)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_NumberFourUsers(benchmark::State& state)
{
    constexpr int inserts = 10000;
    auto admin = TheBench().server->Connect(TheBench().database);
    std::vector<User> users = MakeUsers(kUsers, QStringLiteral("T_NUM"));
    // Opening the tables stays outside the timed loop.
    for (User& user : users)
        user.table->Open();
    std::atomic<int> failed{0};
    for (auto _ : state) {
        state.PauseTiming();
        // Rows and counter are reset together: old rows would collide with numbers given out
        // again, and a counter left standing would make the gap up to the highest number look like
        // lost ones.
        RunStatement(*admin, QStringLiteral("delete from T_NUM"));
        RunStatement(*admin, QStringLiteral("update KVRDEF set W3 = '0' where Ind1 = 'T_NUM'"));
        state.ResumeTiming();
        RunTogether(kUsers, [&](int i) {
            // 10,000 / 4 = 2,500 inserts per user; the total must stay divisible by kUsers, or the
            // remainder is dropped.
            for (int n = 0; n < inserts / kUsers; ++n) {
                QString value;
                // Caught per insert, so that one failure is counted and the thread goes on with
                // its next insert.
                try {
                    if (!users[size_t(i)].table->InsertNumbered(QStringLiteral("NR"), value, true))
                        ++failed;
                } catch (const std::exception&) {
                    ++failed;
                }
            }
        });
    }
    const int rows = QueryValue(*admin, QStringLiteral("select count(*) from T_NUM")).toInt();
    const int distinct = QueryValue(*admin, QStringLiteral("select count(distinct NR) from T_NUM")).toInt();
    // Used for the lost counter: with highest 10,000, 9,998 distinct numbers and 2 failed inserts
    // it shows 2 + 2 = 4. A failed insert that used up a number below the highest therefore counts
    // twice.
    const int highest = QueryValue(*admin, QStringLiteral("select max(NR) from T_NUM")).toInt();
    state.counters["inserts"] = rows;
    state.counters["duplicates"] = rows - distinct;
    // Numbers from 1 to the highest that no row carries, and inserts that failed.
    state.counters["lost"] = (highest - distinct) + failed.load();
    state.counters["inserts_per_s"] =
        benchmark::Counter(double(inserts) * double(state.iterations()), benchmark::Counter::kIsRate);
}
// The failed count runs over all iterations while the rows are those of the last one; a single
// iteration keeps both on the same 10,000 inserts.
BENCHMARK(BM_NumberFourUsers)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

bool Prepare()
{
    try {
        Bench& bench = TheBench();
        bench.server = std::make_unique<FirebirdServer>();
        // The KVRDEF row ties T_NUM to its field NR and starts W3 at '0', the value the numbering
        // benchmark sets again before its run.
        bench.database = bench.server->BuildDatabase(
            QStringLiteral("bench.fdb"), HostObjectScripts(),
            QStringLiteral("CREATE TABLE T_LOCK (K INTEGER NOT NULL PRIMARY KEY);\n"
                           "CREATE TABLE T_NUM (NR INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20));\n"
                           "INSERT INTO KVRDEF (Satzart, Ind1, F2, W1, W2, W3, W4) "
                           "VALUES ('TI', 'T_NUM', 'NR', '1', '999999', '0', '1');\n"));
        // The same user and computer names that the reprepared benchmark passes as Bediener and
        // Rechner.
        BasisDefs->SetValue(QStringLiteral("BED_PROG"), QStringLiteral("BENCH"));
        BasisDefs->SetValue(QStringLiteral("RechnerName"), QStringLiteral("BENCHPC"));
        return true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lock_bench: %s\n", e.what());
        return false;
    }
}

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, Prepare, [] { TheBench().server.reset(); });
}
