#include "basis/TextHelpers.h"
#include "basis/Names.h"

#include <QFileInfo>
#include <QLocale>

#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>

// ---------------------------------------------------------------- name=value texts

void VisitParamLines(const QString& text, const std::function<bool(QStringView name, QStringView value)>& visit)
{
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && text[end] != QLatin1Char('\r') && text[end] != QLatin1Char('\n'))
            ++end;
        const QStringView line = QStringView(text).mid(start, end - start);
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0 && !visit(line.left(eq), line.mid(eq + 1)))
            return;
        if (end >= text.size())
            break;
        // CR LF is one line break; a lone CR or LF is one too.
        start = end + ((text[end] == QLatin1Char('\r') && end + 1 < text.size() && text[end + 1] == QLatin1Char('\n')) ? 2 : 1);
    }
}

QString GetParamValue(const QString& text, const QString& name)
{
    QString found;
    VisitParamLines(text, [&](QStringView key, QStringView value) {
        if (!SameName(key, name))
            return true;
        found = value.toString();
        return false;
    });
    return found;
}

QString TextBefore(const QString& text, QChar ch)
{
    // Without ch the whole text counts as the part before it, and TextAfter then returns nothing;
    // "a=b=c" splits at the first "=" into "a" and "b=c".
    const qsizetype at = text.indexOf(ch);
    return at < 0 ? text : text.left(at);
}

QString TextAfter(const QString& text, QChar ch)
{
    const qsizetype at = text.indexOf(ch);
    return at < 0 ? QString() : text.mid(at + 1);
}

// ---------------------------------------------------------------- numbers

namespace {

// Only "0" to "9" pass, because the scanners subtract '0' from the code; digits of other scripts
// would give wrong values.
bool isAsciiDigit(QChar ch) { return ch >= QLatin1Char('0') && ch <= QLatin1Char('9'); }

int hexValue(QChar ch)
{
    const char16_t c = ch.unicode();
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads an integer literal the way the platform's Val does. Returns the position
// of the first character that cannot be taken (text.size() when there is none
// to blame but the literal is incomplete), or -1 when the whole text is a literal.
qsizetype scanInt(QStringView text, int& value)
{
    qsizetype pos = 0;
    while (pos < text.size() && text[pos] == QLatin1Char(' '))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == QLatin1Char('+') || text[pos] == QLatin1Char('-'))) {
        negative = text[pos] == QLatin1Char('-');
        ++pos;
    }
    bool hex = false;
    // The sign comes before the hex prefix, so "-$10" is -16; a bare "x10" is read as 16 too.
    if (pos < text.size() && (text[pos] == QLatin1Char('$') || text[pos] == QLatin1Char('x') || text[pos] == QLatin1Char('X'))) {
        hex = true;
        ++pos;
    } else if (pos + 1 < text.size() && text[pos] == QLatin1Char('0')
               && (text[pos + 1] == QLatin1Char('x') || text[pos + 1] == QLatin1Char('X'))) {
        hex = true;
        pos += 2;
    }
    const qsizetype digitsStart = pos;
    quint64 magnitude = 0;
    if (hex) {
        // Hexadecimal literals fill all 32 bits, so $FFFFFFFF is -1.
        for (; pos < text.size(); ++pos) {
            const int digit = hexValue(text[pos]);
            // Above 0x0FFFFFFF one more digit would not fit into 32 bits, so the ninth significant
            // digit stops the scan.
            if (digit < 0 || magnitude > 0x0FFFFFFFu)
                break;
            magnitude = magnitude * 16 + quint64(digit);
        }
    } else {
        // The negative range reaches one further. Testing before the digit is taken makes
        // "2147483648" stop at its last digit, while "-2147483648" is complete.
        const quint64 limit = negative ? 2147483648ull : 2147483647ull;
        for (; pos < text.size() && isAsciiDigit(text[pos]); ++pos) {
            const quint64 next = magnitude * 10 + quint64(text[pos].unicode() - '0');
            if (next > limit)
                break;
            magnitude = next;
        }
    }
    // No digit was read, as in "", "-" or "$". The returned position is never -1, so the text is
    // refused, also when it ends here.
    if (pos == digitsStart)
        return pos;
    if (pos < text.size())
        return pos;
    // Narrowing to 32 bits first turns hex 4294967295 into -1; decimal magnitudes were already
    // limited above. The value is written only here, so a failed scan leaves the caller's variable
    // alone.
    const qint64 signedValue = hex ? qint64(qint32(quint32(magnitude))) : qint64(magnitude);
    value = int(negative ? -signedValue : signedValue);
    return -1;
}

