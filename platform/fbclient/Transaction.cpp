/*
 * Turns a list of parameter words into a Firebird transaction parameter block and carries one
 * server transaction from start to commit or rollback. The handle in TransactionData is the whole
 * state: it is null while no transaction runs, and Active() tests just that. The data also links
 * both ways, to the database whose list names this transaction and to the statements that run in
 * it. Ending the transaction therefore closes their cursors first, and a change of database rolls
 * back before the links are moved.
 */
#include "platform/fbclient/Transaction.h"

#include "platform/fbclient/FbPrivate.h"

namespace fb {

using namespace detail;

namespace {

// One tag for each choice a parameter block makes. The initial values apply when a word is
// missing, so an empty list gives a read-only snapshot that waits for locks.
struct TpbWords {
    unsigned char isolation = isc_tpb_concurrency;
    unsigned char version = 0; // read committed only
    unsigned char lockWait = isc_tpb_wait;
    unsigned char access = isc_tpb_read;
};

// Later words override earlier ones of the same group: "read", "write" ends as write. Blank
// entries are skipped, and an unknown word is reported as it was written, before trimming and
// lowercasing.
TpbWords parseParams(const QStringList& params)
{
    TpbWords w;
    for (const QString& raw : params) {
        const QString p = raw.trimmed().toLower();
        if (p.isEmpty())
            continue;
        if (p == QLatin1String("read_committed"))
            w.isolation = isc_tpb_read_committed;
        else if (p == QLatin1String("concurrency"))
            w.isolation = isc_tpb_concurrency;
        else if (p == QLatin1String("consistency"))
            w.isolation = isc_tpb_consistency;
        else if (p == QLatin1String("rec_version"))
            w.version = isc_tpb_rec_version;
        else if (p == QLatin1String("no_rec_version"))
            w.version = isc_tpb_no_rec_version;
        else if (p == QLatin1String("nowait"))
            w.lockWait = isc_tpb_nowait;
        else if (p == QLatin1String("wait"))
            w.lockWait = isc_tpb_wait;
        else if (p == QLatin1String("write"))
            w.access = isc_tpb_write;
        else if (p == QLatin1String("read"))
            w.access = isc_tpb_read;
        else
            throw OwnError(texts::UnknownTransactionParam, {raw});
    }
    return w;
}

// Loops over a copy of the list, so that a statement leaving it meanwhile cannot invalidate the
// iteration.
void closeCursorsOf(TransactionData& t)
{
    for (Statement* statement : std::vector<Statement*>(t.statements))
        CloseCursorQuietly(*statement);
}

} // namespace

QStringList PresetParams(TransactionPreset preset)
{
    switch (preset) {
    case TransactionPreset::ReadOnlyCommitted:
        return {QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait"),
                QStringLiteral("read")};
    case TransactionPreset::WriteCommitted:
        return {QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait"),
                QStringLiteral("write")};
    case TransactionPreset::SnapshotWrite:
        break;
    }
    // SnapshotWrite leaves the switch to get here, so the function returns a list on every path.
    return {QStringLiteral("concurrency"), QStringLiteral("wait"), QStringLiteral("write")};
}

namespace detail {

// For paths that must not fail on a server error, such as the destructor. Does nothing without an
// active transaction.
void RollbackQuietly(Transaction& transaction)
{
    TransactionData& t = Access::Of(transaction);
    if (!t.transaction)
        return;
    closeCursorsOf(t);
    try {
        StatusScope status;
        t.transaction->rollback(&status);
        t.transaction = nullptr;
    } catch (const Firebird::FbException&) {
        // A successful rollback frees the interface itself; after a failed one the reference is
        // still ours to release.
        ReleaseHandle(t.transaction);
    }
}

// Gives up the handles without ending anything on the server here. The statements' handles go
// first, then the transaction's; the exchange leaves null behind, so a later RollbackQuietly finds
// nothing to do.
void HandOver(Transaction& transaction, ServerHandles& handles)
{
    TransactionData& t = Access::Of(transaction);
    for (Statement* statement : t.statements)
        HandOver(*statement, handles);
    if (t.transaction)
        handles.transactions.push_back(std::exchange(t.transaction, nullptr));
}

void DetachFromDatabase(Transaction& transaction)
{
    RollbackQuietly(transaction);
    Access::Of(transaction).database = nullptr;
}

} // namespace detail

Transaction::Transaction(Database* defaultDatabase, const QStringList& params)
    : d(std::make_unique<TransactionData>())
{
    d->params = params;
    SetDefaultDatabase(defaultDatabase);
}

Transaction::Transaction(Database* defaultDatabase, TransactionPreset preset)
    : Transaction(defaultDatabase, PresetParams(preset))
{
}

Transaction::~Transaction()
{
    // The rollback comes first, while the statements are still linked and their cursors can be
    // found.
    RollbackQuietly(*this);
    for (Statement* statement : std::vector<Statement*>(d->statements))
        DetachFromTransaction(*statement);
    if (d->database)
        Unregister(Access::Of(*d->database).transactions, this);
}

void Transaction::SetDefaultDatabase(Database* database)
{
    // Setting the same database again returns here and leaves an active transaction running.
    if (database == d->database)
        return;
    RollbackQuietly(*this);
    if (d->database)
        Unregister(Access::Of(*d->database).transactions, this);
    d->database = database;
    if (database)
        Register(Access::Of(*database).transactions, this);
}

Database* Transaction::DefaultDatabase() const { return d->database; }
// The words are stored unchecked; a wrong one shows only in StartTransaction.
void Transaction::SetParams(const QStringList& params) { d->params = params; }
const QStringList& Transaction::Params() const { return d->params; }
bool Transaction::Active() const { return d->transaction != nullptr; }

void Transaction::StartTransaction()
{
    Firebird::IAttachment* attachment = RequireAttachment(d->database);
    if (d->transaction)
        throw OwnError(texts::TransactionActive);
    // Parsed before the server is asked, so an unknown word raises with nothing started.
    const TpbWords words = parseParams(d->params);
    Guarded(texts::Starting, [&] {
        StatusScope status;
        XpbGuard tpb(Util()->getXpbBuilder(&status, Firebird::IXpbBuilder::TPB, nullptr, 0));
        tpb->insertTag(&status, words.isolation);
        // The record version tag belongs to read committed alone; with other isolations a version
        // word is ignored. For example "read_committed", "write" sends read_committed,
        // no_rec_version, wait, write.
        if (words.isolation == isc_tpb_read_committed)
            tpb->insertTag(&status, words.version ? words.version : isc_tpb_no_rec_version);
        tpb->insertTag(&status, words.lockWait);
        tpb->insertTag(&status, words.access);
        d->transaction = attachment->startTransaction(&status, tpb->getBufferLength(&status), tpb->getBuffer(&status));
    });
}

void Transaction::Commit()
{
    Firebird::ITransaction* handle = RequireActive(this);
    // The cursors stay closed even when the commit then fails.
    closeCursorsOf(*d);
    Guarded(texts::Committing, [&] {
        StatusScope status;
        handle->commit(&status);
        d->transaction = nullptr; // a failed commit leaves the transaction active for a rollback
    });
}

void Transaction::CommitRetaining()
{
    // The handle is kept, because the same transaction goes on after the commit.
    Firebird::ITransaction* handle = RequireActive(this);
    Guarded(texts::Committing, [&] {
        StatusScope status;
        handle->commitRetaining(&status);
    });
}

void Transaction::Rollback()
{
    RequireActive(this);
    closeCursorsOf(*d);
    try {
        StatusScope status;
        d->transaction->rollback(&status);
        d->transaction = nullptr;
    } catch (const Firebird::FbException& e) {
        // A transaction that cannot be rolled back is lost to us anyway.
        ReleaseHandle(d->transaction);
        throw ToDatabaseError(e, texts::RollingBack);
    }
}

} // namespace fb
