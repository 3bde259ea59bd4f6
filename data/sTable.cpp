// The SQL table: properties, attaching to the database, turning the SQL text or the
// table name into the prepared statement and its field definitions, and the life
// cycle of opening, closing and changing rows.

#include "data/sTable.h"

#include "basis/BasisDefs.h"
#include "basis/Exceptions.h"
#include "basis/TextHelpers.h"
#include "basis/TextIds.h"
#include "data/sTableMasterLink.h"
#include "data/sTableSupport.h"
#include "platform/fbclient/Database.h"
#include "platform/fbclient/SqlClauses.h"
#include "platform/fbclient/SqlText.h"
#include "platform/fbclient/Statement.h"
#include "platform/fbclient/Transaction.h"

#include <exception>

using namespace table_detail;

// Opening a table runs from DoBeforeOpen, which settles the SELECT, the written table and its
// keys, through DoAfterOpen, which fetches the first rows, to InternalClose, which undoes both.
// Four statements, each with its own transaction, share the work: three fetch rows and carry ids 1
// to 3, the fourth has id 0 and runs writes and catalog reads. Their transactions end through
// CloseQuery, which keeps unread blobs and row tags consistent. Setters that change the text or
// the connection close an open table first. The row hooks at the end refuse changes without a
// statement and tie the edit lock to the edit.
ds::FieldDef FieldDefOf(const fb::ColumnInfo& column)
{
    using fb::ColumnType;
    using ds::FieldType;
    ds::FieldDef def;
    def.name = column.alias.isEmpty() ? column.name : column.alias;
    switch (column.type) {
    case ColumnType::Char:
    case ColumnType::VarChar:
        def.type = FieldType::String;
        def.size = column.length;
        break;
    case ColumnType::Float:
    case ColumnType::Double:
        def.type = FieldType::Float;
        break;
    case ColumnType::SmallInt:
        // Firebird stores NUMERIC as a whole number with a negative scale: a SmallInt of scale -2
        // holding 1234 means 12.34 and becomes BCD with size 2.
        def.type = column.scale == 0 ? FieldType::SmallInt : FieldType::BCD;
        def.size = -column.scale;
        break;
    case ColumnType::Integer:
    case ColumnType::BigInt:
        if (column.scale == 0) {
            def.type = column.type == ColumnType::Integer ? FieldType::Integer : FieldType::LargeInt;
        } else if (column.scale >= -4) {
            // BCD is used up to four decimals. An Integer of scale -2 becomes BCD with size 2,
            // whereas a BigInt of scale -6 falls through to Float and carries no size.
            def.type = FieldType::BCD;
            def.size = -column.scale;
        } else {
            def.type = FieldType::Float;
        }
        break;
    case ColumnType::Timestamp:
        def.type = FieldType::DateTime;
        break;
    case ColumnType::Date:
        def.type = FieldType::Date;
        break;
    case ColumnType::Time:
        def.type = FieldType::Time;
        break;
    case ColumnType::Blob:
        // Subtype 1 is Firebird's text blob; a blob of another subtype stays binary.
        def.type = column.subType == 1 ? FieldType::Memo : FieldType::Blob;
        def.size = 8;
        break;
    default:
        def.type = FieldType::Unknown;
        break;
    }
    // Size has a meaning for these four types alone: length for strings, decimals for BCD. Other
    // types leave with 0, whatever a case above has set.
    if (def.type != FieldType::String && def.type != FieldType::BCD && def.type != FieldType::Memo
        && def.type != FieldType::Blob)
        def.size = 0;
    return def;
}

namespace {

// Names separated by ";" as an SQL list "A,B"; each must be a plain name.
SqlText nameList(const QString& names)
{
    SqlText list;
    for (const QString& name : SplitNames(names))
        list += (list.isEmpty() ? SqlText() : SqlText::Keyword(",")) + SqlText::FieldReference(name);
    return list;
}

} // namespace

// ---- construction -------------------------------------------------------------------------

