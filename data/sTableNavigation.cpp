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
#include "platform/fbclient/Statement.h"
#include "platform/fbclient/Transaction.h"

#include <QRegularExpression>

using namespace table_detail;

namespace {

const QString CondSatzarten = QStringLiteral("SATZARTEN");
const QString CondNext = QStringLiteral("NEXTRECORD");
const QString CondPrior = QStringLiteral("PRIORRECORD");
const QString CondLocate = QStringLiteral("LOCATERECORD");
const QString CondSkip = QStringLiteral("SKIP");
const QString CondLocateEq = QStringLiteral("LOCATEEQ");
const QString CondMatchcode = QStringLiteral("MATCHCODE");
const QString CondVip = QStringLiteral("VIP");
const QString CondFilter = QStringLiteral("FILTER");

// "(" part 0 ") " followed by " or (" part i ") " for every further part.
QString JoinAlternatives(const QStringList& parts)
{
    QString text;
    for (qsizetype i = 0; i < parts.size(); ++i)
        text += (i == 0 ? QStringLiteral("(") : QStringLiteral(" or (")) + parts[i] + QStringLiteral(") ");
    return text;
}

QString LocateEquality(const QString& field, ds::LocateOptions options)
{
    if (options.caseInsensitive && options.partialKey)
        return QStringLiteral("Upper(") + field + QStringLiteral(") starting with Upper(:L$O$") + field + QLatin1Char(')');
    if (options.partialKey)
        return field + QStringLiteral(" starting with :L$O$") + field;
    if (options.caseInsensitive)
        return QStringLiteral("Upper(") + field + QStringLiteral(") = Upper(:L$O$") + field + QLatin1Char(')');
    return field + QStringLiteral(" = :L$O$") + field;
}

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
    navKeys_.clear();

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
                    navKeys_.clear();
                    break;
                }
                field = Fields(number - 1);
            }
            navKeys_.push_back({field->FieldName(), descending, field->Index()});
        }
    }

    // One alternative per key position: that key beyond the anchor, every key before
    // it equal. Comparisons that may meet the anchor itself ("at or after") are
    // inclusive on the last key only, so that the alternatives stay in key order.
    QStringList next, prior, locate, skip;
    const int count = static_cast<int>(navKeys_.size());
    for (int i = 0; i < count; ++i) {
        const QString& f = navKeys_[static_cast<size_t>(i)].name;
        const bool descending = navKeys_[static_cast<size_t>(i)].descending;
        const bool inclusive = i == count - 1;
        QString nextPart = f + (descending ? QStringLiteral(" <  :P$O$") : QStringLiteral(" >  :P$O$")) + f;
        QString priorPart = f + (descending ? QStringLiteral(" >  :P$O$") : QStringLiteral(" <  :P$O$")) + f;
        const QString atOrAfter = descending ? (inclusive ? QStringLiteral(" <=  ") : QStringLiteral(" <  "))
                                             : (inclusive ? QStringLiteral(" >=  ") : QStringLiteral(" >  "));
        QString locatePart = f + atOrAfter + QStringLiteral(":L$O$") + f;
        QString skipPart = f + atOrAfter + QStringLiteral(":P$O$") + f;
        for (int j = i - 1; j >= 0; --j) {
            const QString& g = navKeys_[static_cast<size_t>(j)].name;
            const QString anchorEqual = QStringLiteral(" and ") + g + QStringLiteral(" =  :P$O$") + g;
            nextPart += anchorEqual;
            priorPart += anchorEqual;
            skipPart += anchorEqual;
            locatePart += QStringLiteral(" and ") + g + QStringLiteral(" =  :L$O$") + g;
        }
        next.append(nextPart);
        prior.append(priorPart);
        locate.append(locatePart);
        skip.append(skipPart);
    }

    QStringList equalities;
    for (const NavKey& key : navKeys_)
        equalities.append(LocateEquality(key.name, options));
    QStringList kinds;
    for (const TsParam& param : satzarten_)
        if (!param.IsResult)
            kinds.append(param.Name + QStringLiteral(" = :") + param.Name);

    auto add = [&conditions](const QString& name, const QString& text, bool enabled) {
        if (!text.isEmpty())
            conditions.Add(name, text, enabled);
    };
    add(CondSatzarten, kinds.join(QStringLiteral(" and ")), true);
    add(CondNext, JoinAlternatives(next), false);
    add(CondPrior, JoinAlternatives(prior), false);
    add(CondLocate, JoinAlternatives(locate), false);
    add(CondSkip, JoinAlternatives(skip), false);
    add(CondLocateEq, equalities.join(QStringLiteral(" and ")), false);
    add(CondMatchcode, matchFilter_, true);
    add(CondVip, vipFilter_, true);
    add(CondFilter, Filter(), Filtered());
}

QString TsCustomTable::BuildOrderBy(bool reversed) const
{
    QStringList items;
    for (const NavKey& key : navKeys_)
        items.append(key.descending != reversed ? key.name + QStringLiteral(" desc") : key.name);
    return items.join(QStringLiteral(", "));
}

