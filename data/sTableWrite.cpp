// The write path of the SQL table: the generated statements, posting with the
// uniqueness check and stamping, deleting, the parameter binding of the write
// statements, reading a written row back, and ExecSQL.

#include "data/sTable.h"

#include "basis/BasisDefs.h"
#include "basis/DateTime.h"
#include "basis/Exceptions.h"
#include "basis/TextHelpers.h"
#include "basis/TextIds.h"
#include "data/sTableSupport.h"
#include "platform/fbclient/SqlText.h"
#include "platform/fbclient/Statement.h"
#include "platform/fbclient/Transaction.h"

#include <optional>

using namespace table_detail;

namespace {

const QString kRowKeyName = QStringLiteral("DB_KEY");

bool IsRowKey(const QString& name)
{
    return SameName(name, kRowKeyName);
}

// Pieces of the write statements: names checked, values always as parameters.
SqlText sqlName(const QString& name)
{
    return SqlText::FieldReference(name);
}

SqlText sqlParam(const QString& name)
{
    return SqlText::Keyword(":") + sqlName(name);
}

SqlText assignment(const QString& name)
{
    return sqlName(name) + SqlText::Keyword(" = ") + sqlParam(name);
}

// "K= :P$W$K": the key field equal to its value before the edit.
SqlText keyEquals(const QString& name)
{
    return sqlName(name) + SqlText::Keyword("= :P$W$") + sqlName(name);
}

// A value of a row another user changed cannot be read, nor the row anew.
[[noreturn]] void ThrowRowChangedElsewhere()
{
    throw ErrorById(QStringLiteral("Der Datensatz wurde inzwischen von einem anderen Benutzer geändert; "
                                   "bitte die Daten neu lesen"),
                    QStringLiteral("sTable_2560"));
}

template <std::size_t N>
SqlText joined(const std::vector<SqlText>& parts, const char (&separator)[N])
{
    SqlText joined;
    for (size_t i = 0; i < parts.size(); ++i)
        joined += (i == 0 ? SqlText() : SqlText::Keyword(separator)) + parts[i];
    return joined;
}

} // namespace

// ---- generated statements --------------------------------------------------------------------

void TsCustomTable::BuildWriteStatements()
{
    // The same table, fields, keys and Satzarten give the same statements; checking
    // every name again at each open would cost more than the open itself.
    QString signature = resolvedTable_ + QLatin1Char('\n') + effectiveKeys_ + QLatin1Char('\n');
    for (const ds::FieldDef& def : FieldDefs().Items())
        signature += def.name + QLatin1Char(':') + QString::number(int(def.type)) + QLatin1Char(',');
    signature += QLatin1Char('\n');
    for (const TsParam& param : satzarten_)
        signature += param.Name + QLatin1Char(',');
    if (signature == writeSignature_)
        return;
    writeSignature_ = signature;
    insertText_.clear();
    updateText_.clear();
    deleteText_.clear();
    keyCondition_.clear();
    keyConditionSql_ = SqlText();
    if (resolvedTable_.isEmpty())
        return;
    try {
        std::vector<SqlText> columns;
        std::vector<SqlText> values;
        std::vector<SqlText> assignments;
        for (const ds::FieldDef& def : FieldDefs().Items()) {
            if (IsRowKey(def.name))
                continue;
            columns.push_back(sqlName(def.name));
            values.push_back(sqlParam(def.name));
            assignments.push_back(assignment(def.name));
        }
        const SqlText table = sqlName(resolvedTable_);
        keyConditionSql_ = RowCondition(false);
        insertText_ = (SqlText::Keyword("Insert into ") + table + SqlText::Keyword("(") + joined(columns, ",")
                       + SqlText::Keyword(") Values (") + joined(values, ", ") + SqlText::Keyword(")"))
                          .str();
        updateText_ = (SqlText::Keyword("Update ") + table + SqlText::Keyword(" set ") + joined(assignments, ",")
                       + SqlText::Keyword(" where ") + keyConditionSql_)
                          .str();
        deleteText_ = (SqlText::Keyword("Delete from ") + table + SqlText::Keyword(" where ") + keyConditionSql_).str();
        keyCondition_ = keyConditionSql_.str();
    } catch (const Exception&) {
        // A name no statement can carry safely: the table stays read-only.
        insertText_.clear();
        updateText_.clear();
        deleteText_.clear();
        keyCondition_.clear();
        keyConditionSql_ = SqlText();
    }
}