TsCustomTable::Query TsCustomTable::MakeQuery(const QStringList& transactionParams, quint32 id)
{
    // The statement keeps a plain pointer to the transaction, so the transaction is created first;
    // as the earlier member of Query it is also destroyed last. Both start without a database and
    // get one from SetDatabase or CheckDatabase.
    Query query;
    query.id = id;
    query.transaction = std::make_unique<fb::Transaction>(nullptr, transactionParams);
    query.statement = std::make_unique<fb::Statement>(nullptr, query.transaction.get());
    query.statement->SetTrimChars(true);
    return query;
}

// The ids must fit into the two low bits of a row tag. Id 0 marks the write statement, whose rows
// QueryOfTag does not resolve and for which CloseQuery reads no pending blobs.
TsCustomTable::TsCustomTable(QObject* parent)
    : ds::MemTable(parent),
      masterLink_(std::make_unique<MasterLink>(*this)),
      next_(MakeQuery(fb::PresetParams(fb::TransactionPreset::ReadOnlyCommitted), 1)),
      prior_(MakeQuery(fb::PresetParams(fb::TransactionPreset::ReadOnlyCommitted), 2)),
      locate_(MakeQuery(fb::PresetParams(fb::TransactionPreset::ReadOnlyCommitted), 3)),
      work_(MakeQuery(fb::PresetParams(fb::TransactionPreset::WriteCommitted), 0))
{
}

TsCustomTable::~TsCustomTable()
{
    // Closing has to happen here, while the four queries still exist and the overrides of this
    // class are still reached; the base destructor would run after both are gone.
    try {
        Close();
    } catch (...) {
        // A connection that failed under us must not take the program down with it.
    }
}

std::vector<TsCustomTable::Query*> TsCustomTable::AllQueries()
{
    return {&next_, &locate_, &prior_, &work_};
}

TsCustomTable::Query* TsCustomTable::QueryOf(const fb::Statement& statement)
{
    // A statement outside the four, such as a separately held lock statement in the write
    // transaction, gives null, so callers must test the result.
    for (Query* query : {&next_, &prior_, &locate_, &work_})
        if (query->statement.get() == &statement)
            return query;
    return nullptr;
}

const TsCustomTable::Query* TsCustomTable::QueryOfTag(quint32 tag) const
{
    // The low two bits are the id, the rest is the epoch. For epoch 5 and id 2 the tag is 5 * 4 +
    // 2 = 22, and 22 & 3 gives 2, the backward query. The epoch is not checked here.
    switch (tag & 3) {
    case 1: return &next_;
    case 2: return &prior_;
    case 3: return &locate_;
    default: return nullptr;
    }
}

// ---- properties ---------------------------------------------------------------------------

void TsCustomTable::SetSQL(const QStringList& sql)
{
    // Setting the same text again is no change: an open table stays open and the parameters keep
    // their values.
    if (sql == sql_)
        return;
    if (Active())
        Close();
    sql_ = sql;
    if (!loading_)
        ParseSqlParams();
}

void TsCustomTable::SetSQLText(const QString& sql)
{
    QStringList lines = sql.split(QLatin1Char('\n'));
    // Text with Windows line ends gives the same lines as text with plain ones: "a\r\nb" becomes
    // "a" and "b".
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    // Splitting an empty text yields one empty line, which would differ from the empty list and
    // count as a change in SetSQL.
    if (sql.isEmpty())
        lines.clear();
    SetSQL(lines);
}

void TsCustomTable::ParseSqlParams()
{
    sqlParams_.ParseSql(SQLText());
}

void TsCustomTable::Loaded()
{
    loading_ = false;
    // SetSQL skipped the parsing while loading, so it is made up for here, once the flag is down.
    if (!sql_.isEmpty())
        ParseSqlParams();
}

ds::DataSource* TsCustomTable::MasterSource() const
{
    return masterLink_->GetDataSource();
}

void TsCustomTable::SetMasterSource(ds::DataSource* source)
{
    masterLink_->SetDataSource(source);
}

void TsCustomTable::SetFilter(const QString& filter)
{
    if (filter == Filter())
        return;
    // The qualified call goes past MemTable, because the filter is a condition for the server.
    // Rows change only by refetching, and only while the filter is switched on.
    ds::DataSet::SetFilter(filter);
    if (Active() && Filtered())
        Refresh();
}

