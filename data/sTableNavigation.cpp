// Keyed navigation: the named conditions of the fetch statements, the window
// fetches, the replaced cursor steps and the trimming of the row window.
//
// The window is a run of consecutive rows of the result. A statement whose cursor
// is open continues it at one end; when that cursor is closed, a keyed statement
// reads on from the values of the end row.

#include "data/sTable.h"

#include "basis/TextHelpers.h"
#include "data/sTableSupport.h"
#include "platform/fbclient/SqlClauses.h"
#include "platform/fbclient/RowFormat.h"
#include "platform/fbclient/SqlText.h"
#include "platform/fbclient/Statement.h"
#include "platform/fbclient/Transaction.h"

#include <algorithm>
#include <cstring>

using namespace table_detail;

namespace {

const QString kCondSatzarten = QStringLiteral("SATZARTEN");
const QString kCondNext = QStringLiteral("NEXTRECORD");
const QString kCondPrior = QStringLiteral("PRIORRECORD");
const QString kCondLocate = QStringLiteral("LOCATERECORD");
const QString kCondSkip = QStringLiteral("SKIP");
const QString kCondLocateEq = QStringLiteral("LOCATEEQ");
const QString kCondMatchcode = QStringLiteral("MATCHCODE");
const QString kCondVip = QStringLiteral("VIP");
const QString kCondFilter = QStringLiteral("FILTER");

// "(" part 0 ") " followed by " or (" part i ") " for every further part.
QString JoinAlternatives(const QStringList& parts)
{
    // An empty list gives an empty text, which BuildConditions then does not register at all. Two
    // parts a and b give "(a) or (b) ".
    QString text;
    for (qsizetype i = 0; i < parts.size(); ++i)
        text += (i == 0 ? QStringLiteral("(") : QStringLiteral(" or (")) + parts[i] + QStringLiteral(") ");
    return text;
}

// `column` is what the server compares (the field's expression), `field` names the
// parameter.
QString LocateEquality(const QString& column, const QString& field, ds::LocateOptions options)
{
    if (options.caseInsensitive && options.partialKey)
        return QStringLiteral("Upper(") + column + QStringLiteral(") starting with Upper(:L$O$") + field + QLatin1Char(')');
    if (options.partialKey)
        return column + QStringLiteral(" starting with :L$O$") + field;
    if (options.caseInsensitive)
        return QStringLiteral("Upper(") + column + QStringLiteral(") = Upper(:L$O$") + field + QLatin1Char(')');
    return column + QStringLiteral(" = :L$O$") + field;
}

// A condition can be absent, because without navigation keys its text was empty and was not
// registered. Find is therefore checked for null instead of using ByName.
void Disable(fb::SqlConditions& conditions, const QString& name)
{
    if (fb::SqlCondition* condition = conditions.Find(name))
        condition->enabled = false;
}

} // namespace

// ---- conditions ------------------------------------------------------------------------------

void TsCustomTable::SplitList(const QString& text, QChar separator, QStringList& list, bool keepQuotes)
{
    SplitQuoted(text, separator, list, keepQuotes);
}

