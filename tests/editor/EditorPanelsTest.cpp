// The panels of the dialog: the tree's display rules and buttons, the keys of the
// selection list, the field list box with the field selection dialog, the SQL memo.

#include "tests/editor/EditorFixture.h"
#include "tests/support/WhenModalShown.h"

#include "controls/FelderAuswahl.h"
#include "editor/sDataGrid.h"
#include "forms/sGrid.h"
#include "platform/dataset/MemTable.h"
#include "selection/NodeTable.h"

#include "basis/MsgBox.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>

namespace edtest {
namespace {

// Exercises the panels around the selection tree: fonts, colours and locks of its cells, column
// widths, value editors, buttons and keys, then the field box and the SQL view. Tests open a file
// of two selections, reach a row by its label through Node and read the state from the grid, the
// model or the form. The field selection dialog and the SQL view hold up the call that opens them.
// What happens inside them is therefore queued before the key or menu command, and the checks
// follow once that call has returned.
TEST_F(EditorTest, GroupRowsAreBoldAndReadOnlyValuesGreyAndLocked)
{
    WriteTwoSelections(FilePath());
    Open();
    TsDatagrid* grid = form->GR_1;
    // Turns a label and a column into the index the grid uses, so that the checks below ask for
    // the data the view would draw.
    auto cell = [&](const QString& label, int column) { return grid->IndexOfNode(Node(label), column); };
    EXPECT_TRUE(form->IsGroupNode(Node(u("Selektion"))));
    EXPECT_FALSE(form->IsGroupNode(Node(u("Ort ="))));
    EXPECT_TRUE(cell(u("Selektion"), 0).data(Qt::FontRole).value<QFont>().bold());
    EXPECT_FALSE(cell(u("Ort ="), 0).data(Qt::FontRole).value<QFont>().bold());
    // Value cells: the window colour, read-only ones the button face.
    const QColor readOnly = cell(u("Selektion"), 1).data(Qt::BackgroundRole).value<QColor>();
    EXPECT_EQ(readOnly, grid->palette().color(QPalette::Button));
    // The colour is taken from the form's palette, while the locked cells above are compared with
    // the grid's own.
    EXPECT_EQ(cell(u("Ort ="), 1).data(Qt::BackgroundRole).value<QColor>(), form->palette().color(QPalette::Base));
    // Only nodes whose Parent begins with "0" are bold: a condition with a
    // sub-condition stays regular, and so does its value cell's font.
    TSelectionModel& model = form->Model();
    // Puts a second condition below "Ort =" by passing the id of that node as the parent.
    model.AddNode(0, model.NodeId(Node(u("Ort ="))), u("UND Nr >"), u("Nr"), u("5"), u("NEIN"));
    // Makes sure the row really has a child now; without one the check for a regular font would
    // prove nothing.
    EXPECT_TRUE(grid->model()->hasChildren(cell(u("Ort ="), 0)));
    EXPECT_FALSE(cell(u("Ort ="), 0).data(Qt::FontRole).value<QFont>().bold());
    EXPECT_FALSE(cell(u("UND Nr >"), 0).data(Qt::FontRole).value<QFont>().bold());
    EXPECT_FALSE(grid->CanModify(cell(u("Selektion"), 1)));
    EXPECT_TRUE(grid->CanModify(cell(u("Ort ="), 1)));
    EXPECT_FALSE(grid->model()->flags(cell(u("Ort ="), 0)) & Qt::ItemIsEditable) << "labels are never edited";
}

TEST_F(EditorTest, TheWertColumnEndsFiftyPixelsBeforeTheGridsEdge)
{
    WriteTwoSelections(FilePath());
    Open();
    TsDatagrid* grid = form->GR_1;
    QHeaderView* header = grid->header();
    const auto expectFitted = [&](const char* when) {
        EXPECT_EQ(header->sectionSize(TsDatagrid::LabelColumn), 192) << when;
        // The value column takes what the label column and the free strip leave: a grid 500 pixels
        // wide gives it 500 - 192 - 50 = 258.
        EXPECT_EQ(header->sectionSize(TsDatagrid::ValueColumn), grid->width() - 192 - 50) << when;
    };
    expectFitted("shown");
    // One step wider and one step back, so the column has to shrink as well as grow.
    for (const QSize size : {QSize(960, 520), QSize(760, 480)}) {
        form->resize(size);
        // Lets the layout and the resize events reach the header before it is measured.
        QApplication::processEvents();
        expectFitted("resized");
    }
    // The field list panel takes width from the tree's panel.
    form->SB_Feldliste->setEnabled(true);
    // The form keeps its size while the grid becomes narrower, so the fit has to follow the grid
    // and not the window.
    form->SB_Feldliste->click();
    QApplication::processEvents();
    expectFitted("with the field list");
}

TEST_F(EditorTest, ValueCellsGetTheEditorStyleOfTheirGroup)
{
    WriteTwoSelections(FilePath());
    Open();
    struct Case {
        QString label;
        int style;
        QStringList list;
    } cases[] = {
        {u("Ort ="), 5, {}},
        {u("Name"), 2, {u("steigend"), u("fallend")}},
        {u("Selektion"), 0, {}},
        {u("Etiketten je Adresse"), 0, {}},
    };
    for (const Case& c : cases) {
        // Starts at a value that no case expects, so a call that leaves the style untouched fails.
        int style = -1;
        QStringList list;
        form->ValueEditStyle(Node(c.label), style, list);
        EXPECT_EQ(style, c.style) << c.label.toStdString();
        // Style 5 is checked by its number alone; what the list holds for it is left open.
        if (c.style != 5) {
            EXPECT_EQ(list, c.list) << c.label.toStdString();
        }
    }
    // A sort group with a pick-list style of its own offers the field box's aliases.
    ds::MemTable& nodes = form->Model().NodeTable();
    // The table has to stand on the record of the node before Edit, and Post must follow, or the
    // new style would not be in the table when ValueEditStyle asks for it.
    form->Model().GotoNode(Node(u("Sortierung")));
    nodes.Edit();
    nodes.FieldByName(NodeFields::Button)->SetAsString(u("2"));
    nodes.Post();
    int style = 0;
    QStringList list;
    form->ValueEditStyle(Node(u("Sortierung")), style, list);
    // The seven entries match the seven fields of the file that the field box shows.
    EXPECT_EQ(list.size(), 7);
    EXPECT_EQ(list.first(), u("Ort"));
}

TEST_F(EditorTest, TreeButtonsFollowTheSelectedCell)
{
    WriteTwoSelections(FilePath());
    Open();
    struct Case {
        QString label;
        bool add, orButton;
    } cases[] = {
        {u("Etiketten je Adresse"), false, false},
        {u("Selektion"), true, true},
        {u("Ort ="), true, true},
        {u("Sortierung"), true, false},
        {u("Name"), true, false},
    };
    for (const Case& c : cases) {
        // Moving the current node has to switch the buttons at once; no events are processed
        // between this call and the checks.
        form->GR_1->GotoNode(Node(c.label));
        EXPECT_EQ(form->SB_Add->isEnabled(), c.add) << c.label.toStdString();
        // Add and Delete share one expectation. OR differs from them in the sort rows, where rows
        // can be added but not joined by OR.
        EXPECT_EQ(form->SB_Delete->isEnabled(), c.add) << c.label.toStdString();
        EXPECT_EQ(form->SB_OR->isEnabled(), c.orButton) << c.label.toStdString();
    }
}

TEST_F(EditorTest, TabAndEnterLeaveTheSelectionList)
{
    WriteTwoSelections(FilePath());
    Open();
    for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Return}) {
        // The key moves the focus away, so it has to be set again for the second key.
        form->GR_Sel->setFocus();
        QTest::keyClick(form->GR_Sel, key);
        EXPECT_NE(QApplication::focusWidget(), form->GR_Sel) << key;
        // Return must not reach the OK button and end the dialog.
        EXPECT_TRUE(form->isVisible());
    }
    form->GR_Sel->setFocus();
    // The way back with Shift is checked apart, as it leaves the list in the other direction.
    QTest::keyClick(form->GR_Sel, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_NE(QApplication::focusWidget(), form->GR_Sel);
    EXPECT_EQ(boxes.count(), 0);
    // Leaving the list by key must not add or remove a selection; the file has two.
    EXPECT_EQ(ListedNames().size(), 2);
}

TEST_F(EditorTest, EscapeTwiceInTheTreeOrOnceOnTheFormPressesCancel)
{
    WriteTwoSelections(FilePath());
    Open();
    form->GR_1->setFocus();
    QTest::keyClick(form->GR_1, Qt::Key_Escape);
    // Gives a close that was merely queued the chance to run, so that a form still visible
    // afterwards really stayed open.
    QApplication::processEvents();
    EXPECT_TRUE(form->isVisible()) << "the first Escape stays in the tree";
    QTest::keyClick(form->GR_1, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->ReturnValue, u("ModalResult=False"));
    // Nothing was changed, so Cancel closes without the save question.
    EXPECT_EQ(boxes.count(), 0);
}

TEST_F(EditorTest, EnteringTheFieldBoxMovesTheTreeToTheConditionGroup)
{
    WriteTwoSelections(FilePath());
    Open();
    // The box has to be visible first, since a hidden widget cannot take the focus that triggers
    // the move.
    form->SB_Feldliste->click();
    form->GR_1->GotoNode(Node(u("Etiketten je Adresse")));
    form->LB_Fields->setFocus();
    // A row outside the conditions and sort rows is no place for a field, so the tree goes to the
    // condition group.
    EXPECT_EQ(form->GR_1->CurrentNode(), Node(u("Selektion")));
    form->GR_1->GotoNode(Node(u("Name")));
    // The box still has the focus from the first part. Without this detour the next setFocus would
    // send no focus event and the check would pass untested.
    form->GR_1->setFocus();
    form->LB_Fields->setFocus();
    EXPECT_EQ(form->GR_1->CurrentNode(), Node(u("Name"))) << "a sort row stays";
}

TEST_F(EditorTest, F4InTheFieldBoxEditsTheFieldListAndTheNextWriteStoresIt)
{
    WriteTwoSelections(FilePath());
    Open();
    form->SB_Feldliste->click();
    WhenModalShown<TFFelder>([](TFFelder& found) {
        TFFelder* dialog = &found;
        // The dialog starts with the field list of the form, seven entries.
        EXPECT_EQ(dialog->TA_Auswahl->RecordCount(), 7);
        // The lists are read in the background.
        ASSERT_TRUE(WaitUntil([&] { return !dialog->Busy(); }));
        const QList<QListWidgetItem*> kunden = dialog->LB_Tabellen->findItems(u("KUNDEN"), Qt::MatchExactly);
        ASSERT_EQ(kunden.size(), 1);
        dialog->LB_Tabellen->setCurrentItem(kunden.first());
        // Starts another read in the background, so the wait is repeated before the columns are
        // searched.
        dialog->LoadColumns();
        ASSERT_TRUE(WaitUntil([&] { return !dialog->Busy(); }));
        dialog->TA_Felder->Locate(u("Feldname"), u("VORNAME"));
        // With no row marked, the current record is the one added, which is VORNAME after the
        // Locate above.
        dialog->GR_Felder->clearSelection();
        dialog->AddSelectedColumns();
        dialog->BT_OK->click();
    });
    form->LB_Fields->setFocus();
    // Returns after the dialog has been closed by the queued steps, so the box can be checked
    // right away.
    QTest::keyClick(form->LB_Fields, Qt::Key_F4);
    // Seven entries and the new one make 8, and the new one stands last, at index 7.
    EXPECT_EQ(form->LB_Fields->count(), 8);
    EXPECT_EQ(form->LB_Fields->item(7)->text(), u("Vorname"));
    EXPECT_EQ(form->Model().FieldList.TypeWord(u("Vorname")), u("CHAR"));

    // The file still has the old list: the dialog's OK changed the model and wrote nothing.
    EXPECT_EQ(StoredFieldList(FilePath()).size(), 7) << "the next write takes it along";

    // Closing asks for it, although no selection changed.
    boxes.answer(mrYes);
    form->BT_Cancel->click();
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().id, u("SELEKTION_268"));
    // A stored line is built from the alias, the column with its table, and the type word.
    EXPECT_EQ(StoredFieldList(FilePath()).last(), u("Vorname=KUNDEN.VORNAME Char"));
    // The list is saved although the dialog itself is cancelled.
    EXPECT_EQ(form->ReturnValue, u("ModalResult=False"));
}

