// The property grid bound to a data set: each row stands for the field its Feldname
// names. Values come in when the data set opens or moves (a stored code shows with
// its description), go out by the field's type, defaults come from Vorgabe, and the
// fields a row lists in Anzeige show in brackets.

#include "tests/editor/DataGridFixture.h"

#include "forms/sInplaceEdit.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/MemTableTree.h"

#include "basis/DateTime.h"

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using ds::Bookmark;
using ds::FieldType;

namespace {

// Holds a table with two records and a grid of eight rows bound to it, shown in a dialog so that
// the editors take keys. Each test starts on the first record (17, Meier) in a fresh fixture, so
// changes need no undoing.
class DataGridBoundTest : public ::testing::Test {
protected:
    DataGridBoundTest()
    {
        ds::FieldDefList& defs = data.FieldDefs();
        defs.Add(QStringLiteral("ANZAHL"), FieldType::Integer);
        defs.Add(QStringLiteral("PREIS"), FieldType::Float);
        defs.Add(QStringLiteral("DATUM"), FieldType::Date);
        defs.Add(QStringLiteral("AKTIV"), FieldType::Boolean);
        defs.Add(QStringLiteral("STATUS"), FieldType::String, 1);
        defs.Add(QStringLiteral("NAME"), FieldType::String, 20);
        data.CreateTable();
        data.Open();
        AddRecord(17, 2.5, EncodeDate(2023, 12, 24), true, QStringLiteral("A"), QStringLiteral("Meier"));
        AddRecord(3, 0.25, EncodeDate(2024, 2, 1), false, QStringLiteral("I"), QStringLiteral("Schulz"));
        // Appending leaves the last record current, so the cursor goes back to the first before
        // the grid is bound.
        data.First();

        // Row 5 lists codes with descriptions, while STATUS holds one character: the field stores
        // A and the row shows A Aktiv. Row 7 names a field that does not exist, and row 8 names
        // two fields at once.
        std::vector<NodeRow> rows = {
            Row(1, 0, QStringLiteral("Anzahl"), {}, QStringLiteral("ANZAHL")),
            Row(2, 0, QStringLiteral("Preis"), {}, QStringLiteral("PREIS")),
            Row(3, 0, QStringLiteral("Datum"), {}, QStringLiteral("DATUM"), {}, {}, {}, QStringLiteral("!09/09/0000;1;_")),
            Row(4, 0, QStringLiteral("Aktiv"), {}, QStringLiteral("AKTIV")),
            Row(5, 0, QStringLiteral("Status"), {}, QStringLiteral("STATUS"), QStringLiteral("2"), {},
                QStringLiteral("A Aktiv\r\nI Inaktiv")),
            Row(6, 0, QStringLiteral("Name"), {}, QStringLiteral("NAME")),
            Row(7, 0, QStringLiteral("Ohne Feld"), QStringLiteral("bleibt"), QStringLiteral("GIBTESNICHT")),
            Row(8, 0, QStringLiteral("Name und Status"), {}, QStringLiteral("NAME, STATUS")),
        };
        // The index is the row's ID minus one. The defaults are texts in German notation, so 1,5
        // stands for 1.5 and 1.3.2024 for the first of March. Rows 6 to 8 get none.
        rows[0].vorgabe = QStringLiteral("5");
        rows[1].vorgabe = QStringLiteral("1,5");
        rows[2].vorgabe = QStringLiteral("1.3.2024");
        rows[3].vorgabe = QStringLiteral("1");
        rows[4].anzeige = QStringLiteral("NAME, ANZAHL");
        auto* layout = new QVBoxLayout(&dialog);
        grid = new TsDatagrid(&dialog);
        layout->addWidget(grid);
        // The rows are loaded before the data source is set, so that binding finds them and can
        // fill their values.
        grid->SetFielddefsText(NodeImage(rows));
        grid->SetDataSource(&source);
        dialog.show();
        QApplication::processEvents();
    }