// How a write finds its row: by the row key, else by the key fields, else by all
// values (a new row has no row key yet: `inserted`); the Satzarten always.
SqlText TsCustomTable::RowCondition(bool inserted) const
{
    std::vector<SqlText> parts;
    const QStringList keyNames = SplitNames(effectiveKeys_);
    if (FindField(kRowKeyName) && !inserted) {
        parts.push_back(SqlText::Keyword("RDB$DB_KEY = :DB_KEY"));
    } else {
        for (const QString& key : keyNames)
            parts.push_back(keyEquals(key));
        if (parts.empty())
            for (const ds::FieldDef& def : FieldDefs().Items())
                if (!ds::IsBlobType(def.type) && !(inserted && IsRowKey(def.name)))
                    parts.push_back(keyEquals(def.name));
    }
    for (const TsParam& param : satzarten_) {
        if (!FieldDefs().Find(param.Name) || keyNames.contains(param.Name, Qt::CaseInsensitive))
            continue;
        parts.push_back(sqlName(param.Name) + SqlText::Keyword("= :") + sqlName(param.Name));
    }
    return joined(parts, " and ");
}

// ---- posting -------------------------------------------------------------------------------------

void TsCustomTable::InternalPost()
{
    QString sql;
    if (writeOption_) {
        if (effectiveKeys_.isEmpty() && !keyCondition_.isEmpty() && State() == ds::DataSetState::Edit)
            CheckUniqueRow();
        StampRow();
        CopySatzartenIntoRow();
        sql = ChooseWriteStatement();
    }
    if (OnPostSql)
        OnPostSql(*this, sql);
    if (writeOption_ && !sql.isEmpty())
        RunWriteStatement(sql);
    else
        ds::MemTable::InternalPost();
}

// Without key fields the row is found by all its old values; that only identifies it
// when exactly one row matches.
void TsCustomTable::CheckUniqueRow()
{
    fb::Statement& work = WorkQuery();
    fb::Transaction& transaction = WriteTransaction();
    qint64 count = 0;
    try {
        if (work.Open())
            work.Close();
        work.CancelConditions();
        work.SetSQL((SqlText::Keyword("Select count(*) anzahl from ") + sqlName(resolvedTable_)
                     + SqlText::Keyword(" where ") + keyConditionSql_)
                        .str());
        if (!transaction.Active())
            transaction.StartTransaction();
        work.ClearParams();
        BindWriteParams();
        ExecuteQuery(work);
        if (work.Next())
            count = work.AsInteger(QStringLiteral("ANZAHL"));
        work.Close();
        transaction.Commit();
    } catch (const Exception&) {
        RollbackQuietly(transaction);
        count = 0;
    }
    if (count != 1)
        throw ErrorById(QStringLiteral("Kein Ändern möglich"), QStringLiteral("sTable_1076"));
}

void TsCustomTable::StampRow()
{
    if (ds::Field* user = FindField(QStringLiteral("AENDBED"))) {
        QString name = BasisDefs ? BasisDefs->GetValue(QStringLiteral("Bedname")) : QString();
        if (user->DataType() == ds::FieldType::String && user->Size() > 0)
            name = name.left(user->Size());
        user->SetValue(name);
    }
    if (ds::Field* when = FindField(QStringLiteral("AENDDATUM")))
        when->SetAsDateTime(Now());
}

void TsCustomTable::CopySatzartenIntoRow()
{
    for (const TsParam& param : satzarten_)
        if (ds::Field* field = FindField(param.Name))
            field->SetValue(param.Value);
}

