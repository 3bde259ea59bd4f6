// The data set: cursor, states, the before/after events with their vetoes, the
// browse-mode check, search, and suspending the controls.

#include "DataSetTestUtil.h"

#include "basis/Exceptions.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ds;
using dstest::AddRow;
using dstest::Column;
using dstest::MakeTable;

namespace {

// Drives an in-memory data set through its public operations and checks cursor, state, field
// values and the events raised. Many tests start from the table built here, with keys 1 to 3 and
// the cursor on the first row, and the table-driven tests build a new one for each case so that no
// case sees another's changes. EventLog records the order of events, while the dstest helpers fill
// tables, read a column and log what a linked control hears. Row positions count from 1; an empty
// table reports 0.
std::unique_ptr<MemTable> ThreeNames()
{
    auto table = MakeTable({{"NR", FieldType::Integer, 0, false}, {"NAME", FieldType::String, 20, false}});
    AddRow(*table, {1, QStringLiteral("Anna")});
    AddRow(*table, {2, QStringLiteral("Bernd")});
    AddRow(*table, {3, QStringLiteral("Carla")});
    table->First();
    return table;
}

// Writes every event of the data set into a log.
struct EventLog {
    QStringList entries;
    // The handlers capture this log by address, so it must not be copied or moved once attached.
    // Only events fired after attaching are recorded.
    void Attach(DataSet& ds)
    {
        auto add = [this](Event<DataSet&>& event, const char* name) {
            event.connect([this, name](DataSet&) { entries << QString::fromLatin1(name); });
        };
        add(ds.BeforeOpen, "BeforeOpen");
        add(ds.AfterOpen, "AfterOpen");
        add(ds.BeforeClose, "BeforeClose");
        add(ds.AfterClose, "AfterClose");
        add(ds.BeforeInsert, "BeforeInsert");
        add(ds.AfterInsert, "AfterInsert");
        add(ds.OnNewRecord, "OnNewRecord");
        add(ds.BeforeEdit, "BeforeEdit");
        add(ds.AfterEdit, "AfterEdit");
        add(ds.BeforePost, "BeforePost");
        add(ds.AfterPost, "AfterPost");
        add(ds.BeforeCancel, "BeforeCancel");
        add(ds.AfterCancel, "AfterCancel");
        add(ds.BeforeDelete, "BeforeDelete");
        add(ds.AfterDelete, "AfterDelete");
        add(ds.BeforeScroll, "BeforeScroll");
        add(ds.AfterScroll, "AfterScroll");
        add(ds.BeforeRefresh, "BeforeRefresh");
        add(ds.AfterRefresh, "AfterRefresh");
    }
};

TEST(DataSetCursor, WalksRowsWithBofAndEof)
{
    auto table = ThreeNames();
    EXPECT_TRUE(table->Bof());
    EXPECT_FALSE(table->Eof());
    EXPECT_EQ(table->RecNo(), 1);
    EXPECT_EQ(table->RecordCount(), 3);

    table->Next();
    table->Next();
    EXPECT_EQ(table->FieldByName("NAME")->AsString(), "Carla");
    EXPECT_FALSE(table->Eof()) << "standing on the last row is not yet the end";
    // Eof is set by the step that fails, not by arriving at the last row: the third Next() finds
    // no fourth row, sets Eof and stays on 3.
    table->Next();
    EXPECT_TRUE(table->Eof());
    EXPECT_EQ(table->RecNo(), 3) << "a failed step leaves the cursor where it was";

    // The return value is the distance really covered: from row 3 only two steps back are
    // possible, so -10 gives -2, and running into the start sets Bof.
    EXPECT_EQ(table->MoveBy(-10), -2);
    EXPECT_TRUE(table->Bof());
    EXPECT_EQ(table->RecNo(), 1);

    // Unlike walking there with Next(), Last() sets Eof at once.
    table->Last();
    EXPECT_TRUE(table->Eof());
    EXPECT_EQ(table->RecNo(), 3);
    table->SetRecNo(2);
    EXPECT_EQ(table->FieldByName("NR")->AsInteger(), 2);
    EXPECT_EQ(Column(*table, "NAME"), QStringList({"Anna", "Bernd", "Carla"}));

    // With no rows both ends hold at the same time, and reading a field gives an invalid value
    // instead of an error.
    auto empty = MakeTable({{"NR", FieldType::Integer, 0, false}});
    EXPECT_TRUE(empty->Bof());
    EXPECT_TRUE(empty->Eof());
    EXPECT_TRUE(empty->IsEmpty());
    EXPECT_EQ(empty->RecNo(), 0);
    EXPECT_FALSE(empty->FieldByName("NR")->Value().isValid());
}

TEST(DataSetEvents, OperationsFireTheirEventsInOrder)
{
    struct Case {
        const char* label;
        std::function<void(MemTable&)> action;
        QStringList expected;
    };
    // An insert also counts as a scroll: BeforeScroll follows BeforeInsert, and OnNewRecord comes
    // before both After events. In the last two cases the pending edit is settled before
    // BeforeScroll fires, by a post if a field was changed and by a cancel if not.
    const Case cases[] = {
        {"append and post", [](MemTable& t) { t.Append(); t.Fields(0)->SetAsInteger(9); t.Post(); },
         {"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll", "BeforePost", "AfterPost"}},
        {"edit and cancel", [](MemTable& t) { t.Edit(); t.Cancel(); },
         {"BeforeEdit", "AfterEdit", "BeforeCancel", "AfterCancel"}},
        {"delete", [](MemTable& t) { t.Delete(); },
         {"BeforeDelete", "BeforeScroll", "AfterDelete", "AfterScroll"}},
        {"scroll", [](MemTable& t) { t.Next(); }, {"BeforeScroll", "AfterScroll"}},
        {"refresh", [](MemTable& t) { t.Refresh(); }, {"BeforeRefresh", "AfterRefresh"}},
        {"close and open", [](MemTable& t) { t.Close(); t.Open(); },
         {"BeforeClose", "AfterClose", "BeforeOpen", "AfterOpen"}},
        {"scroll while modified posts first", [](MemTable& t) { t.Edit(); t.Fields(1)->SetAsString("x"); t.Next(); },
         {"BeforeEdit", "AfterEdit", "BeforePost", "AfterPost", "BeforeScroll", "AfterScroll"}},
        {"scroll while unmodified cancels", [](MemTable& t) { t.Edit(); t.Next(); },
         {"BeforeEdit", "AfterEdit", "BeforeCancel", "AfterCancel", "BeforeScroll", "AfterScroll"}},
    };
    for (const Case& c : cases) {
        auto table = ThreeNames();
        EventLog log;
        // Attached after the table was opened and filled, so the log holds only what the action
        // causes.
        log.Attach(*table);
        c.action(*table);
        EXPECT_EQ(log.entries, c.expected) << c.label;
    }
}

TEST(DataSetEvents, BeforeEventAbortLeavesTheDataSetAsItWas)
{
    struct Case {
        const char* label;
        // A pointer to member lets a single loop attach the veto to a different event for each
        // case.
        Event<DataSet&> DataSet::*event;
        std::function<void(MemTable&)> action;
        DataSetState stateAfter;
        int rowsAfter;
        int recNoAfter;
    };
    // Each case starts on row 2 of 3, where an unwanted move would show. A vetoed post leaves the
    // appended record pending: it stands at position 4, while RecordCount stays 3 because the
    // record is not yet stored. A vetoed cancel likewise leaves the data set in Edit.
    const Case cases[] = {
        {"before insert", &DataSet::BeforeInsert, [](MemTable& t) { t.Append(); }, DataSetState::Browse, 3, 2},
        {"before edit", &DataSet::BeforeEdit, [](MemTable& t) { t.Edit(); }, DataSetState::Browse, 3, 2},
        {"before post keeps the insert", &DataSet::BeforePost,
         [](MemTable& t) { t.Append(); t.Fields(0)->SetAsInteger(4); t.Post(); }, DataSetState::Insert, 3, 4},
        {"before delete", &DataSet::BeforeDelete, [](MemTable& t) { t.Delete(); }, DataSetState::Browse, 3, 2},
        {"before scroll", &DataSet::BeforeScroll, [](MemTable& t) { t.Next(); }, DataSetState::Browse, 3, 2},
        {"before cancel keeps the edit", &DataSet::BeforeCancel, [](MemTable& t) { t.Edit(); t.Cancel(); },
         DataSetState::Edit, 3, 2},
        {"before close", &DataSet::BeforeClose, [](MemTable& t) { t.Close(); }, DataSetState::Browse, 3, 2},
    };
    for (const Case& c : cases) {
        auto table = ThreeNames();
        // This step comes before the veto is attached; otherwise the BeforeScroll case would
        // already abort here.
        table->Next();
        (table.get()->*c.event).connect([](DataSet&) { Abort(); });
        // The abort must reach the caller, which learns from it that the operation did not take
        // place.
        EXPECT_THROW(c.action(*table), EAbort) << c.label;
        EXPECT_EQ(table->State(), c.stateAfter) << c.label;
        EXPECT_EQ(table->RecordCount(), c.rowsAfter) << c.label;
        EXPECT_EQ(table->RecNo(), c.recNoAfter) << c.label;
    }
}

TEST(DataSetEvents, HandlersAttachAndDetachAtRunTime)
{
    auto table = ThreeNames();
    int first = 0;
    int second = 0;
    // Declared before the first handler, which captures it by reference and reads it only when the
    // event fires, after the second connect has set it.
    HandlerId secondId = 0;
    const HandlerId firstId = table->AfterScroll.connect([&](DataSet&) {
        ++first;
        table->AfterScroll.disconnect(secondId); // detaching another handler during the run
    });
    secondId = table->AfterScroll.connect([&](DataSet&) { ++second; });
    // Handlers run in the order they were attached. The first one detaches the second, which is
    // then skipped within the same run, so its counter stays 0.
    table->Next();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    table->AfterScroll.disconnect(firstId);
    table->Next();
    EXPECT_EQ(first, 1);
    // Empty only if the detachment made during the run has also removed its entry for good.
    EXPECT_TRUE(table->AfterScroll.empty());
}

TEST(DataSetEditing, InsertPlacesTheRecordBeforeTheCurrentRow)
{
    auto table = ThreeNames();
    table->Next();
    table->Insert();
    // The pending record takes position 2 and pushes Bernd to 3, where the second half of the test
    // looks for him.
    EXPECT_EQ(table->RecNo(), 2);
    table->FieldByName("NAME")->SetAsString("Neu");
    table->Post();
    EXPECT_EQ(table->FieldByName("NAME")->AsString(), "Neu");
    EXPECT_EQ(Column(*table, "NAME"), QStringList({"Anna", "Neu", "Bernd", "Carla"}));

    table->SetRecNo(3);
    table->Insert();
    table->Cancel();
    EXPECT_EQ(table->FieldByName("NAME")->AsString(), "Bernd") << "cancel returns to the row";
    // The fourth row is the one posted above; the cancelled insert adds nothing.
    EXPECT_EQ(table->RecordCount(), 4);
}

TEST(DataSetEditing, EditOnAnEmptyTableAppends)
{
    auto table = MakeTable({{"NR", FieldType::Integer, 0, false}});
    // With no row to edit, Edit() starts a new record instead of failing.
    table->Edit();
    EXPECT_EQ(table->State(), DataSetState::Insert);
    table->Fields(0)->SetAsInteger(5);
    table->Post();
    EXPECT_EQ(table->RecordCount(), 1);
}

TEST(DataSetEditing, NewRecordDefaultsDoNotCountAsModified)
{
    auto table = ThreeNames();
    table->OnNewRecord.connect([](DataSet& ds) { ds.FieldByName("NAME")->SetAsString("Vorgabe"); });
    table->Append();
    EXPECT_EQ(table->FieldByName("NAME")->AsString(), "Vorgabe");
    // Modified decides whether leaving a record posts or drops it. If defaults set it, an
    // untouched new record would be stored as soon as the cursor moved.
    EXPECT_FALSE(table->Modified());
    table->First(); // unmodified: the new record is dropped
    EXPECT_EQ(table->RecordCount(), 3);
}

TEST(DataSetEditing, RequiredFieldsRefuseThePost)
{
    auto table = MakeTable({{"NR", FieldType::AutoInc, 0, true}, {"NAME", FieldType::String, 10, true}});
    table->Append();
    // NAME is required and still empty. The record stays pending after the refusal, so supplying
    // the value and posting again is enough.
    EXPECT_THROW(table->Post(), Exception);
    EXPECT_EQ(table->State(), DataSetState::Insert);
    table->FieldByName("NAME")->SetAsString("x");
    table->Post();
    EXPECT_EQ(table->FieldByName("NR")->AsInteger(), 1) << "auto-increment fields need no value";
}

TEST(DataSetEditing, DeleteAndReadOnly)
{
    auto table = ThreeNames();
    table->Next();
    // Deleting Bernd moves Carla up into position 2. Deleting her leaves no following row, so the
    // cursor falls back to Anna, and after the third delete there is nothing left to remove.
    table->Delete();
    EXPECT_EQ(table->FieldByName("NAME")->AsString(), "Carla") << "the following row becomes current";
    table->Delete();
    EXPECT_EQ(table->FieldByName("NAME")->AsString(), "Anna") << "or the new last row";
    table->Delete();
    EXPECT_TRUE(table->IsEmpty());
    EXPECT_THROW(table->Delete(), Exception);

    auto locked = ThreeNames();
    // Set only once the rows are in, since a read-only table refuses Append().
    locked->SetReadOnly(true);
    EXPECT_THROW(locked->Edit(), Exception);
    EXPECT_THROW(locked->Append(), Exception);
    EXPECT_THROW(locked->Delete(), Exception);
}

TEST(DataSetSearch, LocateHonoursItsOptions)
{
    struct Case {
        const char* fields;
        QVariant values;
        LocateOptions options;
        bool found;
        int recNo;
    };
    // The first option ignores case, the second accepts the beginning of a value: "ca" finds Carla
    // only with both. Field names ignore case in any event, several fields must all match, and the
    // text "2" matches the integer 2. A search that fails leaves the cursor on row 1.
    const Case cases[] = {
        {"NAME", QStringLiteral("Bernd"), {}, true, 2},
        {"name", QStringLiteral("bernd"), {}, false, 1},
        {"NAME", QStringLiteral("bernd"), {true, false}, true, 2},
        {"NAME", QStringLiteral("Ca"), {false, true}, true, 3},
        {"NAME", QStringLiteral("ca"), {true, true}, true, 3},
        {"NAME", QStringLiteral("ca"), {false, true}, false, 1},
        {"NR;NAME", QVariantList{3, QStringLiteral("Carla")}, {}, true, 3},
        {"NR;NAME", QVariantList{3, QStringLiteral("Anna")}, {}, false, 1},
        {"NR", QStringLiteral("2"), {}, true, 2},
        {"NR", QVariant(), {}, false, 1},
    };
    for (const Case& c : cases) {
        auto table = ThreeNames();
        EXPECT_EQ(table->Locate(c.fields, c.values, c.options), c.found) << c.fields;
        EXPECT_EQ(table->RecNo(), c.recNo) << c.fields;
    }
    auto table = ThreeNames();
    // An unknown field name is an error, not a search without a hit.
    EXPECT_THROW(table->Locate("MISSING", 1), Exception);
}

TEST(DataSetSearch, LookupReadsWithoutMoving)
{
    auto table = ThreeNames();
    EXPECT_EQ(table->Lookup("NR", 3, "NAME").toString(), "Carla");
    // One result field gives a plain value, several give a list in the order named.
    EXPECT_EQ(table->Lookup("NAME", QStringLiteral("Bernd"), "NR;NAME").toList(),
              QVariantList({2, QStringLiteral("Bernd")}));
    // A miss is reported as an invalid value, not as an exception.
    EXPECT_FALSE(table->Lookup("NR", 9, "NAME").isValid());
    EXPECT_EQ(table->RecNo(), 1);
}

TEST(DataSetSearch, SetKeyAndGotoKey)
{
    auto table = ThreeNames();
    // From here on field assignments fill the search key rather than a row. GotoKey() searches by
    // what was set, here NAME alone, and returns the data set to Browse.
    table->SetKey();
    table->FieldByName("NAME")->SetAsString("Carla");
    EXPECT_TRUE(table->GotoKey());
    EXPECT_EQ(table->State(), DataSetState::Browse);
    EXPECT_EQ(table->RecNo(), 3);
}

TEST(DataSetControls, DisabledControlsHearOnceAtTheEnd)
{
    auto table = ThreeNames();
    DataSource source(table.get());
    dstest::RecordingLink link;
    link.SetDataSource(&source);
    // Clears whatever attaching the link has logged, so that only the calls below count.
    link.log.clear();

    table->DisableControls();
    // Disabling nests: two calls need two EnableControls(), and the first of them must not wake
    // the controls yet.
    table->DisableControls();
    table->Next();
    table->Edit();
    table->FieldByName("NAME")->SetAsString("x");
    table->EnableControls();
    EXPECT_TRUE(table->ControlsDisabled());
    table->EnableControls();
    EXPECT_FALSE(table->ControlsDisabled());
    // The step, the edit and the new field value are not passed on one by one. After "enabled" the
    // link hears the resulting state once, then one "changed" for the data.
    EXPECT_EQ(link.log, QStringList({"disabled", "enabled", "editing", "changed"}));
    EXPECT_TRUE(link.Editing());

    link.log.clear();
    try {
        // Its destructor enables the controls again while the exception unwinds this block, so the
        // checks after the catch already see them resumed.
        ControlsDisabler suspended(*table);
        table->Cancel();
        table->Close();
        throw Exception("fails midway");
    } catch (const Exception&) {
    }
    EXPECT_FALSE(table->ControlsDisabled()) << "resumed on the failure path";
    // The cancel and the close were held back too: their messages come after "enabled", although
    // both calls ran before the exception.
    EXPECT_EQ(link.log, QStringList({"disabled", "enabled", "active", "browsing"}));
}

} // namespace