    // Leaves the added record current and posted, so a caller that needs another record has to
    // move there itself.
    void AddRecord(int anzahl, double preis, TDateTime datum, bool aktiv, const QString& status, const QString& name)
    {
        data.Append();
        data.FieldByName(QStringLiteral("ANZAHL"))->SetAsInteger(anzahl);
        data.FieldByName(QStringLiteral("PREIS"))->SetAsFloat(preis);
        data.FieldByName(QStringLiteral("DATUM"))->SetAsDateTime(datum);
        data.FieldByName(QStringLiteral("AKTIV"))->SetAsBoolean(aktiv);
        data.FieldByName(QStringLiteral("STATUS"))->SetAsString(status);
        data.FieldByName(QStringLiteral("NAME"))->SetAsString(name);
        data.Post();
    }

    // Looks the bookmark up anew on each call, so no test depends on one staying valid across
    // changes.
    Bookmark Node(int id) const { return grid->NodeTable().Tree().FindNode(id); }
    QString Wert(int id) const { return grid->NodeText(Node(id), NodeFields::Wert); }
    ds::Field& Field(const char* name) { return *data.FieldByName(QString::fromLatin1(name)); }

    // Enters a value the way a user does: go to the row, open the editor, type, press Return. A
    // failed ASSERT leaves this helper but not the calling test, which then goes on to its own
    // checks.
    void TypeValue(int id, const QString& text)
    {
        ASSERT_TRUE(grid->GotoNode(Node(id)));
        ASSERT_TRUE(grid->ShowValueEditor());
        TsInplaceEdit* editor = grid->CellEditor();
        // In a plain editor the selected text is replaced by the first key. A masked editor is
        // emptied and filled from position 0, so the digits 01022024 fall into the date mask as
        // 01.02.2024 without typed separators.
        if (editor->inputMask().isEmpty()) {
            editor->selectAll();
        } else {
            editor->clear();
            editor->setCursorPosition(0);
        }
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
    }

