#include "selection/ConditionLabels.h"

#include "platform/fbclient/SqlText.h"

#include "basis/DateTime.h"
#include "basis/TextHelpers.h"
#include "basis/Names.h"

#include <utility>
#include <vector>

// ------------------------------------------------------------------ labels

namespace {

bool beginsWithWord(const QString& label, const QString& word)
{
    return !word.isEmpty() && label.size() > word.size() && label[word.size()] == QLatin1Char(' ')
           && SameName(QStringView(label).left(word.size()), word);
}

} // namespace

bool HasPrefix(const QString& label, const QString& andWord, const QString& orWord)
{
    return beginsWithWord(label, andWord) || beginsWithWord(label, orWord);
}

QString StripPrefix(const QString& label, const QString& andWord, const QString& orWord)
{
    if (beginsWithWord(label, andWord))
        return label.mid(andWord.size() + 1);
    if (beginsWithWord(label, orWord))
        return label.mid(orWord.size() + 1);
    return label;
}

QString QuoteAlias(const QString& alias)
{
    QString token;
    SetFieldAt(token, 0, alias, true, QLatin1Char(','));
    return token;
}

QString LabelToken(const QString& labelWithoutPrefix, int index)
{
    return FieldAt(labelWithoutPrefix, index, QLatin1Char(' '), true);
}

ParsedCondition ParseCondition(const QString& label)
{
    const QString rest = StripPrefix(label, QLatin1String(DefaultAndWord), QLatin1String(DefaultOrWord));
    QStringList tokens;
    SplitFields(rest, tokens, QLatin1Char(' '), true);
    ParsedCondition parsed;
    parsed.alias = tokens.value(0);
    parsed.word = tokens.value(1);
    parsed.op = RecognizedOperator(parsed.word);
    return parsed;
}

// ------------------------------------------------------------------ templates

ValueKind SqlValueKind(const QString& typeLetter)
{
    if (typeLetter.isEmpty() || typeLetter == QLatin1String("C"))
        return ValueKind::Text;
    if (typeLetter == QLatin1String("D"))
        return ValueKind::Date;
    if (typeLetter == QLatin1String("F") || typeLetter == QLatin1String("I"))
        return ValueKind::Number;
    return ValueKind::Other;
}

namespace {

// Numbers have no form of their own in the readable text.
ValueKind textKindOf(const QString& typeLetter)
{
    const ValueKind kind = SqlValueKind(typeLetter);
    return kind == ValueKind::Number ? ValueKind::Other : kind;
}

// The SQL operator of a vocabulary word is template text of the program; any other
// word must pass the operator check.
SqlText sqlOperatorOf(const ParsedCondition& parsed)
{
    static const std::vector<std::pair<QString, SqlText>> known = {
        {QStringLiteral("="), SqlText::Keyword("=")},
        {QStringLiteral("<>"), SqlText::Keyword("<>")},
        {QStringLiteral(">"), SqlText::Keyword(">")},
        {QStringLiteral("<"), SqlText::Keyword("<")},
        {QStringLiteral(">="), SqlText::Keyword(">=")},
        {QStringLiteral("<="), SqlText::Keyword("<=")},
        {QStringLiteral("CONTAINING"), SqlText::Keyword("CONTAINING")},
        {QStringLiteral("is Null"), SqlText::Keyword("is Null")},
        {QStringLiteral("STARTING WITH"), SqlText::Keyword("STARTING WITH")},
        {QStringLiteral("starting with"), SqlText::Keyword("starting with")},
        {QStringLiteral("LIKE"), SqlText::Keyword("LIKE")},
        {QStringLiteral("like"), SqlText::Keyword("like")},
    };
    if (parsed.op) {
        for (const auto& [word, sql] : known)
            if (word == QLatin1String(parsed.op->sqlOperator))
                return sql;
    }
    return SqlText::ComparisonOperator(parsed.word);
}

SqlText sqlFragment(ValueKind kind, bool emptyTest, bool negated, const SqlText& f, const SqlText& o,
                    const QString& value)
{
    const SqlText blank = SqlText::Keyword(" ");
    const SqlText fo = f + blank + o;
    if (!emptyTest) {
        const SqlText v = (kind == ValueKind::Text || kind == ValueKind::Date) ? SqlText::Literal(value)
                                                                                : SqlText::NumberOrLiteral(value);
        const SqlText comparison = fo + blank + v;
        if (!negated)
            return kind == ValueKind::Date ? comparison + blank : comparison;
        const SqlText inBrackets = SqlText::Keyword("NOT (") + comparison + SqlText::Keyword(") ");
        return kind == ValueKind::Date ? blank + inBrackets : inBrackets;
    }
    SqlText emptyValue;
    switch (kind) {
    case ValueKind::Text: emptyValue = SqlText::Keyword("\"\""); break;
    case ValueKind::Date: emptyValue = SqlText::Keyword("\"30.12.1899\""); break;
    case ValueKind::Number: emptyValue = SqlText::Keyword("0"); break;
    case ValueKind::Other:
        return negated ? SqlText::Keyword("NOT (") + fo + SqlText::Keyword(") ") : fo + blank;
    }
    const SqlText test = SqlText::Keyword("((") + fo + SqlText::Keyword(") OR (") + f + SqlText::Keyword(" = ")
                         + emptyValue + SqlText::Keyword("))");
    if (!negated)
        return (kind == ValueKind::Number) ? test : blank + test;
    const SqlText notTest = SqlText::Keyword("NOT ") + test;
    return kind == ValueKind::Date ? blank + notTest + blank : notTest;
}

} // namespace

QString ConditionToSql(const QString& label, const QString& value, const TFieldList& fields)
{
    return ConditionToSqlText(label, value, fields).str();
}

SqlText ConditionToSqlText(const QString& label, const QString& value, const TFieldList& fields)
{
    const ParsedCondition parsed = ParseCondition(label);
    const SqlText reference = SqlText::FieldReference(fields.FieldReference(parsed.alias));
    const SqlText f = parsed.upperCase() ? SqlText::Keyword("Upper(") + reference + SqlText::Keyword(")") : reference;
    QString v = parsed.upperCase() ? AsciiUpper(value) : value;
    const ValueKind kind = SqlValueKind(fields.TypeLetter(parsed.alias));
    if (kind == ValueKind::Number && !parsed.emptyTest()) {
        const qsizetype comma = v.indexOf(QLatin1Char(','));
        if (comma >= 0)
            v[comma] = QLatin1Char('.');
    }
    return sqlFragment(kind, parsed.emptyTest(), parsed.negated(), f, sqlOperatorOf(parsed), v);
}

QString ConditionToText(const QString& label, const QString& value, const TFieldList& fields,
                        const QString& negationWord)
{
    const ParsedCondition parsed = ParseCondition(label);
    const QString g = parsed.upperCase() ? QStringLiteral("gross (") + parsed.alias + QLatin1Char(')') : parsed.alias;
    const QString v = parsed.upperCase() ? AsciiUpper(value) : value;
    const QString r = parsed.op ? QString::fromUtf8(parsed.op->readable) : parsed.word;
    const QString& n = negationWord;
    const QString gr = g + QLatin1Char(' ') + r;
    if (parsed.emptyTest())
        return parsed.negated() ? n + QStringLiteral(" (") + gr + QStringLiteral(") ") : gr + QLatin1Char(' ');
    QString shown;
    switch (textKindOf(fields.TypeLetter(parsed.alias))) {
    case ValueKind::Text: shown = QLatin1Char('"') + v + QLatin1Char('"'); break;
    case ValueKind::Date: shown = DateToStr(TextToDateTime(v)); break;
    default: shown = v; break;
    }
    const QString comparison = gr + QLatin1Char(' ') + shown;
    return parsed.negated() ? n + QStringLiteral(" (") + comparison + QStringLiteral(") ") : comparison;
}
