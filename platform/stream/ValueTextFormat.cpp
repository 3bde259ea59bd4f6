/*
 * The text written here has to pass the lexer and parser and then ConvertValue, so quoting,
 * separators and number forms follow what those accept. FormatValue picks the form by the
 * property's kind; formatOther and formatVariant choose by type where the kind does not settle it.
 * Texts of whatever origin, fonts and dates included, go through FormatString, the one place that
 * quotes and escapes. A nullopt means that no text was produced, which differs from an empty
 * string, written as two quotes.
 */
#include "platform/stream/ValueText.h"

// Property values -> the notation's text.

#include "basis/Codec.h"
#include "basis/widgets/QtColor.h"

#include <QColor>
#include <QFont>
#include <QLocale>
#include <QMargins>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QSizePolicy>

namespace stream {

// Alternates between quoted runs and # codes, opening a quote only when one is needed. A tab
// between a and b gives 'a'#9'b', and it's gives 'it''s'. No blank may come between the pieces,
// because the lexer ends a string token there.
QString FormatString(const QString& text)
{
    QString out;
    bool quoted = false;
    auto closeQuote = [&] {
        if (quoted) {
            out += u'\'';
            quoted = false;
        }
    };
    // Working on whole code points keeps a surrogate pair together: U+1F600 becomes the single
    // code #128512, which the lexer turns back into the pair.
    const QList<uint> codes = text.toUcs4();
    for (uint code : codes) {
        // Control characters, including the range 0x80 to 0x9F, are written as codes, and so is a
        // character for which AnsiByteOf gives a negative result. The test against 0xFFFF must
        // come before the cast to char16_t, which would cut off higher bits.
        const bool printable = code >= 32 && code != 0x7F && !(code >= 0x80 && code <= 0x9F) && code <= 0xFFFF
                               && AnsiByteOf(QChar(char16_t(code))) >= 0;
        if (printable) {
            if (!quoted) {
                out += u'\'';
                quoted = true;
            }
            if (code == u'\'')
                out += u'\'';
            out += QChar(char16_t(code));
        } else {
            closeQuote();
            out += u'#' + QString::number(code);
        }
    }
    closeQuote();
    // Without this an empty text would leave nothing after the equals sign, and the parser would
    // report a missing value.
    if (out.isEmpty())
        out = QStringLiteral("''");
    return out;
}

namespace {

QString joinNumbers(std::initializer_list<qint64> numbers)
{
    QStringList parts;
    for (qint64 n : numbers)
        parts.append(QString::number(n));
    return u'(' + parts.join(QStringLiteral(", ")) + u')';
}

// The C locale keeps the decimal point whatever the user's language is. The shortest form has just
// enough digits to read back as the same double, so 0.1 stays 0.1.
QString formatReal(double value) { return QLocale::c().toString(value, 'g', QLocale::FloatingPointShortest); }

QString joinReals(std::initializer_list<double> numbers)
{
    QStringList parts;
    for (double n : numbers)
        parts.append(formatReal(n));
    return u'(' + parts.join(QStringLiteral(", ")) + u')';
}

// Turns a bit mask into key names in two passes and checks that they account for every bit. With
// keys of value 1, 2 and 3, the mask 3 lists the first two and the second pass does not run. With
// a key of value 12 and none for 4 or 8, only the second pass finds it.
QString formatFlags(const QMetaEnum& meta, int bits)
{
    QStringList names;
    int covered = 0;
    // Single-bit keys first, so a combined key does not hide which bits are set.
    for (int i = 0; i < meta.keyCount(); ++i) {
        const int v = meta.value(i);
        // v & (v - 1) is zero only when a single bit is set. The test of covered skips a second
        // key for the same bit, so aliases are not listed twice.
        if (v != 0 && (v & (v - 1)) == 0 && (bits & v) == v && !(covered & v)) {
            names.append(QString::fromLatin1(meta.key(i)));
            covered |= v;
        }
    }
    for (int i = 0; i < meta.keyCount() && covered != bits; ++i) {
        const int v = meta.value(i);
        if (v != 0 && (bits & v) == v && (covered & v) != v) {
            names.append(QString::fromLatin1(meta.key(i)));
            covered |= v;
        }
    }
    // Bits without a key would be lost in a list of names, so the whole mask is written as a
    // number. A mask of 0 passes this test and gives [].
    if (covered != bits)
        return QString::number(bits);
    return u'[' + names.join(QStringLiteral(", ")) + u']';
}

std::optional<QString> formatVariant(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
        return QString::number(value.toLongLong());
    case QMetaType::Double: case QMetaType::Float: return formatReal(value.toDouble());
    case QMetaType::QString: return FormatString(value.toString());
    // Bytes become two hexadecimal digits each, so the count is even, as the lexer demands: the
    // bytes 1 and 255 give {01FF}.
    case QMetaType::QByteArray: return u'{' + QString::fromLatin1(value.toByteArray().toHex().toUpper()) + u'}';
    default: break;
    }
    return std::nullopt;
}

// Writes width and height for rectangles, not the far corner, to match the constructors in
// otherValue.
std::optional<QString> formatOther(const QVariant& value, QMetaType type)
{
    switch (type.id()) {
    case QMetaType::QRect: {
        const QRect r = value.toRect();
        return joinNumbers({r.x(), r.y(), r.width(), r.height()});
    }
    case QMetaType::QSize: {
        const QSize s = value.toSize();
        return joinNumbers({s.width(), s.height()});
    }
    case QMetaType::QPoint: {
        const QPoint p = value.toPoint();
        return joinNumbers({p.x(), p.y()});
    }
    case QMetaType::QRectF: {
        const QRectF r = value.toRectF();
        return joinReals({r.x(), r.y(), r.width(), r.height()});
    }
    case QMetaType::QSizeF: {
        const QSizeF s = value.toSizeF();
        return joinReals({s.width(), s.height()});
    }
    case QMetaType::QPointF: {
        const QPointF p = value.toPointF();
        return joinReals({p.x(), p.y()});
    }
    case QMetaType::QFont: return FormatString(value.value<QFont>().toString());
    case QMetaType::QSizePolicy: {
        const QSizePolicy policy = value.value<QSizePolicy>();
        const QMetaEnum meta = QMetaEnum::fromType<QSizePolicy::Policy>();
        // The names stand unquoted, since otherValue expects identifiers in the first two places.
        return QStringLiteral("(%1, %2, %3, %4)")
            .arg(QLatin1String(meta.valueToKey(policy.horizontalPolicy())),
                 QLatin1String(meta.valueToKey(policy.verticalPolicy())))
            .arg(policy.horizontalStretch())
            .arg(policy.verticalStretch());
    }
    case QMetaType::QByteArray: return formatVariant(value);
    default: break;
    }
    if (type == QMetaType::fromType<QMargins>()) {
        const QMargins m = value.value<QMargins>();
        return joinNumbers({m.left(), m.top(), m.right(), m.bottom()});
    }
    if (type == QMetaType::fromType<QList<int>>()) {
        QStringList parts;
        for (int n : value.value<QList<int>>())
            parts.append(QString::number(n));
        return u'(' + parts.join(QStringLiteral(", ")) + u')';
    }
    // Only types that come back from their text unchanged.
    if (QMetaType::canConvert(type, QMetaType::fromType<QString>())
        && QMetaType::canConvert(QMetaType::fromType<QString>(), type)) {
        const QString text = value.toString();
        QVariant back(text);
        // Having conversions both ways does not mean that nothing gets lost, so the text is read
        // back and compared. If the result differs, nullopt is returned instead of an altered
        // value.
        if (back.convert(type) && back == value)
            return FormatString(text);
    }
    return std::nullopt;
}

} // namespace