// Reads a decimal literal with "." as decimal point and an optional exponent.
qsizetype scanFloat(QStringView text, double& value)
{
    qsizetype pos = 0;
    while (pos < text.size() && text[pos] == QLatin1Char(' '))
        ++pos;
    const qsizetype start = pos;
    if (pos < text.size() && (text[pos] == QLatin1Char('+') || text[pos] == QLatin1Char('-')))
        ++pos;
    // Digits on both sides of the point count together, so ".5" has enough of them and a lone "."
    // does not.
    int digits = 0;
    for (; pos < text.size() && isAsciiDigit(text[pos]); ++pos)
        ++digits;
    if (pos < text.size() && text[pos] == QLatin1Char('.')) {
        ++pos;
        for (; pos < text.size() && isAsciiDigit(text[pos]); ++pos)
            ++digits;
    }
    if (digits == 0)
        return pos;
    qsizetype end = pos;
    if (pos < text.size() && (text[pos] == QLatin1Char('e') || text[pos] == QLatin1Char('E'))) {
        qsizetype exp = pos + 1;
        if (exp < text.size() && (text[exp] == QLatin1Char('+') || text[exp] == QLatin1Char('-')))
            ++exp;
        const qsizetype expDigits = exp;
        while (exp < text.size() && isAsciiDigit(text[exp]))
            ++exp;
        // An exponent without digits is not part of the number: blame its "e".
        if (exp == expDigits)
            return pos;
        end = exp;
    }
    if (end < text.size())
        return end;
    bool ok = false;
    const double parsed = text.mid(start, end - start).toString().toDouble(&ok);
    // A number too large for a double, such as "1e999", blames its first character. No digits are
    // then left before the stop, and TextToFloat ends at 0.
    if (!ok || !std::isfinite(parsed))
        return start;
    value = parsed;
    return -1;
}

} // namespace

bool TryTextToInt(const QString& text, int& value) { return scanInt(text, value) < 0; }

bool TryTextToFloat(const QString& text, double& value) { return scanFloat(text, value) < 0; }

int TextToInt(const QString& text)
{
    if (text.isEmpty())
        return 0;
    int value = 0;
    const qsizetype stop = scanInt(text, value);
    if (stop < 0)
        return value;
    // The part before the stop is scanned as a literal of its own: "12 kg" stops at 2 and gives
    // 12. For "abc" that part is empty, the scan fails again and the result is 0.
    if (scanInt(QStringView(text).left(stop), value) < 0)
        return value;
    return 0;
}

double TextToFloat(const QString& text)
{
    if (text.isEmpty())
        return 0;
    double value = 0;
    QString work = text;
    qsizetype stop = scanFloat(work, value);
    if (stop < 0)
        return value;
    // The scanner knows only ".", so a locale separator stops it. With a comma locale "1,5 kg"
    // stops at 1, becomes "1.5 kg", stops at 3 and gives 1.5. Only this first separator is
    // replaced, so "1,2,3" gives 1.2.
    if (stop < work.size() && work[stop] == DecimalSeparator()) {
        work[stop] = QLatin1Char('.');
        stop = scanFloat(work, value);
        if (stop < 0)
            return value;
    }
    if (scanFloat(QStringView(work).left(stop), value) < 0)
        return value;
    return 0;
}

