/*
 * Keeps the list of field definitions, converts values to and from the form each field type uses,
 * and gives typed access to the current record. NormalizeValue brings a value into the form of its
 * type through the integer, float and date helpers; ValueToText and TypedValue turn such a value
 * into text or a Qt date type. A Field holds no value itself: it reads and writes through its data
 * set by field index, and its getters reuse the same helpers. Dates and times are doubles, with
 * days before the point and the part of a day after it; an invalid QVariant is null.
 */
#include "platform/dataset/Field.h"

#include "platform/dataset/DataSet.h"
#include "platform/dataset/DataSetErrors.h"

#include "basis/Codec.h"
#include "basis/TextHelpers.h"
#include "basis/Names.h"

#include <QMetaType>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ds {

QString FieldTypeName(FieldType type)
{
    switch (type) {
    case FieldType::String: return QStringLiteral("String");
    case FieldType::SmallInt: return QStringLiteral("SmallInt");
    case FieldType::Integer: return QStringLiteral("Integer");
    case FieldType::Word: return QStringLiteral("Word");
    case FieldType::LargeInt: return QStringLiteral("LargeInt");
    case FieldType::Boolean: return QStringLiteral("Boolean");
    case FieldType::Float: return QStringLiteral("Float");
    case FieldType::Currency: return QStringLiteral("Currency");
    case FieldType::BCD: return QStringLiteral("BCD");
    case FieldType::Date: return QStringLiteral("Date");
    case FieldType::Time: return QStringLiteral("Time");
    case FieldType::DateTime: return QStringLiteral("DateTime");
    case FieldType::Memo: return QStringLiteral("Memo");
    case FieldType::FmtMemo: return QStringLiteral("FmtMemo");
    case FieldType::Blob: return QStringLiteral("Blob");
    case FieldType::AutoInc: return QStringLiteral("AutoInc");
    case FieldType::Unknown: break;
    }
    return QStringLiteral("Unknown");
}

bool IsBlobType(FieldType type)
{
    return type == FieldType::Memo || type == FieldType::FmtMemo || type == FieldType::Blob;
}

bool IsIntegerType(FieldType type)
{
    return type == FieldType::SmallInt || type == FieldType::Integer || type == FieldType::Word
        || type == FieldType::AutoInc || type == FieldType::LargeInt;
}

bool IsFloatType(FieldType type)
{
    return type == FieldType::Float || type == FieldType::Currency || type == FieldType::BCD;
}

bool IsDateType(FieldType type)
{
    return type == FieldType::Date || type == FieldType::Time || type == FieldType::DateTime;
}

// --- FieldDefList ------------------------------------------------------------------

int FieldDefList::Add(const QString& name, FieldType type, int size, bool required)
{
    return Add(FieldDef{name, type, size, required});
}

// Checks run before anything is stored, so a refused definition leaves the list unchanged. The
// returned index is the position in the list.
int FieldDefList::Add(const FieldDef& def)
{
    if (def.name.trimmed().isEmpty())
        RaiseDataSetError(QStringLiteral("Feldname fehlt"), QStringLiteral("dataset_1"));
    if (IndexOf(def.name) >= 0)
        RaiseDataSetError(QStringLiteral("Feld '%1' ist bereits definiert"), QStringLiteral("dataset_2"), def.name);
    if (Count() >= kMaxFieldDefs)
        RaiseDataSetError(QStringLiteral("Zu viele Felder (höchstens %1)"), QStringLiteral("dataset_3"),
                          QString::number(kMaxFieldDefs));
    // The caller's definition stays untouched; a negative size is stored as 0.
    FieldDef stored = def;
    stored.size = std::max(0, def.size);
    defs_.push_back(stored);
    return Count() - 1;
}

void FieldDefList::Clear()
{
    defs_.clear();
}

int FieldDefList::IndexOf(const QString& name) const
{
    for (int i = 0; i < Count(); ++i)
        if (SameName(defs_[static_cast<size_t>(i)].name, name))
            return i;
    return -1;
}

