/*
 * Checks that ReadSqlCondition turns the text of an SQL condition into nested conditions for the
 * selection tree, that it refuses what such a tree cannot hold, naming place and reason, and that
 * ReplaceConditions puts the result into a model. In the nested lists a child means "and" and a
 * sibling means "or"; describe writes them as lines that can be compared. The last test closes the
 * circle: random trees are written by BuildWhere, read, put into a second model and written again,
 * and both SQL texts must be equal.
 */
#include "SelectionTestUtil.h"

#include "selection/ConditionLabels.h"
#include "selection/ConditionWords.h"
#include "selection/SelectionWords.h"
#include "selection/SqlConditionReader.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using namespace seltest;

// The conditions as lines depth|label|value, each list under its node.
void describeInto(const std::vector<TReadCondition>& list, int depth, QStringList& lines)
{
    // A node's line comes before those of its children. The depth is what tells "a and b", with
    // depths 0 and 1, from "a or b", with 0 and 0.
    for (const TReadCondition& c : list) {
        lines << QString::number(depth) + u("|") + c.Label() + u("|") + c.value;
        describeInto(c.children, depth + 1, lines);
    }
}

// No conditions give an empty text, which is what the cases with empty or blank SQL expect.
QString describe(const std::vector<TReadCondition>& list)
{
    QStringList lines;
    describeInto(list, 0, lines);
    return lines.join(u("\n"));
}

TFieldList kunden() { return TFieldList(kundenFields()); }

// A range or a list is held as one value with ; between its items. An item that contains a ; or a
// quote is itself quoted, with its quotes doubled: the bounds a;b and z" become "a;b";"z""".
struct ReadCase {
    const char* sql;
    const char* tree; // lines depth|label|value
};

