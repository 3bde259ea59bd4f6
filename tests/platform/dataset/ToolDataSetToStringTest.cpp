// The dataset text: the exact layout, reading into closed and open tables, the cell
// rules, and malformed text that must leave the table open and consistent.

#include "DataSetTestUtil.h"

#include "platform/dataset/ToolDataSetToString.h"

#include "basis/Codec.h"
#include "basis/DateTime.h"
#include "basis/Exceptions.h"

#include <QLocale>
#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace ds;
using dstest::AddRow;
using dstest::MakeTable;

namespace {

// Writes the markers readably: [A6] [FF] [CR] [LF].
QString Readable(const QString& text)
{
    // The bracketed placeholders contain none of the characters being replaced, so the order of
    // the four calls does not matter. A text that already holds "[A6]" as plain characters would
    // look the same as one with the mark.
    QString out = text;
    out.replace(FieldMark, QStringLiteral("[A6]"));
    out.replace(RecordMark, QStringLiteral("[FF]"));
    out.replace(QLatin1Char('\r'), QStringLiteral("[CR]"));
    out.replace(QLatin1Char('\n'), QStringLiteral("[LF]"));
    return out;
}

// The reverse of Readable, so that expected texts can be written readably.
QString Marked(const QString& readable)
{
    // QString(FieldMark) and QString(RecordMark) wrap the marks because the text being replaced is
    // a string here. Every "[FF]" in the input becomes a mark, so an expected text cannot carry
    // these placeholders as cell content.
    QString out = readable;
    out.replace(QStringLiteral("[A6]"), QString(FieldMark));
    out.replace(QStringLiteral("[FF]"), QString(RecordMark));
    out.replace(QStringLiteral("[CR]"), QStringLiteral("\r"));
    out.replace(QStringLiteral("[LF]"), QStringLiteral("\n"));
    return out;
}

// Walks the table and checks that what it says about itself holds together.
void ExpectConsistent(MemTable& table, const char* label)
{
    // These are EXPECT checks, so a table that fails one is still walked and the remaining
    // findings are reported under the same label.
    EXPECT_TRUE(table.Active()) << label;
    EXPECT_EQ(table.State(), DataSetState::Browse) << label;
    EXPECT_FALSE(table.ControlsDisabled()) << label;
    EXPECT_FALSE(table.Filtered()) << label;
    EXPECT_LE(table.FieldCount(), kMaxFieldDefs) << label;
    // The walk moves the cursor to the end of the table; a caller that reads fields afterwards has
    // to position it again. Counting by Next() compares the rows the cursor really reaches with
    // the number the table reports.
    int walked = 0;
    for (table.First(); !table.Eof(); table.Next())
        ++walked;
    EXPECT_EQ(walked, table.RecordCount()) << label;
}

TEST(DataSetToString, WritesTheDocumentedExampleByteForByte)
{
    auto table = MakeTable({{"NAME", FieldType::String, 20, false}, {"NR", FieldType::Integer, 0, false},
                            {"AKTIV", FieldType::Boolean, 0, false}});
    AddRow(*table, {QStringLiteral("Meier"), 17, true});
    // A text field is written with its size plus one, so NAME with size 20 becomes C21. Each
    // header entry and each cell ends with a field mark, the last one included, and each line ends
    // with the record mark followed by CR LF.
    EXPECT_EQ(Readable(DataSetToString(*table)),
              "NAME=C21[A6]NR=I[A6]AKTIV=B[A6][FF][CR][LF]Meier[A6]17[A6]1[A6][FF][CR][LF]");
    // The byte literal is split after some \xa6 escapes because a hex escape takes in all hex
    // digits that follow it: the A of AKTIV or the 1 of 17 would otherwise become part of the
    // escape.
    EXPECT_EQ(StringToAnsi(DataSetToString(*table)),
              QByteArray("NAME=C21\xa6NR=I\xa6" "AKTIV=B\xa6\xff\r\nMeier\xa6" "17\xa6" "1\xa6\xff\r\n"));
}

TEST(DataSetToString, EveryTypeGetsItsCodeAndCell)
{
    // X, L, A and BC have types without a code. Each leaves a bare field mark in the header and no
    // cell at all in the records, so 14 fields give 14 header entries but only 10 cells per
    // record.
    auto table = MakeTable({
        {"S", FieldType::SmallInt, 0, false}, {"W", FieldType::Word, 0, false},
        {"X", FieldType::Blob, 0, false}, {"F", FieldType::Float, 0, false},
        {"CU", FieldType::Currency, 0, false}, {"D", FieldType::Date, 0, false},
        {"T", FieldType::Time, 0, false}, {"DT", FieldType::DateTime, 0, false},
        {"M", FieldType::Memo, 0, false}, {"FM", FieldType::FmtMemo, 0, false},
        {"L", FieldType::LargeInt, 0, false}, {"A", FieldType::AutoInc, 0, false},
        {"BC", FieldType::BCD, 2, false}, {"B", FieldType::Boolean, 0, false},
    });
    // The time alone is written with the zero date 30.12.1899 in front, while a date without a
    // time part is written without one. The line break inside the memo goes out unchanged, so a CR
    // LF by itself does not end a record.
    AddRow(*table, {-3, 7, QByteArray("bin"), 2.5, 1.25, EncodeDate(2024, 2, 1), EncodeTime(8, 5, 0),
                    EncodeDate(2023, 12, 24) + EncodeTime(18, 30, 0), QStringLiteral("a\r\nb"),
                    QStringLiteral("rtf"), 5, QVariant(), 1.5, false});
    // A row without values shows how null is written: nine empty cells, and then 0 for the
    // Boolean, which therefore cannot be told from false when read back.
    AddRow(*table, {});
    EXPECT_EQ(Readable(DataSetToString(*table)),
              "S=S[A6]W=S[A6][A6]F=F[A6]CU=F[A6]D=D[A6]T=D[A6]DT=D[A6]M=M[A6]FM=M[A6][A6][A6][A6]B=B[A6][FF][CR][LF]"
              "-3[A6]7[A6]2,5[A6]1,25[A6]01.02.2024[A6]30.12.1899 08:05:00[A6]24.12.2023 18:30:00[A6]"
              "a[CR][LF]b[A6]rtf[A6]0[A6][FF][CR][LF]"
              "[A6][A6][A6][A6][A6][A6][A6][A6][A6]0[A6][FF][CR][LF]");
    EXPECT_EQ(table->RecNo(), 2) << "the data set stays on its last record";
}

TEST(DataSetToString, AClosedDataSetFailsWithItsControlsResumed)
{
    // The second argument leaves the table closed. The later check matters because a data set left
    // with its controls disabled after the exception would no longer update what is attached to
    // it.
    auto table = MakeTable({{"NR", FieldType::Integer, 0, false}}, false);
    EXPECT_THROW(DataSetToString(*table), Exception);
    EXPECT_FALSE(table->ControlsDisabled());
}

TEST(StringToMemTable, AClosedTableTakesItsStructureFromTheHeader)
{
    MemTable table;
    table.FieldDefs().Add("OLD", FieldType::Integer);
    // Ten header entries face ten cells. The second NR adds no field, but its cell 99 replaces the
    // 17 written before, and the type stays Integer from the first entry. X=Q and the entry
    // without a name add no field either, yet they use up the cells x and y; otherwise memo would
    // land in the wrong field. C21 is taken as size 21, without subtracting the one added on
    // writing.
    StringToMemTable(table, Marked("NAME=C21[A6]NR=I[A6]AKTIV=B[A6]NR=S[A6]X=Q[A6]=C5[A6]W=M[A6]S=S[A6]F=F[A6]"
                                   "D=D[A6][FF][CR][LF]"
                                   "Meier[A6]17[A6]1[A6]99[A6]x[A6]y[A6]memo[A6]-4[A6]3.5[A6]24.12.23 18:30[A6]"
                                   "[FF][CR][LF]"));
    ASSERT_TRUE(table.Active());
    struct Expected {
        const char* name;
        FieldType type;
        int size;
        QString text;
    };
    const Expected expected[] = {
        {"NAME", FieldType::String, 21, "Meier"},   {"NR", FieldType::Integer, 0, "99"},
        {"AKTIV", FieldType::Boolean, 0, "True"},   {"W", FieldType::Memo, 0, "memo"},
        {"S", FieldType::SmallInt, 0, "-4"},        {"F", FieldType::Float, 0, "3,5"},
        {"D", FieldType::DateTime, 0, "24.12.2023 18:30:00"},
    };
    // This has to be an ASSERT, since the loop below uses the field index to read expected[].
    ASSERT_EQ(table.FieldCount(), int(std::size(expected))) << "duplicates, unknown codes and empty names add nothing";
    // A repeated name adds no field, but its cells still go to the field of that name.
    for (int i = 0; i < table.FieldCount(); ++i) {
        const Field* field = table.Fields(i);
        EXPECT_EQ(field->FieldName(), expected[i].name);
        EXPECT_EQ(field->DataType(), expected[i].type) << expected[i].name;
        EXPECT_EQ(field->Size(), expected[i].size) << expected[i].name;
        EXPECT_FALSE(field->Required()) << expected[i].name;
        EXPECT_EQ(field->AsString(), expected[i].text) << expected[i].name;
    }
    EXPECT_EQ(table.RecordCount(), 1);
    // The definition made before the load is gone: for a closed table the header replaces the
    // field definitions instead of adding to them.
    EXPECT_EQ(table.FindField("OLD"), nullptr);
}

TEST(StringToMemTable, CellRulesForEmptyExtraAndMissingCells)
{
    MemTable table;
    // The text holds four records. Four empty cells still make a record, but the stretch after 6
    // that has only line breaks before its record mark makes none. The final 7 has neither a
    // record mark nor a line break.
    StringToMemTable(table, Marked("NR=I[A6]D=D[A6]B=B[A6]T=C11[A6][FF][CR][LF]"
                                   "[A6][A6][A6][A6][FF][CR][LF]"
                                   "5[A6]01.02.2024[A6]1[A6]text[A6]extra[A6]more[A6][FF][CR][LF]"
                                   "6[A6][FF][CR][LF][CR][LF][FF]"
                                   "7[A6]"));
    ASSERT_EQ(table.RecordCount(), 4);
    table.First();
    EXPECT_EQ(table.FieldByName("NR")->Value(), QVariant(0)) << "an empty integer cell gives 0";
    EXPECT_TRUE(table.FieldByName("D")->IsNull()) << "an empty date cell gives null";
    EXPECT_EQ(table.FieldByName("B")->Value(), QVariant(false)) << "an empty Boolean cell gives false";
    // Qt compares a null and an empty QString as equal, so either would pass here. What counts is
    // the contrast with the third record, where the cell is missing altogether and the field stays
    // null.
    EXPECT_EQ(table.FieldByName("T")->Value(), QVariant(QString()));
    table.Next();
    EXPECT_EQ(table.FieldByName("T")->AsString(), "text") << "extra cells are ignored";
    EXPECT_EQ(table.FieldByName("D")->AsString(), "01.02.2024");
    table.Next();
    EXPECT_EQ(table.FieldByName("NR")->AsInteger(), 6);
    EXPECT_TRUE(table.FieldByName("T")->IsNull()) << "missing cells leave the field empty";
    table.Next();
    EXPECT_EQ(table.FieldByName("NR")->AsInteger(), 7) << "a last line without FF is posted too";
    EXPECT_EQ(table.RecNo(), 4);
    table.First();
    EXPECT_EQ(table.RecNo(), 1);
}

TEST(StringToMemTable, AnOpenTableKeepsItsFieldsAndIsEmptiedFirst)
{
    auto table = MakeTable({{"ID", FieldType::Integer, 0, false}, {"Wert", FieldType::Memo, 0, false},
                            {"Extra", FieldType::String, 5, false}});
    AddRow(*table, {1, QStringLiteral("old"), QStringLiteral("keep")});
    table->SetFilterPredicate([](const RowView& row) { return row.Value("ID").toInt() > 100; });
    table->SetFiltered(true);
    // Cells find their field by header name, not by position: neu goes to Wert, zz is dropped with
    // Unknown, and 12 goes to ID. The filter admits only IDs above 100, so it hides the old row
    // with ID 1 and would hide the new one too. The single record counted afterwards shows that
    // the hidden row was removed as well.
    StringToMemTable(*table, Marked("Wert=M[A6]Unknown=C10[A6]ID=S[A6][FF][CR][LF]neu[A6]zz[A6]12[A6][FF][CR][LF]"));
    EXPECT_FALSE(table->Filtered()) << "the filter is off afterwards";
    ASSERT_EQ(table->RecordCount(), 1);
    EXPECT_EQ(table->FieldCount(), 3);
    EXPECT_EQ(table->FieldByName("ID")->DataType(), FieldType::Integer) << "the header does not retype fields";
    EXPECT_EQ(table->FieldByName("ID")->AsInteger(), 12);
    EXPECT_EQ(table->FieldByName("Wert")->AsString(), "neu");
    // The old row had "keep" here, so null shows that a new record was added and the old one was
    // not overwritten.
    EXPECT_TRUE(table->FieldByName("Extra")->IsNull());
}

TEST(StringToMemTable, AHeaderWithoutRecordsGivesAnOpenEmptyTable)
{
    MemTable table;
    StringToMemTable(table, Marked("NAME=C21[A6][FF][CR][LF]"));
    EXPECT_TRUE(table.Active());
    EXPECT_TRUE(table.IsEmpty());
    EXPECT_EQ(table.FieldByName("NAME")->Size(), 21);
}

TEST(StringToMemTable, RoundTripsAWholeTable)
{
    auto source = MakeTable({{"ID", FieldType::Integer, 0, false}, {"Parent", FieldType::SmallInt, 0, false},
                             {"Bezeichnung", FieldType::String, 50, false}, {"Wert", FieldType::Memo, 0, false},
                             {"Betrag", FieldType::Float, 0, false}, {"Datum", FieldType::DateTime, 0, false},
                             {"Ok", FieldType::Boolean, 0, false}, {"Bild", FieldType::Blob, 0, false},
                             {"Code", FieldType::String, 3, false}});
    AddRow(*source, {1, 0, QStringLiteral("Einstellungen"), QStringLiteral("Zeile 1\r\nZeile 2"), -1234.5,
                     EncodeDate(2024, 2, 29) + EncodeTime(23, 59, 58), true, QByteArray("x"), QStringLiteral("ÄÖü")});
    AddRow(*source, {2, 1, QStringLiteral(""), QStringLiteral(""), 0.001, QVariant(), false, QVariant(),
                     QStringLiteral("abc")});
    const QString text = DataSetToString(*source);
    MemTable copy;
    StringToMemTable(copy, text);
    ASSERT_EQ(copy.RecordCount(), 2);
    // Bild is left out because the copy has no field of that name. Both tables are rewound for
    // each column and then stepped together; the source needs it for the first column too, since
    // writing leaves it on its last record.
    for (const char* name : {"ID", "Parent", "Bezeichnung", "Wert", "Betrag", "Datum", "Ok", "Code"}) {
        source->First();
        copy.First();
        for (int row = 0; row < 2; ++row) {
            EXPECT_EQ(copy.FieldByName(name)->AsString(), source->FieldByName(name)->AsString()) << name << row;
            source->Next();
            copy.Next();
        }
    }
    EXPECT_EQ(copy.FindField("Bild"), nullptr) << "blobs are not carried";
    EXPECT_EQ(copy.FieldByName("Code")->Size(), 4) << "a text field grows by one on the way";
    // Only the part after the first record mark is compared, because the headers differ:
    // Bezeichnung is C51 in the first text and C52 in the second, and the bare mark that stood for
    // Bild is gone.
    EXPECT_EQ(DataSetToString(copy).section(RecordMark, 1), text.section(RecordMark, 1))
        << "the records read back write the same lines";
}

TEST(StringToMemTable, FloatsReadBackInTheirOwnLocaleAndInTheOther)
{
    // QLocale::setDefault acts on the whole process, so the default in force before the test is
    // kept here and set again at the end.
    const QLocale saved;
    const QLocale locales[] = {QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::English, QLocale::UnitedStates)};
    const double values[] = {2.75, -1234.25, 0.0001, 1e20};
    for (const QLocale& writer : locales) {
        QLocale::setDefault(writer);
        auto source = MakeTable({{"F", FieldType::Float, 0, false}});
        for (const double value : values)
            AddRow(*source, {value});
        const QString text = DataSetToString(*source);
        // The inner loop runs over the same two locales, so each text is read in the locale that
        // wrote it and in the other one, four pairs in all.
        for (const QLocale& reader : locales) {
            QLocale::setDefault(reader);
            MemTable copy;
            StringToMemTable(copy, text);
            ASSERT_EQ(copy.RecordCount(), int(std::size(values)));
            // There is no First() before this loop: it relies on the load leaving the cursor on
            // the first record.
            for (const double value : values) {
                EXPECT_DOUBLE_EQ(copy.FieldByName("F")->AsFloat(), value)
                    << writer.name().toStdString() << " -> " << reader.name().toStdString();
                copy.Next();
            }
        }
    }
    QLocale::setDefault(saved);
}

