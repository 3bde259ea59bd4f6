// Data sources and links: which notification a link hears for which change, the
// source's auto-edit, and detaching when any of the three dies first.

#include "DataSetTestUtil.h"

#include <gtest/gtest.h>

using namespace ds;
using dstest::AddRow;
using dstest::MakeTable;
using dstest::RecordingLink;

namespace {

// Each test hangs a DataSource on a small table and a link on the source, performs one change and
// compares what the link heard, in exact order. Notifications run from table through source to
// link; requests run the other way, as when link.Edit() puts the table into edit state. Attaching
// a link already produces a notification, so logs are cleared after SetDataSource. The cursor is
// left on the first of the two rows, so a single Next() still has a row to scroll to.
std::unique_ptr<MemTable> TwoRows()
{
    auto table = MakeTable({{"NR", FieldType::Integer, 0, false}, {"NAME", FieldType::String, 10, false}});
    AddRow(*table, {1, QStringLiteral("a")});
    AddRow(*table, {2, QStringLiteral("b")});
    table->First();
    return table;
}

TEST(DataLinks, EachChangeReachesTheLinkAsItsNotification)
{
    struct Case {
        const char* label;
        std::function<void(MemTable&)> action;
        QStringList expected;
    };
    // The lists are compared whole, so order and count matter. Edit() gives "editing" and then
    // "record", a record change without a field; assigning adds "record:NAME". Post() asks links
    // for pending data ("update") before it leaves edit state ("browsing") and reports the new
    // contents ("changed").
    const Case cases[] = {
        {"scroll", [](MemTable& t) { t.Next(); }, {"scrolled"}},
        {"edit a field", [](MemTable& t) { t.Edit(); t.FieldByName("NAME")->SetAsString("x"); },
         {"editing", "record", "record:NAME"}},
        {"post", [](MemTable& t) { t.Edit(); t.Fields(1)->SetAsString("x"); t.Post(); },
         {"editing", "record", "record:NAME", "update", "browsing", "changed"}},
        {"close", [](MemTable& t) { t.Close(); }, {"active"}},
        {"layout", [](MemTable& t) { t.FieldByName("NR")->SetVisible(false); }, {"layout"}},
        {"focus", [](MemTable& t) { t.FocusControl(t.FieldByName("NR")); }, {"focus:NR"}},
    };
    for (const Case& c : cases) {
        // Table, source and link are new for each case, because some actions leave the table
        // closed, in edit state or with a hidden field.
        auto table = TwoRows();
        DataSource source(table.get());
        RecordingLink link;
        link.SetDataSource(&source);
        EXPECT_TRUE(link.Active()) << c.label;
        link.log.clear();
        c.action(*table);
        EXPECT_EQ(link.log, c.expected) << c.label;
    }
}

TEST(DataLinks, UpdateDataWritesPendingTextBeforeThePost)
{
    auto table = TwoRows();
    DataSource source(table.get());
    RecordingLink link;
    link.SetDataSource(&source);
    // The callback runs inside Post() while the table is still in edit state; otherwise the
    // assignment would throw. Its text must reach the stored row, which held "a".
    link.onUpdateData = [&] { table->FieldByName("NAME")->SetAsString("control"); };
    table->Edit();
    table->Post();
    EXPECT_EQ(table->FieldByName("NAME")->AsString(), "control");
}

TEST(DataLinks, AutoEditAndReadOnlyLinks)
{
    auto table = TwoRows();
    DataSource source(table.get());
    RecordingLink link;
    link.SetDataSource(&source);
    EXPECT_TRUE(link.Edit());
    EXPECT_EQ(table->State(), DataSetState::Edit);
    // Back to Browse, so that the state checks below show that the refused Edit() did not start an
    // edit.
    table->Cancel();

    source.SetAutoEdit(false);
    EXPECT_FALSE(link.Edit());
    EXPECT_EQ(table->State(), DataSetState::Browse);

    // Auto-edit is on again, so the refusal can only come from the link's own read-only flag.
    source.SetAutoEdit(true);
    link.SetReadOnly(true);
    EXPECT_FALSE(link.Edit());
    EXPECT_EQ(table->State(), DataSetState::Browse);

    source.SetEnabled(false);
    EXPECT_FALSE(link.Active());
    EXPECT_EQ(source.State(), DataSetState::Inactive);
    // Drops whatever disabling the source logged; only Next() is being judged.
    link.log.clear();
    table->Next();
    EXPECT_TRUE(link.log.isEmpty()) << "a disabled source passes nothing on";
}

TEST(DataLinks, DestroyingAnyPartDetachesTheOthers)
{
    {
        auto table = TwoRows();
        auto source = std::make_unique<DataSource>(table.get());
        RecordingLink link;
        link.SetDataSource(source.get());
        link.log.clear();
        // The table dies first: the source forgets it and the link hears a single "active". The
        // source then goes while the link still lives, and the link's pointer to it must become
        // null.
        table.reset();
        EXPECT_EQ(source->GetDataSet(), nullptr);
        EXPECT_FALSE(link.Active());
        EXPECT_EQ(link.log, QStringList({"active"}));
        source.reset();
        EXPECT_EQ(link.GetDataSource(), nullptr);
    }
    {
        auto table = TwoRows();
        auto link = std::make_unique<RecordingLink>();
        DataSource source(table.get());
        link->SetDataSource(&source);
        link.reset();
        table->Next(); // nobody left to tell
        SUCCEED();
    }
    {
        auto table = TwoRows();
        DataSource first(table.get());
        DataSource second(table.get());
        RecordingLink a;
        RecordingLink b;
        a.SetDataSource(&first);
        b.SetDataSource(&second);
        a.log.clear();
        b.log.clear();
        // Two sources share one table. Detaching the second tells only its own link, and the later
        // Next() reaches only the first.
        second.SetDataSet(nullptr);
        table->Next();
        EXPECT_EQ(a.log, QStringList({"scrolled"}));
        EXPECT_EQ(b.log, QStringList({"active"}));
    }
}

TEST(DataLinks, FunctionLinkForwardsToItsCallbacks)
{
    auto table = TwoRows();
    DataSource source(table.get());
    FunctionDataLink link;
    QStringList heard;
    link.onDataSetChanged = [&] { heard << "changed"; };
    link.onEditingChanged = [&] { heard << "editing"; };
    link.onActiveChanged = [&] { heard << "active"; };
    link.SetDataSource(&source);
    table->Next(); // scrolled falls back to data set changed
    table->Edit();
    table->Close();
    // Closing in the middle of an edit yields two entries, first "active" and then "editing",
    // since the edit state ends along with the table.
    EXPECT_EQ(heard, QStringList({"active", "changed", "editing", "active", "editing"}));
}

} // namespace
