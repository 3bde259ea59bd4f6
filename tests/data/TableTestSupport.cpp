/*
 * Builds tables for the tests and reads the database beside them in separate transactions, so a
 * check sees committed data rather than what a table holds in its buffer. Both query readers share
 * one row loop, whose callback decides when reading stops. The two walks go through the table
 * itself and note how many rows it stores at each stop.
 */
#include "tests/data/TableTestSupport.h"

#include "platform/fbclient/Statement.h"
#include "platform/fbclient/Transaction.h"

#include <algorithm>

std::unique_ptr<TsTable> MakeTable(fb::Database& db, const QString& tableName, const QString& sql)
{
    auto table = std::make_unique<TsTable>();
    table->SetDatabase(&db);
    table->SetTablename(tableName);
    // Without a text the setter is not called at all, so a table given only a name never receives
    // an empty SQL text.
    if (!sql.isEmpty())
        table->SetSQLText(sql);
    return table;
}

namespace {

// Runs a SELECT in a transaction of its own and hands the statement to `row` for
// each row until it answers false.
template <typename Row>
void EachRow(fb::Database& db, const QString& sql, Row row)
{
    fb::Transaction transaction(&db, {QStringLiteral("read_committed"), QStringLiteral("rec_version")});
    transaction.StartTransaction();
    fb::Statement statement(&db, &transaction);
    statement.SetSQL(sql);
    statement.ExecQuery();
    // Next() runs before the callback, so an empty result never reaches it, and a false answer
    // ends the loop without fetching another row.
    while (statement.Next() && row(statement)) {
    }
    statement.Close();
    transaction.Commit();
}

} // namespace

QVariant QueryValue(fb::Database& db, const QString& sql)
{
    QVariant value;
    EachRow(db, sql, [&](fb::Statement& statement) {
        // Without a row this never runs and the invalid QVariant declared above is returned.
        value = statement.Value(0);
        return false;
    });
    return value;
}

QStringList QueryTexts(fb::Database& db, const QString& sql)
{
    QStringList texts;
    EachRow(db, sql, [&](fb::Statement& statement) {
        texts.append(statement.AsString(0));
        return true;
    });
    return texts;
}

void RunStatement(fb::Database& db, const QString& sql)
{
    fb::Transaction transaction(&db, {QStringLiteral("read_committed"), QStringLiteral("write")});
    transaction.StartTransaction();
    fb::Statement statement(&db, &transaction);
    statement.SetSQL(sql);
    statement.ExecQuery();
    transaction.Commit();
}

Walk WalkForward(TsTable& table, const QString& field)
{
    Walk walk;
    table.First();
    while (!table.Eof()) {
        walk.values.append(table.FieldByName(field)->AsString());
        // Taken at each row before moving on; an empty table leaves it at 0.
        walk.maxBuffered = std::max(walk.maxBuffered, table.StoredRowCount());
        table.Next();
    }
    return walk;
}

Walk WalkBackward(TsTable& table, const QString& field)
{
    Walk walk;
    // The values come out in reverse: rows 1, 2, 3 give "3", "2", "1".
    table.Last();
    while (!table.Bof()) {
        walk.values.append(table.FieldByName(field)->AsString());
        walk.maxBuffered = std::max(walk.maxBuffered, table.StoredRowCount());
        table.Prior();
    }
    return walk;
}