QChar DecimalSeparator()
{
    // The locale returns a string that may be empty or longer than one character; callers compare
    // single characters, so the first one stands for it.
    const QString point = QLocale().decimalPoint();
    return point.isEmpty() ? QLatin1Char('.') : point.at(0);
}

QChar ThousandSeparator()
{
    const QString group = QLocale().groupSeparator();
    return group.isEmpty() ? QLatin1Char(',') : group.at(0);
}

// ---------------------------------------------------------------- dates and colours

namespace {

// The order is the order of the tokens in the text, and scanDateParts compares its count with
// these values. Spare takes one token after the seconds, and PartCount sizes the array.
enum DatePart { Day, Month, Year, Hour, Minute, Second, Spare, PartCount };

struct DateScan {
    std::array<int, PartCount> part{};
    int count = 0;
    bool currentYear = false;
};

DateScan scanDateParts(const QString& text)
{
    DateScan scan;
    qsizetype tokenStart = 0;
    const qsizetype last = text.size() - 1;
    // The token is passed with all the text behind it, since TextToInt stops at the first
    // character it cannot use: from "24.12.2023" the first call reads 24.
    auto takeToken = [&](qsizetype next) {
        scan.part[scan.count] = TextToInt(text.mid(tokenStart));
        ++scan.count;
        tokenStart = next;
    };
    // The bound on count keeps takeToken inside the array: after Spare is filled count is 7 and
    // the loop ends.
    for (qsizetype i = 0; i <= last && scan.count <= Spare; ++i) {
        const QChar ch = text[i];
        // The last character closes the final token whatever it is, so this test must come before
        // the separator tests.
        if (i == last) {
            takeToken(i + 1);
        } else if (ch == QLatin1Char('.')) {
            if (scan.count >= Year)
                break;
            takeToken(i + 1);
        } else if (ch == QLatin1Char(':')) {
            // A time is accepted only once the year is counted, so "10:30" alone yields no parts.
            if (scan.count <= Year)
                break;
            takeToken(i + 1);
        } else if (ch == QLatin1Char(' ') && (scan.count == Month || scan.count == Year)) {
            // A blank right after "dd." or "dd.mm." leaves out the month or year.
            if (i == tokenStart) {
                if (scan.count == Month)
                    scan.part[Month] = QDate::currentDate().month();
                scan.currentYear = true;
            } else {
                // The blank ends a written month or year, as between date and time in "24.12.2023
                // 10:30".
                scan.part[scan.count] = TextToInt(text.mid(tokenStart, i - tokenStart));
            }
            ++scan.count;
            tokenStart = i + 1;
        }
    }
    return scan;
}

} // namespace

TDateTime TextToDateTime(const QString& text)
{
    DateScan scan = scanDateParts(text);
    auto& p = scan.part;
    if (scan.count < 3 || p[Day] < 1 || p[Day] > 31 || p[Month] < 1 || p[Month] > 12)
        return 0;
    // Two-digit years pivot at 70: 69 becomes 2069 and 70 becomes 1970. A year left out is still 0
    // here, so this branch also fills in the current one.
    if (p[Year] < 70)
        p[Year] = scan.currentYear ? QDate::currentDate().year() : p[Year] + 2000;
    else if (p[Year] < 100)
        p[Year] += 1900;
    // A day past the end of February is pulled back instead of refused: 30.02.2023 becomes the
    // 28th and 31.02.2024 the 29th. Other months get no such correction.
    if (p[Month] == 2 && p[Day] > 28)
        p[Day] = p[Year] % 4 == 0 ? 29 : 28;
    // The parts are written out in one fixed form, so that TryStrToDateTime judges the hour,
    // minute and second too. The 5 is the highest index of the six values.
    const QString normal = FormatText(QStringLiteral("%.02d.%.02d.%.04d %.02d:%.02d:%.02d"),
                                      {p[Day], p[Month], p[Year], p[Hour], p[Minute], p[Second]}, 5);
    TDateTime result = 0;
    return TryStrToDateTime(normal, result) ? result : 0;
}

