// The connection: connecting embedded, the list of user tables, and the errors of
// a missing file, a closed connection and of objects that outlive their connection.

#include "platform/fbclient/Database.h"
#include "platform/fbclient/Statement.h"
#include "platform/fbclient/Transaction.h"
#include "tests/dbsupport/TestDatabase.h"

#include "basis/Exceptions.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The parameter list for transactions that only read. With rec_version a reader gets the last
// committed version of a record that someone else is changing, and nowait makes a conflict fail at
// once instead of blocking the test.
QStringList ReadCommitted()
{
    return {QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")};
}

TEST(Database, ConnectsEmbeddedWithDialectOneAndWin1252)
{
    fb::Database db;
    db.SetDatabaseName(TestDatabase::Shared().Path());
    db.SetUserName(QStringLiteral("SYSDBA"));
    EXPECT_FALSE(db.Connected());
    db.Connect();
    ASSERT_TRUE(db.Connected());
    db.Connect(); // a second connect changes nothing

    fb::Transaction tr(&db, ReadCommitted());
    tr.StartTransaction();
    fb::Statement st(&db, &tr);
    // The monitoring tables let the server itself report dialect and character set, so the checks
    // do not rest on what the client object believes.
    st.SetSQL(QStringLiteral("select MON$SQL_DIALECT from MON$DATABASE"));
    st.ExecQuery();
    ASSERT_TRUE(st.Next());
    EXPECT_EQ(st.AsInteger(0), 1);
    // The filter on current_connection picks this attachment's own row, and the join turns the
    // numeric character set id into its name. The name column is a blank-padded CHAR, so the
    // comparison below also needs AsString to deliver it without the padding.
    st.SetSQL(QStringLiteral("select c.RDB$CHARACTER_SET_NAME from MON$ATTACHMENTS a "
                             "join RDB$CHARACTER_SETS c on c.RDB$CHARACTER_SET_ID = a.MON$CHARACTER_SET_ID "
                             "where a.MON$ATTACHMENT_ID = current_connection"));
    st.ExecQuery();
    ASSERT_TRUE(st.Next());
    EXPECT_EQ(st.AsString(0), QStringLiteral("WIN1252"));
    tr.Commit();

    db.Disconnect();
    EXPECT_FALSE(db.Connected());
    db.Disconnect(); // nothing to do
}

TEST(Database, ListsUserTablesWithoutViewsOrderedByName)
{
    // AAA_ERSTE is created last but has to come first in the list, which shows that the order
    // comes from the name and not from the creation. The view would stand between KUNDEN and
    // KVRDEF if views were not left out.
    TestDatabase own(QStringLiteral("create view KUNDEN_KOELN as select * from KUNDEN where ORT = 'Köln';\n"
                                    "create table AAA_ERSTE (X integer);\n"));
    const QStringList tables = own.Db().GetTableNames();
    EXPECT_EQ(tables, (QStringList{"AAA_ERSTE", "KONTAKTE", "KUNDEN", "KVRDEF", "LOCKING", "USERTABLE"}));
}

TEST(Database, MissingFileFailsWithTheServersText)
{
    QTemporaryDir dir;
    fb::Database db;
    db.SetDatabaseName(dir.filePath(QStringLiteral("fehlt.fdb")));
    db.SetUserName(QStringLiteral("SYSDBA"));
    // Caught by hand instead of with EXPECT_THROW, because the parts of the error are checked one
    // by one.
    try {
        db.Connect();
        FAIL() << "connected to a missing file";
    } catch (const EDatabaseError& e) {
        // The message is the library's own text with the full path, while the server's wording is
        // kept apart in serverMessage().
        EXPECT_EQ(e.message(), QStringLiteral("Verbindung zur Datenbank \"%1\" nicht möglich")
                                   .arg(dir.filePath(QStringLiteral("fehlt.fdb"))));
        EXPECT_EQ(e.id(), QStringLiteral("fbclient_2"));
        EXPECT_TRUE(e.serverMessage().contains(QStringLiteral("fehlt.fdb"))) << e.what();
        EXPECT_NE(e.sqlCode(), 0);
    }
    EXPECT_FALSE(db.Connected());
}

TEST(Database, WorkWithoutConnectionFailsClearly)
{
    fb::Database db;
    EXPECT_THROW(db.Connect(), EDatabaseError); // no name
    fb::Transaction tr(&db);
    EXPECT_THROW(tr.StartTransaction(), EDatabaseError);
    fb::Statement st(&db, &tr);
    // Setting the text needs no connection. The error comes only with Prepare or ExecQuery.
    st.SetSQL(QStringLiteral("select 1 from RDB$DATABASE"));
    EXPECT_THROW(st.Prepare(), EDatabaseError);
    EXPECT_THROW(st.ExecQuery(), EDatabaseError);
    EXPECT_THROW(db.GetTableNames(), EDatabaseError);
}

// Disconnecting ends what runs on the connection; the objects stay usable after a
// new connect, and objects that outlive their connection fail instead of crashing.
TEST(Database, DisconnectRollsBackAndObjectsSurvive)
{
    TestDatabase own;
    fb::Database& db = own.Db();
    fb::Transaction tr(&db, {QStringLiteral("write")});
    tr.StartTransaction();
    fb::Statement st(&db, &tr);
    st.SetSQL(QStringLiteral("update KUNDEN set NAME = 'Geändert' where KDNR = 1"));
    st.ExecQuery();
    // A second statement is needed so that the disconnect meets an open cursor as well as the
    // executed, uncommitted update.
    fb::Statement cursor(&db, &tr);
    cursor.SetSQL(QStringLiteral("select KDNR from KUNDEN"));
    cursor.ExecQuery();
    ASSERT_TRUE(cursor.Next());

    db.Disconnect();
    EXPECT_FALSE(tr.Active());
    EXPECT_FALSE(cursor.Open());
    EXPECT_FALSE(st.Prepared());
    // Next has to throw here. A plain false would look like the normal end of the rows to a
    // reading loop.
    EXPECT_THROW(cursor.Next(), EDatabaseError);

    // The same transaction and statement objects are used again after the reconnect, without being
    // attached anew.
    db.Connect();
    tr.StartTransaction();
    st.SetSQL(QStringLiteral("select NAME from KUNDEN where KDNR = 1"));
    st.ExecQuery();
    ASSERT_TRUE(st.Next());
    EXPECT_NE(st.AsString(0), QStringLiteral("Geändert")); // the update was rolled back
    tr.Commit();

    auto gone = std::make_unique<fb::Database>();
    fb::Transaction orphan(gone.get());
    fb::Statement orphanStatement(gone.get(), &orphan);
    // The database dies before the transaction and the statement that were given its address. Both
    // must then report a null database, as their own destructors still run at the end of the test.
    gone.reset();
    EXPECT_EQ(orphan.DefaultDatabase(), nullptr);
    EXPECT_EQ(orphanStatement.GetDatabase(), nullptr);
    EXPECT_THROW(orphan.StartTransaction(), EDatabaseError);
}

} // namespace
