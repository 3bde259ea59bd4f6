/*
 * Checks a selection before it is handed back: the server prepares the SELECT built from the
 * model's texts, the condition values are tested against their field types, and a large table that
 * the plan reads whole is noted. CheckBeforeOk runs three steps in order: OkCheckQuestionOf copies
 * what is needed out of the model, AskServer works on those copies with the database, and
 * OkCheckOf turns the answer into what is displayed. Refusals travel as flags and messages in the
 * returned structs, while a connection lost during the prepare leaves as an exception.
 */
#include "selection/ServerCheck.h"

#include "selection/ConditionLabels.h"
#include "selection/NodeCondition.h"
#include "selection/NodeTable.h"
#include "selection/SelectionModel.h"

#include "platform/fbclient/ServerMessages.h"
#include "platform/fbclient/Statement.h"
#include "platform/fbclient/Transaction.h"

#include "basis/TextIds.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>

#include <algorithm>
#include <optional>

namespace {

// Tables the plan reads whole: in stored order (NATURAL), or in the order of a sort
// index with no index to pick the rows (ORDER without INDEX).
QStringList wholeTableReads(const QString& plan)
{
    // Group 1 is the name before the access method, group 3 the word INDEX behind a sort index.
    // "KUNDEN NATURAL" gives KUNDEN; "KUNDEN ORDER IX1 INDEX (IX2)" fills group 3 and is skipped
    // below, because there an index picks the rows.
    static const QRegularExpression read(
        QStringLiteral(R"(([A-Za-z][A-Za-z0-9_$]*) (NATURAL|ORDER [A-Za-z0-9_$]+(\s+INDEX)?))"));
    QStringList tables;
    for (auto it = read.globalMatch(plan); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        if (!match.captured(3).isEmpty())
            continue;
        const QString table = match.captured(1);
        // The same name can stand more than once in a plan; it is listed once, at its first
        // mention.
        if (!tables.contains(table, Qt::CaseInsensitive))
            tables << table;
    }
    return tables;
}

QString refusal(const EDatabaseError& e)
{
    // An exception without a server text has just its own message to show.
    return e.serverMessage().isEmpty() ? e.message() : GermanServerMessage(e.serverMessage());
}

// A date in the form the editor and its mask write (dd.mm.yyyy, optionally with
// hh:nn or hh:nn:ss) is judged here: a check while the user types must not wait on a
// server that may be far away or not answering. Other forms are left to the server,
// which reads more of them. Empty when the form is not that one; else whether it is a
// real day and time.
std::optional<bool> localDateVerdict(const QString& value)
{
    // Day, month and hour may have one digit, the year needs four: 1.2.2024 is judged here, 1.2.24
    // is left to the server.
    static const QRegularExpression form(
        QStringLiteral(R"(^\s*(\d{1,2})\.(\d{1,2})\.(\d{4})(?:\s+(\d{1,2}):(\d{2})(?::(\d{2}))?)?\s*$)"));
    const QRegularExpressionMatch match = form.match(value);
    if (!match.hasMatch())
        return std::nullopt;
    // QDate takes year, month, day, the reverse of the written order. 31.02.2024 has the right
    // form but is no real day and gives false.
    const QDate day(match.captured(3).toInt(), match.captured(2).toInt(), match.captured(1).toInt());
    if (!day.isValid())
        return false;
    if (match.captured(4).isEmpty())
        return true;
    // Without seconds group 6 is empty and toInt gives 0, so 12:30 is tested as 12:30:00. 24:00 is
    // no valid QTime.
    return QTime(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt()).isValid();
}

} // namespace

SqlText FromList(const TFieldList& fields)
{
    SqlText from;
    for (const QString& table : fields.Tables()) {
        if (!from.isEmpty())
            from += SqlText::Keyword(", ");
        from += SqlText::TableName(table);
    }
    return from;
}