// "and" binds tighter than "or", so "a and b or c" gives a with the child b, and c beside a. A
// tree has no place for a bracketed "or" in front of an "and": "(a or b) and n" is read as a with
// child n and b with child n, so n appears twice.
TEST(SqlConditionReader, ReadsEveryFormTheEditorWrites)
{
    // Blanks are part of these cases. NOT (KUNDEN.NAME CONTAINING "x") followed by a blank reads
    // as enthält_nicht, without the blank as NICHT before enthält. When a raw string is edited,
    // its last bracket before the closing quote belongs to the C++ literal and not to the SQL.
    const ReadCase cases[] = {
        // comparisons, by field type
        {R"(KUNDEN.ORT = "Berlin")", "0|Ort =|Berlin"},
        {R"(KUNDEN.DATUM >= "1.2.2004" )", "0|Datum >=|1.2.2004"},
        {"KUNDEN.NR <> 5", "0|Nr <>|5"},
        {"KUNDEN.NR <= -3", "0|Nr <=|-3"},
        {"KUNDEN.BETRAG < 1.5", "0|Betrag <|1.5"},
        {"KUNDEN.BETRAG > .5", "0|Betrag >|.5"},
        {"KUNDEN.STATUS = 2", "0|Status =|2"},
        {R"(KUNDEN.ORT2 = "x")", "0|\"Mein Ort\" =|x"},
        // pattern words, upper case with Upper(), negated in NOT (...)
        {R"(KUNDEN.NAME CONTAINING "mei")", "0|Name enthält|mei"},
        {R"(NOT (KUNDEN.NAME CONTAINING "mei") )", "0|Name enthält_nicht|mei"},
        {R"(Upper(KUNDEN.NAME) STARTING WITH "MüL")", "0|Name BEGINNT|MüL"},
        {R"(KUNDEN.NAME starting with "Mü")", "0|Name beginnt|Mü"},
        {R"(NOT (Upper(KUNDEN.NAME) STARTING WITH "A") )", "0|Name BEGINNT_NICHT|A"},
        {R"(NOT (KUNDEN.NAME starting with "a") )", "0|Name beginnt_nicht|a"},
        {R"(Upper(KUNDEN.NAME) LIKE "M%")", "0|Name WIE|M%"},
        {R"(KUNDEN.NAME like "m_")", "0|Name wie|m_"},
        {R"(NOT (Upper(KUNDEN.NAME) LIKE "M%") )", "0|Name NICHT_WIE|M%"},
        {R"(NOT (KUNDEN.NAME like "m%") )", "0|Name nicht_wie|m%"},
        {R"(KUNDEN.NAME NOT CONTAINING "x")", "0|Name enthält_nicht|x"},
        // the empty tests of each type
        {R"( ((KUNDEN.ORT is Null) OR (KUNDEN.ORT = "")))", "0|Ort leer|"},
        {R"(NOT ((KUNDEN.ORT is Null) OR (KUNDEN.ORT = "")))", "0|Ort nicht_leer|"},
        {R"( ((KUNDEN.DATUM is Null) OR (KUNDEN.DATUM = "30.12.1899")))", "0|Datum leer|"},
        {R"( NOT ((KUNDEN.DATUM is Null) OR (KUNDEN.DATUM = "30.12.1899")) )", "0|Datum nicht_leer|"},
        {"((KUNDEN.NR is Null) OR (KUNDEN.NR = 0))", "0|Nr leer|"},
        {"NOT ((KUNDEN.BETRAG is Null) OR (KUNDEN.BETRAG = 0))", "0|Betrag nicht_leer|"},
        {"KUNDEN.STATUS is Null ", "0|Status leer|"},
        {"NOT (KUNDEN.STATUS is Null) ", "0|Status nicht_leer|"},
        {"KUNDEN.STATUS IS NOT NULL", "0|Status nicht_leer|"},
        // and / or with SQL's precedence
        {R"(KUNDEN.ORT = "a" and KUNDEN.ORT = "b" or KUNDEN.ORT = "c")", "0|Ort =|a\n1|Ort =|b\n0|Ort =|c"},
        {R"(KUNDEN.ORT = "a" or KUNDEN.ORT = "b" and KUNDEN.ORT = "c")", "0|Ort =|a\n0|Ort =|b\n1|Ort =|c"},
        {R"(KUNDEN.ORT = "a" and KUNDEN.ORT = "b" and KUNDEN.ORT = "c")", "0|Ort =|a\n1|Ort =|b\n2|Ort =|c"},
        {R"(KUNDEN.ORT = "a" and (KUNDEN.ORT = "b" or KUNDEN.ORT = "c"))", "0|Ort =|a\n1|Ort =|b\n1|Ort =|c"},
        {R"((KUNDEN.ORT = "a" and (KUNDEN.ORT = "b1" or KUNDEN.ORT = "b2")  or KUNDEN.ORT = "c") )",
         "0|Ort =|a\n1|Ort =|b1\n1|Ort =|b2\n0|Ort =|c"},
        {R"(((KUNDEN.ORT = "a")))", "0|Ort =|a"},
        // a bracketed "or" or "and" at the head of a term is multiplied out / flattened
        {R"((KUNDEN.ORT = "a" or KUNDEN.ORT = "b") and KUNDEN.NR = 1)", "0|Ort =|a\n1|Nr =|1\n0|Ort =|b\n1|Nr =|1"},
        {R"((KUNDEN.ORT = "a" and KUNDEN.ORT = "b") and KUNDEN.NR = 1)", "0|Ort =|a\n1|Ort =|b\n2|Nr =|1"},
        // spelling: keywords in any case, single quotes, bare fields of the one table
        {"kunden.ort = 'x' AND Nr = 1", "0|Ort =|x\n1|Nr =|1"},
        {"ORT!=\"x\"", "0|Ort !=|x"},
        // hostile values
        {R"(KUNDEN.ORT = "a""b;c")", "0|Ort =|a\"b;c"},
        {R"(KUNDEN.ORT = "it's -- /* not a comment")", "0|Ort =|it's -- /* not a comment"},
        {R"(KUNDEN.ORT = ("a" || ASCII_CHAR(13) || ASCII_CHAR(10) || "b"))", "0|Ort =|a\r\nb"},
        {R"(KUNDEN.ORT = "Köln")", "0|Ort =|Köln"},
        {R"(KUNDEN.NR = "12.5,7")", "0|Nr =|12,5,7"},
        {R"(KUNDEN.NR = "abc")", "0|Nr =|abc"},
        // ranges and lists, negated by their words
        {R"(KUNDEN.NR between 10 and "19.5,1")", "0|Nr zwischen|10;19,5,1"},
        {"KUNDEN.BETRAG between -1 and 2.5", "0|Betrag zwischen|-1;2.5"},
        {R"(NOT (KUNDEN.ORT between "a;b" and "z""") )", "0|Ort nicht_zwischen|\"a;b\";\"z\"\"\""},
        {R"(KUNDEN.ORT not between "a" and "b")", "0|Ort nicht_zwischen|a;b"},
        {R"((KUNDEN.DATUM >= "1.1.2020" and KUNDEN.DATUM < "01.02.2020"))", "0|Datum zwischen|1.1.2020;31.01.2020"},
        {R"((KUNDEN.DATUM >= "1.1.2020" and KUNDEN.DATUM <= "5.1.2020 12:00:00"))", "0|Datum zwischen|1.1.2020;5.1.2020 12:00:00"},
        {R"( NOT ((KUNDEN.DATUM >= "1.1.2020" and KUNDEN.DATUM < "02.01.2020")) )", "0|Datum nicht_zwischen|1.1.2020;01.01.2020"},
        {R"(KUNDEN.ORT in ("Berlin", "Bad; Tölz", ""))", "0|Ort eine_von|Berlin;\"Bad; Tölz\";"},
        {R"(KUNDEN.NR in (1, 2.5, "3.5,1"))", "0|Nr eine_von|1;2.5;3,5,1"},
        {R"(NOT (KUNDEN.STATUS in (1, "x")) )", "0|Status keine_von|1;x"},
        // NICHT round a node and its UND children
        {R"(NOT (KUNDEN.ORT = "x"))", "0|NICHT Ort =|x"},
        {R"(NOT (KUNDEN.NAME CONTAINING "x"))", "0|NICHT Name enthält|x"},
        {R"(NOT (NOT (KUNDEN.NAME CONTAINING "x") ))", "0|NICHT Name enthält_nicht|x"},
        {R"(NOT ( ((KUNDEN.ORT is Null) OR (KUNDEN.ORT = ""))))", "0|NICHT Ort leer|"},
        {R"(NOT (KUNDEN.ORT = "a" and (KUNDEN.NR = 1 or KUNDEN.NR = 2) ))", "0|NICHT Ort =|a\n1|Nr =|1\n1|Nr =|2"},
        {R"(NOT ((KUNDEN.DATUM >= "1.1.2020" and KUNDEN.DATUM < "02.01.2020")))", "0|NICHT Datum zwischen|1.1.2020;01.01.2020"},
        {R"((NOT (KUNDEN.ORT = "a") or KUNDEN.ORT = "b") )", "0|NICHT Ort =|a\n0|Ort =|b"},
        {R"(KUNDEN.ORT = "a" and NOT (KUNDEN.NR = 1))", "0|Ort =|a\n1|NICHT Nr =|1"},
        // ... which can only stand last among the terms of an "and"
        {R"(NOT (KUNDEN.NR = 1) and KUNDEN.ORT = "a")", "0|Ort =|a\n1|NICHT Nr =|1"},
        // nothing to read
        {"", ""},
        {"  \r\n ", ""},
    };
    // A range of days has an open upper end in SQL: below "01.02.2020" reads back as a range up to
    // 31.01.2020. An upper bound with a time of day is written with <= and keeps its value.
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.sql);
        // An exception is caught for each case, so that one unreadable condition is reported and
        // the remaining cases still run.
        try {
            EXPECT_EQ(describe(ReadSqlCondition(u(c.sql), kunden())), u(c.tree));
        } catch (const Exception& e) {
            ADD_FAILURE() << e.message().toStdString();
        }
    }
}

struct RefusedCase {
    const char* sql;
    int position;    // 0-based, of the part named
    const char* why; // words of the message
};

TEST(SqlConditionReader, RefusesWhatItCannotHoldAndNamesThePart)
{
    // One bracket more than the reader allows. The opening brackets stand at the positions from 0
    // on, so the first one too many is at kMaxReadBracketDepth, the position the table expects.
    const QString deep = QString(u("(")).repeated(kMaxReadBracketDepth + 1) + u("KUNDEN.NR = 1")
                         + QString(u(")")).repeated(kMaxReadBracketDepth + 1);
    // Keeps the bytes alive that the table points to through c_str(); it must not be a temporary.
    const std::string deepSql = deep.toStdString();
    // The position is the start of the part at fault. "KUNDEN.ORT = " takes 13 characters, so a
    // bad value behind it is at 13. Where the text ends too early, it is the length: "KUNDEN.ORT"
    // alone gives 10. Behind Upper() the value must be in capitals, so "x" is refused, while the
    // "MüL" of the test above is read in spite of its ü.
    const RefusedCase cases[] = {
        {R"(Lower(KUNDEN.ORT) = "x")", 0, "Funktionsaufruf"},
        {R"(KUNDEN.ORT = Lower("X"))", 13, "Funktionsaufruf"},
        {"exists (select 1 from KUNDEN)", 0, "Unterabfrage"},
        {"KUNDEN.NR = (select max(NR) from KUNDEN)", 13, "Unterabfrage"},
        {R"(KUNDEN.NR = 1 or KUNDEN.PLZ = "1")", 17, "nicht in der Feldliste"},
        {R"(ANDERE.ORT = "x")", 0, "nicht in der Feldliste"},
        {R"(KUNDEN.ORT = "x" -- hidden)", 17, "Kommentar"},
        {R"(KUNDEN.ORT = "x" /* c */ or KUNDEN.ORT = "y")", 17, "Kommentar"},
        {R"(KUNDEN.ORT = "x"; delete from KUNDEN)", 16, "Ende der Bedingung erwartet"},
        {R"(KUNDEN.ORT = "x") or KUNDEN.ORT = "y")", 16, "Ende der Bedingung erwartet"},
        {R"(KUNDEN.ORT = "x)", 13, "nicht abgeschlossen"},
        {R"(KUNDEN.ORT = "x"")", 13, "nicht abgeschlossen"},
        {R"((KUNDEN.ORT = "x")", 17, "Klammer fehlt"},
        {"KUNDEN.ORT = 5", 13, "Typ des Feldes"},
        {R"(KUNDEN.NR = "a,b")", 12, "Typ des Feldes"},
        {R"(Upper(KUNDEN.ORT) = "X")", 0, "Upper() nur"},
        {R"(Upper(KUNDEN.NAME) CONTAINING "X")", 0, "Upper() nur"},
        {R"(Upper(KUNDEN.NAME) STARTING WITH "x")", 33, "Großbuchstaben"},
        {R"(NOT (KUNDEN.ORT = "x" or KUNDEN.ORT = "y"))", 0, "NOT nur vor einer Bedingung"},
        {R"(NOT (KUNDEN.NR = 1) and NOT (KUNDEN.NR = 2))", 24, "nur als letzte"},
        {R"(NOT (NOT (KUNDEN.NR = 1)))", 0, "NOT nur vor einer Bedingung"},
        // dates relative to today and anniversaries are expressions of the server's date
        {R"(KUNDEN.DATUM >= DATEADD(DAY, -30, CAST("TODAY" AS TIMESTAMP)) )", 16, "Funktionsaufruf"},
        {R"(KUNDEN.DATUM = "heute")", 15, "Typ des Feldes"},
        {R"(KUNDEN.DATUM in ("1.1.2020", "Monatsanfang"))", 29, "Typ des Feldes"},
        {R"(KUNDEN.DATUM between "1.1.2020" and "5.1.2020")", 36, "ganzen Tag"},
        {R"(KUNDEN.NR in (1, KUNDEN.NR))", 17, "Wert erwartet"},
        {R"(KUNDEN.NR in (select NR from KUNDEN))", 14, "Unterabfrage"},
        {R"(Upper(KUNDEN.ORT) in ("A"))", 0, "Upper() nur"},
        {"KUNDEN.ORT is null", 0, "is Null nur"},
        {R"(KUNDEN.ORT = :ort)", 13, "Parameter"},
        {R"(KUNDEN.ORT = ?)", 13, "Parameter"},
        {"KUNDEN.ORT = KUNDEN.NAME", 13, "Wert erwartet"},
        {"KUNDEN.NR = 1e5", 12, "Wert erwartet"},
        {"KUNDEN.ORT", 10, "Vergleich erwartet"},
        {R"(KUNDEN.ORT = "a" and)", 20, "Ende der Bedingung"},
        {R"(KUNDEN.ORT = "a" and or)", 21, "Feld, NOT oder Klammer erwartet"},
        {deepSql.c_str(), kMaxReadBracketDepth, "zu tief"},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.sql);
        try {
            ReadSqlCondition(u(c.sql), kunden());
            // Coming back without an exception is the failure here: the reader must not return a
            // tree for SQL it cannot hold.
            ADD_FAILURE() << "read";
        } catch (const ESqlConditionUnreadable& e) {
            EXPECT_EQ(e.Position(), c.position);
            EXPECT_TRUE(e.message().contains(u(c.why))) << e.message().toStdString();
            // Position() counts from 0 and the message from 1, so position 13 is named as Zeichen
            // 14.
            EXPECT_TRUE(e.message().contains(u("Zeichen ") + QString::number(c.position + 1)))
                << e.message().toStdString();
        }
    }
}

