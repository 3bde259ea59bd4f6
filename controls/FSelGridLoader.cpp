/*
 * Reads the rows of a pick list in a worker thread, on a connection of its own, and passes them on
 * in batches by signal. Run connects, opens a transaction and either walks a column's distinct
 * values along an index or executes one statement; both ways emit Opened before any rows and send
 * these through Send. cancelled_ ends the fetch loops between rows, while cancelOnServer is for a
 * call still busy on the server. attached_, guarded by attachmentMutex_, says whether such a
 * request may be made.
 */
#include "controls/FSelGridLoader.h"

#include "basis/Exceptions.h"
#include "platform/fbclient/Database.h"
#include "platform/fbclient/Statement.h"
#include "platform/fbclient/Transaction.h"

#include <QElapsedTimer>

namespace {

// A batch goes out when it is this full or this old, whichever comes first: the
// first screen shows soon and a long list does not flood the event queue.
constexpr int BatchRows = 256;
constexpr qint64 BatchMilliseconds = 15;
// One request need not meet a running call, so it is repeated at this interval, by the timer or by
// the destructor's wait.
constexpr int CancelAgainMilliseconds = 50;

// The longest usual text per type, from which the dialog computes its column widths: -32768 has 6
// characters, -2147483648 has 11, and the smallest 64-bit number has 20.
int DisplayCharacters(const fb::ColumnInfo& column)
{
    switch (column.type) {
    case fb::ColumnType::Char:
    case fb::ColumnType::VarChar:
        return qMax(1, column.length);
    case fb::ColumnType::SmallInt:
        return 6;
    case fb::ColumnType::Integer:
        return 11;
    case fb::ColumnType::BigInt:
        return 20;
    case fb::ColumnType::Float:
    case fb::ColumnType::Double:
        return 15;
    case fb::ColumnType::Timestamp:
        return 19;
    case fb::ColumnType::Date:
        return 10;
    case fb::ColumnType::Time:
        return 8;
    default:
        return 20;
    }
}

QList<PickListColumn> ColumnsOf(const fb::Statement& statement)
{
    QList<PickListColumn> columns;
    for (const fb::ColumnInfo& info : statement.Columns())
        columns.append({info.alias.isEmpty() ? info.name : info.alias, DisplayCharacters(info)});
    return columns;
}

} // namespace

TPickListLoader::TPickListLoader(const fb::Database& source, QString statement)
    : db_(std::make_unique<fb::Database>()), statement_(std::move(statement))
{
    // Only the settings are taken over; source isn't used after the constructor.
    db_->CopyConnectionValues(source);
    thread_.setObjectName(QStringLiteral("pick list"));
    cancelAgain_.setInterval(CancelAgainMilliseconds);
    // The timer stops itself once Run has given up the attachment.
    connect(&cancelAgain_, &QTimer::timeout, this, [this] {
        if (!cancelOnServer())
            cancelAgain_.stop();
    });
}

TPickListLoader::TPickListLoader(const fb::Database& source, QString table, QString column)
    : TPickListLoader(source, QString())
{
    table_ = std::move(table);
    column_ = std::move(column);
}

// The thread must have ended before the members it uses are destroyed. This wait blocks the event
// loop that would drive cancelAgain_, so the loop repeats the request itself after each 50 ms
// without an end.
TPickListLoader::~TPickListLoader()
{
    Cancel();
    thread_.quit();
    while (!thread_.wait(QDeadlineTimer(CancelAgainMilliseconds)))
        cancelOnServer();
}

void TPickListLoader::Start()
{
    running_ = true;
    // Connected without a receiver, the work runs in the thread that emits started.
    connect(&thread_, &QThread::started, [this] {
        Run();
        running_ = false;
        thread_.quit();
    });
    thread_.start();
}

void TPickListLoader::Cancel()
{
    // Set before the server is asked, so that the error caused by the cancellation isn't reported
    // as Failed. Cancel belongs in the loader's own thread, because it may start the timer.
    cancelled_ = true;
    if (cancelOnServer() && !cancelAgain_.isActive())
        cancelAgain_.start();
}

bool TPickListLoader::cancelOnServer()
{
    // Holding the lock during the request keeps Run from going on to Disconnect in the middle of
    // it.
    const std::lock_guard<std::mutex> lock(attachmentMutex_);
    if (attached_)
        db_->CancelOperation();
    return attached_;
}

void TPickListLoader::Run()
{
    bool complete = false;
    try {
        db_->Connect();
        {
            const std::lock_guard<std::mutex> lock(attachmentMutex_);
            attached_ = true;
        }
        // A Cancel that came before attached_ was set reached no server call, so it has to be
        // noticed here.
        if (!cancelled_) {
            fb::Transaction transaction(db_.get(), {QStringLiteral("read_committed"), QStringLiteral("rec_version"),
                                                    QStringLiteral("nowait"), QStringLiteral("read")});
            transaction.StartTransaction();
            sinceStart_.start();
            // WalkByKey returns false only before it has emitted anything, so the DISTINCT
            // statement can still take over with a fresh Opened.
            if (column_.isEmpty())
                RunStatement(transaction, statement_);
            else if (!WalkByKey(transaction))
                RunStatement(transaction,
                             QStringLiteral("SELECT DISTINCT %1 FROM %2 ORDER BY 1").arg(column_, table_));
            transaction.Rollback();
            complete = true;
        }
    } catch (const Exception& e) {
        if (!cancelled_)
            emit Failed(e.message());
    }
    {
        // Withdrawn before Disconnect, so no cancel request can reach a connection that is being
        // closed.
        const std::lock_guard<std::mutex> lock(attachmentMutex_);
        attached_ = false;
    }
    try {
        db_->Disconnect();
    } catch (const Exception&) {
        // The handles are released; a lost connection has nothing left to close.
    }
    if (complete && !cancelled_)
        emit Finished();
}

