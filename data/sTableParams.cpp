/*
 * Keeps an ordered list of named values and passes single values on to SQL statements. ParseSql
 * rebuilds the list from a statement's text, while Add and FromLines fill it by name. Pointers and
 * references handed out point into the list itself, so adding, removing or parsing again can
 * invalidate them.
 */
#include "data/sTableParams.h"

#include "basis/Exceptions.h"
#include "basis/TextHelpers.h"
#include "basis/TextIds.h"
#include "basis/Names.h"
#include "platform/fbclient/SqlClauses.h"
#include "platform/fbclient/Statement.h"

QString TsParam::AsString() const
{
    if (DataType != ds::FieldType::Unknown)
        return ds::ValueToText(DataType, Value);
    return VarToStr(Value);
}

void TsParam::SetValue(const QVariant& value, ds::FieldType type)
{
    Value = value;
    DataType = type;
}

TsParam* TsParams::FindParam(const QString& name)
{
    for (TsParam& param : items_)
        if (SameName(param.Name, name))
            return &param;
    return nullptr;
}

const TsParam* TsParams::FindParam(const QString& name) const
{
    // The search itself modifies nothing, so casting const away changes no entry.
    return const_cast<TsParams*>(this)->FindParam(name);
}

TsParam& TsParams::ParamByName(const QString& name)
{
    if (TsParam* param = FindParam(name))
        return *param;
    throw ErrorById(QStringLiteral("Parameter '%1' nicht gefunden"), QStringLiteral("sTable_2791"), {name});
}

const TsParam& TsParams::ParamByName(const QString& name) const
{
    return const_cast<TsParams*>(this)->ParamByName(name);
}

TsParam& TsParams::Add(const QString& name, const QVariant& value)
{
    if (TsParam* param = FindParam(name)) {
        // Passing no type resets DataType to Unknown, so AsString stops formatting by the earlier
        // type; IsResult stays.
        param->SetValue(value);
        return *param;
    }
    items_.push_back(TsParam{name, value});
    return items_.back();
}

void TsParams::Remove(const QString& name)
{
    for (auto it = items_.begin(); it != items_.end(); ++it) {
        if (SameName(it->Name, name)) {
            items_.erase(it);
            // The erase invalidates the iterator, so the loop must end here.
            return;
        }
    }
}

void TsParams::ParseSql(const QString& sql)
{
    const QStringList names = fb::ParseNamedParams(sql).names;
    std::vector<TsParam> parsed;
    parsed.reserve(static_cast<size_t>(names.size()));
    for (const QString& name : names) {
        const TsParam* old = FindParam(name);
        // Copying the whole entry also keeps DataType and IsResult.
        parsed.push_back(old ? *old : TsParam{name, QVariant()});
        // The spelling in the SQL wins over the stored one.
        parsed.back().Name = name;
    }
    // Replaced only now, because the loop still searches the old list; names gone from the SQL
    // drop out.
    items_ = std::move(parsed);
}

QStringList TsParams::ToLines() const
{
    QStringList lines;
    for (const TsParam& param : items_)
        lines.append(param.Name + QLatin1Char('=') + param.AsString());
    return lines;
}

TsParams TsParams::FromLines(const QStringList& lines)
{
    TsParams params;
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString name = (eq < 0 ? line : line.left(eq)).trimmed();
        if (name.isEmpty())
            continue;
        // Only the first "=" splits: "A=b=c" gives A the value "b=c", untrimmed. A repeated name
        // keeps its last value.
        params.Add(name, eq < 0 ? QVariant() : QVariant(line.mid(eq + 1)));
    }
    return params;
}

void BindParamValue(fb::Statement& statement, const QString& name, const QVariant& value, ds::FieldType type)
{
    if (!value.isValid() || value.isNull()) {
        statement.SetParamNull(name);
        return;
    }
    if (ds::IsDateType(type)) {
        const int id = value.metaType().id();
        if (id == QMetaType::Double || id == QMetaType::Int || id == QMetaType::LongLong) {
            statement.SetParamDateTime(name, value.toDouble());
            return;
        }
    }
    statement.SetParam(name, value);
}