// The navigation keys as an order list, descending marks kept.
QString TsCustomTable::NavKeyText() const
{
    QStringList items;
    for (const NavKey& key : navKeys_)
        items.append(key.descending ? key.name + QStringLiteral(" desc") : key.name);
    return items.join(QLatin1Char(';'));
}

// ---- window fetches ---------------------------------------------------------------------------

bool TsCustomTable::FetchWindow(fb::Statement& query, bool forward, int mode, bool relative, bool reversed)
{
    CloseQuery(query);
    query.CancelConditions();
    fb::SqlConditions& conditions = query.Conditions();
    for (const QString& name : {CondLocate, CondNext, CondLocateEq, CondPrior, CondSkip})
        Disable(conditions, name);
    if (fb::SqlCondition* filter = conditions.Find(CondFilter))
        filter->enabled = Filtered();

    int anchor = 0;
    int skipCount = 0;
    if (mode == fmLocate)
        conditions.ByName(CondLocate).enabled = true;
    else if (mode == fmLocateEqual)
        conditions.ByName(CondLocateEq).enabled = true;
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
            conditions.ByName(skipCount > 0 ? CondSkip : CondNext).enabled = true;
        else
            conditions.ByName(CondPrior).enabled = true;
    }

    query.SetSQL(FetchStatementText(query, skipCount, reversed));
    fb::Transaction* transaction = query.GetTransaction();
    if (transaction && !transaction->Active())
        transaction->StartTransaction();
    BindFetchParams(query, anchor);

    ExecuteQuery(query);
    lastFetchDescending_ = reversed ? 1 : 0;
    if (query.Next()) {
        if (mode != fmLocateEqual)
            AddFetchedRow(query, !reversed);
        return true;
    }
    lastFetchDescending_ = -1;
    CloseQuery(query);
    return false;
}

// SelectText with the skip, the order of the request and the enabled conditions.
// The same request gives the same text, so the prepared statement is used again.
QString TsCustomTable::FetchStatementText(fb::Statement& query, int skipCount, bool reversed) const
{
    QString text = selectText_;
    if (skipCount > 0) {
        static const QRegularExpression leadingSelect(QStringLiteral("^(\\s*)select\\s"),
                                                      QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch match = leadingSelect.match(text);
        if (match.hasMatch())
            text.replace(0, match.capturedLength(), match.captured(1) + QStringLiteral("Select skip ")
                                                        + QString::number(skipCount) + QLatin1Char(' '));
    }
    if (!navKeys_.empty())
        text = fb::SetSqlOrderClause(text, BuildOrderBy(reversed));
    return query.Conditions().ApplyTo(text);
}

void TsCustomTable::BindFetchParams(fb::Statement& query, int anchor)
{
    query.ClearParams();
    const QStringList locateNames = SplitNames(locateFields_);
    for (const QString& name : query.ParamNames()) {
        if (StartsWithCi(name, QLatin1StringView("P$O$"))) {
            const QString fieldName = name.mid(4);
            const ds::Field* field = FindField(fieldName);
            BindParamValue(query, name, BufferedValue(anchor, fieldName),
                           field ? field->DataType() : ds::FieldType::Unknown);
        } else if (const TsParam* kind = satzarten_.FindParam(name)) {
            BindParamValue(query, name, kind->Value, kind->DataType);
        } else if (StartsWithCi(name, QLatin1StringView("L$O$"))) {
            const QString fieldName = name.mid(4);
            const ds::Field* field = FindField(fieldName);
            qsizetype position = -1;
            for (qsizetype i = 0; i < locateNames.size() && position < 0; ++i)
                if (SameName(locateNames[i], fieldName))
                    position = i;
            const QVariant value = position < 0 ? QVariant(QString()) : VarItem(locateValues_, int(position));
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
        return (column.type == ColumnType::SmallInt || column.type == ColumnType::Integer) && exact;
    case FieldType::LargeInt:
        return column.type == ColumnType::BigInt && exact;
    case FieldType::Float:
        return column.type == ColumnType::Float || column.type == ColumnType::Double
            || (!exact && column.scale < -4);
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
    default:
        return false;
    }
}

} // namespace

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
    mappedQuery_ = &query;
    mappedSql_ = query.SQL();
}

