/*
 * Asks the server the prepared questions and records plain answers, leaving the wording to the
 * caller. AskServerAboutSelections first settles the fields, reading each table's columns once,
 * then goes through the selections: dates node by node, and after that the whole statement. The
 * order matters, because askNode consults the field answers and askStatement runs only for
 * selections whose nodes all passed. The statements built here are prepared but not executed.
 */
#include "selection/HealthServer.h"

#include "selection/ServerCheck.h"

#include "platform/fbclient/Statement.h"
#include "platform/fbclient/Transaction.h"

#include "basis/Exceptions.h"

#include <optional>

namespace {

HealthColumnKind kindOfColumn(const fb::ColumnInfo& column)
{
    switch (column.type) {
    case fb::ColumnType::Char:
    case fb::ColumnType::VarChar: return HealthColumnKind::Text;
    // Blob subtype 1 is text in Firebird; other blobs cannot be compared as text.
    case fb::ColumnType::Blob: return column.subType == 1 ? HealthColumnKind::Text : HealthColumnKind::Other;
    case fb::ColumnType::SmallInt:
    case fb::ColumnType::Integer:
    case fb::ColumnType::BigInt:
    case fb::ColumnType::Float:
    case fb::ColumnType::Double: return HealthColumnKind::Number;
    case fb::ColumnType::Date:
    // A timestamp counts as a date, so a field of type D may name either.
    case fb::ColumnType::Timestamp: return HealthColumnKind::Date;
    case fb::ColumnType::Time: return HealthColumnKind::Time;
    default: return HealthColumnKind::Other;
    }
}

// Whether a column of that kind can stand where the type letter puts it.
bool compatible(const QString& letter, HealthColumnKind kind)
{
    if (letter == QLatin1String("C"))
        return kind == HealthColumnKind::Text;
    if (letter == QLatin1String("D"))
        return kind == HealthColumnKind::Date;
    if (letter == QLatin1String("F") || letter == QLatin1String("I") || letter == QLatin1String("S"))
        return kind == HealthColumnKind::Number;
    // A missing or other type letter sets no demand on the column, so no wrong type is reported
    // for it.
    return true;
}

HealthRefusal refusalOf(const EDatabaseError& e)
{
    // Filled by position, so the order must match the members of HealthRefusal.
    return {true, e.serverMessage(), e.message(), e.sqlCode()};
}

// Upper-case column names to their kinds; nullopt for no such table. The columns of
// a prepared SELECT * are the table's, and a prepare costs one round trip where
// reading the system tables costs three.
std::optional<QHash<QString, HealthColumnKind>> readColumns(fb::Database& db, const SqlText& selectAll)
{
    if (selectAll.isEmpty())
        return std::nullopt;
    fb::Statement statement(&db, &db.ReadTransaction());
    statement.SetSQL(selectAll.str());
    try {
        statement.Prepare();
    } catch (const EDatabaseError& e) {
        // Firebird's SQL code -204 covers an unknown table, which is an answer here. Any other
        // error, a lost connection included, ends the check.
        if (e.sqlCode() == -204)
            return std::nullopt;
        throw;
    }
    QHash<QString, HealthColumnKind> columns;
    for (const fb::ColumnInfo& column : statement.Columns())
        columns.insert(column.name.trimmed().toUpper(), kindOfColumn(column));
    return columns;
}

QHash<QString, HealthFieldAnswer> askFields(fb::Database& db, const HealthQuestions& questions)
{
    QHash<QString, std::optional<QHash<QString, HealthColumnKind>>> tables;
    for (const HealthTableQuestion& table : questions.tables)
        tables.insert(table.table, readColumns(db, table.selectAll));
    QHash<QString, HealthFieldAnswer> answers;
    for (const HealthFieldQuestion& field : questions.fields) {
        HealthFieldAnswer answer;
        // value() returns a copy; the const reference keeps it alive while the iterator below
        // points into it. A table that was not asked about yields nullopt and counts as missing.
        const auto& columns = tables.value(field.table.toUpper());
        if (!columns || columns->isEmpty()) {
            answer.state = HealthFieldAnswer::State::NoTable;
        } else if (const auto it = columns->constFind(field.column); it == columns->cend()) {
            answer.state = HealthFieldAnswer::State::NoColumn;
        } else {
            // Kept for a wrong type too, because the report names the kind that was found.
            answer.kind = *it;
            if (!compatible(field.typeLetter, *it))
                answer.state = HealthFieldAnswer::State::WrongType;
        }
        answers.insert(field.alias.toCaseFolded(), answer);
    }
    return answers;
}

// Prepares the statement; a refusal is the answer, a lost connection throws.
HealthRefusal prepare(fb::Database& db, const SqlText& sql)
{
    fb::Statement statement(&db, &db.ReadTransaction());
    statement.SetSQL(sql.str());
    try {
        statement.Prepare();
    } catch (const EDatabaseError& e) {
        // An error without SQL code on a closed connection says nothing about the statement, so it
        // is passed on instead of being recorded as a refusal.
        if (e.sqlCode() == 0 && !db.Connected())
            throw;
        return refusalOf(e);
    }
    return {};
}

SqlText selectFrom(const SqlText& from, const SqlText& where, const SqlText& order)
{
    // The constant 1 is enough, since only the conditions, the sort list and the tables are under
    // test. An empty part leaves out its keyword: with no sort list the text ends after the WHERE
    // condition.
    SqlText sql = SqlText::Keyword("SELECT 1 FROM ") + from;
    if (!where.isEmpty())
        sql += SqlText::Keyword(" WHERE ") + where;
    if (!order.isEmpty())
        sql += SqlText::Keyword(" ORDER BY ") + order;
    return sql;
}

// The dates of one node; whether all of them convert.
bool askNode(fb::Database& db, const HealthAnswers& answers, const HealthNodeQuestion& node, HealthNodeAnswer& answer)
{
    // A node that already has a problem costs no round trip, and false keeps the whole statement
    // from being asked.
    if (HealthFieldBroken(answers, node.alias) || !node.localProblem.isEmpty())
        return false;
    // The server converts literals only when it runs the statement, so each date is
    // asked about on its own.
    for (const QString& date : node.dates) {
        // The first refused date ends the loop, as the answer has room for one date and its
        // reason.
        if (!ServerConverts(db, date, QStringLiteral("D"), &answer.whyNoDate)) {
            answer.dateRefused = true;
            answer.refusedDate = date;
            return false;
        }
    }
    return true;
}

// The whole condition and sort list; when refused, each node alone, then the sort
// list alone, so the refusal can be put where it belongs.
void askStatement(fb::Database& db, const HealthQuestions& questions, const HealthSelectionQuestion& selection,
                  HealthSelectionAnswer& answer)
{
    // Without tables, or with neither condition nor sort list, there is nothing to prepare, and
    // statementAsked keeps its initial value.
    if (questions.from.isEmpty() || !selection.statementProblem.isEmpty()
        || (selection.where.isEmpty() && selection.order.isEmpty()))
        return;
    answer.statementAsked = true;
    // An accepted selection costs one prepare. A refused one with 4 nodes costs 5, or 6 when no
    // node is refused alone and there is a sort list to try.
    answer.whole = prepare(db, selectFrom(questions.from, selection.where, selection.order));
    if (!answer.whole.refused)
        return;
    bool placed = false;
    for (std::size_t i = 0; i < selection.nodes.size(); ++i) {
        answer.nodes[i].alone = prepare(db, selectFrom(questions.from, selection.nodes[i].sql, SqlText()));
        placed = placed || answer.nodes[i].alone.refused;
    }
    if (!placed && !selection.order.isEmpty())
        answer.sortAlone = prepare(db, selectFrom(questions.from, SqlText(), selection.order));
}

} // namespace