QString TsCustomTable::ChooseWriteStatement() const
{
    const bool editing = State() == ds::DataSetState::Edit;
    if (!onlyModified_)
        return editing ? updateText_ : insertText_;

    std::vector<SqlText> names;
    std::vector<SqlText> params;
    std::vector<SqlText> assignments;
    const QString keysUpper = effectiveKeys_.toUpper();
    for (int i = 0; i < FieldCount(); ++i) {
        const ds::Field* field = Fields(i);
        if (IsRowKey(field->FieldName()))
            continue;
        bool qualifies = field->Changed() || field->BlobModified();
        if (!editing) {
            qualifies = qualifies || keysUpper.contains(field->FieldName().toUpper())
                || satzarten_.FindParam(field->FieldName()) != nullptr;
        }
        if (qualifies) {
            names.push_back(sqlName(field->FieldName()));
            params.push_back(sqlParam(field->FieldName()));
            assignments.push_back(assignment(field->FieldName()));
        }
    }
    if (names.empty())
        return editing ? updateText_ : insertText_;
    const SqlText table = sqlName(resolvedTable_);
    if (editing)
        return (SqlText::Keyword("Update ") + table + SqlText::Keyword(" set ") + joined(assignments, ", ")
                + SqlText::Keyword(" where ") + keyConditionSql_)
            .str();
    return (SqlText::Keyword("Insert into ") + table + SqlText::Keyword("(") + joined(names, ", ")
            + SqlText::Keyword(") Values (") + joined(params, ", ") + SqlText::Keyword(")"))
        .str();
}

// The write, the read-back and the buffer change form one unit: all of it is
// committed together, or rolled back with the row left in its edit state.
void TsCustomTable::RunWriteStatement(const QString& sql)
{
    fb::Statement& work = WorkQuery();
    fb::Transaction& transaction = WriteTransaction();
    try {
        if (work.Open())
            work.Close();
        work.CancelConditions();
        work.SetSQL(sql);
        if (!transaction.Active())
            transaction.StartTransaction();
        work.ClearParams();
        BindWriteParams();
        ExecuteQuery(work);
        if (options_.testFlag(soReadafterWrite))
            ReadAfterWrite();
        ds::MemTable::InternalPost();
        transaction.Commit();
    } catch (...) {
        RollbackQuietly(transaction);
        throw;
    }
}

// Reads the written row back within the write's transaction, so that values the
// database set itself (triggers, defaults) show; the values go into the row before it
// is stored.
void TsCustomTable::ReadAfterWrite()
{
    // The row is found by what it holds now: a new row has no old values, an edit
    // may have changed its key.
    if (OpenRowBy(ReadBackCondition(), KeyValues::Current)) {
        const std::vector<QVariant>& values = FetchedValues(WorkQuery());
        std::vector<QVariant>& buffer = EditBuffer();
        for (size_t i = 0; i < values.size() && i < buffer.size(); ++i) {
            if (columnOfField_[i] < 0)
                continue;
            const ds::Field* field = Fields(static_cast<int>(i));
            buffer[i] = ds::NormalizeValue(field->DataType(), field->Size(), values[i]);
        }
    }
    CloseRowQuery();
}

bool TsCustomTable::OpenRowBy(const QString& condition, KeyValues keys, int storedRow)
{
    fb::Statement& work = WorkQuery();
    if (work.Open())
        work.Close();
    work.CancelConditions();
    work.Conditions().Clear();
    work.SetSQL(selectText_);
    work.Conditions().Add(QStringLiteral("WHERE"), condition, true);
    work.ApplyConditions();
    work.ClearParams();
    BindWriteParams(keys, storedRow);
    for (const TsParam& param : sqlParams_)
        if (work.HasParam(param.Name) && !work.ParamIsSet(param.Name))
            BindParamValue(work, param.Name, param.Value, param.DataType);
    ExecuteQuery(work);
    return work.Next();
}

void TsCustomTable::CloseRowQuery()
{
    fb::Statement& work = WorkQuery();
    work.Close();
    work.CancelConditions();
    work.Conditions().Clear();
}

