// The property grid unbound: loading a text image, the numbering of new rows, the
// editors of each style and what they refuse, read-only and mandatory rows, the
// filter, expansion, the keys, the ellipsis click and the definition files.

#include "tests/editor/DataGridFixture.h"
#include "tests/support/ScriptedMsgBox.h"

#include "basis/widgets/QtColor.h"
#include "selection/SelectionModel.h"

#include "forms/sInplaceEdit.h"
#include "platform/dataset/MemTableTree.h"
#include "platform/stream/ComponentStream.h"

#include "basis/widgets/QtColor.h"
#include "basis/Codec.h"
#include "basis/widgets/QtColor.h"

#include <QApplication>

#include <algorithm>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QListWidget>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using ds::Bookmark;

namespace {

// The shared base of most tests here: a shown dialog holding one grid, filled with the thirteen
// rows of StyleTreeRows. Group 1 holds 11 and 12, group 2 holds 21 and 23 to 27, group 3 holds 31,
// and 22 lies below 21. Expected row numbers and counts in the tests follow from this tree, so a
// row added to it shifts them.
class DataGridTest : public ::testing::Test {
protected:
    DataGridTest()
    {
        dialog.resize(520, 420);
        auto* layout = new QVBoxLayout(&dialog);
        grid = new TsDatagrid(&dialog);
        grid->setObjectName(QStringLiteral("GR_1"));
        layout->addWidget(grid);
        // The rows are in place before the dialog is shown. Showing, focusing and then running the
        // event loop settles layout and focus, which the tests rely on when they ask for
        // visualRect or send keys.
        grid->SetFielddefsText(NodeImage(StyleTreeRows()));
        dialog.show();
        grid->setFocus();
        QApplication::processEvents();
    }

    // Bookmarks are looked up afresh from the ID on each call, because loading a new image
    // replaces the rows and a kept bookmark could then point at nothing.
    Bookmark Node(int id) const { return grid->NodeTable().Tree().FindNode(id); }

    // Makes the row current and opens its value editor.
    TsInplaceEdit* OpenEditor(int id)
    {
        // EXPECT and not ASSERT, since the fatal macros work only in functions returning void.
        // After a failure the function still returns whatever editor the grid has, so callers that
        // depend on it check for null themselves.
        EXPECT_TRUE(grid->GotoNode(Node(id))) << id;
        EXPECT_TRUE(grid->ShowValueEditor()) << id;
        return grid->CellEditor();
    }

    // Return commits after the editor has handled the key.
    static void Confirm(QWidget* editor)
    {
        // The event loop has to run after the key, because the commit comes later than the key
        // handling. A value read straight after keyClick could still be the old one.
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
    }

    // Reads the stored field and not the editor, so text that was typed but not yet committed does
    // not show up here.
    QString Wert(int id) const { return grid->NodeText(Node(id), NodeFields::Wert); }

