/*
 * Builds a database file from the demo scripts in a temporary directory and opens connections to
 * it. The constructor sets path_ and builds the file before it calls NewConnection, which relies
 * on both.
 */
#include "tests/dbsupport/TestDatabase.h"

#include "basis/Exceptions.h"
#include "db/DbScripts.h"
#include "platform/fbclient/DatabaseBuilder.h"

TestDatabase::TestDatabase(const QString& extraScript)
{
    if (!dir_.isValid())
        throw Exception(QStringLiteral("No temporary directory for the test database"));
    path_ = dir_.filePath(QStringLiteral("test.fdb"));
    fb::DatabaseBuilder builder(path_);
    for (const QString& script : DemoDatabaseScripts())
        builder.AddScriptFile(script);
    if (!extraScript.isEmpty())
        builder.AddScriptText(QStringLiteral("test script"), extraScript);
    builder.Build();
    db_ = NewConnection();
}

TestDatabase::~TestDatabase()
{
    // The connection goes before the directory, so that no open file stays behind.
    db_.reset();
}

std::unique_ptr<fb::Database> TestDatabase::NewConnection() const
{
    auto db = std::make_unique<fb::Database>();
    db->SetDatabaseName(path_);
    db->SetUserName(QStringLiteral("SYSDBA"));
    db->Connect();
    return db;
}

TestDatabase& TestDatabase::Shared()
{
    // A function-local static is built on the first call; if its constructor throws, the next call
    // tries again.
    static TestDatabase shared;
    return shared;
}
