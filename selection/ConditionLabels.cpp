/*
 * Takes condition labels apart and turns a label with its value into an SQL fragment or a readable
 * phrase. The calls that take a label and a value have ReadNodeCondition read them into a
 * NodeCondition, and the overloads on that struct do the translation. The SQL path handles range,
 * list and anniversary words first, then relative dates, and leaves the rest to sqlFragment. SQL
 * is joined from SqlText pieces: fixed template parts are keywords, while columns, values and
 * unknown operator words go through SqlText's own constructors for them. The expression for today
 * is handed down through the date helpers, so one call uses one notion of today throughout.
 */
#include "selection/ConditionLabels.h"

#include "selection/NodeCondition.h"

#include "platform/fbclient/SqlText.h"

#include "basis/TextIds.h"
#include "basis/DateTime.h"
#include "basis/Exceptions.h"
#include "basis/MsgBox.h"
#include "basis/TextHelpers.h"
#include "basis/Names.h"

#include <cmath>

#include <optional>
#include <utility>
#include <vector>

// ------------------------------------------------------------------ labels

namespace {

// The label must be longer than the word, which also keeps the index of the following character in
// range. With the word ODER, "ODER Ort =" has a blank at index 4 and matches, "Oderbruch =" has a
// b there and does not, and a bare "ODER" is too short.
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
    // At most one prefix is removed, and the AND-word is tried first. For "ODER Ort =" the cut is
    // at 4 + 1, which leaves "Ort =".
    if (beginsWithWord(label, andWord))
        return label.mid(andWord.size() + 1);
    if (beginsWithWord(label, orWord))
        return label.mid(orWord.size() + 1);
    return label;
}

QString QuoteAlias(const QString& alias)
{
    QString token;
    // Writing the alias as field 0 of an empty comma-separated line leaves the quoting to the
    // field writer, so the result is the token alone.
    SetFieldAt(token, 0, alias, true, QLatin1Char(','));
    return token;
}

QString LabelToken(const QString& labelWithoutPrefix, int index)
{
    return FieldAt(labelWithoutPrefix, index, QLatin1Char(' '), true);
}

namespace {

// The tokens of a label without prefix, and whether NICHT led them.
QStringList restTokens(const QString& rest, bool& negatesNode)
{
    QStringList tokens;
    SplitFields(rest, tokens, QLatin1Char(' '), true);
    // Three tokens are required so that an alias and an operator word remain after NICHT. The
    // second test looks at the raw text, because the tokens have lost their quotes: an alias
    // written as "NICHT" in double quotes begins with the quote there and stays an alias.
    negatesNode = tokens.size() >= 3 && tokens.front() == QLatin1String(NodeNegationWord)
                  && rest.trimmed().startsWith(QLatin1String(NodeNegationWord) + QLatin1Char(' '));
    // Callers rely on the alias being token 0 and the operator word token 1, with or without
    // negation.
    if (negatesNode)
        tokens.removeFirst();
    return tokens;
}

} // namespace

QString ConditionRest(const QString& label, const QString& andWord, const QString& orWord)
{
    const QString rest = StripPrefix(label, andWord, orWord);
    bool negatesNode = false;
    restTokens(rest, negatesNode);
    // The negation word and one blank are cut from the trimmed text: "NICHT Ort =" loses 6
    // characters and gives "Ort =". A label without negation comes back with its outer blanks
    // untouched.
    return negatesNode ? rest.trimmed().mid(qsizetype(qstrlen(NodeNegationWord)) + 1) : rest;
}

bool LabelNegatesNode(const QString& label, const QString& andWord, const QString& orWord)
{
    bool negatesNode = false;
    restTokens(StripPrefix(label, andWord, orWord), negatesNode);
    return negatesNode;
}