    // Names the two settings that tests in this file change through BasisDefs. It is declared
    // before the dialog, so by the order of destruction it outlives the dialog and the grid.
    SettingsGuard settings{{QStringLiteral("StdHighColor"), QStringLiteral("ExePath")}};
    QDialog dialog;
    // Not owned here: the dialog is the parent and deletes the grid.
    TsDatagrid* grid = nullptr;
};

TEST_F(DataGridTest, ShowsTheTreeInTwoColumnsWithTheIdsOfTheImage)
{
    ASSERT_EQ(grid->model()->columnCount(), 2);
    EXPECT_EQ(grid->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Bezeichnung"));
    EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Wert"));
    EXPECT_EQ(grid->model()->rowCount(), 3);
    // Row 1 below the invisible root is the second group, node 2.
    const QModelIndex selektion = grid->model()->index(1, 0);
    EXPECT_EQ(selektion.data().toString(), QStringLiteral("Selektion"));
    // Counts direct children: 21 and 23 to 27 make six. Node 22 sits below 21 and is not among
    // them.
    EXPECT_EQ(grid->model()->rowCount(selektion), 6);
    EXPECT_TRUE(grid->isExpanded(selektion));
    // Rows of an image keep their IDs, also where the numbers leave gaps.
    EXPECT_EQ(grid->NodeText(Node(27), NodeFields::Bezeichnung), QStringLiteral("ODER VERSTECKT ="));
    EXPECT_FALSE(grid->Loading());
    // The first row is current, in the value column.
    EXPECT_EQ(grid->CurrentNode(), Node(1));
    EXPECT_EQ(grid->currentIndex().column(), int(TsDatagrid::ValueColumn));
}

TEST_F(DataGridTest, ANewRowTakesTheLargestIdPlusOneWhateverItWasGiven)
{
    // The reference stays usable over the whole test: loading the empty image further down changes
    // the contents of this table and not the table object.
    ds::MemTable& nodes = grid->NodeTable();
    // The largest ID of the image is 31.
    for (const int given : {0, 5, 31, 1000}) {
        // Post replaces whatever ID was set. The four rows given 0, 5, 31 and 1000 become 32, 33,
        // 34 and 35; had the 1000 been kept, the last ID in the list below would show it.
        nodes.Append();
        nodes.FieldByName(NodeFields::ID)->SetAsInteger(given);
        nodes.FieldByName(NodeFields::Parent)->SetAsInteger(2);
        nodes.FieldByName(NodeFields::Bezeichnung)->SetAsString(QStringLiteral("neu"));
        nodes.Post();
    }
    QList<int> ids;
    for (const Bookmark node : grid->NodeTable().Tree().ChildrenOf(Node(2)))
        ids << grid->NodeText(node, NodeFields::ID).toInt();
    EXPECT_EQ(ids, (QList<int>{21, 23, 24, 25, 26, 27, 32, 33, 34, 35}));
    // Six children from the image plus the four appended ones. The model has followed the posts
    // without a reload.
    EXPECT_EQ(grid->model()->rowCount(grid->IndexOfNode(Node(2), 0)), 10);

    // In an empty table the first new row gets 1.
    grid->SetFielddefsText(QString());
    nodes.Append();
    // With no row left the largest ID counts as 0, so the 12 set here turns into 1. The numbering
    // starts over and does not continue from the 35 reached before.
    nodes.FieldByName(NodeFields::ID)->SetAsInteger(12);
    nodes.Post();
    EXPECT_EQ(nodes.FieldByName(NodeFields::ID)->AsInteger(), 1);
}

TEST_F(DataGridTest, GroupRowsAreBoldAndValueCellsColouredByTheirRow)
{
    // Asks the model for the font role, so this checks what the grid hands to the view without
    // painting anything.
    const auto font = [&](int id) { return grid->IndexOfNode(Node(id), 0).data(Qt::FontRole).value<QFont>(); };
    EXPECT_TRUE(font(1).bold());
    EXPECT_TRUE(font(21).bold()); // a condition with sub-conditions
    EXPECT_FALSE(font(22).bold());
    EXPECT_FALSE(font(31).bold());

    // The button colour of the palette serves as the face of label cells and of read-only values,
    // so the expectation follows the style in use and is no fixed colour.
    const QColor face = grid->palette().color(QPalette::Button);
    const auto background = [&](int id, int col) {
        return grid->IndexOfNode(Node(id), col).data(Qt::BackgroundRole).value<QColor>();
    };
    EXPECT_EQ(background(11, 0), face);
    EXPECT_EQ(background(11, 1), ToQColor(14680031));
    EXPECT_EQ(background(24, 1), face); // read-only
    EXPECT_EQ(background(26, 1), ToQColor(14613246)); // mandatory

    // An empty group stays bold; a plain top-level row is not.
    grid->NodeTable().Tree().DeleteDescendants(Node(3));
    EXPECT_TRUE(font(3).bold());
    // Now node 1 is a single top-level row without children, which shows that standing at the top
    // level is not what makes a row bold.
    grid->SetFielddefsText(NodeImage({Row(1, 0, QStringLiteral("Bezeichnung"))}));
    EXPECT_FALSE(font(1).bold());
}

TEST_F(DataGridTest, TheFocusedValueCellTakesTheHighlightColourExceptOnAMandatoryRow)
{
    // Set after the grid was built and shown, so the grid must not have fixed its highlight colour
    // at construction.
    BasisDefs->SetValue(QStringLiteral("StdHighColor"), QStringLiteral("clRed"));
    const auto pixelOf = [&](int id) {
        grid->GotoNode(Node(id));
        grid->setFocus();
        QApplication::processEvents();
        // Fetched after the move and the event loop, because moving to a row may scroll the view
        // and shift the rectangle.
        const QRect cell = grid->visualRect(grid->IndexOfNode(Node(id), 1));
        const QImage image = grid->viewport()->grab().toImage();
        // The sample lies four pixels inside the right edge at mid-height. It hits the background
        // as long as the value is too short to reach that far.
        return image.pixelColor(cell.right() - 4, cell.center().y());
    };
    EXPECT_EQ(pixelOf(11), QColor(Qt::red));
    // Row 26 is mandatory and keeps its own colour although it has the focus and the highlight is
    // set to red.
    EXPECT_EQ(pixelOf(26), ToQColor(14613246));
}

TEST_F(DataGridTest, TheCellParameterEventGetsEachCellsNodeAndDecidesItsLooks)
{
    BasisDefs->SetValue(QStringLiteral("StdHighColor"), QStringLiteral("clRed"));
    // One call of the event as it arrived: which cell was asked for, with which state bits, and
    // whether the font was already bold before the handler touched it.
    struct Asked {
        int id;
        int col;
        int state;
        bool boldBefore;
    };
    std::vector<Asked> asked;
    // Bold only for row 11's label; row 22's value cell blue.
    grid->OnGetCellParams = [&](TsDatagrid*, TsGridColumn* column, QFont& font, QColor& background, int state,
                                TsCellParams& params) {
        // The handler learns the row from params.record, not from the current row, because cells
        // are asked for in any order while the cursor stays where it is.
        const int id = grid->NodeText(params.record, NodeFields::ID).toInt();
        asked.push_back({id, params.col, state, font.bold()});
        EXPECT_EQ(column, grid->Column(params.col));
        // Assigned both ways, so it also takes the bold away. The label of group 1 is bold by the
        // grid's own rule and comes back plain, while 11 is plain and comes back bold.
        font.setBold(id == 11 && params.col == TsDatagrid::LabelColumn);
        if (id == 22 && params.col == TsDatagrid::ValueColumn)
            background = QColor(Qt::blue);
    };
    const auto cell = [&](int id, int col) { return grid->IndexOfNode(Node(id), col); };
    EXPECT_TRUE(cell(11, 0).data(Qt::FontRole).value<QFont>().bold());
    EXPECT_FALSE(cell(1, 0).data(Qt::FontRole).value<QFont>().bold());
    ASSERT_FALSE(asked.empty());
    // The last call recorded is the one for the label of row 1 in the line before the ASSERT.
    // Another query put in between would change what back() refers to.
    EXPECT_TRUE(asked.back().boldBefore) << "the event sees the grid's own looks first";
    EXPECT_EQ(cell(22, 1).data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::blue));
    // The handler left this background alone, so the colour the grid passed in comes out
    // unchanged.
    EXPECT_EQ(cell(11, 1).data(Qt::BackgroundRole).value<QColor>(), ToQColor(14680031));

    // Painted: the event's colour, and the highlight of the focused cell above it.
    const auto pixelOf = [&](int id) {
        const QRect rect = grid->visualRect(cell(id, 1));
        return grid->viewport()->grab().toImage().pixelColor(rect.right() - 4, rect.center().y());
    };
    // Row 11 gets the focus while 22 stays without it, so one painted picture shows both cases:
    // the event's blue on 22, and the red highlight on 11.
    grid->GotoNode(Node(11));
    grid->setFocus();
    QApplication::processEvents();
    // Drops the calls made so far, so that what is found below comes from painting and not from
    // the direct data() queries above.
    asked.clear();
    EXPECT_EQ(pixelOf(22), QColor(Qt::blue));
    EXPECT_EQ(pixelOf(11), QColor(Qt::red));
    // Searched for and not taken from a fixed position, since painting asks for many cells. The
    // state is a set of bits and is tested with a mask, because others may be set beside
    // gdFocused.
    const bool focusedAsked = std::any_of(asked.begin(), asked.end(), [](const Asked& a) {
        return a.id == 11 && a.col == TsDatagrid::ValueColumn && (a.state & TsDatagrid::gdFocused);
    });
    EXPECT_TRUE(focusedAsked) << "the focused cell is asked with its state";
}

// What the editor of one row must look like once it is open. The list is compared in full, order
// included.
struct StyleCase {
    int id;
    int editStyle;
    QStringList pickList;
    bool buttonShown;
};

TEST_F(DataGridTest, EachStyleGetsItsEditorAndList)
{
    // Rows 12, 31 and 21 all open as pick lists with entries of their own. Row 23 shows that an
    // ellipsis row hands its list on as well, though it holds name=value parameters and not
    // choices; row 22 has the button but an empty list.
    const std::vector<StyleCase> cases = {
        {11, esSimple, {}, false},
        {12, esPickList, {QStringLiteral("JA"), QStringLiteral("NEIN")}, true},
        {31, esPickList, {QStringLiteral("steigend"), QStringLiteral("fallend")}, true},
        {21, esPickList, {QStringLiteral("Berlin"), QStringLiteral("Bonn")}, true},
        {22, esDropDown, {}, true},
        {23, esEllipsis, {QStringLiteral("Dialog=KUNDEN"), QStringLiteral("Return=KUNDENNR")}, true},
    };
    for (const StyleCase& c : cases) {
        TsInplaceEdit* editor = OpenEditor(c.id);
        ASSERT_NE(editor, nullptr) << c.id;
        EXPECT_EQ(editor->EditStyle(), c.editStyle) << c.id;
        EXPECT_EQ(editor->PickList(), c.pickList) << c.id;
        // isVisibleTo asks whether the button would show if the editor did, so the answer does not
        // hang on the parents being visible at that moment.
        EXPECT_EQ(editor->EditButton()->isVisibleTo(editor), c.buttonShown) << c.id;
        EXPECT_FALSE(editor->isReadOnly()) << c.id;
        EXPECT_EQ(editor->text(), Wert(c.id)) << c.id;
        // Closes the editor, so that the next round opens one for its own row.
        QTest::keyClick(editor, Qt::Key_Escape);
    }
}

TEST_F(DataGridTest, AValueTypedAndConfirmedIsStoredThroughTheFieldUpdateEvent)
{
    QString seen;
    // The value arrives by reference, and what the handler leaves in it is stored. Typed "Schulz"
    // is seen as it was typed and ends up in the table as "SCHULZ".
    grid->OnsFieldUpdate = [&](QObject* sender, ds::DataSet* dataSet, QString& value) {
        EXPECT_EQ(qobject_cast<TsInplaceEdit*>(sender), grid->CellEditor());
        EXPECT_EQ(dataSet, &grid->NodeTable());
        seen = value;
        value = value.toUpper();
    };
    TsInplaceEdit* editor = OpenEditor(11);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Schulz"));
    Confirm(editor);
    EXPECT_EQ(seen, QStringLiteral("Schulz"));
    EXPECT_EQ(Wert(11), QStringLiteral("SCHULZ"));
    // Browse means the edit was posted. The record is not left open for the next caller.
    EXPECT_EQ(grid->NodeTable().State(), ds::DataSetState::Browse);
    // The text image is not touched by editing.
    EXPECT_TRUE(grid->FielddefsText().contains(QStringLiteral("Meier")));
    // TextExport is built from the current rows, while FielddefsText still returns the text that
    // was last loaded. After an edit the two differ.
    EXPECT_TRUE(grid->TextExport().contains(QStringLiteral("SCHULZ")));
}

TEST_F(DataGridTest, PickListOnlyAcceptsTheCharactersOfItsEntriesAtTheCaret)
{
    TsInplaceEdit* editor = OpenEditor(31);
    // Emptied first, because the check depends on the caret: at position 0 the entries steigend
    // and fallend allow an s or an f, so the x is dropped.
    editor->clear();
    QTest::keyClick(editor, 'x');
    EXPECT_EQ(editor->text(), QString());
    QTest::keyClick(editor, 's');
    EXPECT_EQ(editor->text(), QStringLiteral("s"));
    // Any entry counts at the caret: "t" of steigend, "a" of fallend; "e" of neither.
    QTest::keyClick(editor, 'e');
    EXPECT_EQ(editor->text(), QStringLiteral("s"));
    QTest::keyClick(editor, 'a');
    // No entry starts with "sa". Each position is checked by itself against all entries, so a
    // mixture of two entries gets through while typing.
    EXPECT_EQ(editor->text(), QStringLiteral("sa"));

    // Free typing on a list with free text.
    editor = OpenEditor(21);
    // Row 21 is a pick list too, yet it takes characters that neither Berlin nor Bonn has at these
    // places.
    editor->clear();
    QTest::keyClicks(editor, QStringLiteral("xyz"));
    EXPECT_EQ(editor->text(), QStringLiteral("xyz"));
}

TEST_F(DataGridTest, TheEllipsisStyleRefusesPlusAndMinus)
{
    TsInplaceEdit* editor = OpenEditor(23);
    editor->clear();
    // The two signs are swallowed one by one and the digits around them go in, so "+1-2" leaves
    // "12".
    QTest::keyClicks(editor, QStringLiteral("+1-2"));
    EXPECT_EQ(editor->text(), QStringLiteral("12"));
    QTest::keyClick(editor, Qt::Key_Escape);
    // On the grid itself the keys neither open the editor nor collapse anything.
    QTest::keyClick(grid, Qt::Key_Plus);
    // A QTreeView by itself expands and collapses on plus and minus, so the grid has to catch
    // these keys before the base class sees them.
    QTest::keyClick(grid, Qt::Key_Minus);
    EXPECT_FALSE(grid->EditorShowing());
    // The "12" typed above was thrown away by Escape, and the 17 of the image is still there.
    EXPECT_EQ(Wert(23), QStringLiteral("17"));
}

TEST_F(DataGridTest, AReadOnlyRowShowsItsValueButCannotBeModified)
{
    TsInplaceEdit* editor = OpenEditor(24);
    ASSERT_NE(editor, nullptr);
    // A read-only row does open an editor, so its value can be looked at and selected. It is the
    // editor that refuses the typing.
    EXPECT_TRUE(editor->isReadOnly());
    QTest::keyClicks(editor, QStringLiteral("neu"));
    Confirm(editor);
    EXPECT_EQ(Wert(24), QStringLiteral("fest"));

    // The label cell cannot be selected: a click there lands in the value column.
    QTest::keyClick(grid, Qt::Key_Escape);
    const QModelIndex label = grid->IndexOfNode(Node(24), 0);
    // The click goes to the centre of the label cell, column 0, and the cursor is expected in
    // column 1 of the same row.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(label).center());
    QApplication::processEvents();
    EXPECT_EQ(grid->currentIndex(), grid->IndexOfNode(Node(24), 1));
}

TEST_F(DataGridTest, TheEditVetoesOfTheEventsHold)
{
    // Captured by reference, so the same handler first refuses and later allows without being set
    // again.
    bool allowShow = false;
    grid->OnsEditShow = [&](TsDatagrid*, int col, TsGridColumn* column, bool& enabled) {
        EXPECT_EQ(col, 1);
        EXPECT_EQ(column, grid->Column(1));
        enabled = allowShow;
    };
    grid->GotoNode(Node(11));
    // OnsEditShow stops the editor from opening at all, and ShowValueEditor reports that by
    // returning false. OnsEditModify below is the weaker veto: the editor opens but is read-only.
    EXPECT_FALSE(grid->ShowValueEditor());
    allowShow = true;
    grid->OnsEditModify = [](TsDatagrid*, int, TsGridColumn*, bool& enabled) { enabled = false; };
    TsInplaceEdit* editor = OpenEditor(11);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isReadOnly());
    // Closed here so that the OpenEditor below starts afresh and the style event has its say.
    QTest::keyClick(editor, Qt::Key_Escape);