void TsCustomTable::BuildConditions(fb::Statement& query, const QString& keyText, ds::LocateOptions options)
{
    query.CancelConditions();
    fb::SqlConditions& conditions = query.Conditions();
    conditions.Clear();
    nav_.keys.clear();

    if (!uniDirectional_) {
        QStringList items;
        SplitList(QString(keyText).replace(QLatin1Char(';'), QLatin1Char(',')), QLatin1Char(','), items, false);
        for (const QString& item : items) {
            const bool descending = item.toUpper().contains(QLatin1String(" DESC"));
            const QString name = item.section(QLatin1Char(' '), 0, 0);
            const ds::Field* field = FindField(name);
            if (!field) {
                // An ORDER BY item may name its column by number.
                const int number = TextToInt(name);
                if (number < 1 || number > FieldCount()) {
                    nav_.keys.clear();
                    break;
                }
                field = Fields(number - 1);
            }
            nav_.keys.push_back({field->FieldName(), descending, field->Index(), false, {}, {}});
        }
        AddTiebreakKeys();
        SetKeyReferences();
    }

    // One alternative per key position: that key beyond the anchor, every key before
    // it equal. Comparisons that may meet the anchor itself ("at or after") are
    // inclusive on the last key only, so that the alternatives stay in key order.
    QStringList next, prior, locate, skip;
    const int count = static_cast<int>(nav_.keys.size());
    const auto requested = static_cast<int>(
        std::count_if(nav_.keys.begin(), nav_.keys.end(), [](const NavKey& key) { return !key.tiebreak; }));
    for (int i = 0; i < count; ++i) {
        const QString& f = nav_.keys[static_cast<size_t>(i)].name;
        const QString& c = nav_.keys[static_cast<size_t>(i)].column;
        const bool descending = nav_.keys[static_cast<size_t>(i)].descending;
        const bool inclusive = i == count - 1;
        const bool locateInclusive = i == requested - 1;
        QString nextPart = c + (descending ? QStringLiteral(" <  :P$O$") : QStringLiteral(" >  :P$O$")) + f;
        QString priorPart = c + (descending ? QStringLiteral(" >  :P$O$") : QStringLiteral(" <  :P$O$")) + f;
        const QString atOrAfter = descending ? (inclusive ? QStringLiteral(" <=  ") : QStringLiteral(" <  "))
                                             : (inclusive ? QStringLiteral(" >=  ") : QStringLiteral(" >  "));
        const QString locateAtOrAfter = descending ? (locateInclusive ? QStringLiteral(" <=  ") : QStringLiteral(" <  "))
                                                   : (locateInclusive ? QStringLiteral(" >=  ") : QStringLiteral(" >  "));
        QString locatePart = c + locateAtOrAfter + QStringLiteral(":L$O$") + f;
        QString skipPart = c + atOrAfter + QStringLiteral(":P$O$") + f;
        for (int j = i - 1; j >= 0; --j) {
            const QString& g = nav_.keys[static_cast<size_t>(j)].name;
            const QString& d = nav_.keys[static_cast<size_t>(j)].column;
            const QString anchorEqual = QStringLiteral(" and ") + d + QStringLiteral(" =  :P$O$") + g;
            nextPart += anchorEqual;
            priorPart += anchorEqual;
            skipPart += anchorEqual;
            locatePart += QStringLiteral(" and ") + d + QStringLiteral(" =  :L$O$") + g;
        }
        next.append(nextPart);
        prior.append(priorPart);
        if (i < requested)
            locate.append(locatePart);
        skip.append(skipPart);
    }

    QStringList equalities;
    for (const NavKey& key : nav_.keys)
        if (!key.tiebreak)
            equalities.append(LocateEquality(key.column, key.name, options));
    // Satzarten names come from forms: each must be a plain field name.
    QStringList kinds;
    for (const TsParam& param : satzarten_)
        if (!param.IsResult)
            kinds.append((SqlText::FieldReference(param.Name) + SqlText::Keyword(" = :")
                          + SqlText::FieldReference(param.Name))
                             .str());

    auto add = [&conditions](const QString& name, const QString& text, bool enabled) {
        if (!text.isEmpty())
            conditions.Add(name, text, enabled);
    };
    add(kCondSatzarten, kinds.join(QStringLiteral(" and ")), true);
    add(kCondNext, JoinAlternatives(next), false);
    add(kCondPrior, JoinAlternatives(prior), false);
    add(kCondLocate, JoinAlternatives(locate), false);
    add(kCondSkip, JoinAlternatives(skip), false);
    add(kCondLocateEq, equalities.join(QStringLiteral(" and ")), false);
    add(kCondMatchcode, matchFilter_, true);
    add(kCondVip, vipFilter_, true);
    add(kCondFilter, Filter(), Filtered());
}

// Rows equal in the requested keys come in an order the server chooses, and may
// come in another order next time; the table's unique key (or the row key) behind
// them makes every fetch agree on one order.
void TsCustomTable::AddTiebreakKeys()
{
    if (nav_.keys.empty())
        return;
    QStringList unique = SplitNames(effectiveKeys_);
    if (unique.isEmpty() && FindField(QStringLiteral("DB_KEY")))
        unique.append(QStringLiteral("DB_KEY"));
    for (const QString& name : unique) {
        const ds::Field* field = FindField(name);
        if (!field) // the unique key is not in the result: no order to rely on
            return;
    }
    for (const QString& name : unique) {
        const ds::Field* field = FindField(name);
        const bool present = std::any_of(nav_.keys.begin(), nav_.keys.end(),
                                         [&](const NavKey& key) { return key.fieldIndex == field->Index(); });
        if (!present)
            nav_.keys.push_back({field->FieldName(), false, field->Index(), true, {}, {}});
    }
}