// The pointer leads into the list itself, so a later Add() or Clear() can invalidate it. Use it at
// once or copy the definition.
const FieldDef* FieldDefList::Find(const QString& name) const
{
    const int index = IndexOf(name);
    return index < 0 ? nullptr : &defs_[static_cast<size_t>(index)];
}

// --- value conversions ---------------------------------------------------------------

namespace {

bool isTextVariant(const QVariant& value)
{
    const int id = value.typeId();
    return id == QMetaType::QString || id == QMetaType::QChar || id == QMetaType::QByteArray;
}

// Byte arrays are decoded with AnsiToString, because QVariant::toString() would read them as
// UTF-8.
QString variantText(const QVariant& value)
{
    if (value.typeId() == QMetaType::QByteArray)
        return AnsiToString(value.toByteArray());
    return value.toString();
}

// Only these words count as true, whatever their case and surrounding spaces; any other text, an
// empty one included, is false.
bool textToBoolean(const QString& text)
{
    const QString t = text.trimmed().toLower();
    return t == QLatin1String("1") || t == QLatin1String("true") || t == QLatin1String("t")
        || t == QLatin1String("ja") || t == QLatin1String("j") || t == QLatin1String("yes")
        || t == QLatin1String("y");
}

// The direct 64-bit parse comes first and takes plain whole numbers; TextToInt gets only the text
// that this parse refuses.
qint64 textToLargeInt(const QString& text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? value : TextToInt(text);
}

qint64 variantToLargeInt(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        if (!std::isfinite(d))
            return 0;
        // The clamp keeps llround within the range of qint64, which ends near 9.22e18. Halves
        // round away from zero: 2.5 gives 3 and -2.5 gives -3.
        return static_cast<qint64>(std::llround(std::clamp(d, -9.2e18, 9.2e18)));
    }
    case QMetaType::Bool: return value.toBool() ? 1 : 0;
    default: break;
    }
    if (isTextVariant(value))
        return textToLargeInt(variantText(value));
    bool ok = false;
    const qint64 result = value.toLongLong(&ok);
    return ok ? result : 0;
}

double variantToDouble(const QVariant& value)
{
    if (isTextVariant(value))
        return TextToFloat(variantText(value));
    if (value.typeId() == QMetaType::QDateTime)
        return FromQDateTime(value.toDateTime());
    if (value.typeId() == QMetaType::QDate)
        return FromQDate(value.toDate());
    if (value.typeId() == QMetaType::QTime)
        return FromQTime(value.toTime());
    bool ok = false;
    const double result = value.toDouble(&ok);
    return ok ? result : 0.0;
}

// Rounds first and checks the range afterwards: for a SmallInt 32767.4 becomes 32767 and is
// accepted, while 32767.5 becomes 32768 and throws. LargeInt returns before the check and keeps 64
// bits; the other integer types are stored as int.
QVariant integerValue(FieldType type, const QVariant& value)
{
    const qint64 v = variantToLargeInt(value);
    qint64 low = std::numeric_limits<int>::min();
    qint64 high = std::numeric_limits<int>::max();
    if (type == FieldType::LargeInt)
        return QVariant(qlonglong(v));
    if (type == FieldType::SmallInt) {
        low = -32768;
        high = 32767;
    } else if (type == FieldType::Word) {
        low = 0;
        high = 65535;
    }
    if (v < low || v > high)
        RaiseDataSetError(QStringLiteral("Wert %1 liegt außerhalb des Bereichs von %2"), QStringLiteral("dataset_4"),
                          QString::number(v), FieldTypeName(type));
    return QVariant(int(v));
}

