// The item models: consistent for Qt's model tester through every kind of change,
// and cell edits that go through the data set's own edit and post.

#include "DataSetTestUtil.h"

#include "platform/dataset/DataSetTableModel.h"
#include "platform/dataset/MemTableTree.h"
#include "platform/dataset/TreeTableModel.h"

#include "basis/Exceptions.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTableView>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace ds;
using dstest::AddRow;
using dstest::MakeTable;

namespace {

// Collects the model tester's complaints (it reports them as warnings).
class TesterComplaints {
public:
    // The list is static and outlives each test, so it is emptied first. The handler is
    // process-wide; the previous one is kept for the destructor to put back.
    TesterComplaints()
    {
        complaints().clear();
        previous_ = qInstallMessageHandler(&TesterComplaints::handler);
    }
    ~TesterComplaints() { qInstallMessageHandler(previous_); }
    // A Qt message handler is a plain function without a context argument, so the list it fills
    // has to be reachable statically.
    static QStringList& complaints()
    {
        static QStringList list;
        return list;
    }

private:
    // Takes every message above debug and info level, whoever sent it, so a warning from a view
    // fails the test as well. Messages are collected and not passed on to the previous handler.
    static void handler(QtMsgType type, const QMessageLogContext&, const QString& message)
    {
        if (type != QtDebugMsg && type != QtInfoMsg)
            complaints() << message;
    }
    QtMessageHandler previous_ = nullptr;
};

// Rows get two values for three fields, so HIDDEN stays unset. As the invisible field comes last,
// columns 0 and 1 match fields 0 and 1.
std::unique_ptr<MemTable> People()
{
    auto table = MakeTable({{"NR", FieldType::Integer, 0, false}, {"NAME", FieldType::String, 10, false},
                            {"HIDDEN", FieldType::String, 5, false}});
    table->FieldByName("HIDDEN")->SetVisible(false);
    AddRow(*table, {1, QStringLiteral("Anna")});
    AddRow(*table, {2, QStringLiteral("Bernd")});
    table->First();
    return table;
}

TEST(DataSetTableModel, StaysConsistentThroughEveryChange)
{
    // Must exist before the tester and the view, so that their warnings are caught from the start.
    TesterComplaints complaints;
    auto table = People();
    DataSetTableModel model;
    model.SetDataSet(table.get());
    // In Warning mode a broken model rule becomes a Qt warning instead of ending the program. Most
    // steps below have no check of their own and are judged by the complaints list at the end.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    QTableView view;
    view.setModel(&model);
    view.show();

    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.columnCount(), 2) << "invisible fields have no column";
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "NAME");
    EXPECT_EQ(model.data(model.index(1, 1)).toString(), "Bernd");

    table->Append();
    EXPECT_EQ(model.rowCount(), 3) << "the new record shows while inserting";
    table->FieldByName("NAME")->SetAsString("Carla");
    EXPECT_EQ(model.data(model.index(2, 1)).toString(), "Carla");
    table->Post();
    table->First();
    // Insert at the first row puts the blank record at index 0 and pushes Anna to 1; Cancel must
    // take that row out of the model again.
    table->Insert();
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), "");
    EXPECT_EQ(model.data(model.index(1, 1)).toString(), "Anna");
    table->Cancel();
    table->Last();
    // Deletes Carla, who was appended last, and leaves Anna and Bernd for the sort.
    table->Delete();
    table->SortOn("NAME", true);
    table->FieldByName("NR")->SetVisible(false);
    EXPECT_EQ(model.columnCount(), 1);
    table->EmptyTable();
    AddRow(*table, {5, QStringLiteral("x")});
    table->Close();
    EXPECT_EQ(model.rowCount(), 0);
    // Reopened so that the model is detached from an open table, not from one that already shows
    // no rows.
    table->Open();
    model.SetDataSet(nullptr);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_TRUE(complaints.complaints().isEmpty()) << complaints.complaints().join('\n').toStdString();
}

TEST(DataSetTableModel, CellEditsGoThroughPostAndItsHandlers)
{
    auto table = People();
    DataSetTableModel model;
    model.SetDataSet(table.get());
    QSignalSpy failed(&model, &DataSetTableModel::editFailed);
    QSignalSpy current(&model, &DataSetTableModel::currentRowChanged);

    // The cursor is on the first row, but the edit targets the second. setData moves there, edits
    // and posts, so RecNo, counted from 1, is 2, CurrentRow, counted from 0, is 1, and the row
    // change is signalled once.
    EXPECT_TRUE(model.setData(model.index(1, 1), QStringLiteral("Berta")));
    EXPECT_EQ(table->State(), DataSetState::Browse) << "posted at once";
    EXPECT_EQ(table->RecNo(), 2);
    EXPECT_EQ(model.CurrentRow(), 1);
    EXPECT_EQ(current.count(), 1);
    EXPECT_EQ(table->FieldByName("NAME")->AsString(), "Berta");

    // Abort() in the handler stops the post. The model has to cancel the edit it began, return
    // false and emit editFailed with an empty text.
    const HandlerId veto = table->BeforePost.connect([](DataSet&) { Abort(); });
    EXPECT_FALSE(model.setData(model.index(0, 1), QStringLiteral("Zora")));
    EXPECT_EQ(table->State(), DataSetState::Browse);
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), "Anna") << "an aborted post leaves the row as it was";
    ASSERT_EQ(failed.count(), 1);
    EXPECT_TRUE(failed.at(0).at(0).toString().isEmpty()) << "an abort is silent";
    // Without the veto, the next failure can only come from the value: 13 characters for a field
    // of 10.
    table->BeforePost.disconnect(veto);

    EXPECT_FALSE(model.setData(model.index(0, 1), QStringLiteral("much too long")));
    EXPECT_FALSE(model.LastError().isEmpty());
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), "Anna");

    // With auto-post off, setData leaves the edit open and the model shows the pending 9. The
    // caller then has to post, as the test does.
    model.SetAutoPost(false);
    EXPECT_TRUE(model.setData(model.index(0, 0), 9));
    EXPECT_EQ(table->State(), DataSetState::Edit);
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), "9");
    table->Post();

    table->FieldByName("NAME")->SetReadOnly(true);
    EXPECT_FALSE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
    // The cell used here belongs to NR, which is writable, so the refusal comes from the model's
    // own flag.
    model.SetReadOnly(true);
    EXPECT_FALSE(model.setData(model.index(0, 0), 1));
}

