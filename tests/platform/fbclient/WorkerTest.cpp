// The background worker on the shared embedded database: rows in batches and on
// demand, counts and checks, the newest run of a lane wins and a stopped run says
// nothing more, failures and lost connections as outcomes of their own, and a close
// that never waits on a server.

#include "platform/fbclient/Worker.h"

#include "tests/dbsupport/TestDatabase.h"
#include "tests/support/FirebirdServer.h"
#include "tests/support/SilentServer.h"
#include "tests/support/WhenModalShown.h"

#include <gtest/gtest.h>

#include <map>

using namespace std::chrono_literals;

namespace {

QString u(const char* utf8) { return QString::fromUtf8(utf8); }

// The shared database holds 3000 customers in KUNDEN with consecutive keys from 1, and the tests
// below take that as given. A test that uses it has to leave the table unchanged.
fb::Database& Db() { return TestDatabase::Shared().Db(); }

// Everything a worker says, per run.
class Recorder {
public:
    // A run may finish more than once, because a rows run that is given further demand ends again,
    // so the ends form a list and the values keep growing across them.
    struct Run {
        std::vector<QString> events; // in order: "started", "opened", "rows", "counted", ...
        std::vector<fb::ColumnInfo> columns;
        std::vector<QString> values; // the first column of every row
        std::vector<int> batchSizes;
        // Stays at -1 until a count arrives, which keeps a run that never counted apart from one
        // that counted 0.
        qint64 count = -1;
        QString plan;
        std::vector<fb::RunEnd> ends;
        bool stopped = false;
    };

    // The lambdas use context_ as their receiver, so signals emitted on another thread are queued
    // to the thread that made the recorder. That is why runs_ needs no lock, and why such signals
    // are recorded only once a test waits or processes events.
    explicit Recorder(fb::Worker& worker)
    {
        QObject::connect(&worker, &fb::Worker::Started, &context_, [this](int run) { add(run, u("started")); });
        QObject::connect(&worker, &fb::Worker::Opened, &context_, [this](int run, const std::vector<fb::ColumnInfo>& c) {
            add(run, u("opened")).columns = c;
        });
        QObject::connect(&worker, &fb::Worker::RowsArrived, &context_, [this](int run, const fb::WorkerRows& rows) {
            Run& r = add(run, u("rows"));
            r.batchSizes.push_back(int(rows.size()));
            for (const fb::WorkerRow& row : rows)
                r.values.push_back(row.at(0).toString());
        });
        QObject::connect(&worker, &fb::Worker::Counted, &context_, [this](int run, const fb::Counts& values) {
            add(run, u("counted")).count = values.at(0);
        });
        QObject::connect(&worker, &fb::Worker::Prepared, &context_, [this](int run, const QString& plan) {
            add(run, u("prepared")).plan = plan;
        });
        QObject::connect(&worker, &fb::Worker::Slow, &context_, [this](int run) { add(run, u("slow")); });
        QObject::connect(&worker, &fb::Worker::Finished, &context_, [this](int run, const fb::RunEnd& end) {
            add(run, u("finished")).ends.push_back(end);
        });
        QObject::connect(&worker, &fb::Worker::Stopped, &context_, [this](int run) { add(run, u("stopped")).stopped = true; });
    }

