/*
 * Builds selection files and drives the selection dialog for the editor tests. The free functions
 * read a file back through a fresh model, so they report what was stored, not what a dialog holds
 * in memory. The fixture's methods share the one dialog in `form`: the looking ones ask its model,
 * the doing ones send keys and clicks to its widgets. Apart from building the parameters they all
 * dereference `form`, so Open comes first. Params passes on only the file's path, so a test that
 * wants content writes the file before opening.
 */
#include "tests/editor/EditorFixture.h"

#include "editor/sDataGrid.h"
#include "forms/sGrid.h"
#include "forms/sNavBar.h"
#include "selection/NodeTable.h"
#include "selection/SelectionFiles.h"
#include "tests/dbsupport/TestDatabase.h"
#include "tests/selection/SelectionTestUtil.h"

#include "basis/DateTime.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

namespace edtest {

using namespace seltest;

void WriteTwoSelections(const QString& path)
{
    TSelectionModel first;
    startTree(first);
    addSetting(first, u("Etiketten je Adresse"), u("Etiketten"), u("1"));
    addCondition(first, first.ConditionGroupId, u("Ort ="), u("Köln"));
    addSort(first, u("Name"), u("steigend"));
    TSelectionModel second;
    startTree(second);
    addCondition(second, second.ConditionGroupId, u("Nr >"), u("10"));
    // The third model only collects: the trees of the first two go into its list as definitions,
    // beside the field list.
    TSelectionModel writer;
    writer.FieldList.SetLines(kundenFields());
    // A fixed moment instead of the clock, so the records' stamps do not vary from run to run.
    const TDateTime stamp = EncodeDate(2025, 2, 1) + EncodeTime(10, 30, 0);
    appendSelection(writer, u("Kunden"), definitionOf(first), u("Anna"), stamp);
    appendSelection(writer, u("Große Nummern"), definitionOf(second), u("Anna"), stamp);
    // The conditions as the editor stores them with each save.
    ds::MemTable& list = writer.SelectionList();
    // In the order of the appendSelection calls above: the first text belongs to "Kunden".
    const QString wheres[] = {u("KUNDEN.ORT = \"Köln\""), u("KUNDEN.NR > 10")};
    for (int row = 0; row < 2; ++row) {
        // Record numbers start at 1, so row 0 is record 1; RowValue below counts its rows from 0.
        list.SetRecNo(row + 1);
        list.Edit();
        list.FieldByName(SelectionFields::SQLWhere)->SetAsString(wheres[row]);
        list.Post();
    }
    writer.SaveSelectionsXml(path, u("Selektion"), writer.SelectionList());
}

// For the file written above the first entry is: Kunden|KUNDEN.ORT = "Köln".
QStringList StoredSelections(const QString& path)
{
    TSelectionModel reader;
    ReadSelectionsXml(path, QString(), reader.SelectionList(), &reader.FieldList);
    QStringList result;
    ds::MemTable& list = reader.SelectionList();
    for (int row = 0; row < list.RecordCount(); ++row)
        result << list.RowValue(row, list.FieldIndex(SelectionFields::Bezeichnung)).toString() + u("|")
                      + list.RowValue(row, list.FieldIndex(SelectionFields::SQLWhere)).toString();
    return result;
}

QStringList StoredFieldList(const QString& path)
{
    TSelectionModel reader;
    ReadSelectionsXml(path, QString(), reader.SelectionList(), &reader.FieldList);
    return reader.FieldList.Lines();
}

QString EditorTest::Params(const QString& extra) const
{
    // Each line ends with CR LF and `extra` is appended as it is, so callers end their own lines,
    // as in "Trefferzahl=NEIN\r\n".
    return u("DatabaseName=") + TestDatabase::Shared().Path() + u("\r\nDBUserName=SYSDBA\r\nSelektion=") + FilePath()
        + u("\r\nBedName=Tester\r\n") + extra;
}

void EditorTest::Open(const QString& params)
{
    // An earlier dialog would be destroyed only after the new one has been created; tests that
    // open twice therefore reset `form` first.
    form = TsForm::Create<TForm1>(nullptr, THostParams::FromText(params));
    // Set before the dialog is shown, so a test that still finds "False" knows that nothing was
    // returned.
    form->ReturnValue = u("False");
    form->show();
    QApplication::processEvents();
}

QStringList EditorTest::ListedNames() const
{
    ds::MemTable& list = form->Model().SelectionList();
    QStringList names;
    for (int row = 0; row < list.RecordCount(); ++row)
        names << list.RowValue(row, list.FieldIndex(SelectionFields::Bezeichnung)).toString();
    return names;
}

QString EditorTest::CurrentName() const
{
    return form->Model().SelectionList().FieldByName(SelectionFields::Bezeichnung)->AsString();
}

QStringList EditorTest::TreeLabels() const
{
    return labelsInTreeOrder(form->Model());
}

ds::Bookmark EditorTest::Node(const QString& label) const
{
    // The first match in tree order wins when several nodes share a label.
    for (const ds::Bookmark node : form->Model().NodeTable().Tree().TreeOrder())
        if (form->Model().NodeText(node, NodeFields::Bezeichnung) == label)
            return node;
    // Records the failure without ending the test; the caller goes on with node 0.
    ADD_FAILURE() << "no node " << label.toStdString();
    return 0;
}

QString EditorTest::Value(const QString& label) const
{
    return form->Model().NodeText(Node(label), NodeFields::Wert);
}

int EditorTest::Count(const QString& feldname) const
{
    int count = 0;
    for (const ds::Bookmark node : form->Model().NodeTable().Tree().TreeOrder())
        count += form->Model().NodeText(node, NodeFields::Feldname) == feldname ? 1 : 0;
    return count;
}

bool EditorTest::Changed() const
{
    // Judged by the state of the list, not by comparing values: a record opened for editing counts
    // as changed even while its values are still the old ones.
    const ds::DataSetState state = form->Model().SelectionList().State();
    return state == ds::DataSetState::Edit || state == ds::DataSetState::Insert;
}

QLineEdit* EditorTest::OpenCellEditor(const QString& label)
{
    TsDatagrid* grid = form->GR_1;
    if (!grid->GotoNode(Node(label))) {
        ADD_FAILURE() << "cannot go to " << label.toStdString();
        return nullptr;
    }
    grid->setFocus();
    // F2 would open the value dialog of a condition: the cell editor is asked for.
    grid->ShowValueEditor();
    // The cell editor lives on the grid's viewport (the focus may lie elsewhere while
    // the window is not active, as after a modal dialog on the offscreen platform).
    QLineEdit* editor = nullptr;
    // Hidden line edits on the viewport are passed over; should several be visible, the last one
    // found is taken.
    for (QLineEdit* candidate : grid->viewport()->findChildren<QLineEdit*>())
        if (candidate->isVisible())
            editor = candidate;
    if (!editor)
        ADD_FAILURE() << "no cell editor for " << label.toStdString();
    return editor;
}

void EditorTest::TypeValue(const QString& label, const QString& value)
{
    QLineEdit* editor = OpenCellEditor(label);
    // ASSERT leaves only this helper; the calling test runs on after the failure.
    ASSERT_NE(editor, nullptr);
    // Typing then replaces the old value: "Köln" becomes "Berlin" and not "KölnBerlin".
    editor->selectAll();
    QTest::keyClicks(editor, value);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents(); // the view commits the editor's text in a queued call
}

void EditorTest::ClickListRow(int row)
{
    TsGrid* grid = form->GR_Sel;
    // visualRect answers in viewport coordinates, which is why the click goes to the viewport and
    // not to the grid itself.
    const QRect cell = grid->visualRect(grid->model()->index(row, 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
}

void EditorTest::ClickNavigator(const QString& code)
{
    // The cast gives null both for a missing button and for one of another class; the failure text
    // names the code.
    auto* button = qobject_cast<QToolButton*>(form->sNavBar1->Button(code));
    ASSERT_NE(button, nullptr) << code.toStdString();
    button->click();
}

} // namespace edtest