QString SetLabelNegation(const QString& label, bool negate, const QString& andWord, const QString& orWord)
{
    // A leading NICHT is taken out before one is put in, so negating "ODER NICHT Ort =" again
    // gives the same label and not a second NICHT.
    const QString rest = ConditionRest(label, andWord, orWord);
    // The prefix is cut from the label by length, not rebuilt from the words, so it keeps the
    // spelling the label had.
    const QString prefix = label.left(label.size() - StripPrefix(label, andWord, orWord).size());
    return prefix + (negate ? QLatin1String(NodeNegationWord) + QLatin1Char(' ') : QString()) + rest;
}

ParsedCondition ParseCondition(const QString& label)
{
    // The default words are used here, unlike in the functions above that take the words from the
    // caller. A label with other prefix words must be brought to the defaults first, or its prefix
    // is read as the alias.
    const QString rest = StripPrefix(label, QLatin1String(DefaultAndWord), QLatin1String(DefaultOrWord));
    ParsedCondition parsed;
    parsed.prefix = label.left(label.size() - rest.size());
    const QStringList tokens = restTokens(rest, parsed.negatesNode);
    // QStringList::value gives an empty string when the token is missing, so a short or empty
    // label yields empty parts and no failure. Tokens after the second are ignored.
    parsed.alias = tokens.value(0);
    parsed.word = tokens.value(1);
    parsed.list = RecognizedListWord(parsed.word);
    // Operators are looked up only when no list word matched, so at most one of the two pointers
    // is set, and the members negated() and listKind() stay unambiguous.
    if (!parsed.list)
        parsed.op = RecognizedOperator(parsed.word);
    return parsed;
}

// ------------------------------------------------------------------ templates

bool IsWholeDay(const QString& value, TDateTime& day)
{
    day = TextToDateTime(value);
    // A result of 0 counts as no date. The search for a colon is needed because a value such as
    // "01.02.2024 00:00" has no fraction either, yet names a time. The day is written to the
    // caller's variable even when the answer is false.
    return day != 0 && std::floor(day) == day && !value.contains(QLatin1Char(':'));
}

ValueKind SqlValueKind(const QString& typeLetter)
{
    if (typeLetter.isEmpty() || typeLetter == QLatin1String("C"))
        return ValueKind::Text;
    if (typeLetter == QLatin1String("D"))
        return ValueKind::Date;
    if (typeLetter == QLatin1String("F") || typeLetter == QLatin1String("I"))
        return ValueKind::Number;
    // The letters are compared exactly, so a lower-case "c" or "d" ends here as well.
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
    // The words are matched with regard to case, which is why STARTING WITH and LIKE have a row in
    // each spelling: the SQL keeps the spelling of the vocabulary.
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
    // This is also reached by a recognised operator whose SQL text has no row above, and then the
    // label's word is checked, not the SQL text. A new vocabulary operator therefore needs a row
    // in the table.
    return SqlText::ComparisonOperator(parsed.word);
}

// Builds a comparison or an empty test from the column f, the operator o and the value. The blanks
// at the ends differ by kind and negation, so changing one changes the exact text of the fragment.
// The value is not used for an empty test.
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
        // The brackets make NOT apply to the whole comparison.
        const SqlText inBrackets = SqlText::Keyword("NOT (") + comparison + SqlText::Keyword(") ");
        return kind == ValueKind::Date ? blank + inBrackets : inBrackets;
    }
    // An empty field may be null or hold its kind's empty value, so both are tested: a text gives
    // ((F is Null) OR (F = "")). Day zero stands for an empty date and 0 for an empty number.
    SqlText emptyValue;
    switch (kind) {
    case ValueKind::Text: emptyValue = SqlText::Keyword("\"\""); break;
    case ValueKind::Date: emptyValue = SqlText::Keyword("\"30.12.1899\""); break;
    case ValueKind::Number: emptyValue = SqlText::Keyword("0"); break;
    // No empty value is known for other types, so only the operator itself is applied. Returning
    // here means emptyValue is set whenever the code below runs.
    case ValueKind::Other:
        return negated ? SqlText::Keyword("NOT (") + fo + SqlText::Keyword(") ") : fo + blank;
    }
    // The outer brackets hold the OR together, so that NOT in front covers both halves and a
    // neighbouring AND cannot split them.
    const SqlText test = SqlText::Keyword("((") + fo + SqlText::Keyword(") OR (") + f + SqlText::Keyword(" = ")
                         + emptyValue + SqlText::Keyword("))");
    if (!negated)
        return (kind == ValueKind::Number) ? test : blank + test;
    const SqlText notTest = SqlText::Keyword("NOT ") + test;
    return kind == ValueKind::Date ? blank + notTest + blank : notTest;
}

} // namespace

