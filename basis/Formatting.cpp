// The platform's formatting routines: Format specifiers, general and pictured
// numbers, the text of a variant, and the one-letter value formats of edit fields.

#include "basis/TextHelpers.h"
#include "basis/TextIds.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cmath>
#include <cstdlib>

// ---------------------------------------------------------------- general numbers

namespace {

// Replaces every point, so it may only be given bare number text, never text that mixes numbers
// with words.
QString withLocaleSeparator(QString text)
{
    const QChar sep = DecimalSeparator();
    if (sep != QLatin1Char('.'))
        text.replace(QLatin1Char('.'), sep);
    return text;
}

// "1e+20" -> "1E20", "1e-05" -> "1E-5", as the platform writes exponents.
QString platformExponent(QString text)
{
    const qsizetype e = text.indexOf(QLatin1Char('e'));
    if (e < 0)
        return text;
    QString mantissa = text.left(e);
    QString exponent = text.mid(e + 1);
    QString sign;
    if (exponent.startsWith(QLatin1Char('+')) || exponent.startsWith(QLatin1Char('-'))) {
        if (exponent[0] == QLatin1Char('-'))
            sign = QStringLiteral("-");
        exponent.remove(0, 1);
    }
    // Stops at one digit, so an exponent of 00 becomes 0 and not an empty text.
    while (exponent.size() > 1 && exponent[0] == QLatin1Char('0'))
        exponent.remove(0, 1);
    return mantissa + QLatin1Char('E') + sign + exponent;
}

} // namespace

// Gives up to 15 significant digits, which hides binary remainders: 0.1 + 0.2 reads 0.3.
QString FloatToStr(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // Negative zero also compares equal to 0, so it never comes out as "-0".
    if (value == 0)
        return QStringLiteral("0");
    return withLocaleSeparator(platformExponent(QString::number(value, 'g', 15)));
}

// A list gives the text of its first item, found by a call to itself, so nested lists are followed
// down their first items. An invalid or null variant and an empty list all give the empty text.
QString VarToStr(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return FloatToStr(value.toDouble());
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDateTime:
        return DateTimeToStr(FromQDateTime(value.toDateTime()));
    case QMetaType::QDate:
        return DateToStr(FromQDate(value.toDate()));
    case QMetaType::QTime:
        return TimeToStr(FromQTime(value.toTime()));
    case QMetaType::QVariantList: {
        const QVariantList items = value.toList();
        return items.isEmpty() ? QString() : VarToStr(items.first());
    }
    default:
        return value.toString();
    }
}

// ---------------------------------------------------------------- Format specifiers

namespace {

// One parsed specifier. -1 means that no width or precision was written, which differs from the
// precision 0 of "%.0f".
struct Spec {
    bool leftAlign = false;
    int width = -1;
    int precision = -1;
    QChar type;
};

// Walks the text once from left to right. The text and the arguments are held by reference, so an
// object must not outlive the call that made it.
class Formatter {
public:
    // argsHigh is the highest usable index, not a count: with three arguments and argsHigh 1, two
    // are used. Taking the smaller bound keeps a too high argsHigh from reading past the list.
    Formatter(const QString& text, const QVariantList& args, int argsHigh)
        : text_(text), args_(args), argCount_(int(std::min<qsizetype>(args.size(), qsizetype(argsHigh) + 1)))
    {
    }

