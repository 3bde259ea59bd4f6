#pragma once
// The SQL clause tool: reads a statement's text the way the server will, so that
// named parameters, the main WHERE and ORDER BY clauses and the tables of a SELECT
// can be found and replaced while the rest of the text stays exactly as written.
//
// Everything works on the top level of the statement: text inside brackets (sub-
// selects, function calls, derived tables), inside literals ('...' and "...", which
// dialect 1 both reads as texts, with doubled quotes inside) and inside comments
// (-- to the end of the line, /* ... */) is never taken for a clause or a parameter.

#include <QString>
#include <QStringList>

#include <vector>

namespace fb {

enum class StatementKind {
    Unknown,
    Select,          // also WITH ... SELECT
    SelectForUpdate, // reported by the server after preparing
    Insert,
    Update,
    Delete,
    UpdateOrInsert,  // UPDATE OR INSERT, MERGE
    ExecProcedure,   // EXECUTE PROCEDURE, EXECUTE BLOCK
    Ddl,             // CREATE, ALTER, DROP, RECREATE, COMMENT, GRANT, REVOKE, DECLARE
    Other,           // SET ..., COMMIT, ROLLBACK and the like
};

// The kind from the first keyword of the text (comments and blanks skipped).
StatementKind SqlStatementKind(const QString& sql);

// Named parameters ":name" (letters, digits, "_" and "$"; the name compares without
// regard to case) turned into the server's positional "?" markers. DDL has none
// (PSQL bodies name their variables ":name"); EXECUTE BLOCK has them only in its
// header, before AS.
struct NamedParams {
    QString positionalSql;    // the text with every ":name" replaced by "?"
    QStringList positions;    // the name of each "?" in order, as written
    QStringList names;        // every name once, in order of first use
};
NamedParams ParseNamedParams(const QString& sql);

// The tables (and selectable procedures) named in the top-level FROM clause of a
// SELECT, including joined ones, in order, as written (derived tables are skipped).
QStringList SqlTables(const QString& select);

// The expression of the main SELECT's top-level select-list item that carries the
// alias `alias` ("RDB$DB_KEY DB_KEY", "K + 1 as NR"; compared without regard to
// case), as written; empty when no item is selected under that alias. A condition
// must name the expression: the server knows select-list aliases in ORDER BY only.
QString SqlSelectExpression(const QString& select, const QString& alias);

// Whether the text ends inside a "--" comment (whatever is appended on the same line
// would be part of it).
bool EndsInLineComment(const QString& sql);

// The SELECT with "skip rows" after its main SELECT keyword (comments before it
// allowed); unchanged when the text is no SELECT.
QString SqlWithSkip(const QString& select, int rows);

// The main WHERE condition without the keyword, trimmed; empty when there is none.
QString SqlWhereClause(const QString& sql);
// The text with its main WHERE condition replaced, or added before GROUP BY, HAVING,
// PLAN, UNION, ORDER BY, ROWS or FOR UPDATE when there was none. An empty
// condition removes the clause.
QString SetSqlWhereClause(const QString& sql, const QString& condition);
// The main ORDER BY list without the keywords, trimmed; empty when there is none. A
// comment after the clause's last word is not part of it.
QString SqlOrderClause(const QString& sql);
// The text with its main ORDER BY list replaced, or added (before ROWS or FOR UPDATE,
// else at the end). An empty list removes the clause.
QString SetSqlOrderClause(const QString& sql, const QString& orderList);

// Named conditions (name, SQL text, enabled) of a statement. Applying them puts every
// enabled condition with a text, in brackets and joined with " and ", into the main
// WHERE clause; an existing condition is bracketed too, so that its own "or" keeps
// its meaning.
struct SqlCondition {
    QString name;
    QString text;
    bool enabled = true;
};

class SqlConditions {
public:
    // A condition of the same name (compared without regard to case) is replaced.
    void Add(const QString& name, const QString& text, bool enabled = true);
    void Remove(const QString& name);
    void Clear();
    bool IsEmpty() const { return items_.empty(); }
    int Count() const { return static_cast<int>(items_.size()); }
    const std::vector<SqlCondition>& Items() const { return items_; }

    // nullptr when there is no condition of that name.
    SqlCondition* Find(const QString& name);
    const SqlCondition* Find(const QString& name) const;
    // Raise EDatabaseError naming the condition when there is none of that name.
    SqlCondition& ByName(const QString& name);
    void SetEnabled(const QString& name, bool enabled);

    // The text with the enabled conditions added; unchanged when none is enabled.
    QString ApplyTo(const QString& sql) const;

private:
    std::vector<SqlCondition> items_;
};

} // namespace fb