// The server knows a select-list alias in ORDER BY but not in a condition: there a
// key selected under an alias ("RDB$DB_KEY DB_KEY") is named by its expression. The
// record key selected without an alias is a field DB_KEY that the server knows only
// as RDB$DB_KEY, in both places.
void TsCustomTable::SetKeyReferences()
{
    for (NavKey& key : nav_.keys) {
        const QString expression = fb::SqlSelectExpression(selectText_, key.name);
        if (!expression.isEmpty()) {
            key.column = expression;
            key.orderColumn = key.name;
        } else {
            key.column = SameName(key.name, QLatin1String("DB_KEY")) ? QStringLiteral("RDB$DB_KEY") : key.name;
            key.orderColumn = key.column;
        }
    }
}

QString TsCustomTable::BuildOrderBy(bool reversed) const
{
    QStringList items;
    for (const NavKey& key : nav_.keys)
        items.append(key.descending != reversed ? key.orderColumn + QStringLiteral(" desc") : key.orderColumn);
    return items.join(QStringLiteral(", "));
}

// The navigation keys as an order list, descending marks kept.
QString TsCustomTable::NavKeyText() const
{
    // The list includes the tiebreak keys. Its semicolons are accepted by BuildConditions, which
    // turns them into commas before splitting.
    QStringList items;
    for (const NavKey& key : nav_.keys)
        items.append(key.descending ? key.name + QStringLiteral(" desc") : key.name);
    return items.join(QLatin1Char(';'));
}

QString TsCustomTable::NavKeyNames() const
{
    QStringList names;
    for (const NavKey& key : nav_.keys)
        names.append(key.name);
    return names.join(QLatin1Char(';'));
}

// ---- window fetches ---------------------------------------------------------------------------

bool TsCustomTable::FetchWindow(fb::Statement& query, bool forward, int mode, bool relative, bool reversed)
{
    CloseQuery(query);
    query.CancelConditions();
    fb::SqlConditions& conditions = query.Conditions();
    for (const QString& name : {kCondLocate, kCondNext, kCondLocateEq, kCondPrior, kCondSkip})
        Disable(conditions, name);
    if (fb::SqlCondition* filter = conditions.Find(kCondFilter))
        filter->enabled = Filtered();

    int anchor = 0;
    int skipCount = 0;
    // Without keys a closed cursor cannot be continued; there is nothing to read by.
    if (mode == fmPlain && relative && nav_.keys.empty())
        return false;
    if (mode == fmLocate)
        conditions.ByName(kCondLocate).enabled = true;
    else if (mode == fmLocateEqual)
        conditions.ByName(kCondLocateEq).enabled = true;
    else if (mode == fmPlain && relative) {
        // A located row is followed by the rest of its equals: the forward read
        // starts at the row itself and skips it. Reading backward leaves that
        // pending for the forward direction.
        if (forward && LocateQuery().Open()) {
            skipCount = 1;
            CloseQuery(LocateQuery());
        }
        anchor = forward ? std::max(0, StoredRowCount() - 1) : 0;
        if (forward)
            conditions.ByName(skipCount > 0 ? kCondSkip : kCondNext).enabled = true;
        else
            conditions.ByName(kCondPrior).enabled = true;
    }

    query.SetSQL(FetchStatementText(query, skipCount, reversed));
    fb::Transaction* transaction = query.GetTransaction();
    if (transaction && !transaction->Active())
        transaction->StartTransaction();
    BindFetchParams(query, anchor);

    ExecuteQuery(query);
    if (Query* owner = QueryOf(query))
        owner->rawRows = KeepsRawRows() && rowFormat_.SameLayout(fb::RowFormat(query));
    nav_.lastFetchDescending = reversed ? 1 : 0;
    // A located row waits in the query until the window is emptied for it.
    if (mode == fmLocateEqual ? query.Next() : FetchRow(query, !reversed))
        return true;
    nav_.lastFetchDescending = -1;
    CloseQuery(query);
    return false;
}

// SelectText with the skip, the order of the request and the enabled conditions.
// The same request gives the same text, so the prepared statement is used again.
QString TsCustomTable::FetchStatementText(fb::Statement& query, int skipCount, bool reversed) const
{
    // Skip and order are put into the plain select text first, and the enabled conditions are
    // applied last. The select text itself stays unchanged, so each request starts from the same
    // base.
    QString text = selectText_;
    if (skipCount > 0)
        text = fb::SqlWithSkip(text, skipCount);
    if (!nav_.keys.empty())
        text = fb::SetSqlOrderClause(text, BuildOrderBy(reversed));
    return query.Conditions().ApplyTo(text);
}

