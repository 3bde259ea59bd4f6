// Fields: stored value types, text reading and writing, old values, change flags and
// the limits of definitions.

#include "DataSetTestUtil.h"

#include "basis/DateTime.h"
#include "basis/Exceptions.h"
#include "basis/TextHelpers.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace ds;
using dstest::MakeTable;

namespace {

// Checks how data set fields convert, store, format and protect their values. The value tests
// either send a value through Append, SetValue and Post of an in-memory table and read it back, or
// call NormalizeValue, TypedValue and FormatByCode directly. The editing tests follow one record
// through Edit, Post and Cancel, and the last test covers field definitions and lookup. Many
// expected texts have a decimal comma, so they rely on a German default locale; only the locale
// test sets one, and it puts the earlier one back.
struct TextCase {
    const char* label;
    FieldType type;
    int size;
    QVariant assigned;
    QString expectedText; // AsString afterwards
    bool expectNull;
};

class FieldTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(FieldTextTest, AssignedValueReadsBackAsText)
{
    const TextCase& c = GetParam();
    auto table = MakeTable({{"F", c.type, c.size, false}});
    // Append opens a new record for editing, without which SetValue would be refused. The text is
    // read after Post, so it comes from the posted record and not from the edit in progress.
    table->Append();
    Field* field = table->FieldByName("f");
    field->SetValue(c.assigned);
    table->Post();
    EXPECT_EQ(field->AsString(), c.expectedText) << c.label;
    EXPECT_EQ(field->IsNull(), c.expectNull) << c.label;
}

// A date-time is a day number plus a fraction of a day; 18:30 adds 18.5 / 24, about 0.77. The Date
// case below must drop that fraction, and the Time case must show nothing else.
const TDateTime kChristmasEvening = EncodeDate(2023, 12, 24) + EncodeTime(18, 30, 0);

INSTANTIATE_TEST_SUITE_P(
    Conversions, FieldTextTest,
    ::testing::Values(
        TextCase{"string unchanged", FieldType::String, 20, QVariant(QStringLiteral("Meier")), "Meier", false},
        TextCase{"memo keeps line breaks", FieldType::Memo, 0, QVariant(QStringLiteral("a\r\nb")), "a\r\nb", false},
        TextCase{"integer from tolerant text", FieldType::Integer, 0, QVariant(QStringLiteral("12abc")), "12", false},
        TextCase{"integer from empty text is null", FieldType::Integer, 0, QVariant(QStringLiteral("")), "", true},
        TextCase{"integer from float rounds", FieldType::Integer, 0, QVariant(2.6), "3", false},
        TextCase{"large integer beyond 32 bits", FieldType::LargeInt, 0, QVariant(QStringLiteral("9000000000")),
                 "9000000000", false},
        TextCase{"float with the locale's comma", FieldType::Float, 0, QVariant(QStringLiteral("3,25")), "3,25", false},
        TextCase{"float with a point", FieldType::Float, 0, QVariant(QStringLiteral("3.25")), "3,25", false},
        TextCase{"BCD rounds to its scale", FieldType::BCD, 2, QVariant(1.23456), "1,23", false},
        TextCase{"date keeps the day only", FieldType::Date, 0, QVariant(kChristmasEvening), "24.12.2023", false},
        TextCase{"time keeps the time of day", FieldType::Time, 0, QVariant(kChristmasEvening), "18:30:00", false},
        TextCase{"date-time from text", FieldType::DateTime, 0, QVariant(QStringLiteral("24.12.2023 18:30")),
                 "24.12.2023 18:30:00", false},
        TextCase{"date-time at midnight leaves the time out", FieldType::DateTime, 0,
                 QVariant(EncodeDate(2024, 2, 1)), "01.02.2024", false},
        TextCase{"date-time from QDateTime", FieldType::DateTime, 0,
                 QVariant(QDateTime(QDate(2024, 2, 1), QTime(8, 5))), "01.02.2024 08:05:00", false},
        TextCase{"boolean from 1", FieldType::Boolean, 0, QVariant(QStringLiteral("1")), "True", false},
        TextCase{"boolean from other text", FieldType::Boolean, 0, QVariant(QStringLiteral("x")), "False", false},
        TextCase{"null stays null", FieldType::Float, 0, QVariant(), "", true}));

TEST(FieldValues, EachTypeKeepsOneStoredVariantType)
{
    struct Case {
        FieldType type;
        QVariant assigned;
        QMetaType::Type stored;
    };
    // Whatever type is assigned, the stored type depends on the field type alone. SmallInt and
    // Word share Int, LargeInt needs LongLong, and dates are kept as Double like currency amounts.
    const Case cases[] = {
        {FieldType::String, QVariant(42), QMetaType::QString},
        {FieldType::SmallInt, QVariant(QStringLiteral("7")), QMetaType::Int},
        {FieldType::Word, QVariant(7.0), QMetaType::Int},
        {FieldType::LargeInt, QVariant(7), QMetaType::LongLong},
        {FieldType::Currency, QVariant(QStringLiteral("1,5")), QMetaType::Double},
        {FieldType::Date, QVariant(QDate(2024, 1, 1)), QMetaType::Double},
        {FieldType::Boolean, QVariant(1), QMetaType::Bool},
        {FieldType::Blob, QVariant(QStringLiteral("\u00e4")), QMetaType::QByteArray},
    };
    for (const Case& c : cases) {
        const QVariant stored = NormalizeValue(c.type, 10, c.assigned);
        EXPECT_EQ(stored.typeId(), int(c.stored)) << FieldTypeName(c.type).toStdString();
    }
    // The umlaut must be stored as the single byte E4; UTF-8 would give two bytes.
    EXPECT_EQ(NormalizeValue(FieldType::Blob, 0, QVariant(QStringLiteral("\u00e4"))).toByteArray(), QByteArray("\xe4"));
}

// A stored day number formats as a date once it says what it is; as a plain double
// the date formats give nothing and the others a number.
TEST(FieldValues, TypedValuesFormatByTheirKind)
{
    struct Case {
        FieldType type;
        QVariant stored;
        const char* code;
        const char* formatted;
    };
    const TDateTime evening = EncodeDate(2025, 2, 1) + EncodeTime(10, 30, 0);
    // An empty code on a date-time gives the date without its time. Null gives empty text, and so
    // does 0.0 as a date-time. The Float case has a value that could pass for a day number, yet it
    // prints as 45689,50 because its field type says it is a number.
    const Case cases[] = {
        {FieldType::DateTime, evening, "D16", "01.02.2025 10:30"},
        {FieldType::DateTime, evening, "D10", "01.02.2025"},
        {FieldType::DateTime, evening, "", "01.02.2025"},
        {FieldType::Date, EncodeDate(2025, 2, 1), "D10", "01.02.2025"},
        {FieldType::Time, EncodeTime(10, 30, 0), "T8", "10:30:00"},
        {FieldType::DateTime, QVariant(), "D16", ""},
        {FieldType::DateTime, 0.0, "D10", ""}, // day zero is no date
        {FieldType::Float, 45689.5, "N12.2", "45689,50"},
        {FieldType::Integer, 7, "N9.0", "7"},
    };
    for (const Case& c : cases) {
        // Both steps are needed, in this order: NormalizeValue reduces the value to its stored
        // form, a plain double for dates, and TypedValue gives it back its kind so that the date
        // codes can apply.
        const QVariant typed = TypedValue(c.type, NormalizeValue(c.type, 0, c.stored));
        EXPECT_EQ(FormatByCode(QString::fromLatin1(c.code), typed, true), QString::fromLatin1(c.formatted))
            << FieldTypeName(c.type).toStdString() << " " << c.code;
    }
    EXPECT_EQ(TypedValue(FieldType::DateTime, evening).typeId(), int(QMetaType::QDateTime));
    EXPECT_EQ(TypedValue(FieldType::Date, EncodeDate(2025, 2, 1)).typeId(), int(QMetaType::QDate));
}

TEST(FieldValues, OutOfRangeAndTooLongValuesAreRefused)
{
    auto table = MakeTable({{"S", FieldType::SmallInt, 0, false}, {"W", FieldType::Word, 0, false},
                            {"NAME", FieldType::String, 5, false}});
    table->Append();
    // The setter itself refuses, before any Post. 40000 exceeds the 16-bit maximum of 32767, Word
    // has no negative values, and a size of 5 accepts five characters but not six.
    EXPECT_THROW(table->FieldByName("S")->SetAsInteger(40000), Exception);
    EXPECT_THROW(table->FieldByName("W")->SetAsInteger(-1), Exception);
    EXPECT_THROW(table->FieldByName("NAME")->SetAsString("123456"), Exception);
    table->FieldByName("NAME")->SetAsString("12345");
    EXPECT_EQ(table->FieldByName("NAME")->AsString(), "12345");
    EXPECT_TRUE(table->FieldByName("S")->IsNull()) << "a refused value leaves the field as it was";
}

TEST(FieldValues, FloatTextFollowsTheLocale)
{
    // A default-constructed QLocale is a copy of the current default. That default applies to the
    // whole process, so it must be restored at the end or later tests would read and write numbers
    // differently. The checks in between are EXPECT, which go on after a failure; an ASSERT would
    // return before the restore.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(FloatToText(1234.5), "1234.5");
    EXPECT_EQ(FloatToText(1e20), "1E20");
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(FloatToText(1234.5), "1234,5") << "no group separators";
    // The sum is really 0.30000000000000004; at 15 significant digits the error disappears.
    EXPECT_EQ(FloatToText(0.1 + 0.2), "0,3") << "15 significant digits";
    EXPECT_EQ(FloatToText(-2.5e-7), "-2,5E-7");
    QLocale::setDefault(saved);
}

TEST(FieldEditing, OldValueAndChangeFlagsCoverOneEdit)
{
    auto table = MakeTable({{"NR", FieldType::Integer, 0, false}, {"NAME", FieldType::String, 10, false},
                            {"NOTE", FieldType::Memo, 0, false}});
    // The record is posted first, so the edit below has an earlier value to compare with.
    dstest::AddRow(*table, {1, QStringLiteral("alt"), QStringLiteral("x")});
    // The field objects belong to the table, not to one record: the same pointers are used through
    // Edit, Post and Append and show the current record each time.
    Field* nr = table->FieldByName("NR");
    Field* name = table->FieldByName("name");
    Field* note = table->FieldByName("NOTE");

    table->Edit();
    // Entering edit state alone marks nothing as changed; only an assignment does.
    EXPECT_FALSE(name->Changed());
    name->SetAsString("neu");
    note->SetAsString("y");
    EXPECT_TRUE(name->Changed());
    EXPECT_FALSE(nr->Changed());
    EXPECT_EQ(name->OldValue().toString(), "alt");
    EXPECT_EQ(name->AsString(), "neu");
    EXPECT_TRUE(note->BlobModified());
    EXPECT_FALSE(name->BlobModified()) << "only blob and memo fields report blob changes";
    table->Post();

    EXPECT_FALSE(name->Changed()) << "flags end with the edit";
    // After Post the new value counts as the old one, so "alt" can no longer be read here.
    EXPECT_EQ(name->OldValue().toString(), "neu");

    table->Append();
    EXPECT_FALSE(name->OldValue().isValid()) << "a new record has no old values";
    table->Cancel();
}

TEST(FieldEditing, WritingOutsideEditStateOrIntoReadOnlyFieldsFails)
{
    auto table = MakeTable({{"NAME", FieldType::String, 10, false}});
    dstest::AddRow(*table, {QStringLiteral("a")});
    // AddRow ended with Post, so the table is no longer in edit state and this write fails for
    // that reason alone.
    EXPECT_THROW(table->FieldByName("NAME")->SetAsString("b"), Exception);
    table->FieldByName("NAME")->SetReadOnly(true);
    // With edit state given, the read-only flag is the only reason left for the next write to
    // fail.
    table->Edit();
    EXPECT_THROW(table->FieldByName("NAME")->SetAsString("b"), Exception);
    EXPECT_FALSE(table->FieldByName("NAME")->CanModify());
}

TEST(FieldDefinitions, NamesAreCaseInsensitiveAndLimitedTo256)
{
    FieldDefList defs;
    defs.Add("Bezeichnung", FieldType::String, 50);
    EXPECT_EQ(defs.IndexOf("BEZEICHNUNG"), 0);
    // The same name in other case is a duplicate, even with a different field type.
    EXPECT_THROW(defs.Add("bezeichnung", FieldType::Integer), Exception);
    EXPECT_THROW(defs.Add("", FieldType::Integer), Exception);
    // Counting starts at 1 because "Bezeichnung" already takes one place, so the loop fills the
    // list exactly to the limit and the next Add must throw.
    for (int i = 1; i < kMaxFieldDefs; ++i)
        defs.Add(QStringLiteral("F%1").arg(i), FieldType::Integer);
    EXPECT_EQ(defs.Count(), kMaxFieldDefs);
    EXPECT_THROW(defs.Add("ONE_TOO_MANY", FieldType::Integer), Exception);

    auto table = MakeTable({{"Bezeichnung", FieldType::String, 50, false}});
    EXPECT_EQ(table->FindField("bEZEICHNUNG"), table->Fields(0));
    // FindField answers an unknown name with null, whereas FieldByName throws; callers of
    // FindField have to check the result.
    EXPECT_EQ(table->FindField("missing"), nullptr);
    EXPECT_THROW(table->FieldByName("missing"), Exception);
    // A string field reports one more than its declared size: 50 gives 51.
    EXPECT_EQ(table->Fields(0)->DataSize(), 51);
}

} // namespace