    // The style event turns a plain row into a pick list.
    grid->OnsEditModify = nullptr;
    // Both answers are strings. A button of "2" makes the row a pick list, and the list is split
    // at its line breaks, so "eins\r\nzwei" yields two entries. Row 11 has no list of its own.
    grid->OnsEditButtonstyle = [](TsGridColumn*, QString& button, QString& liste) {
        button = QStringLiteral("2");
        liste = QStringLiteral("eins\r\nzwei");
    };
    editor = OpenEditor(11);
    EXPECT_EQ(editor->EditStyle(), int(esPickList));
    EXPECT_EQ(editor->PickList(), (QStringList{QStringLiteral("eins"), QStringLiteral("zwei")}));
}

TEST_F(DataGridTest, TheSelectCellEventMayRefuseACellBeforeTheCursorMoves)
{
    QList<std::pair<int, int>> asked;
    // The row passed in counts the shown rows from 0: nodes 1, 11 and 12 are rows 0, 1 and 2.
    // ShownRowOf and MoveTargetAt count from 1, so the numbers must not be mixed.
    grid->OnsSelectCell = [&](TsDatagrid*, int col, int row, bool& canSelect) {
        asked << std::pair{col, row};
        canSelect = row != 2; // the row of node 12
    };
    grid->GotoNode(Node(11));
    const QModelIndex refused = grid->IndexOfNode(Node(12), 1);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(refused).center());
    // The cursor never left node 11, because the refusal came before the move and there is nothing
    // to undo.
    EXPECT_EQ(grid->CurrentNode(), Node(11));
    EXPECT_EQ(asked.last(), (std::pair{1, 2}));
    const QModelIndex label = grid->IndexOfNode(Node(21), 0);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(label).center());
    // The event is asked about the cell that was clicked, column 0, even though the cursor then
    // lands in column 1. Node 21 is row 4: before it come 1, 11, 12 and 2.
    EXPECT_EQ(asked.last(), (std::pair{0, 4}));
    EXPECT_EQ(grid->currentIndex(), grid->IndexOfNode(Node(21), 1));
}