ServerVerdict PrepareSelect(fb::Database& db, const SqlText& from, const SqlText& where, const SqlText& order)
{
    // No column is named in the select list, so a refusal can come only from the tables, the
    // condition or the sort.
    SqlText sql = SqlText::Keyword("SELECT 1 FROM ") + from;
    if (!where.isEmpty())
        sql += SqlText::Keyword(" WHERE ") + where;
    if (!order.isEmpty())
        sql += SqlText::Keyword(" ORDER BY ") + order;

    fb::Statement statement(&db, &db.ReadTransaction());
    statement.SetSQL(sql.str());
    ServerVerdict verdict;
    try {
        verdict.plan = statement.Plan();
        verdict.scannedTables = wholeTableReads(verdict.plan);
    } catch (const EDatabaseError& e) {
        // An error of the connection says nothing about the selection and must not be shown as a
        // refusal, so it goes on to the caller. Other server errors become the verdict.
        if ((e.sqlCode() == 0 && !db.Connected()) || fb::IsConnectionLost(e))
            throw;
        verdict.accepted = false;
        verdict.message = refusal(e);
    }
    return verdict;
}

bool ServerConverts(fb::Database& db, const QString& value, const QString& typeLetter, QString* message)
{
    SqlText cast;
    QString sent = value;
    if (typeLetter == QLatin1String("D")) {
        // An empty optional sends the value on to the server, a filled one decides here. The test
        // in the if is for presence; the verdict itself is *verdict.
        if (const std::optional<bool> verdict = localDateVerdict(value)) {
            if (!*verdict && message)
                *message = GermanServerMessage(QStringLiteral("conversion error from string \"%1\"").arg(value));
            return *verdict;
        }
        // The inner cast types the parameter as text, so that the server does the conversion to
        // TIMESTAMP itself. With a single cast the parameter would already be a TIMESTAMP.
        cast = SqlText::Keyword("SELECT CAST(CAST(:V AS VARCHAR(100)) AS TIMESTAMP) FROM RDB$DATABASE");
    } else if (typeLetter == QLatin1String("F") || typeLetter == QLatin1String("I")) {
        // The condition is written with the first comma as decimal point.
        const qsizetype comma = sent.indexOf(QLatin1Char(','));
        // 1,5 becomes 1.5. A second comma stays in the text for IsNumber to judge.
        if (comma >= 0)
            sent[comma] = QLatin1Char('.');
        if (!SqlText::IsNumber(sent)) {
            // The message quotes the value as it was typed, not the form with the decimal point.
            if (message)
                *message = GermanServerMessage(SqlText::LooksLikeNumber(sent)
                                                   ? QStringLiteral("numeric value is out of range")
                                                   : QStringLiteral("conversion error from string \"%1\"").arg(value));
            return false;
        }
        return true;
    } else {
        return true;
    }
    fb::Statement statement(&db, &db.ReadTransaction());
    statement.SetSQL(cast.str());
    statement.SetParamString(QStringLiteral("V"), sent);
    try {
        statement.ExecQuery();
        // A conversion error may show up only when the row is fetched, so executing alone does not
        // prove the value readable.
        statement.Next();
    } catch (const EDatabaseError& e) {
        if (message)
            *message = refusal(e);
        return false;
    }
    return true;
}

QString ValueDoesNotFit(const QString& value, const QString& alias, const QString& why)
{
    // The quotes belong to the search: without them the value 1 would be found in any reason that
    // contains the digit 1.
    if (why.contains(QLatin1Char('"') + value + QLatin1Char('"')))
        return TextByIdArgs(QStringLiteral("Eingabe passt nicht zum Feld %1: %2"), QStringLiteral("selektion_1949"),
                            {alias, why});
    return TextByIdArgs(QStringLiteral("Der Wert \"%1\" passt nicht zum Feld %2: %3"), QStringLiteral("selektion_1913"),
                        {value, alias, why});
}