    QString run()
    {
        while (pos_ < text_.size()) {
            const QChar ch = text_[pos_];
            if (ch != QLatin1Char('%')) {
                out_ += ch;
                ++pos_;
                continue;
            }
            if (pos_ + 1 < text_.size() && text_[pos_ + 1] == QLatin1Char('%')) {
                out_ += QLatin1Char('%');
                pos_ += 2;
                continue;
            }
            // Moves pos_ past at least the percent sign, matched or not, so the loop ends.
            specifier();
        }
        return out_;
    }

private:
    // A number, or "*" taken from the next argument; -1 when there is neither.
    bool readCount(int& count)
    {
        // False is returned only for a star with no argument left. Where no count is written the
        // caller's variable stays untouched, so callers preset it with the meaning of a missing
        // count.
        if (pos_ < text_.size() && text_[pos_] == QLatin1Char('*')) {
            ++pos_;
            if (next_ >= argCount_)
                return false;
            count = args_[next_++].toInt();
            return true;
        }
        if (pos_ >= text_.size() || !text_[pos_].isDigit())
            return true;
        count = 0;
        // The limit is tested before each digit, so the count cannot pass 999999 and int does not
        // overflow. A digit left over is then read as the type letter, which render refuses, and
        // the specifier stays as text.
        while (pos_ < text_.size() && text_[pos_].isDigit() && count < 100000)
            count = count * 10 + text_[pos_++].digitValue();
        return true;
    }

    // On any mismatch the specifier stays in the text as written, so nothing is lost.
    void specifier()
    {
        const qsizetype start = pos_++;
        Spec spec;
        int index = -1;
        bool ok = readCount(index);
        // The first number is ambiguous until the next character is seen: in "%1:5d" the 1 is an
        // argument index, in "%5d" the 5 is the width. An index also moves the place where later
        // specifiers go on, so after "%1:s" a plain "%s" takes argument 2.
        if (ok && index >= 0 && pos_ < text_.size() && text_[pos_] == QLatin1Char(':')) {
            next_ = index;
            ++pos_;
        } else if (ok && index >= 0) {
            spec.width = index; // it was the width after all
        }
        if (ok && spec.width < 0) {
            if (pos_ < text_.size() && text_[pos_] == QLatin1Char('-')) {
                spec.leftAlign = true;
                ++pos_;
            }
            ok = readCount(spec.width);
        }
        if (ok && pos_ < text_.size() && text_[pos_] == QLatin1Char('.')) {
            ++pos_;
            // A point with no digits after it means precision 0, because readCount then leaves
            // this preset alone.
            spec.precision = 0;
            ok = readCount(spec.precision);
        }
        if (ok && pos_ < text_.size()) {
            spec.type = text_[pos_++].toLower();
            QString piece;
            // The value counts as used only once it renders. With "abc" as the first argument "%d
            // %s" gives "%d abc": the number fails, its specifier stays, and the next one takes
            // the same argument.
            if (next_ < argCount_ && render(spec, args_[next_], piece)) {
                ++next_;
                out_ += pad(piece, spec);
                return;
            }
        }
        out_ += text_.mid(start, pos_ - start);
    }

    static QString pad(const QString& piece, const Spec& spec)
    {
        // The width is a minimum, so longer text is never cut. The -1 of a missing width ends here
        // too.
        if (spec.width <= piece.size())
            return piece;
        const QString fill(spec.width - piece.size(), QLatin1Char(' '));
        return spec.leftAlign ? piece + fill : fill + piece;
    }

    static QString minDigits(QString digits, int precision)
    {
        // The sign is set aside so that it does not count as a digit: -5 with precision 3 becomes
        // "-005".
        const bool negative = digits.startsWith(QLatin1Char('-'));
        if (negative)
            digits.remove(0, 1);
        if (precision > digits.size())
            digits.prepend(QString(precision - digits.size(), QLatin1Char('0')));
        return negative ? QLatin1Char('-') + digits : digits;
    }