TEST_F(DataGridTest, EnterMovesToTheNextRowAlsoAfterStoringAValue)
{
    grid->GotoNode(Node(11));
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(grid->CurrentNode(), Node(12));
    TsInplaceEdit* editor = OpenEditor(25);
    // Row 25 has an input mask, so typing starts at the caret and fills the digit places. The
    // points belong to the mask and are skipped: "02022022" becomes "02.02.2022".
    editor->setCursorPosition(0);
    QTest::keyClicks(editor, QStringLiteral("02022022"));
    Confirm(editor);
    EXPECT_EQ(Wert(25), QStringLiteral("02.02.2022"));
    // One Return both stored the date and moved on from 25 to 26. The user does not need a second
    // key to leave the row.
    EXPECT_EQ(grid->CurrentNode(), Node(26));
    EXPECT_EQ(grid->currentIndex().column(), int(TsDatagrid::ValueColumn));
}

TEST_F(DataGridTest, AFormatGivesTheEditorItsMask)
{
    TsInplaceEdit* editor = OpenEditor(25);
    // The mask comes from the format of the row. It is Qt's own syntax, with the underscore after
    // the semicolon as the character shown for empty places.
    EXPECT_EQ(editor->inputMask(), QStringLiteral("90.90.9999;_"));
    editor->setCursorPosition(0);
    QTest::keyClicks(editor, QStringLiteral("01012024"));
    Confirm(editor);
    EXPECT_EQ(Wert(25), QStringLiteral("01.01.2024"));
}

TEST_F(DataGridTest, APointTypedUnderANumberPictureIsTheDecimalSeparator)
{
    // The picture set on the row, the keys typed into its editor, and the text expected in the
    // table afterwards, which has a comma as its decimal separator.
    struct Case {
        const char* picture;
        const char* typed;
        const char* stored;
    } const cases[] = {
        {"0.00", "1.5", "1,5"},
        {"#,##0.00", "1.5", "1,5"},
        {"#,##0.00", "12,25", "12,25"},
        {"0.00", "2.125", "2,12"}, // the picture's decimals hold
        {"#,##0", "1.5", "15"},    // no decimals: the point is refused
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(grid->GotoNode(Node(11)));
        // The format is changed on row 11 itself before its editor opens, so each round gets an
        // editor made for its own picture. Edit acts on the current record, which is why GotoNode
        // is asserted first.
        grid->NodeTable().Edit();
        grid->NodeTable().FieldByName(NodeFields::Format)->SetAsString(QString::fromUtf8(c.picture));
        grid->NodeTable().Post();
        TsInplaceEdit* editor = OpenEditor(11);
        // Typing replaces the value that the round before has stored.
        editor->selectAll();
        QTest::keyClicks(editor, QString::fromUtf8(c.typed));
        Confirm(editor);
        // A typed point or comma both give the comma. Under "0.00" the third decimal of 2.125 is
        // dropped, where rounding up would give 2,13. Under "#,##0" the point is ignored and its
        // digits close up to 15.
        EXPECT_EQ(Wert(11), QString::fromUtf8(c.stored)) << c.picture << " " << c.typed;
    }
}

TEST_F(DataGridTest, AltDownAndF4OpenTheListOfTheValue)
{
    // Both ways of opening the list go through the same steps, starting from a grid whose editor
    // is not open yet: one key has to open the editor and the list together.
    for (const auto& [key, modifier] : {std::pair{Qt::Key_Down, Qt::AltModifier}, std::pair{Qt::Key_F4, Qt::NoModifier}}) {
        grid->GotoNode(Node(12));
        QTest::keyClick(grid, key, modifier);
        ASSERT_TRUE(grid->EditorShowing());
        TsInplaceEdit* editor = grid->CellEditor();
        ASSERT_TRUE(editor->ListShowing());
        EXPECT_EQ(editor->ListPopup()->count(), 2);
        // Entry 1 is NEIN, the one that differs from the stored JA.
        editor->ListPopup()->setCurrentRow(1);
        // Two Returns are needed. This one takes the entry from the list into the editor, and
        // Confirm then stores the editor's text.
        QTest::keyClick(editor->ListPopup(), Qt::Key_Return);
        Confirm(editor);
        EXPECT_EQ(Wert(12), QStringLiteral("NEIN"));
        // Puts JA back, so that the F4 round again has a value to change. Without it, NEIN would
        // already be stored and the second check would prove nothing.
        grid->NodeTable().Edit();
        grid->NodeTable().FieldByName(NodeFields::Wert)->SetAsString(QStringLiteral("JA"));
        grid->NodeTable().Post();
    }
}

TEST_F(DataGridTest, TheEllipsisClickRunsTheEventThenTheServiceForADialogList)
{
    QStringList calls;
    grid->OnsButtonClick = [&](QObject*, ds::DataSet* dataSet, QString&) {
        EXPECT_EQ(dataSet, &grid->NodeTable());
        calls << QStringLiteral("OnsButtonClick");
    };
    // The service call is handed out by BasisDefs and not by the grid. The name it asks for is
    // recorded in the same list as the event, so the list also shows the order of the two.
    BasisDefs->OnService = [&](const ServiceRequest& request, QString&) {
        EXPECT_EQ(request.component, grid);
        EXPECT_EQ(request.persistent, grid->Column(1));
        EXPECT_TRUE(request.flag);
        calls << request.name;
    };
    // Row 23 has a list with a Dialog entry and gets the event followed by the service. Row 11 has
    // no list and gets the event alone, which makes three calls in all.
    for (const int id : {23, 11}) {
        TsInplaceEdit* editor = OpenEditor(id);
        // Row 11 has the simple style and shows no button, so its click is triggered through the
        // grid.
        if (id == 23)
            editor->EditButton()->click();
        else
            grid->EllipsisClick();
        // The click is delivered after the button's own handling.
        QApplication::processEvents();
        QTest::keyClick(editor, Qt::Key_Escape);
    }
    // BasisDefs outlives this test, and the handler refers to its local list, so it has to be
    // removed before the function returns.
    BasisDefs->OnService = nullptr;
    EXPECT_EQ(calls, (QStringList{QStringLiteral("OnsButtonClick"), QStringLiteral("kxGridBtn.dll"),
                                  QStringLiteral("OnsButtonClick")}));
}