// The current row of the query as the fields store it.
std::vector<QVariant>& TsCustomTable::FetchedValues(fb::Statement& query)
{
    if (mappedQuery_ != &query || mappedSql_ != query.SQL()
        || columnOfField_.size() != static_cast<size_t>(FieldCount()))
        MapFetchedColumns(query);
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

void TsCustomTable::AddFetchedRow(fb::Statement& query, bool append)
{
    std::vector<QVariant>& values = FetchedValues(query);
    if (append) {
        AppendNormalizedRow(std::move(values));
    } else {
        PrependNormalizedRow(std::move(values));
        SetCurrentStoredRow(0);
    }
    if (OnCalcRecord)
        OnCalcRecord(*this);
}

void TsCustomTable::EmptyWindow()
{
    if (StoredRowCount() > 0)
        EmptyTable();
}

// ---- trimming -----------------------------------------------------------------------------------

void TsCustomTable::TrimWindow(bool afterForward)
{
    if (!((bufferChunks_ >= 0 && !navKeys_.empty()) || uniDirectional_))
        return;
    bufferChunks_ = std::max(bufferChunks_, 2 * visibleRows_);
    const int n = StoredRowCount();
    if (n <= bufferChunks_)
        return;
    if (afterForward) {
        const int e = n - bufferChunks_;
        for (int c = e; c >= std::max(1, e - 5); --c) {
            if (uniDirectional_ || KeyChangesAt(c)) {
                CloseQuery(PriorQuery());
                DeleteRows(0, c);
                atStart_ = false;
                return;
            }
        }
        return;
    }
    for (int c = bufferChunks_ + 1; c <= std::min(bufferChunks_ + 6, n - 1); ++c) {
        if (uniDirectional_ || KeyChangesAt(c)) {
            CloseQuery(NextQuery());
            // A pending skip after a located row belongs to the rows just cut off.
            CloseQuery(LocateQuery());
            DeleteRows(c, n - c);
            atEnd_ = false;
            return;
        }
    }
}

bool TsCustomTable::KeyChangesAt(int position) const
{
    for (const NavKey& key : navKeys_)
        if (BufferedValueAt(position, key.fieldIndex) != BufferedValueAt(position - 1, key.fieldIndex))
            return true;
    return false;
}

// A key value of a buffered row as the key conditions compare it.
QVariant TsCustomTable::BufferedValue(int position, const QString& fieldName) const
{
    return BufferedValueAt(position, FieldIndex(fieldName));
}

QVariant TsCustomTable::BufferedValueAt(int position, int index) const
{
    if (position < 0 || position >= StoredRowCount() || index < 0)
        return QString();
    const ds::Field* field = Fields(index);
    const QVariant value = StoredValue(position, index);
    using ds::FieldType;
    switch (field->DataType()) {
    case FieldType::String: {
        const QString text = value.toString();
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
        return value.toDouble();
    default:
        return QString();
    }
}

// ---- cursor steps --------------------------------------------------------------------------------

void TsCustomTable::InternalFirst()
{
    if (ready_ && !posting_)
        FirstRowStep();
    ds::MemTable::InternalFirst();
}

void TsCustomTable::InternalLast()
{
    if (ready_ && !posting_)
        LastRowStep();
    ds::MemTable::InternalLast();
}

bool TsCustomTable::InternalNextRow()
{
    return ready_ && NextRowStep();
}

bool TsCustomTable::InternalPriorRow()
{
    return ready_ && PriorRowStep();
}

void TsCustomTable::FirstRowStep()
{
    // A kept window that already starts at the first row needs no new read.
    if (bufferChunks_ <= 0 && StoredRowCount() > 0 && atStart_)
        return;
    ds::ControlsDisabler quiet(*this);
    EmptyWindow();
    CloseQuery(PriorQuery());
    CloseQuery(LocateQuery());
    atStart_ = true;
    atEnd_ = false;
    if (!FetchWindow(NextQuery(), true, fmPlain, false, false))
        atEnd_ = true;
}

void TsCustomTable::LastRowStep()
{
    if (atEnd_)
        return;
    if (navKeys_.empty() || uniDirectional_) {
        ReadThroughToEnd();
        return;
    }
    ds::ControlsDisabler quiet(*this);
    EmptyWindow();
    CloseQuery(NextQuery());
    CloseQuery(LocateQuery());
    atEnd_ = true;
    atStart_ = false;
    if (!FetchWindow(PriorQuery(), false, fmPlain, false, true))
        atStart_ = true;
}

void TsCustomTable::ReadThroughToEnd()
{
    BusyScope hourglass;
    ds::ControlsDisabler quiet(*this);
    while (NextRowStep()) {
    }
    atEnd_ = true;
    atStart_ = true;
}

bool TsCustomTable::NextRowStep()
{
    if (ds::MemTable::InternalNextRow())
        return true;
    if (atEnd_)
        return false;
    ds::ControlsDisabler quiet(*this);
    if (StoredRowCount() > 0)
        SetCurrentStoredRow(StoredRowCount() - 1);
    fb::Statement& next = NextQuery();
    if (next.Open()) {
        if (!next.Next()) {
            atEnd_ = true;
            return false;
        }
        AddFetchedRow(next, true);
        TrimWindow(true);
        return ds::MemTable::InternalNextRow();
    }
    if (FetchWindow(next, true, fmPlain, true, false))
        return ds::MemTable::InternalNextRow();
    atEnd_ = true;
    return false;
}

bool TsCustomTable::PriorRowStep()
{
    if (ds::MemTable::InternalPriorRow())
        return true;
    if (atStart_ || uniDirectional_)
        return false;
    ds::ControlsDisabler quiet(*this);
    fb::Statement& prior = PriorQuery();
    if (prior.Open()) {
        if (!prior.Next()) {
            atStart_ = true;
            return false;
        }
        AddFetchedRow(prior, false);
        TrimWindow(false);
        return true;
    }
    if (FetchWindow(prior, false, fmPlain, true, true))
        return true;
    atStart_ = true;
    return false;
}