void TsCustomTable::SetFiltered(bool filtered)
{
    if (filtered == Filtered())
        return;
    ds::DataSet::SetFiltered(filtered);
    if (Active())
        Refresh();
}

void TsCustomTable::SetVisibleRows(int rows)
{
    visibleRows_ = std::max(1, rows);
}

void TsCustomTable::SetDatabase(fb::Database* database)
{
    if (database == database_)
        return;
    // The close must come before the move, since it commits transactions that still belong to the
    // old connection.
    if (Active())
        Close();
    for (Query* query : AllQueries()) {
        query->statement->SetDatabase(database);
        query->transaction->SetDefaultDatabase(database);
    }
    database_ = database;
    // The keys were read through the old connection. Clearing the pointer forces a new catalog
    // read even if a later connection has the same address.
    indexCacheDb_ = nullptr;
}

// ---- attaching and preparing ------------------------------------------------------------------

void TsCustomTable::CheckDatabase()
{
    // A table without a connection of its own adopts the host's current one and keeps it. The loop
    // below fills in only what is missing, so a statement or transaction that already has a
    // database is left alone.
    if (!database_ && BasisDefs)
        database_ = BasisDefs->CurrentDatabase;
    if (!database_)
        throw ErrorById(QStringLiteral("Database nicht angeschlossen"), QStringLiteral("sTable_1262"));
    for (Query* query : AllQueries()) {
        if (!query->statement->GetDatabase())
            query->statement->SetDatabase(database_);
        if (!query->transaction->DefaultDatabase())
            query->transaction->SetDefaultDatabase(database_);
    }
}

void TsCustomTable::CloseQuery(fb::Statement& query)
{
    Query* owner = QueryOf(query);
    fb::Transaction* transaction = query.GetTransaction();
    if (transaction && transaction->Active()) {
        // A blob id is good only in the transaction that read it.
        if (owner && owner->id != 0 && !closing_)
            ReadPendingBlobs(*owner);
        // Counting before the commit means that rows of this transaction are out of date even if
        // the commit itself fails.
        if (owner)
            ++owner->epoch;
        transaction->Commit();
    }
    if (query.Open())
        query.Close();
}

void TsCustomTable::ExecuteQuery(fb::Statement& query)
{
    BusyScope hourglass;
    // The transaction is started on demand and left running, also when execution fails. The caller
    // ends it with CloseQuery, as UniqueIndexFields does on both its paths.
    fb::Transaction* transaction = query.GetTransaction();
    if (transaction && !transaction->Active())
        transaction->StartTransaction();
    query.ExecQuery();
}

void TsCustomTable::PrepareStatement()
{
    resolvedTable_.clear();
    effectiveKeys_.clear();
    orderText_.clear();
    // The database must be there before ResolveStatement, which may read the system tables to find
    // the keys.
    CheckDatabase();
    ResolveStatement();

    DestroyFields();
    FieldDefs().Clear();

    fb::Statement& next = NextQuery();
    next.CancelConditions();
    next.SetSQL(selectText_);
    fb::Transaction& transaction = *next_.transaction;
    // A transaction left over from an earlier use is dropped, so that the preparation below can
    // start one of its own.
    if (transaction.Active())
        transaction.Rollback();
    // An unchanged text may still be prepared from the last opening, and the server is then not
    // asked again. Otherwise the preparation needs a running transaction, which is ended at once
    // on success and on failure, so none stays open before the first fetch.
    if (!next.Prepared()) {
        transaction.StartTransaction();
        try {
            next.Prepare();
        } catch (...) {
            transaction.Rollback();
            throw;
        }
        transaction.Commit();
    }
    BuildFieldDefs();

    // The other two fetch statements get the same text but are not prepared here. Their old
    // conditions go first, as these belonged to the previous statement.
    for (fb::Statement* query : {&PriorQuery(), &LocateQuery()}) {
        query->CancelConditions();
        query->SetSQL(selectText_);
    }
    CreateFields();
}