TEST_F(DataGridTest, FilteredShowsOnlyVisibleRowsWithTheirParents)
{
    const auto shownIds = [&] {
        QList<int> ids;
        for (const Bookmark node : grid->NodeTable().Tree().ShownRows())
            ids << grid->NodeText(node, NodeFields::ID).toInt();
        return ids;
    };
    // With everything expanded and no filter, all thirteen rows of the image are shown.
    EXPECT_EQ(shownIds().size(), 13);
    grid->SetFiltered(true);
    // A row the filter hides has no valid model index, although its bookmark can still be found in
    // the table.
    EXPECT_FALSE(grid->IndexOfNode(Node(27)).isValid());
    EXPECT_EQ(grid->model()->rowCount(grid->IndexOfNode(Node(2), 0)), 5);
    // A hidden parent hides its visible children.
    ds::MemTable& nodes = grid->NodeTable();
    // Asserted because Edit works on the current record. If the cursor were elsewhere, another row
    // would be hidden and the list below would mislead.
    ASSERT_TRUE(grid->GotoNode(Node(21)));
    nodes.Edit();
    nodes.FieldByName(NodeFields::Visible)->SetAsString(QStringLiteral("N"));
    nodes.Post();
    // Hiding 21 takes 22 with it although 22 itself is visible. Together with 27, which was
    // filtered already, three of the thirteen rows are gone and ten remain.
    EXPECT_EQ(shownIds(), (QList<int>{1, 11, 12, 2, 23, 24, 25, 26, 3, 31}));
    // Loading keeps the filter; switching it off shows everything again.
    grid->SetFielddefsText(NodeImage(StyleTreeRows()));
    EXPECT_FALSE(grid->IndexOfNode(Node(27)).isValid());
    grid->SetFiltered(false);
    EXPECT_EQ(shownIds().size(), 13);
}

TEST_F(DataGridTest, CollapsingAndExpandingFollowsBetweenViewAndTable)
{
    const QModelIndex selektion = grid->IndexOfNode(Node(2), 0);
    // Collapsed through the view's own method, and the table must follow.
    grid->collapse(selektion);
    EXPECT_FALSE(grid->NodeTable().Tree().IsExpanded(Node(2)));
    // Rows are counted from 1 here: 1, 11, 12 and 2 come first, so node 3 is the fifth once the
    // rows below 2 are folded away.
    EXPECT_EQ(grid->NodeTable().Tree().ShownRowOf(Node(3)), 5);
    grid->ExpandNode(Node(2));
    EXPECT_TRUE(grid->NodeTable().Tree().IsExpanded(Node(2)));
    // Through the table: the view follows.
    grid->NodeTable().Tree().Collapse(Node(21));
    EXPECT_FALSE(grid->isExpanded(grid->IndexOfNode(Node(21), 0)));
    grid->NodeTable().Tree().ExpandAll();
    EXPECT_TRUE(grid->isExpanded(grid->IndexOfNode(Node(21), 0)));
    // Collapsing the current row's parent hands the cursor to the parent.
    grid->GotoNode(Node(22));
    // Node 22 disappears with this step. The cursor may not stay on a row that is not shown, so it
    // goes to 21, in the value column as before.
    grid->CollapseNode(Node(21));
    EXPECT_EQ(grid->CurrentNode(), Node(21));
    EXPECT_EQ(grid->currentIndex(), grid->IndexOfNode(Node(21), 1));
}

// Opening and closing single groups patches the shown rows; after every step they are
// what a walk of the whole tree gives, the filter and the view included.
TEST_F(DataGridTest, EveryExpansionStepShowsWhatAWalkOfTheTreeShows)
{
    const ds::MemTableTree& tree = grid->NodeTable().Tree();
    // The slow but plain answer to compare with: a row is shown if it passes the filter itself and
    // all its ancestors are both expanded and passing. A parent of 0 ends the climb at the top
    // level.
    const auto walked = [&] {
        std::vector<Bookmark> rows;
        for (const Bookmark node : tree.TreeOrder()) {
            bool shown = tree.NodePassesFilter(node);
            for (Bookmark up = tree.ParentOf(node); shown && up != 0; up = tree.ParentOf(up))
                shown = tree.IsExpanded(up) && tree.NodePassesFilter(up);
            if (shown)
                rows.push_back(node);
        }
        return rows;
    };
    // The order matters. It closes an inner group before its outer one, opens an inner group after
    // its outer was closed, opens group 2 twice in a row so that a step without effect is covered,
    // and mixes in groups above and below.
    const std::vector<std::pair<int, bool>> steps = {{21, false}, {2, false}, {21, true}, {2, true}, {2, true},
                                                     {1, false}, {3, false}, {21, false}, {1, true}, {21, true}};
    for (const bool filtered : {false, true}) {
        grid->SetFiltered(filtered);
        for (const auto& [id, open] : steps) {
            // The cursor starts each step from node 22, the deepest row, so that closing 21 or 2
            // has to move it.
            grid->GotoNode(Node(22));
            if (open)
                grid->ExpandNode(Node(id));
            else
                grid->CollapseNode(Node(id));
            EXPECT_EQ(tree.ShownRows(), walked()) << id << (open ? " opened" : " closed");
            // RecordCount counts the shown rows, so it changes with each fold and with the filter.
            // The number of rows held in the table is StoredRowCount.
            EXPECT_EQ(grid->NodeTable().RecordCount(), int(walked().size()));
            // The cursor stays on a shown record: its own, or the group that hid it.
            EXPECT_EQ(tree.ShownRowOf(grid->CurrentNode()), grid->NodeTable().RecNo());
            // The view must agree with the table as well, on the same row and in the value column.
            EXPECT_EQ(grid->currentIndex(), grid->IndexOfNode(grid->CurrentNode(), 1));
        }
    }
}

// Presses on a row's label cell and drags to a point, step by step, then releases.
void DragLabel(TsDatagrid& grid, const QModelIndex& from, const QPoint& to)
{
    // Measured before the press, since the rows may be arranged differently once the drop is done.
    const QPoint start = grid.visualRect(from).center();
    QWidget* viewport = grid.viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, start);
    for (int step = 1; step <= 4; ++step) {
        // Multiplied before dividing, so that the last step lands exactly on the target. For a
        // distance of 10, 10 * 4 / 4 gives 10, while dividing first would round 2.5 to 3 and end
        // at 12.
        const QPoint at = start + (to - start) * step / 4;
        // No button changes during a move, hence NoButton, but the left one is reported as held.
        // Without that the move would be a plain hover and no drag.
        QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &move);
    }
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
}

// A point on the upper half of a row's label, at the indentation of a tree level.
QPoint AboveRow(const TsDatagrid& grid, const QModelIndex& row, int level)
{
    // Levels are bands as wide as the indentation, counted from 1 for the top rows. With an
    // indentation of 20, level 2 gives x = 50, the middle of the band from 40 to 59. Two pixels
    // below the top edge is safely in the upper half, which means before this row.
    const QRect rect = grid.visualRect(row);
    return {level * grid.indentation() + grid.indentation() / 2, rect.top() + 2};
}