// ------------------------------------------------------------------ new words

namespace {

QString textOf(const char16_t* defaultText, const char* id, const QStringList& args = {})
{
    return TextByIdArgs(QString::fromUtf16(defaultText), QString::fromLatin1(id), args);
}

// Number values are written with the first comma as decimal point.
QString withDecimalPoint(QString value)
{
    // Only the first comma is changed: "1,5" becomes "1.5", while "1,2,3" becomes "1.2,3" and is
    // left for NumberOrLiteral to judge.
    const qsizetype comma = value.indexOf(QLatin1Char(','));
    if (comma >= 0)
        value[comma] = QLatin1Char('.');
    return value;
}

// The relative date a member of a range or list names; none on other fields.
const std::optional<RelativeDate>& memberDate(const NodeCondition& condition, qsizetype index)
{
    // The function returns a reference, so the empty result has to outlive the call. An index past
    // the end is allowed, since memberDates may be shorter than the members.
    static const std::optional<RelativeDate> none;
    return index < qsizetype(condition.memberDates.size()) ? condition.memberDates[size_t(index)] : none;
}

// One value of a range or list as SQL: a relative date on a date field as its
// expression, else a literal by the field type's rules.
SqlText valueSql(ValueKind kind, const QString& value, const std::optional<RelativeDate>& relative,
                 const SqlText& today)
{
    // A relative date counts only on a date field; on other kinds its words are taken as an
    // ordinary value. The comma is changed for numbers only, not for other types.
    switch (kind) {
    case ValueKind::Text: return SqlText::Literal(value);
    case ValueKind::Date:
        if (relative)
            return RelativeDateSql(*relative, today);
        return SqlText::Literal(value);
    case ValueKind::Number: return SqlText::NumberOrLiteral(withDecimalPoint(value));
    case ValueKind::Other: return SqlText::NumberOrLiteral(value);
    }
    return SqlText::Literal(value);
}

SqlText dayAfter(const SqlText& day)
{
    return SqlText::Keyword("DATEADD(DAY, 1, ") + day + SqlText::Keyword(")");
}

// The exclusive end of a date range's upper bound: a day ends where the next one
// begins, so a column that holds a time is covered until midnight; a bound with a
// time is taken as it stands.
SqlText upperDateBound(const SqlText& f, const QString& value, const std::optional<RelativeDate>& relative,
                       const SqlText& today)
{
    // The relative case comes first because the value then holds words such as "heute-30", not a
    // date that could be read below.
    if (relative)
        return f + SqlText::Keyword(" < ") + dayAfter(RelativeDateSql(*relative, today));
    TDateTime day = 0;
    // A TDateTime counts in days, so adding 1 gives the next midnight. An upper bound of
    // 31.12.2024 becomes "before 01.01.2025", and an entry from 15:00 on the 31st is still
    // included.
    if (IsWholeDay(value, day))
        return f + SqlText::Keyword(" < ") + SqlText::Literal(DateToStr(day + 1));
    return f + SqlText::Keyword(" <= ") + SqlText::Literal(value);
}

SqlText negatedIf(bool negated, const SqlText& condition)
{
    // The brackets are needed because the condition may come without its own, as in NOT (F between
    // 1 and 5).
    return negated ? SqlText::Keyword("NOT (") + condition + SqlText::Keyword(") ") : condition;
}

SqlText boundSql(const NodeCondition& c, qsizetype index, const SqlText& today)
{
    // The index must be valid, as the member is read directly. ConditionToSqlText guarantees this
    // by throwing on a range without two values before it gets here.
    return valueSql(c.kind, c.members[index], memberDate(c, index), today);
}

SqlText betweenSql(const NodeCondition& c, const SqlText& f, const SqlText& today)
{
    // A date range is written as two comparisons, because "between" includes its upper end and
    // could not stop just before the next midnight. The brackets keep the inner "and" together
    // when the fragment is joined with others.
    if (c.kind == ValueKind::Date)
        return SqlText::Keyword("(") + f + SqlText::Keyword(" >= ") + boundSql(c, 0, today) + SqlText::Keyword(" and ")
               + upperDateBound(f, c.members[1], memberDate(c, 1), today) + SqlText::Keyword(")");
    return f + SqlText::Keyword(" between ") + boundSql(c, 0, today) + SqlText::Keyword(" and ")
           + boundSql(c, 1, today);
}

SqlText oneOfSql(const NodeCondition& c, const SqlText& f, const SqlText& today)
{
    SqlText list;
    for (qsizetype i = 0; i < c.members.size(); ++i) {
        // The separator goes before each member but the first. An empty list would give "in ()",
        // but it is refused earlier through the condition's problem text.
        if (!list.isEmpty())
            list += SqlText::Keyword(", ");
        list += boundSql(c, i, today);
    }
    return f + SqlText::Keyword(" in (") + list + SqlText::Keyword(")");
}

// The day and month of F fall within today and the next `days` days: its anniversary
// in this year or in the next lies in [today, today + days + 1). DATEADD of years
// turns 29 February into 28 February in a year without it. A date column counts as
// empty when it holds day zero, which has no anniversary.
SqlText anniversarySql(const SqlText& f, int days, const SqlText& today)
{
    // Adding the difference of the years to F moves it into the current year. With F = 03.01.1980
    // and today = 28.12.2024 the difference is 44, which gives 03.01.2024.
    const SqlText years = SqlText::Keyword("EXTRACT(YEAR FROM ") + today + SqlText::Keyword(") - EXTRACT(YEAR FROM ")
                          + f + SqlText::Keyword(")");
    const SqlText thisYear = SqlText::Keyword("DATEADD(YEAR, ") + years + SqlText::Keyword(", ") + f
                             + SqlText::Keyword(")");
    // Needed when the period runs past New Year. In the same example 45 years give 03.01.2025,
    // which lies within 10 days of 28.12.2024. The sum needs no brackets, as SQL works through
    // minus and plus from left to right.
    const SqlText nextYear = SqlText::Keyword("DATEADD(YEAR, ") + years + SqlText::Keyword(" + 1, ") + f
                             + SqlText::Keyword(")");
    // The end is exclusive, hence one day more: 10 days from 28.12.2024 end before 08.01.2025, so
    // the 7th counts with all of its times.
    const SqlText end = SqlText::Keyword("DATEADD(DAY, ") + SqlText::Number(days + 1) + SqlText::Keyword(", ")
                        + today + SqlText::Keyword(")");
    const auto within = [&](const SqlText& day) {
        return day + SqlText::Keyword(" >= ") + today + SqlText::Keyword(" and ") + day + SqlText::Keyword(" < ") + end;
    };
    // The inner brackets keep the OR below the test for day zero; without them the second half
    // would apply to empty dates too.
    return SqlText::Keyword("(") + f + SqlText::Keyword(" <> \"30.12.1899\" and (") + within(thisYear)
           + SqlText::Keyword(" or ") + within(nextYear) + SqlText::Keyword("))");
}

// A comparison with a relative date. The day stands for all of its times: = is the
// day from its midnight to the next, > begins at the next midnight, <= ends there.
// Other operators have no day form and compare with the day's midnight.
bool hasDayForm(const QString& word)
{
    // Keep these words the same as those handled in relativeComparisonSql. ConditionToText uses
    // this list to decide whether the phrase shows the relative date in words.
    static const QStringList words = {QStringLiteral("="), QStringLiteral("<>"), QStringLiteral(">"),
                                      QStringLiteral(">="), QStringLiteral("<"), QStringLiteral("<=")};
    return words.contains(word);
}

// Decides by the label's word and returns nothing for a word without a day form, so that the
// caller goes on to the plain comparison.
std::optional<SqlText> relativeComparisonSql(const ParsedCondition& parsed, const SqlText& f, const SqlText& o,
                                             const RelativeDate& relative, const SqlText& today)
{
    const SqlText day = RelativeDateSql(relative, today);
    const SqlText blank = SqlText::Keyword(" ");
    const QString w = parsed.word;
    // With "heute-1" on 10 May, = covers from 9 May 00:00 up to but not including 10 May 00:00,
    // and <> is the negation of that same range.
    if (w == QLatin1String("=") || w == QLatin1String("<>")) {
        const SqlText wholeDay = SqlText::Keyword("(") + f + SqlText::Keyword(" >= ") + day + SqlText::Keyword(" and ")
                                 + f + SqlText::Keyword(" < ") + dayAfter(day) + SqlText::Keyword(")");
        return w == QLatin1String("=") ? wholeDay + blank : SqlText::Keyword("NOT ") + wholeDay + blank;
    }
    if (w == QLatin1String(">"))
        return f + SqlText::Keyword(" >= ") + dayAfter(day) + blank;
    if (w == QLatin1String("<="))
        return f + SqlText::Keyword(" < ") + dayAfter(day) + blank;
    // These two already divide at the day's own midnight, so the operator is used unchanged.
    if (w == QLatin1String(">=") || w == QLatin1String("<"))
        return f + blank + o + blank + day + blank;
    return std::nullopt;
}

} // namespace