// Which statement the table runs, which table it writes and by which keys.
void TsCustomTable::ResolveStatement()
{
    const QString text = SQLText();
    auto keysOf = [this](const QString& table) {
        // Keys set by the user of the table win over the index found in the database and are not
        // cached.
        if (!keyFields_.isEmpty())
            return keyFields_;
        // The index structure of a table does not change while a form works with it;
        // asking the system tables at every open would double the cost of opening.
        if (indexCacheDb_ != database_ || !SameName(indexCacheTable_, table)) {
            indexCacheKeys_ = UniqueIndexFields(table);
            indexCacheDb_ = database_;
            indexCacheTable_ = table;
        }
        return indexCacheKeys_;
    };
    if (!text.trimmed().isEmpty()) {
        if (fb::SqlStatementKind(text) == fb::StatementKind::Select) {
            const QStringList tables = fb::SqlTables(text);
            bool preferred = false;
            for (const QString& table : tables)
                preferred = preferred || SameName(table, tablename_);
            // Tablename decides which table of a join is written. With tables A and B in the
            // statement and Tablename B, B is taken; if Tablename is empty or not among them, the
            // first table is. A text that is no SELECT leaves table and keys empty.
            if (!tablename_.isEmpty() && preferred)
                resolvedTable_ = tablename_;
            else if (!tables.isEmpty())
                resolvedTable_ = tables.first();
            if (!resolvedTable_.isEmpty())
                effectiveKeys_ = keysOf(resolvedTable_);
        }
        selectText_ = text;
    } else {
        if (tablename_.isEmpty())
            throw ErrorById(QStringLiteral("Kein SQL-Statement vorhanden"), QStringLiteral("sTable_1295"));
        // The table name comes from a form's properties: only a plain name may stand there.
        resolvedTable_ = SqlText::FieldReference(tablename_).str();
        effectiveKeys_ = keysOf(resolvedTable_);
        SqlText select = SqlText::Keyword("Select * from ") + SqlText::FieldReference(resolvedTable_);
        // With the keys "ID;POS" the statement gets the order list "ID,POS"; without keys it stays
        // unordered.
        if (!effectiveKeys_.isEmpty())
            select += SqlText::Keyword(" order by ") + nameList(effectiveKeys_);
        selectText_ = select.str();
    }
    // Without an order of its own the statement reads in key order, so that keyed
    // navigation has keys. A key list with ";" would end the statement early.
    if (fb::SqlOrderClause(selectText_).isEmpty() && !resolvedTable_.isEmpty() && !effectiveKeys_.isEmpty())
        selectText_ = fb::SetSqlOrderClause(selectText_, nameList(effectiveKeys_).str());
    // Read back from the final text, so it holds the order whether it was written by hand or added
    // here. DoBeforeOpen builds the fetch conditions from it.
    orderText_ = fb::SqlOrderClause(selectText_);
}

void TsCustomTable::BuildFieldDefs()
{
    for (const fb::ColumnInfo& column : NextQuery().Columns()) {
        const ds::FieldDef def = FieldDefOf(column);
        // A column of unknown type gets no field, so field positions can differ from column
        // positions.
        if (def.type != ds::FieldType::Unknown)
            FieldDefs().Add(def);
    }
}

