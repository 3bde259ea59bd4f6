// Live counts on their own attachment: they match what the host gets for the returned
// condition, a newer request stops the running one, a slow count turns bounded.

#include "selection/LiveCount.h"
#include "tests/dbsupport/TestDatabase.h"
#include "tests/selection/SelectionDbTestUtil.h"
#include "tests/support/FirebirdServer.h"

#include "db/DbScripts.h"
#include "basis/NameValueList.h"
#include "basis/TextHelpers.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <vector>

using namespace seltest;
using namespace std::chrono_literals;

namespace {

// Collects the results the worker hands over.
class Results {
public:
    TLiveCounter::ResultHandler Handler()
    {
        return [this](const LiveCountResult& r) {
            const std::lock_guard<std::mutex> lock(mutex_);
            results_.push_back(r);
            arrived_.notify_all();
        };
    }
    // The result of that request; waits for it (the guard only stops a hung test).
    LiveCountResult WaitFor(quint64 request)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        const bool arrived = arrived_.wait_for(lock, 120s, [&] {
            for (const LiveCountResult& r : results_)
                if (r.request == request)
                    return true;
            return false;
        });
        EXPECT_TRUE(arrived) << "no result for request " << request;
        for (const LiveCountResult& r : results_)
            if (r.request == request)
                return r;
        return {};
    }
    std::vector<LiveCountResult> All()
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return results_;
    }

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<LiveCountResult> results_;
};

// Per customer a scan of the whole table: quadratic, slow for every machine, and
// true for every row, so that a bound is reached at once.
SqlText slowCondition()
{
    return SqlText::Keyword("(select count(*) from KUNDEN b where b.NAME || '' containing 'zz' || "
                            "KUNDEN.NAME) = 0");
}

QString returnedWhere(TSelectionModel& model)
{
    return GetParamValue(model.ConfirmedResult(), QStringLiteral("SQLWhere"));
}

using TreeBuilder = void (*)(TSelectionModel&);

struct TreeCase {
    const char* name;
    TreeBuilder build;
    const char16_t* hostParams = u"";
};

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
         const int a = addCondition(m, m.ConditionGroupId, u("Ort ="), u("Berlin"));
         addCondition(m, a, u("UND Nr <"), u("1000"));
         addCondition(m, a, u("ODER Name enthält"), u("er"));
         const int c = addCondition(m, m.ConditionGroupId, u("ODER Umsatz >"), u("5000,5"));
         addCondition(m, c, u("UND Geburtstag nicht_leer"), QString());
     }},
    {"default filter", [](TSelectionModel& m) { m.ApplyHostValues(); }, u"Filter=Kunden bis 42\r\nFilterSQL=KDNR <= 42"},
};

TEST(LiveCount, CountsMatchTheRowsTheHostGetsForTheReturnedCondition)
{
    fb::Database& db = TestDatabase::Shared().Db();
    Results results;
    TLiveCounter counter(db, {}, results.Handler());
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

    Results results;
    TLiveCounter counter(db, {}, results.Handler());
    const quint64 request = counter.Request(SqlText::TableName(u("KUNDEN")), model.BuildGroupWhereSql(b1));
    EXPECT_EQ(results.WaitFor(request).count,
              hostCount(db, u("ORT = 'Berlin' and (KDNR < 1000 or NAME containing 'er')")));
    EXPECT_EQ(model.BuildGroupWhereSql(a).str(), model.BuildWhere());
    EXPECT_TRUE(model.BuildGroupWhereSql(model.SortGroupId).isEmpty());
}

TEST(LiveCount, ANewRequestStopsTheRunningCountWhichGivesNoResult)
{
    fb::Database& db = TestDatabase::Shared().Db();
    Results results;
    TLiveCounter::Options options;
    options.boundAfter = 600s; // the slow count would run for good
    TLiveCounter counter(db, options, results.Handler());
    const quint64 slow = counter.Request(SqlText::TableName(u("KUNDEN")), slowCondition());
    std::this_thread::sleep_for(200ms); // let it reach the server
    const quint64 quick = counter.Request(SqlText::TableName(u("KUNDEN")), SqlText::Keyword("KDNR <= 10"));
    EXPECT_EQ(results.WaitFor(quick).count, 10);
    for (const LiveCountResult& r : results.All())
        EXPECT_NE(r.request, slow);
    EXPECT_EQ(counter.StoppedCount(), 1u);
}

TEST(LiveCount, SlowCountTurnsIntoABoundedCount)
{
    Results results;
    TLiveCounter::Options options;
    options.boundAfter = 300ms;
    options.bound = 25;
    TLiveCounter counter(TestDatabase::Shared().Db(), options, results.Handler());
    const LiveCountResult result = results.WaitFor(counter.Request(SqlText::TableName(u("KUNDEN")), slowCondition()));
    EXPECT_EQ(result.kind, LiveCountResult::Kind::AtLeast) << result.message.toStdString();
    EXPECT_EQ(result.Text(), u("> 25"));
    // A bound above the matches is an exact count.
    const LiveCountResult few = results.WaitFor(
        counter.Request(SqlText::TableName(u("KUNDEN")), SqlText::Keyword("KDNR <= 3 and ") + slowCondition()));
    EXPECT_EQ(few.Text(), u("3"));
}