QVariant TsCustomTable::ValueOfChangedRow(const unsigned char* row, int fieldIndex)
{
    int position = 0;
    while (position < StoredRowCount() && StoredRawRow(position) != row)
        ++position;
    if (position == StoredRowCount())
        ThrowRowChangedElsewhere();
    // Without key fields the row is known by its values alone: a row changed
    // meanwhile could not be told from one deleted. Either way its blobs stay
    // empty, so that the message comes once and not at every repaint.
    if (effectiveKeys_.isEmpty()) {
        ForgetUnreadBlobs(position);
        ThrowRowChangedElsewhere();
    }
    std::vector<QVariant> values = CommittedRowAt(position);
    if (values.empty() || !HoldsLockedKey(position, values)) {
        ForgetUnreadBlobs(position);
        throw ErrorById(QStringLiteral("Datensatz wurde inzwischen gelöscht"), QStringLiteral("stable_2790"));
    }
    std::vector<std::optional<QVariant>> unread(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        if (columnOfField_[i] < 0)
            continue;
        const ds::Field* field = Fields(static_cast<int>(i));
        unread[i] = ds::NormalizeValue(field->DataType(), field->Size(), values[i]);
    }
    FillUnreadValues(position, unread);
    return unread[static_cast<size_t>(fieldIndex)].value_or(QVariant());
}

void TsCustomTable::ForgetUnreadBlobs(int position) const
{
    std::vector<std::optional<QVariant>> empty(rawBlobField_.size());
    for (int field : blobFields_)
        empty[static_cast<size_t>(field)] = QVariant();
    FillUnreadValues(position, empty);
}

// The row at the window position as committed now, read by its key in
// WriteTransaction; empty when it is gone.
std::vector<QVariant> TsCustomTable::CommittedRowAt(int position)
{
    // A statement of the caller still reading there must not lose its place.
    if (WorkQuery().Open())
        ThrowRowChangedElsewhere();
    fb::Transaction& transaction = WriteTransaction();
    const bool ownTransaction = !transaction.Active();
    std::vector<QVariant> values;
    try {
        if (ownTransaction)
            transaction.StartTransaction();
        if (OpenRowBy(RowCondition(true).str(), KeyValues::Stored, position))
            values = FetchedValues(WorkQuery());
        CloseRowQuery();
        if (ownTransaction)
            transaction.Commit();
    } catch (...) {
        if (ownTransaction)
            RollbackQuietly(transaction);
        throw;
    }
    return values;
}

// A new row has no row key yet; it is found by its key fields (or all its values).
QString TsCustomTable::ReadBackCondition() const
{
    if (State() != ds::DataSetState::Insert || !FindField(kRowKeyName))
        return keyCondition_;
    return RowCondition(true).str();
}

// ---- deleting -------------------------------------------------------------------------------------

void TsCustomTable::InternalDelete()
{
    const bool lastBuffered = CurrentStoredRow() == StoredRowCount() - 1;
    const QVariant keyValues = lastBuffered && !nav_.keys.empty() ? CurrentKeyValues(NavKeyNames()) : QVariant();
    if (writeOption_) {
        fb::Statement& work = WorkQuery();
        fb::Transaction& transaction = WriteTransaction();
        try {
            if (work.Open())
                work.Close();
            work.CancelConditions();
            work.SetSQL(deleteText_);
            if (!transaction.Active())
                transaction.StartTransaction();
            work.ClearParams();
            BindWriteParams();
            ExecuteQuery(work);
            transaction.CommitRetaining();
        } catch (...) {
            RollbackQuietly(transaction);
            throw;
        }
    }
    ds::MemTable::InternalDelete();
    if (lastBuffered && writeOption_ && !nav_.atEnd)
        ShowRowAfterDeleted(keyValues);
}

// ---- parameters of the write statements --------------------------------------------------------

void TsCustomTable::BindWriteParams()
{
    BindWriteParams(KeyValues::Old);
}

void TsCustomTable::BindWriteParams(KeyValues keys, int storedRow)
{
    const QStringList names = WorkQuery().ParamNames();
    for (const QString& name : names)
        BindWriteParam(name, keys, storedRow);
}

void TsCustomTable::BindWriteParam(const QString& name, KeyValues keys, int storedRow)
{
    fb::Statement& work = WorkQuery();
    if (const TsParam* param = satzarten_.FindParam(name)) {
        BindParamValue(work, name, param->Value, param->DataType);
        return;
    }
    if (StartsWithCi(name, QLatin1StringView("P$W$"))) {
        if (const ds::Field* field = FindField(name.mid(4))) {
            if (keys == KeyValues::Old)
                BindKeyValue(name, field->DataType(), field->OldValue());
            else if (keys == KeyValues::Stored)
                BindKeyValue(name, field->DataType(), StoredValue(storedRow, field->Index()));
            else
                BindCurrentValue(name, *field);
        }
        return;
    }
    if (keys == KeyValues::Stored)
        return; // a stored row is found by its key alone
    if (const ds::Field* field = FindField(name))
        BindCurrentValue(name, *field);
}

