/*
 * Splits SQL text in one pass from left to right into tokens that carry their start, end and
 * bracket depth. Tokenize picks the kind from the character at the current position, and the
 * helpers find where a literal, comment or word ends. Blanks produce no token, and text that never
 * closes its literal or block comment becomes one token up to the end.
 */
#include "platform/fbclient/SqlLexer.h"

namespace fb::detail {

bool IsWordStart(QChar ch)
{
    return ch.isLetter() || ch == QLatin1Char('_');
}

bool IsWordChar(QChar ch)
{
    return ch.isLetterOrNumber() || ch == QLatin1Char('_') || ch == QLatin1Char('$');
}

namespace {

// End of a quoted literal starting at pos; a doubled quote stands for one quote.
// An unterminated literal runs to the end of the text.
int literalEnd(const QString& sql, int pos)
{
    const QChar quote = sql[pos];
    int i = pos + 1;
    while (i < sql.size()) {
        if (sql[i] == quote) {
            if (i + 1 < sql.size() && sql[i + 1] == quote) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return static_cast<int>(sql.size());
}

int commentEnd(const QString& sql, int pos)
{
    if (sql[pos] == QLatin1Char('-')) {
        const int eol = sql.indexOf(QLatin1Char('\n'), pos);
        return eol < 0 ? static_cast<int>(sql.size()) : eol;
    }
    const int close = sql.indexOf(QLatin1String("*/"), pos + 2);
    return close < 0 ? static_cast<int>(sql.size()) : close + 2;
}

bool startsComment(const QString& sql, int pos)
{
    if (pos + 1 >= sql.size())
        return false;
    return (sql[pos] == QLatin1Char('-') && sql[pos + 1] == QLatin1Char('-'))
        || (sql[pos] == QLatin1Char('/') && sql[pos + 1] == QLatin1Char('*'));
}

int wordEnd(const QString& sql, int pos)
{
    int i = pos;
    while (i < sql.size() && IsWordChar(sql[i]))
        ++i;
    return i;
}

} // namespace

std::vector<Token> Tokenize(const QString& sql)
{
    std::vector<Token> tokens;
    int depth = 0;
    int i = 0;
    const int n = static_cast<int>(sql.size());
    while (i < n) {
        const QChar ch = sql[i];
        if (ch.isSpace()) {
            ++i;
            continue;
        }
        // Starts as a one-character Symbol, so "<=" gives two tokens. Every branch leaves the end
        // beyond i, which keeps the loop advancing.
        Token t{TokenKind::Symbol, i, i + 1, depth, {}};
        if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) {
            t.kind = TokenKind::Literal;
            t.end = literalEnd(sql, i);
        } else if (startsComment(sql, i)) {
            t.kind = TokenKind::Comment;
            t.end = commentEnd(sql, i);
        } else if (ch == QLatin1Char(':') && i + 1 < n && IsWordStart(sql[i + 1])) {
            t.kind = TokenKind::Param;
            t.end = wordEnd(sql, i + 1);
            t.upper = sql.mid(i + 1, t.end - i - 1);
        } else if (IsWordChar(ch)) {
            t.kind = TokenKind::Word;
            t.end = wordEnd(sql, i);
            // Upper-casing can change the length ("ß" becomes "SS"), so the original text must be
            // cut by begin and end.
            t.upper = sql.mid(i, t.end - i).toUpper();
        } else if (ch == QLatin1Char('?')) {
            t.kind = TokenKind::Marker;
        } else if (ch == QLatin1Char('(')) {
            t.kind = TokenKind::Open;
            ++depth;
        } else if (ch == QLatin1Char(')')) {
            t.kind = TokenKind::Close;
            // Lowered before it is stored, so a Close has the depth of its Open: in "f(a)" only
            // "a" has depth 1. An unmatched ")" stays at 0.
            if (depth > 0)
                --depth;
            t.depth = depth;
        } else if (ch == QLatin1Char(',')) {
            t.kind = TokenKind::Comma;
        }
        i = t.end;
        tokens.push_back(std::move(t));
    }
    return tokens;
}

} // namespace fb::detail
