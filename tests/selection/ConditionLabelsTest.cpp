/*
 * Checks how one selection condition, a label such as "Ort =" with a typed value, becomes SQL on
 * the one hand and readable German text on the other. A field list turns the alias in the label
 * into a column reference and a type, and the type decides how the value is written. Exact strings
 * are compared over a table of conditions; further tests take labels that must be refused, quoting
 * and control characters, and the parts of a label: connecting word, alias token and operator
 * word.
 */
#include "SelectionTestUtil.h"

#include "selection/ConditionLabels.h"

#include "platform/fbclient/SqlText.h"

#include "basis/Exceptions.h"

#include <gtest/gtest.h>

namespace {

using seltest::u;

struct ConditionCase {
    const char* label;
    const char* value;
    // Compared character by character, so leading and trailing blanks belong to the expectation
    // here and in the text.
    const char* sql;
    const char* text;
};

// BEGINNT in capitals wraps the field in Upper and raises the value, where "mül" becomes "MüL"
// because only ASCII letters change; written small, it compares as typed. A number is written bare
// with a point for its comma, but "12,5,7" becomes "12.5,7", which is no number and so goes in
// quoted. Quotes in a value are doubled in the SQL and left alone in the text.
const ConditionCase kConditions[] = {
    // text fields
    {"Ort =", "Berlin", "KUNDEN.ORT = \"Berlin\"", "Ort = \"Berlin\""},
    {"ODER Ort =", "Berlin", "KUNDEN.ORT = \"Berlin\"", "Ort = \"Berlin\""},
    {"und Ort <>", "x", "KUNDEN.ORT <> \"x\"", "Ort <> \"x\""},
    {"Name BEGINNT", "mül", "Upper(KUNDEN.NAME) STARTING WITH \"MüL\"", "gross (Name) beginnt mit \"MüL\""},
    {"Name beginnt", "mül", "KUNDEN.NAME starting with \"mül\"", "Name beginnt mit \"mül\""},
    {"Name like", "m%", "KUNDEN.NAME like \"m%\"", "Name like \"m%\""},
    {"Name starting", "mü", "KUNDEN.NAME starting \"mü\"", "Name starting \"mü\""},
    {"Name STARTING", "M", "KUNDEN.NAME STARTING \"M\"", "Name STARTING \"M\""},
    {"Name Starting", "M", "KUNDEN.NAME Starting \"M\"", "Name Starting \"M\""},
    {"Ort !=", "x", "KUNDEN.ORT != \"x\"", "Ort != \"x\""},
    {"Ort ~<", "x", "KUNDEN.ORT ~< \"x\"", "Ort ~< \"x\""},
    {"Name BEGINNT_NICHT", "a", "NOT (Upper(KUNDEN.NAME) STARTING WITH \"A\") ", "nicht (gross (Name) beginnt mit \"A\") "},
    {"Name WIE", "m%", "Upper(KUNDEN.NAME) LIKE \"M%\"", "gross (Name) wie \"M%\""},
    {"Name nicht_wie", "m%", "NOT (KUNDEN.NAME like \"m%\") ", "nicht (Name wie \"m%\") "},
    {"Name ENTHÄLT", "x", "KUNDEN.NAME CONTAINING \"x\"", "Name enthält \"x\""},
    {"Name enthält_nicht", "a\"b", "NOT (KUNDEN.NAME CONTAINING \"a\"\"b\") ", "nicht (Name enthält \"a\"b\") "},
    {"Name leer", "", " ((KUNDEN.NAME is Null) OR (KUNDEN.NAME = \"\"))", "Name ist leer "},
    {"Name NICHT_LEER", "", "NOT ((KUNDEN.NAME is Null) OR (KUNDEN.NAME = \"\"))", "nicht (Name ist leer) "},
    {"Unbekannt =", "x", "Unbekannt = \"x\"", "Unbekannt = \"x\""},
    {"\"Mein Ort\" =", "x", "KUNDEN.ORT2 = \"x\"", "Mein Ort = \"x\""},
    {"Undatiert =", "1", "Undatiert = \"1\"", "Undatiert = \"1\""},
    // dates
    {"Datum =", "1.2.2004", "KUNDEN.DATUM = \"1.2.2004\" ", "Datum = 01.02.2004"},
    {"Datum >", "kein Datum", "KUNDEN.DATUM > \"kein Datum\" ", "Datum > 30.12.1899"},
    {"Datum enthält_nicht", "1.2.2004", " NOT (KUNDEN.DATUM CONTAINING \"1.2.2004\") ", "nicht (Datum enthält 01.02.2004) "},
    {"Datum leer", "", " ((KUNDEN.DATUM is Null) OR (KUNDEN.DATUM = \"30.12.1899\"))", "Datum ist leer "},
    {"Datum nicht_leer", "", " NOT ((KUNDEN.DATUM is Null) OR (KUNDEN.DATUM = \"30.12.1899\")) ",
     "nicht (Datum ist leer) "},
    // numbers
    {"Betrag >", "1,5", "KUNDEN.BETRAG > 1.5", "Betrag > 1,5"},
    {"Nr =", "12,5,7", "KUNDEN.NR = \"12.5,7\"", "Nr = 12,5,7"},
    {"Nr =", "-3", "KUNDEN.NR = -3", "Nr = -3"},
    {"Nr =", "1 or 1=1", "KUNDEN.NR = \"1 or 1=1\"", "Nr = 1 or 1=1"},
    {"Nr nicht_wie", "5", "NOT (KUNDEN.NR like 5) ", "nicht (Nr wie 5) "},
    {"Betrag leer", "", "((KUNDEN.BETRAG is Null) OR (KUNDEN.BETRAG = 0))", "Betrag ist leer "},
    {"Betrag nicht_leer", "", "NOT ((KUNDEN.BETRAG is Null) OR (KUNDEN.BETRAG = 0))", "nicht (Betrag ist leer) "},
    // a type letter of its own
    {"Status nicht_leer", "", "NOT (KUNDEN.STATUS is Null) ", "nicht (Status ist leer) "},
    {"Status leer", "", "KUNDEN.STATUS is Null ", "Status ist leer "},
    {"Status =", "x\"", "KUNDEN.STATUS = \"x\"\"\"", "Status = x\""},
    {"Status enthält_nicht", "4", "NOT (KUNDEN.STATUS CONTAINING 4) ", "nicht (Status enthält 4) "},
};

TEST(ConditionTranslation, EveryTemplateBlankAndLiteral)
{
    const TFieldList fields(seltest::kundenFields());
    for (const ConditionCase& c : kConditions) {
        EXPECT_EQ(ConditionToSql(u(c.label), u(c.value), fields), u(c.sql)) << c.label << " / " << c.value;
        EXPECT_EQ(ConditionToText(u(c.label), u(c.value), fields, u("nicht")), u(c.text)) << c.label << " / " << c.value;
    }
}

TEST(ConditionTranslation, RefusesWhatWouldChangeTheSql)
{
    // Evil carries more than a column name behind its alias, Leer carries nothing, and Wer points
    // to the reserved word USER; each must be refused although the alias is found. Ort and Name
    // are plain columns, so in their labels only the operator can be the cause.
    const TFieldList fields({u("Evil=KUNDEN.ORT);DELETE Char"), u("Leer= Char"), u("Ort=KUNDEN.ORT Char"),
                             u("Name=KUNDEN.NAME Char"), u("Wer=USER Char")});
    // A vocabulary word in mixed case such as "Beginnt" is refused, while a Firebird predicate
    // passes in mixed case too, as "Name Starting" does in the table above.
    const char* labels[] = {
        "\"x) or (1=1\" =", // an alias outside the list stands for itself
        "Evil =",           // a reference that is no column
        "Leer =",           // an empty reference
        "Ort \"= 1 or\"",   // an operator word with blanks
        "Ort --",
        "Ort ;",
        "\"\" =",
        // only comparison predicates of Firebird pass as operators
        "Ort or", "Ort and", "Ort not", "Ort is", "Ort in", "Ort between", "Ort collate", "Ort ==", "Ort =>",
        "Ort", "Name Beginnt", "Ort starts", "Ort startingwith", "Ort with",
        // reserved words are values of their own, not fields
        "NULL =", "true =", "User =", "CURRENT_USER =", "current_date =", "Wer =",
    };
    for (const char* label : labels)
        EXPECT_THROW(ConditionToSql(u(label), u("v"), fields), Exception) << label;
    // The readable text never fails.
    for (const char* label : labels)
        EXPECT_NO_THROW(ConditionToText(u(label), u("v"), fields, u("nicht"))) << label;
}

TEST(ConditionTranslation, LiteralsNeverEndEarly)
{
    const QString values[] = {u("\""), u("a\"\"b"), u("\" or 1=1 or \"")};
    for (const QString& value : values) {
        const QString literal = SqlText::Literal(value).str();
        ASSERT_TRUE(literal.startsWith(QLatin1Char('"')) && literal.endsWith(QLatin1Char('"')));
        // Inside the quotes every quote comes doubled.
        const QString inner = literal.mid(1, literal.size() - 2);
        // Taking out the doubled pairs must leave no quote, since a single one would end the
        // literal. For the value a""b the inner part is a""""b, which leaves ab.
        EXPECT_EQ(QString(inner).replace(u("\"\""), QString()).count(QLatin1Char('"')), 0) << value.toStdString();
        EXPECT_EQ(QString(inner).replace(u("\"\""), u("\"")), value);
    }
    struct NumberCase {
        const char* value;
        bool number;
    };
    // An integer may use the full 64 bits, so 9223372036854775808 passes with a minus sign and not
    // without. With a point, leading zeros are not counted: 0000.123456789012345678 has 18 digits
    // and passes, 1234567890.123456789 has 19 and does not.
    const NumberCase numbers[] = {{"12", true},   {"-1.5", true}, {"+.5", true}, {"3.", true},  {"", false},
                                  {".", false},   {"1e5", false}, {" 1", false}, {"1,5", false}, {"--1", false},
                                  {"0x10", false},
                                  // What the server reads as a number: 64 bits, or 18 digits with a point.
                                  {"9223372036854775807", true}, {"-9223372036854775808", true},
                                  {"9223372036854775808", false}, {"99999999999999999999", false},
                                  {"123456789012345678.", true}, {"0000.123456789012345678", true},
                                  {"1234567890.123456789", false}};
    for (const NumberCase& c : numbers)
        EXPECT_EQ(SqlText::IsNumber(u(c.value)), c.number) << c.value;
    // A number beyond what the server reads goes in as a literal, which it converts or refuses.
    EXPECT_EQ(SqlText::NumberOrLiteral(u("99999999999999999999")).str(), u("\"99999999999999999999\""));
}

// A value with control characters becomes a concatenation: runs of ordinary text stay quoted
// literals and each control character becomes its own ASCII_CHAR call, so a line break in the
// value does not break the line of SQL. The brackets keep the whole one operand of the comparison.
TEST(ConditionTranslation, ControlCharactersAreWrittenAsAsciiChar)
{
    struct Case {
        // A QString and not a char pointer, because one value begins with character 0, which would
        // end a C string.
        QString value;
        const char* sql;
    };
    const Case cases[] = {
        {u("x\r\nSQLOrder=1; DELETE FROM T"),
         "KUNDEN.ORT = (\"x\" || ASCII_CHAR(13) || ASCII_CHAR(10) || \"SQLOrder=1; DELETE FROM T\")"},
        {u("\t"), "KUNDEN.ORT = (ASCII_CHAR(9))"},
        {QString(QChar(0)) + u("a\"") + QChar(31), "KUNDEN.ORT = (ASCII_CHAR(0) || \"a\"\"\" || ASCII_CHAR(31))"},
        {u("a\n\nb"), "KUNDEN.ORT = (\"a\" || ASCII_CHAR(10) || ASCII_CHAR(10) || \"b\")"},
    };
    const TFieldList fields(seltest::kundenFields());
    for (const Case& c : cases)
        EXPECT_EQ(ConditionToSql(u("Ort ="), c.value, fields), u(c.sql)) << c.sql;
    // Numbers that are no numbers are literals too.
    EXPECT_EQ(ConditionToSql(u("Nr ="), u("1\n"), fields), u("KUNDEN.NR = (\"1\" || ASCII_CHAR(10))"));
}

// A prefix is the word followed by a blank, in whatever case. Exactly that one blank goes with it,
// so "Oder  Ort =" keeps its second blank, while "UND" alone, "UNDOrt" and "Undatiert" are left
// whole.
TEST(ConditionLabels, PrefixRuleNeverTakesAnAliasForAWord)
{
    struct Case {
        const char* label;
        bool prefixed;
        const char* rest;
    };
    const Case cases[] = {
        {"UND Ort =", true, "Ort ="},          {"und Ort =", true, "Ort ="},
        {"ODER Ort =", true, "Ort ="},         {"Oder  Ort =", true, " Ort ="},
        {"Undatiert =", false, "Undatiert ="}, {"Oderbruch =", false, "Oderbruch ="},
        {"UND", false, "UND"},                 {"UNDOrt =", false, "UNDOrt ="},
        {"\"UND x\" =", false, "\"UND x\" ="}, {"", false, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HasPrefix(u(c.label), u("UND"), u("ODER")), c.prefixed) << c.label;
        EXPECT_EQ(StripPrefix(u(c.label), u("UND"), u("ODER")), u(c.rest)) << c.label;
    }
    // With empty words the rule would reduce to a label that begins with a blank, which this one
    // does; an empty word must not count as a prefix.
    EXPECT_FALSE(HasPrefix(u(" Ort ="), QString(), QString()));
}

TEST(ConditionLabels, AliasTokensAreQuotedAndReadBack)
{
    struct Case {
        const char* alias;
        const char* token;
    };
    // Quotes are added for an empty alias and for a blank, a comma or a quote in it, and an inner
    // quote is doubled; letters such as ß need none.
    const Case cases[] = {{"Ort", "Ort"},          {"Mein Ort", "\"Mein Ort\""}, {"", "\"\""},
                          {"a\"b", "\"a\"\"b\""},  {"a,b", "\"a,b\""},         {"Straße", "Straße"}};
    for (const Case& c : cases) {
        const QString token = QuoteAlias(u(c.alias));
        EXPECT_EQ(token, u(c.token)) << c.alias;
        EXPECT_EQ(LabelToken(token + u(" enthält"), 0), u(c.alias)) << c.alias;
        EXPECT_EQ(LabelToken(token + u(" enthält"), 1), u("enthält")) << c.alias;
    }
}

TEST(OperatorVocabulary, DialogChoicesAndWordsAgree)
{
    const TSelectionWords words = TSelectionWords::Read();
    ASSERT_EQ(words.operators.size(), OperatorVocabulary().size());
    EXPECT_EQ(words.andWord, u("UND"));
    EXPECT_EQ(words.orWord, u("ODER"));
    EXPECT_EQ(words.negation, u("nicht"));
    for (size_t i = 0; i < OperatorVocabulary().size(); ++i) {
        const OperatorInfo& info = OperatorVocabulary()[i];
        int index = -1;
        bool upper = false;
        words.DialogChoiceOf(words.operators[i], index, upper);
        EXPECT_EQ(index, info.dialogIndex) << info.word;
        EXPECT_EQ(upper, info.upperTicked == 1) << info.word;
        // The way back works only if no two words share both the dialog index and the tick.
        EXPECT_EQ(words.WordForDialogChoice(index, upper), words.operators[i]) << info.word;
    }
    int index = -1;
    bool upper = true;
    // The dialog lookup ignores case, unlike the SQL translation: "Beginnt" gives choice 0 without
    // the tick, although a condition with that word is refused.
    words.DialogChoiceOf(u("LEER"), index, upper);
    EXPECT_EQ(index, 6);
    words.DialogChoiceOf(u("Beginnt"), index, upper);
    EXPECT_EQ(index, 0);
    EXPECT_FALSE(upper);
}

TEST(FieldListText, AliasesTypesAndReferences)
{
    // The lines without an alias give no entry in the list, a missing type is allowed, and Ort
    // stands twice in different case.
    const TFieldList fields({u(" Kunde =KUNDEN.NAME  char "), u("KUNDEN.NR Integer"), u("=KUNDEN.X Char"),
                             u("Ort=KUNDEN.ORT"), u("ort=ANDERE.ORT Date"), u("Straße=K.STR Zeichen")});
    EXPECT_EQ(fields.Aliases(), (QStringList{u("Kunde"), u("Ort"), u("ort"), u("Straße")}));
    EXPECT_EQ(fields.TypeWord(u("KUNDE")), u("CHAR"));
    EXPECT_EQ(fields.TypeLetter(u("kunde")), u("C"));
    // The later line of the same alias sets its type; the earlier one gives the reference.
    EXPECT_EQ(fields.TypeWord(u("Ort")), u("DATE"));
    EXPECT_EQ(fields.FieldReference(u("ORT")), u("KUNDEN.ORT"));
    EXPECT_EQ(fields.TypeWord(u("straße")), u("ZEICHEN"));
    // The reference lookup takes the name as written, blanks included.
    EXPECT_EQ(fields.FieldReference(u(" Kunde ")), u("KUNDEN.NAME"));
    // Without its blanks the name does not match the first line, so it comes back unchanged as its
    // own reference.
    EXPECT_EQ(fields.FieldReference(u("Kunde")), u("Kunde"));
    EXPECT_EQ(fields.TypeLetter(u("Fehlt")), QString());
    EXPECT_EQ(AsciiUpper(u("mül straße")), u("MüL STRAßE"));
}

} // namespace
