#pragma once
// fb::Database: one connection to a Firebird database through the official client
// library. A plain file path opens the file with the embedded engine (no server
// process); "host:path" reaches a server. Every failure is raised as EDatabaseError
// carrying the server's message and its SQL code.
//
// Transactions and statements name their database by pointer. The connection knows
// them: disconnecting (or destroying the connection) rolls back their open work,
// closes their cursors and releases their prepared statements, so no object keeps a
// dangling server handle.

#include "basis/SecretText.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace fb {

namespace detail {
struct DatabaseData;
struct Access;
} // namespace detail

class Transaction;
class Statement;

class Database {
public:
    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Changing a connection value takes effect at the next Connect.
    void SetDatabaseName(const QString& name);
    const QString& DatabaseName() const;
    void SetUserName(const QString& name);
    const QString& UserName() const;
    // Passed to the server only; no message, log or accessor ever shows it.
    void SetPassword(const QString& password);
    void SetPassword(const TSecretText& password);
    // "WIN1252" unless set: every text sent and received is converted with it.
    void SetCharacterSet(const QString& charset);
    const QString& CharacterSet() const;
    // 1 unless set, so that double quotes delimit texts and date literals.
    void SetSqlDialect(int dialect);
    int SqlDialect() const;

    // Attaches; nothing happens when already connected. A database file that does not
    // exist, wrong credentials or an unreachable server raise EDatabaseError.
    void Connect();
    // Rolls back every active transaction of this connection (work that was not
    // committed is not silently kept), closes every cursor, releases every prepared
    // statement and detaches. Nothing happens when not connected.
    void Disconnect();
    bool Connected() const;

    // Takes name, user, password, character set and dialect of another connection, so
    // that a second attachment (a worker's) logs in as the first one did.
    void CopyConnectionValues(const Database& other);
    // Stops the statement that another thread runs on this attachment: that thread's
    // call fails with EDatabaseError. Callable from any thread; nothing happens when
    // not connected. The server drops a cancel that comes while no call runs (also
    // between two calls of one statement), so who stops a statement sends it again
    // until the statement has ended; one that lands in a call which does not look
    // for it stays and stops the next call instead.
    void CancelOperation();
    // Drops a cancel that is still held after the statement it was meant for, so
    // that it cannot stop the next statement.
    void DiscardPendingCancel();

    // The user tables (no views, no system tables), names as stored (upper case for
    // unquoted names), trailing blanks removed, ordered by name.
    QStringList GetTableNames();

    // The connection's own read-only transaction (TransactionPreset::ReadOnlyCommitted),
    // started at its first use and kept until the connection ends, for a run of reads
    // and prepares: each transaction of their own costs two round trips (start and
    // end), and one that only reads and sees every commit holds nothing back on the
    // server. Raises EDatabaseError when not connected. Not for another thread's use.
    Transaction& ReadTransaction();

private:
    friend struct detail::Access;
    std::unique_ptr<detail::DatabaseData> d;
};

} // namespace fb
