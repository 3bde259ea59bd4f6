#include "selection/HealthCheck.h"

#include "selection/CollectedMessages.h"
#include "selection/ConditionLabels.h"
#include "selection/NodeCondition.h"
#include "selection/NodeTable.h"
#include "selection/SelectionFiles.h"
#include "selection/SelectionModel.h"
#include "selection/ServerCheck.h"

#include "platform/fbclient/Statement.h"
#include "platform/fbclient/Transaction.h"

#include "basis/Exceptions.h"
#include "basis/TextIds.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <optional>

namespace {

// What a column holds, as far as a condition's template cares.
enum class ColumnKind { Text, Number, Date, Time, Other };

ColumnKind kindOfColumn(const fb::ColumnInfo& column)
{
    switch (column.type) {
    case fb::ColumnType::Char:
    case fb::ColumnType::VarChar: return ColumnKind::Text;
    case fb::ColumnType::Blob: return column.subType == 1 ? ColumnKind::Text : ColumnKind::Other;
    case fb::ColumnType::SmallInt:
    case fb::ColumnType::Integer:
    case fb::ColumnType::BigInt:
    case fb::ColumnType::Float:
    case fb::ColumnType::Double: return ColumnKind::Number;
    case fb::ColumnType::Date:
    case fb::ColumnType::Timestamp: return ColumnKind::Date;
    case fb::ColumnType::Time: return ColumnKind::Time;
    default: return ColumnKind::Other;
    }
}

// Whether a column of that kind can stand where the type letter puts it.
bool compatible(const QString& letter, ColumnKind kind)
{
    if (letter == QLatin1String("C"))
        return kind == ColumnKind::Text;
    if (letter == QLatin1String("D"))
        return kind == ColumnKind::Date;
    if (letter == QLatin1String("F") || letter == QLatin1String("I") || letter == QLatin1String("S"))
        return kind == ColumnKind::Number;
    return true;
}

QString kindWord(ColumnKind kind)
{
    switch (kind) {
    case ColumnKind::Text: return QStringLiteral("Text");
    case ColumnKind::Number: return QStringLiteral("Zahl");
    case ColumnKind::Date: return QStringLiteral("Datum");
    case ColumnKind::Time: return QStringLiteral("Uhrzeit");
    case ColumnKind::Other: break;
    }
    return QStringLiteral("anderer Typ");
}

// The columns of each table the field list names, read once.
class Schema {
public:
    explicit Schema(fb::Database& db) : db_(db) {}

    bool HasTable(const QString& table) { return !Columns(table).isEmpty(); }
    // Upper-case column name to its kind; empty for an unknown table.
    const QHash<QString, ColumnKind>& Columns(const QString& table)
    {
        const QString key = table.toUpper();
        auto it = tables_.find(key);
        if (it == tables_.end())
            it = tables_.insert(key, Read(key));
        return *it;
    }

private:
    QHash<QString, ColumnKind> Read(const QString& table)
    {
        // The columns of a prepared SELECT * are the table's, and a prepare costs one
        // round trip where reading the system tables costs three.
        QHash<QString, ColumnKind> columns;
        SqlText sql;
        try {
            sql = SqlText::Keyword("SELECT * FROM ") + SqlText::TableName(table);
        } catch (const Exception&) {
            return columns; // no table can have that name
        }
        fb::Statement statement(&db_, &db_.ReadTransaction());
        statement.SetSQL(sql.str());
        try {
            statement.Prepare();
        } catch (const EDatabaseError& e) {
            if (e.sqlCode() == -204)
                return columns; // no such table
            throw;
        }
        for (const fb::ColumnInfo& column : statement.Columns())
            columns.insert(column.name.trimmed().toUpper(), kindOfColumn(column));
        return columns;
    }