    static bool render(const Spec& spec, const QVariant& arg, QString& piece)
    {
        const char type = char(spec.type.unicode());
        bool ok = true;
        switch (type) {
        case 'd':
        case 'u': {
            const qlonglong value = arg.toLongLong(&ok);
            if (!ok)
                return false;
            // For u only the low 32 bits are kept, so -1 prints as 4294967295; d prints the full
            // 64-bit value.
            piece = minDigits(QString::number(type == 'u' ? qlonglong(quint32(value)) : value), spec.precision);
            return true;
        }
        case 'x':
        case 'p': {
            const qulonglong value = arg.toULongLong(&ok);
            if (!ok)
                return false;
            // p pads to eight digits whatever the precision, so 255 gives 000000FF; x gives FF
            // unless a precision asks for more.
            piece = minDigits(QString::number(value, 16).toUpper(), type == 'p' ? 8 : spec.precision);
            return true;
        }
        case 'f':
        case 'n':
        case 'm':
        case 'e':
        case 'g': {
            const double value = arg.toDouble(&ok);
            if (!ok)
                return false;
            piece = renderFloat(type, value, spec.precision);
            return true;
        }
        case 's': {
            piece = VarToStr(arg);
            if (spec.precision >= 0 && spec.precision < piece.size())
                piece.truncate(spec.precision);
            return true;
        }
        default:
            return false;
        }
    }

    static QString renderFloat(char type, double value, int precision)
    {
        switch (type) {
        case 'e':
            // The precision counts significant digits, while QString::number wants the digits
            // after the point, hence the minus 1: 1234.5 with precision 3 gives 1.23E+03. The
            // exponent does not pass through platformExponent and keeps its plus sign and leading
            // zero.
            return withLocaleSeparator(QString::number(value, 'E', std::clamp(precision < 0 ? 15 : precision, 1, 18) - 1));
        case 'g':
            // Precision 0 means the same as none here, unlike in the fixed format below.
            return withLocaleSeparator(platformExponent(QString::number(value, 'g', precision <= 0 ? 15 : std::min(precision, 18))));
        case 'n':
        case 'm':
            // Both letters share the grouped picture, and m adds no currency sign.
            return FormatFloat(QStringLiteral("#,##0") + decimals(precision), value);
        default:
            return withLocaleSeparator(QString::number(value, 'f', precision < 0 ? 2 : std::min(precision, 18)));
        }
    }

    static QString decimals(int precision)
    {
        const int count = precision < 0 ? 2 : std::min(precision, 18);
        return count == 0 ? QString() : QLatin1Char('.') + QString(count, QLatin1Char('0'));
    }

    const QString& text_;
    const QVariantList& args_;
    int argCount_;
    qsizetype pos_ = 0;
    // Shared by values, stars and index prefixes: "%*d" takes two arguments in turn, the width
    // first.
    int next_ = 0;
    QString out_;
};

} // namespace

QString FormatText(const QString& text, const QVariantList& args, int argsHigh)
{
    // The text is not scanned at all here, so "%%" stays two signs, while a call with arguments
    // turns it into one.
    if (argsHigh < 0)
        return text;
    return Formatter(text, args, argsHigh).run();
}

QString TextByIdFmt(const QString& defaultText, const QString& id, const QVariantList& args, int argsHigh)
{
    return FormatText(TextById(defaultText, id), args, argsHigh);
}

// ---------------------------------------------------------------- number pictures

namespace {

QStringList pictureSections(const QString& picture)
{
    // Starting with one section means the result is never empty, and FormatFloat relies on that.
    // Quotes stay in the sections because NumberPicture reads them again; a semicolon inside them
    // does not split, so 0.00;'a;b' has two sections.
    QStringList sections{QString()};
    QChar quote;
    for (const QChar ch : picture) {
        if (!quote.isNull()) {
            if (ch == quote)
                quote = QChar();
        } else if (ch == QLatin1Char('"') || ch == QLatin1Char('\'')) {
            quote = ch;
        } else if (ch == QLatin1Char(';')) {
            sections.append(QString());
            continue;
        }
        sections.last() += ch;
    }
    return sections;
}

// One section of a number picture, rendered for a value that is not negative.
class NumberPicture {
public:
    // Keeps a reference to the section, so the string must outlive the object. The picture is
    // analysed once here, and rendering only reads the counts.
    explicit NumberPicture(const QString& section) : section_(section) { analyse(); }

