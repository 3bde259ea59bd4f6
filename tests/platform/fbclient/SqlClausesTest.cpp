// The SQL clause tool works on the top level of a statement only: brackets, literals
// in either quote and comments never hide or fake a clause or a parameter.

#include "platform/fbclient/SqlClauses.h"

#include "basis/Exceptions.h"


#include <gtest/gtest.h>

namespace {

// Runs tables of SQL texts through the clause functions and compares the results with exact
// strings, so blanks, line ends and letter case count as well. The functions take and return plain
// text, and no database is needed. Reading comes first (parameters, statement kind, tables, select
// items, where and order by), then rewriting of clauses. SqlConditions builds on that: it holds
// named conditions that can be switched on and off and joins the enabled ones into a statement's
// where clause. Texts from a failing row are printed with it, since a loop covers many cases in
// one test.
struct ParamCase {
    const char* sql;
    const char* positional;
    // One entry for each question mark in the positional text, in order and spelled as at that
    // place. A question mark that was already in the source gets an empty entry, so the index
    // still matches the position.
    QStringList positions;
    // The distinct names in order of first appearance, keeping the first spelling: P$O$A, x, p$o$a
    // in positions become P$O$A, x here.
    QStringList names;
};

TEST(SqlText, NamedParamsBecomePositionalOutsideLiteralsAndComments)
{
    // A name ends at the first character that cannot belong to it, so :A||'x' gives A. In an
    // execute block the :X in the header is a parameter, while the :X after "as" is a variable and
    // must stay as written.
    const ParamCase cases[] = {
        {"select * from T where A = :A and B = :b", "select * from T where A = ? and B = ?", {"A", "b"}, {"A", "b"}},
        // the same name twice is one parameter in two places, without regard to case
        {"select * from T where A > :P$O$A or (B = :x and A = :p$o$a)",
         "select * from T where A > ? or (B = ? and A = ?)",
         {"P$O$A", "x", "p$o$a"},
         {"P$O$A", "x"}},
        {"select ':no', \":nein\" from T where A = :ja -- :kommentar\n and B = 1 /* :block */",
         "select ':no', \":nein\" from T where A = ? -- :kommentar\n and B = 1 /* :block */",
         {"ja"},
         {"ja"}},
        {"select 'it''s :x' from T where A = :Wert", "select 'it''s :x' from T where A = ?", {"Wert"}, {"Wert"}},
        {"select * from T where A = ?", "select * from T where A = ?", {""}, {}},
        // PSQL variables are not parameters
        {"create procedure P as declare variable V integer; begin select 1 from T into :V; end",
         "create procedure P as declare variable V integer; begin select 1 from T into :V; end",
         {},
         {}},
        {"execute block (X integer = :X) returns (Y integer) as begin Y = :X; suspend; end",
         "execute block (X integer = ?) returns (Y integer) as begin Y = :X; suspend; end",
         {"X"},
         {"X"}},
        {"select * from T where A=:A||'x'", "select * from T where A=?||'x'", {"A"}, {"A"}},
    };
    for (const ParamCase& c : cases) {
        const fb::NamedParams p = fb::ParseNamedParams(QString::fromUtf8(c.sql));
        EXPECT_EQ(p.positionalSql, QString::fromUtf8(c.positional)) << c.sql;
        EXPECT_EQ(p.positions, c.positions) << c.sql;
        EXPECT_EQ(p.names, c.names) << c.sql;
    }
}

// Blanks, comments and an opening bracket before the first keyword are passed over, and a leading
// "with" counts as a select. One word is not always enough: "update or insert" must be told apart
// from "update". Unknown means that no keyword was found at all, as in an empty text or a lone
// comment; Other means a statement outside the named kinds, such as "set generator".
TEST(SqlText, StatementKindFromTheFirstKeyword)
{
    const std::pair<const char*, fb::StatementKind> cases[] = {
        {"  Select * from T", fb::StatementKind::Select},
        {"/* note */ -- more\n select 1 from T", fb::StatementKind::Select},
        {"with X as (select 1 A from T) select * from X", fb::StatementKind::Select},
        {"(select 1 from T)", fb::StatementKind::Select},
        {"insert into T values (1)", fb::StatementKind::Insert},
        {"update T set A = 1", fb::StatementKind::Update},
        {"update or insert into T (A) values (1) matching (A)", fb::StatementKind::UpdateOrInsert},
        {"delete from T", fb::StatementKind::Delete},
        {"execute procedure P", fb::StatementKind::ExecProcedure},
        {"create table T (A integer)", fb::StatementKind::Ddl},
        {"set generator G to 1", fb::StatementKind::Other},
        {"", fb::StatementKind::Unknown},
        {"  -- only a comment", fb::StatementKind::Unknown},
    };
    for (const auto& [sql, kind] : cases)
        EXPECT_EQ(fb::SqlStatementKind(QString::fromUtf8(sql)), kind) << sql;
}

// Names come back in the order written, in their own spelling and without aliases. A derived table
// adds nothing, a selectable procedure is listed without its arguments, and a common table
// expression is listed by its own name, W, rather than by the table it reads. In a union the first
// select decides, and an update gives an empty list.
TEST(SqlText, TablesOfTheMainFromClause)
{
    const std::pair<const char*, QStringList> cases[] = {
        {"select * from KUNDEN", {"KUNDEN"}},
        {"select k.NAME from KUNDEN k, KONTAKTE c where k.KDNR = c.KDNR", {"KUNDEN", "KONTAKTE"}},
        {"select * from KUNDEN k left outer join KONTAKTE c on (c.KDNR = k.KDNR) inner join ORTE o on o.ORT = k.ORT "
         "order by 1",
         {"KUNDEN", "KONTAKTE", "ORTE"}},
        {"select (select max(X) from INNEN) from AUSSEN where A in (select A from SUB)", {"AUSSEN"}},
        {"select * from (select * from ABGELEITET) d, ECHT", {"ECHT"}},
        {"select * from KVR_LOCK20(:a, 'b')", {"KVR_LOCK20"}},
        {"select skip 5 * from Kunden where NAME = 'from X'", {"Kunden"}},
        {"with W as (select * from CTE_QUELLE) select * from W", {"W"}},
        {"select 1 from RDB$DATABASE union select 2 from ANDERE", {"RDB$DATABASE"}},
        {"update KUNDEN set A = 1", {}},
    };
    for (const auto& [sql, tables] : cases)
        EXPECT_EQ(fb::SqlTables(QString::fromUtf8(sql)), tables) << sql;
}

// Looks up a select item by its alias, without regard to case, and returns the text in front of
// the alias. Leading first, skip and distinct are not part of the item: in "skip :n K + 1 NR" the
// skip takes :n, which leaves "K + 1" for NR.
TEST(SqlText, ExpressionOfAnAliasedSelectItem)
{
    struct Case {
        const char* sql;
        const char* alias;
        // Empty when the main select list has no item with this alias. That includes B in "A + B",
        // where the operator in front makes B an operand and not an alias.
        const char* expression;
    };
    const Case cases[] = {
        {"select RDB$DB_KEY DB_KEY, K, S from T", "db_key", "RDB$DB_KEY"},
        {"select K, RDB$DB_KEY as DB_KEY from T", "DB_KEY", "RDB$DB_KEY"},
        {"select first 10 skip (2 + 3) distinct d.RDB$DB_KEY DB_KEY from T d", "DB_KEY", "d.RDB$DB_KEY"},
        {"select skip :n K + 1 NR, S from T", "NR", "K + 1"},
        {"select coalesce(A, 'x, y') /* c */ as TXT from T", "TXT", "coalesce(A, 'x, y')"},
        {"select count(*) over () ANZAHL from T", "ANZAHL", "count(*) over ()"},
        {"with W as (select A X from Q) select X as Y from W", "Y", "X"},
        {"with W as (select A X from Q) select X as Y from W", "X", ""}, // inside the common table only
        // no alias: a plain or qualified column, an operator before the last word
        {"select K, d.S from T d", "K", ""},
        {"select K, d.S from T d", "S", ""},
        {"select A + B from T", "B", ""},
        {"select (select max(X) M from U) from T", "M", ""},
        {"select A from T where X = 'Y Z'", "Z", ""},
        {"update T set A = 1", "A", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fb::SqlSelectExpression(QString::fromUtf8(c.sql), QString::fromUtf8(c.alias)),
                  QString::fromUtf8(c.expression))
            << c.sql << " / " << c.alias;
}

struct ClauseCase {
    const char* sql;
    // Without the keyword, and empty when the main statement has no such clause; the same holds
    // for the order text.
    const char* where;
    const char* order;
};

// The where text ends at the next top-level clause, here group by, plan, for update, union or
// order by, and the order text ends at rows. In a union the two come from different places: "where
// A > 1 union ... where B < 2 order by 1" gives "A > 1" from the first select and "1" from the
// end. A comment between two parts of a condition stays in its text, because cutting it out would
// change what is put back.
TEST(SqlText, ReadsTheMainWhereAndOrderBy)
{
    const ClauseCase cases[] = {
        {"select * from T", "", ""},
        {"select * from T where A = 1 order by B desc, C", "A = 1", "B desc, C"},
        {"select * from T where (A = 1 or B = 2) and C in (select C from U where D = 3 order by D)",
         "(A = 1 or B = 2) and C in (select C from U where D = 3 order by D)",
         ""},
        {"select * from T where A = 'x order by y' group by A having count(*) > 1", "A = 'x order by y'", ""},
        {"select * from T where A = 1 plan (T natural) order by A rows 10", "A = 1", "A"},
        {"select * from T where A = 1 for update with lock", "A = 1", ""},
        {"select * from T order /* mitten */ by B", "", "B"},
        {"select A from T where A > 1 union select A from U where B < 2 order by 1", "A > 1", "1"},
        {"select * from T WHERE upper(NAME) like \"%WHERE%\"", "upper(NAME) like \"%WHERE%\"", ""},
        // A comment after a clause's last word belongs to no clause.
        {"select * from T where A = 1 -- Schluss", "A = 1", ""},
        {"select * from T where A = 1 -- x\r\norder by B /* y */", "A = 1", "B"},
        {"select * from T where A = 1 -- x\n and B = 2\norder by B", "A = 1 -- x\n and B = 2", "B"},
    };
    for (const ClauseCase& c : cases) {
        EXPECT_EQ(fb::SqlWhereClause(QString::fromUtf8(c.sql)), QString::fromUtf8(c.where)) << c.sql;
        EXPECT_EQ(fb::SqlOrderClause(QString::fromUtf8(c.sql)), QString::fromUtf8(c.order)) << c.sql;
    }
}

// Shared by the where, order by and skip tests; the skip test leaves the value empty and does not
// read it.
struct ReplaceCase {
    const char* sql;
    // The new clause text without its keyword. Empty or nothing but blanks means that the clause
    // is to be removed, keyword included.
    const char* value;
    const char* expected;
};

// A new where clause must go in front of whatever may follow it, here group by, order by or rows,
// and behind the whole from clause. The where of a subquery in the select list is not taken for
// the main one, so that statement gets a second where at its end. Update and delete statements are
// handled the same way.
TEST(SqlText, ReplacesOrAddsTheWhereClauseKeepingTheRest)
{
    const ReplaceCase cases[] = {
        {"select * from T", "A = 1", "select * from T where A = 1"},
        {"select * from T order by B", "A = 1", "select * from T where A = 1 order by B"},
        {"select A, count(*) from T group by A", "A > 0", "select A, count(*) from T where A > 0 group by A"},
        {"select * from T where X = 2 order by B", "A = 1", "select * from T where A = 1 order by B"},
        {"select * from T where X = 2 order by B", "", "select * from T order by B"},
        {"select * from T where X = 2", "  ", "select * from T"},
        {"select (select U.A from U where U.B = T.B) from T", "T.C = 'x'",
         "select (select U.A from U where U.B = T.B) from T where T.C = 'x'"},
        {"select * from T rows 5", "A = 1", "select * from T where A = 1 rows 5"},
        {"update T set A = 1 where B = 2", "B = 3", "update T set A = 1 where B = 3"},
        {"delete from T", "B = 3", "delete from T where B = 3"},
        // A line comment keeps its line; nothing added lands in it.
        {"select * from T -- Kunden", "A = 1", "select * from T -- Kunden\nwhere A = 1"},
        {"select * from T where X = 2 -- alt\r\norder by B", "A = 1",
         "select * from T where A = 1 -- alt\r\norder by B"},
        {"select * from T /* alle */ order by B", "A = 1", "select * from T /* alle */ where A = 1 order by B"},
    };
    for (const ReplaceCase& c : cases)
        EXPECT_EQ(fb::SetSqlWhereClause(QString::fromUtf8(c.sql), QString::fromUtf8(c.value)),
                  QString::fromUtf8(c.expected))
            << c.sql;
}

// The order by goes in front of rows and for update. A trailing blank is not doubled: "'order by'
// " followed by the new clause keeps one space between them. After a line comment the clause
// starts on a new line, and a Windows line end in front of the old clause comes out as a plain
// line feed.
TEST(SqlText, ReplacesOrAddsTheOrderByKeepingTheRest)
{
    const ReplaceCase cases[] = {
        {"Select * from KUNDEN", "KDNR", "Select * from KUNDEN order by KDNR"},
        {"select * from T where A = 1 order by B", "C desc, D", "select * from T where A = 1 order by C desc, D"},
        {"select * from T order by B rows 1 to 10", "C", "select * from T order by C rows 1 to 10"},
        {"select * from T for update", "C", "select * from T order by C for update"},
        {"select * from T order by B", "", "select * from T"},
        {"select * from T where A = 'order by' ", "C", "select * from T where A = 'order by' order by C"},
        {"select * from T where A in (select A from U order by A)", "B",
         "select * from T where A in (select A from U order by A) order by B"},
        {"select * from T where A > 1 -- Notiz", "C", "select * from T where A > 1 -- Notiz\norder by C"},
        {"select * from T where A > 1 -- Notiz\r\norder by B desc", "C",
         "select * from T where A > 1 -- Notiz\norder by C"},
        {"-- Kopf\nselect * from T order by B -- Ende", "C", "-- Kopf\nselect * from T order by C -- Ende"},
    };
    for (const ReplaceCase& c : cases)
        EXPECT_EQ(fb::SetSqlOrderClause(QString::fromUtf8(c.sql), QString::fromUtf8(c.value)),
                  QString::fromUtf8(c.expected))
            << c.sql;
}

TEST(SqlText, EnabledConditionsJoinTheWhereClauseInBrackets)
{
    fb::SqlConditions conditions;
    // Added without a third argument, a condition is enabled from the start.
    conditions.Add(QStringLiteral("SATZARTEN"), QStringLiteral("ART = :ART"));
    // Added switched off, so the first ApplyTo leaves it out. The blank at its end is dropped when
    // it is joined, while the double blanks inside stay as they are.
    conditions.Add(QStringLiteral("NEXTRECORD"), QStringLiteral("(A >  :P$O$A)  or (B <  :P$O$B and A =  :P$O$A) "),
                   false);
    // Enabled but without text: it puts no empty brackets into the where clause, yet it still
    // counts as an entry.
    conditions.Add(QStringLiteral("LEER"), QString());
    conditions.Add(QStringLiteral("FILTER"), QStringLiteral("ORT = 'Köln'"));

    const QString plain = QStringLiteral("select * from T order by A");
    // The first two enabled texts are joined with "and", in the order they were added, and the new
    // clause lands in front of the existing order by.
    EXPECT_EQ(conditions.ApplyTo(plain), QStringLiteral("select * from T where (ART = :ART) and (ORT = 'Köln') order by A"));

    // Names are matched without regard to case; this enables the entry added as NEXTRECORD.
    conditions.SetEnabled(QStringLiteral("nextrecord"), true);
    conditions.SetEnabled(QStringLiteral("FILTER"), false);
    // an existing condition keeps its own "or" inside its brackets
    EXPECT_EQ(conditions.ApplyTo(QStringLiteral("select * from T where X = 1 or Y = 2")),
              QStringLiteral("select * from T where (X = 1 or Y = 2) and (ART = :ART) and "
                             "((A >  :P$O$A)  or (B <  :P$O$B and A =  :P$O$A))"));

    conditions.Add(QStringLiteral("satzarten"), QStringLiteral("ART = 2"), false); // same name replaces
    // Still SATZARTEN, NEXTRECORD, LEER and FILTER: the replacement added no fifth entry, and LEER
    // is included although its text is empty.
    EXPECT_EQ(conditions.Count(), 4);
    conditions.Remove(QStringLiteral("NEXTRECORD"));
    // What remains is a disabled SATZARTEN, an empty LEER and a disabled FILTER, so there is
    // nothing to join and the statement must come back exactly as it was.
    EXPECT_EQ(conditions.ApplyTo(plain), plain); // nothing enabled: unchanged
    // Find answers a missing name with a null pointer, which the caller must check, while
    // SetEnabled and ByName throw.
    EXPECT_EQ(conditions.Find(QStringLiteral("NEXTRECORD")), nullptr);
    EXPECT_THROW(conditions.SetEnabled(QStringLiteral("NEXTRECORD"), true), EDatabaseError);
    EXPECT_THROW(conditions.ByName(QStringLiteral("PRIORRECORD")), EDatabaseError);

    // A condition that ends in a line comment closes its bracket on the next line.
    fb::SqlConditions commented;
    // On the same line the closing bracket would become part of the comment and leave the
    // condition open. The comment of the statement itself, "-- alt", stays behind the new clause.
    commented.Add(QStringLiteral("FILTER"), QStringLiteral("ORT = 'Wien' -- nur Wien"));
    EXPECT_EQ(commented.ApplyTo(QStringLiteral("select * from T where A = 1 -- alt\norder by A")),
              QStringLiteral("select * from T where (A = 1) and (ORT = 'Wien' -- nur Wien\n) -- alt\norder by A"));
}

// The skip goes directly after the select keyword of the main statement, past a leading comment
// and past the select inside a common table expression. A statement that is not a select comes
// back unchanged.
TEST(SqlText, SkipGoesBehindTheMainSelect)
{
    const ReplaceCase cases[] = {
        {"select * from T", "", "select skip 1 * from T"},
        {"/* Kopf */ Select A from T", "", "/* Kopf */ Select skip 1 A from T"},
        {"with X as (select A from T) select A from X", "", "with X as (select A from T) select skip 1 A from X"},
        {"update T set A = 1", "", "update T set A = 1"},
    };
    // The second argument is the number of rows to skip and appears in the text as "skip 1".
    for (const ReplaceCase& c : cases)
        EXPECT_EQ(fb::SqlWithSkip(QString::fromUtf8(c.sql), 1), QString::fromUtf8(c.expected)) << c.sql;
    // True when text appended directly would fall into the comment. A line feed at the end already
    // closes it, a block comment closes itself, and two dashes inside a literal do not start one.
    EXPECT_TRUE(fb::EndsInLineComment(QStringLiteral("select 1 -- x")));
    EXPECT_FALSE(fb::EndsInLineComment(QStringLiteral("select 1 -- x\n")));
    EXPECT_FALSE(fb::EndsInLineComment(QStringLiteral("select 1 /* x */")));
    EXPECT_FALSE(fb::EndsInLineComment(QStringLiteral("select '-- x'")));
}

} // namespace