// Gives every parameter of the statement its value by the form of its name: P$O$ from the anchor
// row, L$O$ from the located values, and other names from the record kinds or, failing that, from
// the table's SQL parameters. A record kind therefore wins over an SQL parameter of the same name.
void TsCustomTable::BindFetchParams(fb::Statement& query, int anchor)
{
    query.ClearParams();
    const QStringList locateNames = SplitNames(nav_.locateFields);
    for (const QString& name : query.ParamNames()) {
        if (StartsWithCi(name, QLatin1StringView("P$O$"))) {
            // The prefix is four characters long, so "P$O$NAME" leaves "NAME", the name
            // BuildConditions appended.
            const QString fieldName = name.mid(4);
            const ds::Field* field = FindField(fieldName);
            BindParamValue(query, name, BufferedValue(anchor, fieldName),
                           field ? field->DataType() : ds::FieldType::Unknown);
        } else if (const TsParam* kind = satzarten_.FindParam(name)) {
            BindParamValue(query, name, kind->Value, kind->DataType);
        } else if (StartsWithCi(name, QLatin1StringView("L$O$"))) {
            const QString fieldName = name.mid(4);
            const ds::Field* field = FindField(fieldName);
            // The located values are matched by field name, not by key position, so the caller's
            // field order may differ from the sort order. With the locate fields "B;A", the
            // parameter L$O$A takes item 1. A key that was not located by gets an empty text.
            qsizetype position = -1;
            for (qsizetype i = 0; i < locateNames.size() && position < 0; ++i)
                if (SameName(locateNames[i], fieldName))
                    position = i;
            const QVariant value = position < 0 ? QVariant(QString()) : VarItem(nav_.locateValues, int(position));
            BindParamValue(query, name, value, field ? field->DataType() : ds::FieldType::Unknown);
        } else if (const TsParam* param = sqlParams_.FindParam(name)) {
            BindParamValue(query, name, param->Value, param->DataType);
        }
    }
}

namespace {

// Whether Statement::Value gives a column's value exactly as the field stores it
// (as NormalizeValue would make it), so that the row goes into the window as read.
bool ReadAsStored(const ds::Field& field, const fb::ColumnInfo& column)
{
    using fb::ColumnType;
    using ds::FieldType;
    // A column scale of 0 means a whole number; decimals show as a negative scale, so NUMERIC(9,2)
    // has scale -2.
    const bool exact = column.scale == 0;
    switch (field.DataType()) {
    case FieldType::String:
    case FieldType::Memo:
    case FieldType::FmtMemo:
        return column.type == ColumnType::Char || column.type == ColumnType::VarChar
            || (column.type == ColumnType::Blob && column.subType == 1);
    case FieldType::SmallInt:
        return column.type == ColumnType::SmallInt && exact;
    case FieldType::Integer:
        // A smaller integer fits the wider field unchanged. The reverse case is not listed and
        // goes through NormalizeValue.
        return (column.type == ColumnType::SmallInt || column.type == ColumnType::Integer) && exact;
    case FieldType::LargeInt:
        return column.type == ColumnType::BigInt && exact;
    case FieldType::Float:
        // Of the scaled columns, one with scale -6 is taken as read, while one with scale -2 is
        // normalised.
        return column.type == ColumnType::Float || column.type == ColumnType::Double
            || (!exact && column.scale < -4);
    // For example, two decimals in a field of size 4 need no rounding. Four decimals in a field of
    // size 2 do, so that column is normalised.
    case FieldType::BCD:
        // value / 10^k rounded to at least k digits is the value again.
        return !exact && (column.type == ColumnType::SmallInt || column.type == ColumnType::Integer
                          || column.type == ColumnType::BigInt)
            && -column.scale <= std::clamp(field.Size(), 0, 18);
    case FieldType::DateTime:
        return column.type == ColumnType::Timestamp || column.type == ColumnType::Date
            || column.type == ColumnType::Time;
    case FieldType::Date:
        return column.type == ColumnType::Date;
    case FieldType::Time:
        return column.type == ColumnType::Time;
    // Answering false costs only the extra conversion, so it is the answer for every type not
    // examined above.
    default:
        return false;
    }
}

} // namespace