TEST_F(DataGridTest, ARowDraggedByItsLabelMovesInTheTree)
{
    const ds::MemTableTree& tree = grid->NodeTable().Tree();
    // Direct children in tree order, so the comparison shows the exact place a row was dropped and
    // not just its new parent.
    const auto children = [&](int id) {
        QList<int> ids;
        for (const Bookmark node : tree.ChildrenOf(Node(id)))
            ids << grid->NodeText(node, NodeFields::ID).toInt();
        return ids;
    };
    // Before ORT = (row 5) at level 2: the first child of the condition group.
    const QPoint target = AboveRow(*grid, grid->IndexOfNode(Node(21), 0), 2);
    int row = 0;
    int level = 0;
    grid->MoveTargetAt(target, row, level);
    EXPECT_EQ(row, 5);
    EXPECT_EQ(level, 2);
    DragLabel(*grid, grid->IndexOfNode(Node(24), 0), target);
    // Row 24 has left its place between 23 and 25 and now comes first. The others keep their
    // order.
    EXPECT_EQ(children(2), (QList<int>{24, 21, 23, 25, 26, 27}));
    EXPECT_EQ(grid->CurrentNode(), Node(24));
    EXPECT_FALSE(grid->RecordMoveActive());

    // The handler decides: it sees the checks while dragging, then the move, and refuses.
    QList<bool> checks;
    std::pair<int, int> last;
    // Called with checkOnly set while the mouse moves and once more without it at the drop.
    // Returning false refuses both, and the grid must then leave the tree alone.
    grid->OnMoveRecords = [&](TsDatagrid*, const std::vector<Bookmark>& nodes, int targetRow, int targetLevel,
                              bool checkOnly) {
        EXPECT_EQ(nodes, std::vector<Bookmark>{Node(31)});
        last = {targetRow, targetLevel};
        checks << checkOnly;
        return false;
    };
    // After the first drag, node 24 stands where 21 was: behind 1, 11, 12 and 2 it is row 5, at
    // level 2. That is the pair expected below.
    DragLabel(*grid, grid->IndexOfNode(Node(31), 0), AboveRow(*grid, grid->IndexOfNode(Node(24), 0), 2));
    // Fatal, because first() and last() need a filled list. Two is the least that can happen: one
    // check during the drag and the real call at the release.
    ASSERT_GE(checks.size(), 2);
    EXPECT_TRUE(checks.first());
    EXPECT_FALSE(checks.last());
    EXPECT_EQ(last, (std::pair{5, 2}));
    EXPECT_EQ(children(3), (QList<int>{31}));

    // A press the start event refuses moves nothing, nor does a drag on a value cell.
    grid->OnMoveRecords = nullptr;
    // Asked at the press, before any target is known. It refuses node 31 and would let others
    // start, so the second drag fails for its own reason: it begins in column 1.
    grid->OnsStartMove = [&](TsDatagrid*, Bookmark node) { return node != Node(31); };
    DragLabel(*grid, grid->IndexOfNode(Node(31), 0), AboveRow(*grid, grid->IndexOfNode(Node(24), 0), 2));
    DragLabel(*grid, grid->IndexOfNode(Node(25), 1), AboveRow(*grid, grid->IndexOfNode(Node(24), 0), 2));
    EXPECT_EQ(children(3), (QList<int>{31}));
    EXPECT_EQ(children(2), (QList<int>{24, 21, 23, 25, 26, 27}));
}

TEST_F(DataGridTest, ADropOnAnyPartOfARowCountsForThatRow)
{
    // ORT = (ID 21) is row 5, at level 2 below the condition group.
    const QRect label = grid->visualRect(grid->IndexOfNode(Node(21), 0));
    const QRect value = grid->visualRect(grid->IndexOfNode(Node(21), 1));
    // A point in the viewport and the row and level that a drop there must mean.
    struct Case {
        const char* where;
        QPoint at;
        int row, level;
    };
    // The height decides the row: the upper half means before row 5, the lower half before row 6.
    // The horizontal place decides the level by the indentation bands, but to the right of them,
    // on the label's end or in the value cell, the row's own level 2 counts. Level 3 on the lower
    // half makes the dragged row a child of 21.
    const Case cases[] = {
        {"the value cell, upper half", {value.center().x(), value.top() + 2}, 5, 2},
        {"the value cell, lower half", {value.center().x(), value.bottom() - 2}, 6, 2},
        {"the end of the label", {label.right() - 3, label.top() + 2}, 5, 2},
        {"the indentation of level 1", {grid->indentation() / 2 + grid->indentation(), label.top() + 2}, 5, 1},
        {"one level deeper, lower half", {3 * grid->indentation() + 2, label.bottom() - 2}, 6, 3},
    };
    for (const Case& c : cases) {
        int row = 0;
        int level = 0;
        grid->MoveTargetAt(c.at, row, level);
        EXPECT_EQ(row, c.row) << c.where;
        EXPECT_EQ(level, c.level) << c.where;
    }
    // A refused place says why while the mouse is there.
    grid->OnMoveRecords = [](TsDatagrid*, const std::vector<Bookmark>&, int, int, bool) { return false; };
    // OnMoveRecords refuses the place and OnsMoveRefused supplies the reason. The two are separate
    // events, and the text is asked for a place that was refused.
    grid->OnsMoveRefused = [](TsDatagrid*, const std::vector<Bookmark>&, int, int) { return QStringLiteral("Nicht hier."); };
    QWidget* viewport = grid->viewport();
    const QPoint start = grid->visualRect(grid->IndexOfNode(Node(24), 0)).center();
    QTest::mousePress(viewport, Qt::LeftButton, {}, start);
    const QPoint at = value.center();
    // A single move is enough here. From the label of row 24 to the value cell of row 21 is far
    // more than the distance that starts a drag.
    QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &move);
    EXPECT_TRUE(grid->RecordMoveActive());
    EXPECT_EQ(grid->MoveRefusalText(), QStringLiteral("Nicht hier."));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
    // The reason goes away with the end of the drag and does not linger for the next one.
    EXPECT_TRUE(grid->MoveRefusalText().isEmpty());
}