TEST_F(EditorTest, EscapeTabOrAClickOutsideCloseOnlyTheSqlView)
{
    WriteTwoSelections(FilePath());
    Open();
    struct Case {
        const char* what;
        // Held as a function and not run here; the loop calls it while the view is open.
        std::function<void()> close;
    };
    const Case cases[] = {
        {"Escape", [&] { QTest::keyClick(form->ME_1, Qt::Key_Escape); }},
        {"Tab", [&] { QTest::keyClick(form->ME_1, Qt::Key_Tab); }},
        {"a click on the toolbar", [&] { QTest::mouseClick(form->SB_Feldliste, Qt::LeftButton); }},
        {"a click in the list", [&] { QTest::mouseClick(form->GR_Sel->viewport(), Qt::LeftButton, {}, QPoint(5, 5)); }},
    };
    for (const Case& c : cases) {
        bool shown = false;
        // Queued before the command because the trigger returns only when the view is gone. The
        // delay lets the view appear and take the focus first.
        QTimer::singleShot(10, [&] {
            shown = form->ME_1->isVisible() && form->ME_1->hasFocus();
            c.close();
        });
        form->PopupMenu1->findChild<QAction*>(u("SQLWhereClausel1"))->trigger();
        // Also proves that the queued step ran while the view was open; otherwise a view that
        // never appeared would pass.
        EXPECT_TRUE(shown) << c.what;
        EXPECT_FALSE(form->ME_1->isVisible()) << c.what;
        EXPECT_TRUE(form->isVisible()) << c.what;
        EXPECT_EQ(boxes.count(), 0) << c.what;
        // Matters for the toolbar case: the click lands on this very button, but it is used up by
        // closing the view.
        EXPECT_FALSE(form->SB_Feldliste->isChecked()) << c.what << ": the click only closed the view";
    }
    // After all four ways of closing, the dialog must still accept OK.
    form->BT_OK->click();
    EXPECT_TRUE(form->ReturnValue.startsWith(u("ModalResult=True"))) << form->ReturnValue.toStdString();
}