    QString render(double value, bool& anyDigit) const
    {
        QString intDigits, fracDigits, exponent;
        digitsOf(value, intDigits, fracDigits, exponent);
        anyDigit = false;
        // Looks at the digits after rounding, not at the value: 0.004 in the picture 0.00 leaves
        // only zeros and counts as zero for FormatFloat.
        for (const QChar ch : intDigits + fracDigits)
            anyDigit = anyDigit || ch != QLatin1Char('0');
        return assemble(intDigits, fracDigits, exponent);
    }

private:
    // Counts the places outside quotes; digitsOf rounds and pads by these counts, and assemble
    // matches digits to places with them. #,##0.0# has four integer places, one of them required,
    // and two fraction places, one of them required.
    void analyse()
    {
        QChar quote;
        bool inFraction = false;
        for (qsizetype i = 0; i < section_.size(); ++i) {
            const QChar ch = section_[i];
            if (!quote.isNull()) {
                if (ch == quote)
                    quote = QChar();
                continue;
            }
            if (ch == QLatin1Char('"') || ch == QLatin1Char('\'')) {
                quote = ch;
            } else if (scientific_ < 0 && (ch == QLatin1Char('E') || ch == QLatin1Char('e')) && i + 1 < section_.size()
                       && (section_[i + 1] == QLatin1Char('+') || section_[i + 1] == QLatin1Char('-'))) {
                // An E is an exponent only with a sign right after it; otherwise it is copied as
                // plain text.
                scientific_ = int(i);
                expSignAlways_ = section_[i + 1] == QLatin1Char('+');
                qsizetype j = i + 2;
                while (j < section_.size() && section_[j] == QLatin1Char('0')) {
                    ++expDigits_;
                    ++j;
                }
                expEnd_ = int(j);
                i = j - 1;
            } else if (ch == QLatin1Char('.') && !inFraction) {
                inFraction = true;
            } else if (ch == QLatin1Char(',') && !inFraction) {
                thousands_ = true;
            } else if (ch == QLatin1Char('0') || ch == QLatin1Char('#')) {
                if (inFraction) {
                    ++fracPlaces_;
                    // The last 0 sets the minimum, so a # before it is required as well: .#0 shows
                    // two decimals even for whole numbers.
                    if (ch == QLatin1Char('0'))
                        fracMin_ = fracPlaces_;
                } else {
                    ++intPlaces_;
                    if (ch == QLatin1Char('0') && requiredFrom_ < 0)
                        requiredFrom_ = intPlaces_ - 1;
                }
            }
        }
        // From the first 0 on every integer place is required, even one written as #: 0## shows 5
        // as 005.
        intRequired_ = requiredFrom_ < 0 ? 0 : intPlaces_ - requiredFrom_;
    }

    void digitsOf(double value, QString& intDigits, QString& fracDigits, QString& exponent) const
    {
        int exp = 0;
        if (scientific_ >= 0 && value != 0) {
            const int lead = std::max(intPlaces_, 1);
            // Leaves as many digits before the point as the picture has integer places: 12345
            // becomes 1.2345 with exponent 4 for 0.00E+00, but 12.345 with exponent 3 for 00.0E+0.
            // Zero is kept out because its logarithm is not finite.
            exp = int(std::floor(std::log10(value))) - (lead - 1);
            value /= std::pow(10.0, exp);
            // Rounding may carry into one more leading digit.
            if (std::round(value * std::pow(10.0, fracPlaces_)) >= std::pow(10.0, lead + fracPlaces_)) {
                // In 0.00E+00 the value 9.996 would round to 10.00, so it becomes 0.9996 with the
                // exponent one higher and prints as 1.00E+01.
                value /= 10;
                ++exp;
            }
        }
        QString fixed = QString::number(value, 'f', std::min(fracPlaces_, 18));
        const qsizetype dot = fixed.indexOf(QLatin1Char('.'));
        intDigits = dot < 0 ? fixed : fixed.left(dot);
        fracDigits = dot < 0 ? QString() : fixed.mid(dot + 1);
        // Drops the zeros that only a # asked for: 1.5 in 0.0## is first 1.500 and keeps one
        // decimal.
        while (fracDigits.size() > fracMin_ && fracDigits.endsWith(QLatin1Char('0')))
            fracDigits.chop(1);
        // A lone zero is removed and comes back only through the padding below, so 0.5 has no
        // integer digit in #.00 but a 0 in 0.00.
        if (intDigits == QLatin1String("0"))
            intDigits.clear();
        if (intDigits.size() < intRequired_)
            intDigits.prepend(QString(intRequired_ - intDigits.size(), QLatin1Char('0')));
        if (scientific_ >= 0) {
            QString digits = QString::number(std::abs(exp));
            if (digits.size() < expDigits_)
                digits.prepend(QString(expDigits_ - digits.size(), QLatin1Char('0')));
            // A negative exponent shows its minus under E- and E+ alike; the plus needs E+.
            const QString sign = exp < 0 ? QStringLiteral("-") : (expSignAlways_ ? QStringLiteral("+") : QString());
            exponent = section_[scientific_] + sign + digits;
        }
    }