TEST(SqlConditionReader, MessageQuotesThePartAndItsPosition)
{
    try {
        // The first line with its line break has 17 characters, the break counting as one.
        // KUNDEN.PLZ thus starts at position 17, which the message calls 18, and the quoted part
        // is 10 characters long.
        ReadSqlCondition(u("KUNDEN.NR = 1 or\nKUNDEN.PLZ = \"1\""), kunden());
        FAIL();
    } catch (const ESqlConditionUnreadable& e) {
        EXPECT_EQ(e.message(), u("Die SQL-Bedingung ist ab Zeichen 18 nicht lesbar: \"KUNDEN.PLZ\" "
                                 "(das Feld steht nicht in der Feldliste)."));
        EXPECT_EQ(e.Length(), 10);
        EXPECT_EQ(e.id(), u("selektion_2450"));
    }
}

TEST(SqlConditionReader, MultiplyingOutIsBounded)
{
    // (a or b) and (a or b) and ... doubles the conditions with every term.
    QStringList terms;
    // Twenty terms of two alternatives each would multiply out to 2 to the power of 20, that is
    // 1048576 branches. The reader has to give up with its own message long before that.
    for (int i = 0; i < 20; ++i)
        terms << u("(KUNDEN.NR = 1 or KUNDEN.NR = 2)");
    try {
        ReadSqlCondition(terms.join(u(" and ")), kunden());
        FAIL();
    } catch (const ESqlConditionUnreadable& e) {
        EXPECT_TRUE(e.message().contains(u("zu viele Bedingungen"))) << e.message().toStdString();
    }
}