// Links each field to its column by name and picks the conversion once, so that reading many rows
// needs no name lookup per value. A field the statement does not select keeps column -1 and reads
// as null.
void TsCustomTable::MapFetchedColumns(fb::Statement& query)
{
    const int fieldCount = FieldCount();
    columnOfField_.assign(static_cast<size_t>(fieldCount), -1);
    conversionOfField_.assign(static_cast<size_t>(fieldCount), FetchConversion::Normalize);
    for (int i = 0; i < fieldCount; ++i) {
        const ds::Field& field = *Fields(i);
        const int column = query.ColumnIndex(field.FieldName());
        columnOfField_[static_cast<size_t>(i)] = column;
        FetchConversion& conversion = conversionOfField_[static_cast<size_t>(i)];
        if (field.DataType() == ds::FieldType::Blob)
            conversion = FetchConversion::Bytes;
        else if (column >= 0 && ReadAsStored(field, query.Column(column)))
            conversion = FetchConversion::AsRead;
    }
    // Both are remembered because one statement object runs different texts over time. The pointer
    // alone would leave the old column numbers in use after SetSQL.
    mappedQuery_ = &query;
    mappedSql_ = query.SQL();
}

// The current row of the query as the fields store it.
std::vector<QVariant>& TsCustomTable::FetchedValues(fb::Statement& query)
{
    // The map is made again for another statement, another text or a changed number of fields.
    // ReadLockedRow uses this with the work query, so the map does not stay tied to the fetch
    // statements.
    if (mappedQuery_ != &query || mappedSql_ != query.SQL()
        || columnOfField_.size() != static_cast<size_t>(FieldCount()))
        MapFetchedColumns(query);
    // The result is a buffer shared by all calls: the next call overwrites it, and AddFetchedRow
    // moves the values out of it. A caller that needs the values longer must copy them. The resize
    // restores the length after such a move.
    fetched_.resize(columnOfField_.size());
    for (size_t i = 0; i < fetched_.size(); ++i) {
        const int column = columnOfField_[i];
        QVariant& value = fetched_[i];
        if (column < 0) {
            value.clear();
            continue;
        }
        // Value() gives a date-time column as its day number and a text blob as its
        // text; a binary field takes any column's bytes.
        value = query.Value(column);
        switch (conversionOfField_[i]) {
        case FetchConversion::AsRead:
            break;
        case FetchConversion::Bytes:
            // A null stays null, and a value that is already bytes is kept. Other values, such as
            // text, are read again as bytes.
            if (value.isValid() && value.typeId() != QMetaType::QByteArray)
                value = query.AsBlob(column);
            break;
        case FetchConversion::Normalize: {
            const ds::Field* field = Fields(static_cast<int>(i));
            value = ds::NormalizeValue(field->DataType(), field->Size(), value);
            break;
        }
        }
    }
    return fetched_;
}

// Stores the row the query already stands on, as after an exact locate, whose row is read with
// Next before the window is emptied. FetchRow, in contrast, advances the query itself.
void TsCustomTable::AddFetchedRow(fb::Statement& query, bool append)
{
    const Query* owner = QueryOf(query);
    const unsigned char* row = query.CurrentRowData();
    if (owner && owner->rawRows && row) {
        // The bytes go into the free slot at the chosen end of the window; the following append or
        // prepend call makes that slot a row and tags it with its query. The row must have the
        // layout of rowFormat_, which the rawRows flag stands for.
        std::memcpy(RawRowBuffer(!append), row, rowFormat_.RowBytes());
        if (append)
            AppendRawRow(TagOf(*owner));
        else
            PrependRawRow(TagOf(*owner));
    } else {
        std::vector<QVariant>& values = FetchedValues(query);
        if (append)
            AppendNormalizedRow(std::move(values));
        else
            PrependNormalizedRow(std::move(values));
    }
    // A row put in front shifts the others, so the position is set to it explicitly. An appended
    // row leaves the position alone, and NextRowStep moves onto it afterwards.
    if (!append)
        SetCurrentStoredRow(0);
    if (OnCalcRecord)
        OnCalcRecord(*this);
}

// Advances the query by one row and stores it at the end of the window or, if append is false, at
// its front. False means that the cursor is exhausted and the window has not changed.
bool TsCustomTable::FetchRow(fb::Statement& query, bool append)
{
    const Query* owner = QueryOf(query);
    if (!owner || !owner->rawRows) {
        if (!query.Next())
            return false;
        AddFetchedRow(query, append);
        return true;
    }
    // The server writes the row straight into the window's next slot.
    if (!query.NextInto(RawRowBuffer(!append)))
        return false;
    if (append) {
        AppendRawRow(TagOf(*owner));
    } else {
        PrependRawRow(TagOf(*owner));
        SetCurrentStoredRow(0);
    }
    if (OnCalcRecord)
        OnCalcRecord(*this);
    return true;
}

