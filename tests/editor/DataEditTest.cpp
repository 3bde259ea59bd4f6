// The designer of a property grid's rows: its layout and property rows, its commands,
// opening from the top-left corner, OK handing the rows back and cancel leaving them.

#include "tests/editor/DataGridFixture.h"
#include "tests/support/ScriptedMsgBox.h"

#include "editor/sDataEdit.h"
#include "forms/sInplaceEdit.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/MemTableTree.h"

#include "basis/Codec.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using ds::Bookmark;

namespace {

// Row 2 is a child of row 1, and row 3 is a second top-level row, so the tree order is 1, 2, 3.
// The tests count on the largest ID being 3, which makes 4 the next one given out. They also count
// on row 1 being the one with a subtree.
std::vector<NodeRow> DesignedRows()
{
    return {Row(1, 0, QStringLiteral("Kopf"), {}, QStringLiteral("KOPF")),
            Row(2, 1, QStringLiteral("Name"), QStringLiteral("Meier"), QStringLiteral("NAME")),
            Row(3, 0, QStringLiteral("Fuss"), {}, QStringLiteral("FUSS"))};
}

// Reads the order of the tree and not the order of the IDs, so the result shows where a new row
// was placed: row 4 put behind row 2 gives 1, 2, 4, 3.
QList<int> IdsInTreeOrder(const TsDatagrid& grid)
{
    QList<int> ids;
    for (const Bookmark node : grid.NodeTable().Tree().TreeOrder())
        ids << grid.NodeText(node, NodeFields::ID).toInt();
    return ids;
}

// Finds the row by its ID, not by its position or by the current row. The same helper therefore
// serves the designed rows and the property rows, whose IDs are counted separately.
QString Field(const TsDatagrid& grid, int id, const QString& field)
{
    return grid.NodeText(grid.NodeTable().Tree().FindNode(id), field);
}

class DataEditTest : public ::testing::Test {
protected:
    DataEditTest()
    {
        // The rows must be in the source before TakeGrid, because the designer starts from what
        // the grid holds at that moment.
        source.SetFielddefsText(NodeImage(DesignedRows()));
        designer.TakeGrid(source);
    }