SqlText ServerToday()
{
    return SqlText::Keyword("CAST(\"TODAY\" AS TIMESTAMP)");
}

SqlText FixedToday(const QDate& day)
{
    // The same CAST form as in ServerToday, so the date expressions built around it work on the
    // same type.
    return SqlText::Keyword("CAST(") + SqlText::Literal(day.toString(QStringLiteral("dd.MM.yyyy")))
           + SqlText::Keyword(" AS TIMESTAMP)");
}

SqlText RelativeDateSql(const RelativeDate& date, const SqlText& today)
{
    // Goes back by the day of the month less one: on the 17th, 1 - 17 = -16 days leads to the 1st.
    // It is built up front because the quarter start needs it too.
    const SqlText monthStart = SqlText::Keyword("DATEADD(DAY, 1 - EXTRACT(DAY FROM ") + today
                               + SqlText::Keyword("), ") + today + SqlText::Keyword(")");
    SqlText anchor;
    switch (date.anchor) {
    case RelativeDate::Anchor::Today: anchor = today; break;
    // On a Wednesday (3) the term is (3 + 6) mod 7 = 2 days back to Monday; on a Sunday (0) it is
    // 6 days back, so Sunday closes the week.
    case RelativeDate::Anchor::WeekStart:
        // WEEKDAY counts from Sunday (0); weeks begin on Monday.
        anchor = SqlText::Keyword("DATEADD(DAY, -MOD(EXTRACT(WEEKDAY FROM ") + today + SqlText::Keyword(") + 6, 7), ")
                 + today + SqlText::Keyword(")");
        break;
    case RelativeDate::Anchor::MonthStart: anchor = monthStart; break;
    // Counts back from the start of the month, so no day such as the 31st can be shortened on the
    // way. In August (8 - 1) mod 3 = 1 month leads to 1 July.
    case RelativeDate::Anchor::QuarterStart:
        anchor = SqlText::Keyword("DATEADD(MONTH, -MOD(EXTRACT(MONTH FROM ") + today + SqlText::Keyword(") - 1, 3), ")
                 + monthStart + SqlText::Keyword(")");
        break;
    case RelativeDate::Anchor::YearStart:
        // YEARDAY counts from 0 on 1 January.
        anchor = SqlText::Keyword("DATEADD(DAY, -EXTRACT(YEARDAY FROM ") + today + SqlText::Keyword("), ") + today
                 + SqlText::Keyword(")");
        break;
    }
    if (date.amount == 0)
        return anchor;
    SqlText unit;
    switch (date.unit) {
    case RelativeDate::Unit::Days: unit = SqlText::Keyword("DAY"); break;
    case RelativeDate::Unit::Weeks: unit = SqlText::Keyword("WEEK"); break;
    case RelativeDate::Unit::Months: unit = SqlText::Keyword("MONTH"); break;
    case RelativeDate::Unit::Years: unit = SqlText::Keyword("YEAR"); break;
    }
    // The offset applies to the anchor, not to today: "Monatsanfang-1T" on 17 May is 30 April. The
    // sign is part of the amount. RelativeDate::On follows the same order in the program and must
    // stay in step with this.
    return SqlText::Keyword("DATEADD(") + unit + SqlText::Keyword(", ") + SqlText::Number(date.amount)
           + SqlText::Keyword(", ") + anchor + SqlText::Keyword(")");
}