TEST(LiveCount, RefusedConditionGivesAFailureInGermanWords)
{
    Results results;
    TLiveCounter counter(TestDatabase::Shared().Db(), {}, results.Handler());
    const LiveCountResult result =
        results.WaitFor(counter.Request(SqlText::TableName(u("KUNDEN")), SqlText::Keyword("ORTALT = 1")));
    EXPECT_EQ(result.kind, LiveCountResult::Kind::Failed);
    EXPECT_EQ(result.Text(), u("?"));
    EXPECT_TRUE(result.message.contains(u("Unbekannte Spalte"))) << result.message.toStdString();
}

TEST(LiveCount, ThroughThePrivateServerCountAndStop)
{
    FirebirdServer server;
    const QString name = server.BuildDatabase(QStringLiteral("live.fdb"), DemoDatabaseScripts(), {}, false);
    const std::unique_ptr<fb::Database> host = server.Connect(name);
    TSelectionModel model;
    startDemoTree(model);
    addCondition(model, model.ConditionGroupId, u("Name BEGINNT"), u("m"));
    addCondition(model, model.ConditionGroupId, u("ODER Nr >"), u("2990"));

    Results results;
    TLiveCounter::Options options;
    options.boundAfter = 600s;
    TLiveCounter counter(*host, options, results.Handler());
    counter.Request(SqlText::TableName(u("KUNDEN")), slowCondition());
    std::this_thread::sleep_for(200ms);
    const quint64 request = counter.Request(SqlText::TableName(u("KUNDEN")), model.ReturnedWhereSql());
    EXPECT_EQ(results.WaitFor(request).count, hostCount(*host, returnedWhere(model)));
    EXPECT_EQ(counter.StoppedCount(), 1u);
}

TEST(LiveCount, LearnsWhetherATableIsLargeInTheWorkerOnce)
{
    fb::Database& db = TestDatabase::Shared().Db();
    const qint64 rows = hostCount(db, QString());
    struct Case {
        const char* table;
        qint64 largeFrom;
        bool large;
    };
    const Case cases[] = {{"KUNDEN", rows, true}, {"kunden", rows + 1, false}, {"KUNDENALT", 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        Results results;
        TLiveCounter counter(db, {}, results.Handler());
        EXPECT_EQ(counter.TableIsLarge(u(c.table)), std::nullopt) << "nothing known before it is learnt";
        counter.LearnTableSize(u(c.table), c.largeFrom);
        counter.LearnTableSize(u(c.table), 1); // asked before: the first answer stands
        // A count asked meanwhile comes first and is not stopped by the size.
        const quint64 request = counter.Request(SqlText::TableName(u("KUNDEN")), SqlText::Keyword("KDNR <= 10"));
        EXPECT_EQ(results.WaitFor(request).count, 10);
        for (int i = 0; i < 12000 && !counter.TableIsLarge(u(c.table)); ++i)
            std::this_thread::sleep_for(10ms);
        EXPECT_EQ(counter.TableIsLarge(u(c.table)), std::optional<bool>(c.large));
        EXPECT_EQ(counter.StoppedCount(), 0u);
    }
}

// A port that takes connections but never answers: an attach to it waits.
class SilentServer {
public:
    SilentServer()
    {
        socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(socket_, 4) != 0
            || ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            ADD_FAILURE() << "no listening socket";
        port_ = ntohs(address.sin_port);
    }
    ~SilentServer() { Close(); }
    QString DatabaseName() const { return u("127.0.0.1/%1:/nirgends/live.fdb").arg(port_); }
    // Whether a client has connected (waits; the guard only stops a hung test).
    bool Connected() const
    {
        pollfd request{socket_, POLLIN, 0};
        return ::poll(&request, 1, 60000) == 1;
    }
    // Refuses the waiting client: its attach fails.
    void Close()
    {
        if (socket_ >= 0)
            ::close(socket_);
        socket_ = -1;
    }

private:
    int socket_ = -1;
    int port_ = 0;
};

TEST(LiveCount, ClosingWhileTheWorkerAttachesToAServerThatDoesNotAnswerDoesNotWait)
{
    SilentServer server;
    fb::Database silent;
    silent.SetDatabaseName(server.DatabaseName());
    silent.SetUserName(u("SYSDBA"));
    Results results;
    auto counter = std::make_unique<TLiveCounter>(silent, TLiveCounter::Options{}, results.Handler());
    counter->Request(SqlText::TableName(u("KUNDEN")), SqlText());
    ASSERT_TRUE(server.Connected());

    // The guard only ends a hung close.
    auto closed = std::async(std::launch::async, [&counter] { counter.reset(); });
    ASSERT_EQ(closed.wait_for(60s), std::future_status::ready) << "closing waited for the attach";

    server.Close();
    EXPECT_TRUE(TLiveCounter::WaitForWorkersToEnd(120s)) << "the worker left behind ends once the attach fails";
    EXPECT_TRUE(results.All().empty()) << "a closed counter hands over nothing";
}

} // namespace