TColor TextToColor(const QString& text, TColor defaultColor)
{
    // Names go first. The number must then be the whole text: "$FF" gives 255, but "12px" gives
    // the default.
    TColor color = 0;
    if (ColorFromName(text, color))
        return color;
    int number = 0;
    if (TryTextToInt(text, number))
        return number;
    return defaultColor;
}

// ---------------------------------------------------------------- splitting and joining

namespace {

constexpr QChar kQuote = QLatin1Char('"');

bool isBlankOrControl(QChar ch) { return ch.unicode() <= 32; }

// A quoted field from the opening quote at pos: doubled quotes stand for one; an
// unclosed quote runs to the end. pos ends after the closing quote.
QString takeQuoted(const QString& text, qsizetype& pos)
{
    QString field;
    ++pos;
    while (pos < text.size()) {
        if (text[pos] == kQuote) {
            // A doubled quote is tested before a closing one, so `"a""b"` yields a"b and does not
            // end in the middle.
            if (pos + 1 < text.size() && text[pos + 1] == kQuote) {
                field += kQuote;
                pos += 2;
                continue;
            }
            ++pos;
            return field;
        }
        field += text[pos++];
    }
    return field;
}

void skipBlanks(const QString& text, qsizetype& pos)
{
    while (pos < text.size() && isBlankOrControl(text[pos]))
        ++pos;
}

} // namespace

void SplitFields(const QString& text, QStringList& list, QChar delim, bool trimmed)
{
    list.clear();
    qsizetype pos = 0;
    // Blanks are skipped before each field and before each delimiter test, so that a quote after
    // them is still seen as the opening one.
    if (trimmed)
        skipBlanks(text, pos);
    while (pos < text.size()) {
        if (text[pos] == kQuote) {
            list.append(takeQuoted(text, pos));
        } else {
            const qsizetype start = pos;
            // With trimmed a blank also ends an unquoted field: "a b;c" gives three fields,
            // untrimmed two. A quote inside such a field is ordinary text.
            while (pos < text.size() && text[pos] != delim && !(trimmed && isBlankOrControl(text[pos])))
                ++pos;
            list.append(text.mid(start, pos - start));
        }
        if (trimmed)
            skipBlanks(text, pos);
        if (pos < text.size() && text[pos] == delim) {
            ++pos;
            // A delimiter at the very end still opens one last, empty field.
            if (pos == text.size())
                list.append(QString());
            if (trimmed)
                skipBlanks(text, pos);
        }
    }
}

QString FieldAt(const QString& text, int index, QChar delim, bool trimmed)
{
    if (index < 0)
        return {};
    QStringList fields;
    SplitFields(text, fields, delim, trimmed);
    return index < fields.size() ? fields[index] : QString();
}

void SetFieldAt(QString& text, int index, const QVariant& value, bool trimmed, QChar delim)
{
    if (index < 0)
        return;
    QStringList fields;
    SplitFields(text, fields, delim, trimmed);
    // Missing fields are filled with empty ones, so setting index 2 of "a" to "v" with ";" gives
    // "a;;v". The text is then rebuilt whole, with quotes only where JoinFields needs them. Note
    // that trimmed comes before delim here, unlike in FieldAt.
    while (fields.size() <= index)
        fields.append(QString());
    fields[index] = VarToStr(value);
    text = JoinFields(fields, delim, trimmed);
}

