// What the Firebird layer asks a server, counted in round trips through the tests'
// proxy in front of the private server: a count is one request, the plan comes with
// the prepare, the connection's read transaction is started once; and the values
// those give are the ones the long way gives.

#include "platform/fbclient/Database.h"
#include "platform/fbclient/Statement.h"
#include "platform/fbclient/Transaction.h"

#include "basis/Exceptions.h"
#include "db/DbScripts.h"
#include "tests/support/FirebirdServer.h"
#include "tests/support/RoundTripProxy.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Measures what database calls cost by reading a proxy's counter before and after a piece of work.
// One server with one demo database serves the whole suite, while SetUp gives each test its own
// proxy and a connection that runs through it. The tests warm up whatever must not be counted,
// such as the read transaction, and then wrap just the call in question in TripsOf. Because the
// database is shared, the test that adds a row takes it out again.
QString u(const char* utf8) { return QString::fromUtf8(utf8); }

class RoundTrips : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        server_ = new FirebirdServer;
        name_ = server_->BuildDatabase(u("trips.fdb"), DemoDatabaseScripts(), {}, false);
    }
    static void TearDownTestSuite()
    {
        delete server_;
        server_ = nullptr;
    }
    // Connecting here keeps the cost of the attach out of later counts. It does not start the read
    // transaction, whose first use still costs a trip of its own.
    void SetUp() override
    {
        proxy_ = std::make_unique<RoundTripProxy>(server_->Port());
        db_.SetDatabaseName(proxy_->Through(name_));
        db_.SetUserName(server_->UserName());
        db_.SetPassword(server_->Password());
        db_.Connect();
    }
    // The round trips that `work` costs.
    int TripsOf(const std::function<void()>& work)
    {
        // The counter runs on for the life of the proxy, so the difference is what counts; earlier
        // work in the same test drops out.
        const int before = proxy_->RoundTrips();
        work();
        return proxy_->RoundTrips() - before;
    }

    static FirebirdServer* server_;
    static QString name_;
    std::unique_ptr<RoundTripProxy> proxy_;
    // Declared after the proxy and therefore destroyed before it, so the connection ends while the
    // proxy it runs through still exists.
    fb::Database db_;
};

FirebirdServer* RoundTrips::server_ = nullptr;
QString RoundTrips::name_;

TEST_F(RoundTrips, ACountIsOneRequestAndGivesWhatTheCursorGives)
{
    // Fetched before the loop so that starting the transaction is not charged to the first count,
    // which must come to exactly 1.
    fb::Transaction& read = db_.ReadTransaction();
    struct Case {
        const char* sql;
    };
    const Case cases[] = {
        {"SELECT COUNT(*) FROM KUNDEN"},
        {"SELECT COUNT(*) FROM KUNDEN WHERE ORT = 'Köln'"},
        {"SELECT COUNT(*) FROM KUNDEN WHERE KDNR < 0"},
        {"SELECT COUNT(*) FROM (SELECT FIRST 25 1 AS N FROM KUNDEN)"},
        {"SELECT MAX(KDNR) FROM KUNDEN"},
        {"SELECT MAX(KDNR) FROM KUNDEN WHERE KDNR < 0"}, // NULL: 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        fb::Statement statement(&db_, &read);
        statement.SetSQL(u(c.sql));
        statement.ExecQuery();
        statement.Next();
        // MAX over no rows still yields one row, holding NULL. The cursor path turns that into 0
        // here, to match what ExecuteCount is expected to return.
        const qint64 expected = statement.IsNull(0) ? 0 : statement.AsInteger(0);
        statement.Close();
        // Starts at a value none of the cases expects, so a result that was not assigned shows up
        // in the comparison.
        qint64 count = -1;
        EXPECT_EQ(TripsOf([&] { count = fb::ExecuteCount(db_, read, u(c.sql)); }), 1);
        EXPECT_EQ(count, expected);
    }
}

