// Building databases from scripts: statement splitting with SET TERM, and what a
// failing build leaves behind.

#include "platform/fbclient/DatabaseBuilder.h"

#include "basis/Exceptions.h"
#include "platform/fbclient/Database.h"
#include "platform/fbclient/Statement.h"
#include "platform/fbclient/Transaction.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The statements are expected in script order and without their terminator. The line is counted
// from 1 and is the one where the statement's own text begins, after any comment in front of it.
struct SplitCase {
    const char* script;
    std::vector<std::pair<const char*, int>> statements; // text and line
};

TEST(DatabaseBuilder, SplitsScriptsAtTheCurrentTerminator)
{
    const SplitCase cases[] = {
        {"create table A (X integer);\ncreate table B (Y integer);", {{"create table A (X integer)", 1}, {"create table B (Y integer)", 2}}},
        // terminators inside literals and comments don't count; comments between statements go
        {"-- vorweg;\ninsert into A values (';');\n/* ; */ insert into A values (\"x;\");",
         {{"insert into A values (';')", 2}, {"insert into A values (\"x;\")", 3}}},
        {"SET TERM ^ ;\ncreate procedure P as begin\n  exit;\nend^\nSET TERM ; ^\nselect 1 from RDB$DATABASE;",
         {{"create procedure P as begin\n  exit;\nend", 2}, {"select 1 from RDB$DATABASE", 6}}},
        {"set term !! ;\nexecute block as begin exit; end !!\nset term ;!!\ncommit;",
         {{"execute block as begin exit; end", 2}, {"commit", 4}}},
        {"select 1 from RDB$DATABASE", {{"select 1 from RDB$DATABASE", 1}}}, // last statement without terminator
        {"  \n -- nur Kommentar\n", {}},
    };
    for (const SplitCase& c : cases) {
        const auto got = fb::DatabaseBuilder::SplitScript(QString::fromUtf8(c.script));
        // Has to stop the test on a difference, since the loop below uses the same index for both
        // lists.
        ASSERT_EQ(got.size(), c.statements.size()) << c.script;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].text, QString::fromUtf8(c.statements[i].first)) << c.script;
            EXPECT_EQ(got[i].line, c.statements[i].second) << c.script;
        }
    }
}

TEST(DatabaseBuilder, FailingStatementNamesScriptAndLineAndRemovesTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kaputt.fdb"));
    fb::DatabaseBuilder builder(path);
    builder.AddScriptText(QStringLiteral("erst.sql"), QStringLiteral("create table A (X integer);\n"));
    // The first script succeeds and creates table A, so the failure comes when the database file
    // already holds something.
    builder.AddScriptText(QStringLiteral("zweit.sql"),
                          QStringLiteral("insert into A values (1);\n\ninsert into FEHLT values (2);\n"));
    try {
        builder.Build();
        FAIL() << "a script with an unknown table was built";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("zweit.sql, Zeile 3: "))) << e.what();
        EXPECT_TRUE(e.serverMessage().contains(QStringLiteral("FEHLT"))) << e.what();
        // -204 is Firebird's SQL code for an unknown table.
        EXPECT_EQ(e.sqlCode(), -204);
    }
    // A half-built database must not stay behind, because the next build would refuse the existing
    // file.
    EXPECT_FALSE(QFile::exists(path));
}

TEST(DatabaseBuilder, RefusesAnExistingFileAndAMissingScript)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("da.fdb"));
    {
        // The inner block closes the file, so its content is on disk before the builder meets it.
        QFile existing(path);
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        existing.write("keine Datenbank");
    }
    fb::DatabaseBuilder overwrite(path);
    EXPECT_THROW(overwrite.Build(), EDatabaseError);
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("keine Datenbank")); // nothing lost

    const QString other = dir.filePath(QStringLiteral("neu.fdb"));
    fb::DatabaseBuilder missing(other);
    // Adding the script does not fail yet. The missing file is reported by Build, and no database
    // may be left then either.
    missing.AddScriptFile(dir.filePath(QStringLiteral("fehlt.sql")));
    EXPECT_THROW(missing.Build(), EDatabaseError);
    EXPECT_FALSE(QFile::exists(other));
}

TEST(DatabaseBuilder, BuildsADialectOneDatabaseWithPsqlAndToolCommands)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("psql.fdb"));
    fb::DatabaseBuilder builder(path);
    // SET SQL DIALECT, SET NAMES and SET TERM are commands of the isql tool that the server does
    // not execute, so the builder has to deal with them itself. The double-quoted "doppelt" is a
    // string only in dialect 1.
    builder.AddScriptText(QStringLiteral("psql.sql"), QStringLiteral(
        "SET SQL DIALECT 1;\nSET NAMES WIN1252;\n"
        "create table A (X integer, T varchar(20));\n"
        "SET TERM ^ ;\n"
        "create procedure FUELLE (N integer) as declare variable I integer; begin\n"
        "  I = 1; while (I <= N) do begin insert into A values (:I, 'Zeile ' || :I); I = I + 1; end\n"
        "end^\n"
        "SET TERM ; ^\n"
        "execute procedure FUELLE(3);\ncommit;\n"
        "insert into A values (4, \"doppelt\");\n"));
    // The last insert has no commit after it in the script, yet the new connection below must see
    // its row, so Build has to commit what is still open.
    builder.Build();

    fb::Database db;
    db.SetDatabaseName(path);
    db.SetUserName(QStringLiteral("SYSDBA"));
    db.Connect();
    // Called before the test starts a transaction, so the list must not depend on one from the
    // caller.
    EXPECT_EQ(db.GetTableNames(), QStringList{QStringLiteral("A")});
    fb::Transaction tr(&db);
    tr.StartTransaction();
    fb::Statement st(&db, &tr);
    st.SetSQL(QStringLiteral("select count(*), max(T) from A"));
    st.ExecQuery();
    ASSERT_TRUE(st.Next());
    // FUELLE(3) writes the rows 1 to 3 and the last insert adds the fourth. The maximum is
    // "doppelt" because a small d sorts behind the capital Z of "Zeile 3".
    EXPECT_EQ(st.AsInteger(0), 4);
    EXPECT_EQ(st.AsString(1), QStringLiteral("doppelt"));
}

} // namespace
