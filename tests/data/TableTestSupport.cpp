#include "tests/data/TableTestSupport.h"

#include "platform/fbclient/Statement.h"
#include "platform/fbclient/Transaction.h"

#include <algorithm>

std::unique_ptr<TsTable> MakeTable(fb::Database& db, const QString& tableName, const QString& sql)
{
    auto table = std::make_unique<TsTable>();
    table->SetDatabase(&db);
    table->SetTablename(tableName);
    if (!sql.isEmpty())
        table->SetSQLText(sql);
    return table;
}

QVariant QueryValue(fb::Database& db, const QString& sql)
{
    fb::Transaction transaction(&db, {QStringLiteral("read_committed"), QStringLiteral("rec_version")});
    transaction.StartTransaction();
    fb::Statement statement(&db, &transaction);
    statement.SetSQL(sql);
    statement.ExecQuery();
    QVariant value;
    if (statement.Next())
        value = statement.Value(0);
    statement.Close();
    transaction.Commit();
    return value;
}

QStringList QueryTexts(fb::Database& db, const QString& sql)
{
    fb::Transaction transaction(&db, {QStringLiteral("read_committed"), QStringLiteral("rec_version")});
    transaction.StartTransaction();
    fb::Statement statement(&db, &transaction);
    statement.SetSQL(sql);
    statement.ExecQuery();
    QStringList texts;
    while (statement.Next())
        texts.append(statement.AsString(0));
    statement.Close();
    transaction.Commit();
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
        walk.maxBuffered = std::max(walk.maxBuffered, table.StoredRowCount());
        table.Next();
    }
    return walk;
}

Walk WalkBackward(TsTable& table, const QString& field)
{
    Walk walk;
    table.Last();
    while (!table.Bof()) {
        walk.values.append(table.FieldByName(field)->AsString());
        walk.maxBuffered = std::max(walk.maxBuffered, table.StoredRowCount());
        table.Prior();
    }
    return walk;
}