std::vector<ds::Bookmark> ConditionNodes(TSelectionModel& model)
{
    std::vector<ds::Bookmark> nodes;
    const ds::Bookmark group = model.FindNodeById(model.ConditionGroupId);
    if (group == 0)
        return nodes;
    const ds::MemTableTree& tree = model.NodeTable().Tree();
    // A stack replaces recursion. Children are pushed in reverse so that the first is popped
    // first: A with children A1 and A2, followed by B, gives A, A1, A2, B.
    std::vector<ds::Bookmark> stack = tree.ChildrenOf(group);
    std::reverse(stack.begin(), stack.end());
    while (!stack.empty()) {
        const ds::Bookmark node = stack.back();
        stack.pop_back();
        nodes.push_back(node);
        const std::vector<ds::Bookmark> children = tree.ChildrenOf(node);
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
    return nodes;
}

bool ValueConverts(fb::Database& db, TSelectionModel& model, ds::Bookmark node, QString* message)
{
    return ValueConverts(db, model.ReadCondition(node), message);
}

bool ValueConverts(fb::Database& db, const NodeCondition& condition, QString* message)
{
    // A condition that could not be read properly is refused with the problem noted at reading,
    // before any value is looked at.
    if (!condition.problem.isEmpty()) {
        if (message)
            *message = condition.problem;
        return false;
    }
    // A range or a list converts when each of its values does; a relative date on a
    // date field always does.
    for (const QString& part : ValuesToConvert(condition)) {
        QString why;
        if (ServerConverts(db, part, condition.typeLetter, &why))
            continue;
        if (message)
            *message = ValueDoesNotFit(part, condition.alias, why);
        return false;
    }
    return true;
}

bool ValuesConvert(fb::Database& db, TSelectionModel& model, QString* message)
{
    for (const ds::Bookmark node : ConditionNodes(model))
        if (!ValueConverts(db, model, node, message))
            return false;
    return true;
}

OkCheck CheckBeforeOk(fb::Database& db, TSelectionModel& model, const LargeTableLookup& isLarge)
{
    const OkCheckQuestion question = OkCheckQuestionOf(model);
    if (question.Empty())
        return OkCheck{};
    return OkCheckOf(AskServer(db, question), isLarge);
}

OkCheckQuestion OkCheckQuestionOf(TSelectionModel& model)
{
    OkCheckQuestion question;
    question.from = FromList(model.FieldList);
    // Without a table the question counts as empty already, and the WHERE and ORDER BY texts are
    // not built.
    if (question.from.isEmpty())
        return question;
    question.where = model.ReturnedWhereSql();
    question.order = model.ReturnedOrderSql();
    // With a host filter the conditions stay out of the question, so AskServer prepares the
    // statement but converts no values.
    if (question.Empty() || model.UsesHostFilter())
        return question;
    for (const ds::Bookmark node : ConditionNodes(model))
        question.conditions.push_back(model.ReadCondition(node));
    return question;
}

OkCheckAnswer AskServer(fb::Database& db, const OkCheckQuestion& question)
{
    OkCheckAnswer answer;
    if (question.Empty())
        return answer;
    const ServerVerdict verdict = PrepareSelect(db, question.from, question.where, question.order);
    if (!verdict.accepted) {
        answer.refused = true;
        answer.message = verdict.message;
        return answer;
    }
    // Values are tested once the statement is accepted. The first that fails ends the check, and
    // scannedTables stays empty in a refused answer.
    for (const NodeCondition& condition : question.conditions) {
        if (!ValueConverts(db, condition, &answer.message)) {
            answer.refused = true;
            return answer;
        }
    }
    answer.scannedTables = verdict.scannedTables;
    return answer;
}

OkCheck OkCheckOf(const OkCheckAnswer& answer, const LargeTableLookup& isLarge)
{
    OkCheck check;
    check.refused = answer.refused;
    check.message = answer.message;
    if (check.refused)
        return check;
    for (const QString& table : answer.scannedTables) {
        // A missing lookup function and an unknown size both count as not large. There is room for
        // one note, so the first large table ends the search.
        if (isLarge && isLarge(table).value_or(false)) {
            check.fullScanNote = TextByIdArgs(QStringLiteral("Hinweis: Die Selektion liest die ganze Tabelle %1 "
                                                             "(kein passender Index)"),
                                              QStringLiteral("selektion_1900"), {table});
            break;
        }
    }
    return check;
}
