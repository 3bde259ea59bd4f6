#pragma once
// fb::Transaction: one transaction on its default database. Several transactions may
// be active on one connection at once (each fetch component reads in its own).
//
// Parameters are words, compared without regard to case:
//   "read_committed", "concurrency", "consistency"   isolation (default concurrency)
//   "rec_version", "no_rec_version"                  read committed: see the newest
//                                                     committed version / wait for it
//   "nowait", "wait"                                 a conflict fails at once / waits
//   "write", "read"                                  access; without "write" the
//                                                     transaction is read only
// A word outside this list makes Start raise EDatabaseError.
//
// Commit and Rollback end the transaction and close the cursors of every statement
// that runs in it; CommitRetaining keeps the transaction and its cursors open.
//
// The layer's own code names its transactions by a preset instead of words.

#include <QString>
#include <QStringList>

#include <memory>

namespace fb {

namespace detail {
struct TransactionData;
struct Access;
} // namespace detail

class Database;
class Statement;

enum class TransactionPreset {
    // Reads what others committed up to each statement, never waits for a lock and
    // writes nothing: pick lists, lookups, counts, checks.
    ReadOnlyCommitted,
    // The same, and may write: the SQL table's edits.
    WriteCommitted,
    // One snapshot that waits for locks and may write: building a database.
    SnapshotWrite,
};

// The words of a preset, as Params() gives them.
QStringList PresetParams(TransactionPreset preset);

class Transaction {
public:
    explicit Transaction(Database* defaultDatabase = nullptr, const QStringList& params = {});
    Transaction(Database* defaultDatabase, TransactionPreset preset);
    // An active transaction is rolled back.
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Changing the database of an active transaction rolls it back first.
    void SetDefaultDatabase(Database* database);
    Database* DefaultDatabase() const;
    // Takes effect at the next Start.
    void SetParams(const QStringList& params);
    const QStringList& Params() const;

    // Raises EDatabaseError without a connected default database, when already active,
    // and for an unknown parameter word.
    void StartTransaction();
    // The three below raise EDatabaseError when the transaction is not active.
    void Commit();
    void CommitRetaining();
    void Rollback();
    bool Active() const;

private:
    friend struct detail::Access;
    std::unique_ptr<detail::TransactionData> d;
};

} // namespace fb