TEST_F(EditorTest, TheSqlViewOfASelectionWithoutConditionsSaysSo)
{
    // No file is written here, so the current selection is "Alle Adressen", which has no
    // conditions.
    Open();
    QString shown;
    QTimer::singleShot(10, [&] {
        // Read before Escape, while the view still shows its text.
        shown = form->ME_1->toPlainText();
        QTest::keyClick(form->ME_1, Qt::Key_Escape);
    });
    form->PopupMenu1->findChild<QAction*>(u("SQLWhereClausel1"))->trigger();
    EXPECT_EQ(shown, u("Die Selektion hat keine Bedingungen."));
}

TEST_F(EditorTest, TheSqlMemoShowsTheConditionUntilItLosesTheFocus)
{
    WriteTwoSelections(FilePath());
    Open();
    QString shown;
    bool visible = false;
    QTimer::singleShot(10, [&] {
        visible = form->ME_1->isVisible() && form->ME_1->hasFocus();
        shown = form->ME_1->toPlainText();
        // Closes the view by moving the focus, without any key or click.
        form->GR_Sel->setFocus();
    });
    form->PopupMenu1->findChild<QAction*>(u("SQLWhereClausel1"))->trigger();
    EXPECT_TRUE(visible);
    // The bare condition, without the word "where" before it.
    EXPECT_EQ(shown, u("KUNDEN.ORT = \"Köln\""));
    EXPECT_FALSE(form->ME_1->isVisible());
    // Separators have an empty text and appear as QString() in the comparison, so their places are
    // checked too: nine entries, three of them separators.
    const QStringList items = [&] {
        QStringList texts;
        for (QAction* action : form->PopupMenu1->actions())
            texts << action->text();
        return texts;
    }();
    // The health check of the stored selections and the reading of a condition follow
    // the dialog's own commands.
    EXPECT_EQ(items, (QStringList{u("Feldliste ändern"), QString(), u("Selektion laden"), u("Selektion Speichern"), QString(),
                                  u("SQL- Where Clausel"), QString(), u("Selektionen prüfen"), u("SQL übernehmen")}));
}

} // namespace
} // namespace edtest
