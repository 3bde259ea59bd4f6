// The host's own condition and sort list, table names and the plan and cancel entries
// of the Firebird layer.

#include "platform/fbclient/Database.h"
#include "platform/fbclient/SqlText.h"
#include "platform/fbclient/Statement.h"
#include "platform/fbclient/Transaction.h"
#include "tests/dbsupport/TestDatabase.h"

#include "basis/Exceptions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace {

QString u(const char* utf8) { return QString::fromUtf8(utf8); }

TEST(SqlText, HostConditionStaysOneCondition)
{
    struct Case {
        const char* condition;
        bool taken;
    };
    const Case cases[] = {
        {"KDNR <= 42", true},
        {"(ORT = 'Köln') or (ORT = \"Bonn\")", true},
        {"NAME = 'a)b' and NOTIZ = \"x;y -- z\"", true}, // inside literals nothing counts
        {"NAME = 'O''Brien'", true},
        {"KDNR = 1) or (1 = 1", false},
        {"KDNR = 1; delete from KUNDEN", false},
        {"KDNR = 1 -- ) or 1 = 1", false},
        {"KDNR = 1 /* x */", false},
        {"NAME = 'open", false},
        {"((KDNR = 1)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.condition);
        if (c.taken)
            EXPECT_EQ(SqlText::HostCondition(u(c.condition)).str(), u("(") + u(c.condition) + u(")"));
        else
            EXPECT_THROW(SqlText::HostCondition(u(c.condition)), Exception);
    }
    EXPECT_EQ(SqlText::HostOrderList(u("NAME, KDNR DESC")).str(), u("NAME, KDNR DESC"));
    EXPECT_THROW(SqlText::HostOrderList(u("NAME; drop table KUNDEN")), Exception);
}

TEST(SqlText, TableNamesArePlainNamesNotReservedWords)
{
    EXPECT_EQ(SqlText::TableName(u("KUNDEN")).str(), u("KUNDEN"));
    for (const char* bad : {"", "KUNDEN X", "KUNDEN;", "\"KUNDEN\"", "SELECT", "K.N", "1T"})
        EXPECT_THROW(SqlText::TableName(u(bad)), Exception) << bad;
    // Reserved words in any case, the first and last of the list and those with "$" or "_".
    for (const char* word : {"select", "Year", "ADD", "rdb$db_key", "CHAR_LENGTH", "Character", "current_timestamp"})
        EXPECT_THROW(SqlText::TableName(u(word)), Exception) << word;
    // A letter more or less makes an ordinary name.
    for (const char* name : {"SELECTS", "YEARS", "AD", "RDB$DB_KEYS", "CHAR_", "CHARACTE", "A", "ZZZ", "CURRENT_DATES"})
        EXPECT_EQ(SqlText::TableName(u(name)).str(), u(name)) << name;
}

TEST(SqlText, RefusedNamesAndWordsCarryTheirTextId)
{
    struct Case {
        const char* what;
        std::function<void()> take;
        const char* id;
        const char* message;
    };
    const Case cases[] = {
        {"quoted name in dialect 1", [] { SqlText::Identifier(u("\"Kunden\""), 1); }, "fbclient_38",
         "Der Name '\"Kunden\"' ist nur in SQL-Dialekt 3 ansprechbar"},
        {"no name at all", [] { SqlText::Identifier(u("ORT FROM KUNDEN --"), 3); }, "fbclient_39",
         "Kein gültiger Tabellen- oder Feldname: 'ORT FROM KUNDEN --'"},
        {"unclosed quote in dialect 1", [] { SqlText::Identifier(u("\"ORT"), 1); }, "fbclient_39",
         "Kein gültiger Tabellen- oder Feldname: '\"ORT'"},
        {"field reference", [] { SqlText::FieldReference(u("A B")); }, "fbclient_32",
         "Ungültiger Feldname in der Selektion: 'A B'"},
        {"operator", [] { SqlText::ComparisonOperator(u("=;")); }, "fbclient_33",
         "Ungültiger Vergleichsoperator in der Selektion: '=;'"},
        {"table name", [] { SqlText::TableName(u("SELECT")); }, "fbclient_34", "Ungültiger Tabellenname: 'SELECT'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.take();
            ADD_FAILURE() << "taken";
        } catch (const Exception& e) {
            EXPECT_EQ(e.id(), QString::fromLatin1(c.id));
            EXPECT_EQ(e.message(), u(c.message));
        }
    }
    EXPECT_EQ(SqlText::Identifier(u("\"Kunden\""), 3).str(), u("\"Kunden\""));
}

TEST(FbClient, PlanOfAPreparedStatementAndCancelWithNothingRunning)
{
    fb::Database& db = TestDatabase::Shared().Db();
    fb::Transaction transaction(&db, {u("read_committed"), u("rec_version"), u("nowait")});
    transaction.StartTransaction();
    fb::Statement statement(&db, &transaction);
    statement.SetSQL(u("select 1 from KUNDEN where KDNR = 5"));
    EXPECT_TRUE(statement.Plan().contains(u("PK_KUNDEN"))) << statement.Plan().toStdString();
    statement.SetSQL(u("select 1 from KUNDEN where ORT = 'Köln'"));
    EXPECT_TRUE(statement.Plan().contains(u("KUNDEN NATURAL"))) << statement.Plan().toStdString();
    db.CancelOperation(); // nothing runs: nothing happens, the next statement runs
    statement.ExecQuery();
    EXPECT_TRUE(statement.Next());
    fb::Database idle;
    idle.CancelOperation();
}

} // namespace

