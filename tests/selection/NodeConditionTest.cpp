// A condition node read once: what its label, field and value read as, and the
// values it refuses.

#include "SelectionTestUtil.h"

#include "selection/NodeCondition.h"

#include "basis/Exceptions.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

using seltest::u;

// The Kunden fields and one whose reference is no column name.
QStringList withBrokenField()
{
    // The last word is the type, so the reference is KUNDEN.ORT;DROP. The semicolon makes it
    // something other than a plain column name.
    return seltest::kundenFields() << u("Kaputt=KUNDEN.ORT;DROP Char");
}

// One label and value with everything ReadNodeCondition should make of them. From prefix on, the
// members are expected results.
struct ReadCase {
    const char* label;
    const char* value;
    const char* prefix;
    bool negatesNode;
    const char* alias;
    const char* word;
    // An alias missing from the field list stands as its own reference, with an empty type letter
    // and the kind Text, as the Undatiert and NICHT cases show.
    const char* reference;
    bool plainReference;
    const char* typeLetter;
    ValueKind kind;
    // What the comparison uses, which may differ from what was typed: for the field on KUNDEN.ORT2
    // the value bad is compared as BAD, while value keeps bad.
    const char* comparedValue;
    bool relativeDate;
    QStringList members;
    // Filled only for jahrestag_in with a usable number, else -1: " 14 " gives 14 in spite of the
    // blanks, while 367 is refused and leaves -1.
    int days;
    const char* problemId; // "" when the value can be used
};

TEST(NodeCondition, ReadsLabelFieldAndValueOnce)
{
    const TFieldList fields(withBrokenField());
    // The label is taken apart from the left. "UND NICHT Nr >" gives the prefix "UND " with its
    // blank, the negation, the alias Nr and the word ">". Quotes let an alias contain blanks, as
    // in "Mein Ort".
    const ReadCase cases[] = {
        {"Ort =", "Berlin", "", false, "Ort", "=", "KUNDEN.ORT", true, "C", ValueKind::Text, "Berlin", false, {}, -1, ""},
        {"UND NICHT Nr >", "5", "UND ", true, "Nr", ">", "KUNDEN.NR", true, "I", ValueKind::Number, "5", false, {}, -1,
         ""},
        {"ODER \"Mein Ort\" BEGINNT", "bad", "ODER ", false, "Mein Ort", "BEGINNT", "KUNDEN.ORT2", true, "C",
         ValueKind::Text, "BAD", false, {}, -1, ""},
        // an alias that only begins with the AND-word, and NICHT as the alias itself
        {"Undatiert =", "x", "", false, "Undatiert", "=", "Undatiert", true, "", ValueKind::Text, "x", false, {}, -1, ""},
        {"NICHT =", "x", "", false, "NICHT", "=", "NICHT", true, "", ValueKind::Text, "x", false, {}, -1, ""},
        {"Datum >=", "Monatsanfang", "", false, "Datum", ">=", "KUNDEN.DATUM", true, "D", ValueKind::Date,
         "Monatsanfang", true, {}, -1, ""},
        {"Datum =", "1.2.2004", "", false, "Datum", "=", "KUNDEN.DATUM", true, "D", ValueKind::Date, "1.2.2004", false,
         {}, -1, ""},
        {"Datum leer", "heute", "", false, "Datum", "leer", "KUNDEN.DATUM", true, "D", ValueKind::Date, "heute", false,
         {}, -1, ""},
        {"Betrag zwischen", "1,5;2", "", false, "Betrag", "zwischen", "KUNDEN.BETRAG", true, "F", ValueKind::Number,
         "1,5;2", false, {u("1,5"), u("2")}, -1, ""},
        {"Datum zwischen", "heute-3;1.2.2004", "", false, "Datum", "zwischen", "KUNDEN.DATUM", true, "D",
         ValueKind::Date, "heute-3;1.2.2004", false, {u("heute-3"), u("1.2.2004")}, -1, ""},
        {"Ort eine_von", "\"Bad Tölz\";Ulm", "", false, "Ort", "eine_von", "KUNDEN.ORT", true, "C", ValueKind::Text,
         "\"Bad Tölz\";Ulm", false, {u("Bad Tölz"), u("Ulm")}, -1, ""},
        {"Datum jahrestag_in", " 14 ", "", false, "Datum", "jahrestag_in", "KUNDEN.DATUM", true, "D", ValueKind::Date,
         " 14 ", false, {}, 14, ""},
        // refusals: kept in the value, not thrown while reading
        {"Nr zwischen", "1;2;3", "", false, "Nr", "zwischen", "KUNDEN.NR", true, "I", ValueKind::Number, "1;2;3",
         false, {u("1"), u("2"), u("3")}, -1, "selektion_2621"},
        {"Ort keine_von", "  ", "", false, "Ort", "keine_von", "KUNDEN.ORT", true, "C", ValueKind::Text, "  ", false,
         {}, -1, "selektion_2622"},
        {"Datum jahrestag_in", "367", "", false, "Datum", "jahrestag_in", "KUNDEN.DATUM", true, "D", ValueKind::Date,
         "367", false, {}, -1, "selektion_2620"},
        {"Kaputt =", "x", "", false, "Kaputt", "=", "KUNDEN.ORT;DROP", false, "C", ValueKind::Text, "x", false, {}, -1,
         ""},
    };
    for (const ReadCase& c : cases) {
        const NodeCondition read = ReadNodeCondition(u(c.label), u(c.value), fields);
        SCOPED_TRACE(std::string(c.label) + " / " + c.value);
        EXPECT_EQ(read.prefix, u(c.prefix));
        EXPECT_EQ(read.negatesNode, c.negatesNode);
        EXPECT_EQ(read.alias, u(c.alias));
        EXPECT_EQ(read.word, u(c.word));
        EXPECT_EQ(read.reference, u(c.reference));
        EXPECT_EQ(read.plainReference, c.plainReference);
        EXPECT_EQ(read.typeLetter, u(c.typeLetter));
        EXPECT_EQ(read.kind, c.kind);
        EXPECT_EQ(read.value, u(c.value));
        EXPECT_EQ(read.comparedValue, u(c.comparedValue));
        // Set only when the single compared value is a relative date. The word leer compares
        // nothing, so heute is not read there, and the two ends of a range keep theirs in
        // memberDates instead.
        EXPECT_EQ(read.relativeDate.has_value(), c.relativeDate);
        EXPECT_EQ(read.members, c.members);
        EXPECT_EQ(read.days, c.days);
        EXPECT_EQ(read.problemId, u(c.problemId));
        // The message and its id go together: either both are set or both are empty.
        EXPECT_EQ(read.problem.isEmpty(), read.problemId.isEmpty());
    }
}