QString ConditionValueProblem(const QString& label, const QString& value, QString* id)
{
    // The check runs without a field list, so it judges the value by the label's word and not by
    // the field's type.
    static const TFieldList noFields;
    const NodeCondition condition = ReadNodeCondition(label, value, noFields);
    // The caller's id is written only when there is a problem; otherwise it keeps what it held
    // before.
    if (id && !condition.problemId.isEmpty())
        *id = condition.problemId;
    return condition.problem;
}

QStringList ValuesToConvert(const QString& label, const QString& value, const TFieldList& fields)
{
    return ValuesToConvert(ReadNodeCondition(label, value, fields));
}

QString ConditionToSql(const QString& label, const QString& value, const TFieldList& fields)
{
    return ConditionToSqlText(label, value, fields).str();
}

SqlText ConditionToSqlText(const QString& label, const QString& value, const TFieldList& fields, const SqlText& today)
{
    return ConditionToSqlText(ReadNodeCondition(label, value, fields), today);
}

SqlText ConditionToSqlText(const NodeCondition& c, const SqlText& today)
{
    // Made before anything else, so a reference that is no plain column name is refused for each
    // kind of condition.
    const SqlText reference = SqlText::FieldReference(c.reference);
    if (c.list) {
        // Must come before the switch: the range and list helpers read the members without
        // checking how many there are.
        if (!c.problem.isEmpty())
            throw Exception(c.problem);
        switch (c.listKind()) {
        case ListWord::Between:
        // The negated word shares the SQL of its positive partner, and only the flag from the word
        // table adds the NOT.
        case ListWord::NotBetween: return negatedIf(c.negated(), betweenSql(c, reference, today));
        case ListWord::OneOf:
        case ListWord::NoneOf: return negatedIf(c.negated(), oneOfSql(c, reference, today));
        case ListWord::AnniversaryIn: return anniversarySql(reference, c.days, today);
        case ListWord::None: break;
        }
    }
    // Upper applies only from here on; the range, list and anniversary forms above use the bare
    // column.
    const SqlText f = c.upperCase() ? SqlText::Keyword("Upper(") + reference + SqlText::Keyword(")") : reference;
    if (c.relativeDate) {
        // Without a day form, as with LIKE, nothing comes back and the comparison below uses
        // comparedValue.
        if (const auto sql = relativeComparisonSql(c, f, sqlOperatorOf(c), *c.relativeDate, today))
            return *sql;
    }
    // Number values get their decimal point here, before NumberOrLiteral sees them in sqlFragment.
    // An empty test does not use its value, so that is passed on unchanged.
    const QString v = (c.kind == ValueKind::Number && !c.emptyTest()) ? withDecimalPoint(c.comparedValue)
                                                                      : c.comparedValue;
    return sqlFragment(c.kind, c.emptyTest(), c.negated(), f, sqlOperatorOf(c), v);
}