// Currency is rounded to 4 decimals, BCD to its scale (held within 0 to 18), and Float is left as
// it is. Currency 1.23456 is scaled to 12345.6, rounded to 12346 and stored as 1.2346. NaN and
// infinities pass through unrounded.
QVariant floatValue(FieldType type, int scale, const QVariant& value)
{
    double v = variantToDouble(value);
    if (!std::isfinite(v))
        return QVariant(v);
    int digits = -1;
    if (type == FieldType::Currency)
        digits = 4;
    else if (type == FieldType::BCD)
        digits = std::clamp(scale, 0, 18);
    if (digits >= 0) {
        const double factor = std::pow(10.0, digits);
        const double scaled = v * factor;
        // Doubles represent whole numbers exactly only up to about 9.007e15. Beyond the limit the
        // scaled value has no reliable decimals left to round, so the value stays as it came.
        if (std::fabs(scaled) < 9e15)
            v = std::round(scaled) / factor;
    }
    return QVariant(v);
}

// Date keeps the whole days and Time the part of a day, without its sign: 45000.75 gives 45000 as
// a Date and 0.75 as a Time. DateTime keeps both. A value that is not finite becomes 0.
QVariant dateValue(FieldType type, const QVariant& value)
{
    double v = isTextVariant(value) ? TextToDateTime(variantText(value)) : variantToDouble(value);
    if (!std::isfinite(v))
        v = 0.0;
    if (type == FieldType::Date)
        v = std::trunc(v);
    else if (type == FieldType::Time)
        v = std::fabs(v - std::trunc(v));
    return QVariant(v);
}

bool isEmptyText(const QVariant& value)
{
    return isTextVariant(value) && variantText(value).trimmed().isEmpty();
}

} // namespace

// An invalid variant stays null for every type. The text types keep an empty text as a value,
// whereas number, date and boolean types turn it into null. May throw when an integer is out of
// range.
QVariant NormalizeValue(FieldType type, int size, const QVariant& value)
{
    if (!value.isValid())
        return QVariant();
    switch (type) {
    case FieldType::String:
    case FieldType::Memo:
    case FieldType::FmtMemo:
        return QVariant(variantText(value));
    case FieldType::Blob:
        if (value.typeId() == QMetaType::QByteArray)
            return value;
        return QVariant(StringToAnsi(value.toString()));
    case FieldType::Unknown:
        return value;
    default:
        break;
    }
    // Every other type: an empty text is no value; a null variant of a value type too.
    if (isEmptyText(value) || (value.isNull() && !isTextVariant(value)))
        return QVariant();
    if (IsIntegerType(type))
        return integerValue(type, value);
    // For a BCD field the size is the number of decimals; floatValue ignores it for the other
    // float types.
    if (IsFloatType(type))
        return floatValue(type, size, value);
    if (IsDateType(type))
        return dateValue(type, value);
    if (type == FieldType::Boolean) {
        if (isTextVariant(value))
            return QVariant(textToBoolean(variantText(value)));
        if (value.typeId() == QMetaType::Bool)
            return value;
        return QVariant(variantToDouble(value) != 0.0);
    }
    return value;
}

// Fifteen significant digits hide binary noise, so 0.1 + 0.2 reads 0.3. The separator is the one
// DecimalSeparator() gives, so the text is meant for display and input, not for a fixed format.
QString FloatToText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    QString text = QString::number(value, 'g', 15);
    const qsizetype e = text.indexOf(QLatin1Char('e'));
    if (e >= 0) {
        // Going through an int drops the plus sign and leading zeros of the exponent: 1e+20
        // becomes 1E20 and 1.5e-07 becomes 1.5E-7.
        const int exponent = text.mid(e + 1).toInt();
        text = text.left(e) + QLatin1Char('E') + QString::number(exponent);
    }
    const QChar separator = DecimalSeparator();
    if (separator != QLatin1Char('.'))
        text.replace(QLatin1Char('.'), separator);
    return text;
}

QString ValueToText(FieldType type, const QVariant& value)
{
    if (!value.isValid())
        return QString();
    switch (type) {
    case FieldType::String:
    case FieldType::Memo:
    case FieldType::FmtMemo:
        return variantText(value);
    case FieldType::Blob:
        return AnsiToString(value.toByteArray());
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::AutoInc:
    case FieldType::LargeInt:
        return QString::number(value.toLongLong());
    case FieldType::Boolean:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::BCD:
        return FloatToText(value.toDouble());
    case FieldType::Date:
        return DateToStr(value.toDouble());
    case FieldType::Time:
        return TimeToStr(value.toDouble());
    case FieldType::DateTime:
        return DateTimeToStr(value.toDouble());
    case FieldType::Unknown:
        break;
    }
    return value.toString();
}

