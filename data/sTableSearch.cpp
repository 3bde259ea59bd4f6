// Searching and repositioning: Locate, PositionAt, the keyed refresh, and the
// conversions of key values to the types of their fields.
//
// Each of them empties the window and refills it from the database, starting at the
// row found; the table is ordered by the requested fields afterwards.

#include "data/sTable.h"

#include "basis/TextHelpers.h"
#include "data/sTableSupport.h"
#include "platform/fbclient/Statement.h"

using namespace table_detail;

namespace {

bool IsNumberVariant(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

} // namespace

// ---- Locate ----------------------------------------------------------------------------------------

bool TsCustomTable::Locate(const QString& keyFields, const QVariant& keyValues, ds::LocateOptions options)
{
    if (!Active())
        return false;
    if (!FieldsExist(keyFields)) {
        First();
        return false;
    }
    CheckBrowseMode();
    ds::ControlsDisabler quiet(*this);
    const std::vector<NavKey> savedKeys = nav_.keys;
    nav_.locateValues = ConvertKeyValues(keyFields, keyValues);
    nav_.locateFields = keyFields;
    fb::Statement& locate = LocateQuery();
    CloseQuery(locate);
    bool found = false;
    try {
        BuildConditions(locate, keyFields, options);
        found = FetchWindow(locate, false, fmLocateEqual, true, false);
    } catch (...) {
        nav_.keys = savedKeys;
        throw;
    }
    if (!found) {
        CloseQuery(locate);
        nav_.keys = savedKeys;
        return false;
    }
    DoBeforeScroll();
    EmptyWindow();
    CloseQuery(PriorQuery());
    CloseQuery(NextQuery());
    nav_.locateOptions = options;
    BuildConditions(NextQuery(), keyFields, {});
    BuildConditions(PriorQuery(), keyFields, {});
    nav_.atStart = false;
    nav_.atEnd = false;
    // The located row comes from a read in key order; LocateQuery stays open, so that
    // the next forward read skips exactly this row among its equals.
    AddFetchedRow(locate, true);
    SetCurrentStoredRow(0);
    SetBofEof(false, false);
    RefreshBuffers();
    DoAfterScroll();
    return true;
}

// ---- PositionAt ------------------------------------------------------------------------------------

void TsCustomTable::PositionAt(const QString& fields, const QVariant& values)
{
    if (!Active()) {
        nav_.pendingLocateFields = fields;
        nav_.pendingLocateValues = values;
        openOption_ = poLocate;
        Open();
        return;
    }
    if (!FieldsExist(fields)) {
        First();
        return;
    }
    CheckBrowseMode();
    ds::ControlsDisabler quiet(*this);
    DoBeforeScroll();
    RefillAt(fields, fields, values);
    RefreshBuffers();
    DoAfterScroll();
}

void TsCustomTable::RefillAt(const QString& keyText, const QString& fields, const QVariant& values)
{
    EmptyWindow();
    CloseQuery(LocateQuery());
    CloseQuery(PriorQuery());
    CloseQuery(NextQuery());
    nav_.locateValues = ConvertKeyValues(fields, values);
    nav_.locateFields = fields;
    BuildConditions(NextQuery(), keyText, {});
    BuildConditions(PriorQuery(), keyText, {});
    nav_.atStart = false;
    nav_.atEnd = false;
    if (FetchWindow(NextQuery(), false, fmLocate, true, false)) {
        SetCurrentStoredRow(0);
    } else {
        LastRowStep();
        ds::MemTable::InternalLast();
        ds::MemTable::InternalPriorRow();
    }
    SetBofEof(RecordCount() == 0, RecordCount() == 0);
}

// The deleted row was the last one of the window: the row after it is read, so
// that it becomes current. A window left empty is read again from the deleted
// row's keys (or else the last row becomes current).
void TsCustomTable::ShowRowAfterDeleted(const QVariant& keyValues)
{
    ds::ControlsDisabler quiet(*this);
    if (StoredRowCount() == 0 && !nav_.keys.empty())
        RefillAt(NavKeyText(), NavKeyNames(), keyValues);
    else
        NextRowStep();
}

// ---- refresh -----------------------------------------------------------------------------------------

void TsCustomTable::RefreshBuffers()
{
    FlagScope refreshing(nav_.internalRefreshing);
    Refresh();
}

// Reads the window anew from the current row's key values, with as many rows before
// it as it had on screen, so that it stays on its line.
void TsCustomTable::InternalRefresh()
{
    if (nav_.internalRefreshing) {
        ds::MemTable::InternalRefresh();
        return;
    }
    if (nav_.keys.empty()) {
        RefreshWithoutKeys();
        return;
    }
    ds::ControlsDisabler quiet(*this);
    nav_.savedActiveRow = std::clamp(ActiveRow(), 0, visibleRows_ - 1);
    nav_.locateFields = nav_.keys.empty() ? effectiveKeys_ : NavKeyNames();
    nav_.locateValues = CurrentKeyValues(nav_.locateFields);
    const QString keyText = nav_.keys.empty() ? nav_.locateFields : NavKeyText();
    EmptyWindow();
    CloseQuery(PriorQuery());
    CloseQuery(NextQuery());
    CloseQuery(LocateQuery());
    nav_.atStart = false;
    nav_.atEnd = false;
    BuildConditions(NextQuery(), keyText, {});
    BuildConditions(PriorQuery(), keyText, {});
    if (FetchWindow(NextQuery(), false, fmLocate, true, false)) {
        const ds::Bookmark refreshed = StoredBookmark(0);
        SetCurrentStoredRow(0);
        for (int step = 0; step < nav_.savedActiveRow; ++step)
            if (!PriorRowStep())
                break;
        const int position = StoredPosition(refreshed);
        if (position >= 0)
            SetCurrentStoredRow(position);
    } else {
        LastRowStep();
        ds::MemTable::InternalLast();
        ds::MemTable::InternalPriorRow();
    }
    SetBofEof(RecordCount() == 0, RecordCount() == 0);
}

// Without keys no row can be found again by its values: the result is read anew
// from its start up to the row's old place, which becomes current (clamped).
void TsCustomTable::RefreshWithoutKeys()
{
    ds::ControlsDisabler quiet(*this);
    const int place = std::max(0, CurrentStoredRow());
    ReadFromFirstRow();
    while (StoredRowCount() <= place && !nav_.atEnd)
        if (!NextRowStep())
            nav_.atEnd = true;
    if (StoredRowCount() > 0)
        SetCurrentStoredRow(std::min(place, StoredRowCount() - 1));
    SetBofEof(RecordCount() == 0, RecordCount() == 0);
}

void TsCustomTable::DoAfterRefresh()
{
    // The refreshed row is current again (InternalRefresh put it back on its line).
    ds::MemTable::DoAfterRefresh();
}

// ---- conversions -------------------------------------------------------------------------------------

bool TsCustomTable::FieldsExist(const QString& fieldNames) const
{
    if (!Active())
        return true;
    QStringList names;
    SplitList(fieldNames, QLatin1Char(';'), names, false);
    if (names.isEmpty())
        return false;
    for (const QString& name : names)
        if (!FindField(name.trimmed()))
            return false;
    return true;
}

QVariant TsCustomTable::ConvertValue(const QString& fieldName, const QVariant& value) const
{
    const ds::Field* field = FindField(fieldName);
    if (!field)
        return value;
    using ds::FieldType;
    switch (field->DataType()) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Word:
        return TextToInt(VarToStr(value));
    case FieldType::LargeInt:
        return IsNumberVariant(value) ? QVariant(value.toLongLong()) : QVariant(qlonglong(TextToInt(VarToStr(value))));
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::BCD:
        return IsNumberVariant(value) ? QVariant(value.toDouble()) : QVariant(TextToFloat(VarToStr(value)));
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime:
        // Inside the framework a date is its day number; a text is read as a date.
        if (IsNumberVariant(value))
            return value.toDouble();
        if (value.metaType().id() == QMetaType::QDateTime)
            return FromQDateTime(value.toDateTime());
        if (value.metaType().id() == QMetaType::QDate)
            return FromQDate(value.toDate());
        if (value.metaType().id() == QMetaType::QTime)
            return FromQTime(value.toTime());
        return TextToDateTime(VarToStr(value));
    default:
        return value;
    }
}