QString TsCustomTable::UniqueIndexFields(const QString& tableName)
{
    fb::Statement& work = WorkQuery();
    // This also commits whatever is still active in the write transaction, so the call does not
    // belong between writes that must stand or fall together.
    CloseQuery(work);
    struct IndexLine {
        QString key;
        QString fields;
    };
    std::vector<IndexLine> lines;
    try {
        work.CancelConditions();
        const SqlText sql =
            SqlText::Keyword("select a.RDB$Index_Name Indexname, a.RDB$Unique_Flag Flag,  b.RDB$Field_Name Fieldname, "
                             "b.RDB$Field_Position, a.RDB$Index_Type Typ1 from RDB$Indices a  left join "
                             "RDB$Index_Segments b on (a.RDB$Index_Name = b.RDB$Index_Name) where RDB$Relation_Name = ")
            + SqlText::Literal(tableName.toUpper())
            + SqlText::Keyword(" order by a.RDB$Unique_Flag, a.RDB$Index_Name,  b.RDB$Field_Position ");
        work.SetSQL(sql.str());
        ExecuteQuery(work);
        while (work.Next()) {
            // One line is gathered per index, under unique flag, type and name. A unique ascending
            // index PK_X over A and B gives two rows with the key "1,0,PK_X", whose fields grow
            // from "A" to "A,B" in the order of the segments.
            const QString key = QString::number(work.AsInteger(QStringLiteral("FLAG"))) + QLatin1Char(',')
                + QString::number(work.AsInteger(QStringLiteral("TYP1"))) + QLatin1Char(',')
                + work.AsString(QStringLiteral("INDEXNAME")).trimmed();
            const QString field = work.AsString(QStringLiteral("FIELDNAME")).trimmed();
            auto line = std::find_if(lines.begin(), lines.end(), [&](const IndexLine& l) { return l.key == key; });
            if (line == lines.end()) {
                lines.push_back({key, field});
            } else if (!field.isEmpty()) {
                line->fields += (line->fields.isEmpty() ? QString() : QStringLiteral(",")) + field;
            }
        }
        CloseQuery(work);
    } catch (...) {
        // A failure while cleaning up must not replace the error that led here, which is the one
        // passed on.
        try {
            CloseQuery(work);
        } catch (...) {
        }
        throw;
    }
    for (const IndexLine& line : lines) {
        const QStringList parts = line.key.split(QLatin1Char(','));
        // The first index that is unique (1) and ascending (0) is taken; by the query's order that
        // is the first by name, with no preference for a primary key. Only the two leading parts
        // are looked at, so a comma in an index name does no harm. "A,B" is returned as "A;B", and
        // a table without such an index gives an empty text.
        if (parts.size() >= 2 && parts[0] == QLatin1String("1") && parts[1] == QLatin1String("0"))
            return QString(line.fields).replace(QLatin1Char(','), QLatin1Char(';'));
    }
    return {};
}

void TsCustomTable::GetFieldNames(QStringList& list)
{
    if (!database_ || !database_->Connected())
        return;
    // A closed table is prepared just to learn its columns, which rebuilds its fields and
    // definitions. Names are appended, so what the caller's list already holds stays.
    if (!Active() && (!SQLText().trimmed().isEmpty() || !tablename_.isEmpty()))
        PrepareStatement();
    for (const ds::FieldDef& def : FieldDefs().Items())
        list.append(def.name);
}

// ---- opening and closing ---------------------------------------------------------------------

void TsCustomTable::DoBeforeOpen()
{
    // The order matters: the raw row layout and the conditions both rest on the prepared statement
    // and its order clause. The base call comes last, so that what it sets off finds the fields in
    // place.
    PrepareStatement();
    SetUpRawRows();
    BuildConditions(NextQuery(), orderText_, {});
    BuildConditions(PriorQuery(), orderText_, {});
    nav_.locateFields = effectiveKeys_;
    nav_.ready = false;
    MasterChanged();
    ds::MemTable::DoBeforeOpen();
}

void TsCustomTable::DoAfterOpen()
{
    {
        // The scope ends before the base call below, so a refresh asked for by a handler is a real
        // one and no mere repaint.
        FlagScope refreshing(nav_.internalRefreshing);
        BuildWriteStatements();
        // The cursor steps fetch only when this is set, so it must precede PositionAfterOpen.
        nav_.ready = true;
        nav_.atEnd = false;
        nav_.atStart = false;
        HideRowIdentity();
        PositionAfterOpen();
    }
    // Fired once the first rows are there, so that a handler sees the positioned table.
    ds::MemTable::DoAfterOpen();
}

void TsCustomTable::HideRowIdentity()
{
    // DB_KEY is the name under which Firebird delivers RDB$DB_KEY. The field stays usable for
    // finding the row and is only kept out of sight.
    if (ds::Field* rowKey = FindField(QStringLiteral("DB_KEY")))
        rowKey->SetVisible(false);
}