    QString assemble(const QString& intDigits, const QString& fracDigits, const QString& exponent) const
    {
        QString out;
        QChar quote;
        bool inFraction = false;
        int intPlace = 0, fracPlace = 0;
        // For 1234567 in #,##0 this is 3: the first place prints digits 0 to 3 and the other three
        // places one digit each. For 5 it is -3, and only the last place prints.
        const int extra = int(intDigits.size()) - intPlaces_; // digits without a place of their own
        for (qsizetype i = 0; i < section_.size(); ++i) {
            const QChar ch = section_[i];
            if (!quote.isNull()) {
                if (ch == quote)
                    quote = QChar();
                else
                    out += ch;
                continue;
            }
            if (scientific_ >= 0 && i == scientific_) {
                out += exponent;
                // Jumps over the exponent's sign and zeros, which would otherwise be taken for
                // digit places; the loop adds the last step.
                i = expEnd_ - 1;
                continue;
            }
            if (ch == QLatin1Char('"') || ch == QLatin1Char('\'')) {
                quote = ch;
            } else if (ch == QLatin1Char('.') && !inFraction) {
                inFraction = true;
                // Without integer places the integer digits still come before the point.
                if (intPlaces_ == 0)
                    out += intDigits;
                // When no fraction digits are left the point goes too, so 3 in 0.## gives 3.
                if (!fracDigits.isEmpty())
                    out += DecimalSeparator();
            } else if (ch == QLatin1Char(',') && !inFraction) {
                // Thousands separators are placed by the digits themselves.
            } else if (ch == QLatin1Char('0') || ch == QLatin1Char('#')) {
                if (inFraction) {
                    if (fracPlace < fracDigits.size())
                        out += fracDigits[fracPlace];
                    ++fracPlace;
                } else {
                    const int from = intPlace == 0 ? 0 : intPlace + extra;
                    const int to = intPlace + extra; // inclusive
                    for (int d = std::max(from, 0); d <= to; ++d)
                        appendIntDigit(out, intDigits, d);
                    ++intPlace;
                }
            } else {
                out += ch;
            }
        }
        return out;
    }

    void appendIntDigit(QString& out, const QString& intDigits, int d) const
    {
        if (d < 0 || d >= intDigits.size())
            return;
        out += intDigits[d];
        // Grouping counts the digits to the right, not the places of the picture: 1234567 gets a
        // separator after the 1, with six left, and after the 4, with three left.
        const int remaining = int(intDigits.size()) - 1 - d;
        if (thousands_ && remaining > 0 && remaining % 3 == 0)
            out += ThousandSeparator();
    }

    const QString& section_;
    int intPlaces_ = 0;
    int requiredFrom_ = -1;
    int intRequired_ = 0;
    int fracPlaces_ = 0;
    int fracMin_ = 0;
    bool thousands_ = false;
    int scientific_ = -1;
    int expEnd_ = -1;
    int expDigits_ = 0;
    bool expSignAlways_ = false;
};

} // namespace

