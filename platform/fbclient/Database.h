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

#include "basis/Exceptions.h"
#include "basis/SecretText.h"

#include <QString>
#include <QStringList>

#include <chrono>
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

    // Seconds an attach waits for a server's answer, also from a listener that takes
    // the connection and never answers (15 unless set; 0 leaves the client's default).
    void SetConnectTimeout(int seconds);
    int ConnectTimeout() const;
    // How long Disconnect waits for the server (3 s unless set).
    void SetDetachBound(std::chrono::milliseconds bound);

    // Attaches; nothing happens when already connected. A database file that does not
    // exist, wrong credentials, an unreachable server or one that does not answer
    // within the connect timeout raise EDatabaseError.
    void Connect();
    // Rolls back every active transaction of this connection (work that was not
    // committed is not silently kept), closes every cursor, releases every prepared
    // statement and detaches. Nothing happens when not connected. The server's part
    // is done in a thread of its own: when the server has not answered within the
    // detach bound, the connection is closed on this side (the server ends the
    // attachment on its own), and a thread that still does not end is left to end
    // when the client gives up (the library stays loaded until the process ends).
    // The objects are free at once either way.
    void Disconnect();
    // Closes the connection on this side, from any thread: a call that another thread
    // waits in on a server that does not answer fails at once. Nothing happens when
    // not connected.
    void AbortConnection();
    // Waits up to `bound` for every detach left to a thread of its own to end; true
    // when none runs any more (the unload).
    static bool WaitForDetachesToEnd(std::chrono::milliseconds bound);
    bool Connected() const;
    // Ends the attachment as Disconnect does, without an error, and attaches again:
    // after a lost connection, when the server is back.
    void Reconnect();

    // Takes name, user, password, character set, dialect and bounds of another connection, so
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

// Whether the error says that a connection which was there is gone (the server ended,
// restarted or dropped it), not that the server refused what was asked: the
// attachment is of no more use, and Reconnect may work once the server is back.
bool IsConnectionLost(const Exception& error);

} // namespace fb