    // Asking for a run that has said nothing creates an empty record instead of failing.
    // References stay valid while other runs are added, since a std::map does not move its
    // elements; tests hold on to them and watch them grow.
    const Run& Of(int run) { return runs_[run]; }
    // Turns the event loop until the run has said `event` (the guard only ends a hung test).
    const Run& WaitFor(int run, const char* event, int times = 1)
    {
        // The count covers everything the run has said since it began, not only since the last
        // wait. To wait for the second "finished" of a run a test therefore passes 2.
        const bool said = WaitUntil(
            [&] {
                const auto& events = runs_[run].events;
                return std::count(events.begin(), events.end(), u(event)) >= times;
            },
            120000);
        EXPECT_TRUE(said) << "run " << run << " did not say " << event;
        return runs_[run];
    }

private:
    Run& add(int run, const QString& event)
    {
        Run& r = runs_[run];
        r.events.push_back(event);
        return r;
    }
    // Destroying this object cuts its connections and drops signals still queued to it, so a
    // handler cannot run on a recorder that is gone.
    QObject context_;
    std::map<int, Run> runs_;
};

std::vector<QString> namesByKey(int upTo)
{
    // Reads the expected names through a transaction of its own on the test's thread, independent
    // of the worker.
    fb::Database& db = Db();
    fb::Transaction read(&db, fb::TransactionPreset::ReadOnlyCommitted);
    read.StartTransaction();
    fb::Statement statement(&db, &read);
    statement.SetSQL(u("SELECT NAME FROM KUNDEN WHERE KDNR <= %1 ORDER BY KDNR").arg(upTo));
    statement.ExecQuery();
    std::vector<QString> names;
    while (statement.Next())
        names.push_back(statement.AsString(0));
    return names;
}

// Per customer a scan of the whole table: runs for good on every machine.
SqlText endlessCount() { return SqlText::Keyword("SELECT COUNT(*) FROM KUNDEN A, KUNDEN B, KUNDEN C"); }

TEST(Worker, RowsArriveInBatchesInTheirOrderAfterTheirColumns)
{
    fb::Worker worker(Db());
    Recorder recorder(worker);
    const int run = worker.Rows(worker.NewLane(), u("SELECT NAME, KDNR FROM KUNDEN WHERE KDNR <= 2000 ORDER BY KDNR"), {});
    const Recorder::Run& r = recorder.WaitFor(run, "finished");
    EXPECT_EQ(r.events.front(), u("started"));
    ASSERT_EQ(r.columns.size(), 2u);
    EXPECT_EQ(r.columns[1].alias, u("KDNR"));
    EXPECT_EQ(r.values, namesByKey(2000));
    EXPECT_GT(r.batchSizes.size(), 2u) << "the rows come in several batches";
    EXPECT_LE(r.batchSizes.front(), 32) << "the first batch is about a screen";
    ASSERT_EQ(r.ends.size(), 1u);
    EXPECT_EQ(r.ends[0].outcome, fb::RunOutcome::Done);
    EXPECT_TRUE(r.ends[0].atEnd);
}

TEST(Worker, ARowsRunReadsOnlyWhatItsOwnerAsksForAndOtherRunsGoFirstMeanwhile)
{
    fb::Worker worker(Db());
    Recorder recorder(worker);
    fb::RowOptions options;
    options.demand = 10;
    const int rows = worker.Rows(worker.NewLane(), u("SELECT NAME FROM KUNDEN ORDER BY KDNR"), options);
    const Recorder::Run& r = recorder.WaitFor(rows, "finished");
    EXPECT_EQ(r.values.size(), 10u);
    EXPECT_FALSE(r.ends.back().atEnd);

    // The paused cursor stays open while a count of another lane runs.
    const int count = worker.Count(worker.NewLane(), SqlText::Keyword("SELECT COUNT(*) FROM KUNDEN"), {});
    EXPECT_EQ(recorder.WaitFor(count, "counted").count, 3000);

    // The demand is a total, not an addition: with 10 rows already delivered, 25 brings 15 more,
    // and the list then equals the first 25 names.
    worker.FetchMore(rows, 25);
    recorder.WaitFor(rows, "finished", 2);
    EXPECT_EQ(r.values, std::vector<QString>(namesByKey(25)));
    worker.FetchMore(rows, 100000);
    recorder.WaitFor(rows, "finished", 3);
    EXPECT_EQ(r.values.size(), 3000u);
    EXPECT_TRUE(r.ends.back().atEnd);
}

TEST(Worker, CountsChecksAndJobsGiveTheirResults)
{
    fb::Worker worker(Db());
    Recorder recorder(worker);
    // A lane made with false queues its runs instead of letting the newest replace the others. All
    // three runs are submitted before the first wait, so in a lane of the default kind the later
    // ones would stop the earlier ones.
    const int lane = worker.NewLane(false);
    const int count = worker.Count(lane, SqlText::Keyword("SELECT COUNT(*) FROM KUNDEN WHERE KDNR <= 42"), {});
    const int check = worker.Check(lane, u("SELECT NAME FROM KUNDEN WHERE KDNR = 1"));
    // The job passes a value from one statement to the next: MIN(KDNR) gives 1, that fills K, and
    // the name found goes out as a row with 1 as the count. The results reach the recorder through
    // the same signals as those of other runs.
    const int job = worker.Submit(lane, [](fb::WorkerRun& run) {
        // Two statements in the run's one transaction.
        fb::Statement first(&run.Db(), &run.Read());
        first.SetSQL(u("SELECT MIN(KDNR) FROM KUNDEN"));
        first.ExecQuery();
        first.Next();
        fb::Statement second(&run.Db(), &run.Read());
        second.SetSQL(u("SELECT NAME FROM KUNDEN WHERE KDNR = :K"));
        second.SetParamInteger(u("K"), first.AsInteger(0));
        second.ExecQuery();
        second.Next();
        run.Row({second.Value(0)});
        run.Count(first.AsInteger(0));
    });
    EXPECT_EQ(recorder.WaitFor(count, "finished").count, 42);
    EXPECT_TRUE(recorder.WaitFor(check, "finished").plan.contains(u("INDEX"))) << recorder.Of(check).plan.toStdString();
    const Recorder::Run& r = recorder.WaitFor(job, "finished");
    EXPECT_EQ(r.count, 1);
    EXPECT_EQ(r.values, std::vector<QString>(namesByKey(1)));
    EXPECT_EQ(r.ends.back().outcome, fb::RunOutcome::Done);
}

TEST(Worker, TheNewestRunOfALaneStopsTheRunningOneWhichSaysNothingMore)
{
    fb::Worker worker(Db());
    Recorder recorder(worker);
    const int lane = worker.NewLane();
    const int queued = worker.NewLane(false);
    struct Case {
        const char* name;
        std::function<void()> stop;
    };
    int quick = 0;
    const Case cases[] = {
        {"a newer run", [&] { quick = worker.Count(lane, SqlText::Keyword("SELECT COUNT(*) FROM KUNDEN WHERE KDNR <= 7"), {}); }},
        {"Cancel", [&] { worker.Cancel(lane); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The join has 3000 × 3000 × 3000, or 27 billion, combinations to count, so the run cannot
        // end by itself while the test runs.
        const int endless = worker.Count(lane, endlessCount(), {});
        // The stop must meet a statement that is already executing. Without this wait it could
        // reach the run while it is still queued, which is a different path.
        recorder.WaitFor(endless, "started");
        c.stop();
        // A run of another lane waits its turn and is not stopped.
        const int other = worker.Count(queued, SqlText::Keyword("SELECT COUNT(*) FROM KUNDEN WHERE KDNR <= 3"), {});
        EXPECT_EQ(recorder.WaitFor(other, "counted").count, 3);
        recorder.WaitFor(endless, "stopped");
        EXPECT_EQ(recorder.Of(endless).count, -1);
        EXPECT_TRUE(recorder.Of(endless).ends.empty());
    }
    // No wait is needed here: this run was submitted before the `other` of the same pass, whose
    // result has already arrived.
    EXPECT_EQ(recorder.Of(quick).count, 7);
}

TEST(Worker, ARunStillRunningAfterItsTimeSaysItIsSlow)
{
    fb::Worker worker(Db());
    Recorder recorder(worker);
    const int lane = worker.NewLane();
    fb::RunOptions options;
    options.slowAfter = 300ms;
    const int quick = worker.Count(lane, SqlText::Keyword("SELECT COUNT(*) FROM KUNDEN"), options);
    // Both runs share a lane in which a newer run stops the older one, so the quick one must be
    // finished before the endless one is submitted.
    recorder.WaitFor(quick, "finished");
    const int endless = worker.Count(lane, endlessCount(), options);
    recorder.WaitFor(endless, "slow");
    worker.Cancel(lane);
    recorder.WaitFor(endless, "stopped");
    // Checked last, when more than 300 ms have passed since the quick run began, so a slow message
    // that came late for a finished run would be found as well.
    EXPECT_EQ(std::count(recorder.Of(quick).events.begin(), recorder.Of(quick).events.end(), u("slow")), 0);
}

TEST(Worker, FailuresAreOutcomesAndOnlySelectsRun)
{
    struct Case {
        const char* sql;
        const char* serverSays; // empty: our own refusal
    };
    const Case cases[] = {
        {"SELECT NICHTDA FROM KUNDEN", "NICHTDA"},
        {"SELECT ORT FROM GIBTESNICHT", "GIBTESNICHT"},
        {"DELETE FROM KUNDEN", ""},
        {"UPDATE KUNDEN SET ORT = 'x'", ""},
        {"", ""},
    };
    fb::Worker worker(Db());
    Recorder recorder(worker);
    const int lane = worker.NewLane(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        for (const int run : {worker.Rows(lane, u(c.sql), {}), worker.Check(lane, u(c.sql))}) {
            const fb::RunEnd end = recorder.WaitFor(run, "finished").ends.back();
            EXPECT_EQ(end.outcome, fb::RunOutcome::Failed);
            EXPECT_FALSE(end.message.isEmpty());
            EXPECT_TRUE(end.serverMessage.contains(u(c.serverSays))) << end.serverMessage.toStdString();
        }
    }
    // A DELETE that got through would lower the total, and an UPDATE would turn ORT into 'x' and
    // fail the filter; 3000 shows that neither ran.
    const int count = worker.Count(lane, SqlText::Keyword("SELECT COUNT(*) FROM KUNDEN WHERE ORT <> 'x'"), {});
    EXPECT_EQ(recorder.WaitFor(count, "counted").count, 3000) << "nothing was written";
}

TEST(Worker, ADatabaseThatCannotBeReachedIsALostConnection)
{
    TestDatabase own;
    fb::Database moved;
    moved.CopyConnectionValues(own.Db());
    moved.SetDatabaseName(own.Path() + u(".moved"));
    fb::Worker worker(moved);
    Recorder recorder(worker);
    const int lane = worker.NewLane(false);
    // The worker is built without an error although its database does not exist; the failure
    // belongs to the runs. Each of the two reports the loss for itself.
    for (const int run : {worker.Count(lane, SqlText::Keyword("SELECT COUNT(*) FROM KUNDEN"), {}),
                          worker.Rows(lane, u("SELECT ORT FROM KUNDEN"), {})}) {
        const fb::RunEnd end = recorder.WaitFor(run, "finished").ends.back();
        EXPECT_EQ(end.outcome, fb::RunOutcome::ConnectionLost);
        EXPECT_TRUE(end.message.contains(u(".moved"))) << end.message.toStdString();
    }
}

TEST(Worker, TheFirstWorkerOfAConnectionIsTheOneItsClientsFind)
{
    EXPECT_EQ(fb::Worker::For(Db()), nullptr);
    {
        fb::Worker first(Db());
        fb::Worker second(Db());
        EXPECT_EQ(fb::Worker::For(Db()), &first);
    }
    EXPECT_EQ(fb::Worker::For(Db()), nullptr);
}

TEST(Worker, ClosingWhileItAttachesToAServerThatDoesNotAnswerDoesNotWait)
{
    SilentServer server;
    fb::Database silent;
    silent.SetDatabaseName(server.DatabaseName());
    silent.SetUserName(u("SYSDBA"));
    auto worker = std::make_unique<fb::Worker>(silent);
    Recorder recorder(*worker);
    const int run = worker->Count(worker->NewLane(), SqlText::Keyword("SELECT COUNT(*) FROM KUNDEN"), {});
    // The client has reached the server and now waits for an answer that does not come; closing
    // earlier would not test a hanging attach.
    ASSERT_TRUE(server.Connected());

    // The client library gives up an unanswered attach only after minutes; the bound
    // tells a close that waited for it from one that did not.
    QElapsedTimer closing;
    closing.start();
    worker.reset();
    EXPECT_LT(closing.elapsed(), 30000) << "closing waited for the attach";

    // Closing the server makes the pending attach fail, which lets the abandoned thread end; until
    // then it outlives its worker.
    server.Close();
    EXPECT_TRUE(fb::Worker::WaitForThreadsToEnd(120s)) << "the thread left behind ends once the attach fails";
    // Delivers whatever is still queued for the recorder. Without it the list could be empty even
    // if the worker had spoken.
    QCoreApplication::processEvents();
    EXPECT_TRUE(recorder.Of(run).events.empty()) << "a closed worker says nothing";
}

// A server that restarted while the worker waited: the worker's attachment is gone,
// and the next run attaches again by itself instead of failing.
TEST(WorkerServer, AfterARestartTheNextRunAttachesAgainAndSucceeds)
{
    FirebirdServer server;
    const QString name = server.BuildDatabase(u("t.fdb"), {}, u("create table T (X integer);\n"), false);
    const auto main = server.Connect(name);
    fb::Worker worker(*main);
    Recorder recorder(worker);
    const int lane = worker.NewLane();
    const SqlText count = SqlText::Keyword("select count(*) from T");
    // The first run makes the worker attach, so that the restart has an attachment to break.
    EXPECT_EQ(recorder.WaitFor(worker.Count(lane, count, {}), "finished").count, 0);

    server.Restart();
    const auto& after = recorder.WaitFor(worker.Count(lane, count, {}), "finished");
    ASSERT_EQ(after.ends.size(), 1u);
    EXPECT_EQ(after.ends[0].outcome, fb::RunOutcome::Done) << after.ends[0].message.toStdString();
    EXPECT_EQ(after.count, 0);

    // With the server gone for good, the run says the connection is lost.
    server.Stop();
    const auto& gone = recorder.WaitFor(worker.Count(lane, count, {}), "finished");
    ASSERT_EQ(gone.ends.size(), 1u);
    EXPECT_EQ(gone.ends[0].outcome, fb::RunOutcome::ConnectionLost);
}

// A worker closed while its statement waits for a stopped server: the connection is
// closed on this side and its thread ends, the server still stopped.
TEST(WorkerServer, ClosingWhileAStatementWaitsForAStoppedServerLeavesNoThread)
{
    FirebirdServer server;
    const QString name = server.BuildDatabase(u("t.fdb"), {}, u("create table T (X integer);\n"), false);
    const auto main = server.Connect(name);
    auto worker = std::make_unique<fb::Worker>(*main);
    Recorder recorder(*worker);
    const int lane = worker->NewLane();
    const SqlText count = SqlText::Keyword("select count(*) from T");
    // Completing a run first means the worker is attached, so the next one hangs in its statement
    // and not in the attach.
    recorder.WaitFor(worker->Count(lane, count, {}), "finished");

    server.Pause();
    recorder.WaitFor(worker->Count(lane, count, {}), "started");
    worker.reset();
    // The result is kept instead of checked at once, so that the server is resumed whatever came
    // out. The second wait begins only if the first succeeded.
    const bool ended = fb::Worker::WaitForThreadsToEnd(30s) && fb::Database::WaitForDetachesToEnd(30s);
    server.Resume();
    EXPECT_TRUE(ended) << "a thread still waits for the stopped server";
}

} // namespace
