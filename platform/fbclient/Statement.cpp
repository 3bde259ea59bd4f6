/*
 * Runs one SQL statement on a Firebird connection and turns the rows it gives into Qt values. The
 * text is parsed for named parameters when it is set; ExecQuery prepares its positional form if
 * needed, binds the values, and either opens a cursor or executes at once. Next then fills the row
 * buffer that Value and the As readers decode. This state sits in one StatementData: a new text or
 * database discards the prepared statement, while a new transaction just closes the cursor. Named
 * conditions are applied by rewriting the text from an unconditioned base.
 */
#include "platform/fbclient/Statement.h"

#include "basis/Codec.h"
#include "basis/TextHelpers.h"
#include "basis/Names.h"
#include "platform/fbclient/FbMessage.h"

#include <cmath>
#include <cstring>
#include <map>

namespace fb {

using namespace detail;

namespace {

// The server's answer decides, except for UPDATE OR INSERT: the switch has no type for it, so what
// was read from the text is kept.
StatementKind kindFromServer(unsigned type, StatementKind fromText)
{
    if (fromText == StatementKind::UpdateOrInsert)
        return fromText;
    switch (type) {
    case isc_info_sql_stmt_select: return StatementKind::Select;
    case isc_info_sql_stmt_select_for_upd: return StatementKind::SelectForUpdate;
    case isc_info_sql_stmt_insert: return StatementKind::Insert;
    case isc_info_sql_stmt_update: return StatementKind::Update;
    case isc_info_sql_stmt_delete: return StatementKind::Delete;
    case isc_info_sql_stmt_exec_procedure: return StatementKind::ExecProcedure;
    case isc_info_sql_stmt_ddl: return StatementKind::Ddl;
    default: return StatementKind::Other;
    }
}

// Up to 15 significant digits with the locale's decimal separator, no grouping.
QString numberText(double value)
{
    // QString::number ignores the locale and writes a point, which is why it is replaced
    // afterwards. With a decimal comma 1234.5 gives "1234,5"; 15 digits also hide binary noise, so
    // 0.1 + 0.2 gives "0,3".
    QString text = QString::number(value, 'g', 15);
    text.replace(QLatin1Char('.'), DecimalSeparator());
    return text;
}

// Dates and times arrive as doubles like ordinary numbers, so only the column type can tell them
// apart.
bool isDateTimeColumn(const ColumnInfo& c)
{
    return c.type == ColumnType::Timestamp || c.type == ColumnType::Date || c.type == ColumnType::Time;
}

// Resets the flags alone. The cursor pointer is the caller's business and has to be closed,
// released or handed on as well.
void resetCursorState(StatementData& s)
{
    s.open = false;
    s.eof = false;
    s.hasRow = false;
}

// What the prepare left on this side: nothing of it is asked of the server.
void forgetPrepared(StatementData& s)
{
    // The text, its parsed parameters and their values stay, so a later Prepare can rebuild
    // everything dropped here.
    ReleaseHandle(s.inputMeta);
    ReleaseHandle(s.outputMeta);
    s.columns.clear();
    s.layout.clear();
    s.rowFormat.reset();
    s.row.clear();
    s.flags = 0;
    s.kind = StatementKind::Unknown;
}

} // namespace

namespace detail {

void CloseCursorQuietly(Statement& statement)
{
    StatementData& s = Access::Of(statement);
    if (s.cursor) {
        try {
            StatusScope status;
            s.cursor->close(&status);
            // A successful close already gives up the interface, so the pointer is only cleared;
            // releasing it too would drop the reference twice. After a failed close the reference
            // is still held and is released in the handler.
            s.cursor = nullptr;
        } catch (const Firebird::FbException&) {
            ReleaseHandle(s.cursor);
        }
    }
    resetCursorState(s);
}

void ReleasePreparedQuietly(Statement& statement)
{
    // The cursor goes first, because it runs on the prepared statement that is freed next.
    CloseCursorQuietly(statement);
    StatementData& s = Access::Of(statement);
    if (s.statement) {
        try {
            StatusScope status;
            s.statement->free(&status);
            // As with the cursor, a successful free consumes the reference and only a failed one
            // leaves it to be released.
            s.statement = nullptr;
        } catch (const Firebird::FbException&) {
            ReleaseHandle(s.statement);
        }
    }
    forgetPrepared(s);
}

// Moves the cursor and the statement into the caller's lists without a call to the server. The
// exchange leaves null behind, so this object no longer owns them and can be prepared afresh; the
// receiver has to close and free them.
void HandOver(Statement& statement, ServerHandles& handles)
{
    StatementData& s = Access::Of(statement);
    if (s.cursor)
        handles.cursors.push_back(std::exchange(s.cursor, nullptr));
    resetCursorState(s);
    if (s.statement)
        handles.statements.push_back(std::exchange(s.statement, nullptr));
    forgetPrepared(s);
}

void DetachFromDatabase(Statement& statement)
{
    ReleasePreparedQuietly(statement);
    // With the pointer cleared, the destructor and SetDatabase no longer reach for the database's
    // list. Taking the statement out of that list is not done here.
    Access::Of(statement).database = nullptr;
}

void DetachFromTransaction(Statement& statement)
{
    // A cursor lives inside its transaction, but the prepared statement belongs to the connection
    // and can be used again under another transaction.
    CloseCursorQuietly(statement);
    Access::Of(statement).transaction = nullptr;
}

} // namespace detail

namespace {

// A new text for the statement; the values of parameters still named in it stay.
void replaceText(Statement& statement, StatementData& s, const QString& sql, bool keepValues)
{
    // The same text keeps the prepared statement, an open cursor and the parameter values.
    if (sql == s.sql)
        return;
    ReleasePreparedQuietly(statement);
    // Keyed by upper-case name so that values survive a change of case. If A and B had values and
    // the new text names b and C, b keeps its value, C starts unset and the value of A is dropped.
    std::map<QString, ParamValue> kept;
    if (keepValues)
        for (size_t i = 0; i < s.values.size(); ++i)
            kept[s.parsed.names[static_cast<qsizetype>(i)].toUpper()] = s.values[i];
    s.sql = sql;
    s.parsed = ParseNamedParams(sql);
    // values runs parallel to parsed.names, one entry for each name; valueByName relies on the
    // same index in both.
    s.values.assign(static_cast<size_t>(s.parsed.names.size()), ParamValue{});
    for (qsizetype i = 0; i < s.parsed.names.size(); ++i) {
        const auto it = kept.find(s.parsed.names[i].toUpper());
        if (it != kept.end())
            s.values[static_cast<size_t>(i)] = it->second;
    }
}

} // namespace

Statement::Statement(Database* database, Transaction* transaction) : d(std::make_unique<StatementData>())
{
    SetDatabase(database);
    SetTransaction(transaction);
}

Statement::~Statement()
{
    // Done while the database and transaction pointers are still set; only then does the statement
    // leave their lists.
    ReleasePreparedQuietly(*this);
    if (d->transaction)
        Unregister(Access::Of(*d->transaction).statements, this);
    if (d->database)
        Unregister(Access::Of(*d->database).statements, this);
}

void Statement::SetDatabase(Database* database)
{
    if (database == d->database)
        return;
    // The prepared handle belongs to the old connection, so it is released before the pointer
    // changes.
    ReleasePreparedQuietly(*this);
    if (d->database)
        Unregister(Access::Of(*d->database).statements, this);
    d->database = database;
    if (database)
        Register(Access::Of(*database).statements, this);
}

Database* Statement::GetDatabase() const { return d->database; }

void Statement::SetTransaction(Transaction* transaction)
{
    if (transaction == d->transaction)
        return;
    // Only the cursor depends on the transaction; what was prepared stays valid for the next one.
    CloseCursorQuietly(*this);
    if (d->transaction)
        Unregister(Access::Of(*d->transaction).statements, this);
    d->transaction = transaction;
    if (transaction)
        Register(Access::Of(*transaction).statements, this);
}

Transaction* Statement::GetTransaction() const { return d->transaction; }

void Statement::SetSQL(const QString& sql)
{
    // While conditions are applied, even an identical text goes on: it becomes the new base, and
    // the old unconditioned text is forgotten.
    if (sql == d->sql && !d->conditionsApplied)
        return;
    d->conditionsApplied = false;
    d->unconditionedSql.clear();
    replaceText(*this, *d, sql, false);
}

const QString& Statement::SQL() const { return d->sql; }
void Statement::SetTrimChars(bool trim) { d->trimChars = trim; }
bool Statement::TrimChars() const { return d->trimChars; }

// Runs a query once, without a Statement, and reads its single row as 64-bit integers. The text is
// sent as it stands, with no parameters, and a NULL column comes back as 0.
std::vector<qint64> ExecuteCounts(Database& database, Transaction& transaction, const QString& sql, int columns)
{
    Firebird::IAttachment* attachment = RequireAttachment(&database);
    Firebird::ITransaction* handle = RequireActive(&transaction);
    if (sql.trimmed().isEmpty())
        throw OwnError(texts::EmptyStatement);
    const DatabaseData& db = Access::Of(database);
    // A request for zero or fewer columns is treated as one, so the result has at least one
    // element.
    const unsigned count = static_cast<unsigned>(std::max(1, columns));
    return Guarded(texts::Executing, [&] {
        StatusScope status;
        HandleGuard<Firebird::IMetadataBuilder> builder(Master()->getMetadataBuilder(&status, count));
        for (unsigned c = 0; c < count; ++c) {
            // The odd type code marks the column as nullable, which gives it a null indicator in
            // the message. The server converts whatever integer type the query yields to this
            // description.
            builder->setType(&status, c, SQL_INT64 + 1);
            builder->setLength(&status, c, sizeof(qint64));
            builder->setScale(&status, c, 0);
        }
        HandleGuard<Firebird::IMessageMetadata> output(builder->getMetadata(&status));
        std::vector<unsigned char> row(output->getMessageLength(&status));
        // Preset to NULL, so a column the server does not write is read as 0 and not as stray
        // bytes.
        for (unsigned c = 0; c < count; ++c)
            *reinterpret_cast<short*>(row.data() + output->getNullOffset(&status, c)) = -1;
        const QByteArray text = db.codec.Encode(sql);
        attachment->execute(&status, handle, static_cast<unsigned>(text.size()), text.constData(),
                            static_cast<unsigned>(db.sqlDialect), nullptr, nullptr, output.get(), row.data());
        std::vector<qint64> values(count, 0);
        for (unsigned c = 0; c < count; ++c)
            if (*reinterpret_cast<short*>(row.data() + output->getNullOffset(&status, c)) == 0)
                std::memcpy(&values[c], row.data() + output->getOffset(&status, c), sizeof(qint64));
        return values;
    });
}

qint64 ExecuteCount(Database& database, Transaction& transaction, const QString& sql)
{
    // front() is valid because ExecuteCounts returns one element or more.
    return ExecuteCounts(database, transaction, sql, 1).front();
}

// ---- preparing ----

void Statement::Prepare()
{
    // A second call costs nothing. Changing the text or database clears the handle, which makes
    // the next call prepare again.
    if (d->statement)
        return;
    Firebird::IAttachment* attachment = RequireAttachment(d->database);
    Firebird::ITransaction* transaction = RequireActive(d->transaction);
    if (d->sql.trimmed().isEmpty())
        throw OwnError(texts::EmptyStatement);
    const DatabaseData& db = Access::Of(*d->database);
    try {
        Guarded(texts::Preparing, [&] {
            StatusScope status;
            const QByteArray text = db.codec.Encode(d->parsed.positionalSql);
            d->statement = attachment->prepare(&status, transaction, static_cast<unsigned>(text.size()),
                                               text.constData(), static_cast<unsigned>(db.sqlDialect),
                                               // The plan comes with the statement: asked
                                               // for later, it costs a round trip of its own.
                                               Firebird::IStatement::PREPARE_PREFETCH_METADATA
                                                   | Firebird::IStatement::PREPARE_PREFETCH_LEGACY_PLAN);
            d->inputMeta = d->statement->getInputMetadata(&status);
            d->outputMeta = d->statement->getOutputMetadata(&status);
            d->flags = d->statement->getFlags(&status);
            d->kind = kindFromServer(d->statement->getType(&status), SqlStatementKind(d->sql));
            DescribeColumns(*d, db);
            // Compared with the positions in the text, not with the names. A difference means that
            // the parser here and the server disagree on where the parameters are, and values
            // would be bound to the wrong places.
            if (d->inputMeta->getCount(&status) != static_cast<unsigned>(d->parsed.positions.size()))
                throw OwnError(texts::ParamsUnmatched);
        });
    } catch (...) {
        // A failure after the server call leaves a handle and perhaps metadata behind; without
        // this, Prepared() would report a half-described statement as ready.
        ReleasePreparedQuietly(*this);
        throw;
    }
}

bool Statement::Prepared() const { return d->statement != nullptr; }

QString Statement::Plan()
{
    // A non-const Statement picks this overload, which may prepare and so needs an active
    // transaction. The const overload gives empty text when nothing is prepared.
    Prepare();
    return Guarded(texts::Preparing, [&] {
        StatusScope status;
        const char* plan = d->statement->getPlan(&status, false);
        return plan ? QString::fromLatin1(plan).trimmed() : QString();
    });
}
void Statement::Unprepare() { ReleasePreparedQuietly(*this); }

StatementKind Statement::Kind() const
{
    // Before Prepare the kind is judged from the text alone; afterwards the server's answer
    // counts.
    return d->statement ? d->kind : SqlStatementKind(d->sql);
}

QString Statement::Plan() const
{
    if (!d->statement)
        return {};
    return Guarded(texts::ReadingPlan, [&] {
        StatusScope status;
        const char* plan = d->statement->getPlan(&status, false);
        return plan ? QString::fromUtf8(plan).trimmed() : QString();
    });
}

int Statement::ColumnCount() const { return static_cast<int>(d->columns.size()); }
const std::vector<ColumnInfo>& Statement::Columns() const { return d->columns; }

const ColumnInfo& Statement::Column(int index) const
{
    // No columns are known until the statement is prepared, so every index is refused before that.
    if (index < 0 || index >= ColumnCount())
        throw OwnError(texts::ColumnOutOfRange, {QString::number(index)});
    return d->columns[static_cast<size_t>(index)];
}

int Statement::ColumnIndex(const QString& name) const
{
    // All aliases are tried before any column name. In SELECT A AS B, B AS C the name B finds
    // column 0 by its alias, not column 1; among equal aliases the first wins.
    for (int i = 0; i < ColumnCount(); ++i)
        if (SameName(d->columns[static_cast<size_t>(i)].alias, name))
            return i;
    for (int i = 0; i < ColumnCount(); ++i)
        if (SameName(d->columns[static_cast<size_t>(i)].name, name))
            return i;
    return -1;
}

// ---- parameters ----

namespace {

// Works before Prepare, because the names come from the parsed text. The reference holds only
// until the text is replaced.
ParamValue& valueByName(StatementData& s, const QString& name)
{
    const qsizetype i = NameIndex(s.parsed.names, name);
    if (i < 0)
        throw OwnError(texts::ParamNotFound, {name});
    return s.values[static_cast<size_t>(i)];
}

template <typename Fill>
void Assign(StatementData& s, const QString& name, ParamValue::Kind kind, Fill fill)
{
    // Looked up first, so an unknown name throws before anything changes. The value is then built
    // anew, which leaves no remains of an earlier kind.
    ParamValue& target = valueByName(s, name);
    ParamValue v;
    v.kind = kind;
    fill(v);
    target = std::move(v);
}

} // namespace

const QStringList& Statement::ParamNames() const { return d->parsed.names; }
bool Statement::HasParam(const QString& name) const { return NameIndex(d->parsed.names, name) >= 0; }

void Statement::SetParamNull(const QString& name)
{
    // An explicit NULL, which ParamIsSet reports as set, unlike a parameter that was never
    // assigned.
    Assign(*d, name, ParamValue::Kind::Null, [](ParamValue&) {});
}

void Statement::SetParamInteger(const QString& name, qint64 value)
{
    Assign(*d, name, ParamValue::Kind::Integer, [&](ParamValue& v) { v.integer = value; });
}

void Statement::SetParamFloat(const QString& name, double value)
{
    Assign(*d, name, ParamValue::Kind::Float, [&](ParamValue& v) { v.number = value; });
}

void Statement::SetParamString(const QString& name, const QString& value)
{
    Assign(*d, name, ParamValue::Kind::Text, [&](ParamValue& v) { v.text = value; });
}

void Statement::SetParamDateTime(const QString& name, TDateTime value)
{
    Assign(*d, name, ParamValue::Kind::DateTime, [&](ParamValue& v) { v.dateTime = value; });
}

void Statement::SetParamBlob(const QString& name, const QByteArray& value)
{
    Assign(*d, name, ParamValue::Kind::Blob, [&](ParamValue& v) { v.bytes = value; });
}

void Statement::SetParam(const QString& name, const QVariant& value)
{
    // An invalid or null variant becomes SQL NULL. In Qt 6 a variant holding a null QString is not
    // null itself, so it goes on as empty text.
    if (!value.isValid() || value.isNull()) {
        SetParamNull(name);
        return;
    }
    switch (value.metaType().id()) {
    case QMetaType::Bool: SetParamInteger(name, value.toBool() ? 1 : 0); break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar: SetParamInteger(name, value.toLongLong()); break;
    case QMetaType::Double:
    case QMetaType::Float: SetParamFloat(name, value.toDouble()); break;
    case QMetaType::QDate: SetParamDateTime(name, FromQDate(value.toDate())); break;
    case QMetaType::QTime: SetParamDateTime(name, FromQTime(value.toTime())); break;
    case QMetaType::QDateTime: SetParamDateTime(name, FromQDateTime(value.toDateTime())); break;
    case QMetaType::QByteArray: SetParamBlob(name, value.toByteArray()); break;
    // Types without a case of their own travel as text and depend on what QVariant::toString makes
    // of them.
    default: SetParamString(name, value.toString()); break;
    }
}

bool Statement::ParamIsSet(const QString& name) const
{
    return valueByName(*d, name).kind != ParamValue::Kind::Unset;
}

void Statement::ClearParams()
{
    // The number of entries stays, as it has to match the parsed names; each goes back to unset.
    d->values.assign(d->values.size(), ParamValue{});
}

// ---- running ----

void Statement::ExecQuery()
{
    Firebird::IAttachment* attachment = RequireAttachment(d->database);
    Firebird::ITransaction* transaction = RequireActive(d->transaction);
    // An earlier cursor has to be closed before the statement can run again. The connection and
    // transaction were checked above, so a refusal there leaves that cursor alone.
    Close();
    Prepare();
    const DatabaseData& db = Access::Of(*d->database);
    Guarded(texts::Executing, [&] {
        StatusScope status;
        InputMessage input;
        BuildInputMessage(*d, db, attachment, transaction, input);
        d->rowsAffected = 0;
        const bool hasOutput = !d->columns.empty();
        // With a cursor no row has been read yet, so hasRow stays false until the first Next.
        if (d->flags & Firebird::IStatement::FLAG_HAS_CURSOR) {
            d->cursor = d->statement->openCursor(&status, transaction, input.meta.get(), input.Data(),
                                                 d->outputMeta, 0);
            d->open = true;
            return;
        }
        // A statement without output columns gets no output buffer. With output, the row is
        // already in the buffer and is read without calling Next, which would throw for lack of a
        // cursor.
        d->statement->execute(&status, transaction, input.meta.get(), input.Data(),
                              hasOutput ? d->outputMeta : nullptr, hasOutput ? d->row.data() : nullptr);
        d->rowsAffected = static_cast<int>(d->statement->getAffectedRecords(&status));
        // EXECUTE PROCEDURE gives its one output row at once.
        d->hasRow = hasOutput;
    });
}

namespace {

// The cursor's next row into `row`; false at the end.
bool fetchInto(StatementData& s, unsigned char* row)
{
    if (!s.cursor)
        throw OwnError(texts::NoCursor);
    // Once the end is reached the server is not asked again.
    if (s.eof)
        return false;
    return Guarded(texts::Fetching, [&] {
        // One status object kept in the statement serves every fetch, instead of a new one for
        // each row.
        Firebird::ThrowStatusWrapper status = s.fetchStatus.Use();
        const bool got = s.cursor->fetchNext(&status, row) == Firebird::IStatus::RESULT_OK;
        s.eof = !got;
        return got;
    });
}

} // namespace

bool Statement::Next()
{
    if (d->eof && d->cursor)
        return false;
    const bool got = fetchInto(*d, d->row.data());
    // At the end this turns false, and the value readers then throw instead of decoding an old
    // row.
    d->hasRow = got;
    return got;
}

// Fills the caller's buffer, which must hold a whole output message. The statement's own row and
// hasRow do not change, so the value readers never see this row, but the cursor and its end are
// shared with Next.
bool Statement::NextInto(unsigned char* row)
{
    return fetchInto(*d, row);
}

const unsigned char* Statement::CurrentRowData() const
{
    // Points into the statement's buffer, which the next fetch overwrites.
    return d->hasRow ? d->row.data() : nullptr;
}

bool Statement::Open() const { return d->open; }
bool Statement::Eof() const { return d->eof; }
int Statement::RowsAffected() const { return d->rowsAffected; }

void Statement::Close()
{
    if (!d->cursor) {
        // Without a cursor there may still be a row from EXECUTE PROCEDURE, and this gives it up.
        resetCursorState(*d);
        return;
    }
    try {
        StatusScope status;
        d->cursor->close(&status);
        d->cursor = nullptr;
        resetCursorState(*d);
    } catch (const Firebird::FbException& e) {
        // Even when the close fails, the reference is dropped and the flags are reset before the
        // error is passed on, so the statement can be run again.
        ReleaseHandle(d->cursor);
        resetCursorState(*d);
        throw ToDatabaseError(e, texts::Closing);
    }
}

// ---- the current row ----

namespace {

int checkedIndex(const StatementData& s, int index)
{
    if (index < 0 || index >= static_cast<int>(s.columns.size()))
        throw OwnError(texts::ColumnOutOfRange, {QString::number(index)});
    // Columns are known from Prepare on, but their values exist only after a row was fetched or
    // returned.
    if (!s.hasRow)
        throw OwnError(texts::NoRow);
    return index;
}

int indexByName(const Statement& statement, const QString& name)
{
    const int index = statement.ColumnIndex(name);
    if (index < 0)
        throw OwnError(texts::ColumnNotFound, {name});
    return index;
}

} // namespace

bool Statement::IsNull(int index) const
{
    return SlotIsNull(*d, checkedIndex(*d, index));
}

QVariant Statement::Value(int index) const
{
    checkedIndex(*d, index);
    // The database pointer is set here, because detaching or changing the database clears hasRow
    // and checkedIndex has just required it.
    return Guarded(texts::ReadingValue, [&] { return SlotValue(*d, Access::Of(*d->database), index); });
}

QString Statement::AsString(int index) const
{
    const QVariant v = Value(index);
    if (!v.isValid())
        return {};
    // The column type is asked before the value type, since a date would otherwise be printed as a
    // plain number.
    switch (Column(index).type) {
    case ColumnType::Timestamp: return DateTimeToStr(v.toDouble());
    case ColumnType::Date: return DateToStr(v.toDouble());
    case ColumnType::Time: return TimeToStr(v.toDouble());
    default: break;
    }
    switch (v.metaType().id()) {
    case QMetaType::Double: return numberText(v.toDouble());
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QByteArray: return AnsiToString(v.toByteArray());
    default: return v.toString();
    }
}

qint64 Statement::AsInteger(int index) const
{
    const QVariant v = Value(index);
    switch (v.metaType().id()) {
    case QMetaType::UnknownType: return 0;
    // A date drops its time of day, a number is rounded: 45000.75 gives 45000 as a date and 45001
    // as a number. llround takes halves away from zero, so 2.5 gives 3 and -2.5 gives -3.
    case QMetaType::Double: return isDateTimeColumn(Column(index)) ? static_cast<qint64>(std::trunc(v.toDouble()))
                                                                  : std::llround(v.toDouble());
    case QMetaType::QString: return TextToInt(v.toString());
    default: return v.toLongLong();
    }
}

double Statement::AsFloat(int index) const
{
    const QVariant v = Value(index);
    switch (v.metaType().id()) {
    // NULL reads as 0 here, as it does in AsInteger and AsDateTime; only IsNull tells it from a
    // stored zero.
    case QMetaType::UnknownType: return 0;
    case QMetaType::QString: return TextToFloat(v.toString());
    default: return v.toDouble();
    }
}

TDateTime Statement::AsDateTime(int index) const
{
    const QVariant v = Value(index);
    switch (v.metaType().id()) {
    case QMetaType::UnknownType: return 0;
    case QMetaType::QString: return TextToDateTime(v.toString());
    default: return v.toDouble();
    }
}

QByteArray Statement::AsBlob(int index) const
{
    const QVariant v = Value(index);
    if (v.metaType().id() == QMetaType::QByteArray)
        return v.toByteArray();
    if (!v.isValid())
        return {};
    // A column that is not binary is turned into text as AsString does and then encoded in the
    // character set of the database.
    return Access::Of(*d->database).codec.Encode(AsString(index));
}

// The overloads by name search the columns on each call and throw for an unknown name; a loop over
// many rows can look the index up once with ColumnIndex.
bool Statement::IsNull(const QString& name) const { return IsNull(indexByName(*this, name)); }
QVariant Statement::Value(const QString& name) const { return Value(indexByName(*this, name)); }
QString Statement::AsString(const QString& name) const { return AsString(indexByName(*this, name)); }
qint64 Statement::AsInteger(const QString& name) const { return AsInteger(indexByName(*this, name)); }
double Statement::AsFloat(const QString& name) const { return AsFloat(indexByName(*this, name)); }
TDateTime Statement::AsDateTime(const QString& name) const { return AsDateTime(indexByName(*this, name)); }
QByteArray Statement::AsBlob(const QString& name) const { return AsBlob(indexByName(*this, name)); }

// ---- clauses and named conditions ----

SqlConditions& Statement::Conditions() { return d->conditions; }
const SqlConditions& Statement::Conditions() const { return d->conditions; }
bool Statement::ConditionsApplied() const { return d->conditionsApplied; }

void Statement::ApplyConditions()
{
    // Starting from the unconditioned text keeps repeated calls from stacking the same conditions
    // on top of each other.
    const QString base = d->conditionsApplied ? d->unconditionedSql : d->sql;
    // Parameters that only a condition brings in start unset, while those named before and after
    // keep their values. If the text changes, the cursor is closed and the statement has to be
    // prepared again.
    replaceText(*this, *d, d->conditions.ApplyTo(base), true);
    d->unconditionedSql = base;
    d->conditionsApplied = true;
}

void Statement::CancelConditions()
{
    if (!d->conditionsApplied)
        return;
    replaceText(*this, *d, d->unconditionedSql, true);
    // Cleared only now, because replaceText takes this string by reference.
    d->unconditionedSql.clear();
    d->conditionsApplied = false;
}

// Reads the text as it stands, so conditions that are applied show up in the clause.
QString Statement::WhereClause() const { return SqlWhereClause(d->sql); }
QString Statement::OrderClause() const { return SqlOrderClause(d->sql); }

void Statement::SetWhereClause(const QString& condition)
{
    if (d->conditionsApplied) {
        // The base is changed and the conditions are put on again, so that CancelConditions later
        // returns to a text with the new clause.
        d->unconditionedSql = SetSqlWhereClause(d->unconditionedSql, condition);
        replaceText(*this, *d, d->conditions.ApplyTo(d->unconditionedSql), true);
        return;
    }
    replaceText(*this, *d, SetSqlWhereClause(d->sql, condition), true);
}

void Statement::SetOrderClause(const QString& orderList)
{
    if (d->conditionsApplied) {
        // Same path as for the WHERE clause: editing only the current text would lose the new
        // order when the conditions are cancelled or applied again.
        d->unconditionedSql = SetSqlOrderClause(d->unconditionedSql, orderList);
        replaceText(*this, *d, d->conditions.ApplyTo(d->unconditionedSql), true);
        return;
    }
    replaceText(*this, *d, SetSqlOrderClause(d->sql, orderList), true);
}

} // namespace fb
