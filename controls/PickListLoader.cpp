/*
 * Reads the rows of a pick list on a background worker and hands them on as signals. The
 * constructor connects the worker's signals once. Start then submits either the given statement
 * or, for a table and column, a job that first tries the walk by key and falls back to the sorted
 * distinct read. What the worker reports carries a run number and is dropped unless it equals
 * run_, so a replaced or cancelled run can no longer reach the receiver.
 */
#include "controls/PickListLoader.h"

#include "platform/fbclient/Database.h"
#include "platform/fbclient/ServerMessages.h"
#include "platform/fbclient/Statement.h"
#include "platform/fbclient/Transaction.h"
#include "platform/fbclient/Worker.h"

namespace {

// The width is that of the longest text a value can have: -32768 takes 6 characters, -2147483648
// takes 11. A date of 10, a blank and a time of 8 make the 19 of a timestamp. A text column of
// length 0 still gets 1.
int displayCharacters(const fb::ColumnInfo& column)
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

QList<PickListColumn> columnsOf(const std::vector<fb::ColumnInfo>& infos)
{
    QList<PickListColumn> columns;
    for (const fb::ColumnInfo& info : infos)
        columns.append({info.alias.isEmpty() ? info.name : info.alias, displayCharacters(info)});
    return columns;
}

// The name as the system tables keep it: a quoted name as it stands, a plain one in
// upper case.
QString storedName(const QString& written)
{
    // Strips the outer quotes and halves the doubled inner ones: "A""B" in quotes becomes A"B. The
    // closing quote is taken for granted.
    if (written.startsWith(QLatin1Char('"')))
        return written.mid(1, written.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
    return written.toUpper();
}

// True when the column is the first segment (position 0) of an active, ascending index that is not
// built on an expression. COALESCE is needed because the system tables may hold NULL for 0 in
// these flags.
bool columnLeadsAnAscendingIndex(fb::WorkerRun& run, const QString& table, const QString& column)
{
    if (column.contains(QLatin1Char('.')) && !column.startsWith(QLatin1Char('"')))
        return false;
    fb::Statement index(&run.Db(), &run.Read());
    index.SetSQL(QStringLiteral(
        "SELECT FIRST 1 1 FROM RDB$INDICES I JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = I.RDB$INDEX_NAME "
        "WHERE I.RDB$RELATION_NAME = :T AND S.RDB$FIELD_NAME = :F AND S.RDB$FIELD_POSITION = 0 "
        "AND COALESCE(I.RDB$INDEX_TYPE, 0) = 0 AND COALESCE(I.RDB$INDEX_INACTIVE, 0) = 0 "
        "AND I.RDB$EXPRESSION_BLR IS NULL"));
    index.SetParamString(QStringLiteral("T"), storedName(table));
    index.SetParamString(QStringLiteral("F"), storedName(column));
    index.ExecQuery();
    const bool found = index.Next();
    index.Close();
    return found;
}

// The next value is the smallest one from just past the last: the index is entered
// after every entry of the last value instead of stepping over them.
bool walkByKey(fb::WorkerRun& run, const QString& table, const QString& column)
{
    // False may be returned only before run.Open, because the caller then starts readDistinct,
    // which opens the run itself.
    if (!columnLeadsAnAscendingIndex(run, table, column))
        return false;
    fb::Statement first(&run.Db(), &run.Read());
    first.SetSQL(QStringLiteral("SELECT MIN(%1) FROM %2").arg(column, table));
    // Preparing is enough to learn the column's type; the query itself runs further down. The walk
    // builds its next bound by appending a character, so it takes text columns only.
    first.Prepare();
    const fb::ColumnType type = first.Column(0).type;
    if (type != fb::ColumnType::Char && type != fb::ColumnType::VarChar)
        return false;
    fb::Statement nulls(&run.Db(), &run.Read());
    nulls.SetSQL(QStringLiteral("SELECT FIRST 1 1 FROM %2 WHERE %1 IS NULL").arg(column, table));
    fb::Statement next(&run.Db(), &run.Read());
    next.SetSQL(QStringLiteral("SELECT MIN(%1) FROM %2 WHERE %1 >= :LAST || ASCII_CHAR(1)").arg(column, table));

    // The info describes the MIN expression; with the column's name as alias, columnsOf gives the
    // list the right title.
    fb::ColumnInfo shown = first.Column(0);
    shown.alias = storedName(column);
    run.Open({shown});

    // MIN skips NULL, so NULLs are asked for separately and sent first, as one empty text. If Row
    // refuses it, the result is still true: the run is open and must not be read a second time.
    nulls.ExecQuery();
    if (nulls.Next() && !run.Row({QVariant(QString())}))
        return true;
    nulls.Close();
    first.ExecQuery();
    first.Next();
    // MIN without GROUP BY returns one row even for an empty table, so a NULL in that row, not a
    // missing row, marks the end.
    bool more = !first.IsNull(0);
    QString value = first.AsString(0);
    first.Close();
    while (more && run.Row({QVariant(value)})) {
        next.SetParamString(QStringLiteral("LAST"), value);
        next.ExecQuery();
        next.Next();
        more = !next.IsNull(0);
        value = next.AsString(0);
        next.Close();
    }
    return true;
}

void readDistinct(fb::WorkerRun& run, const QString& table, const QString& column)
{
    fb::Statement statement(&run.Db(), &run.Read());
    statement.SetSQL(QStringLiteral("SELECT DISTINCT %1 FROM %2 ORDER BY 1").arg(column, table));
    statement.ExecQuery();
    run.Open(statement.Columns());
    while (statement.Next() && run.Row({QVariant(statement.AsString(0))})) {
    }
}

} // namespace

// ForOrOwn is handed ownWorker_ while worker_ is being initialised, so ownWorker_ must stay
// declared before worker_; the other way round its own initialisation would come after the call.
TPickListLoader::TPickListLoader(const fb::Database& source, QString statement)
    : statement_(std::move(statement)), worker_(&fb::Worker::ForOrOwn(source, ownWorker_))
{
    lane_ = worker_->NewLane();
    connect(worker_, &fb::Worker::Opened, this, [this](int run, const std::vector<fb::ColumnInfo>& columns) {
        if (run == run_)
            emit Opened(columnsOf(columns));
    });
    connect(worker_, &fb::Worker::RowsArrived, this, [this](int run, const fb::WorkerRows& rows) {
        if (run != run_)
            return;
        QList<QStringList> texts;
        texts.reserve(qsizetype(rows.size()));
        for (const fb::WorkerRow& row : rows) {
            QStringList values;
            values.reserve(qsizetype(row.size()));
            for (const QVariant& value : row)
                values << value.toString();
            texts << std::move(values);
        }
        emit RowsFetched(texts);
    });
    connect(worker_, &fb::Worker::Finished, this, &TPickListLoader::runEnded);
}

// A column that is set here is what makes Start choose the distinct read over statement_.
TPickListLoader::TPickListLoader(const fb::Database& source, QString table, QString column)
    : TPickListLoader(source, QString())
{
    table_ = std::move(table);
    column_ = std::move(column);
}

TPickListLoader::~TPickListLoader()
{
    Cancel();
}

void TPickListLoader::Start()
{
    running_ = true;
    if (column_.isEmpty()) {
        fb::RowOptions options;
        options.asText = true;
        run_ = worker_->Rows(lane_, statement_, options);
        return;
    }
    // The names are copied into the job because it runs on the worker, where the loader's members
    // must not be touched.
    run_ = worker_->Submit(lane_, [table = table_, column = column_](fb::WorkerRun& run) {
        if (!walkByKey(run, table, column))
            readDistinct(run, table, column);
    });
}

void TPickListLoader::Cancel()
{
    if (!running_)
        return;
    running_ = false;
    // Cleared before the worker is told, so that an end it still reports for the old run matches
    // nothing and neither Finished nor Failed follows a Cancel.
    run_ = 0;
    worker_->Cancel(lane_);
}

void TPickListLoader::runEnded(int run, const fb::RunEnd& end)
{
    if (run != run_)
        return;
    // Reset before the signals go out, so a receiver that asks Running or calls Start from its
    // slot finds the run ended.
    running_ = false;
    if (end.outcome == fb::RunOutcome::Done)
        emit Finished();
    else
        emit Failed(end.serverMessage.isEmpty() ? end.message : GermanServerMessage(end.serverMessage),
                    end.outcome == fb::RunOutcome::ConnectionLost);
}