TEST(StringToMemTable, CellsStayWithTheirFieldsAcrossFieldsWithoutCode)
{
    auto source = MakeTable({{"A", FieldType::String, 10, false}, {"X", FieldType::Blob, 0, false},
                             {"B", FieldType::Integer, 0, false}});
    AddRow(*source, {QStringLiteral("a"), QByteArray("blob"), 5});
    const QString text = DataSetToString(*source);
    // The header has three entries but the record only two cells. If the reader let the bare mark
    // use up a cell, the 5 would be lost and B would stay empty. An entry with a name and an
    // unknown code, such as X=Q above, does use one up.
    EXPECT_EQ(Readable(text), "A=C11[A6][A6]B=I[A6][FF][CR][LF]a[A6]5[A6][FF][CR][LF]");
    auto open = MakeTable({{"A", FieldType::String, 10, false}, {"B", FieldType::Integer, 0, false}});
    StringToMemTable(*open, text);
    EXPECT_EQ(open->FieldByName("A")->AsString(), "a");
    EXPECT_EQ(open->FieldByName("B")->AsInteger(), 5) << "the empty header entry takes no cell";
}

TEST(StringToMemTable, MarkersInsideValuesDoNotSurvive)
{
    auto source = MakeTable({{"T", FieldType::Memo, 0, false}, {"N", FieldType::Integer, 0, false}});
    // The format has no escape for its marks. The record is written as a, b and 1, three cells for
    // two fields: T gets a, N is offered b, and the 1 is ignored as an extra cell.
    AddRow(*source, {QStringLiteral("a") + FieldMark + QStringLiteral("b"), 1});
    MemTable copy;
    StringToMemTable(copy, DataSetToString(*source));
    copy.First();
    EXPECT_EQ(copy.FieldByName("T")->AsString(), "a");
    EXPECT_NE(copy.FieldByName("N")->AsInteger(), 1);
}