QString FormatFloat(const QString& picture, double value)
{
    // Infinities and NaN have no digits to place, so they take the names FloatToStr gives them.
    if (picture.isEmpty() || !std::isfinite(value))
        return FloatToStr(value);
    const QStringList sections = pictureSections(picture);
    const bool negative = value < 0;
    const double magnitude = std::fabs(value);
    QString section = sections[0];
    bool ownNegative = false;
    // A negative section brings its own sign: -5 gives (5.00) with 0.00;(0.00), but -5.00 with
    // 0.00 alone. An empty negative section counts as absent.
    if (negative && sections.size() > 1 && !sections[1].isEmpty()) {
        section = sections[1];
        ownNegative = true;
    }
    bool anyDigit = false;
    QString out = NumberPicture(section).render(magnitude, anyDigit);
    // A value that rounds to zero takes the zero section and never shows a minus.
    if (!anyDigit && sections.size() > 2 && !sections[2].isEmpty()) {
        bool ignored = false;
        return NumberPicture(sections[2]).render(0, ignored);
    }
    // The sign is decided after rounding, so -0.001 in 0.00 gives 0.00.
    if (negative && !ownNegative && anyDigit)
        out.prepend(QLatin1Char('-'));
    return out;
}

// ---------------------------------------------------------------- variants

QVariant VarItem(const QVariant& v, int index)
{
    // A value that is not a list stands for itself at every index.
    if (v.metaType().id() != QMetaType::QVariantList && v.metaType().id() != QMetaType::QStringList)
        return v;
    const QVariantList items = v.toList();
    if (index < 0 || index >= items.size())
        return QString();
    const QVariant& item = items[index];
    return (!item.isValid() || item.isNull()) ? QVariant(QString()) : item;
}

QVariant VarItemByName(const QVariant& v, const QString& name, const QString& names)
{
    const bool namesGiven = !names.isEmpty();
    QStringList list;
    SplitFields((namesGiven ? names : VarToStr(VarItem(v, 0))).toUpper(), list, QLatin1Char(';'), true);
    // Both sides are in upper case, so the case of a name does not matter; of two equal names the
    // first wins.
    const qsizetype k = list.indexOf(name.toUpper());
    if (k < 0)
        return QString();
    // Without given names item 0 holds them and the values start at item 1, hence the shift. In
    // the list "ID;NAME", 7, "x" the name NAME is found at 1 and reads item 2, "x".
    return VarItem(v, int(namesGiven ? k : k + 1));
}

// ---------------------------------------------------------------- value formats

namespace {

bool isDateTimeValue(const QVariant& value)
{
    const int id = value.metaType().id();
    return id == QMetaType::QDateTime || id == QMetaType::QDate || id == QMetaType::QTime;
}

TDateTime dateTimeOf(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::QDateTime:
        return FromQDateTime(value.toDateTime());
    case QMetaType::QDate:
        return FromQDate(value.toDate());
    // Anything else is read as a time, so callers check isDateTimeValue first.
    default:
        return FromQTime(value.toTime());
    }
}

QString baseText(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    if (isDateTimeValue(value)) {
        const TDateTime dt = dateTimeOf(value);
        // The whole part counts days and the fraction is the time of day, so 0.5 has no date and
        // shows as a time. Once there is a day, the time is left out of the base text.
        if (std::trunc(dt) == 0 && dt != 0)
            return TimeToStr(dt);
        return FormatDateTime(QStringLiteral("DD/MM/YYYY"), dt);
    }
    return VarToStr(value);
}