    fb::Database& db_;
    QHash<QString, QHash<QString, ColumnKind>> tables_;
};

QString text(const char16_t* defaultText, const char* id, const QStringList& args)
{
    return TextByIdArgs(QString::fromUtf16(defaultText), QString::fromLatin1(id), args);
}

// The problem of one field of the field list; empty when it is fine.
QString fieldProblem(Schema& schema, const TFieldList& fields, const QString& alias)
{
    const QString reference = fields.FieldReference(alias);
    const qsizetype dot = reference.indexOf(QLatin1Char('.'));
    if (dot <= 0)
        return QString(); // no table named: the server decides when the condition prepares
    const QString table = reference.left(dot);
    const QString column = reference.mid(dot + 1).toUpper();
    if (!schema.HasTable(table))
        return text(u"Die Tabelle %1 gibt es nicht", "selektion_1910", {table});
    const auto& columns = schema.Columns(table);
    const auto it = columns.find(column);
    if (it == columns.end())
        return text(u"Die Spalte %1 gibt es in der Tabelle %2 nicht", "selektion_1911", {column, table});
    const QString letter = fields.TypeLetter(alias);
    if (!compatible(letter, *it))
        return text(u"Die Spalte %1 ist vom Typ %2, die Feldliste nennt %3", "selektion_1912",
                    {reference, kindWord(*it), fields.TypeWord(alias)});
    return QString();
}

class SelectionChecker {
public:
    SelectionChecker(fb::Database& db, TSelectionModel& model, Schema& schema, HealthReport& report)
        : db_(db), model_(model), report_(report), from_(FromList(model.FieldList))
    {
        for (const QString& alias : model.FieldList.Aliases())
            fieldProblems_.insert(alias.toCaseFolded(), fieldProblem(schema, model.FieldList, alias));
    }

    void Check(const QString& name)
    {
        name_ = name;
        bool nodesFine = true;
        std::vector<CheckedNode> checked;
        for (const ds::Bookmark node : ConditionNodes(model_)) {
            if (std::optional<SqlText> sql = CheckNode(node))
                checked.push_back({node, std::move(*sql)});
            else
                nodesFine = false;
        }
        if (nodesFine)
            CheckStatement(checked);
    }

    // Fields of the list that are broken and that no selection used.
    void ReportUnusedFields()
    {
        for (const QString& alias : model_.FieldList.Aliases()) {
            const QString problem = fieldProblems_.value(alias.toCaseFolded());
            if (!problem.isEmpty() && !usedAliases_.contains(alias.toCaseFolded()))
                report_.problems.push_back({QString(), 0, alias, problem});
        }
    }

private:
    // A condition node that passed its own checks, with its SQL fragment.
    struct CheckedNode {
        ds::Bookmark node;
        SqlText sql;
    };

    void Add(ds::Bookmark node, const QString& message)
    {
        report_.problems.push_back({name_, node ? model_.NodeId(node) : 0,
                                    node ? model_.NodeText(node, NodeFields::Bezeichnung) : QString(), message});
    }

    // The field and the value of one condition; its SQL fragment, or none when it has
    // a problem.
    std::optional<SqlText> CheckNode(ds::Bookmark node)
    {
        const NodeCondition condition = model_.ReadCondition(node);
        usedAliases_.insert(condition.alias.toCaseFolded());
        const QString fieldProblem = fieldProblems_.value(condition.alias.toCaseFolded());
        if (!fieldProblem.isEmpty()) {
            Add(node, fieldProblem);
            return std::nullopt;
        }
        SqlText sql;
        try {
            sql = ConditionToSqlText(condition);
        } catch (const Exception& e) {
            Add(node, e.message());
            return std::nullopt;
        }
        QString message;
        if (!ValueConverts(db_, condition, &message)) {
            Add(node, message);
            return std::nullopt;
        }
        return sql;
    }

    // The whole condition and sort list on the server; a refusal is put on the nodes
    // that are refused alone, or on the selection when none is.
    void CheckStatement(const std::vector<CheckedNode>& nodes)
    {
        if (from_.isEmpty())
            return;
        SqlText where, order;
        try {
            where = model_.BuildWhereSql();
            order = model_.BuildOrderSql();
        } catch (const Exception& e) {
            Add(0, e.message());
            return;
        }
        if (where.isEmpty() && order.isEmpty())
            return;
        const ServerVerdict verdict = PrepareSelect(db_, from_, where, order);
        if (verdict.accepted)
            return;
        bool placed = false;
        for (const CheckedNode& checked : nodes) {
            const ServerVerdict alone = PrepareSelect(db_, from_, checked.sql, SqlText());
            if (!alone.accepted) {
                Add(checked.node, alone.message);
                placed = true;
            }
        }
        if (!placed && !order.isEmpty()) {
            const ServerVerdict sortAlone = PrepareSelect(db_, from_, SqlText(), order);
            if (!sortAlone.accepted) {
                Add(model_.FindNodeById(model_.SortGroupId), sortAlone.message);
                placed = true;
            }
        }
        if (!placed)
            Add(0, verdict.message);
    }