QVariant TsCustomTable::ConvertKeyValues(const QString& fieldNames, const QVariant& values) const
{
    QStringList names;
    SplitList(fieldNames, QLatin1Char(';'), names, false);
    if (values.metaType().id() == QMetaType::QVariantList) {
        QVariantList list = values.toList();
        for (qsizetype i = 0; i < names.size() && i < list.size(); ++i)
            if (FindField(names[i].trimmed()))
                list[i] = ConvertValue(names[i].trimmed(), list[i]);
        return list;
    }
    QVariant value = values;
    for (const QString& name : names)
        if (FindField(name.trimmed()))
            value = ConvertValue(name.trimmed(), value);
    return value;
}

QVariant TsCustomTable::CurrentKeyValues(const QString& fieldNames) const
{
    QStringList names;
    SplitList(fieldNames, QLatin1Char(';'), names, false);
    if (names.isEmpty())
        return QString();
    QVariantList values;
    for (const QString& rawName : names) {
        const QString name = rawName.trimmed();
        const ds::Field* field = FindField(name);
        if (!field)
            values.append(QVariant());
        else if (field->DataType() == ds::FieldType::Blob)
            values.append(field->Value());
        else if (field->DataType() == ds::FieldType::String || field->IsBlob())
            values.append(field->AsString());
        else
            values.append(ConvertValue(name, field->Value().isValid() ? field->Value() : QVariant(QString())));
    }
    return values;
}