TEST(SqlConditionReader, ReplacesTheConditionsOfTheTree)
{
    TSelectionModel model;
    startTree(model);
    // The setting here and the sort below must survive the replacement, while the old condition
    // and its child must go.
    const int setting = addSetting(model, u("Kunde"), u("kunde"), u("7"));
    const int old = addCondition(model, model.ConditionGroupId, u("Ort ="), u("alt"));
    addCondition(model, old, u("UND Nr ="), u("1"));
    addSort(model, u("Name"), u("steigend"));

    model.ReplaceConditions(ReadSqlCondition(
        u(R"(KUNDEN.ORT = "a" and (KUNDEN.NR = 1 or KUNDEN.NR = 2) or KUNDEN.ORT2 = "b")"), model.FieldList));

    // Written back, the SQL has gained a bracket round the "or" at the top level; the conditions
    // and their nesting are the same.
    EXPECT_EQ(model.BuildWhere(), u(R"((KUNDEN.ORT = "a" and (KUNDEN.NR = 1 or KUNDEN.NR = 2)  or KUNDEN.ORT2 = "b") )"));
    EXPECT_EQ(model.FindNodeById(old), 0u);
    // The setting is still found under its old ID, so the rows outside the condition group were
    // not built anew.
    EXPECT_EQ(nodeText(model, setting, NodeFields::Wert), u("7"));
    EXPECT_EQ(model.BuildOrder(), u("KUNDEN.NAME"));
    QStringList labels, keys;
    for (const ds::Bookmark node : model.NodeTable().Tree().Descendants(model.FindNodeById(model.ConditionGroupId))) {
        labels << model.NodeText(node, NodeFields::Bezeichnung);
        keys << model.NodeText(node, NodeFields::Feldname);
    }
    // The reader's labels carry no joining words and this test does not call ApplyPrefixes. UND
    // and ODER are there because the replaced nodes have been given their words already.
    EXPECT_EQ(labels, QStringList({u("Ort ="), u("UND Nr ="), u("ODER Nr ="), u("ODER \"Mein Ort\" =")}));
    // The two conditions that were replaced had used the keys 2000 and 2001. The counter goes on
    // from there and does not start over.
    EXPECT_EQ(keys, QStringList({u("2002"), u("2003"), u("2004"), u("2005")}));
}