TEST(StringToMemTable, DataSetErrorsPassAfterTheControlsResumed)
{
    auto table = MakeTable({{"CODE", FieldType::String, 3, false}});
    DataSource source(table.get());
    dstest::RecordingLink link;
    link.SetDataSource(&source);
    // Cleared so that the first two entries checked below come from the load and not from
    // attaching the link.
    link.log.clear();
    // "toolong" has 7 characters and the open table's field takes 3. The C4 in the header does not
    // widen it, so the error comes from the data set while the record is being filled.
    EXPECT_THROW(StringToMemTable(*table, Marked("CODE=C4[A6][FF][CR][LF]toolong[A6][FF][CR][LF]")), Exception);
    EXPECT_FALSE(table->ControlsDisabled());
    EXPECT_TRUE(table->Active());
    EXPECT_EQ(table->State(), DataSetState::Browse) << "the broken record is dropped";
    EXPECT_TRUE(table->IsEmpty());
    // Guards first() and at(1) below. The two entries must follow each other directly: nothing
    // else reaches the link while the controls are disabled.
    ASSERT_GE(link.log.size(), 2);
    EXPECT_EQ(link.log.first(), "disabled");
    EXPECT_EQ(link.log.at(1), "enabled");
}

TEST(StringToMemTable, MalformedTextLeavesAnOpenConsistentTable)
{
    QString wide;
    for (int i = 0; i < 300; ++i)
        wide += QStringLiteral("F%1=I").arg(i) + FieldMark;
    // The one record has only two cells, for F0 and F1, so the last check of the test can tell
    // that cells still match their fields when the header goes past the limit.
    wide += RecordMark + QStringLiteral("\r\n1") + FieldMark + QStringLiteral("2") + FieldMark + RecordMark;

    const QString good = Marked("NAME=C21[A6]NR=I[A6][FF][CR][LF]Meier[A6]17[A6][FF][CR][LF]Huber[A6]18[A6][FF][CR][LF]");
    // The fixed seed gives the same noise on every run, so a failure can be repeated.
    QRandomGenerator random(20240229);
    QString noise;
    for (int i = 0; i < 20000; ++i)
        noise += QChar(random.bounded(256));
    // Here the header is valid and only the records are random. The pool mixes marks and line
    // breaks with digits, dots and colons, so that the text, date and float cells get content
    // close to real values.
    QString noisyRecords = Marked("A=C5[A6]B=D[A6]C=F[A6][FF]");
    for (int i = 0; i < 5000; ++i) {
        static const QChar pool[] = {FieldMark, RecordMark, QLatin1Char('\r'), QLatin1Char('\n'), QLatin1Char('1'),
                                     QLatin1Char('.'), QLatin1Char(':'), QLatin1Char('x')};
        noisyRecords += pool[random.bounded(int(std::size(pool)))];
    }

    struct Case {
        const char* label;
        QString text;
    };
    // The cuts fall at chosen places in the good text: left(10) ends after the N of NR, taking off
    // 9 characters leaves the last record as "Hub", and taking off 3 removes just the record mark
    // and the line break.
    const Case cases[] = {
        {"empty", QString()},
        {"header cut off", good.left(10)},
        {"record cut off", good.left(good.size() - 9)},
        {"cells without a final FF", good.left(good.size() - 3)},
        {"header with 300 entries", wide},
        {"only marks", QString(40, FieldMark) + QString(40, RecordMark)},
        {"random bytes", noise},
        {"random records", noisyRecords},
    };
    for (const Case& c : cases) {
        // A closed table builds its fields from the damaged header, while an open one keeps NAME
        // and drops the cells of other names, so the same text takes different paths.
        for (bool startOpen : {false, true}) {
            auto table = MakeTable({{"NAME", FieldType::String, 200, false}}, startOpen);
            try {
                StringToMemTable(*table, c.text);
            } catch (const Exception&) {
                // A cell too long for its field is the data set's error; it may pass.
            }
            // Runs whether or not the load threw: an exception is accepted, a table left closed,
            // in an edit state or with its controls disabled is not.
            ExpectConsistent(*table, c.label);
        }
    }
    MemTable table;
    StringToMemTable(table, wide);
    EXPECT_EQ(table.FieldCount(), kMaxFieldDefs) << "definitions past the limit are left out";
    EXPECT_EQ(table.FieldByName("F1")->AsInteger(), 2);
}

} // namespace