// Parent 0 marks a top-level record. The tree is Einst (1) and Sel (2); below Sel are A (4) and B
// (6), and below A is A1 (5).
std::unique_ptr<MemTable> SmallTree()
{
    auto table = MakeTable({{"ID", FieldType::Integer, 0, false}, {"Parent", FieldType::SmallInt, 0, false},
                            {"Bezeichnung", FieldType::String, 20, false}, {"Wert", FieldType::Memo, 0, false}});
    AddRow(*table, {1, 0, QStringLiteral("Einst")});
    AddRow(*table, {2, 0, QStringLiteral("Sel")});
    AddRow(*table, {4, 2, QStringLiteral("A")});
    AddRow(*table, {5, 4, QStringLiteral("A1")});
    AddRow(*table, {6, 2, QStringLiteral("B")});
    table->Tree().Activate();
    table->First();
    return table;
}

TEST(TreeTableModel, MirrorsTheTreeAndStaysConsistent)
{
    TesterComplaints complaints;
    auto table = SmallTree();
    TreeTableModel model;
    model.SetTable(table.get());
    model.SetColumns({"Bezeichnung", "Wert"});
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    QTreeView view;
    view.setModel(&model);
    view.show();

    ASSERT_EQ(model.rowCount(), 2);
    // A QModelIndex is only good until the model's structure changes. sel and a are used up to the
    // cell edit and not after the next row is added.
    const QModelIndex sel = model.index(1, 0);
    EXPECT_EQ(model.data(sel).toString(), "Sel");
    ASSERT_EQ(model.rowCount(sel), 2);
    const QModelIndex a = model.index(0, 0, sel);
    EXPECT_EQ(model.data(model.index(0, 0, a)).toString(), "A1");
    EXPECT_EQ(model.parent(a), sel);
    EXPECT_EQ(model.NodeOf(a), table->Tree().FindNode(4));

    QSignalSpy expansion(&model, &TreeTableModel::expansionChanged);
    // The collapse is made on the table's tree, not in the view; the model must pass it on with
    // the node's index and false.
    table->Tree().Collapse(table->Tree().FindNode(2));
    ASSERT_EQ(expansion.count(), 1);
    EXPECT_EQ(expansion.at(0).at(0).value<QModelIndex>(), sel);
    EXPECT_FALSE(expansion.at(0).at(1).toBool());
    EXPECT_EQ(model.rowCount(sel), 2) << "collapsed children still belong to the model";

    // A1 lies below the collapsed Sel. Making it current has to open Sel and also move the table's
    // cursor to that record.
    model.SetCurrent(model.index(0, 0, a));
    EXPECT_TRUE(table->Tree().IsExpanded(table->Tree().FindNode(2))) << "making a hidden node current expands";
    EXPECT_EQ(table->FieldByName("Bezeichnung")->AsString(), "A1");

    // Row 1 under Sel is B, while the current record is A1. Looking up ID 6 shows that the text
    // went into the addressed record.
    EXPECT_TRUE(model.setData(model.index(1, 1, sel), QStringLiteral("wert b")));
    EXPECT_EQ(table->Lookup("ID", 6, "Wert").toString(), "wert b");

    AddRow(*table, {7, 4, QStringLiteral("A2")});
    // The path to A is built anew because the insertion may have outdated the earlier indexes. A
    // now holds A1 and A2.
    EXPECT_EQ(model.rowCount(model.index(0, 0, model.index(1, 0))), 2);
    // Takes B out from under Sel and makes it the first top-level row, so it escapes the deletion
    // that follows.
    table->Tree().MoveRecords({table->Tree().FindNode(6)}, 1, 1);
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), "B");
    // Removes A, A1 and A2 but keeps Sel itself. Einst, Sel and B remain, which gives the three
    // flat rows expected once the tree is deactivated.
    table->Tree().DeleteDescendants(table->Tree().FindNode(2));
    table->SetFilter("Bezeichnung = 'Einst'");
    table->SetFiltered(true);
    EXPECT_EQ(model.rowCount(), 1);
    table->SetFiltered(false);
    table->Tree().Deactivate();
    EXPECT_EQ(model.rowCount(), 3) << "without the tree view the model is flat";
    table->Close();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_TRUE(complaints.complaints().isEmpty()) << complaints.complaints().join('\n').toStdString();
}

} // namespace
