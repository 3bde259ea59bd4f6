/*
 * Checks names, operators, numbers and condition fragments character by character, and builds
 * SqlText from what passed or was quoted. Most builders lean on a boolean test that can also be
 * called alone; when it fails they throw, or in the case of NumberOrLiteral fall back to a quoted
 * literal. Names go through isPlainName first and isReservedWord second, while quoted identifiers
 * are split at dots, decoded and then written again for the dialect. Nothing is kept between calls
 * except constant word tables.
 */
#include "platform/fbclient/SqlText.h"

#include "platform/fbclient/FbTexts.h"

#include "basis/Exceptions.h"
#include "basis/TextIds.h"
#include "basis/Names.h"

#include <QStringList>

#include <algorithm>
#include <iterator>
#include <string_view>
#include <vector>

namespace {

// A word or text this type refuses to take into a statement, raised with its text id.
Exception refusal(fb::FbText text, QStringView word)
{
    return ErrorById(QString::fromUtf16(text.text), QString::fromLatin1(text.id), {word.toString()});
}

bool isAsciiLetter(QChar c)
{
    // Compared by range rather than with QChar::isLetter, which would also accept letters outside
    // ASCII that a bare SQL name cannot hold.
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// An empty name fails, and so does one that starts with a digit, "_" or "$". Reserved words pass,
// so callers that write a bare name ask isReservedWord as well.
bool isPlainName(QStringView name)
{
    if (name.isEmpty() || !isAsciiLetter(name[0]))
        return false;
    for (const QChar c : name)
        if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != QLatin1Char('_') && c != QLatin1Char('$'))
            return false;
    return true;
}

// Covers tab, line breaks and NUL; 127 and everything above it count as ordinary characters.
bool isControl(QChar c) { return c.unicode() < 32; }

// Words that Firebird reserves: as a bare name each is a value or a syntax of its
// own (NULL, TRUE, USER, CURRENT_DATE, ...) or not a column at all, never a field.
bool isReservedWord(QStringView name)
{
    // Keep the words in upper case, because the name is folded to upper case before the search.
    // Their order is free, as a sorted copy is made below.
    static const char* const words[] = {
        "ADD", "ADMIN", "ALL", "ALTER", "AND", "ANY", "AS", "AT", "AVG", "BEGIN", "BETWEEN", "BIGINT", "BIT_LENGTH",
        "BLOB", "BOOLEAN", "BOTH", "BY", "CASE", "CAST", "CHAR", "CHAR_LENGTH", "CHARACTER", "CHARACTER_LENGTH",
        "CHECK", "CLOSE", "COLLATE", "COLUMN", "COMMIT", "CONNECT", "CONSTRAINT", "CORR", "COUNT", "COVAR_POP",
        "COVAR_SAMP", "CREATE", "CROSS", "CURRENT", "CURRENT_CONNECTION", "CURRENT_DATE", "CURRENT_ROLE",
        "CURRENT_TIME", "CURRENT_TIMESTAMP", "CURRENT_TRANSACTION", "CURRENT_USER", "CURSOR", "DATE", "DAY", "DEC",
        "DECIMAL", "DECLARE", "DEFAULT", "DELETE", "DELETING", "DETERMINISTIC", "DISCONNECT", "DISTINCT", "DOUBLE",
        "DROP", "ELSE", "END", "ESCAPE", "EXECUTE", "EXISTS", "EXTERNAL", "EXTRACT", "FALSE", "FETCH", "FILTER",
        "FLOAT", "FOR", "FOREIGN", "FROM", "FULL", "FUNCTION", "GDSCODE", "GLOBAL", "GRANT", "GROUP", "HAVING",
        "HOUR", "IN", "INDEX", "INNER", "INSENSITIVE", "INSERT", "INSERTING", "INT", "INTEGER", "INTO", "IS", "JOIN",
        "LEADING", "LEFT", "LIKE", "LONG", "LOWER", "MAX", "MERGE", "MIN", "MINUTE", "MONTH", "NATIONAL", "NATURAL",
        "NCHAR", "NO", "NOT", "NULL", "NUMERIC", "OCTET_LENGTH", "OF", "OFFSET", "ON", "ONLY", "OPEN", "OR", "ORDER",
        "OUTER", "OVER", "PARAMETER", "PLAN", "POSITION", "POST_EVENT", "PRECISION", "PRIMARY", "PROCEDURE",
        "RDB$DB_KEY", "RDB$RECORD_VERSION", "REAL", "RECORD_VERSION", "RECREATE", "RECURSIVE", "REFERENCES",
        "REGR_AVGX", "REGR_AVGY", "REGR_COUNT", "REGR_INTERCEPT", "REGR_R2", "REGR_SLOPE", "REGR_SXX", "REGR_SXY",
        "REGR_SYY", "RELEASE", "RETURN", "RETURNING_VALUES", "RETURNS", "REVOKE", "RIGHT", "ROLLBACK", "ROW",
        "ROW_COUNT", "ROWS", "SAVEPOINT", "SCROLL", "SECOND", "SELECT", "SENSITIVE", "SET", "SIMILAR", "SMALLINT",
        "SOME", "SQLCODE", "SQLSTATE", "START", "STDDEV_POP", "STDDEV_SAMP", "SUM", "TABLE", "THEN", "TIME",
        "TIMESTAMP", "TO", "TRAILING", "TRIGGER", "TRIM", "TRUE", "UNION", "UNIQUE", "UNKNOWN", "UPDATE", "UPDATING",
        "UPPER", "USER", "USING", "VALUE", "VALUES", "VAR_POP", "VAR_SAMP", "VARCHAR", "VARIABLE", "VARYING",
        "VIEW", "WHEN", "WHERE", "WHILE", "WITH", "YEAR",
    };
    // Built once, on the first call. The views point at string literals, which live as long as the
    // program.
    static const std::vector<std::string_view> sorted = [] {
        std::vector<std::string_view> list(std::begin(words), std::end(words));
        std::sort(list.begin(), list.end());
        return list;
    }();
    // Bounds the loop that fills the buffer below, so no word added to the table may be longer
    // than its 64 characters.
    static const std::size_t longest =
        std::max_element(sorted.begin(), sorted.end(), [](auto a, auto b) { return a.size() < b.size(); })->size();

    // The name folded to upper-case ASCII, as the case-insensitive comparison sees it;
    // a character that folds to anything else can match no word.
    if (name.size() > qsizetype(longest))
        return false;
    char upper[64];
    qsizetype length = 0;
    for (const QChar c : name) {
        // Folding gives lower case, and ASCII letters are then raised: "Null" becomes "null" and
        // then "NULL", while digits, "_" and "$" stay as they are.
        const char16_t folded = c.toCaseFolded().unicode();
        if (folded >= 0x80)
            return false;
        upper[length++] = char(folded >= 'a' && folded <= 'z' ? folded - ('a' - 'A') : folded);
    }
    return std::binary_search(sorted.begin(), sorted.end(), std::string_view(upper, std::size_t(length)));
}

// The comparison predicates of Firebird that take one value on the right. STARTING
// stands alone as well as in STARTING WITH.
bool isComparisonPredicate(QStringView word)
{
    static const char* const predicates[] = {
        "=", "<>", "!=", "^=", "~=", "<", ">", "<=", ">=", "!<", "^<", "~<", "!>", "^>", "~>", "LIKE", "CONTAINING",
        "STARTING",
    };
    for (const char* predicate : predicates)
        if (SameName(word, QLatin1String(predicate)))
            return true;
    return false;
}

// Doubling each inner quote keeps the text from ending early: a"b is written as "a""b". Literals
// and dialect 3 identifiers share this quoting.
void appendQuoted(QString& text, QStringView part)
{
    text += QLatin1Char('"');
    for (const QChar c : part) {
        if (c == QLatin1Char('"'))
            text += QLatin1Char('"');
        text += c;
    }
    text += QLatin1Char('"');
}

} // namespace