// Rows stay raw when every field reads straight from its column.
void TsCustomTable::SetUpRawRows()
{
    rowFormat_ = fb::RowFormat();
    SetRawRowBytes(0);
    fb::Statement& next = NextQuery();
    if (!next.Prepared())
        return;
    MapFetchedColumns(next);
    const fb::RowFormat format(next);
    // Copies are kept because columnOfField_ is remapped whenever FetchedValues meets another
    // statement, while the buffered raw rows must go on being decoded by the layout they were
    // stored in.
    rawColumnOfField_ = columnOfField_;
    rawConversionOfField_ = conversionOfField_;
    rawBlobField_.assign(columnOfField_.size(), 0);
    blobFields_.clear();
    for (size_t i = 0; i < columnOfField_.size(); ++i) {
        const int column = columnOfField_[i];
        if (column < 0)
            continue;
        const bool blob = format.IsBlob(column);
        if (conversionOfField_[i] == FetchConversion::Bytes && !blob)
            return; // text read as bytes: the value path does that
        rawBlobField_[i] = blob;
        if (blob)
            blobFields_.push_back(static_cast<int>(i));
    }
    rowFormat_ = format;
    SetRawRowBytes(format.RowBytes());
}

// Turns one field of a stored row into its value when it is asked for. A field without a column is
// null.
QVariant TsCustomTable::DecodeRawValue(const unsigned char* row, quint32 tag, int fieldIndex) const
{
    const auto i = static_cast<size_t>(fieldIndex);
    const int column = i < rawColumnOfField_.size() ? rawColumnOfField_[i] : -1;
    if (column < 0)
        return {};
    // Ordinary columns decode from the row bytes alone. A blob column holds just an id there, and
    // its content has to come from the server within a transaction.
    fb::Transaction* transaction = nullptr;
    if (rawBlobField_[i]) {
        // The bits of the tag above the lowest two hold the epoch of the query that read the row.
        // The query's transaction is passed on only if that epoch is still current, so a row from
        // an earlier one does not borrow a transaction it was not read in.
        const Query* owner = QueryOfTag(tag);
        if (owner && owner->epoch == tag >> 2)
            transaction = owner->transaction.get();
    }
    QVariant value;
    try {
        value = rowFormat_.Value(row, column, transaction);
    } catch (const EDatabaseError& error) {
        // A blob whose id is gone belongs to a row version that has been replaced, so the value is
        // fetched from the row as it is now. Any other error is passed on.
        if (!rawBlobField_[i] || !fb::BlobIdGone(error))
            throw;
        // Reading the row anew only fills values it has not shown, as decoding does.
        return const_cast<TsCustomTable*>(this)->ValueOfChangedRow(row, fieldIndex);
    }
    // The Bytes conversion needs no step here, because SetUpRawRows admits it for blob columns
    // alone.
    if (rawConversionOfField_[i] == FetchConversion::Normalize) {
        const ds::Field* field = Fields(fieldIndex);
        value = ds::NormalizeValue(field->DataType(), field->Size(), value);
    }
    return value;
}

// Compares the bytes as sent, without building values, which keeps the key checks during trimming
// cheap. The tags are not needed for that. A field without a column counts as equal.
bool TsCustomTable::RawValuesEqual(const unsigned char* a, quint32, const unsigned char* b, quint32,
                                   int fieldIndex) const
{
    const auto i = static_cast<size_t>(fieldIndex);
    const int column = i < rawColumnOfField_.size() ? rawColumnOfField_[i] : -1;
    return column < 0 || rowFormat_.SameValue(a, b, column);
}

// Reads the blobs of all rows that carry the query's current tag, so that their content is loaded
// while the query's epoch still matches. The results are dropped on purpose: the call is made for
// what decoding keeps. Rows with another tag and rows not stored raw are passed over.
void TsCustomTable::ReadPendingBlobs(const Query& query)
{
    if (blobFields_.empty() || !KeepsRawRows())
        return;
    const quint32 tag = TagOf(query);
    for (int position = 0; position < StoredRowCount(); ++position)
        if (StoredRawTag(position) == tag && StoredRawRow(position))
            for (int field : blobFields_)
                StoredValue(position, field);
}

void TsCustomTable::EmptyWindow()
{
    if (StoredRowCount() > 0)
        EmptyTable();
}