QString dateByWidth(TDateTime dt, int width)
{
    // The width is the length of the text produced and alone picks the picture: 7 gives MM/YYYY. A
    // width not listed gives the empty text, not a shortened date.
    switch (width) {
    case 4: return FormatDateTime(QStringLiteral("YYYY"), dt);
    case 5: return FormatDateTime(QStringLiteral("MM/YY"), dt);
    case 7: return FormatDateTime(QStringLiteral("MM/YYYY"), dt);
    case 8: return FormatDateTime(QStringLiteral("DD/MM/YY"), dt);
    case 10: return FormatDateTime(QStringLiteral("DD/MM/YYYY"), dt);
    case 16: return FormatDateTime(QStringLiteral("DD/MM/YYYY HH:MM"), dt);
    case 19: return FormatDateTime(QStringLiteral("DD/MM/YYYY HH:MM:SS"), dt);
    default: return {};
    }
}

QString formatDate(const QVariant& value, const QString& base, int width)
{
    TDateTime dt = 0;
    // Reads the value itself, because the base text has already lost the time that widths 16 and
    // 19 show. Other types are parsed from their text, and 0 stands for no date.
    if (isDateTimeValue(value))
        dt = dateTimeOf(value);
    if (dt == 0)
        dt = TextToDateTime(base);
    return dt == 0 ? QString() : dateByWidth(dt, width);
}

QString formatNumber(QChar letter, const QString& rest, const QString& base, int width, bool forDisplay)
{
    const qsizetype dot = rest.indexOf(QLatin1Char('.'));
    const bool hasDecimals = dot >= 0;
    const int decimals = hasDecimals ? std::clamp(TextToInt(rest.mid(dot + 1, 2)), 0, 99) : 0;
    const bool zeroPad = rest.startsWith(QLatin1Char('0'));
    const double x = TextToFloat(base);
    // Only the capital N treats zero apart: on display it is blank, or a full width of zeros when
    // the code's number starts with 0. The small n formats zero like other numbers.
    if (x == 0 && letter == QLatin1Char('N')) {
        if (!forDisplay)
            return QStringLiteral("0");
        return zeroPad ? RepeatChar(QLatin1Char('0'), width) : QString();
    }
    QString result = hasDecimals ? withLocaleSeparator(QString::number(x, 'f', decimals)) : FloatToStr(x);
    if (result.size() < width) {
        // Only a leading 0 in the code pads: 7 becomes 00007 with N05 and stays 7 with N5.
        if (zeroPad)
            result.prepend(QString(width - result.size(), QLatin1Char('0')));
    } else {
        result.truncate(std::max(width, 0));
    }
    return result;
}

// A width of 0 or less means no limit, not an empty text.
QString firstChars(const QString& text, int width) { return width > 0 ? text.left(width) : text; }

// Character by character, so that "ß" stays one character as in the 8-bit texts.
QString upperChars(QString text)
{
    for (QChar& ch : text)
        ch = ch.toUpper();
    return text;
}

QString lowerChars(QString text)
{
    for (QChar& ch : text)
        ch = ch.toLower();
    return text;
}

} // namespace

// The first letter picks the format and the rest is its width or picture. C, L and U cut the base
// text, while N and R read it back as a number. C and R have no small form, and an unknown letter
// gives the base text.
QString FormatByCode(const QString& code, const QVariant& value, bool forDisplay)
{
    const QString base = baseText(value);
    if (code.isEmpty())
        return base;
    const QChar letter = code[0];
    const QString rest = code.mid(1);
    const int width = TextToInt(rest);
    switch (letter.unicode()) {
    case 'C':
        return firstChars(base, width);
    case 'D':
    case 'd':
        return formatDate(value, base, width);
    case 'L':
    case 'l':
        return lowerChars(firstChars(base, width));
    case 'U':
    case 'u':
        return upperChars(firstChars(base, width));
    case 'N':
    case 'n':
        return formatNumber(letter, rest, base, width, forDisplay);
    case 'R':
        // The rest of the code is a picture here, so R0.00 shows 3 as 3.00. Outside display the
        // base text goes back unrounded.
        return forDisplay ? FormatFloat(rest, TextToFloat(base)) : base;
    default:
        return base;
    }
}