SqlText SqlText::Literal(QStringView value)
{
    QString text;
    text.reserve(value.size() + 2);
    // An empty value takes this branch too and becomes a bare pair of quotes.
    if (std::none_of(value.begin(), value.end(), isControl)) {
        appendQuoted(text, value);
        return SqlText(std::move(text));
    }
    // A control character would break the text it travels in (a line of the host's
    // result, a logged statement) or cut it (NUL): each is written as ASCII_CHAR(n)
    // and joined with the quoted parts, so the value compared stays the same.
    QStringList parts;
    qsizetype start = 0;
    // Runs one step past the end, so that the last run of ordinary characters is flushed like one
    // that stands before a control character.
    for (qsizetype i = 0; i <= value.size(); ++i) {
        if (i < value.size() && !isControl(value[i]))
            continue;
        // Two control characters in a row, or one at either end, leave an empty run, which adds no
        // part.
        if (i > start) {
            QString quoted;
            appendQuoted(quoted, value.mid(start, i - start));
            parts << quoted;
        }
        if (i < value.size())
            parts << QStringLiteral("ASCII_CHAR(%1)").arg(value[i].unicode());
        start = i + 1;
    }
    text += QLatin1Char('(');
    text += parts.join(QLatin1String(" || "));
    text += QLatin1Char(')');
    return SqlText(std::move(text));
}