void TPickListLoader::Send(QList<QStringList>& batch, bool force)
{
    if (batch.isEmpty() || cancelled_)
        return;
    const qint64 now = sinceStart_.elapsed();
    // Ten rows go out once 15 ms have passed since the last batch, 256 rows at once; force sends
    // the remainder at the end.
    if (!force && batch.size() < BatchRows && now - lastSent_ < BatchMilliseconds)
        return;
    emit RowsFetched(batch);
    batch.clear();
    lastSent_ = now;
}

void TPickListLoader::RunStatement(fb::Transaction& transaction, const QString& sql)
{
    fb::Statement statement(db_.get(), &transaction);
    statement.SetSQL(sql);
    statement.Prepare();
    // Checked after Prepare and before ExecQuery, so a statement that changes data is refused
    // without being run.
    if (statement.Kind() != fb::StatementKind::Select || statement.ColumnCount() == 0)
        throw Exception(QStringLiteral("Die Auswahlliste braucht eine SELECT-Abfrage"));
    statement.ExecQuery();
    emit Opened(ColumnsOf(statement));
    QList<QStringList> batch;
    const int columns = statement.ColumnCount();
    while (!cancelled_ && statement.Next()) {
        QStringList row;
        row.reserve(columns);
        for (int i = 0; i < columns; ++i)
            row << statement.AsString(i);
        batch << std::move(row);
        Send(batch, false);
    }
    Send(batch, true);
    statement.Close();
}

namespace {

// The name as the system tables keep it: a quoted name as it stands, a plain one in
// upper case.
QString StoredName(const QString& written)
{
    // For example, kunden becomes KUNDEN, while "Feld""1" loses its outer quotes and becomes
    // Feld"1.
    if (written.startsWith(QLatin1Char('"')))
        return written.mid(1, written.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
    return written.toUpper();
}

} // namespace

bool TPickListLoader::ColumnLeadsAnAscendingIndex(fb::Transaction& transaction)
{
    // An unquoted name with a dot, such as K.NAME, isn't a plain field name in the system tables,
    // so such a column is read by the DISTINCT statement.
    if (column_.contains(QLatin1Char('.')) && !column_.startsWith(QLatin1Char('"')))
        return false;
    fb::Statement index(db_.get(), &transaction);
    // The index must be active, ascending, not built on an expression, and have the column as its
    // first segment. Without one, each MIN in the walk could mean reading the whole table.
    index.SetSQL(QStringLiteral(
        "SELECT FIRST 1 1 FROM RDB$INDICES I JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = I.RDB$INDEX_NAME "
        "WHERE I.RDB$RELATION_NAME = :T AND S.RDB$FIELD_NAME = :F AND S.RDB$FIELD_POSITION = 0 "
        "AND COALESCE(I.RDB$INDEX_TYPE, 0) = 0 AND COALESCE(I.RDB$INDEX_INACTIVE, 0) = 0 "
        "AND I.RDB$EXPRESSION_BLR IS NULL"));
    index.SetParamString(QStringLiteral("T"), StoredName(table_));
    index.SetParamString(QStringLiteral("F"), StoredName(column_));
    index.ExecQuery();
    const bool found = index.Next();
    index.Close();
    return found;
}

// The next value is the smallest one from just past the last: the index is entered
// after every entry of the last value instead of stepping over them.
bool TPickListLoader::WalkByKey(fb::Transaction& transaction)
{
    if (!ColumnLeadsAnAscendingIndex(transaction))
        return false;
    fb::Statement first(db_.get(), &transaction);
    first.SetSQL(QStringLiteral("SELECT MIN(%1) FROM %2").arg(column_, table_));
    first.Prepare();
    // The step to the next value appends a character, so only text columns are walked. Prepare
    // alone tells the type, before anything is executed or emitted.
    const fb::ColumnType type = first.Column(0).type;
    if (type != fb::ColumnType::Char && type != fb::ColumnType::VarChar)
        return false;
    // MIN ignores NULL, so NULL is looked up separately and shown as one empty entry at the top.
    fb::Statement nulls(db_.get(), &transaction);
    nulls.SetSQL(QStringLiteral("SELECT FIRST 1 1 FROM %2 WHERE %1 IS NULL").arg(column_, table_));
    fb::Statement next(db_.get(), &transaction);
    // With A, A and B stored, the value after A is the smallest from A plus character 1 onwards:
    // both A entries are passed over and B is found.
    next.SetSQL(QStringLiteral("SELECT MIN(%1) FROM %2 WHERE %1 >= :LAST || ASCII_CHAR(1)").arg(column_, table_));

    emit Opened({{StoredName(column_), DisplayCharacters(first.Column(0))}});

    QList<QStringList> batch;
    nulls.ExecQuery();
    if (nulls.Next())
        batch << QStringList{QString()};
    nulls.Close();
    first.ExecQuery();
    first.Next();
    // MIN returns a row even for an empty table, with NULL in it. NULL therefore ends the walk,
    // here and after each step.
    bool more = !first.IsNull(0);
    QString value = first.AsString(0);
    first.Close();
    while (more && !cancelled_) {
        batch << QStringList{value};
        Send(batch, false);
        next.SetParamString(QStringLiteral("LAST"), value);
        next.ExecQuery();
        next.Next();
        more = !next.IsNull(0);
        value = next.AsString(0);
        next.Close();
    }
    Send(batch, true);
    // True after a cancelled walk as well, so Run doesn't start the DISTINCT statement on top of
    // it.
    return true;
}