QVariant TypedValue(FieldType type, const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return value;
    switch (type) {
    case FieldType::Date:
        return ToQDate(value.toDouble());
    case FieldType::Time:
        return ToQTime(value.toDouble());
    case FieldType::DateTime:
        return ToQDateTime(value.toDouble());
    default:
        return value;
    }
}

// --- Field ---------------------------------------------------------------------------------

Field::Field(DataSet* dataSet, int index, const FieldDef& def)
    : dataSet_(dataSet), index_(index), name_(def.name), type_(def.type), size_(def.size), required_(def.required)
{
}

// A String field reports one more than its size, so size 20 gives 21; all other types report 0.
int Field::DataSize() const
{
    return type_ == FieldType::String ? size_ + 1 : 0;
}

// An unchanged setting returns early, so that the controls do not rebuild their layout for
// nothing.
void Field::SetVisible(bool visible)
{
    if (visible_ == visible)
        return;
    visible_ = visible;
    if (dataSet_)
        dataSet_->NotifyDataEvent(DataEvent::LayoutChange);
}

QVariant Field::Value() const
{
    return dataSet_ ? dataSet_->FieldValue(index_) : QVariant();
}

void Field::SetValue(const QVariant& value)
{
    if (!dataSet_)
        RaiseDataSetError(QStringLiteral("Feld '%1' gehört zu keiner Datenmenge"), QStringLiteral("dataset_5"), name_);
    // The data set owns the edit buffer, so it decides whether the write is allowed and may throw.
    dataSet_->SetFieldValue(index_, value);
}

int Field::AsInteger() const
{
    const QVariant v = Value();
    if (!v.isValid())
        return 0;
    if (IsIntegerType(type_) || type_ == FieldType::Boolean)
        return static_cast<int>(v.toLongLong());
    // Values from the other types are held to the int range instead of wrapping: a Float of 3e9
    // gives 2147483647.
    return static_cast<int>(std::clamp<qint64>(variantToLargeInt(v), std::numeric_limits<int>::min(),
                                               std::numeric_limits<int>::max()));
}

qint64 Field::AsLargeInt() const
{
    const QVariant v = Value();
    return v.isValid() ? variantToLargeInt(v) : 0;
}

double Field::AsFloat() const
{
    const QVariant v = Value();
    return v.isValid() ? variantToDouble(v) : 0.0;
}

// Text is judged by the word list of textToBoolean, numbers by being other than zero; null is
// false.
bool Field::AsBoolean() const
{
    const QVariant v = Value();
    if (!v.isValid())
        return false;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (isTextVariant(v))
        return textToBoolean(variantText(v));
    return variantToDouble(v) != 0.0;
}

TDateTime Field::AsDateTime() const
{
    const QVariant v = Value();
    if (!v.isValid())
        return 0.0;
    if (isTextVariant(v))
        return TextToDateTime(variantText(v));
    return variantToDouble(v);
}

void Field::SetAsDateTime(TDateTime value)
{
    SetValue(QVariant(double(value)));
}

// A stored byte array is returned unchanged. Any other value is first written as its display text
// and then encoded, so a number yields its digits and not its binary form.
QByteArray Field::AsBytes() const
{
    const QVariant v = Value();
    if (!v.isValid())
        return QByteArray();
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray();
    return StringToAnsi(ValueToText(type_, v));
}

QVariant Field::OldValue() const
{
    return dataSet_ ? dataSet_->FieldOldValue(index_) : QVariant();
}

bool Field::Changed() const
{
    return dataSet_ && dataSet_->FieldChanged(index_);
}

// Both the field and its data set must allow changes; a field without a data set can't be
// modified.
bool Field::CanModify() const
{
    return !readOnly_ && dataSet_ && dataSet_->CanModify();
}

} // namespace ds