TEST_F(DataGridTest, EscapeTwiceClosesTheFormButACellClickInBetweenStartsAgain)
{
    grid->GotoNode(Node(11));
    QTest::keyClick(grid, Qt::Key_Escape);
    // The first Escape does no more than set this flag. It is the next Escape, while the flag
    // still stands, that closes the form.
    EXPECT_TRUE(grid->EscapeFlag());
    const QModelIndex cell = grid->IndexOfNode(Node(12), 1);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
    EXPECT_FALSE(grid->EscapeFlag());
    QTest::keyClick(grid, Qt::Key_Escape);
    // Run before checking, so that a close which is only queued would be noticed as well.
    QApplication::processEvents();
    EXPECT_TRUE(dialog.isVisible());

    QTest::keyClick(grid, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(dialog.isVisible());
    // The form ends as if it had been cancelled, which a caller of exec() sees as Rejected.
    EXPECT_EQ(dialog.result(), int(QDialog::Rejected));
}

TEST_F(DataGridTest, EscapeInTheCellEditorOnlyClosesTheEditor)
{
    TsInplaceEdit* editor = OpenEditor(11);
    QTest::keyClick(editor, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(grid->EditorShowing());
    // An Escape used up by the editor does not count as the first of the two, so one more Escape
    // on the grid will not close the form.
    EXPECT_FALSE(grid->EscapeFlag());
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(DataGridTest, ANewImageDropsAnOpenEditorsText)
{
    TsInplaceEdit* editor = OpenEditor(11);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("ungespeichert"));
    // Loaded while the editor is open with unsaved text. That text belongs to a row of the old
    // image and must not be written into the new one, even though the new one has a row 11 too.
    grid->SetFielddefsText(NodeImage(StyleTreeRows()));
    QApplication::processEvents();
    EXPECT_FALSE(grid->EditorShowing());
    EXPECT_EQ(Wert(11), QStringLiteral("Meier"));
    // A load puts the cursor on the first row, wherever it was before.
    EXPECT_EQ(grid->CurrentNode(), Node(1));
}

TEST_F(DataGridTest, TheTextExportHoldsEveryRowWithTheImageCodes)
{
    // Filter and collapse are both switched on before the export, because a walk over the shown
    // rows would then miss most of the tree.
    grid->SetFiltered(true);
    grid->CollapseNode(Node(2));
    const QString exported = grid->TextExport();
    // Collapsed and filtered rows are part of it; the view stays as it was.
    TsDatagrid copy;
    copy.SetFielddefsText(exported);
    // All thirteen rows arrive, the filtered 27 and the children of the collapsed group included.
    EXPECT_EQ(copy.NodeTable().StoredRowCount(), 13);
    // The line break inside a field must survive the round trip. Records also end with a line
    // break, but it is the record mark before it that separates them.
    EXPECT_EQ(copy.NodeText(copy.NodeTable().Tree().FindNode(23), NodeFields::Liste),
              QStringLiteral("Dialog=KUNDEN\r\nReturn=KUNDENNR"));
    // The text starts with the field list: name, equals sign and type code, with a field mark
    // between the fields.
    EXPECT_TRUE(exported.startsWith(QStringLiteral("ID=I") + FieldMark + QStringLiteral("Parent=S")));
    EXPECT_FALSE(grid->IndexOfNode(Node(27)).isValid());
    EXPECT_FALSE(grid->NodeTable().Tree().IsExpanded(Node(2)));
    EXPECT_TRUE(grid->NodeTable().Filtered());
}

TEST_F(DataGridTest, AnImageWithUnknownFieldsAndExtraCellsLoadsWhatItCan)
{
    // Three things are odd in this text: the field Farbe that the table does not have, a fourth
    // cell in a row with three fields, and a label of 80 characters.
    const QString fm(FieldMark);
    const QString end = QString(RecordMark) + QStringLiteral("\r\n");
    const QString image = QStringLiteral("ID=I") + fm + QStringLiteral("Farbe=X9") + fm + QStringLiteral("Bezeichnung=Q") + fm +
                          end + QStringLiteral("7") + fm + QStringLiteral("rot") + fm + QStringLiteral("Erste") + fm +
                          QStringLiteral("zu viel") + fm + end + QStringLiteral("8") + fm + QStringLiteral("blau") + fm +
                          QString(80, QLatin1Char('L')) + fm + end;
    grid->SetFielddefsText(image);
    ds::MemTable& nodes = grid->NodeTable();
    ASSERT_EQ(nodes.StoredRowCount(), 2);
    // The cell of the unknown field is skipped and not closed up. Otherwise "rot" would have
    // landed in the label.
    EXPECT_EQ(grid->NodeText(nodes.Tree().FindNode(7), NodeFields::Bezeichnung), QStringLiteral("Erste"));
    // A label longer than its field is cut, not the end of the load.
    EXPECT_EQ(grid->NodeText(nodes.Tree().FindNode(8), NodeFields::Bezeichnung), QString(50, QLatin1Char('L')));
}

// Adds a temporary program folder with a subfolder Grids to the grid of the base class.
// SetGriddefs looks for its files there, found through the ExePath setting.
class GriddefsFileTest : public DataGridTest {
protected:
    GriddefsFileTest()
    {
        // The member exe is created before this body runs, so its path exists already. The base
        // class guards the setting that is changed here.
        BasisDefs->SetValue(QStringLiteral("ExePath"), exe.path() + QLatin1Char('/'));
        QDir(exe.path()).mkpath(QStringLiteral("Grids"));
    }

    void Write(const QString& name, const QByteArray& bytes)
    {
        QFile file(exe.path() + QStringLiteral("/Grids/") + name);
        // A failure here returns from Write alone, and the test goes on without the file. The file
        // is closed by its destructor on return, so the bytes are on disk before the grid reads
        // them.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Deletes the folder and the files in it when the test ends.
    QTemporaryDir exe;
};

TEST_F(GriddefsFileTest, ADefinitionFileUnderGridsBecomesTheRows)
{
    // Definition files hold ANSI bytes, not UTF-8. The umlaut and the sharp s in the label show
    // that they are converted back correctly on loading.
    Write(QStringLiteral("KUNDE.txt"), StringToAnsi(NodeImage({Row(5, 0, QStringLiteral("Größe"), QStringLiteral("12"))})));
    grid->SetGriddefs(QStringLiteral("KUNDE.txt"));
    EXPECT_EQ(grid->NodeTable().StoredRowCount(), 1);
    EXPECT_EQ(grid->NodeText(grid->NodeTable().Tree().FindNode(5), NodeFields::Bezeichnung), QStringLiteral("Größe"));
    // The text of the file has also taken the place of the grid's image text, so both describe the
    // same rows.
    EXPECT_TRUE(grid->FielddefsText().contains(QStringLiteral("Größe")));

    // A name without a file changes nothing.
    grid->SetGriddefs(QStringLiteral("FEHLT.txt"));
    EXPECT_EQ(grid->NodeTable().StoredRowCount(), 1);
}

TEST_F(GriddefsFileTest, AMaskReadsTheDefinitionFileInPlaceOfTheRowsItCarries)
{
    Write(QStringLiteral("KUNDE.txt"), StringToAnsi(NodeImage({Row(5, 0, QStringLiteral("aus der Datei"))})));
    QWidget form;
    form.setObjectName(QStringLiteral("Form1"));
    auto* saved = new TsDatagrid(&form);
    saved->setObjectName(QStringLiteral("GR_1"));
    saved->SetFielddefsText(NodeImage({Row(1, 0, QStringLiteral("aus der Maske"))}));
    // Written before the file name is set, since SetGriddefs replaces the rows. The two texts come
    // from the same grid in its two states.
    const QString withRows = stream::WriteComponent(&form);
    saved->SetGriddefs(QStringLiteral("KUNDE.txt"));
    const QString withFile = stream::WriteComponent(&form);

    for (const auto& [text, label] : {std::pair{withRows, QStringLiteral("aus der Maske")},
                                      std::pair{withFile, QStringLiteral("aus der Datei")}}) {
        // The form starts empty on each round, so the grid found below and its rows were made
        // while reading the text.
        QWidget loaded;
        stream::ReadComponent(&loaded, text);
        auto* read = loaded.findChild<TsDatagrid*>(QStringLiteral("GR_1"));
        ASSERT_NE(read, nullptr);
        ASSERT_EQ(read->NodeTable().StoredRowCount(), 1);
        EXPECT_EQ(read->NodeTable().StoredValue(0, read->NodeTable().FieldIndex(NodeFields::Bezeichnung)).toString(), label);
    }
}

TEST_F(GriddefsFileTest, AFileThatIsNoDatasetTextOrUnreadableLeavesTheGridEmptyWithAMessage)
{
    Write(QStringLiteral("KAPUTT.txt"), QByteArray("kein Datensatztext\r\n"));
    // A directory with the name of a definition file: the name is found, but it cannot be read as
    // a file. This gives the second message, apart from the one for text in the wrong form.
    QDir(exe.path()).mkpath(QStringLiteral("Grids/ORDNER.txt"));
    for (const auto& [name, id] : {std::pair{QStringLiteral("KAPUTT.txt"), QStringLiteral("SDATAGRID_498")},
                                   std::pair{QStringLiteral("ORDNER.txt"), QStringLiteral("SDATAGRID_497")}}) {
        // Filled again for each round, so that the empty grid at the end is the result of the
        // failed load.
        grid->SetFielddefsText(NodeImage(StyleTreeRows()));
        ScriptedMsgBox boxes;
        grid->SetGriddefs(name);
        ASSERT_EQ(boxes.count(), 1) << name.toStdString();
        EXPECT_EQ(boxes.last().id, id);
        EXPECT_TRUE(boxes.last().text.contains(name)) << boxes.last().text.toStdString();
        EXPECT_EQ(grid->NodeTable().StoredRowCount(), 0);
        EXPECT_EQ(grid->model()->rowCount(), 0);
        // The name stays set although its load failed. The rows are gone as well, unlike with a
        // name that has no file, where the old rows are kept.
        EXPECT_EQ(grid->Griddefs(), name);
    }
}

TEST_F(DataGridTest, TheGridStreamsWithItsRowsInAMask)
{
    RegisterDataGridClass();
    QWidget form;
    form.setObjectName(QStringLiteral("Form1"));
    auto* saved = new TsDatagrid(&form);
    saved->setObjectName(QStringLiteral("GR_1"));
    saved->SetFielddefsText(NodeImage({Row(1, 0, QStringLiteral("Einstellungen")), Row(2, 1, QStringLiteral("Wert"), QStringLiteral("x"))}));
    // The filter is a property of its own in the streamed text, beside the rows, and must come
    // back with them.
    saved->SetFiltered(true);
    const QString text = stream::WriteComponent(&form);
    ASSERT_TRUE(text.contains(QStringLiteral("object GR_1: TsDatagrid"))) << text.toStdString();

    QWidget loaded;
    stream::ReadComponent(&loaded, text);
    auto* grid2 = loaded.findChild<TsDatagrid*>(QStringLiteral("GR_1"));
    ASSERT_NE(grid2, nullptr);
    EXPECT_TRUE(grid2->Filtered());
    EXPECT_EQ(grid2->NodeTable().StoredRowCount(), 2);
    EXPECT_EQ(grid2->NodeText(grid2->NodeTable().Tree().FindNode(2), NodeFields::Wert), QStringLiteral("x"));
}

} // namespace

namespace {

TEST(DataGridNodeTableTest, ShowsTheNodeTableOfASelectionModelWithTheModelsRules)
{
    TSelectionModel model;
    model.NewTree();
    TsDatagrid grid;
    // The grid works on the table of the model and does not take it over. The model is declared
    // first and therefore outlives the grid.
    grid.SetNodeTable(&model.NodeTable());
    EXPECT_FALSE(grid.OwnsNodeTable());
    EXPECT_EQ(grid.model()->rowCount(), 3);
    // Added through the model and not through the grid. The new tree has three rows, so the next
    // ID is 4, and the table's cursor is left on the new row.
    model.AddNode(2000, model.ConditionGroupId, QStringLiteral("ORT ="), QStringLiteral("2000"), QStringLiteral("Bonn"),
                  QStringLiteral("NEIN"));
    const ds::Bookmark added = model.NodeTable().GetBookmark();
    EXPECT_EQ(model.NodeId(added), 4);
    // The grid follows the cursor of the shared table, though nobody told it to move.
    EXPECT_EQ(grid.CurrentNode(), added);
    EXPECT_EQ(grid.currentIndex(), grid.IndexOfNode(added, TsDatagrid::ValueColumn));
    EXPECT_EQ(grid.model()->rowCount(grid.IndexOfNode(model.FindNodeById(2), 0)), 1);
    // A text image goes to the owner, which keeps its IDs; without a handler it is kept
    // as the grid's text only.
    const QString image = NodeImage({Row(1, 0, QStringLiteral("Einstellungen")), Row(7, 1, QStringLiteral("Land"))});
    grid.SetFielddefsText(image);
    // Three rows of the new tree plus the added one: the image of two rows has not touched the
    // table, because the grid does not load into a table it does not own.
    EXPECT_EQ(model.NodeTable().StoredRowCount(), 4);
    // The owner decides how to load. Here the handler passes the text to the model, which replaces
    // its rows by those of the image.
    grid.OnsLoadImage = [&](TsDatagrid* sender, const QString& text) {
        EXPECT_EQ(sender, &grid);
        model.SetFielddefs(text);
    };
    grid.SetFielddefsText(image);
    EXPECT_EQ(grid.FielddefsText(), image);
    // Node 7 kept its number; numbering as for new rows would have made it 2. A bookmark of 0
    // means not found and must not go into the tree calls that follow.
    ASSERT_NE(model.FindNodeById(7), 0u);
    EXPECT_EQ(model.NodeTable().Tree().ParentOf(model.FindNodeById(7)), model.FindNodeById(1));
    EXPECT_EQ(grid.model()->rowCount(grid.IndexOfNode(model.FindNodeById(1), 0)), 1);

    // Without a table from outside the grid falls back to an empty one of its own, so it never
    // stands without a table.
    grid.SetNodeTable(nullptr);
    EXPECT_TRUE(grid.OwnsNodeTable());
    EXPECT_EQ(grid.model()->rowCount(), 0);
}

} // namespace

namespace {

// The grid's dialect of the dataset text: auto-increment fields travel with the code
// "A"; the plain converters leave them out, as before.
TEST(DatasetTextDialectTest, AutoIncrementFieldsTravelWithTheCodeA)
{
    ds::MemTable table;
    table.FieldDefs().Add(QStringLiteral("NR"), ds::FieldType::AutoInc);
    table.FieldDefs().Add(QStringLiteral("NAME"), ds::FieldType::String, 5);
    table.CreateTable();
    table.Open();
    for (const char* name : {"eins", "zwei"}) {
        // NR is not set, so the table fills it in itself: eins gets 1 and zwei gets 2.
        table.Append();
        table.FieldByName(QStringLiteral("NAME"))->SetAsString(QString::fromLatin1(name));
        table.Post();
    }
    const QString fm(FieldMark);
    const QString end = QString(RecordMark) + QStringLiteral("\r\n");
    const QString dialect = DataSetToString(table, DatasetTextOptions{true, false});
    // The code for a string carries its size plus one, so the field of 5 characters is written as
    // C6.
    EXPECT_EQ(dialect, QStringLiteral("NR=A") + fm + QStringLiteral("NAME=C6") + fm + end + QStringLiteral("1") + fm +
                           QStringLiteral("eins") + fm + end + QStringLiteral("2") + fm + QStringLiteral("zwei") + fm + end);
    // The plain form leaves a trace of the field in the header, which begins with a bare field
    // mark. The records have no cell for it and start with the name.
    EXPECT_EQ(DataSetToString(table), fm + QStringLiteral("NAME=C6") + fm + end + QStringLiteral("eins") + fm + end +
                                          QStringLiteral("zwei") + fm + end);

    ds::MemTable read;
    StringToMemTable(read, dialect, DatasetTextOptions{true, false});
    ASSERT_NE(read.FindField(QStringLiteral("NR")), nullptr);
    EXPECT_EQ(read.FindField(QStringLiteral("NR"))->DataType(), ds::FieldType::AutoInc);
    read.Last();
    // The last record still has number 2 after the round trip.
    EXPECT_EQ(read.FieldByName(QStringLiteral("NR"))->AsInteger(), 2);
    ds::MemTable plain;
    // The same text read without the options: the field with the code A is left out, but its cells
    // are passed over and both records arrive.
    StringToMemTable(plain, dialect);
    EXPECT_EQ(plain.FindField(QStringLiteral("NR")), nullptr);
    EXPECT_EQ(plain.RecordCount(), 2);
}

} // namespace