TEST_F(RoundTrips, ARefusedCountRaisesTheServersError)
{
    try {
        fb::ExecuteCount(db_, db_.ReadTransaction(), u("SELECT COUNT(*) FROM KUNDEN WHERE NICHTDA = 1"));
        ADD_FAILURE() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.sqlCode(), -206);
        EXPECT_TRUE(e.serverMessage().contains(u("NICHTDA")));
    }
    // The transaction serves on.
    EXPECT_EQ(fb::ExecuteCount(db_, db_.ReadTransaction(), u("SELECT COUNT(*) FROM KUNDEN WHERE KDNR <= 3")), 3);
}

TEST_F(RoundTrips, ThePlanComesWithThePrepare)
{
    // Asking for the read transaction here starts it outside the measured block; otherwise its
    // start would add to the single trip expected for prepare and plan.
    fb::Statement statement(&db_, &db_.ReadTransaction());
    statement.SetSQL(u("SELECT NAME FROM KUNDEN WHERE KDNR = 7"));
    QString plan;
    EXPECT_EQ(TripsOf([&] {
                  statement.Prepare();
                  plan = statement.Plan();
              }),
              1);
    EXPECT_TRUE(plan.contains(u("INDEX"))) << plan.toStdString();
}

TEST_F(RoundTrips, TheReadTransactionStartsOnceAndSeesWhatOthersCommit)
{
    EXPECT_EQ(TripsOf([&] { db_.ReadTransaction(); }), 1);
    // The transaction is already running, so asking again sends nothing.
    EXPECT_EQ(TripsOf([&] { db_.ReadTransaction(); }), 0);
    const qint64 before = fb::ExecuteCount(db_, db_.ReadTransaction(), u("SELECT COUNT(*) FROM KUNDEN"));

    // Connects by the plain database name, not through the proxy, so this connection's traffic
    // does not reach the counter.
    const std::unique_ptr<fb::Database> other = server_->Connect(name_);
    {
        fb::Transaction write(other.get(), fb::TransactionPreset::WriteCommitted);
        write.StartTransaction();
        fb::Statement insert(other.get(), &write);
        insert.SetSQL(u("INSERT INTO KUNDEN (KDNR, NAME) VALUES (990001, 'Neu')"));
        insert.ExecQuery();
        write.Commit();
    }
    // The read transaction has stayed open since the first count, yet it must see the new row. One
    // with a fixed snapshot would still give the old number.
    EXPECT_EQ(fb::ExecuteCount(db_, db_.ReadTransaction(), u("SELECT COUNT(*) FROM KUNDEN")), before + 1);
    {
        // Restores the shared database: a leftover row 990001 would change the counts other tests
        // see.
        fb::Transaction write(other.get(), fb::TransactionPreset::WriteCommitted);
        write.StartTransaction();
        fb::Statement remove(other.get(), &write);
        remove.SetSQL(u("DELETE FROM KUNDEN WHERE KDNR = 990001"));
        remove.ExecQuery();
        write.Commit();
    }

    // Its end goes with the connection's, and a new connection starts it again.
    db_.Disconnect();
    db_.Connect();
    EXPECT_EQ(TripsOf([&] { db_.ReadTransaction(); }), 1);
    EXPECT_TRUE(db_.ReadTransaction().Active());
}

TEST_F(RoundTrips, TheReadTransactionWritesNothing)
{
    EXPECT_THROW(fb::ExecuteCount(db_, db_.ReadTransaction(), u("SELECT COUNT(*) FROM KUNDEN; DELETE FROM KUNDEN")),
                 EDatabaseError);
    fb::Statement statement(&db_, &db_.ReadTransaction());
    statement.SetSQL(u("DELETE FROM KUNDEN"));
    EXPECT_THROW(statement.ExecQuery(), EDatabaseError);
    // Shows two things at once: the refused statements left the rows in place, and the same
    // transaction can still be used after both errors.
    EXPECT_GT(fb::ExecuteCount(db_, db_.ReadTransaction(), u("SELECT COUNT(*) FROM KUNDEN")), 0);
}

} // namespace