// A key value read the way its field type reads a text: an empty text stays an
// empty string, numbers and dates of a null value become 0.
void TsCustomTable::BindKeyValue(const QString& name, ds::FieldType type, const QVariant& old)
{
    fb::Statement& work = WorkQuery();
    using ds::FieldType;
    switch (type) {
    case FieldType::String:
        work.SetParamString(name, ds::ValueToText(type, old));
        break;
    case FieldType::SmallInt:
    case FieldType::Integer:
        work.SetParamInteger(name, old.isValid() ? old.toLongLong() : 0);
        break;
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::BCD:
        work.SetParamFloat(name, old.isValid() ? old.toDouble() : 0.0);
        break;
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime:
        work.SetParamDateTime(name, old.isValid() ? old.toDouble() : 0.0);
        break;
    default:
        work.SetParam(name, old);
        break;
    }
}

void TsCustomTable::BindCurrentValue(const QString& name, const ds::Field& field)
{
    fb::Statement& work = WorkQuery();
    const QVariant value = field.Value();
    using ds::FieldType;
    switch (field.DataType()) {
    case FieldType::String:
    case FieldType::Memo:
    case FieldType::FmtMemo:
        work.SetParamString(name, field.AsString());
        break;
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::LargeInt:
        work.SetParamInteger(name, value.isValid() ? value.toLongLong() : 0);
        break;
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::BCD:
        work.SetParamFloat(name, value.isValid() ? value.toDouble() : 0.0);
        break;
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime:
        if (!value.isValid() || value.toDouble() == 0.0)
            work.SetParamNull(name);
        else
            work.SetParamDateTime(name, value.toDouble());
        break;
    case FieldType::Blob:
        work.SetParam(name, value.isValid() ? QVariant(value.toByteArray()) : QVariant());
        break;
    default:
        break;
    }
}

// ---- free statements -------------------------------------------------------------------------------

QVariant TsCustomTable::ExecSQL(const QString& sql, const QString& names, const QVariant& values)
{
    QVariant result = QString();
    CheckDatabase();
    fb::Statement& work = WorkQuery();
    fb::Transaction& transaction = WriteTransaction();
    work.CancelConditions();
    work.Conditions().Clear();
    QStringList nameList;
    SplitList(names.toUpper(), QLatin1Char(';'), nameList, false);

    if (!transaction.Active())
        transaction.StartTransaction();
    const bool isQuery = SameName(sql.trimmed().section(QLatin1Char(' '), 0, 0), QStringLiteral("Select"));
    try {
        if (work.Open())
            work.Close();
        work.SetSQL(sql);
        work.ClearParams();
        const bool isList = values.metaType().id() == QMetaType::QVariantList;
        const QVariantList list = isList ? values.toList() : QVariantList();
        for (const QString& param : work.ParamNames()) {
            const qsizetype position = nameList.indexOf(param.toUpper());
            if (position < 0)
                continue;
            QVariant value = values;
            if (isList) {
                value = position < list.size() ? list[position] : QVariant();
                if (!value.isValid() || value.isNull())
                    value = QString();
            }
            work.SetParam(param, value);
        }
        ExecuteQuery(work);
        if (isQuery && work.Next()) {
            QVariantList row;
            QStringList columns;
            for (const fb::ColumnInfo& column : work.Columns())
                columns.append(column.alias.isEmpty() ? column.name : column.alias);
            row.append(columns.join(QLatin1Char(';')));
            for (int k = 0; k < work.ColumnCount(); ++k)
                row.append(work.Column(k).type == fb::ColumnType::Blob ? work.Value(k) : QVariant(work.AsString(k)));
            row.append(QVariant());
            result = row;
        }
        if (work.Open())
            work.Close();
    } catch (...) {
        RollbackQuietly(transaction);
        throw;
    }
    if (transaction.Active())
        transaction.Commit();
    return result;
}
