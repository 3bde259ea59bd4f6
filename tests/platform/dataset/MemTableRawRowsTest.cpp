// Raw rows: a table that keeps rows as a source's bytes and decodes a field when it
// is first read - the window operations, the values and everything the data set
// offers over a row (editing, old values, bookmarks, Locate, filter, order).

#include "tests/platform/dataset/DataSetTestUtil.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Rows of a number (4 bytes) and a text of up to 12 bytes, as a source might send them.
class RawTable : public ds::MemTable {
public:
    static constexpr unsigned RowBytes = 16;

    RawTable()
    {
        FieldDefs().Add(QStringLiteral("K"), ds::FieldType::Integer);
        FieldDefs().Add(QStringLiteral("NAME"), ds::FieldType::String, 12);
        SetRawRowBytes(RowBytes);
        Open();
    }

    void Add(int k, const char* name, bool front = false)
    {
        unsigned char* row = RawRowBuffer(front);
        std::memset(row, 0, RowBytes);
        std::memcpy(row, &k, sizeof k);
        std::memcpy(row + 4, name, std::min<size_t>(12, std::strlen(name)));
        if (front)
            PrependRawRow(7);
        else
            AppendRawRow(7);
    }
    bool IsRaw(int position) const { return StoredRawRow(position) != nullptr; }

    mutable int decoded = 0;

protected:
    QVariant DecodeRawValue(const unsigned char* row, quint32 tag, int fieldIndex) const override
    {
        EXPECT_EQ(tag, 7u);
        ++decoded;
        if (fieldIndex == 0) {
            int k = 0;
            std::memcpy(&k, row, sizeof k);
            return k;
        }
        return QString::fromLatin1(reinterpret_cast<const char*>(row + 4), qstrnlen(reinterpret_cast<const char*>(row + 4), 12));
    }
};

QStringList Stored(const ds::MemTable& table)
{
    QStringList out;
    for (int i = 0; i < table.StoredRowCount(); ++i)
        out << table.StoredValue(i, 0).toString() + QLatin1Char('=') + table.StoredValue(i, 1).toString();
    return out;
}

TEST(MemTableRawRows, AFieldIsDecodedWhenFirstReadAndThenKept)
{
    RawTable table;
    table.Add(2, "zwei");
    table.Add(3, "drei");
    table.Add(1, "eins", true);
    EXPECT_EQ(table.decoded, 0);
    EXPECT_EQ(table.StoredValue(0, 0), QVariant(1));
    EXPECT_EQ(table.StoredValue(0, 0), QVariant(1));
    EXPECT_EQ(table.decoded, 1);
    EXPECT_EQ(Stored(table), (QStringList{"1=eins", "2=zwei", "3=drei"}));
    EXPECT_EQ(table.decoded, 6);
    EXPECT_EQ(dstest::Column(table, QStringLiteral("NAME")), (QStringList{"eins", "zwei", "drei"}));
    EXPECT_EQ(table.decoded, 6);
    EXPECT_TRUE(table.StoredValuesEqual(0, 0, 1));
    EXPECT_FALSE(table.StoredValuesEqual(0, 1, 0));
}

// A window moving both ways through many rows: appending and trimming the front,
// prepending and trimming the back, the ring growing with a wider window.
TEST(MemTableRawRows, AMovingWindowKeepsEveryRowsValues)
{
    struct Case {
        int window;
        bool forward;
    };
    for (const Case c : {Case{20, true}, Case{20, false}, Case{100, true}, Case{3, false}}) {
        SCOPED_TRACE(c.window);
        RawTable table;
        for (int k = 1; k <= 500; ++k) {
            const int number = c.forward ? k : 501 - k;
            const QByteArray name = "n" + QByteArray::number(number);
            table.Add(number, name.constData(), !c.forward);
            // every other row read, so that cached and uncached slots are reused
            if (k % 2 == 0)
                table.StoredValue(c.forward ? table.StoredRowCount() - 1 : 0, 1);
            if (table.StoredRowCount() > c.window) {
                if (c.forward)
                    table.DeleteRows(0, 1);
                else
                    table.DeleteRows(c.window, 1);
            }
        }
        ASSERT_EQ(table.StoredRowCount(), c.window);
        for (int i = 0; i < c.window; ++i) {
            const int number = c.forward ? 500 - c.window + 1 + i : 1 + i;
            EXPECT_EQ(table.StoredValue(i, 0).toInt(), number);
            EXPECT_EQ(table.StoredValue(i, 1).toString(), QStringLiteral("n%1").arg(number));
        }
    }
}