// ------------------------------------------------------------------ round trip

// Values that try to leave their literal or bend the number rules.
QString hostileValue(std::mt19937& random)
{
    // Glued together at random, these pieces give unbalanced quotes and brackets, comment marks,
    // keywords, line breaks and a control character inside a value. 30.12.1899 is among them
    // because the SQL of the empty test for dates compares with that very value.
    static const char* const pieces[] = {"a", "Z", "\"", "'", ";", "\n", "\r", "\t", "ä", "Ö", "ß", ",", ".", "0",
                                         "7", "-", "+", " ", "|", "||", "(", ")", "--", "/*", "*/", "%", "_", "or",
                                         "and", "NOT", "\"\"", "12,5", "1.5", "30.12.1899", "\x01"};
    // A length of 0 is wanted too, since it gives the empty value.
    std::uniform_int_distribution<int> length(0, 6);
    std::uniform_int_distribution<size_t> piece(0, std::size(pieces) - 1);
    std::uniform_int_distribution<int> number(-500, 500);
    std::uniform_int_distribution<int> shape(0, 5);
    // Shape 0 gives a whole number such as -37 and shape 1 a number with a comma such as 12,340.
    // The other four of the six shapes glue pieces together.
    switch (shape(random)) {
    case 0: return QString::number(number(random));
    // The part behind the comma is made positive, so that no sign can stand in the middle of the
    // number.
    case 1: return QString::number(number(random)) + u(",") + QString::number(std::abs(number(random)));
    default: {
        QString value;
        for (int n = length(random); n > 0; --n)
            value += u(pieces[piece(random)]);
        return value;
    }
    }
}

