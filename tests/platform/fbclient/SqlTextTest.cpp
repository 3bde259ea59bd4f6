// The host's own condition and sort list, table names and the plan and cancel entries
// of the Firebird layer.

#include "platform/fbclient/Database.h"
#include "platform/fbclient/SqlText.h"
#include "platform/fbclient/Statement.h"
#include "platform/fbclient/Transaction.h"
#include "tests/dbsupport/TestDatabase.h"

#include "basis/Exceptions.h"

#include <gtest/gtest.h>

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
