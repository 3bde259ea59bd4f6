#include "platform/fbclient/SqlClauses.h"

#include "basis/Exceptions.h"
#include "basis/Names.h"
#include "platform/fbclient/FbTexts.h"
#include "platform/fbclient/SqlLexer.h"

#include <algorithm>
#include <initializer_list>

namespace fb {

using detail::Token;
using detail::TokenKind;

namespace {

// The statement's tokens without comments, so that a comment between two keywords
// ("order /* x */ by") does not hide a clause.
class TokenView {
public:
    explicit TokenView(const QString& sql) : sql_(sql)
    {
        for (Token& t : detail::Tokenize(sql))
            if (t.kind != TokenKind::Comment)
                tokens_.push_back(std::move(t));
        bodyStart_ = findBodyStart();
    }

    int Count() const { return static_cast<int>(tokens_.size()); }
    const Token& At(int i) const { return tokens_[static_cast<size_t>(i)]; }
    int BodyStart() const { return bodyStart_; }

    bool isTopWord(int i, const char* word) const
    {
        return i >= 0 && i < Count() && At(i).kind == TokenKind::Word && At(i).depth == 0
            && At(i).upper == QLatin1String(word);
    }
    bool isTopWordIn(int i, std::initializer_list<const char*> words) const
    {
        for (const char* w : words)
            if (isTopWord(i, w))
                return true;
        return false;
    }
    // The first index in [from, to) that is the top-level word, or -1.
    int findTopWord(const char* word, int from, int to = -1) const
    {
        const int end = to < 0 ? Count() : to;
        for (int i = from; i < end; ++i)
            if (isTopWord(i, word))
                return i;
        return -1;
    }
    // Keywords that end a clause. "FOR" counts only before "UPDATE", "WITH" only
    // before "LOCK", so that neither is taken for a word of a condition.
    int findTerminator(int from, std::initializer_list<const char*> words) const
    {
        for (int i = from; i < Count(); ++i) {
            if (isTopWordIn(i, words))
                return i;
            if (isTopWord(i, "FOR") && isTopWord(i + 1, "UPDATE"))
                return i;
            if (isTopWord(i, "WITH") && isTopWord(i + 1, "LOCK"))
                return i;
        }
        return -1;
    }
    // Where the text of the tokens [from, to) ends: after the last of them, so that a
    // comment before the next clause stays out of this one.
    int charEnd(int from, int to) const
    {
        const int end = to < 0 ? Count() : to;
        return end > from ? At(end - 1).end : charBegin(from);
    }
    int charBegin(int tokenIndex) const
    {
        return tokenIndex < 0 || tokenIndex >= Count() ? static_cast<int>(sql_.size())
                                                       : At(tokenIndex).begin;
    }

private:
    // A common table expression list comes before the main SELECT; its bodies are
    // bracketed, so the first top-level SELECT after WITH starts the main statement.
    int findBodyStart() const
    {
        if (!isTopWord(0, "WITH"))
            return 0;
        const int select = findTopWord("SELECT", 1);
        return select < 0 ? 0 : select;
    }

