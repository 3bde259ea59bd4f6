/*
 * A conversion here is all or nothing: a value whose shape, range or key name does not suit the
 * property gives nullopt, and reporting that is left to the caller. ConvertValue chooses by the
 * property's kind first and looks at the exact QMetaType only where the kind leaves it open.
 * Structured types such as rectangles, fonts and size policies go through otherValue, which builds
 * on the helpers for checked numbers and enum keys. Nothing is kept between calls. What is
 * accepted here must stay in step with what the formatting writes, or saved texts no longer load.
 */
#include "platform/stream/ValueText.h"

// Parsed values -> property values, checked against the property's kind and type.

#include "basis/Codec.h"
#include "basis/Names.h"

#include <QColor>
#include <QFont>
#include <QMargins>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QSizePolicy>

#include <climits>

namespace stream {

namespace {

bool fitsInt(qint64 number) { return number >= INT_MIN && number <= INT_MAX; }

// Whether an integer property of that type can hold the number unchanged.
bool fitsIntegerType(qint64 number, QMetaType type)
{
    // ConvertValue asks this before it converts, so 70000 for a Short or -1 for a UInt is refused
    // instead of being narrowed or wrapped. LongLong needs no case, because the number already is
    // a qint64.
    switch (type.id()) {
    case QMetaType::Int: return fitsInt(number);
    case QMetaType::UInt: return number >= 0 && number <= qint64(UINT_MAX);
    case QMetaType::Short: return number >= SHRT_MIN && number <= SHRT_MAX;
    case QMetaType::UShort: return number >= 0 && number <= USHRT_MAX;
    case QMetaType::Char:
    case QMetaType::SChar: return number >= SCHAR_MIN && number <= SCHAR_MAX;
    case QMetaType::UChar: return number >= 0 && number <= UCHAR_MAX;
    case QMetaType::Long: return number >= LONG_MIN && number <= LONG_MAX;
    case QMetaType::ULong:
    case QMetaType::ULongLong: return number >= 0;
    default: return true;
    }
}

// A colour is a 32-bit number, written signed or as its unsigned hexadecimal.
bool fitsColour(qint64 number) { return number >= INT_MIN && number <= qint64(UINT_MAX); }

// Integers that each fit an int (the coordinates of a rectangle, a list of widths).
std::optional<std::vector<qint64>> integers(const Value& value, std::size_t count)
{
    // A count of 0 means any length, including an empty list; otherwise the length must match
    // exactly, so callers may index the result up to count - 1 without a further check.
    if (value.type != Value::Type::List || (count && value.elements.size() != count))
        return std::nullopt;
    std::vector<qint64> numbers;
    for (const Value& element : value.elements) {
        // The range check lets callers cast the numbers to int without loss. One unsuitable
        // element rejects the whole list.
        if (element.type != Value::Type::Integer || !fitsInt(element.integer))
            return std::nullopt;
        numbers.push_back(element.integer);
    }
    return numbers;
}

// Integers are taken as well as floats, because a whole number is written without a decimal point:
// (0, 0.5) arrives as one Integer and one Float. Here count is always exact; 0 has no special
// meaning.
std::optional<std::vector<double>> reals(const Value& value, std::size_t count)
{
    if (value.type != Value::Type::List || value.elements.size() != count)
        return std::nullopt;
    std::vector<double> numbers;
    for (const Value& element : value.elements) {
        if (element.type == Value::Type::Integer)
            numbers.push_back(double(element.integer));
        else if (element.type == Value::Type::Float)
            numbers.push_back(element.number);
        else
            return std::nullopt;
    }
    return numbers;
}

// The exact key is tried first, which also lets Qt resolve a scoped name such as Qt::AlignLeft.
// The slower loop compares bare keys only and returns the first match.
std::optional<int> enumValue(const QMetaEnum& meta, const QString& key)
{
    bool ok = false;
    // The ok flag decides, not the returned number: keyToValue gives -1 for an unknown key, and -1
    // may also be the value of a real key.
    const int value = meta.keyToValue(key.toLatin1().constData(), &ok);
    if (ok)
        return value;
    // Keys compare without regard to case, as the layouts' own names do.
    for (int i = 0; i < meta.keyCount(); ++i) {
        if (SameName(key, QLatin1String(meta.key(i))))
            return meta.value(i);
    }
    return std::nullopt;
}

// Takes the words True and False in any case, or the integers 0 and 1. Any other number, such as 2
// or -1, is refused instead of counting as true.
std::optional<QVariant> boolValue(const Value& value)
{
    if (value.type == Value::Type::Ident) {
        if (SameName(value.text, QLatin1String("True")))
            return QVariant(true);
        if (SameName(value.text, QLatin1String("False")))
            return QVariant(false);
    }
    if (value.type == Value::Type::Integer && (value.integer == 0 || value.integer == 1))
        return QVariant(value.integer == 1);
    return std::nullopt;
}

// A variant property has no type to check against, so the form of the text decides the type of the
// result. Lists recurse, and one element that cannot be converted rejects the whole list.
std::optional<QVariant> variantValue(const Value& value)
{
    switch (value.type) {
    case Value::Type::Integer:
        // A number that fits becomes an int and a larger one stays a qint64: 7 gives an int,
        // 5000000000 a 64-bit value. Code that tests the type of the variant has to expect both.
        if (value.integer >= INT_MIN && value.integer <= INT_MAX)
            return QVariant(int(value.integer));
        return QVariant(value.integer);
    case Value::Type::Float: return QVariant(value.number);
    case Value::Type::String: return QVariant(value.text);
    case Value::Type::Ident:
        // True and False must be tried before the fallback, which would otherwise turn them into
        // the strings "True" and "False". Other names do end up as strings.
        if (auto b = boolValue(value))
            return b;
        return QVariant(value.text);
    case Value::Type::Binary: return QVariant(value.bytes);
    case Value::Type::List: {
        QVariantList list;
        for (const Value& element : value.elements) {
            auto v = variantValue(element);
            if (!v)
                return std::nullopt;
            list.append(*v);
        }
        return QVariant(list);
    }
    case Value::Type::Set:
    case Value::Type::Collection:
        break;
    }
    return std::nullopt;
}

// The shapes accepted here mirror those of formatOther, including the order of the numbers. A type
// with its own branch returns from it and does not fall through to the text conversion at the end.
std::optional<QVariant> otherValue(const Value& value, QMetaType type)
{
    switch (type.id()) {
    case QMetaType::QRect:
        // The order is x, y, width, height and not two corners: (10, 20, 100, 50) starts at 10, 20
        // and is 100 wide.
        if (auto n = integers(value, 4))
            return QVariant(QRect(int((*n)[0]), int((*n)[1]), int((*n)[2]), int((*n)[3])));
        return std::nullopt;
    case QMetaType::QSize:
        if (auto n = integers(value, 2))
            return QVariant(QSize(int((*n)[0]), int((*n)[1])));
        return std::nullopt;
    case QMetaType::QPoint:
        if (auto n = integers(value, 2))
            return QVariant(QPoint(int((*n)[0]), int((*n)[1])));
        return std::nullopt;
    case QMetaType::QRectF:
        if (auto n = reals(value, 4))
            return QVariant(QRectF((*n)[0], (*n)[1], (*n)[2], (*n)[3]));
        return std::nullopt;
    case QMetaType::QSizeF:
        if (auto n = reals(value, 2))
            return QVariant(QSizeF((*n)[0], (*n)[1]));
        return std::nullopt;
    case QMetaType::QPointF:
        if (auto n = reals(value, 2))
            return QVariant(QPointF((*n)[0], (*n)[1]));
        return std::nullopt;
    case QMetaType::QFont:
        if (value.type == Value::Type::String) {
            QFont font;
            if (font.fromString(value.text))
                return QVariant(font);
        }
        return std::nullopt;
    case QMetaType::QSizePolicy:
        // The form is (Preferred, Fixed, 0, 1): horizontal and vertical policy as names, then the
        // two stretch factors. The size is tested first because the following conditions index the
        // elements.
        if (value.type == Value::Type::List && value.elements.size() == 4
            && value.elements[0].type == Value::Type::Ident && value.elements[1].type == Value::Type::Ident
            && value.elements[2].type == Value::Type::Integer && value.elements[3].type == Value::Type::Integer
            && fitsInt(value.elements[2].integer) && fitsInt(value.elements[3].integer)) {
            const QMetaEnum policy = QMetaEnum::fromType<QSizePolicy::Policy>();
            const auto h = enumValue(policy, value.elements[0].text);
            const auto v = enumValue(policy, value.elements[1].text);
            if (!h || !v)
                return std::nullopt;
            QSizePolicy sizePolicy{QSizePolicy::Policy(*h), QSizePolicy::Policy(*v)};
            sizePolicy.setHorizontalStretch(int(value.elements[2].integer));
            sizePolicy.setVerticalStretch(int(value.elements[3].integer));
            return QVariant(sizePolicy);
        }
        return std::nullopt;
    case QMetaType::QByteArray:
        if (value.type == Value::Type::Binary)
            return QVariant(value.bytes);
        // A text is accepted besides binary data and is turned into bytes by StringToAnsi, so the
        // bytes are not UTF-8 or UTF-16.
        if (value.type == Value::Type::String)
            return QVariant(StringToAnsi(value.text));
        return std::nullopt;
    default:
        break;
    }
    // QMargins and QList<int> have no constant in QMetaType that a case label could use, so they
    // are compared as types after the switch.
    if (type == QMetaType::fromType<QMargins>()) {
        if (auto n = integers(value, 4))
            return QVariant::fromValue(QMargins(int((*n)[0]), int((*n)[1]), int((*n)[2]), int((*n)[3])));
        return std::nullopt;
    }
    if (type == QMetaType::fromType<QList<int>>()) {
        // The 0 leaves the length open, so () gives an empty list and (80, 120, 60) one of three
        // numbers.
        if (auto n = integers(value, 0)) {
            QList<int> list;
            for (qint64 number : *n)
                list.append(int(number));
            return QVariant::fromValue(list);
        }
        return std::nullopt;
    }
    // Dates, times, key sequences and the like travel as texts.
    if (value.type == Value::Type::String) {
        QVariant converted(value.text);
        // canConvert only tells that a conversion between the two types exists. Whether this
        // particular text can be read shows in the result of convert, so both are needed.
        if (QMetaType::canConvert(QMetaType::fromType<QString>(), type) && converted.convert(type))
            return converted;
    }
    return std::nullopt;
}

} // namespace

// The kind is the main switch; the type narrows it for booleans, integer ranges, colours and the
// Other group. The property is only asked for its description and is not changed.
std::optional<QVariant> ConvertValue(const Value& value, const Property& property)
{
    const QMetaType type = property.type();
    switch (property.kind()) {
    case PropertyKind::Enumeration: {
        // Booleans share this kind but are handled before the enumerator is used, since they are
        // read as True, False, 0 or 1 and not through enum keys.
        if (type.id() == QMetaType::Bool)
            return boolValue(value);
        const QMetaEnum meta = property.enumerator();
        if (value.type == Value::Type::Ident && meta.isValid()) {
            if (auto v = enumValue(meta, value.text))
                return QVariant(*v);
            return std::nullopt;
        }
        // An enumeration is named by its keys; a number says nothing about which one was meant.
        if (value.type == Value::Type::Integer && !meta.isValid() && fitsInt(value.integer))
            return QVariant(int(value.integer));
        return std::nullopt;
    }
    case PropertyKind::Set: {
        const QMetaEnum meta = property.enumerator();
        // A plain number is taken as the finished bit mask. formatFlags writes one when the keys
        // cannot express all the bits, so this branch is needed to read such a value back.
        if (value.type == Value::Type::Integer)
            return fitsInt(value.integer) ? std::optional<QVariant>(QVariant(int(value.integer))) : std::nullopt;
        if (value.type != Value::Type::Set || !meta.isValid())
            return std::nullopt;
        // The keys are combined with OR, so order and repetition do not matter: keys of value 1
        // and 4 give 5, and an empty set [] gives 0. One unknown key rejects the set.
        int bits = 0;
        for (const Value& element : value.elements) {
            const auto v = enumValue(meta, element.text);
            if (!v)
                return std::nullopt;
            bits |= *v;
        }
        return QVariant(bits);
    }
    case PropertyKind::Integer:
        if (value.type == Value::Type::Integer) {
            if (property.hasNamedValues()) {
                // The colour range is wider than an int: $FF000005 is 4278190085, above INT_MAX,
                // and stands for the same 32 bits as -16777211. Numbers beyond 32 bits are refused
                // before the property sees them.
                if (type.id() == QMetaType::QColor && !fitsColour(value.integer))
                    return std::nullopt;
                QVariant v = property.valueOfInteger(value.integer);
                return v.isValid() ? std::optional<QVariant>(v) : std::nullopt;
            }
            if (!fitsIntegerType(value.integer, type))
                return std::nullopt;
            // The number starts as a qint64 variant and is converted to the declared type, so the
            // caller receives a value of exactly that type.
            QVariant v(value.integer);
            return v.convert(type) ? std::optional<QVariant>(v) : std::nullopt;
        }
        if (value.type == Value::Type::Ident && property.hasNamedValues())
            return property.valueOfName(value.text);
        return std::nullopt;
    case PropertyKind::Char:
        // size() counts UTF-16 units, so a character outside the basic plane has size 2 and does
        // not fit a single QChar.
        if (value.type == Value::Type::String && value.text.size() == 1)
            return QVariant(value.text.at(0));
        if (value.type == Value::Type::Integer && value.integer >= 0 && value.integer <= 0xFFFF)
            return QVariant(QChar(char16_t(value.integer)));
        return std::nullopt;
    case PropertyKind::Float:
        if (value.type == Value::Type::Float)
            return QVariant(value.number);
        // A float property has to accept integers, because 5.0 is formatted as 5 and the lexer
        // reads that as an Integer.
        if (value.type == Value::Type::Integer)
            return QVariant(double(value.integer));
        return std::nullopt;
    case PropertyKind::Text:
        if (value.type == Value::Type::String)
            return QVariant(value.text);
        return std::nullopt;
    case PropertyKind::StringList: {
        // A single text without parentheses is not taken as a list of one line; the value must be
        // a List made up of strings alone. An empty list is valid.
        if (value.type != Value::Type::List)
            return std::nullopt;
        QStringList lines;
        for (const Value& element : value.elements) {
            if (element.type != Value::Type::String)
                return std::nullopt;
            lines.append(element.text);
        }
        return QVariant(lines);
    }
    case PropertyKind::Variant:
        return variantValue(value);
    case PropertyKind::Object:
    case PropertyKind::Event:
        if (value.type == Value::Type::Ident)
            return QVariant(value.text);
        return std::nullopt;
    case PropertyKind::Other:
        return otherValue(value, type);
    }
    return std::nullopt;
}

} // namespace stream