// Scans sign, digits, point and digits in one pass and accepts only when the scan used up the
// whole text: "-.5" and "5." pass, "+", "." and "1e3" do not.
bool SqlText::IsNumber(QStringView value)
{
    qsizetype i = 0;
    if (i < value.size() && (value[i] == QLatin1Char('+') || value[i] == QLatin1Char('-')))
        ++i;
    qsizetype digits = 0;
    while (i < value.size() && isAsciiDigit(value[i])) {
        ++i;
        ++digits;
    }
    if (i < value.size() && value[i] == QLatin1Char('.')) {
        ++i;
        while (i < value.size() && isAsciiDigit(value[i])) {
            ++i;
            ++digits;
        }
    }
    // An empty value leaves here for want of digits, so the calls to front() below have a
    // character to read.
    if (digits == 0 || i != value.size())
        return false;
    // The server reads a bare number as a 64-bit integer, or a scaled one with at most
    // 18 digits; one beyond that is no number to it but a broken statement.
    const QStringView magnitude = value.front().isDigit() || value.front() == QLatin1Char('.') ? value : value.mid(1);
    const qsizetype point = magnitude.indexOf(QLatin1Char('.'));
    // Without a point the 64-bit range decides: 9223372036854775807 fits, one more does not. The
    // sign stays in, because the negative range reaches one further.
    if (point < 0) {
        bool fits = false;
        static_cast<void>(value.toLongLong(&fits));
        return fits;
    }
    // Zeros before the first other digit do not count, even behind the point: 0.050 has two
    // significant digits.
    qsizetype significant = 0;
    bool leading = true;
    for (const QChar c : magnitude) {
        if (c == QLatin1Char('.'))
            continue;
        leading = leading && c == QLatin1Char('0');
        significant += leading ? 0 : 1;
    }
    return significant <= 18;
}

// Lets a caller tell a number that is too large from ordinary text: twenty nines pass here and
// fail IsNumber. The loop takes digits and points in any mix, so the points are counted at the
// end.
bool SqlText::LooksLikeNumber(QStringView value)
{
    qsizetype i = 0;
    if (i < value.size() && (value[i] == QLatin1Char('+') || value[i] == QLatin1Char('-')))
        ++i;
    qsizetype digits = 0;
    for (; i < value.size() && (isAsciiDigit(value[i]) || value[i] == QLatin1Char('.')); ++i)
        digits += isAsciiDigit(value[i]) ? 1 : 0;
    return digits > 0 && i == value.size() && value.count(QLatin1Char('.')) <= 1;
}

SqlText SqlText::NumberOrLiteral(QStringView value)
{
    return IsNumber(value) ? SqlText(value.toString()) : Literal(value);
}

bool SqlText::IsFieldReference(QStringView reference)
{
    // Only the first dot splits. A second one lands in the right part, where isPlainName refuses
    // it, as it refuses the empty part of ".ID" or "T.".
    const qsizetype dot = reference.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return isPlainName(reference) && !isReservedWord(reference);
    return isPlainName(reference.left(dot)) && isPlainName(reference.mid(dot + 1));
}

SqlText SqlText::FieldReference(QStringView reference)
{
    if (!IsFieldReference(reference))
        throw refusal(fb::texts::InvalidFieldReference, reference);
    return SqlText(reference.toString());
}

