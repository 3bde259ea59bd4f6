#pragma once
// Internal to platform/fbclient: the data behind Database, Transaction and Statement,
// the guard for API handles and the one place where the client library's exceptions
// become EDatabaseError. Inside this layer the Firebird API throws (ThrowStatusWrapper);
// each public entry runs its work through Guarded(), so callers only ever see
// EDatabaseError.

#include "basis/Exceptions.h"
#include "basis/SignalDispositions.h"
#include "platform/fbclient/Database.h"
#include "platform/fbclient/FbTexts.h"
#include "platform/fbclient/SqlClauses.h"
#include "platform/fbclient/Statement.h"
#include "platform/fbclient/Transaction.h"

#include <firebird/Interface.h>

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace fb::detail {

Firebird::IMaster* Master();
Firebird::IUtil* Util();

// The engine takes SIGINT and SIGTERM over at its first attachment, and then a
// SIGTERM no longer ends the process; the dispositions are the host's, so each
// attachment puts them back. One attachment at a time, so that no thread keeps what
// another one's attachment installed.
class HostSignalsKept {
public:
    HostSignalsKept() : lock_(Mutex()) {}

private:
    static std::mutex& Mutex();
    std::lock_guard<std::mutex> lock_;
    SignalDispositionsScope kept_;
};

// A fresh status for one call, disposed with the scope.
class StatusScope {
public:
    StatusScope() : status_(Master()->getStatus()), wrapper_(status_) {}
    ~StatusScope() { status_->dispose(); }
    StatusScope(const StatusScope&) = delete;
    StatusScope& operator=(const StatusScope&) = delete;
    Firebird::ThrowStatusWrapper* operator&() { return &wrapper_; }
    Firebird::ThrowStatusWrapper* get() { return &wrapper_; }

private:
    Firebird::IStatus* status_;
    Firebird::ThrowStatusWrapper wrapper_;
};

// A status kept for the many calls of one kind (the fetches of a statement), so that
// not every call asks the client library for a new one. Each Use() starts it afresh.
class ReusedStatus {
public:
    ReusedStatus() = default;
    ~ReusedStatus()
    {
        if (status_)
            status_->dispose();
    }
    ReusedStatus(const ReusedStatus&) = delete;
    ReusedStatus& operator=(const ReusedStatus&) = delete;
    Firebird::ThrowStatusWrapper Use()
    {
        if (!status_)
            status_ = Master()->getStatus();
        status_->init();
        return Firebird::ThrowStatusWrapper(status_);
    }

private:
    Firebird::IStatus* status_ = nullptr;
};

// What could not be done (`doing`, with its one argument when it has "%1"), the
// server's message text (every line of the status) and its SQL code.
EDatabaseError ToDatabaseError(const Firebird::FbException& e, FbText doing, const QString& arg = {});

// Runs work and turns a client library exception into EDatabaseError.
template <typename F>
decltype(auto) Guarded(FbText doing, F&& work)
{
    try {
        return std::forward<F>(work)();
    } catch (const Firebird::FbException& e) {
        throw ToDatabaseError(e, doing);
    }
}

// Releases an interface whose closing call failed (or was never made) and clears the
// pointer. Successful close/commit/detach calls release the interface themselves.
template <typename T>
void ReleaseHandle(T*& handle) noexcept
{
    if (handle) {
        handle->release();
        handle = nullptr;
    }
}

// Holds a reference-counted interface for one scope (metadata, builders).
template <typename T>
class HandleGuard {
public:
    explicit HandleGuard(T* handle = nullptr) : handle_(handle) {}
    ~HandleGuard() { ReleaseHandle(handle_); }
    HandleGuard(const HandleGuard&) = delete;
    HandleGuard& operator=(const HandleGuard&) = delete;
    T* get() const { return handle_; }
    T* operator->() const { return handle_; }
    void reset(T* handle)
    {
        ReleaseHandle(handle_);
        handle_ = handle;
    }

private:
    T* handle_;
};

// The XPB builders are disposed, not released.
class XpbGuard {
public:
    explicit XpbGuard(Firebird::IXpbBuilder* builder) : builder_(builder) {}
    ~XpbGuard() { builder_->dispose(); }
    XpbGuard(const XpbGuard&) = delete;
    XpbGuard& operator=(const XpbGuard&) = delete;
    Firebird::IXpbBuilder* operator->() const { return builder_; }
    Firebird::IXpbBuilder* get() const { return builder_; }

private:
    Firebird::IXpbBuilder* builder_;
};

// Text conversion of one connection character set.
struct TextCodec {
    enum class Kind { Ansi, Utf8 } kind = Kind::Ansi;
    unsigned charsetId = 53; // WIN1252
    QByteArray Encode(QStringView text) const;
    QString Decode(const char* data, int length) const;
    static TextCodec ForCharset(const QString& name);
};

// ---- the data behind the public classes ----

struct DatabaseData {
    QString databaseName;
    QString userName;
    TSecretText password; // kept out of core dumps
    QString characterSet = QStringLiteral("WIN1252");
    int sqlDialect = 1;
    TextCodec codec;
    Firebird::IAttachment* attachment = nullptr;
    // Guards `attachment` against a cancel from another thread while it changes.
    std::mutex attachmentMutex;
    std::vector<Transaction*> transactions; // every transaction naming this database
    std::vector<Statement*> statements;     // every statement naming this database
    int connectTimeoutSeconds = 15;
    std::chrono::milliseconds detachBound{3000};
    std::unique_ptr<Transaction> readTransaction; // see Database::ReadTransaction
};

struct TransactionData {
    Database* database = nullptr;
    QStringList params;
    Firebird::ITransaction* transaction = nullptr;
    std::vector<Statement*> statements; // every statement running in this transaction
};

// One parameter value, by unique name.
struct ParamValue {
    enum class Kind { Unset, Null, Integer, Float, Text, DateTime, Blob } kind = Kind::Unset;
    qint64 integer = 0;
    double number = 0;
    QString text;
    TDateTime dateTime = 0;
    QByteArray bytes;
};

struct RowFormatData;

// Where one column sits in a row buffer and how it is stored there.
struct ColumnSlot {
    unsigned type = 0;
    unsigned offset = 0;
    unsigned nullOffset = 0;
    unsigned charset = 0;
    unsigned length = 0; // bytes
    int scale = 0;
    int subType = 0;
};

struct StatementData {
    Database* database = nullptr;
    Transaction* transaction = nullptr;
    QString sql;
    QString unconditionedSql; // the text before ApplyConditions
    bool conditionsApplied = false;
    bool trimChars = true;
    SqlConditions conditions;
    NamedParams parsed;
    std::vector<ParamValue> values; // one per parsed.names entry

    Firebird::IStatement* statement = nullptr;
    Firebird::IMessageMetadata* inputMeta = nullptr;
    Firebird::IMessageMetadata* outputMeta = nullptr;
    unsigned flags = 0;
    StatementKind kind = StatementKind::Unknown;
    std::vector<ColumnInfo> columns;
    using Slot = ColumnSlot;
    std::vector<Slot> layout; // where each column sits in the row buffer
    std::shared_ptr<const RowFormatData> rowFormat; // made when first asked for

    Firebird::IResultSet* cursor = nullptr;
    bool open = false;
    bool eof = false;
    bool hasRow = false;
    int rowsAffected = 0;
    std::vector<unsigned char> row;
    ReusedStatus fetchStatus;
};

// The one door from the layer's code to the public classes' data.
struct Access {
    static DatabaseData& Of(Database& db) { return *db.d; }
    static TransactionData& Of(Transaction& tr) { return *tr.d; }
    static StatementData& Of(Statement& st) { return *st.d; }
};

// The server handles of one attachment that a disconnect takes from the objects that
// held them, so that ending them on the server may wait in another thread while
// those objects are free at once.
struct ServerHandles {
    std::vector<Firebird::IResultSet*> cursors;
    std::vector<Firebird::IStatement*> statements;
    std::vector<Firebird::ITransaction*> transactions;
    Firebird::IAttachment* attachment = nullptr;
};

// Lifecycle links between the objects (Database.cpp, Transaction.cpp, Statement.cpp).
void CloseCursorQuietly(Statement& statement);     // cursor gone, no exception
void ReleasePreparedQuietly(Statement& statement); // cursor and prepared statement gone
void DetachFromDatabase(Statement& statement);     // the database is going away
void DetachFromTransaction(Statement& statement);  // the transaction is going away
void DetachFromDatabase(Transaction& transaction);
void RollbackQuietly(Transaction& transaction);    // ends the transaction, no exception
void HandOver(Statement& statement, ServerHandles& handles);     // cursor and statement, no server call
void HandOver(Transaction& transaction, ServerHandles& handles); // its statements' cursors and itself

template <typename T>
void Unregister(std::vector<T*>& list, T* item)
{
    std::erase(list, item);
}

template <typename T>
void Register(std::vector<T*>& list, T* item)
{
    if (std::find(list.begin(), list.end(), item) == list.end())
        list.push_back(item);
}

// Raises "not connected" unless the database is set and attached.
Firebird::IAttachment* RequireAttachment(Database* database);
// Raises unless the transaction is set and active.
Firebird::ITransaction* RequireActive(Transaction* transaction);

} // namespace fb::detail
