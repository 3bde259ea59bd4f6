/*
 * Makes sure a customer database of the requested size exists on disk and hands out its path or an
 * open connection to it. The row count picks the file; one that is found only gets its indexes
 * checked, while a missing one is built from the schema scripts, filled in batches and then moved
 * to its final name. Preparing the database and opening the shared connection both go through this
 * same step, so either may be called first.
 */
#include "bench/fbclient/BigKundenDatabase.h"

#include "basis/Exceptions.h"
#include "db/DbScripts.h"
#include "platform/fbclient/Database.h"
#include "platform/fbclient/DatabaseBuilder.h"
#include "platform/fbclient/Statement.h"
#include "platform/fbclient/Transaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>

namespace {

// With 250000 rows the fill makes three calls: 1 to 100000, 100001 to 200000 and 200001 to 250000;
// a table of 10000 rows needs one.
constexpr int RowsPerTransaction = 100000;

void FillKunden(const QString& path, int rows)
{
    fb::Database db;
    db.SetDatabaseName(path);
    db.SetUserName(QStringLiteral("SYSDBA"));
    db.Connect();
    fb::Transaction tr(&db, {QStringLiteral("concurrency"), QStringLiteral("wait"), QStringLiteral("write")});
    fb::Statement fill(&db, &tr);
    // Set once before the loop: each batch changes only the two bounds, both inclusive.
    fill.SetSQL(QStringLiteral("execute procedure DEMO_FILL_KUNDEN(:VON, :BIS)"));
    for (int from = 1; from <= rows; from += RowsPerTransaction) {
        tr.StartTransaction();
        fill.SetParamInteger(QStringLiteral("VON"), from);
        fill.SetParamInteger(QStringLiteral("BIS"), std::min(rows, from + RowsPerTransaction - 1));
        fill.ExecQuery();
        tr.Commit();
    }
    // Fresh statistics, so that the optimizer sees the filled indexes.
    tr.StartTransaction();
    fb::Statement stats(&db, &tr);
    for (const char* index : {"PK_KUNDEN", "KUNDEN_KDNR_DESC", "KUNDEN_NAME", "KUNDEN_NAME_DESC",
                              "KUNDEN_NAME_UPPER", "KUNDEN_VORNAME_UPPER", "KUNDEN_ORT_UPPER"}) {
        stats.SetSQL(QStringLiteral("SET STATISTICS INDEX %1").arg(QLatin1String(index)));
        stats.ExecQuery();
    }
    tr.Commit();
}

// A database built before the lookup indexes joined the schema gets them here.
void AddMissingLookupIndexes(const QString& path)
{
    fb::Database db;
    db.SetDatabaseName(path);
    db.SetUserName(QStringLiteral("SYSDBA"));
    db.Connect();
    fb::Transaction tr(&db, {QStringLiteral("concurrency"), QStringLiteral("wait"), QStringLiteral("write")});
    fb::Statement statement(&db, &tr);
    const char* const indexes[][2] = {{"KUNDEN_NAME_UPPER", "NAME"}, {"KUNDEN_VORNAME_UPPER", "VORNAME"},
                                       {"KUNDEN_ORT_UPPER", "ORT"}};
    // Each index has its own transaction, as Firebird builds a new index when its transaction
    // commits. When all are present, a pass only reads the system table.
    for (const auto& index : indexes) {
        tr.StartTransaction();
        statement.SetSQL(QStringLiteral("select count(*) from RDB$INDICES where RDB$INDEX_NAME = '%1'")
                             .arg(QLatin1String(index[0])));
        statement.ExecQuery();
        const bool present = statement.Next() && statement.AsInteger(0) > 0;
        statement.Close();
        if (!present) {
            // Firebird uses an expression index only for conditions on the same expression, here
            // UPPER of the column.
            statement.SetSQL(QStringLiteral("CREATE INDEX %1 ON KUNDEN COMPUTED BY (UPPER(%2))")
                                 .arg(QLatin1String(index[0]), QLatin1String(index[1])));
            statement.ExecQuery();
        }
        tr.Commit();
    }
}

} // namespace

QString BigKundenDatabasePath(int rows)
{
    // A variable that is set but empty counts as unset.
    const QByteArray env = qgetenv("ZADU_BENCH_DATA");
    const QString dir = env.isEmpty() ? QStringLiteral(ZADU_BENCH_DATA_DIR) : QString::fromLocal8Bit(env);
    return QDir(dir).filePath(QStringLiteral("kunden-%1.fdb").arg(rows));
}

QString EnsureBigKundenDatabase(int rows)
{
    const QString path = BigKundenDatabasePath(rows);
    // The name alone decides; the rows in the file are not counted again.
    if (QFile::exists(path)) {
        AddMissingLookupIndexes(path);
        return path;
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString building = path + QStringLiteral(".building");
    QFile::remove(building); // left over by an interrupted run
    fb::DatabaseBuilder builder(building);
    for (const QString& script : DemoSchemaScripts())
        builder.AddScriptFile(script);
    builder.Build();
    // Stack unwinding destroys the fill's local connection before the handler deletes the file;
    // the rethrow passes the original error to the caller.
    try {
        FillKunden(building, rows);
    } catch (...) {
        QFile::remove(building);
        throw;
    }
    // QFile::rename does not overwrite, so a target that has appeared meanwhile ends in the
    // exception.
    if (!QFile::rename(building, path))
        throw Exception(QStringLiteral("Cannot rename %1 to %2").arg(building, path));
    return path;
}

bool PrepareBigKundenDatabase()
{
    try {
        std::fprintf(stderr, "database: %s\n", qPrintable(EnsureBigKundenDatabase()));
        return true;
    } catch (const Exception& e) {
        std::fprintf(stderr, "cannot build the benchmark database: %s\n", e.what());
        return false;
    }
}

fb::Database& BigKundenConnection()
{
    static fb::Database db;
    // Tested on every call, so a call after a disconnect, or after a failed first attempt,
    // connects again.
    if (!db.Connected()) {
        db.SetDatabaseName(EnsureBigKundenDatabase());
        db.SetUserName(QStringLiteral("SYSDBA"));
        db.Connect();
    }
    return db;
}