QString JoinFields(const QStringList& list, QChar delim, bool trimmed)
{
    // SplitFields reads an empty text as no fields, so a single empty field must be written as a
    // pair of quotes to come back as one.
    if (list.size() == 1 && list[0].isEmpty())
        return QString(2, kQuote);
    QString result;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (i > 0)
            result += delim;
        const QString& item = list[i];
        bool quote = false;
        for (const QChar ch : item) {
            // A space needs quotes only with trimmed, where SplitFields would cut the field at it;
            // control characters are quoted in both modes.
            if (ch == kQuote || ch == delim || (trimmed ? ch.unicode() <= 32 : ch.unicode() < 32)) {
                quote = true;
                break;
            }
        }
        if (!quote) {
            result += item;
            continue;
        }
        result += kQuote;
        for (const QChar ch : item) {
            if (ch == kQuote)
                result += kQuote;
            result += ch;
        }
        result += kQuote;
    }
    return result;
}

void SplitQuoted(const QString& text, QChar delim, QStringList& list, bool keepQuotes)
{
    list.clear();
    qsizetype pos = 0;
    skipBlanks(text, pos);
    while (pos < text.size()) {
        if (text[pos] == kQuote) {
            // The outer quotes are put back, but doubled quotes inside stay reduced to one.
            const QString field = takeQuoted(text, pos);
            list.append(keepQuotes ? kQuote + field + kQuote : field);
        } else {
            const qsizetype start = pos;
            // Unlike in SplitFields a space belongs to the field, so "a b;c" gives "a b" and "c";
            // control characters such as line breaks end it.
            while (pos < text.size() && text[pos] != delim && text[pos].unicode() >= 32)
                ++pos;
            list.append(text.mid(start, pos - start));
        }
        skipBlanks(text, pos);
        if (pos < text.size() && text[pos] == delim) {
            // A delimiter at the end opens no further field here: "a;" gives one field, where
            // SplitFields gives two.
            ++pos;
            skipBlanks(text, pos);
        }
    }
}

// ---------------------------------------------------------------- small helpers

QString EncodeSpecialChars(const QString& text, bool encode)
{
    const QChar crlfMark(0x00FF), apostropheMark(0x00FE), quoteMark(0x00FB);
    QString result = text;
    for (qsizetype i = 0; i < result.size(); ++i) {
        QChar& ch = result[i];
        if (encode) {
            if (ch == QLatin1Char('\r') && i + 1 < result.size() && result[i + 1] == QLatin1Char('\n')) {
                ch = crlfMark;
                // Both characters of the pair are replaced and the index moves past the second,
                // which keeps the length. A lone CR or LF stays as it is.
                result[++i] = crlfMark;
            } else if (ch == QLatin1Char('\'')) {
                ch = apostropheMark;
            } else if (ch == kQuote) {
                ch = quoteMark;
            }
        } else {
            if (ch == crlfMark && i + 1 < result.size() && result[i + 1] == crlfMark) {
                ch = QLatin1Char('\r');
                result[++i] = QLatin1Char('\n');
            } else if (ch == apostropheMark) {
                ch = QLatin1Char('\'');
            } else if (ch == quoteMark) {
                ch = kQuote;
            }
        }
    }
    return result;
}

QString PathJoin(const QString& dir, const QString& name)
{
    if (dir.isEmpty())
        return name;
    QString base = dir;
    const QFileInfo info(dir);
    // If dir names an existing file, its folder is used: "/a/b.txt" and "c" give "/a/c". The disk
    // is asked only when the last part has a point, so a file without one is taken for a
    // directory.
    if (info.fileName().contains(QLatin1Char('.')) && info.isFile())
        base = info.path();
    // Directories written the Windows way (ending in a backslash) are accepted as they are.
    if (!base.endsWith(QLatin1Char('/')) && !base.endsWith(QLatin1Char('\\')))
        base += QLatin1Char('/');
    return base + name;
}

// Zero and negative counts give the empty text.
QString RepeatChar(QChar ch, int count) { return count > 0 ? QString(count, ch) : QString(); }
