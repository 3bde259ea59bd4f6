#pragma once
// Helpers of the SQL table tests: tables on the demo database and small readers of
// what the database and the table hold.

#include "data/sTable.h"
#include "platform/fbclient/Database.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

// The table's internal steps, for the tests that check them one by one.
class TableTestPeer {
public:
    static void BuildConditions(TsCustomTable& table, fb::Statement& query, const QString& keyText,
                                ds::LocateOptions options = {})
    {
        table.BuildConditions(query, keyText, options);
    }
    static QString BuildOrderBy(const TsCustomTable& table, bool reversed) { return table.BuildOrderBy(reversed); }
};

// A table on the given connection, closed.
std::unique_ptr<TsTable> MakeTable(fb::Database& db, const QString& tableName = {}, const QString& sql = {});

// The first column of the first row of a SELECT run in a transaction of its own;
// null when there is no row.
QVariant QueryValue(fb::Database& db, const QString& sql);
// The texts of the first column of every row of a SELECT, in the server's order.
QStringList QueryTexts(fb::Database& db, const QString& sql);
// Runs a statement in a committed transaction of its own.
void RunStatement(fb::Database& db, const QString& sql);

// The texts of one field for every row of the table, walking forward from the first
// row (or backward from the last), with the most rows the window held meanwhile.
struct Walk {
    QStringList values;
    int maxBuffered = 0;
};
Walk WalkForward(TsTable& table, const QString& field);
Walk WalkBackward(TsTable& table, const QString& field);