namespace {

// Measured on the decoded name, so a doubled inner quote counts as one character.
constexpr qsizetype kMaxIdentifierLength = 31;

// Whether the bare spelling reaches the same object as the quoted one. The server stores bare
// names in upper case, so "ORT" qualifies and "Ort" does not.
bool isStoredPlainName(QStringView name)
{
    return isPlainName(name) && name.toString() == name.toString().toUpper() && !isReservedWord(name);
}

// One part of a dotted name as written in the statement; empty when the part cannot be
// written for the dialect.
QString identifierPart(QStringView part, int sqlDialect)
{
    if (!part.startsWith(QLatin1Char('"')))
        return isPlainName(part) && !isReservedWord(part) ? part.toString() : QString();
    // The shortest quoted part is one character between two quotes; an empty pair names nothing.
    if (part.size() < 3 || !part.endsWith(QLatin1Char('"')))
        return {};
    QString name;
    const QStringView inner = part.mid(1, part.size() - 2);
    for (qsizetype i = 0; i < inner.size(); ++i) {
        if (isControl(inner[i]))
            return {};
        if (inner[i] == QLatin1Char('"')) {
            // Inside the outer quotes a quote must be followed by a second one, since a lone one
            // would end the identifier early. The pair is then taken over as a single quote.
            if (i + 1 >= inner.size() || inner[i + 1] != QLatin1Char('"'))
                return {};
            ++i;
        }
        name += inner[i];
    }
    if (name.size() > kMaxIdentifierLength || name.trimmed().isEmpty())
        return {};
    if (sqlDialect < 3)
        return isStoredPlainName(name) ? name : QString();
    QString quoted;
    appendQuoted(quoted, name);
    return quoted;
}

// The parts of a dotted name, split at dots outside quotes.
QList<QStringView> dottedParts(QStringView name)
{
    // Each quote flips the state, so a doubled one flips it twice and changes nothing: "A.B".C
    // gives the parts "A.B" and C. An empty name gives one empty part, which identifierPart
    // refuses.
    QList<QStringView> parts;
    bool quoted = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (name[i] == QLatin1Char('"'))
            quoted = !quoted;
        else if (name[i] == QLatin1Char('.') && !quoted) {
            parts << name.mid(start, i - start);
            start = i + 1;
        }
    }
    parts << name.mid(start);
    return parts;
}

// Empty text is the sign of refusal: one part that cannot be written, or a third part, refuses the
// whole name.
QString writtenIdentifier(QStringView name, int sqlDialect)
{
    const QList<QStringView> parts = dottedParts(name);
    if (parts.size() > 2)
        return {};
    QStringList written;
    for (const QStringView part : parts) {
        const QString one = identifierPart(part, sqlDialect);
        if (one.isEmpty())
            return {};
        written << one;
    }
    return written.join(QLatin1Char('.'));
}

} // namespace

bool SqlText::IsIdentifier(QStringView name, int sqlDialect)
{
    return !writtenIdentifier(name, sqlDialect).isEmpty();
}

SqlText SqlText::Identifier(QStringView name, int sqlDialect)
{
    QString written = writtenIdentifier(name, sqlDialect);
    if (!written.isEmpty())
        return SqlText(std::move(written));
    // Asks again as dialect 3, so that a name failing only because of the dialect gets its own
    // message.
    if (sqlDialect < 3 && name.contains(QLatin1Char('"')) && IsIdentifier(name, 3))
        throw refusal(fb::texts::DialectThreeName, name);
    throw refusal(fb::texts::InvalidIdentifier, name);
}

bool SqlText::IsComparisonOperator(QStringView word)
{
    return isComparisonPredicate(word);
}

SqlText SqlText::ComparisonOperator(QStringView word)
{
    if (!IsComparisonOperator(word))
        throw refusal(fb::texts::InvalidOperator, word);
    return SqlText(word.toString());
}

SqlText SqlText::TableName(QStringView name)
{
    if (!isPlainName(name) || isReservedWord(name))
        throw refusal(fb::texts::InvalidTableName, name);
    return SqlText(name.toString());
}

namespace {

// Whether the text is one closed condition: brackets paired, literals closed, and no
// ";" or comment outside the literals that could end it or hide what follows.
bool isClosedCondition(QStringView text)
{
    // Must not drop below zero on the way: A = 1) OR (B = 2 has as many opening as closing
    // brackets, yet would break out of the pair that HostCondition adds.
    int depth = 0;
    // Null outside a literal, otherwise the character that opened it, so an apostrophe inside
    // double quotes closes nothing.
    QChar quote;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar(); // a doubled quote closes and reopens: the same result
            continue;
        }
        const QChar next = i + 1 < text.size() ? text[i + 1] : QChar();
        if (c == QLatin1Char('"') || c == QLatin1Char('\''))
            quote = c;
        else if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')') && --depth < 0)
            return false;
        else if (c == QLatin1Char(';') || (c == QLatin1Char('-') && next == QLatin1Char('-'))
                 || (c == QLatin1Char('/') && next == QLatin1Char('*')))
            return false;
    }
    return depth == 0 && quote.isNull();
}

} // namespace

SqlText SqlText::HostCondition(QStringView condition)
{
    if (!isClosedCondition(condition))
        throw refusal(fb::texts::InvalidHostCondition, condition);
    // The brackets keep an OR inside the condition from mixing with an AND joined on later.
    return SqlText(QLatin1Char('(') + condition.toString() + QLatin1Char(')'));
}

SqlText SqlText::HostOrderList(QStringView orderList)
{
    if (!isClosedCondition(orderList))
        throw refusal(fb::texts::InvalidHostCondition, orderList);
    return SqlText(orderList.toString());
}