// The value is expected to be of the property's type already; the conversions used here, such as
// toInt, report no failure.
std::optional<QString> FormatValue(const Property& property, const QVariant& value)
{
    const QMetaType type = property.type();
    switch (property.kind()) {
    case PropertyKind::Enumeration: {
        if (type.id() == QMetaType::Bool)
            return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        const QMetaEnum meta = property.enumerator();
        const char* key = meta.isValid() ? meta.valueToKey(value.toInt()) : nullptr;
        return key ? QString::fromLatin1(key) : QString::number(value.toInt());
    }
    case PropertyKind::Set: {
        const QMetaEnum meta = property.enumerator();
        if (!meta.isValid())
            return QString::number(value.toInt());
        // The result is either a bracketed set or a plain number, and ConvertValue reads both for
        // this kind.
        return formatFlags(meta, value.toInt());
    }
    case PropertyKind::Integer:
        if (property.hasNamedValues()) {
            // A name takes precedence over the number. An unnamed colour still has a numeric form,
            // while another type with named values but no name for this one gives nullopt.
            const QString name = property.nameOfValue(value);
            if (!name.isEmpty())
                return name;
            if (type.id() == QMetaType::QColor)
                return QString::number(FromQColor(value.value<QColor>()));
            return std::nullopt;
        }
        return QString::number(value.toLongLong());
    case PropertyKind::Char:
        return FormatString(QString(value.toChar()));
    case PropertyKind::Float:
        return formatReal(value.toDouble());
    case PropertyKind::Text:
        return FormatString(value.toString());
    case PropertyKind::StringList: {
        const QStringList lines = value.toStringList();
        if (lines.isEmpty())
            return QStringLiteral("()");
        QStringList parts;
        for (const QString& line : lines)
            parts.append(FormatString(line));
        // The blank between the lines is essential: 'a''b' would be read as one text with a quote
        // in it, while 'a' 'b' is two. The parser needs no comma in a list.
        return u'(' + parts.join(u' ') + u')';
    }
    case PropertyKind::Variant:
        return formatVariant(value);
    case PropertyKind::Object:
    case PropertyKind::Event:
        return std::nullopt;
    case PropertyKind::Other:
        return formatOther(value, type);
    }
    return std::nullopt;
}

} // namespace stream