TEST(MemTableRawRows, EditingInsertingAndDeletingWorkAsOnStoredValues)
{
    RawTable table;
    for (int k = 1; k <= 5; ++k)
        table.Add(k, QByteArray("r" + QByteArray::number(k)).constData());
    table.First();
    table.Next();
    table.Edit();
    table.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("neu"));
    EXPECT_EQ(table.FieldByName(QStringLiteral("NAME"))->OldValue(), QVariant(QStringLiteral("r2")));
    table.Post();
    EXPECT_FALSE(table.IsRaw(1));
    EXPECT_TRUE(table.IsRaw(0));
    EXPECT_TRUE(table.IsRaw(2));
    table.Edit();
    table.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("weg"));
    table.Cancel();

    table.Next();
    table.Insert();
    table.FieldByName(QStringLiteral("K"))->SetAsInteger(9);
    table.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("dazu"));
    table.Post();
    const ds::Bookmark added = table.GetBookmark();
    table.Last();
    table.Delete();
    EXPECT_EQ(Stored(table), (QStringList{"1=r1", "2=neu", "9=dazu", "3=r3", "4=r4"}));

    table.GotoBookmark(added);
    EXPECT_EQ(table.FieldByName(QStringLiteral("K"))->AsInteger(), 9);
    ASSERT_TRUE(table.Locate(QStringLiteral("NAME"), QStringLiteral("r3")));
    EXPECT_EQ(table.FieldByName(QStringLiteral("K"))->AsInteger(), 3);
    table.SetFilterPredicate([](const ds::RowView& row) { return row.Value(0).toInt() % 2 == 1; });
    table.SetFiltered(true);
    EXPECT_EQ(dstest::Column(table, QStringLiteral("NAME")), (QStringList{"r1", "dazu", "r3"}));
    table.SetFiltered(false);

    // Reordering turns rows into stored values; new raw rows still go to the ends.
    table.SortOn(QStringLiteral("K"), true);
    EXPECT_EQ(Stored(table), (QStringList{"9=dazu", "4=r4", "3=r3", "2=neu", "1=r1"}));
    table.Add(0, "null");
    table.Add(10, "zehn", true);
    table.DeleteRows(0, 2);
    EXPECT_EQ(Stored(table), (QStringList{"4=r4", "3=r3", "2=neu", "1=r1", "0=null"}));
    EXPECT_TRUE(table.MoveRowDown() || table.MoveRowUp());
    EXPECT_EQ(table.StoredRowCount(), 5);
}

TEST(MemTableRawRows, ARowsValuesReplacedAtOnceAreNotDecodedFirst)
{
    RawTable table;
    for (int k = 1; k <= 3; ++k)
        table.Add(k, QByteArray("r" + QByteArray::number(k)).constData());
    table.SetStoredValues(1, {QVariant(2), QVariant(QStringLiteral("frisch"))});
    EXPECT_EQ(table.decoded, 0);
    EXPECT_FALSE(table.IsRaw(1));
    EXPECT_TRUE(table.IsRaw(0));
    EXPECT_TRUE(table.IsRaw(2));
    EXPECT_EQ(Stored(table), (QStringList{"1=r1", "2=frisch", "3=r3"}));
    // Raw rows still go to the ends; the replaced one keeps its place.
    table.Add(4, "r4");
    table.DeleteRows(0, 1);
    EXPECT_EQ(Stored(table), (QStringList{"2=frisch", "3=r3", "4=r4"}));
}

} // namespace