// ---- trimming -----------------------------------------------------------------------------------

void TsCustomTable::TrimWindow(bool afterForward)
{
    // Rows are cut off only if they are not needed again or can be read again by key. A negative
    // bufferChunks_ turns trimming off for a table that moves both ways.
    if (!((bufferChunks_ >= 0 && !nav_.keys.empty()) || uniDirectional_))
        return;
    // The limit is raised to two screens of rows and stays raised, so that trimming does not
    // remove rows still on display.
    bufferChunks_ = std::max(bufferChunks_, 2 * visibleRows_);
    const int n = StoredRowCount();
    if (n <= bufferChunks_)
        return;
    if (afterForward) {
        // The number of surplus rows. With 110 rows and a limit of 100 it is 10, and the loop
        // tries cuts of 10 down to 5 rows. It takes the first place where the keys differ between
        // row c - 1 and row c.
        const int e = n - bufferChunks_;
        for (int c = e; c >= std::max(1, e - 5); --c) {
            if (uniDirectional_ || KeyChangesAt(c)) {
                DeleteRows(0, c);
                // The backward cursor stands before the rows just removed and would leave a gap.
                // With it closed and atStart cleared, the next step back reads on from the new
                // first row.
                CloseQuery(PriorQuery());
                nav_.atStart = false;
                return;
            }
        }
        // No key change within the six tries leaves the window a little too long; the next fetched
        // row brings another attempt.
        return;
    }
    // Here c is the number of rows kept. With a limit of 100 and 102 rows, c is 101 and one row
    // goes. With 101 rows the range is empty and nothing is cut.
    for (int c = bufferChunks_ + 1; c <= std::min(bufferChunks_ + 6, n - 1); ++c) {
        if (uniDirectional_ || KeyChangesAt(c)) {
            DeleteRows(c, n - c);
            // The forward cursor lies beyond the removed rows, so it is closed and atEnd cleared,
            // and the next step forward continues from the new last row.
            CloseQuery(NextQuery());
            // A pending skip after a located row belongs to the rows just cut off.
            CloseQuery(LocateQuery());
            nav_.atEnd = false;
            return;
        }
    }
}

// Whether the row differs from its predecessor in at least one navigation key. The position must
// be 1 or more. Cutting between rows with equal keys would lose some of them, as the next and
// prior conditions exclude rows equal to the anchor.
bool TsCustomTable::KeyChangesAt(int position) const
{
    // Rows as fetched compare their key columns as the server sent them.
    const unsigned char* row = StoredRawRow(position);
    const unsigned char* before = StoredRawRow(position - 1);
    for (const NavKey& key : nav_.keys) {
        // Bytes are compared when both rows are still raw; if either is stored as values, both are
        // compared as values.
        const bool equal = row && before
            ? RawValuesEqual(row, 0, before, 0, key.fieldIndex)
            : BufferedValueAt(position, key.fieldIndex) == BufferedValueAt(position - 1, key.fieldIndex);
        if (!equal)
            return true;
    }
    return false;
}

// A key value of a buffered row as the key conditions compare it.
QVariant TsCustomTable::BufferedValue(int position, const QString& fieldName) const
{
    return BufferedValueAt(position, FieldIndex(fieldName));
}

QVariant TsCustomTable::BufferedValueAt(int position, int index) const
{
    // An empty text instead of an error lets a fetch be bound even when the window holds no anchor
    // row.
    if (position < 0 || position >= StoredRowCount() || index < 0)
        return QString();
    const ds::Field* field = Fields(index);
    const QVariant value = StoredValue(position, index);
    using ds::FieldType;
    switch (field->DataType()) {
    case FieldType::String: {
        const QString text = value.toString();
        // Text is cut to the field size, so a size of 10 binds at most the first 10 characters.
        return field->Size() > 0 ? text.left(field->Size()) : text;
    }
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::AutoInc:
    case FieldType::Word:
        return value.toInt();
    case FieldType::LargeInt:
        return value.toLongLong();
    case FieldType::Boolean:
        return value.toBool();
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::BCD:
        return value.toDouble();
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime:
        // Dates and times are compared as day numbers, the form in which Value() delivers them.
        return value.toDouble();
    default:
        return QString();
    }
}

// ---- cursor steps --------------------------------------------------------------------------------

void TsCustomTable::InternalFirst()
{
    // While a post is running the window must not be refetched, so just the base class moves
    // within the rows at hand. InternalLast follows the same rule.
    if (nav_.ready && !posting_)
        FirstRowStep();
    ds::MemTable::InternalFirst();
}

