#pragma once
// Named parameter values of the SQL table: the parameters of its SELECT (SqlParams)
// and the record-kind parameters (Satzarten), each a column with a fixed value.
// Names compare without regard to case and keep their order.

#include "platform/dataset/Field.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace fb { class Statement; }

struct TsParam {
    QString Name;
    QVariant Value;
    // The field type the value came from (a date-time travels as a date-time, not
    // as its day number); Unknown for values set by code.
    ds::FieldType DataType = ds::FieldType::Unknown;
    // A result parameter takes no part in conditions.
    bool IsResult = false;

    QString AsString() const;
    void SetValue(const QVariant& value, ds::FieldType type = ds::FieldType::Unknown);
};

class TsParams {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    bool IsEmpty() const { return items_.empty(); }
    TsParam& At(int index) { return items_.at(static_cast<size_t>(index)); }
    const TsParam& At(int index) const { return items_.at(static_cast<size_t>(index)); }
    TsParam* FindParam(const QString& name);
    const TsParam* FindParam(const QString& name) const;
    // Throws Exception "Parameter 'X' nicht gefunden".
    TsParam& ParamByName(const QString& name);
    const TsParam& ParamByName(const QString& name) const;
    // A name already present takes the new value.
    TsParam& Add(const QString& name, const QVariant& value = {});
    void Remove(const QString& name);
    void Clear() { items_.clear(); }

    // Re-reads the parameter names of an SQL text (":name", literals and comments
    // skipped); a name that stays keeps its value.
    void ParseSql(const QString& sql);

    // "NAME=value" lines; a line without "=" is a parameter without value.
    QStringList ToLines() const;
    static TsParams FromLines(const QStringList& lines);

    std::vector<TsParam>::const_iterator begin() const { return items_.begin(); }
    std::vector<TsParam>::const_iterator end() const { return items_.end(); }

private:
    std::vector<TsParam> items_;
};

// Sends a value to a statement parameter: a value of a date, time or date-time field
// (a day number) as a date-time, null as NULL, anything else as the statement takes it.
void BindParamValue(fb::Statement& statement, const QString& name, const QVariant& value,
                    ds::FieldType type = ds::FieldType::Unknown);
