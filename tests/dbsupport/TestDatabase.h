#pragma once
// TestDatabase: a real embedded Firebird database built from the db/ scripts in a
// temporary directory, for tests of every layer that reads or writes the database.
//
//   TestDatabase::Shared().Db()    the executable's shared demo database, built at
//                                  first use and connected (SYSDBA, no password)
//   TestDatabase fresh;            a database of its own, for tests that change data
//   TestDatabase extra({"create table T (K integer not null primary key);"});
//                                  the demo database plus statements of the test
//
// Tests that change rows of the shared database must leave them as they found them;
// otherwise use a database of their own. The directory and the file go away with the
// object (the shared one when the executable ends).

#include "platform/fbclient/Database.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class TestDatabase {
public:
    // Builds the demo database and, when given, runs extraScript (statements with
    // the builder's rules: ";" terminators, SET TERM for PSQL). Throws EDatabaseError.
    explicit TestDatabase(const QString& extraScript = {});
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    // The database file.
    const QString& Path() const { return path_; }
    // The object's own connection, connected.
    fb::Database& Db() { return *db_; }
    // A further connection (another user, another computer); connected.
    std::unique_ptr<fb::Database> NewConnection() const;

    // The executable's shared demo database.
    static TestDatabase& Shared();

private:
    QTemporaryDir dir_;
    QString path_;
    std::unique_ptr<fb::Database> db_;
};