namespace {

// Why a worker sends its cancel again until the statement ends: one that comes
// between two calls is gone by the next call, which runs to its end.
TEST(FbClient, ACancelBetweenTwoCallsIsDroppedAndDiscardingLeavesTheAttachmentUsable)
{
    fb::Database worker;
    worker.CopyConnectionValues(TestDatabase::Shared().Db());
    worker.Connect();
    for (const bool discard : {false, true}) {
        fb::Transaction transaction(&worker, {u("read_committed"), u("rec_version"), u("nowait"), u("read")});
        transaction.StartTransaction();
        fb::Statement statement(&worker, &transaction);
        // Enough rows for the server to look for a cancel while it works.
        statement.SetSQL(u("select count(*) from KUNDEN K, KUNDEN L where L.KDNR <= 100"));
        statement.Prepare();
        worker.CancelOperation();
        if (discard)
            worker.DiscardPendingCancel();
        statement.ExecQuery();
        ASSERT_TRUE(statement.Next()) << discard;
        EXPECT_EQ(statement.AsInteger(0), 300000) << discard;
        statement.Close();
        transaction.Rollback();
    }
    worker.Disconnect();
}

} // namespace

namespace {

// A cancel that lands in a call which does not look for it stays on the attachment
// and would stop the next statement: a worker discards it after its statement ended.
TEST(FbClient, CancelsThatLandedDuringShortCallsAreDiscardedBeforeTheNextStatement)
{
    fb::Database worker;
    worker.CopyConnectionValues(TestDatabase::Shared().Db());
    worker.Connect();
    const QStringList readOnly{u("read_committed"), u("rec_version"), u("nowait"), u("read")};
    for (int round = 0; round < 5; ++round) {
        std::atomic<bool> stop{false};
        std::thread canceller([&] {
            while (!stop)
                worker.CancelOperation();
        });
        for (int i = 0; i < 20; ++i) {
            try {
                fb::Transaction transaction(&worker, readOnly);
                transaction.StartTransaction();
                fb::Statement statement(&worker, &transaction);
                statement.SetSQL(u("select KDNR from KUNDEN where KDNR = 5"));
                statement.ExecQuery();
                statement.Next();
                statement.Close();
                transaction.Rollback();
            } catch (const Exception&) {
                // Cancelled: that is what the canceller is for.
            }
        }
        stop = true;
        canceller.join();
        worker.DiscardPendingCancel();
        fb::Transaction transaction(&worker, readOnly);
        transaction.StartTransaction();
        fb::Statement statement(&worker, &transaction);
        statement.SetSQL(u("select count(*) from KUNDEN K, KUNDEN L where L.KDNR <= 100"));
        statement.ExecQuery();
        ASSERT_TRUE(statement.Next()) << round;
        EXPECT_EQ(statement.AsInteger(0), 300000) << round;
        statement.Close();
        transaction.Rollback();
    }
    worker.Disconnect();
}

} // namespace