    // The order matters: the source takes the address of the data, and destruction runs backwards,
    // so the dialog with its grid goes first, then the source, then the data.
    ds::MemTable data;
    ds::DataSource source{&data};
    QDialog dialog;
    // Owned by the dialog, its parent widget.
    TsDatagrid* grid = nullptr;
};

TEST_F(DataGridBoundTest, ValuesComeFromTheFieldsAndACodeShowsWithItsDescription)
{
    // Values are shown as German text: a decimal comma, day before month, and 1 or 0 for a
    // Boolean. Row 7 matches no field and keeps its own text.
    EXPECT_EQ(Wert(1), QStringLiteral("17"));
    EXPECT_EQ(Wert(2), QStringLiteral("2,5"));
    EXPECT_EQ(Wert(3), QStringLiteral("24.12.2023"));
    EXPECT_EQ(Wert(4), QStringLiteral("1"));
    EXPECT_EQ(Wert(5), QStringLiteral("A Aktiv"));
    EXPECT_EQ(Wert(6), QStringLiteral("Meier"));
    EXPECT_EQ(Wert(7), QStringLiteral("bleibt"));
    // The listed fields follow the value in brackets.
    EXPECT_EQ(grid->IndexOfNode(Node(5)).data().toString(), QStringLiteral("A Aktiv[Meier][17]"));

    // Moving the data set refreshes them; an empty field empties its row.
    data.Next();
    EXPECT_EQ(Wert(1), QStringLiteral("3"));
    EXPECT_EQ(Wert(4), QStringLiteral("0"));
    EXPECT_EQ(Wert(5), QStringLiteral("I Inaktiv"));
    data.Edit();
    Field("NAME").Clear();
    data.Post();
    EXPECT_EQ(Wert(6), QString());
    // A null field gets no empty brackets: with NAME cleared, ANZAHL follows the value directly.
    EXPECT_EQ(grid->IndexOfNode(Node(5)).data().toString(), QStringLiteral("I Inaktiv[3]"));

    // Unbinding leaves the rows as they are and shows no brackets.
    grid->SetDataSource(nullptr);
    EXPECT_EQ(grid->IndexOfNode(Node(5)).data().toString(), QStringLiteral("I Inaktiv"));
}

// One typed entry and its result: the ID of the grid row, the keys to type, the field to look at
// and the value expected there, with the field's own type.
struct WriteCase {
    int row;
    QString typed;
    const char* field;
    QVariant expected;
};

TEST_F(DataGridBoundTest, ATypedValueGoesIntoItsFieldByTheFieldsType)
{
    // The cases run in turn on the same record. AKTIV starts as true and goes to false, true and
    // false again, so each step shows a real change. The text 7 Stk yields its leading number, and
    // ja counts as false.
    const std::vector<WriteCase> cases = {
        {1, QStringLiteral("42"), "ANZAHL", 42},
        {1, QStringLiteral("7 Stk"), "ANZAHL", 7},
        {2, QStringLiteral("3,75"), "PREIS", 3.75},
        {3, QStringLiteral("01022024"), "DATUM", EncodeDate(2024, 2, 1)},
        {4, QStringLiteral("0"), "AKTIV", false},
        {4, QStringLiteral("1"), "AKTIV", true},
        {4, QStringLiteral("ja"), "AKTIV", false},
        {6, QStringLiteral("Wagner"), "NAME", QStringLiteral("Wagner")},
    };
    for (const WriteCase& c : cases) {
        TypeValue(c.row, c.typed);
        EXPECT_EQ(Field(c.field).Value(), c.expected) << c.field << " " << c.typed.toStdString();
    }
    // Typing puts the data set into Edit state but does not post it, so the record has to be
    // posted by the caller.
    EXPECT_EQ(data.State(), ds::DataSetState::Edit);
    data.Post();
    data.First();
    EXPECT_EQ(Field("NAME").AsString(), QStringLiteral("Wagner"));
    EXPECT_EQ(Wert(6), QStringLiteral("Wagner"));
}

TEST_F(DataGridBoundTest, ARowOfSeveralFieldsShowsThemInBracketsAfterOneOfThemChanged)
{
    TypeValue(6, QStringLiteral("Wagner"));
    // The brackets hold the stored code A, not its description. A change to ANZAHL, which row 8
    // does not name, leaves the text alone.
    EXPECT_EQ(Wert(8), QStringLiteral("[Wagner][A]"));
    TypeValue(1, QStringLiteral("9"));
    EXPECT_EQ(Wert(8), QStringLiteral("[Wagner][A]"));
}

TEST_F(DataGridBoundTest, AnEmptiedDateClearsItsField)
{
    ASSERT_TRUE(grid->GotoNode(Node(3)));
    // Writes to the node table directly, without the editor. Posting the row is what passes the
    // empty text on, and the field becomes null.
    grid->NodeTable().Edit();
    grid->NodeTable().FieldByName(NodeFields::Wert)->SetAsString(QString());
    grid->NodeTable().Post();
    EXPECT_TRUE(Field("DATUM").IsNull());
}

TEST_F(DataGridBoundTest, DefaultsWriteEveryVorgabeIntoItsField)
{
    // The defaults are written into the current record and left unposted, and the rows show them
    // at once: row 1 changes from 17 to 5.
    grid->WriteDefaults();
    EXPECT_EQ(data.State(), ds::DataSetState::Edit);
    EXPECT_EQ(Field("ANZAHL").AsInteger(), 5);
    EXPECT_DOUBLE_EQ(Field("PREIS").AsFloat(), 1.5);
    EXPECT_EQ(Field("DATUM").AsDateTime(), EncodeDate(2024, 3, 1));
    EXPECT_TRUE(Field("AKTIV").AsBoolean());
    // Rows without Vorgabe keep their fields.
    EXPECT_EQ(Field("NAME").AsString(), QStringLiteral("Meier"));
    EXPECT_EQ(Wert(1), QStringLiteral("5"));
}

TEST_F(DataGridBoundTest, TheLinkWritesThePendingEditorTextWhenTheDataSetAsks)
{
    ASSERT_TRUE(grid->GotoNode(Node(6)));
    ASSERT_TRUE(grid->ShowValueEditor());
    TsInplaceEdit* editor = grid->CellEditor();
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Wagner"));
    // Return is not pressed, so Wagner is still in the editor alone. Edit makes the record
    // writable, and UpdateRecord then makes the bound grid hand over its pending text.
    data.Edit();
    data.UpdateRecord();
    EXPECT_EQ(Field("NAME").AsString(), QStringLiteral("Wagner"));
}

TEST_F(DataGridBoundTest, AValueTheFieldRefusesLeavesTheFieldAsItWas)
{
    // The refused 99 raises nothing that reaches the test, and the field keeps the 17 of the first
    // record.
    Field("ANZAHL").SetReadOnly(true);
    TypeValue(1, QStringLiteral("99"));
    EXPECT_EQ(Field("ANZAHL").AsInteger(), 17);
}

} // namespace