    const QString& sql_;
    std::vector<Token> tokens_;
    int bodyStart_ = 0;
};

const std::initializer_list<const char*> WhereEnders = {"GROUP", "HAVING", "PLAN", "UNION", "ORDER",
                                                        "ROWS", "RETURNING", "WINDOW"};
const std::initializer_list<const char*> OrderEnders = {"ROWS", "RETURNING"};

// A clause found in the text: [keywordBegin, bodyBegin) holds its keyword(s),
// [bodyBegin, bodyEnd) its text; insertAt is where a missing clause goes.
struct ClauseSpan {
    bool found = false;
    int keywordBegin = 0;
    int bodyBegin = 0;
    int bodyEnd = 0;
    int insertAt = 0;
};

int trimmedEnd(const QString& sql, int end)
{
    while (end > 0 && sql[end - 1].isSpace())
        --end;
    return end;
}

ClauseSpan findWhere(const TokenView& v)
{
    ClauseSpan span;
    const int unionAt = v.findTopWord("UNION", v.BodyStart());
    const int where = v.findTopWord("WHERE", v.BodyStart(), unionAt);
    if (where >= 0) {
        span.found = true;
        span.keywordBegin = v.At(where).begin;
        span.bodyBegin = v.At(where).end;
        span.bodyEnd = std::max(span.bodyBegin, v.charEnd(where + 1, v.findTerminator(where + 1, WhereEnders)));
        return span;
    }
    const int from = v.findTopWord("FROM", v.BodyStart(), unionAt);
    const int searchFrom = from < 0 ? v.BodyStart() + 1 : from + 1;
    span.insertAt = v.charBegin(v.findTerminator(searchFrom, WhereEnders));
    return span;
}

ClauseSpan findOrder(const TokenView& v)
{
    ClauseSpan span;
    for (int i = v.BodyStart(); i < v.Count(); ++i) {
        if (v.isTopWord(i, "ORDER") && v.isTopWord(i + 1, "BY")) {
            span.found = true;
            span.keywordBegin = v.At(i).begin;
            span.bodyBegin = v.At(i + 1).end;
            span.bodyEnd = std::max(span.bodyBegin, v.charEnd(i + 2, v.findTerminator(i + 2, OrderEnders)));
            return span;
        }
    }
    span.insertAt = v.charBegin(v.findTerminator(v.BodyStart() + 1, OrderEnders));
    return span;
}

QString clauseText(const QString& sql, const ClauseSpan& span)
{
    if (!span.found)
        return {};
    return sql.mid(span.bodyBegin, span.bodyEnd - span.bodyBegin).trimmed();
}

// Puts "keyword body" where the clause was (or belongs), keeping the text around it.
// Joins two pieces of a statement; a line comment at the end of the first keeps
// its line to itself, so that it never swallows what follows.
QString joinSql(const QString& first, const QString& second)
{
    if (first.isEmpty())
        return second;
    if (second.isEmpty())
        return first;
    return first + (EndsInLineComment(first) ? QLatin1Char('\n') : QLatin1Char(' ')) + second;
}

QString replaceClause(const QString& sql, const ClauseSpan& span, const QString& keyword,
                      const QString& body)
{
    const QString trimmedBody = body.trimmed();
    const int cutBegin = span.found ? span.keywordBegin : span.insertAt;
    const int cutEnd = span.found ? span.bodyEnd : span.insertAt;
    const QString before = sql.left(trimmedEnd(sql, cutBegin));
    QString after = sql.mid(cutEnd);
    while (!after.isEmpty() && after.front().isSpace())
        after.remove(0, 1);
    QString result = before;
    if (!trimmedBody.isEmpty())
        result = joinSql(result, keyword + QLatin1Char(' ') + trimmedBody);
    return joinSql(result, after);
}

} // namespace

bool EndsInLineComment(const QString& sql)
{
    const std::vector<Token> tokens = detail::Tokenize(sql);
    if (tokens.empty() || tokens.back().kind != TokenKind::Comment)
        return false;
    const Token& last = tokens.back();
    return sql.mid(last.begin, 2) == QLatin1String("--") && sql.indexOf(QLatin1Char('\n'), last.begin) < 0;
}

QString SqlWithSkip(const QString& select, int rows)
{
    const TokenView v(select);
    if (!v.isTopWord(v.BodyStart(), "SELECT"))
        return select;
    const int at = v.At(v.BodyStart()).end;
    return select.left(at) + QStringLiteral(" skip ") + QString::number(rows) + select.mid(at);
}

StatementKind SqlStatementKind(const QString& sql)
{
    const TokenView v(sql);
    int first = 0;
    while (first < v.Count() && v.At(first).kind == TokenKind::Open)
        ++first;
    if (first >= v.Count() || v.At(first).kind != TokenKind::Word)
        return first >= v.Count() ? StatementKind::Unknown : StatementKind::Other;
    const QString& w = v.At(first).upper;
    if (w == QLatin1String("SELECT") || w == QLatin1String("WITH"))
        return StatementKind::Select;
    if (w == QLatin1String("INSERT"))
        return StatementKind::Insert;
    if (w == QLatin1String("UPDATE"))
        return v.isTopWord(first + 1, "OR") ? StatementKind::UpdateOrInsert : StatementKind::Update;
    if (w == QLatin1String("MERGE"))
        return StatementKind::UpdateOrInsert;
    if (w == QLatin1String("DELETE"))
        return StatementKind::Delete;
    if (w == QLatin1String("EXECUTE"))
        return StatementKind::ExecProcedure;
    for (const char* ddl : {"CREATE", "ALTER", "DROP", "RECREATE", "COMMENT", "GRANT", "REVOKE", "DECLARE"})
        if (w == QLatin1String(ddl))
            return StatementKind::Ddl;
    return StatementKind::Other;
}

namespace {

// Where the parameters of a statement can stand: nowhere in DDL (a PSQL body names
// its variables ":name"), and only in the header of EXECUTE BLOCK, before its AS.
int paramsEndAt(const QString& sql, const std::vector<Token>& tokens)
{
    const StatementKind kind = SqlStatementKind(sql);
    if (kind == StatementKind::Ddl)
        return 0;
    std::vector<const Token*> words;
    for (const Token& t : tokens)
        if (t.kind != TokenKind::Comment)
            words.push_back(&t);
    const bool executeBlock = words.size() > 1 && words[0]->upper == QLatin1String("EXECUTE")
                              && words[1]->upper == QLatin1String("BLOCK");
    if (!executeBlock)
        return static_cast<int>(sql.size());
    for (const Token* t : words)
        if (t->kind == TokenKind::Word && t->depth == 0 && t->upper == QLatin1String("AS"))
            return t->begin;
    return static_cast<int>(sql.size());
}

} // namespace

NamedParams ParseNamedParams(const QString& sql)
{
    NamedParams result;
    result.positionalSql.reserve(sql.size());
    int copied = 0;
    const std::vector<Token> tokens = detail::Tokenize(sql);
    const int paramsEnd = paramsEndAt(sql, tokens);
    for (const Token& t : tokens) {
        if (t.begin >= paramsEnd)
            break;
        if (t.kind != TokenKind::Param && t.kind != TokenKind::Marker)
            continue;
        result.positionalSql += QStringView(sql).mid(copied, t.begin - copied);
        result.positionalSql += QLatin1Char('?');
        copied = t.end;
        result.positions << t.upper; // a bare "?" has no name
        if (t.kind == TokenKind::Param && !result.names.contains(t.upper, Qt::CaseInsensitive))
            result.names << t.upper;
    }
    result.positionalSql += QStringView(sql).mid(copied);
    return result;
}

QStringList SqlTables(const QString& select)
{
    const TokenView v(select);
    QStringList tables;
    const int unionAt = v.findTopWord("UNION", v.BodyStart());
    const int from = v.findTopWord("FROM", v.BodyStart(), unionAt);
    if (from < 0)
        return tables;
    int end = v.findTerminator(from + 1, {"WHERE", "GROUP", "HAVING", "PLAN", "UNION", "ORDER", "ROWS", "WINDOW"});
    if (end < 0)
        end = v.Count();
    // An item starts after FROM, after a top-level comma and after JOIN; its first
    // word is the table (a bracket there is a derived table and names none).
    bool expectItem = true;
    for (int i = from + 1; i < end; ++i) {
        const Token& t = v.At(i);
        if (t.depth > 0 || t.kind == TokenKind::Close)
            continue;
        if (t.kind == TokenKind::Comma || v.isTopWord(i, "JOIN")) {
            expectItem = true;
            continue;
        }
        if (expectItem) {
            if (t.kind == TokenKind::Word)
                tables << select.mid(t.begin, t.end - t.begin);
            expectItem = false;
        }
    }
    return tables;
}

namespace {

// After SELECT: FIRST and SKIP with their value (a number, a parameter or a bracketed
// expression), DISTINCT and ALL come before the first item.
int firstSelectItem(const TokenView& v, int select)
{
    int i = select + 1;
    for (;;) {
        if (v.isTopWordIn(i, {"FIRST", "SKIP"})) {
            ++i;
            if (i < v.Count() && v.At(i).kind == TokenKind::Open) {
                const int depth = v.At(i).depth;
                while (++i < v.Count() && !(v.At(i).kind == TokenKind::Close && v.At(i).depth == depth)) {
                }
            }
            ++i;
        } else if (v.isTopWordIn(i, {"DISTINCT", "ALL"})) {
            ++i;
        } else {
            return i;
        }
    }
}

// The alias of the item [from, to): its last word, when a word before it ends an
// expression (a name, a literal, a closing bracket, a parameter) or is AS. A word
// after "." or an operator is part of the expression.
bool selectItemAlias(const TokenView& v, int from, int to, int& aliasAt, int& expressionEnd)
{
    if (to - from < 2 || v.At(to - 1).kind != TokenKind::Word || v.At(to - 1).depth != 0)
        return false;
    const Token& before = v.At(to - 2);
    aliasAt = to - 1;
    if (v.isTopWord(to - 2, "AS")) {
        expressionEnd = to - 2;
        return expressionEnd > from;
    }
    expressionEnd = to - 1;
    return before.kind == TokenKind::Word || before.kind == TokenKind::Literal || before.kind == TokenKind::Close
        || before.kind == TokenKind::Param;
}

} // namespace

QString SqlSelectExpression(const QString& select, const QString& alias)
{
    const TokenView v(select);
    const int start = v.BodyStart();
    if (!v.isTopWord(start, "SELECT") || alias.isEmpty())
        return {};
    int end = v.findTopWord("FROM", start + 1, v.findTopWord("UNION", start + 1));
    if (end < 0)
        end = v.Count();
    const QString wanted = alias.toUpper();
    int itemBegin = firstSelectItem(v, start);
    for (int i = itemBegin; i <= end; ++i) {
        if (i < end && !(v.At(i).kind == TokenKind::Comma && v.At(i).depth == 0))
            continue;
        int aliasAt = 0;
        int expressionEnd = 0;
        if (selectItemAlias(v, itemBegin, i, aliasAt, expressionEnd) && v.At(aliasAt).upper == wanted)
            return select.mid(v.At(itemBegin).begin, v.charEnd(itemBegin, expressionEnd) - v.At(itemBegin).begin);
        itemBegin = i + 1;
    }
    return {};
}

QString SqlWhereClause(const QString& sql)
{
    const TokenView v(sql);
    return clauseText(sql, findWhere(v));
}

QString SetSqlWhereClause(const QString& sql, const QString& condition)
{
    const TokenView v(sql);
    return replaceClause(sql, findWhere(v), QStringLiteral("where"), condition);
}

QString SqlOrderClause(const QString& sql)
{
    const TokenView v(sql);
    return clauseText(sql, findOrder(v));
}

QString SetSqlOrderClause(const QString& sql, const QString& orderList)
{
    const TokenView v(sql);
    return replaceClause(sql, findOrder(v), QStringLiteral("order by"), orderList);
}

// ---- named conditions ----

void SqlConditions::Add(const QString& name, const QString& text, bool enabled)
{
    if (SqlCondition* existing = Find(name)) {
        existing->text = text;
        existing->enabled = enabled;
        return;
    }
    items_.push_back(SqlCondition{name, text, enabled});
}

void SqlConditions::Remove(const QString& name)
{
    items_.erase(std::remove_if(items_.begin(), items_.end(),
                                [&](const SqlCondition& c) { return SameName(c.name, name); }),
                 items_.end());
}

void SqlConditions::Clear()
{
    items_.clear();
}

SqlCondition* SqlConditions::Find(const QString& name)
{
    for (SqlCondition& c : items_)
        if (SameName(c.name, name))
            return &c;
    return nullptr;
}

const SqlCondition* SqlConditions::Find(const QString& name) const
{
    return const_cast<SqlConditions*>(this)->Find(name);
}

SqlCondition& SqlConditions::ByName(const QString& name)
{
    if (SqlCondition* c = Find(name))
        return *c;
    throw OwnError(texts::ConditionNotFound, {name});
}

void SqlConditions::SetEnabled(const QString& name, bool enabled)
{
    ByName(name).enabled = enabled;
}

namespace {

// A condition in brackets; one that ends in a line comment closes on the next line.
QString bracketed(const QString& condition)
{
    return QLatin1Char('(') + condition + (EndsInLineComment(condition) ? QStringLiteral("\n)") : QStringLiteral(")"));
}

} // namespace

QString SqlConditions::ApplyTo(const QString& sql) const
{
    QStringList parts;
    for (const SqlCondition& c : items_)
        if (c.enabled && !c.text.trimmed().isEmpty())
            parts << bracketed(c.text.trimmed());
    if (parts.isEmpty())
        return sql;
    const QString existing = SqlWhereClause(sql);
    if (!existing.isEmpty())
        parts.prepend(bracketed(existing));
    return SetSqlWhereClause(sql, parts.join(QLatin1String(" and ")));
}

} // namespace fb
