#include "controls/sMaskColumn.h"

#include "basis/TextHelpers.h"
#include "platform/dataset/Field.h"
#include "platform/fbclient/SqlText.h"

namespace {

bool isIntegerColumn(ds::FieldType type)
{
    return type == ds::FieldType::SmallInt || type == ds::FieldType::Integer || type == ds::FieldType::Word;
}

bool isDateColumn(ds::FieldType type) { return ds::IsDateType(type); }

QString upperAscii(QString word)
{
    for (QChar& ch : word)
        if (ch >= QLatin1Char('a') && ch <= QLatin1Char('z'))
            ch = QChar(ch.unicode() - 32);
    return word;
}

// The word as a float column's text compares it: no thousands separators, the
// decimal separator as ",". Empty when the word is no number.
QString floatWord(const QString& word)
{
    QString plain = word;
    plain.remove(ThousandSeparator());
    QString dotted = plain;
    dotted.replace(DecimalSeparator(), QLatin1Char('.'));
    double value = 0;
    if (!TryTextToFloat(dotted, value) || value == -999.99)
        return {};
    const qsizetype first = plain.indexOf(DecimalSeparator());
    if (first >= 0)
        plain[first] = QLatin1Char(',');
    return plain;
}

// One column's test of one word, empty when the column does not qualify.
SqlText columnCondition(const TsMaskColumn& column, const QString& word, bool prefix)
{
    if (!SqlText::IsFieldReference(column.fieldName))
        return {};
    const auto type = static_cast<ds::FieldType>(column.type);
    const SqlText field = SqlText::FieldReference(column.fieldName);
    SqlText expression;
    QString value = word;
    if (isIntegerColumn(type)) {
        int number = 0;
        if (!TryTextToInt(word, number) || number == -999)
            return {};
        expression = field;
    } else if (ds::IsFloatType(type)) {
        value = floatWord(word);
        if (value.isEmpty())
            return {};
        expression = SqlText::Keyword("FloatToStr(") + field + SqlText::Keyword(")");
    } else if (isDateColumn(type)) {
        expression = SqlText::Keyword("DateTimeToStr(") + field + SqlText::Keyword(")");
    } else if (type == ds::FieldType::Unknown || (ds::IsBlobType(type) && type != ds::FieldType::Memo)) {
        return {};
    } else {
        expression = field;
    }
    // STARTING WITH and CONTAINING take the word as it is: "%" and "_" are plain
    // characters, and a prefix still uses an index on upper(column).
    return SqlText::Keyword("upper(") + expression
        + (prefix ? SqlText::Keyword(") starting with ") : SqlText::Keyword(") containing "))
        + SqlText::Literal(upperAscii(value));
}

} // namespace

QString BuildMaskCondition(const QString& mask, const std::vector<TsMaskColumn>& columns, const QString& baseWhere)
{
    SqlText groups;
    int groupCount = 0;
    for (QString word : mask.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const bool prefix = word.startsWith(QLatin1Char('+'));
        if (prefix)
            word.remove(0, 1);
        if (word.isEmpty())
            continue;
        SqlText group;
        int parts = 0;
        for (const TsMaskColumn& column : columns) {
            const SqlText condition = columnCondition(column, word, prefix);
            if (condition.isEmpty())
                continue;
            if (parts++ > 0)
                group += SqlText::Keyword(" or ");
            group += condition;
        }
        if (parts == 0)
            continue; // no column can hold the word: it narrows nothing
        if (groupCount++ > 0)
            groups += SqlText::Keyword(" and ");
        groups += SqlText::Keyword("(") + group + SqlText::Keyword(")");
    }
    if (groupCount == 0)
        return baseWhere;
    QString condition = groups.str();
    if (!baseWhere.isEmpty())
        condition += QStringLiteral(" and (") + baseWhere + QLatin1Char(')');
    return condition;
}