void TsCustomTable::PositionAfterOpen()
{
    if (openOption_ == poLocate) {
        if (!nav_.pendingLocateFields.isEmpty() && !nav_.keys.empty())
            PositionAt(nav_.pendingLocateFields, nav_.pendingLocateValues);
        else
            openOption_ = poFirst;
    }
    if (openOption_ != poFirst && !nav_.keys.empty()) {
        if (openOption_ == poLast) {
            // The cursor goes behind the last row and then one step back onto it. In an empty
            // result the step fails, and both ends are reported at once.
            InternalLast();
            const bool any = InternalPriorRow();
            SetBofEof(!any, true);
        }
        return;
    }
    openOption_ = poFirst;
    InternalFirst();
    const bool any = InternalNextRow();
    SetBofEof(true, !any);
}

void TsCustomTable::InternalClose()
{
    // Every statement is closed even when one of them fails; the first failure is
    // reported once the table is closed.
    // The fetch statements stay prepared, so that opening the table again costs no
    // new preparation while its statement is the same; they are released when the
    // statement, the connection or the table goes.
    std::exception_ptr failure;
    FlagScope closing(closing_); // the rows go with the table: no blob is worth reading now
    for (Query* query : {&next_, &prior_, &locate_, &work_}) {
        try {
            CloseQuery(*query->statement);
            query->statement->CancelConditions();
            // The work statement changes its text from task to task, so keeping it prepared would
            // gain nothing.
            if (query == &work_)
                query->statement->Unprepare();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    nav_.ready = false;
    // The fields are destroyed below, so the mapping of columns to fields must be built anew with
    // the next row fetched.
    mappedQuery_ = nullptr;
    ds::MemTable::InternalClose();
    DestroyFields();
    FieldDefs().Clear();
    if (failure)
        std::rethrow_exception(failure);
}

// ---- changing rows ---------------------------------------------------------------------------

void TsCustomTable::Post()
{
    FlagScope posting(posting_);
    ds::MemTable::Post();
}

void TsCustomTable::DoBeforeInsert()
{
    if (writeOption_ && insertText_.isEmpty())
        throw ErrorById(QStringLiteral("Kein Einfügen möglich"), QStringLiteral("sTable_1078"));
    ds::MemTable::DoBeforeInsert();
}

void TsCustomTable::DoBeforeEdit()
{
    if (!writeOption_)
        throw ErrorById(QStringLiteral("Kein Ändern möglich"), QStringLiteral("sTable_1076"));
    // The handlers may still veto; only then is the lock worth taking.
    ds::MemTable::DoBeforeEdit();
    if (locking_) {
        // The reference is kept in a member because the lock is released long after this call,
        // when the current row may be another one.
        lockReference_ = BuildLockReference();
        if (!LockRecord(resolvedTable_.toUpper(), lockReference_))
            Abort();
        // Set only once the lock is granted, so that a refused edit leaves nothing to release.
        editLockHeld_ = true;
        // The row in the window may be older than the lock; what another user committed in between
        // has to be seen before editing starts.
        ReadLockedRow();
    }
}

void TsCustomTable::DoBeforeDelete()
{
    if (writeOption_ && deleteText_.isEmpty())
        throw ErrorById(QStringLiteral("Kein Löschen möglich"), QStringLiteral("sTable_2415"));
    ds::MemTable::DoBeforeDelete();
}

void TsCustomTable::DoAfterInsert()
{
    ReleaseEditLock();
    ds::MemTable::DoAfterInsert();
}

void TsCustomTable::DoAfterCancel()
{
    ReleaseEditLock();
    ds::MemTable::DoAfterCancel();
}

void TsCustomTable::DoAfterPost()
{
    // The lock goes before the refresh, so that a failing refresh cannot keep the record locked
    // for others.
    ReleaseEditLock();
    if (options_.testFlag(soRefreshAfterPost))
        Refresh();
    ds::MemTable::DoAfterPost();
}

void TsCustomTable::DoAfterDelete()
{
    if (options_.testFlag(soRefreshAfterDelete))
        Refresh();
    ds::MemTable::DoAfterDelete();
}
