// Ranges, value lists, anniversaries, relative dates and the negation of a node, as
// texts: the words, the Wert forms, the SQL fragments and the readable phrases.

#include "SelectionTestUtil.h"

#include "selection/ConditionLabels.h"
#include "selection/ConditionWords.h"

#include "basis/Exceptions.h"

#include <gtest/gtest.h>

namespace {

using seltest::u;

// An unquoted empty or blank text gives no values at all, while a quoted empty text gives one
// empty value, and an empty part between two semicolons counts as a value. Blanks around an
// unquoted part are dropped. Inside quotes a semicolon is plain text and a doubled quote stands
// for one.
TEST(ConditionWords, ValueListsSplitAtSemicolonsOutsideQuotesAndJoinBack)
{
    struct Case {
        const char* wert;
        QStringList values;
    };
    const Case cases[] = {
        {"10000;19999", {u("10000"), u("19999")}},
        {" Berlin ; Bad Tölz ", {u("Berlin"), u("Bad Tölz")}},
        {"\"Müller; Söhne\";Meier", {u("Müller; Söhne"), u("Meier")}},
        {"\"sagt \"\"hallo\"\"\";x", {u("sagt \"hallo\""), u("x")}},
        {"a;;b", {u("a"), u(""), u("b")}},
        {"einer", {u("einer")}},
        // a quote inside a value, and a lone empty value, survive joining
        {"\"a\"\"b\";c", {u("a\"b"), u("c")}},
        {"\"\"", {u("")}},
        {"", {}},
        {"   ", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SplitValueList(u(c.wert)), c.values) << c.wert;
        // Only lists with values make the round trip. A lone empty value must be joined as a pair
        // of quotes, or it would split back into no values.
        if (!c.values.isEmpty()) {
            EXPECT_EQ(SplitValueList(JoinValueList(c.values)), c.values) << c.wert;
        }
    }
    // Joining adds quotes only where splitting would otherwise change the value: for a semicolon,
    // a leading blank or a quote. The value "q has its quote doubled and is then wrapped, which
    // gives three quotes, q and one more; plain stays as it is.
    EXPECT_EQ(JoinValueList({u("a;b"), u(" x"), u("\"q"), u("plain")}), u("\"a;b\";\" x\";\"\"\"q\";plain"));
}

TEST(ConditionWords, RelativeDatesAreReadExactlyAndLandOnTheirDays)
{
    // This Monday in the first week of January makes steps back cross the year: one day before the
    // start of the month is 31.12.2026, and one week before the start of the week is 28.12.2026.
    const QDate today(2027, 1, 4); // a Monday
    struct Case {
        const char* text;
        QDate day;
        const char* readable;
        const char* wert;
    };
    const Case cases[] = {
        {"heute", today, "heute", "heute"},
        {"heute-30", QDate(2026, 12, 5), "heute – 30 Tage", "heute-30"},
        {"heute + 1", QDate(2027, 1, 5), "heute + 1 Tag", "heute+1"},
        {"heute+2W", QDate(2027, 1, 18), "heute + 2 Wochen", "heute+2W"},
        {"Monatsanfang-1M", QDate(2026, 12, 1), "Monatsanfang – 1 Monat", "Monatsanfang-1M"},
        {"Monatsanfang-1T", QDate(2026, 12, 31), "Monatsanfang – 1 Tag", "Monatsanfang-1"},
        {"Monatsanfang-1", QDate(2026, 12, 31), "Monatsanfang – 1 Tag", "Monatsanfang-1"},
        {"Quartalsanfang+1M", QDate(2027, 2, 1), "Quartalsanfang + 1 Monat", "Quartalsanfang+1M"},
        {"Jahresanfang-1J", QDate(2026, 1, 1), "Jahresanfang – 1 Jahr", "Jahresanfang-1J"},
        {"Wochenanfang-1W", QDate(2026, 12, 28), "Wochenanfang – 1 Woche", "Wochenanfang-1W"},
        {"Wochenanfang", today, "Wochenanfang", "Wochenanfang"},
    };
    // The parsed date is checked in three forms: the day it lands on, the phrase for readers and
    // the text written back as Wert. The last is normalised: "heute + 1" loses its blanks, and
    // "Monatsanfang-1T" loses its T because days are the unit when none is given.
    for (const Case& c : cases) {
        const auto date = ParseRelativeDate(u(c.text));
        // A failed parse must end the test here, since the next lines dereference the optional.
        ASSERT_TRUE(date.has_value()) << c.text;
        EXPECT_EQ(date->On(today), c.day) << c.text;
        EXPECT_EQ(date->ReadableText(), u(c.readable)) << c.text;
        EXPECT_EQ(date->ValueText(), u(c.wert)) << c.text;
    }
    // A Sunday belongs to the week that began on the Monday before; the quarter of
    // November begins in October; a month added to the 31st ends on the month's last day.
    EXPECT_EQ(ParseRelativeDate(u("Wochenanfang"))->On(QDate(2027, 1, 10)), QDate(2027, 1, 4));
    EXPECT_EQ(ParseRelativeDate(u("Quartalsanfang"))->On(QDate(2026, 11, 30)), QDate(2026, 10, 1));
    EXPECT_EQ(ParseRelativeDate(u("heute+1M"))->On(QDate(2027, 1, 31)), QDate(2027, 2, 28));

    // The word must match in case, a sign needs a number after it, and a number needs a sign
    // before it. An unknown unit, a count of six digits and an ordinary date are refused too, so
    // such texts are not taken for relative dates.
    for (const char* notRelative : {"Heute", "heute-", "heute-3X", "heute 3", "morgen", "04.01.2027", "heute-123456", ""})
        EXPECT_FALSE(ParseRelativeDate(u(notRelative)).has_value()) << notRelative;
}

// The list words match only in their exact lower-case spelling. Being reserved covers more than
// being a list word: NICHT is reserved although it belongs to the negation of a node.
TEST(ConditionWords, NewWordsAreRecognisedExactlyAndReservedAsAliases)
{
    for (const char* word : {"zwischen", "nicht_zwischen", "eine_von", "keine_von", "jahrestag_in"}) {
        EXPECT_NE(RecognizedListWord(u(word)), nullptr) << word;
        EXPECT_TRUE(IsReservedConditionWord(u(word))) << word;
    }
    EXPECT_TRUE(IsReservedConditionWord(u("NICHT")));
    // Other spellings such as "Nicht" or "EINE_VON" stay free, so a field may still carry them as
    // its alias.
    for (const char* other : {"Zwischen", "EINE_VON", "Nicht", "nicht", "Ort", "="}) {
        EXPECT_EQ(RecognizedListWord(u(other)), nullptr) << other;
        EXPECT_FALSE(IsReservedConditionWord(u(other))) << other;
    }
}

// NICHT negates only in capitals, at the start or right after UND or ODER, and only when both an
// alias and a word follow. In "NICHT =" just the comparison follows, so NICHT is read as the alias
// itself.
TEST(ConditionWords, NichtNegatesTheNodeAfterThePrefixOnly)
{
    struct Case {
        const char* label;
        bool negates;
        const char* alias;
        const char* word;
    };
    const Case cases[] = {
        {"NICHT Ort =", true, "Ort", "="},
        {"UND NICHT Ort =", true, "Ort", "="},
        {"ODER NICHT \"Mein Ort\" eine_von", true, "Mein Ort", "eine_von"},
        // an alias NICHT of an older file keeps its meaning
        {"NICHT =", false, "NICHT", "="},
        {"UND NICHT =", false, "NICHT", "="},
        {"Nicht Ort =", false, "Nicht", "Ort"},
        {"Ort NICHT", false, "Ort", "NICHT"},
    };
    // The alias is expected without its quotes, so "Mein Ort" with a blank inside comes back as
    // one name and the word after it is still found.
    for (const Case& c : cases) {
        const ParsedCondition parsed = ParseCondition(u(c.label));
        EXPECT_EQ(parsed.negatesNode, c.negates) << c.label;
        EXPECT_EQ(parsed.alias, u(c.alias)) << c.label;
        EXPECT_EQ(parsed.word, u(c.word)) << c.label;
    }
    const QString und = u("UND"), oder = u("ODER");
    // The negation goes between the prefix and the alias, or to the front when there is no prefix.
    // Switching it off keeps the prefix, and switching it on twice does not add a second NICHT.
    EXPECT_EQ(SetLabelNegation(u("UND Ort ="), true, und, oder), u("UND NICHT Ort ="));
    EXPECT_EQ(SetLabelNegation(u("Ort ="), true, und, oder), u("NICHT Ort ="));
    EXPECT_EQ(SetLabelNegation(u("ODER NICHT Ort ="), false, und, oder), u("ODER Ort ="));
    EXPECT_EQ(SetLabelNegation(u("NICHT Ort ="), true, und, oder), u("NICHT Ort ="));
    // The rest drops prefix and NICHT together but keeps the quotes of the alias, unlike the alias
    // that ParseCondition returns.
    EXPECT_EQ(ConditionRest(u("ODER NICHT \"Mein Ort\" ="), und, oder), u("\"Mein Ort\" ="));
}

// One row is a condition's label and value with the exact SQL and phrase expected for them. Both
// are compared character by character, so the blank at the end of some fragments is part of the
// expectation.
struct WordCase {
    const char* label;
    const char* value;
    const char* sql;
    const char* text;
};

// The fixed day 04.01.2027 stands in for the server's today so that the relative forms
// can be read; the host's texts use CAST("TODAY" AS TIMESTAMP) in its place.
#define T0 "CAST(\"04.01.2027\" AS TIMESTAMP)"

// A range whose last date has no time ends before the next day: 29.2.2004 becomes < "01.03.2004",
// so all times of the 29th count, while an end with a time keeps <=. Numbers get a decimal point,
// and a part that is no number becomes a quoted literal. An anniversary within 14 days is looked
// for in this year and the next, from today up to but not including day 15; the next year is
// needed when the span crosses New Year.
const WordCase kWords[] = {
    // ranges
    {"Ort zwischen", "A;M", "KUNDEN.ORT between \"A\" and \"M\"", "Ort zwischen \"A\" und \"M\""},
    {"Nr zwischen", "10000; 19999", "KUNDEN.NR between 10000 and 19999", "Nr zwischen \"10000\" und \"19999\""},
    {"Betrag zwischen", "1,5;2,5", "KUNDEN.BETRAG between 1.5 and 2.5", "Betrag zwischen \"1,5\" und \"2,5\""},
    {"Nr zwischen", "1;2 or 1=1", "KUNDEN.NR between 1 and \"2 or 1=1\"", "Nr zwischen \"1\" und \"2 or 1=1\""},
    {"Ort nicht_zwischen", "\"a\"\";b\";z", "NOT (KUNDEN.ORT between \"a\"\";b\" and \"z\") ",
     "nicht (Ort zwischen \"a\";b\" und \"z\") "},
    {"Datum zwischen", "1.2.2004;29.2.2004", "(KUNDEN.DATUM >= \"1.2.2004\" and KUNDEN.DATUM < \"01.03.2004\")",
     "Datum zwischen \"01.02.2004\" und \"29.02.2004\""},
    {"Datum zwischen", "1.2.2004;3.2.2004 12:00", "(KUNDEN.DATUM >= \"1.2.2004\" and KUNDEN.DATUM <= \"3.2.2004 12:00\")",
     "Datum zwischen \"01.02.2004\" und \"03.02.2004\""},
    {"Datum zwischen", "Monatsanfang-1M;Monatsanfang-1T",
     "(KUNDEN.DATUM >= DATEADD(MONTH, -1, DATEADD(DAY, 1 - EXTRACT(DAY FROM " T0 "), " T0 ")) and KUNDEN.DATUM < "
     "DATEADD(DAY, 1, DATEADD(DAY, -1, DATEADD(DAY, 1 - EXTRACT(DAY FROM " T0 "), " T0 "))))",
     "Datum zwischen \"Monatsanfang – 1 Monat\" und \"Monatsanfang – 1 Tag\""},
    // lists
    {"Ort eine_von", "Berlin;\"Bad; Tölz\"", "KUNDEN.ORT in (\"Berlin\", \"Bad; Tölz\")",
     "Ort ist eine von \"Berlin\", \"Bad; Tölz\""},
    {"Nr keine_von", "1;2,5;x", "NOT (KUNDEN.NR in (1, 2.5, \"x\")) ", "nicht (Nr ist eine von \"1\", \"2,5\", \"x\") "},
    {"Datum eine_von", "1.2.2004;heute", "KUNDEN.DATUM in (\"1.2.2004\", " T0 ")",
     "Datum ist eine von \"01.02.2004\", \"heute\""},
    {"Ort eine_von", "heute", "KUNDEN.ORT in (\"heute\")", "Ort ist eine von \"heute\""},
    // anniversaries
    {"Datum jahrestag_in", "14",
     "(KUNDEN.DATUM <> \"30.12.1899\" and (DATEADD(YEAR, EXTRACT(YEAR FROM " T0 ") - EXTRACT(YEAR FROM KUNDEN.DATUM), "
     "KUNDEN.DATUM) >= " T0 " and DATEADD(YEAR, EXTRACT(YEAR FROM " T0 ") - EXTRACT(YEAR FROM KUNDEN.DATUM), "
     "KUNDEN.DATUM) < DATEADD(DAY, 15, " T0 ") or DATEADD(YEAR, EXTRACT(YEAR FROM " T0 ") - EXTRACT(YEAR FROM "
     "KUNDEN.DATUM) + 1, KUNDEN.DATUM) >= " T0 " and DATEADD(YEAR, EXTRACT(YEAR FROM " T0 ") - EXTRACT(YEAR FROM "
     "KUNDEN.DATUM) + 1, KUNDEN.DATUM) < DATEADD(DAY, 15, " T0 ")))",
     "Datum hat Jahrestag in den nächsten 14 Tagen"},
    // relative dates in comparisons: a day covers all of its times
    {"Datum =", "heute", "(KUNDEN.DATUM >= " T0 " and KUNDEN.DATUM < DATEADD(DAY, 1, " T0 ")) ", "Datum = heute"},
    {"Datum <>", "heute", "NOT (KUNDEN.DATUM >= " T0 " and KUNDEN.DATUM < DATEADD(DAY, 1, " T0 ")) ", "Datum <> heute"},
    {"Datum <=", "heute", "KUNDEN.DATUM < DATEADD(DAY, 1, " T0 ") ", "Datum <= heute"},
    {"Datum >", "heute", "KUNDEN.DATUM >= DATEADD(DAY, 1, " T0 ") ", "Datum > heute"},
    {"Datum >=", "heute-30", "KUNDEN.DATUM >= DATEADD(DAY, -30, " T0 ") ", "Datum >= heute – 30 Tage"},
    {"Datum <", "Jahresanfang", "KUNDEN.DATUM < DATEADD(DAY, -EXTRACT(YEARDAY FROM " T0 "), " T0 ") ",
     "Datum < Jahresanfang"},
    {"Datum >=", "Wochenanfang",
     "KUNDEN.DATUM >= DATEADD(DAY, -MOD(EXTRACT(WEEKDAY FROM " T0 ") + 6, 7), " T0 ") ", "Datum >= Wochenanfang"},
    {"Datum >=", "Quartalsanfang",
     "KUNDEN.DATUM >= DATEADD(MONTH, -MOD(EXTRACT(MONTH FROM " T0 ") - 1, 3), DATEADD(DAY, 1 - EXTRACT(DAY FROM " T0
     "), " T0 ")) ",
     "Datum >= Quartalsanfang"},
    // the words stay plain text on other fields, and the plain comparisons stay as they were
    {"Ort =", "heute", "KUNDEN.ORT = \"heute\"", "Ort = \"heute\""},
    {"Datum =", "1.2.2004", "KUNDEN.DATUM = \"1.2.2004\" ", "Datum = 01.02.2004"},
    {"Datum enthält", "heute", "KUNDEN.DATUM CONTAINING \"heute\" ", "Datum enthält 30.12.1899"},
};

class ConditionWordTest : public ::testing::TestWithParam<WordCase> {};

// The SQL is compared as text and not run. In the week formula Firebird counts Sunday as 0, so
// MOD(weekday + 6, 7) gives the days since Monday: 0 for a Monday, 6 for a Sunday. The quarter
// formula works alike: November gives MOD(11 - 1, 3) = 1 month back, to October.
TEST_P(ConditionWordTest, SqlAndText)
{
    const WordCase c = GetParam();
    const TFieldList fields(seltest::kundenFields());
    EXPECT_EQ(ConditionToSqlText(u(c.label), u(c.value), fields, FixedToday(QDate(2027, 1, 4))).str(), u(c.sql));
    EXPECT_EQ(ConditionToText(u(c.label), u(c.value), fields, u("nicht")), u(c.text));
    // The host's text keeps the server's today.
    const QString hostSql = ConditionToSql(u(c.label), u(c.value), fields);
    // No row may use 04.01.2027 as its own value. Then a hit here can only mean that the fixed day
    // got into the host's text.
    EXPECT_FALSE(hostSql.contains(u("04.01.2027")));
    // Rows whose SQL does not depend on today have nothing to look for, such as "heute" on the
    // field Ort, where it is an ordinary quoted text.
    if (u(c.sql).contains(u(T0))) {
        EXPECT_TRUE(hostSql.contains(u("CAST(\"TODAY\" AS TIMESTAMP)"))) << hostSql.toStdString();
    }
}

// Each row becomes a test of its own, so a failing row is reported separately.
INSTANTIATE_TEST_SUITE_P(Words, ConditionWordTest, ::testing::ValuesIn(kWords));

// ConditionValueProblem returns the reason as text, and ConditionToSql throws for the same input,
// so a caller that skips the first check still gets no SQL. A range needs exactly two values, a
// list at least one.
TEST(ConditionWords, UnusableValuesAreRefusedWithAReason)
{
    const TFieldList fields(seltest::kundenFields());
    struct Case {
        const char* label;
        const char* value;
        const char* reasonPart;
    };
    const Case cases[] = {
        {"Nr zwischen", "1", "zwei Werte"},          {"Nr zwischen", "1;2;3", "zwei Werte"},
        {"Nr nicht_zwischen", "", "zwei Werte"},     {"Ort eine_von", "", "leer"},
        {"Ort keine_von", "  ", "leer"},             {"Datum jahrestag_in", "367", "zwischen 0 und 366"},
        {"Datum jahrestag_in", "-1", "zwischen 0 und 366"}, {"Datum jahrestag_in", "zwei", "zwischen 0 und 366"},
    };
    for (const Case& c : cases) {
        const QString problem = ConditionValueProblem(u(c.label), u(c.value));
        EXPECT_TRUE(problem.contains(u(c.reasonPart))) << c.label << " " << c.value << ": " << problem.toStdString();
        EXPECT_THROW(ConditionToSql(u(c.label), u(c.value), fields), Exception) << c.label << " " << c.value;
    }
    // Both bounds of the day count are allowed, and blanks around the number do not matter. An
    // empty reason means that the value can be used.
    for (const char* fine : {"0", "366", " 14 "})
        EXPECT_TRUE(ConditionValueProblem(u("Datum jahrestag_in"), u(fine)).isEmpty()) << fine;
}

// Only the parts that stand for a value of the field are returned. Relative dates, the day count
// of an anniversary and a condition without a value give none.
TEST(ConditionWords, PartsThatMustConvertToTheFieldType)
{
    const TFieldList fields(seltest::kundenFields());
    EXPECT_EQ(ValuesToConvert(u("Datum zwischen"), u("heute-3;1.2.2004"), fields), QStringList{u("1.2.2004")});
    EXPECT_EQ(ValuesToConvert(u("Datum >="), u("Monatsanfang"), fields), QStringList{});
    // The x is returned although Nr is a number: the function selects the parts and leaves the
    // verdict on them to its caller.
    EXPECT_EQ(ValuesToConvert(u("Nr eine_von"), u("1;x"), fields), (QStringList{u("1"), u("x")}));
    EXPECT_EQ(ValuesToConvert(u("Datum jahrestag_in"), u("14"), fields), QStringList{});
    EXPECT_EQ(ValuesToConvert(u("Datum leer"), u(""), fields), QStringList{});
    // Prefix and negation are skipped before the field is looked up.
    EXPECT_EQ(ValuesToConvert(u("UND NICHT Nr ="), u("5"), fields), QStringList{u("5")});
}

// NICHT wraps the node with its UND children; brackets and blanks of the walk stay.
TEST(ConditionWords, NegatedNodesWrapTheirSubtreeInSqlAndText)
{
    TSelectionModel model;
    seltest::startTree(model);
    // The returned number is the parent for the next two conditions, which puts them inside the
    // negated node. The condition on Name goes beside it, directly under the condition group.
    const int a = seltest::addCondition(model, model.ConditionGroupId, u("NICHT Ort ="), u("Berlin"));
    seltest::addCondition(model, a, u("UND Nr >"), u("5"));
    seltest::addCondition(model, a, u("ODER NICHT Nr ="), u("1"));
    seltest::addCondition(model, model.ConditionGroupId, u("ODER Name ="), u("x"));
    model.ApplyPrefixes();
    // The bracket after NOT closes behind both children and before the condition on Name, which
    // therefore stays outside the negation. The inner NICHT wraps only its own comparison, because
    // that node has no children.
    EXPECT_EQ(model.BuildWhere(),
              u("(NOT (KUNDEN.ORT = \"Berlin\" and (KUNDEN.NR > 5 or NOT (KUNDEN.NR = 1)) ) or KUNDEN.NAME = \"x\") "));
    EXPECT_EQ(model.BuildWhereText(),
              u("(nicht (Ort = \"Berlin\" UND (Nr > 5 ODER nicht (Nr = 1)) ) ODER Name = \"x\") "));
    // After ApplyPrefixes and both builds the leading node has gained no UND or ODER, and NICHT is
    // still in its label.
    EXPECT_EQ(seltest::nodeText(model, a, NodeFields::Bezeichnung), u("NICHT Ort ="));
}

} // namespace