    // Members are destroyed in reverse order, so the designer goes before the grid it was given.
    // Keep the source declared first.
    TsDatagrid source;
    TDataEdit designer;
};

TEST_F(DataEditTest, HasItsPartsAndTheRowsOfTheGridItDesigns)
{
    EXPECT_EQ(designer.windowTitle(), QStringLiteral("DataEdit"));
    EXPECT_EQ(designer.size(), QSize(763, 627));
    // The buttons are looked up by object name, so renaming one breaks this test. The streamed
    // name tells which button is missing, since the loop goes on after a failure.
    for (const char* name : {"BT_Eintrag", "BT_Untereintrag", "BT_Open", "BT_Save", "BT_Expand", "BT_Fond", "BT_OK",
                             "BT_Abbruch"})
        EXPECT_NE(designer.findChild<QPushButton*>(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_EQ(designer.Rows()->objectName(), QStringLiteral("PN_Orginal"));
    // The grid inside the designer has its own designer flag off, so a click on its corner does
    // not open a further designer.
    EXPECT_FALSE(designer.Rows()->Designer());
    EXPECT_EQ(IdsInTreeOrder(*designer.Rows()), (QList<int>{1, 2, 3}));
    auto* table = designer.findChild<QTableView*>(QStringLiteral("GR_Tabelle"));
    // A null table has to end the test here, because the next checks dereference it.
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->model()->rowCount(), 3);
    EXPECT_EQ(table->model()->columnCount(), 14);

    // The property rows, bound to the current row of the designed rows.
    const TsDatagrid& props = *designer.Properties();
    EXPECT_EQ(props.objectName(), QStringLiteral("PN_Eintragung"));
    // The node table of the rows above is the data set of the property grid below. That binding
    // makes a property row show a column of the current row and carries an edit back into it.
    EXPECT_EQ(props.BoundDataSet(), &designer.Rows()->NodeTable());
    // The property rows have fixed IDs from 1 to 10, whichever row is current. ID 1 holds the
    // Bezeichnung and ID 2 the Feldname, so with row 1 current they show Kopf and KOPF.
    EXPECT_EQ(IdsInTreeOrder(props), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(Field(props, 1, NodeFields::Wert), QStringLiteral("Kopf"));
    EXPECT_EQ(Field(props, 2, NodeFields::Wert), QStringLiteral("KOPF"));
    EXPECT_EQ(Field(props, 5, NodeFields::Bezeichnung), QStringLiteral("Button"));
    EXPECT_EQ(props.NodeStyle(props.NodeTable().Tree().FindNode(5)), int(TsDatagrid::bsListOnly));
    EXPECT_EQ(props.NodePickList(props.NodeTable().Tree().FindNode(5)).size(), 6);
    // The index counts from zero, so this is the fourth entry of the pick list.
    EXPECT_EQ(props.NodePickList(props.NodeTable().Tree().FindNode(3)).at(3), QStringLiteral("#,#.00"));
    EXPECT_EQ(props.NodeStyle(props.NodeTable().Tree().FindNode(6)), int(TsDatagrid::bsJaNein));
}

TEST_F(DataEditTest, APropertyEditedBelowChangesTheCurrentRowAbove)
{
    // Moving the current row above is enough to refill the properties below: property 1 changes
    // from Kopf to Name.
    designer.Rows()->GotoNode(designer.Rows()->NodeTable().Tree().FindNode(2));
    TsDatagrid& props = *designer.Properties();
    EXPECT_EQ(Field(props, 1, NodeFields::Wert), QStringLiteral("Name"));
    // The editor belongs to the current row of the property grid, so the row is chosen before the
    // editor is opened. Both steps are asserted because the following lines use the editor.
    ASSERT_TRUE(props.GotoNode(props.NodeTable().Tree().FindNode(1)));
    ASSERT_TRUE(props.ShowValueEditor());
    props.CellEditor()->selectAll();
    QTest::keyClicks(props.CellEditor(), QStringLiteral("Vorname"));
    QTest::keyClick(props.CellEditor(), Qt::Key_Return);
    QApplication::processEvents();
    // Confirm brings pending input into the current row and posts it, so the table is back in
    // Browse state afterwards. The memo text further down takes the same way: it is set without
    // any key press and reaches Liste through Confirm.
    designer.Confirm();
    EXPECT_EQ(Field(*designer.Rows(), 2, NodeFields::Bezeichnung), QStringLiteral("Vorname"));
    EXPECT_EQ(designer.Rows()->NodeTable().State(), ds::DataSetState::Browse);
    // The memo pages show the current row's list texts.
    auto* liste = designer.findChild<QPlainTextEdit*>(QStringLiteral("ME_Liste"));
    liste->setPlainText(QStringLiteral("eins\nzwei"));
    designer.Confirm();
    EXPECT_EQ(Field(*designer.Rows(), 2, NodeFields::Liste), QStringLiteral("eins\nzwei"));
}

TEST_F(DataEditTest, NewEntryAndSubEntryArePlacedNumberedAndGetTheDefaults)
{
    TsDatagrid& rows = *designer.Rows();
    rows.GotoNode(rows.NodeTable().Tree().FindNode(2));
    designer.NewEntry();
    // A sibling of the current row, after it, numbered after the largest ID.
    EXPECT_EQ(Field(rows, 4, NodeFields::Parent), QStringLiteral("1"));
    // Number and place are independent: the new row gets 3 + 1 = 4 but stands directly behind row
    // 2, under the same parent and before row 3.
    EXPECT_EQ(IdsInTreeOrder(rows), (QList<int>{1, 2, 4, 3}));
    EXPECT_EQ(Field(rows, 4, NodeFields::Button), QStringLiteral("0"));
    EXPECT_EQ(Field(rows, 4, NodeFields::Visible), QStringLiteral("J"));
    EXPECT_EQ(Field(rows, 4, NodeFields::ReadOnly), QStringLiteral("N"));
    EXPECT_EQ(rows.CurrentNode(), rows.NodeTable().Tree().FindNode(4));

    // Row 3 has no children yet, so its expanded state after NewSubEntry comes from the command.
    // Row 1 is collapsed here to give ExpandRows something to open later.
    rows.GotoNode(rows.NodeTable().Tree().FindNode(3));
    rows.CollapseNode(rows.NodeTable().Tree().FindNode(1));
    designer.NewSubEntry();
    EXPECT_EQ(Field(rows, 5, NodeFields::Parent), QStringLiteral("3"));
    EXPECT_EQ(rows.CurrentNode(), rows.NodeTable().Tree().FindNode(5));
    EXPECT_TRUE(rows.NodeTable().Tree().IsExpanded(rows.NodeTable().Tree().FindNode(3)));
    // Rows 2 and 4 are still listed although row 1 is collapsed, as the tree order includes the
    // rows of closed branches.
    EXPECT_EQ(IdsInTreeOrder(rows), (QList<int>{1, 2, 4, 3, 5}));

    designer.ExpandRows();
    EXPECT_TRUE(rows.NodeTable().Tree().IsExpanded(rows.NodeTable().Tree().FindNode(1)));

    // In an empty designer a new entry is the first top-level row; no sub-entry without rows.
    TDataEdit empty;
    // Without a current row there is no parent to hang a sub-entry on, so nothing is stored. The
    // NewEntry that follows starts the numbering at 1.
    empty.NewSubEntry();
    EXPECT_EQ(empty.Rows()->NodeTable().StoredRowCount(), 0);
    empty.NewEntry();
    EXPECT_EQ(IdsInTreeOrder(*empty.Rows()), (QList<int>{1}));
}

TEST_F(DataEditTest, CtrlDeleteRemovesARowWithItsSubtreeAfterAsking)
{
    TsDatagrid& rows = *designer.Rows();
    rows.GotoNode(rows.NodeTable().Tree().FindNode(1));
    ScriptedMsgBox boxes;
    // The answer has to be scripted before the key press, because the question comes up while the
    // key is being handled.
    boxes.answer(mrNo);
    QTest::keyClick(&rows, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(IdsInTreeOrder(rows), (QList<int>{1, 2, 3}));
    boxes.answer(mrYes);
    QTest::keyClick(&rows, Qt::Key_Delete, Qt::ControlModifier);
    // Row 2 goes along with its parent, which leaves row 3 alone.
    EXPECT_EQ(IdsInTreeOrder(rows), (QList<int>{3}));
    // One question for each of the two key presses, so a subtree of several rows is still asked
    // about once.
    EXPECT_EQ(boxes.count(), 2);
    EXPECT_EQ(boxes.last().id, QStringLiteral("SNAVBAR_936"));
    // The grid of a selection edits its rows only.
    TsDatagrid plain;
    plain.SetFielddefsText(NodeImage(DesignedRows()));
    QTest::keyClick(&plain, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(plain.NodeTable().StoredRowCount(), 3);
}

TEST_F(DataEditTest, SavedRowsOpenAgainAndAnUnreadableFileSaysSo)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/zeilen.txt");
    // ChooseSaveFile and ChooseOpenFile are replaceable callbacks. Returning a path from them
    // keeps file dialogs, which would wait for a user, out of the test.
    designer.ChooseSaveFile = [&] { return path; };
    designer.SaveRows();
    ASSERT_TRUE(QFile::exists(path));

    TDataEdit other;
    other.ChooseOpenFile = [&] { return path; };
    other.OpenRows();
    EXPECT_EQ(IdsInTreeOrder(*other.Rows()), (QList<int>{1, 2, 3}));
    EXPECT_EQ(Field(*other.Rows(), 2, NodeFields::Wert), QStringLiteral("Meier"));

    ScriptedMsgBox boxes;
    // A missing file gives false and one message, and the rows opened before stay in place.
    EXPECT_FALSE(other.OpenFile(dir.path() + QStringLiteral("/fehlt.txt")));
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().id, QStringLiteral("SDATAGRID_499"));
    EXPECT_EQ(IdsInTreeOrder(*other.Rows()), (QList<int>{1, 2, 3}));
}

TEST_F(DataEditTest, TheFontCommandSetsTheRowsFont)
{
    QFont chosen(QStringLiteral("Courier"));
    chosen.setPixelSize(17);
    // The callback hands the font back through its reference parameter, and its true result stands
    // for an accepted choice.
    designer.ChooseFont = [&](QFont& font) {
        font = chosen;
        return true;
    };
    designer.ChooseRowsFont();
    EXPECT_EQ(designer.Rows()->font().pixelSize(), 17);
}

TEST(DataGridDesignerTest, FeldnameOffersTheFieldsOfTheBoundDataSet)
{
    ds::MemTable data;
    data.FieldDefs().Add(QStringLiteral("KUNDENNR"), ds::FieldType::Integer);
    data.FieldDefs().Add(QStringLiteral("NAME"), ds::FieldType::String, 20);
    data.CreateTable();
    data.Open();
    ds::DataSource source(&data);
    TsDatagrid grid;
    // The data source is set before TakeGrid, so the designer finds the fields of the bound data
    // set. In the resulting list each name is followed by a line break, the last one too.
    grid.SetDataSource(&source);
    TDataEdit designer;
    designer.TakeGrid(grid);
    const TsDatagrid& props = *designer.Properties();
    EXPECT_EQ(Field(props, 2, NodeFields::Liste), QStringLiteral("KUNDENNR\nNAME\n"));
}

// Clicks the top-left corner and answers the designer with `finish` once it shows.
void ClickCornerAndFinish(TsDatagrid& grid, const std::function<void(TDataEdit&)>& finish)
{
    bool seen = false;
    QTimer poll;
    int tries = 0;
    // The poll starts before the click because a modal designer can hold the click up until it is
    // closed, while timers go on firing. The lambda captures locals by reference, so the timer
    // must not outlive this function.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* designer = qobject_cast<TDataEdit*>(QApplication::activeModalWidget());
        if (!designer) {
            // Gives up at the 201st tick without a designer, about one second at 5 ms each, so a
            // designer that stays away fails the test instead of hanging it.
            if (++tries > 200)
                poll.stop();
            return;
        }
        // Stopped before finish runs, as finish may process events and a further tick would then
        // call it a second time.
        poll.stop();
        seen = true;
        finish(*designer);
    });
    poll.start(5);
    QTest::mouseClick(grid.header()->viewport(), Qt::LeftButton, {}, QPoint(3, grid.header()->height() / 2));
    // Covers a designer that opens after the click has returned. The loop ends as soon as the poll
    // has stopped, or after 200 waits.
    for (int i = 0; i < 200 && poll.isActive(); ++i)
        QTest::qWait(5);
    EXPECT_TRUE(seen);
}

TEST(DataGridDesignerTest, TheCornerOpensTheDesignerAndCancelLeavesTheRows)
{
    QWidget form;
    // The form owns the grid as its parent, so it is not deleted here.
    auto* grid = new TsDatagrid(&form);
    grid->resize(400, 300);
    grid->SetFielddefsText(NodeImage(DesignedRows()));
    form.show();
    const QString before = grid->TextExport();

    // The new entry changes the designer's rows before the cancel, so an unchanged export proves
    // that the designer works on rows of its own.
    ClickCornerAndFinish(*grid, [](TDataEdit& designer) {
        designer.Rows()->GotoNode(designer.Rows()->NodeTable().Tree().FindNode(3));
        designer.NewEntry();
        designer.findChild<QPushButton*>(QStringLiteral("BT_Abbruch"))->click();
    });
    EXPECT_EQ(grid->TextExport(), before);

    // The same steps with OK instead of cancel: the entry added behind row 3 gets ID 4 and now
    // arrives in the grid.
    ClickCornerAndFinish(*grid, [](TDataEdit& designer) {
        designer.Rows()->GotoNode(designer.Rows()->NodeTable().Tree().FindNode(3));
        designer.NewEntry();
        designer.findChild<QPushButton*>(QStringLiteral("BT_OK"))->click();
    });
    EXPECT_EQ(IdsInTreeOrder(*grid), (QList<int>{1, 2, 3, 4}));
    EXPECT_TRUE(grid->FielddefsText().contains(QStringLiteral("Fuss")));

    // Without the designer flag the corner does nothing.
    grid->SetDesigner(false);
    QTest::mouseClick(grid->header()->viewport(), Qt::LeftButton, {}, QPoint(3, grid->header()->height() / 2));
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace
