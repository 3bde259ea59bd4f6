#pragma once
// The SQL scripts of db/, in the order a database is built from them. Link
// zadu_dbscripts for ZADU_DB_DIR; hand the lists to fb::DatabaseBuilder.
//
//   host_objects.sql  USERTABLE, Locking, KVR_LOCK20, KVRDEF, FloatToStr, DateTimeToStr
//   demo_schema.sql   KUNDEN, KONTAKTE, their indexes, DEMO_FILL_KUNDEN
//   demo_data.sql     3,000 customers, contacts, a numbering definition, a window size

#include <QDir>
#include <QString>
#include <QStringList>

#ifndef ZADU_DB_DIR
#error "link zadu_dbscripts to get ZADU_DB_DIR"
#endif

inline QString DbScriptPath(const QString& fileName)
{
    return QDir(QStringLiteral(ZADU_DB_DIR)).filePath(fileName);
}

// The objects the library relies on, without any demo table.
inline QStringList HostObjectScripts()
{
    return {DbScriptPath(QStringLiteral("host_objects.sql"))};
}

// Host objects and the empty demo tables (the benchmarks fill them themselves).
inline QStringList DemoSchemaScripts()
{
    return HostObjectScripts() << DbScriptPath(QStringLiteral("demo_schema.sql"));
}

// The whole demo database.
inline QStringList DemoDatabaseScripts()
{
    return DemoSchemaScripts() << DbScriptPath(QStringLiteral("demo_data.sql"));
}