// The words a generated condition may have: the comparisons, the ranges and the
// lists. Anniversaries are written with the server's date and are not read back.
struct GeneratedWord {
    QString word;
    // Tells generatedValue how many items the value needs; None stands for a plain comparison with
    // one value.
    ListWord list;
};

std::vector<GeneratedWord> generatedWords()
{
    std::vector<GeneratedWord> words;
    // The words come from the editor's own vocabulary, so a new word enters the round trip without
    // a change here.
    for (const OperatorInfo& op : OperatorVocabulary())
        words.push_back({u(op.word), ListWord::None});
    int count = 0;
    const ListWordInfo* lists = ListWords(count);
    for (int i = 0; i < count; ++i)
        if (lists[i].kind != ListWord::AnniversaryIn)
            words.push_back({u(lists[i].word), lists[i].kind});
    return words;
}

QString generatedValue(ListWord list, std::mt19937& random)
{
    // A range needs exactly two items and a list gets one to three. JoinValueList puts them
    // together, so that a ; inside a hostile item does not split it in two.
    switch (list) {
    case ListWord::Between:
    case ListWord::NotBetween: return JoinValueList({hostileValue(random), hostileValue(random)});
    case ListWord::OneOf:
    case ListWord::NoneOf: {
        QStringList values;
        for (int n = 1 + int(random() % 3); n > 0; --n)
            values << hostileValue(random);
        return JoinValueList(values);
    }
    default: return hostileValue(random);
    }
}