namespace {

// A value of a range or list as the readable text shows it, in double quotes: a date
// as dd.mm.yyyy, a relative date in words.
QString shownListValue(ValueKind kind, const QString& value, const std::optional<RelativeDate>& relative)
{
    if (kind == ValueKind::Date) {
        // The relative form is tested first, since its words are no date that TextToDateTime could
        // read.
        if (relative)
            return QLatin1Char('"') + relative->ReadableText() + QLatin1Char('"');
        return QLatin1Char('"') + DateToStr(TextToDateTime(value)) + QLatin1Char('"');
    }
    return QLatin1Char('"') + value + QLatin1Char('"');
}

QString shownMember(const NodeCondition& c, ValueKind kind, qsizetype index)
{
    // Unlike boundSql this tolerates a missing member and shows it as "", because the phrase is
    // also built for values the SQL path refuses.
    return shownListValue(kind, c.members.value(index), memberDate(c, index));
}

QString listText(const NodeCondition& c, ValueKind kind)
{
    // The positive phrase serves the negated words as well; ConditionToText puts the negation word
    // around it.
    switch (c.listKind()) {
    case ListWord::Between:
    case ListWord::NotBetween:
        return c.alias + QLatin1Char(' ') + textOf(u"zwischen", "selektion_2610") + QLatin1Char(' ')
               + shownMember(c, kind, 0) + QLatin1Char(' ') + textOf(u"und", "selektion_2611") + QLatin1Char(' ')
               + shownMember(c, kind, 1);
    case ListWord::OneOf:
    case ListWord::NoneOf: {
        QStringList shown;
        for (qsizetype i = 0; i < c.members.size(); ++i)
            shown << shownMember(c, kind, i);
        return c.alias + QLatin1Char(' ') + textOf(u"ist eine von", "selektion_2612") + QLatin1Char(' ')
               + shown.join(QStringLiteral(", "));
    }
    case ListWord::AnniversaryIn:
        // Shows the day count as typed, not the number read from it, so an unusable entry stays
        // visible in the phrase.
        return c.alias + QLatin1Char(' ')
               + textOf(u"hat Jahrestag in den nächsten %1 Tagen", "selektion_2613", {c.value.trimmed()});
    case ListWord::None: break;
    }
    return QString();
}

} // namespace