TEST(NodeCondition, MembersOfADateRangeKeepTheirRelativeDates)
{
    const TFieldList fields(seltest::kundenFields());
    const NodeCondition range = ReadNodeCondition(u("Datum zwischen"), u("Jahresanfang;heute+2 T"), fields);
    ASSERT_EQ(range.memberDates.size(), 2u);
    // Must stop the test here, because the lines below dereference both entries.
    ASSERT_TRUE(range.memberDates[0] && range.memberDates[1]);
    EXPECT_EQ(range.memberDates[0]->anchor, RelativeDate::Anchor::YearStart);
    EXPECT_EQ(range.memberDates[1]->amount, 2);
    // Only a date field reads relative dates; on a text field they are words.
    EXPECT_TRUE(ReadNodeCondition(u("Ort zwischen"), u("heute;morgen"), fields).memberDates.empty());
    // Ort is a text field, so heute is an ordinary word to compare with.
    EXPECT_FALSE(ReadNodeCondition(u("Ort ="), u("heute"), fields).relativeDate.has_value());
}

// The refusals that reading keeps are the ones writing the SQL throws.
TEST(NodeCondition, WritingRefusesWhatReadingKept)
{
    const TFieldList fields(withBrokenField());
    // std::pair turns string literals of different lengths into const char*, which gives the
    // braced list a single element type. The cases are a range with one end, an empty list, days
    // that are no number, and a reference that is no column name.
    for (const auto& [label, value] : {std::pair{"Nr zwischen", "1"}, std::pair{"Ort eine_von", ""},
                                       std::pair{"Datum jahrestag_in", "zwei"}, std::pair{"Kaputt =", "x"}}) {
        const NodeCondition read = ReadNodeCondition(u(label), u(value), fields);
        // Kaputt differs from the other three: reading leaves its problemId empty and only clears
        // plainReference, yet writing the SQL has to refuse it too.
        EXPECT_THROW(ConditionToSqlText(read), Exception) << label;
        // The readable text must still work for a node whose SQL is refused, so that an unfinished
        // condition can be shown.
        EXPECT_NO_THROW(ConditionToText(read, u("nicht"))) << label;
    }
}

} // namespace
