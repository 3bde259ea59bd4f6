// Live counts on their own attachment: they match what the host gets for the returned
// condition, a newer request stops the running one, a slow count turns bounded.

#include "selection/LiveCount.h"
#include "platform/fbclient/Worker.h"
#include "tests/dbsupport/TestDatabase.h"
#include "tests/selection/SelectionDbTestUtil.h"
#include "tests/support/FirebirdServer.h"
#include "tests/support/WhenModalShown.h"

#include "db/DbScripts.h"
#include "basis/NameValueList.h"
#include "basis/TextHelpers.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <vector>

using namespace seltest;
using namespace std::chrono_literals;

namespace {

// Collects the results the counter hands over.
class Results {
public:
    // The returned lambda holds this, so a Results object must stay where it is and outlive the
    // counter it serves. The tests declare it before the counter for that reason: locals are
    // destroyed in reverse order, and the counter goes first.
    TLiveCounter::ResultHandler Handler()
    {
        return [this](const LiveCountResult& r) { results_.push_back(r); };
    }
    // The result of that request; turns the event loop until it came (the guard only
    // stops a hung test).
    LiveCountResult WaitFor(quint64 request)
    {
        // The pointer leads into results_, whose elements may move when another result is pushed.
        // It is therefore looked up afresh on every turn of the wait and copied out before the
        // event loop runs again.
        const auto find = [&]() -> const LiveCountResult* {
            for (const LiveCountResult& r : results_)
                if (r.request == request)
                    return &r;
            return nullptr;
        };
        // A timeout is recorded as a failure but does not end the test: the caller then gets a
        // default-constructed result, and its own expectations run against that.
        EXPECT_TRUE(WaitUntil([&] { return find() != nullptr; }, 120000)) << "no result for request " << request;
        return find() ? *find() : LiveCountResult{};
    }
    const std::vector<LiveCountResult>& All() const { return results_; }

private:
    std::vector<LiveCountResult> results_;
};

// Waits until the worker says that one of its runs was stopped on the server.
void waitForAStop(QSignalSpy& stops)
{
    // Returns at once when a stop has already been recorded. It asks for at least one stop, so
    // tests that need exactly one check the count themselves afterwards.
    EXPECT_TRUE(WaitUntil([&] { return stops.count() > 0; }, 120000)) << "no count was stopped";
}

// Per customer a scan of the whole table: quadratic, slow for every machine, and
// true for every row, so that a bound is reached at once.
SqlText slowCondition()
{
    // The inner query counts names that contain 'zz' followed by the outer row's own name. Where
    // no such name exists the count is 0 and the row passes. Inside it the table is called b, so
    // KUNDEN.NAME means the outer row; the condition therefore fits only a statement that reads
    // KUNDEN under its own name.
    return SqlText::Keyword("(select count(*) from KUNDEN b where b.NAME || '' containing 'zz' || "
                            "KUNDEN.NAME) = 0");
}

// Takes the condition from the text the host receives, not from ReturnedWhereSql, which the
// counter is given. Comparing the two counts thus also checks that both forms of the condition
// mean the same.
QString returnedWhere(TSelectionModel& model)
{
    return GetParamValue(model.ConfirmedResult(), QStringLiteral("SQLWhere"));
}

// Each entry fills a fresh tree. The number addCondition gives back is the parent for conditions
// nested below it; conditions under ConditionGroupId stand side by side at the top. The last entry
// adds no condition itself but takes over the filter from its host parameters.
const TreeCase treeCases[] = {
    {"empty tree", [](TSelectionModel&) {}},
    {"one condition", [](TSelectionModel& m) { addCondition(m, m.ConditionGroupId, u("Ort ="), u("Berlin")); }},
    {"AND", [](TSelectionModel& m) {
         const int a = addCondition(m, m.ConditionGroupId, u("Ort ="), u("Berlin"));
         addCondition(m, a, u("UND Nr <"), u("1500"));
     }},
    {"OR", [](TSelectionModel& m) {
         addCondition(m, m.ConditionGroupId, u("Ort ="), u("Berlin"));
         addCondition(m, m.ConditionGroupId, u("ODER Name BEGINNT"), u("sch"));
     }},
    {"nested groups", [](TSelectionModel& m) {
         // Both following conditions hang below a, so they form one bracket: Ort = Berlin and (Nr
         // < 1000 or Name contains er). The Umsatz condition further down is an alternative to
         // that whole branch.
         const int a = addCondition(m, m.ConditionGroupId, u("Ort ="), u("Berlin"));
         addCondition(m, a, u("UND Nr <"), u("1000"));
         addCondition(m, a, u("ODER Name enthält"), u("er"));
         const int c = addCondition(m, m.ConditionGroupId, u("ODER Umsatz >"), u("5000,5"));
         // nicht_leer compares with nothing, so the value stays empty.
         addCondition(m, c, u("UND Geburtstag nicht_leer"), QString());
     }},
    {"default filter", [](TSelectionModel& m) { m.ApplyHostValues(); }, u"Filter=Kunden bis 42\r\nFilterSQL=KDNR <= 42"},
};

TEST(LiveCount, CountsMatchTheRowsTheHostGetsForTheReturnedCondition)
{
    fb::Database& db = TestDatabase::Shared().Db();
    fb::Worker worker(db);
    Results results;
    // One counter serves all cases. Each request must be answered before the next is made, because
    // a newer request stops the running one and the stopped one gives no result.
    TLiveCounter counter(worker, {}, results.Handler());
    for (const TreeCase& c : treeCases) {
        SCOPED_TRACE(c.name);
        TSelectionModel model(THostParams::FromText(QString::fromUtf16(c.hostParams)));
        startDemoTree(model);
        c.build(model);
        const quint64 request =
            counter.Request(SqlText::TableName(model.FieldList.SingleTable()), model.ReturnedWhereSql());
        const LiveCountResult result = results.WaitFor(request);
        EXPECT_EQ(result.kind, LiveCountResult::Kind::Exact) << result.message.toStdString();
        EXPECT_EQ(result.count, hostCount(db, returnedWhere(model)));
        // Guards against a comparison that only holds because both sides found nothing.
        EXPECT_GT(result.count, 0);
    }
}

TEST(LiveCount, GroupOfANodeCountsItsAncestorsAndItsAlternatives)
{
    fb::Database& db = TestDatabase::Shared().Db();
    TSelectionModel model;
    startDemoTree(model);
    const int a = addCondition(model, model.ConditionGroupId, u("Ort ="), u("Berlin"));
    const int b1 = addCondition(model, a, u("UND Nr <"), u("1000"));
    addCondition(model, a, u("ODER Name enthält"), u("er"));
    addCondition(model, model.ConditionGroupId, u("ODER Nr ="), u("7"));

    fb::Worker worker(db);
    Results results;
    TLiveCounter counter(worker, {}, results.Handler());
    // The group of b1 consists of b1 and its alternative on the same level, joined with the
    // ancestor a by AND. The top-level alternative Nr = 7 belongs to another branch and must not
    // appear in the expected condition below.
    const quint64 request = counter.Request(SqlText::TableName(u("KUNDEN")), model.BuildGroupWhereSql(b1));
    EXPECT_EQ(results.WaitFor(request).count,
              hostCount(db, u("ORT = 'Berlin' and (KDNR < 1000 or NAME containing 'er')")));
    // For a node at the top level the group is the whole top level with everything below it, so
    // its text equals the complete condition.
    EXPECT_EQ(model.BuildGroupWhereSql(a).str(), model.BuildWhere());
    // The sort group holds no conditions and yields an empty text.
    EXPECT_TRUE(model.BuildGroupWhereSql(model.SortGroupId).isEmpty());
}

TEST(LiveCount, ANewRequestStopsTheRunningCountWhichGivesNoResult)
{
    fb::Worker worker(TestDatabase::Shared().Db());
    QSignalSpy started(&worker, &fb::Worker::Started);
    QSignalSpy stops(&worker, &fb::Worker::Stopped);
    Results results;
    TLiveCounter::Options options;
    options.boundAfter = 600s; // the slow count would run for good
    TLiveCounter counter(worker, options, results.Handler());
    const quint64 slow = counter.Request(SqlText::TableName(u("KUNDEN")), slowCondition());
    // The slow count has to be running before the next request is made. Otherwise there might be
    // nothing to stop on the server, and the wait for a stop below would fail.
    ASSERT_TRUE(WaitUntil([&] { return started.count() == 1; }, 120000));
    const quint64 quick = counter.Request(SqlText::TableName(u("KUNDEN")), SqlText::Keyword("KDNR <= 10"));
    EXPECT_EQ(results.WaitFor(quick).count, 10);
    // The quick result and the report of the stop are awaited separately, so the test does not
    // depend on which of them comes first. Only when both are in is it checked that the slow
    // request left no result.
    waitForAStop(stops);
    for (const LiveCountResult& r : results.All())
        EXPECT_NE(r.request, slow);
    EXPECT_EQ(stops.count(), 1);
}

TEST(LiveCount, SlowCountTurnsIntoABoundedCount)
{
    fb::Worker worker(TestDatabase::Shared().Db());
    Results results;
    TLiveCounter::Options options;
    // The exact count gets 300 ms before the bounded one takes over. Every row passes the slow
    // condition, so the bound of 25 is soon exceeded and the result reads "> 25" with the kind
    // AtLeast.
    options.boundAfter = 300ms;
    options.bound = 25;
    TLiveCounter counter(worker, options, results.Handler());
    const LiveCountResult result = results.WaitFor(counter.Request(SqlText::TableName(u("KUNDEN")), slowCondition()));
    EXPECT_EQ(result.kind, LiveCountResult::Kind::AtLeast) << result.message.toStdString();
    EXPECT_EQ(result.Text(), u("> 25"));
    // A bound above the matches is an exact count.
    const LiveCountResult few = results.WaitFor(
        counter.Request(SqlText::TableName(u("KUNDEN")), SqlText::Keyword("KDNR <= 3 and ") + slowCondition()));
    // Only three rows have KDNR <= 3, well below the bound of 25. The text is therefore the plain
    // number, whether the count ended within the 300 ms or went on as a bounded one.
    EXPECT_EQ(few.Text(), u("3"));
}

TEST(LiveCount, RefusedConditionGivesAFailureInGermanWords)
{
    fb::Worker worker(TestDatabase::Shared().Db());
    Results results;
    TLiveCounter counter(worker, {}, results.Handler());
    // KUNDEN has no column ORTALT, so the server refuses the statement. The refusal arrives
    // through the same handler as a count, with "?" as its text and the reason in message.
    const LiveCountResult result =
        results.WaitFor(counter.Request(SqlText::TableName(u("KUNDEN")), SqlText::Keyword("ORTALT = 1")));
    EXPECT_EQ(result.kind, LiveCountResult::Kind::Failed);
    EXPECT_EQ(result.Text(), u("?"));
    EXPECT_TRUE(result.message.contains(u("Unbekannte Spalte"))) << result.message.toStdString();
}

TEST(LiveCount, ThroughThePrivateServerCountAndStop)
{
    // Declared first so that it is destroyed last, after the connection, the worker and the
    // counter that depend on it.
    FirebirdServer server;
    const QString name = server.BuildDatabase(QStringLiteral("live.fdb"), DemoDatabaseScripts(), {}, false);
    const std::unique_ptr<fb::Database> host = server.Connect(name);
    TSelectionModel model;
    startDemoTree(model);
    addCondition(model, model.ConditionGroupId, u("Name BEGINNT"), u("m"));
    addCondition(model, model.ConditionGroupId, u("ODER Nr >"), u("2990"));

    fb::Worker worker(*host);
    QSignalSpy started(&worker, &fb::Worker::Started);
    QSignalSpy stops(&worker, &fb::Worker::Stopped);
    Results results;
    TLiveCounter::Options options;
    options.boundAfter = 600s;
    TLiveCounter counter(worker, options, results.Handler());
    // The request number is dropped: this count exists only to be stopped by the next one.
    counter.Request(SqlText::TableName(u("KUNDEN")), slowCondition());
    ASSERT_TRUE(WaitUntil([&] { return started.count() == 1; }, 120000));
    const quint64 request = counter.Request(SqlText::TableName(u("KUNDEN")), model.ReturnedWhereSql());
    EXPECT_EQ(results.WaitFor(request).count, hostCount(*host, returnedWhere(model)));
    waitForAStop(stops);
    EXPECT_EQ(stops.count(), 1);
}

TEST(LiveCount, LearnsWhetherATableIsLargeInTheWorkerOnce)
{
    fb::Database& db = TestDatabase::Shared().Db();
    // An empty condition counts the whole table, which gives the exact border for the cases below.
    const qint64 rows = hostCount(db, QString());
    struct Case {
        const char* table;
        qint64 largeFrom;
        bool large;
    };
    // The first two cases sit on either side of the border: a table with exactly largeFrom rows is
    // large, one row fewer is not. The lower-case name shows that the spelling of the table name
    // does not matter. KUNDENALT is not large even from one row on.
    const Case cases[] = {{"KUNDEN", rows, true}, {"kunden", rows + 1, false}, {"KUNDENALT", 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        // A new worker and counter for each case, so that a size learnt in one case cannot answer
        // the next.
        fb::Worker worker(db);
        QSignalSpy stops(&worker, &fb::Worker::Stopped);
        Results results;
        TLiveCounter counter(worker, {}, results.Handler());
        // An unknown size is nullopt and must not be mistaken for false, which means known and not
        // large.
        EXPECT_EQ(counter.TableIsLarge(u(c.table)), std::nullopt) << "nothing known before it is learnt";
        counter.LearnTableSize(u(c.table), c.largeFrom);
        counter.LearnTableSize(u(c.table), 1); // asked before: the first answer stands
        // A count asked meanwhile is not stopped by the size.
        const quint64 request = counter.Request(SqlText::TableName(u("KUNDEN")), SqlText::Keyword("KDNR <= 10"));
        EXPECT_EQ(results.WaitFor(request).count, 10);
        EXPECT_TRUE(WaitUntil([&] { return counter.TableIsLarge(u(c.table)).has_value(); }, 120000));
        // The second case proves that the later call was ignored: with its threshold of 1 the
        // filled table would be large, but the answer follows rows + 1 and is false.
        EXPECT_EQ(counter.TableIsLarge(u(c.table)), std::optional<bool>(c.large));
        EXPECT_EQ(stops.count(), 0);
    }
}

} // namespace

namespace {

TEST(LiveCount, ASizeTakenAlongByACountThatFailsIsAskedAlone)
{
    fb::Database& db = TestDatabase::Shared().Db();
    fb::Worker worker(db);
    Results results;
    TLiveCounter counter(worker, {}, results.Handler());
    // The size is asked for first and goes along with the count that follows. That count is
    // refused, which must not lose the size: it still arrives later, and as KUNDEN has at least 10
    // rows the answer is true.
    counter.LearnTableSize(u("KUNDEN"), 10);
    const LiveCountResult refused =
        results.WaitFor(counter.Request(SqlText::TableName(u("KUNDEN")), SqlText::Keyword("ORTALT = 1")));
    EXPECT_EQ(refused.kind, LiveCountResult::Kind::Failed);
    EXPECT_TRUE(WaitUntil([&] { return counter.TableIsLarge(u("KUNDEN")).has_value(); }, 120000));
    EXPECT_EQ(counter.TableIsLarge(u("KUNDEN")), std::optional<bool>(true));

    // Taken along by a count that succeeds, the size costs no run of its own.
    fb::Worker second(db);
    QSignalSpy secondRuns(&second, &fb::Worker::Started);
    Results alongResults;
    TLiveCounter along(second, {}, alongResults.Handler());
    along.LearnTableSize(u("KUNDEN"), hostCount(db, QString()) + 1);
    EXPECT_EQ(alongResults.WaitFor(along.Request(SqlText::TableName(u("KUNDEN")), SqlText::Keyword("KDNR <= 10"))).count, 10);
    // Checked without waiting: when the count's result has been handed over, the size that
    // travelled with it must already be known.
    EXPECT_EQ(along.TableIsLarge(u("KUNDEN")), std::optional<bool>(false));
    // Lets a Started signal that is still queued arrive, so that a second run would show up in the
    // count below.
    QCoreApplication::processEvents();
    EXPECT_EQ(secondRuns.count(), 1);
}

} // namespace