    fb::Database& db_;
    TSelectionModel& model_;
    HealthReport& report_;
    SqlText from_;
    QString name_;
    QHash<QString, QString> fieldProblems_; // case-folded alias to its problem
    QSet<QString> usedAliases_;
};

} // namespace

QString HealthProblem::Line() const
{
    if (selection.isEmpty())
        return TextByIdArgs(QStringLiteral("Feldliste, Feld \"%1\": %2"), QStringLiteral("selektion_1914"),
                            {node, message});
    if (nodeId == 0)
        return TextByIdArgs(QStringLiteral("Selektion \"%1\": %2"), QStringLiteral("selektion_1915"),
                            {selection, message});
    return TextByIdArgs(QStringLiteral("Selektion \"%1\", Knoten %2 (%3): %4"), QStringLiteral("selektion_1916"),
                        {selection, QString::number(nodeId), node, message});
}

QString HealthReportHeading(const HealthReport& report)
{
    const int problems = int(report.problems.size());
    const QString counted = problems == 1 ? TextById(QStringLiteral("1 Problem"), QStringLiteral("selektion_1945"))
                                          : TextByIdArgs(QStringLiteral("%1 Probleme"), QStringLiteral("selektion_1946"),
                                                         {QString::number(problems)});
    const QString checked = report.selections == 1
                                ? TextById(QStringLiteral("1 Selektion"), QStringLiteral("selektion_1947"))
                                : TextByIdArgs(QStringLiteral("%1 Selektionen"), QStringLiteral("selektion_1948"),
                                               {QString::number(report.selections)});
    return TextByIdArgs(QStringLiteral("%1 in %2"), QStringLiteral("selektion_1906"), {counted, checked});
}

QString HealthProblem::Text() const
{
    if (selection.isEmpty() || nodeId == 0)
        return Line();
    return TextByIdArgs(QStringLiteral("Selektion \"%1\", \"%2\": %3"), QStringLiteral("selektion_1950"),
                        {selection, node, message});
}

HealthReport CheckSelectionHealth(fb::Database& db, const QString& selectionFile,
                                  const std::function<bool(int done, int total)>& progress)
{
    if (!QFileInfo(selectionFile).isFile())
        throw ErrorById(QStringLiteral("Selektionsdatei '%1' nicht gefunden"), QStringLiteral("selektion_2660"), {selectionFile});
    QStringList ignored;
    const CollectedMessages collected(&ignored);
    TSelectionModel model;
    model.SelectionFile = selectionFile;
    QString error;
    if (ReadSelectionsXml(selectionFile, QString(), model.SelectionList(), &model.FieldList, &error)
        != SelectionsReadResult::Read)
        throw Exception(UnknownFormatMessage(selectionFile)
                            + (error.isEmpty() ? QString() : QStringLiteral(" (") + error + QLatin1Char(')')),
                        QStringLiteral("selektion_236"));
    model.UseStoredTreeNumbers();

    HealthReport report;
    Schema schema(db);
    SelectionChecker checker(db, model, schema, report);
    ds::MemTable& list = model.SelectionList();
    const int nameColumn = list.FieldIndex(SelectionFields::Bezeichnung);
    for (int row = 0; row < list.RecordCount(); ++row) {
        list.SetRecNo(row + 1);
        const QString name = list.RowValue(row, nameColumn).toString();
        try {
            model.DisplayCurrentSelection();
        } catch (const EAbort&) {
            report.problems.push_back({name, 0, QString(), text(u"Die Selektion kann nicht gelesen werden", "selektion_1917", {})});
            continue;
        } catch (const Exception& e) {
            report.problems.push_back({name, 0, QString(), e.message()});
            continue;
        }
        ++report.selections;
        checker.Check(name);
        if (progress && !progress(row + 1, list.RecordCount()))
            break;
    }
    checker.ReportUnusedFields();
    return report;
}
