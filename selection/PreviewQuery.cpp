/*
 * Turns the selection model's field list, condition and sort list into one SELECT FIRST statement
 * and the columns it yields. BuildPreviewQuery returns early with a kind other than Rows when a
 * part is missing, and stores sql and columns only after the model's texts have been read. Select
 * list and column list grow in the same loop, so columns[i] describes the i-th value of a row.
 */
#include "selection/PreviewQuery.h"

#include "selection/SelectionModel.h"

#include "basis/Exceptions.h"

#include <algorithm>

namespace {

// Type words of fields whose values are long texts or bytes.
bool IsLongValue(const QString& typeWord)
{
    // Only the start is compared, so BLOB SUB_TYPE 1 counts as long too.
    return typeWord.startsWith(QLatin1String("MEMO")) || typeWord.startsWith(QLatin1String("BLOB"))
           || typeWord.startsWith(QLatin1String("GRAPHIC"));
}

// The columns that can be shown, each with its select-list text.
std::vector<std::pair<PreviewColumn, SqlText>> ShownColumns(const TFieldList& fields, int sqlDialect)
{
    std::vector<std::pair<PreviewColumn, SqlText>> shown;
    for (const QString& alias : fields.Aliases()) {
        if (IsLongValue(fields.TypeWord(alias)))
            continue;
        const QString reference = fields.FieldReference(alias);
        if (!SqlText::IsIdentifier(reference, sqlDialect))
            continue; // no column the server could name: nothing to show for it
        shown.push_back({PreviewColumn{alias, reference}, SqlText::Identifier(reference, sqlDialect)});
    }
    return shown;
}

} // namespace

PreviewQuery BuildPreviewQuery(TSelectionModel& model, int limit, int sqlDialect)
{
    PreviewQuery query;
    const TFieldList& fields = model.FieldList;
    if (fields.Tables().size() > 1) {
        query.kind = PreviewQuery::Kind::SeveralTables;
        return query;
    }
    const QString table = fields.SingleTable();
    // kind still has its default NoTable here, which is what this return and the one for an empty
    // column list report.
    if (table.isEmpty() || !SqlText::IsFieldReference(table))
        return query;
    const auto shown = ShownColumns(fields, sqlDialect);
    if (shown.empty())
        return query;

    // Fetched before a column is stored, so an Exception from either text leaves just kind and
    // message set.
    SqlText where, order;
    try {
        where = model.ReturnedWhereSql();
        order = model.ReturnedOrderSql();
    } catch (const Exception& e) {
        query.kind = PreviewQuery::Kind::Invalid;
        query.message = e.message();
        return query;
    }
    SqlText sql = SqlText::Keyword("SELECT FIRST ") + SqlText::Number(std::max(1, limit)) + SqlText::Keyword(" ");
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (i > 0)
            sql += SqlText::Keyword(", ");
        sql += shown[i].second;
        query.columns.push_back(shown[i].first);
    }
    sql += SqlText::Keyword(" FROM ") + SqlText::TableName(table);
    if (!where.isEmpty())
        sql += SqlText::Keyword(" WHERE ") + where;
    if (!order.isEmpty())
        sql += SqlText::Keyword(" ORDER BY ") + order;
    query.kind = PreviewQuery::Kind::Rows;
    query.sql = sql;
    return query;
}
