#include "platform/fbclient/Database.h"

#include "platform/fbclient/FbPrivate.h"
#include "platform/fbclient/Statement.h"
#include "platform/fbclient/Transaction.h"

#include "basis/ModulePin.h"

#include <QFile>

#include <atomic>
#include <condition_variable>
#include <optional>
#include <thread>

#include <ibase.h>

namespace fb {

using namespace detail;

namespace {

// Ends every handle on the server, cursors first and the attachment last; a handle
// whose closing call fails is released. The detach's failure is the one kept.
std::optional<Firebird::FbException> endOnServer(ServerHandles& handles)
{
    const auto quietly = [](auto*& handle, auto closing) {
        try {
            StatusScope status;
            closing(handle, &status);
            handle = nullptr;
        } catch (const Firebird::FbException&) {
            ReleaseHandle(handle);
        }
    };
    for (Firebird::IResultSet*& cursor : handles.cursors)
        quietly(cursor, [](Firebird::IResultSet* c, Firebird::ThrowStatusWrapper* st) { c->close(st); });
    for (Firebird::IStatement*& statement : handles.statements)
        quietly(statement, [](Firebird::IStatement* c, Firebird::ThrowStatusWrapper* st) { c->free(st); });
    for (Firebird::ITransaction*& transaction : handles.transactions)
        quietly(transaction, [](Firebird::ITransaction* c, Firebird::ThrowStatusWrapper* st) { c->rollback(st); });
    try {
        StatusScope status;
        handles.attachment->detach(&status);
        handles.attachment = nullptr;
    } catch (const Firebird::FbException& e) {
        ReleaseHandle(handles.attachment);
        return e;
    }
    return std::nullopt;
}

// The end of one attachment, shared by the caller that waits for it and the thread
// that does it, so that either may go first.
struct Ending {
    std::mutex mutex;
    std::condition_variable doneWake;
    bool done = false;
    std::optional<Firebird::FbException> failure;
    // A reference of the waiting side, so that it may still abort the connection;
    // given back by whichever side is last.
    Firebird::IAttachment* held = nullptr;
    bool waiterGone = false;
};

// Threads that end an attachment, alive in the process. Trivially destroyed, so that
// one left behind may still count itself out while the process's statics go.
std::atomic<int> endingThreads{0};

// How long a detach that was aborted on this side may still take.
constexpr std::chrono::milliseconds kAfterAbort{1000};

} // namespace

Database::Database() : d(std::make_unique<DatabaseData>()) {}

Database::~Database()
{
    d->readTransaction.reset();
    try {
        Disconnect();
    } catch (const Exception&) {
        // Disconnect has released every handle before it could fail.
    }
    for (Statement* statement : std::vector<Statement*>(d->statements))
        DetachFromDatabase(*statement);
    for (Transaction* transaction : std::vector<Transaction*>(d->transactions))
        DetachFromDatabase(*transaction);
}

void Database::SetDatabaseName(const QString& name) { d->databaseName = name; }
const QString& Database::DatabaseName() const { return d->databaseName; }
void Database::SetUserName(const QString& name) { d->userName = name; }
const QString& Database::UserName() const { return d->userName; }
void Database::SetPassword(const QString& password) { d->password = TSecretText(password); }

void Database::SetPassword(const TSecretText& password) { d->password = password; }
void Database::SetCharacterSet(const QString& charset) { d->characterSet = charset; }
const QString& Database::CharacterSet() const { return d->characterSet; }
void Database::SetSqlDialect(int dialect) { d->sqlDialect = dialect; }
int Database::SqlDialect() const { return d->sqlDialect; }
bool Database::Connected() const { return d->attachment != nullptr; }

void Database::Connect()
{
    if (d->attachment)
        return;
    if (d->databaseName.trimmed().isEmpty())
        throw OwnError(texts::NoDatabaseName);
    d->codec = TextCodec::ForCharset(d->characterSet);
    try {
        StatusScope status;
        XpbGuard dpb(Util()->getXpbBuilder(&status, Firebird::IXpbBuilder::DPB, nullptr, 0));
        if (!d->userName.isEmpty())
            dpb->insertString(&status, isc_dpb_user_name, d->codec.Encode(d->userName).constData());
        if (!d->password.IsEmpty())
            dpb->insertString(&status, isc_dpb_password, d->codec.Encode(d->password.Text()).constData());
        dpb->insertString(&status, isc_dpb_lc_ctype, d->characterSet.toLatin1().constData());
        dpb->insertInt(&status, isc_dpb_sql_dialect, d->sqlDialect);
        // Also bounds a listener that takes the connection and never answers.
        if (d->connectTimeoutSeconds > 0)
            dpb->insertInt(&status, isc_dpb_connect_timeout, d->connectTimeoutSeconds);
        const HostSignalsKept signalsKept;
        HandleGuard<Firebird::IProvider> provider(Master()->getDispatcher());
        Firebird::IAttachment* attachment = provider->attachDatabase(
            &status, QFile::encodeName(d->databaseName).constData(), dpb->getBufferLength(&status),
            dpb->getBuffer(&status));
        const std::lock_guard<std::mutex> lock(d->attachmentMutex);
        d->attachment = attachment;
    } catch (const Firebird::FbException& e) {
        throw ToDatabaseError(e, texts::Connecting, d->databaseName);
    }
}

void Database::Disconnect()
{
    if (!d->attachment)
        return;
    auto handles = std::make_shared<ServerHandles>();
    for (Statement* statement : d->statements)
        HandOver(*statement, *handles);
    for (Transaction* transaction : d->transactions)
        HandOver(*transaction, *handles);
    {
        const std::lock_guard<std::mutex> lock(d->attachmentMutex);
        handles->attachment = std::exchange(d->attachment, nullptr);
    }
    // A server that stopped answering holds a detach (and each rollback before it)
    // without limit: after the bound the connection is closed on this side, which
    // ends the waiting call, and a thread that still does not end is left to itself.
    auto ending = std::make_shared<Ending>();
    ending->held = handles->attachment;
    ending->held->addRef();
    ++endingThreads;
    std::thread worker([handles, ending] {
        std::optional<Firebird::FbException> failure = endOnServer(*handles);
        {
            const std::lock_guard<std::mutex> lock(ending->mutex);
            ending->failure = std::move(failure);
            ending->done = true;
            if (ending->waiterGone)
                ReleaseHandle(ending->held);
            ending->doneWake.notify_all();
        }
        --endingThreads;
    });
    std::unique_lock<std::mutex> lock(ending->mutex);
    const auto isDone = [&ending] { return ending->done; };
    if (!ending->doneWake.wait_for(lock, d->detachBound, isDone)) {
        try {
            StatusScope status;
            ending->held->cancelOperation(&status, fb_cancel_abort);
        } catch (const Firebird::FbException&) {
            // Ended meanwhile: nothing to abort.
        }
        if (!ending->doneWake.wait_for(lock, kAfterAbort, isDone)) {
            ending->waiterGone = true;
            lock.unlock();
            KeepThisModuleLoaded(); // its code must still be there when it ends
            worker.detach();
            return;
        }
    }
    ReleaseHandle(ending->held);
    const bool failed = ending->failure.has_value();
    lock.unlock();
    worker.join();
    if (failed)
        throw ToDatabaseError(*ending->failure, texts::Disconnecting);
}

bool Database::WaitForDetachesToEnd(std::chrono::milliseconds bound)
{
    return WaitUntilNoneAlive(endingThreads, bound);
}

void Database::AbortConnection()
{
    const std::lock_guard<std::mutex> lock(d->attachmentMutex);
    if (!d->attachment)
        return;
    try {
        StatusScope status;
        d->attachment->cancelOperation(&status, fb_cancel_abort);
    } catch (const Firebird::FbException&) {
        // Nothing to close.
    }
}

void Database::Reconnect()
{
    try {
        Disconnect();
    } catch (const Exception&) {
        // A lost attachment cannot be detached; its handles are released all the same.
    }
    Connect();
}

void Database::CopyConnectionValues(const Database& other)
{
    d->databaseName = other.d->databaseName;
    d->userName = other.d->userName;
    d->password = other.d->password;
    d->characterSet = other.d->characterSet;
    d->sqlDialect = other.d->sqlDialect;
    d->connectTimeoutSeconds = other.d->connectTimeoutSeconds;
    d->detachBound = other.d->detachBound;
}

void Database::SetConnectTimeout(int seconds) { d->connectTimeoutSeconds = std::max(0, seconds); }
int Database::ConnectTimeout() const { return d->connectTimeoutSeconds; }
void Database::SetDetachBound(std::chrono::milliseconds bound) { d->detachBound = std::max(bound, std::chrono::milliseconds(0)); }

void Database::CancelOperation()
{
    // Held during the call, so that Disconnect cannot detach the attachment underneath it.
    const std::lock_guard<std::mutex> lock(d->attachmentMutex);
    if (!d->attachment)
        return;
    try {
        StatusScope status;
        d->attachment->cancelOperation(&status, fb_cancel_raise);
    } catch (const Firebird::FbException&) {
        // Nothing was running: there is nothing to stop.
    }
}

void Database::DiscardPendingCancel()
{
    const std::lock_guard<std::mutex> lock(d->attachmentMutex);
    if (!d->attachment)
        return;
    try {
        // Disabling clears a raised cancel; enabling lets the next one through.
        StatusScope status;
        d->attachment->cancelOperation(&status, fb_cancel_disable);
        d->attachment->cancelOperation(&status, fb_cancel_enable);
    } catch (const Firebird::FbException&) {
        // A broken attachment fails the next statement with its own message.
    }
}

bool IsConnectionLost(const Exception& error)
{
    return error.id() == QLatin1String(texts::ConnectionLost.id);
}

Transaction& Database::ReadTransaction()
{
    if (!d->readTransaction)
        d->readTransaction = std::make_unique<Transaction>(this, TransactionPreset::ReadOnlyCommitted);
    if (!d->readTransaction->Active())
        d->readTransaction->StartTransaction();
    return *d->readTransaction;
}

QStringList Database::GetTableNames()
{
    Statement statement(this, &ReadTransaction());
    statement.SetSQL(QStringLiteral("select RDB$RELATION_NAME from RDB$RELATIONS "
                                    "where RDB$VIEW_BLR is null and coalesce(RDB$SYSTEM_FLAG, 0) = 0 "
                                    "order by RDB$RELATION_NAME"));
    statement.ExecQuery();
    QStringList names;
    while (statement.Next())
        names << statement.AsString(0).trimmed();
    return names;
}

} // namespace fb