void TsCustomTable::InternalLast()
{
    if (nav_.ready && !posting_)
        LastRowStep();
    ds::MemTable::InternalLast();
}

bool TsCustomTable::InternalNextRow()
{
    return nav_.ready && NextRowStep();
}

bool TsCustomTable::InternalPriorRow()
{
    return nav_.ready && PriorRowStep();
}

void TsCustomTable::FirstRowStep()
{
    // A kept window that already starts at the first row needs no new read.
    if (bufferChunks_ <= 0 && StoredRowCount() > 0 && nav_.atStart)
        return;
    ds::ControlsDisabler quiet(*this);
    ReadFromFirstRow();
}

// Starts the window over from the top of the result. The other two cursors are closed because they
// continue from rows that no longer exist; FetchWindow closes the forward one itself. One row is
// loaded here, and NextRowStep fetches the others as they are needed.
void TsCustomTable::ReadFromFirstRow()
{
    EmptyWindow();
    CloseQuery(PriorQuery());
    CloseQuery(LocateQuery());
    nav_.atStart = true;
    nav_.atEnd = false;
    if (!FetchWindow(NextQuery(), true, fmPlain, false, false))
        nav_.atEnd = true;
}

void TsCustomTable::LastRowStep()
{
    // The end of the data is already in the window, so the base class can move there without a
    // read.
    if (nav_.atEnd)
        return;
    // Without keys the order cannot be reversed, and a unidirectional table cannot read backward,
    // so the last row is reached by passing through all the others.
    if (nav_.keys.empty() || uniDirectional_) {
        ReadThroughToEnd();
        return;
    }
    ds::ControlsDisabler quiet(*this);
    EmptyWindow();
    CloseQuery(NextQuery());
    CloseQuery(LocateQuery());
    // The reversed read delivers the last row first, so the end is known and the start is not. If
    // not even one row comes, the result is empty and both flags are true.
    nav_.atEnd = true;
    nav_.atStart = false;
    if (!FetchWindow(PriorQuery(), false, fmPlain, false, true))
        nav_.atStart = true;
}

void TsCustomTable::ReadThroughToEnd()
{
    BusyScope hourglass;
    ds::ControlsDisabler quiet(*this);
    while (NextRowStep()) {
    }
    nav_.atEnd = true;
    // Setting this keeps PriorRowStep from attempting a backward read. Without keys there is no
    // condition to read by, and TrimWindow has kept the rows; a unidirectional table does not step
    // back beyond its window.
    nav_.atStart = true;
}

// Tries the buffered rows first, then the open cursor, and last a new keyed statement behind the
// final row. A failed fetch sets atEnd, so later calls do not ask the server again.
bool TsCustomTable::NextRowStep()
{
    if (ds::MemTable::InternalNextRow())
        return true;
    if (nav_.atEnd)
        return false;
    ds::ControlsDisabler quiet(*this);
    // The new row is appended behind the last one, so the position must be on the last row for the
    // base class step to land on the new row.
    if (StoredRowCount() > 0)
        SetCurrentStoredRow(StoredRowCount() - 1);
    fb::Statement& next = NextQuery();
    if (next.Open()) {
        if (!FetchRow(next, true)) {
            nav_.atEnd = true;
            return false;
        }
        // Trimming comes before the step and removes rows at the front; the step then moves onto
        // the appended row.
        TrimWindow(true);
        return ds::MemTable::InternalNextRow();
    }
    if (FetchWindow(next, true, fmPlain, true, false))
        return ds::MemTable::InternalNextRow();
    nav_.atEnd = true;
    return false;
}

// Mirror of NextRowStep at the front of the window. FetchRow already makes the prepended row the
// current one, so no further step of the base class follows a fetch.
bool TsCustomTable::PriorRowStep()
{
    if (ds::MemTable::InternalPriorRow())
        return true;
    if (nav_.atStart || uniDirectional_)
        return false;
    ds::ControlsDisabler quiet(*this);
    fb::Statement& prior = PriorQuery();
    if (prior.Open()) {
        if (!FetchRow(prior, false)) {
            nav_.atStart = true;
            return false;
        }
        TrimWindow(false);
        return true;
    }
    // The backward statement runs in reversed order, so the row nearest to the window comes first
    // and each following row is put in front of it.
    if (FetchWindow(prior, false, fmPlain, true, true))
        return true;
    nav_.atStart = true;
    return false;
}