QString ConditionToText(const QString& label, const QString& value, const TFieldList& fields,
                        const QString& negationWord)
{
    return ConditionToText(ReadNodeCondition(label, value, fields), negationWord);
}

QString ConditionToText(const NodeCondition& c, const QString& negationWord)
{
    const QString& n = negationWord;
    // Taken from the type letter and not from c.kind, because numbers are shown as they were
    // entered, with their comma.
    const ValueKind kind = textKindOf(c.typeLetter);
    if (c.list) {
        const QString text = listText(c, kind);
        // A negated list reads like: NICHT (Ort ist eine von "A", "B"), with the negation word the
        // caller chose.
        return c.negated() ? n + QStringLiteral(" (") + text + QStringLiteral(") ") : text;
    }
    const QString g = c.upperCase() ? QStringLiteral("gross (") + c.alias + QLatin1Char(')') : c.alias;
    const QString& v = c.comparedValue;
    const QString r = c.op ? QString::fromUtf8(c.op->readable) : c.word;
    const QString gr = g + QLatin1Char(' ') + r;
    // An empty test has no value to show, so the phrase ends after the operator's words.
    if (c.emptyTest())
        return c.negated() ? n + QStringLiteral(" (") + gr + QStringLiteral(") ") : gr + QLatin1Char(' ');
    QString shown;
    switch (kind) {
    case ValueKind::Text: shown = QLatin1Char('"') + v + QLatin1Char('"'); break;
    case ValueKind::Date:
        // Words without a day form compare with comparedValue in the SQL, so the phrase shows that
        // date and not the relative words.
        if (c.relativeDate && hasDayForm(c.word))
            shown = c.relativeDate->ReadableText();
        else
            shown = DateToStr(TextToDateTime(v));
        break;
    default: shown = v; break;
    }
    const QString comparison = gr + QLatin1Char(' ') + shown;
    return c.negated() ? n + QStringLiteral(" (") + comparison + QStringLiteral(") ") : comparison;
}