HealthAnswers AskServerAboutSelections(fb::Database& db, const HealthQuestions& questions,
                                       const std::function<bool(int done, int total)>& progress)
{
    HealthAnswers answers;
    answers.fields = askFields(db, questions);
    // Assumes a full run; an early stop lowers it below.
    answers.rowsDone = questions.rows;
    for (const HealthSelectionQuestion& selection : questions.selections) {
        // Unreadable selections get no answer and no progress call, so the number of done rows can
        // jump. The report skips them in the same way when it pairs answers with selections.
        if (!selection.unreadable.isEmpty())
            continue;
        HealthSelectionAnswer& answer = answers.selections.emplace_back();
        // One answer per node, at the same index, even for nodes about which nothing is asked.
        answer.nodes.resize(selection.nodes.size());
        bool nodesFine = true;
        for (std::size_t i = 0; i < selection.nodes.size(); ++i)
            nodesFine = askNode(db, answers, selection.nodes[i], answer.nodes[i]) && nodesFine;
        if (nodesFine)
            askStatement(db, questions, selection, answer);
        // Stopping after row 2 of 5 sets rowsDone to 3, and the report then covers rows 0 to 2.
        if (progress && !progress(selection.row + 1, questions.rows)) {
            answers.rowsDone = selection.row + 1;
            break;
        }
    }
    return answers;
}
