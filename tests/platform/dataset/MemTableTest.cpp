// The in-memory table: window operations by position, row moves, sorting, filters,
// auto-increment numbers and emptying.

#include "DataSetTestUtil.h"

#include "basis/Exceptions.h"

#include <gtest/gtest.h>

using namespace ds;
using dstest::AddRow;
using dstest::Column;
using dstest::MakeTable;

namespace {

// Builds rows with N counting from 1 in the order of the letters, so {"a", "b"} gives (a, 1) and
// (b, 2). The final First matters because adding rows leaves the cursor on the last one, and the
// tests count their steps from the first.
std::unique_ptr<MemTable> Letters(const QStringList& letters)
{
    auto table = MakeTable({{"L", FieldType::String, 5, false}, {"N", FieldType::Integer, 0, false}});
    int n = 0;
    for (const QString& letter : letters)
        AddRow(*table, {letter, ++n});
    table->First();
    return table;
}

TEST(MemTableWindow, PositionOperationsKeepTheCurrentRecord)
{
    struct Case {
        const char* label;
        // Each change runs while the cursor stands on "b" at position 1; current is the letter the
        // cursor must show afterwards, and rows is the whole table in order.
        std::function<void(MemTable&)> change;
        QStringList rows;
        QString current;
    };
    // Positions count from 0. When the current row itself goes, the row after it takes over, so
    // deleting "b" leaves the cursor on "c". DeleteRows(2, 5) reaches past the four rows and
    // removes just "c" and "d". In the last case the first call removes "a", which puts "b" at
    // position 0, and the second call then removes "b" from under the cursor.
    const Case cases[] = {
        {"prepend", [](MemTable& t) { t.PrependRow({QStringLiteral("z")}); }, {"z", "a", "b", "c", "d"}, "b"},
        {"append", [](MemTable& t) { t.AppendRow({QStringLiteral("z")}); }, {"a", "b", "c", "d", "z"}, "b"},
        {"insert at 1", [](MemTable& t) { t.InsertRowAt(1, {QStringLiteral("z")}); }, {"a", "z", "b", "c", "d"}, "b"},
        {"delete before", [](MemTable& t) { t.DeleteRowAt(0); }, {"b", "c", "d"}, "b"},
        {"delete the current row", [](MemTable& t) { t.DeleteRowAt(1); }, {"a", "c", "d"}, "c"},
        {"delete a range", [](MemTable& t) { t.DeleteRows(2, 5); }, {"a", "b"}, "b"},
        {"delete the front of the window", [](MemTable& t) { t.DeleteRows(0, 1); t.DeleteRows(0, 1); },
         {"c", "d"}, "c"},
    };
    for (const Case& c : cases) {
        // A fresh table for each case keeps one change from shifting the positions of the next.
        auto table = Letters({"a", "b", "c", "d"});
        table->Next(); // on "b"
        c.change(*table);
        EXPECT_EQ(table->FieldByName("L")->AsString(), c.current) << c.label;
        EXPECT_EQ(Column(*table, "L"), c.rows) << c.label;
    }
}

TEST(MemTableWindow, StoredAccessAndRefusals)
{
    auto table = Letters({"a", "b"});
    EXPECT_EQ(table->StoredValue(1, 0).toString(), "b");
    // Reading past the end answers an invalid QVariant, while the writing and deleting calls
    // further down throw for a bad position.
    EXPECT_FALSE(table->StoredValue(7, 0).isValid());
    // The text is converted to the type of the field on storing: N is an Integer, so "41" comes
    // back as the number 41.
    table->SetStoredValue(0, 1, QStringLiteral("41"));
    EXPECT_EQ(table->StoredValue(0, 1), QVariant(41));
    // A bookmark belongs to the row and not to its position. "b" is taken at position 1, the
    // prepended "z" pushes it to 2, and the bookmark still reads "b"; when position 2 is
    // overwritten, the same bookmark reads "y".
    const Bookmark second = table->StoredBookmark(1);
    table->PrependRow({QStringLiteral("z")});
    EXPECT_EQ(table->StoredPosition(second), 2);
    EXPECT_EQ(table->BookmarkValue(second, 0).toString(), "b");
    table->SetStoredValues(2, {QStringLiteral("y"), QStringLiteral("7")});
    EXPECT_EQ(table->BookmarkValue(second, 0).toString(), "y");
    EXPECT_EQ(table->StoredValue(2, 1), QVariant(7));
    // With z, a and b stored, the valid positions are 0 to 2, so 3 is the first one past the end.
    EXPECT_THROW(table->SetStoredValues(3, {}), Exception);
    EXPECT_THROW(table->DeleteRowAt(3), Exception);
    EXPECT_THROW(table->InsertRowAt(-1, {}), Exception);
    table->Edit();
    EXPECT_THROW(table->AppendRow({}), Exception) << "not while a record is being edited";
}

TEST(MemTableOrder, MoveRowUpAndDown)
{
    auto table = Letters({"a", "b", "c"});
    EXPECT_FALSE(table->MoveRowUp()) << "the first row cannot go up";
    // The cursor travels with the moved row: "a" goes from record 1 to 2 to 3 and stays current,
    // giving b, c, a. At the end a further move returns false and changes nothing.
    EXPECT_TRUE(table->MoveRowDown());
    EXPECT_EQ(table->RecNo(), 2);
    EXPECT_EQ(table->FieldByName("L")->AsString(), "a");
    EXPECT_TRUE(table->MoveRowDown());
    EXPECT_FALSE(table->MoveRowDown());
    EXPECT_EQ(Column(*table, "L"), QStringList({"b", "c", "a"}));
    table->Last();
    EXPECT_TRUE(table->MoveRowUp());
    EXPECT_EQ(table->FieldByName("L")->AsString(), "a");
    EXPECT_EQ(Column(*table, "L"), QStringList({"b", "a", "c"}));
}

TEST(MemTableOrder, MoveAmongFilteredRowsSkipsHiddenRows)
{
    auto table = Letters({"a", "x", "b"});
    // With "x" hidden the shown rows are a and b. Moving "b" up must bring it before "a", the
    // previous shown row; a swap with the stored neighbour "x" would leave the shown order as it
    // was.
    table->SetFilterPredicate([](const RowView& row) { return row.AsString("L") != "x"; });
    table->SetFiltered(true);
    table->Last();
    EXPECT_TRUE(table->MoveRowUp());
    // The filter goes off first so that the hidden "x" is listed too and the stored order can be
    // checked.
    table->SetFiltered(false);
    EXPECT_EQ(Column(*table, "L"), QStringList({"b", "a", "x"}));
}

TEST(MemTableOrder, SortIsStableBothWays)
{
    auto table = MakeTable({{"NAME", FieldType::String, 10, false}, {"N", FieldType::Integer, 0, false}});
    AddRow(*table, {QStringLiteral("berta"), 1});
    AddRow(*table, {QStringLiteral("Anton"), 2});
    AddRow(*table, {QVariant(), 3});
    AddRow(*table, {QStringLiteral("Berta"), 4});
    AddRow(*table, {QStringLiteral("anton"), 5});
    // Starting on the last row makes the jump to record 1 after sorting visible.
    table->Last();
    // The field name matches in any case. Ascending order puts the null first, and names that
    // differ in case alone stand together with the capital first: "Berta" (4) comes before "berta"
    // (1) although it was added later.
    table->SortOn("name", false);
    EXPECT_EQ(table->RecNo(), 1) << "sorting goes to the first row";
    EXPECT_EQ(Column(*table, "N"), QStringList({"3", "2", "5", "4", "1"}));
    // Descending gives the exact mirror of the ascending list, so the null row moves to the end.
    table->SortOn("NAME", true);
    EXPECT_EQ(Column(*table, "N"), QStringList({"1", "4", "5", "2", "3"}));
    table->SortOn("N", true);
    EXPECT_EQ(Column(*table, "N"), QStringList({"5", "4", "3", "2", "1"}));
    EXPECT_THROW(table->SortOn("MISSING", false), Exception);
}

TEST(MemTableFilter, PredicateAndTextFilterApplyOnlyWhileFiltered)
{
    auto table = MakeTable({{"Visible", FieldType::String, 3, false}, {"N", FieldType::Integer, 0, false}});
    AddRow(*table, {QStringLiteral("V"), 1});
    AddRow(*table, {QStringLiteral(""), 2});
    AddRow(*table, {QStringLiteral("V"), 3});
    table->SetFilter("Visible = 'V'");
    EXPECT_EQ(table->RecordCount(), 3) << "the text alone filters nothing";
    table->SetFiltered(true);
    EXPECT_EQ(Column(*table, "N"), QStringList({"1", "3"}));
    // A new text takes effect at once while filtering is on. Row 2 is the one with an empty
    // Visible, and the quoted '2' still matches the Integer field N.
    table->SetFilter("Visible <> 'V' and N = '2'");
    EXPECT_EQ(Column(*table, "N"), QStringList({"2"}));
    // The text filter is still set and would show row 2 alone; rows 2 and 3 appear because the
    // predicate decides by itself and the two are not combined.
    table->SetFilterPredicate([](const RowView& row) { return row.Value("N").toInt() > 1; });
    EXPECT_EQ(Column(*table, "N"), QStringList({"2", "3"})) << "a predicate takes precedence";
    table->SetFiltered(false);
    EXPECT_EQ(table->RecordCount(), 3);

    // An empty predicate hands filtering back to the text. While filtering is off a text that
    // cannot be parsed is accepted, and the error comes from SetFiltered(true), which must leave
    // the flag off.
    table->SetFilterPredicate({});
    table->SetFilter("Visible ~ V");
    EXPECT_THROW(table->SetFiltered(true), Exception);
    EXPECT_FALSE(table->Filtered());
}

TEST(MemTableFilter, RowsPostedOutsideTheFilterLeaveTheShownRows)
{
    auto table = MakeTable({{"Visible", FieldType::String, 3, false}});
    table->SetFilter("Visible = 'V'");
    table->SetFiltered(true);
    AddRow(*table, {QStringLiteral("V")});
    AddRow(*table, {QStringLiteral("V")});
    table->First();
    // Clearing Visible makes the current row fail the filter once it is posted. It stays stored,
    // so there are two stored rows but one shown, and the cursor lands on the row that remains.
    table->Edit();
    table->Fields(0)->SetAsString("");
    table->Post();
    EXPECT_EQ(table->RecordCount(), 1);
    EXPECT_EQ(table->StoredRowCount(), 2);
    EXPECT_EQ(table->RecNo(), 1);
}

TEST(MemTableAutoInc, NumbersFollowTheHighestKnownValue)
{
    auto table = MakeTable({{"NR", FieldType::AutoInc, 0, false}, {"NAME", FieldType::String, 10, false}});
    AddRow(*table, {QVariant(), QStringLiteral("a")});
    AddRow(*table, {QVariant(), QStringLiteral("b")});
    // A given number is kept and raises the counter: after 1 and 2 the explicit 7 makes the next
    // automatic number 8, not 3.
    AddRow(*table, {7, QStringLiteral("c")});
    AddRow(*table, {QVariant(), QStringLiteral("d")});
    EXPECT_EQ(Column(*table, "NR"), QStringList({"1", "2", "7", "8"}));
    table->EmptyTable();
    EXPECT_TRUE(table->Active());
    EXPECT_TRUE(table->IsEmpty());
    AddRow(*table, {QVariant(), QStringLiteral("e")});
    EXPECT_EQ(table->FieldByName("NR")->AsInteger(), 1) << "an emptied table numbers from 1 again";
}

TEST(MemTableLifecycle, CloseDropsRowsAndEmptyTableDropsAPendingEdit)
{
    auto table = Letters({"a", "b"});
    // Append opens a new record that is never posted; EmptyTable has to discard it and return to
    // Browse instead of posting it.
    table->Append();
    table->EmptyTable();
    EXPECT_EQ(table->State(), DataSetState::Browse);
    EXPECT_EQ(table->RecordCount(), 0);

    auto closing = Letters({"a"});
    closing->Close();
    closing->Open();
    EXPECT_TRUE(closing->IsEmpty());
    EXPECT_EQ(closing->FieldCount(), 2) << "fields survive closing";

    // CreateTable rebuilds the fields from the definitions, here two old ones plus EXTRA, and
    // leaves the table closed until Open is called.
    closing->Close();
    closing->FieldDefs().Add("EXTRA", FieldType::Integer);
    closing->CreateTable();
    EXPECT_EQ(closing->FieldCount(), 3);
    EXPECT_FALSE(closing->Active());
}

TEST(MemTableBookmarks, GotoBookmarkFindsTheRowWhereverItMoved)
{
    auto table = Letters({"a", "b", "c"});
    table->Last();
    const Bookmark c = table->GetBookmark();
    // The descending sort takes "c" from the last place to the first, so a bookmark that
    // remembered a position would now find "a".
    table->SortOn("L", true);
    table->GotoBookmark(c);
    EXPECT_EQ(table->FieldByName("L")->AsString(), "c");
    // Deleting the row ends its bookmark: BookmarkValid answers false, and going there throws
    // instead of landing on a neighbour.
    table->Delete();
    EXPECT_FALSE(table->BookmarkValid(c));
    EXPECT_THROW(table->GotoBookmark(c), Exception);
}

} // namespace