// A tree of up to `budget` conditions below `parent`, at most four levels deep; one
// condition in five negates its node with NICHT.
void addRandomConditions(TSelectionModel& model, int parent, int depth, int& budget, std::mt19937& random)
{
    // Built at the first call and kept, because this function runs many times in every round.
    static const std::vector<GeneratedWord> words = generatedWords();
    const QStringList aliases = model.FieldList.Aliases();
    std::uniform_int_distribution<int> siblings(1, depth == 0 ? 4 : 3);
    std::uniform_int_distribution<size_t> alias(0, size_t(aliases.size()) - 1);
    std::uniform_int_distribution<size_t> word(0, words.size() - 1);
    std::uniform_int_distribution<int> deeper(0, 2);
    // The budget is shared by all levels through the reference: what a subtree uses up is no
    // longer there for the siblings that follow it.
    for (int n = siblings(random); n > 0 && budget > 0; --n, --budget) {
        const GeneratedWord& chosen = words[word(random)];
        const QString negation = random() % 5 == 0 ? u("NICHT ") : QString();
        // NICHT comes first, then the alias, then the word. QuoteAlias is needed for aliases such
        // as Mein Ort, whose blank would otherwise blur where the alias ends.
        const QString label = negation + QuoteAlias(aliases[qsizetype(alias(random))]) + u(" ") + chosen.word;
        const int id = addCondition(model, parent, label, generatedValue(chosen.list, random));
        // One node in three gets children of its own, as long as the depth allows it.
        if (depth < 4 && deeper(random) == 0)
            addRandomConditions(model, id, depth + 1, budget, random);
    }
}

TEST(SqlConditionReader, ReadingBackWhatTheEditorWritesGivesTheSameSql)
{
    // The seed is fixed, so that a failing round can be run again with the same tree.
    std::mt19937 random(20270104);
    TSelectionModel written;
    TSelectionModel read;
    // This tree is started just once. Every round replaces its conditions, so anything left over
    // from the round before would show up in the SQL.
    startTree(read);
    // The forms the trees must have shown, so that the generator cannot wither away.
    QStringList seen = {u("ASCII_CHAR("), u("Upper("), u("is Null"), u("NOT ("), u(" and "), u(" or "), u("\"\""),
                        u(","), u(" between "), u(" in ("), u("DATUM >= "), u("NOT (NOT ("), u("NOT ( (")};
    for (int round = 0; round < 3000; ++round) {
        startTree(written);
        int budget = 1 + int(random() % 12);
        addRandomConditions(written, written.ConditionGroupId, 0, budget, random);
        // The random labels carry no UND or ODER. The words are set from the finished shape before
        // the SQL is built.
        written.ApplyPrefixes();
        const QString sql = written.BuildWhere();
        SCOPED_TRACE(sql.toStdString());
        // The list holds the forms still to be met. Each one found in this round's SQL is struck
        // off, and after the last round nothing may be left.
        seen.removeIf([&sql](const QString& form) { return sql.contains(form); });
        try {
            read.ReplaceConditions(ReadSqlCondition(sql, read.FieldList));
            // The two SQL texts are compared and not the trees, so the test does not ask how the
            // reader shapes its tree as long as the same text comes out. The first round that
            // differs ends the test.
            ASSERT_EQ(read.BuildWhere(), sql) << "round " << round;
        } catch (const Exception& e) {
            FAIL() << "round " << round << ": " << e.message().toStdString();
        }
    }
    EXPECT_TRUE(seen.isEmpty()) << seen.join(u(" ")).toStdString();
}

} // namespace
