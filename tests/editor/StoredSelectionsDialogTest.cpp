// The stored selections in the dialog: switching with the save question, copies and
// new selections, renaming and deleting, the host's values and default filter, the
// faults of the file (a failed write, an unreadable file), other selection files.

#include "tests/editor/EditorFixture.h"

#include "editor/sDataGrid.h"
#include "forms/sGrid.h"
#include "forms/sInplaceEdit.h"
#include "selection/NodeTable.h"
#include "tests/dbsupport/TestDatabase.h"
#include "tests/selection/SelectionTestUtil.h"

#include "basis/MsgBox.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

namespace edtest {
namespace {

// Runs the save question of a row change with both answers: Nein cancels the move and keeps the
// edit unsaved, Ja writes the edit and then moves.
TEST_F(EditorTest, SwitchingWithChangesAsksAndNeinKeepsThemOnScreen)
{
    WriteTwoSelections(FilePath());
    Open();
    TypeValue(u("Ort ="), u("Bonn"));
    ASSERT_TRUE(Changed());

    // The answer has to be set before the click, because the box opens and closes while the click
    // is being handled.
    boxes.answer(mrNo);
    ClickListRow(1);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().id, u("SELEKTION_867"));
    EXPECT_EQ(CurrentName(), u("Kunden")) << "the move does not take place";
    EXPECT_TRUE(Changed());
    EXPECT_EQ(Value(u("Ort =")), u("Bonn"));
    // The file still has Köln: the edit so far lives in the tree alone.
    EXPECT_EQ(StoredSelections(FilePath()).first(), u("Kunden|KUNDEN.ORT = \"Köln\""));

    boxes.answer(mrYes);
    ClickListRow(1);
    EXPECT_EQ(CurrentName(), u("Große Nummern"));
    EXPECT_EQ(TreeLabels(), (QStringList{u("Einstellungen"), u("Selektion"), u("Nr >"), u("Sortierung")}));
    // The edit went into the row that was left, and the row moved to is unchanged in the file.
    EXPECT_EQ(StoredSelections(FilePath()),
              (QStringList{u("Kunden|KUNDEN.ORT = \"Bonn\""), u("Große Nummern|KUNDEN.NR > 10")}));
    // This stamp was stored with the second selection. The first one, saved a moment ago, shows
    // the current user further down.
    EXPECT_TRUE(form->LA_Aenderung->text().startsWith(u("Geändert: 01.02.2025")));

    ClickListRow(0);
    EXPECT_EQ(Value(u("Ort =")), u("Bonn"));
    EXPECT_TRUE(form->LA_Aenderung->text().endsWith(u("(Tester)"))) << form->LA_Aenderung->text().toStdString();
}

// Escape in the list discards changes, after a question of its own. Nein has the opposite effect
// to the one in the row change: there it keeps the edit, here it lets the edit go.
TEST_F(EditorTest, EscapeInTheListAsksBeforeTheChangesGo)
{
    WriteTwoSelections(FilePath());
    Open();
    TypeValue(u("Ort ="), u("Bonn"));
    form->GR_Sel->setFocus();
    boxes.answer(mrCancel);
    QTest::keyClick(form->GR_Sel, Qt::Key_Escape);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().id, u("SELEKTION_1430"));
    EXPECT_TRUE(Changed());
    EXPECT_EQ(Value(u("Ort =")), u("Bonn"));
    EXPECT_TRUE(form->isVisible());

    boxes.answer(mrNo);
    // The same key again, now answered with Nein: the dialog drops Bonn and rebuilds the tree from
    // the stored Köln.
    QTest::keyClick(form->GR_Sel, Qt::Key_Escape);
    EXPECT_FALSE(Changed());
    EXPECT_EQ(Value(u("Ort =")), u("Köln")) << "the stored tree comes back";
}

// One question decides what Insert makes: Ja copies the current selection with its tree, Nein
// starts a bare one. Either way the name is derived from the current one and the new row counts as
// changed until it is saved.
TEST_F(EditorTest, InsertMakesACopyOrANewSelectionWithUniqueNames)
{
    WriteTwoSelections(FilePath());
    Open();
    form->GR_Sel->setFocus();
    boxes.answer(mrYes); // a copy
    QTest::keyClick(form->GR_Sel, Qt::Key_Insert);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().id, u("SELEKTION_1438"));
    EXPECT_EQ(CurrentName(), u("Kunden_1"));
    EXPECT_TRUE(Changed());
    EXPECT_EQ(Value(u("Ort =")), u("Köln")) << "the copy has the tree it was made from";

    // Until this click the copy is a pending row; saving appends it to the file behind the two
    // existing selections.
    ClickNavigator(u("SAVE"));
    EXPECT_FALSE(Changed());
    EXPECT_EQ(ListedNames(), (QStringList{u("Kunden"), u("Große Nummern"), u("Kunden_1")}));
    EXPECT_EQ(StoredSelections(FilePath()).last(), u("Kunden_1|KUNDEN.ORT = \"Köln\""));

    boxes.answer(mrNo); // a new one
    ClickNavigator(u("INSERT"));
    // The current name is Kunden_1, yet the new one is Kunden_2 and not Kunden_1_1: the number is
    // counted up instead of a second one being added.
    EXPECT_EQ(CurrentName(), u("Kunden_2"));
    // A new selection consists of the three top nodes without conditions. Sortierung has to get
    // the id 3.
    EXPECT_EQ(TreeLabels(), (QStringList{u("Einstellungen"), u("Selektion"), u("Sortierung")}));
    EXPECT_EQ(form->Model().NodeId(Node(u("Sortierung"))), 3);

    // With changes pending, Abbrechen at the first question ends the command.
    boxes.clear();
    // Kunden_2 has not been saved, so the question about pending changes comes before the copy
    // question. A count of one box shows that the second question was never reached.
    boxes.answer(mrCancel);
    ClickNavigator(u("INSERT"));
    EXPECT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().id, u("SELEKTION_1430"));
    EXPECT_EQ(CurrentName(), u("Kunden_2"));
    EXPECT_TRUE(Changed());
}

// The name field holds 20 characters, and "Kunden ohne Namen in" fills it exactly. Typing, saving
// and copying have to respect that limit without an error and without losing the new row.
TEST_F(EditorTest, ALongNameIsCutToTheNameFieldAndTheSelectionStays)
{
    WriteTwoSelections(FilePath());
    Open();
    struct Case {
        const char* what;
        int answer; // to "eine Kopie anlegen?"
        QStringList tree;
    };
    // The order of the cases matters: the copy is made from the bare selection that the first case
    // has just saved, so both expect the same three nodes.
    const Case cases[] = {
        {"new", mrNo, {u("Einstellungen"), u("Selektion"), u("Sortierung")}},
        {"copy", mrYes, {u("Einstellungen"), u("Selektion"), u("Sortierung")}},
    };
    for (const Case& c : cases) {
        boxes.clear();
        boxes.answer(c.answer);
        form->GR_Sel->setFocus();
        QTest::keyClick(form->GR_Sel, Qt::Key_Insert);
        // Insert leaves the new row current, and F2 opens the cell editor on its name, so the
        // typing goes to the new selection and not to Kunden.
        QTest::keyClick(form->GR_Sel, Qt::Key_F2);
        TsInplaceEdit* editor = form->GR_Sel->InplaceEditor();
        ASSERT_NE(editor, nullptr) << c.what;
        editor->selectAll();
        QTest::keyClicks(editor, u("Kunden ohne Namen in der Kartei"));
        EXPECT_EQ(editor->text(), u("Kunden ohne Namen in")) << c.what << ": the cell takes what the field holds";
        QTest::keyClick(editor, Qt::Key_Return);
        // The editor hands its text over in a queued call. It has to run before SAVE, or the row
        // would be stored under its proposed name.
        QApplication::processEvents();
        ClickNavigator(u("SAVE"));
        EXPECT_EQ(boxes.count(), 1) << c.what << ": no box but the copy question";
        EXPECT_FALSE(Changed()) << c.what;
        EXPECT_EQ(CurrentName(), u("Kunden ohne Namen in")) << c.what;
        EXPECT_EQ(TreeLabels(), c.tree) << c.what;
    }
    // The copy of a name that fills the field: the number takes the place of its end.
    EXPECT_EQ(ListedNames(), (QStringList{u("Kunden"), u("Große Nummern"), u("Kunden ohne Namen in"),
                                          u("Kunden ohne Namen in")}));
    boxes.clear();
    boxes.answer(mrYes);
    // Two characters go to "_1", which leaves 18 of the name. The 18th is a blank and is dropped,
    // so the result is "Kunden ohne Namen_1" with 19 characters. The typed name, in contrast, was
    // accepted twice as it stood.
    QTest::keyClick(form->GR_Sel, Qt::Key_Insert);
    ClickNavigator(u("SAVE"));
    EXPECT_EQ(ListedNames().last(), u("Kunden ohne Namen_1"));
    // The two selections from the start, the new one and the two copies.
    EXPECT_EQ(StoredSelections(FilePath()).size(), 5);
}

// Renaming reaches the file with SAVE, whereas deleting writes it at once, with no SAVE in
// between.
TEST_F(EditorTest, RenamingAndDeletingWriteTheFile)
{
    WriteTwoSelections(FilePath());
    Open();
    form->GR_Sel->setFocus();
    QTest::keyClick(form->GR_Sel, Qt::Key_F2);
    TsInplaceEdit* editor = form->GR_Sel->InplaceEditor();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, u("Kunden in Bonn"));
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    // An answer stands ready, but no box is expected to use it; the count of 0 is the actual
    // check.
    boxes.answer(mrYes);
    ClickNavigator(u("SAVE"));
    EXPECT_EQ(boxes.count(), 0) << "SAVE asks nothing";
    EXPECT_EQ(StoredSelections(FilePath()).first(), u("Kunden in Bonn|KUNDEN.ORT = \"Köln\""));

    boxes.answer(mrYes); // the grid's delete confirmation
    // Ctrl+Delete removes the current row after the grid's confirmation. The row behind it becomes
    // current and its tree is shown.
    QTest::keyClick(form->GR_Sel, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(StoredSelections(FilePath()), QStringList{u("Große Nummern|KUNDEN.NR > 10")});
    EXPECT_EQ(CurrentName(), u("Große Nummern"));
    EXPECT_EQ(TreeLabels(), (QStringList{u("Einstellungen"), u("Selektion"), u("Nr >"), u("Sortierung")}));
}

// The host can preset a setting and its pick list through the parameters. Such values are shown
// but must not raise the save question, since the user has changed nothing.
TEST_F(EditorTest, HostValuesGoIntoSettingsNodesWithoutCountingAsAChange)
{
    WriteTwoSelections(FilePath());
    // The list arrives in one line with semicolons, as 1;2;3, and is kept in the node as three
    // lines.
    Open(Params(u("Etiketten=3\r\nEtiketten.Liste=1;2;3")));
    EXPECT_EQ(Value(u("Etiketten je Adresse")), u("3"));
    EXPECT_EQ(form->Model().NodeText(Node(u("Etiketten je Adresse")), NodeFields::Liste), u("1\r\n2\r\n3"));
    EXPECT_FALSE(Changed());
    // The first dialog has to be gone before Open builds the second one on the same file.
    form.reset();

    Open(Params(u("Etiketten=")));
    EXPECT_EQ(Value(u("Etiketten je Adresse")), u("1")) << "an empty host value keeps the stored one";
}

// Every text the property grid shows, all rows and columns.
QStringList ShownTexts(const QAbstractItemModel& model, const QModelIndex& parent = {})
{
    // Both roles are read, so a text that appears just when a cell is edited is found as well.
    QStringList texts;
    for (int row = 0; row < model.rowCount(parent); ++row)
        for (int column = 0; column < model.columnCount(parent); ++column) {
            const QModelIndex index = model.index(row, column, parent);
            texts << model.data(index, Qt::DisplayRole).toString() << model.data(index, Qt::EditRole).toString();
            // Child rows hang on the index of column 0. Descending from the other columns too
            // could list them again.
            if (column == 0)
                texts << ShownTexts(model, index);
        }
    return texts;
}

// Looks for the secrets in the three places where they could come out: the texts of the property
// grid, the saved file and the text returned to the host.
TEST_F(EditorTest, CredentialsAreNeitherShownNorSavedNorReturned)
{
    seltest::writeSelectionNamingTheCredentials(FilePath());

    Open(Params(u("DBpassword=Geheim-4711\r\n")));
    ASSERT_TRUE(form->Database().Connected());
    // The rows for the credentials stay in the tree, but their values are blank although the
    // connection is up.
    EXPECT_EQ(Value(u("Kennwort")), QString());
    EXPECT_EQ(Value(u("Benutzer")), QString());
    EXPECT_EQ(Value(u("Datenbank")), QString());
    // Among these are the password passed in the host's parameters and the path of the test
    // database.
    const QStringList secrets{u("Geheim-4711"), u("aus-der-Datei"), u("SYSDBA"), TestDatabase::Shared().Path()};
    const QStringList shown = ShownTexts(*form->GR_1->model());
    // Without this check the search below would also pass on an empty list of texts.
    ASSERT_TRUE(shown.contains(u("Modus")));
    for (const QString& secret : secrets)
        EXPECT_FALSE(shown.join(u("|")).contains(secret)) << secret.toStdString();

    // The change gives SAVE something to write, so the file read next comes from the dialog and
    // not from the preparation of the test.
    TypeValue(u("Modus"), u("2"));
    ClickNavigator(u("SAVE"));
    const QByteArray file = ReadBytes(FilePath());
    // The name of the field may stay in the file; it is its value that must be missing.
    ASSERT_TRUE(file.contains("dbPassword"));
    form->BT_OK->click();
    for (const QString& secret : secrets) {
        EXPECT_FALSE(file.contains(secret.toUtf8())) << secret.toStdString();
        EXPECT_FALSE(form->ReturnValue.contains(secret)) << secret.toStdString();
    }
    EXPECT_TRUE(form->ReturnValue.contains(u("\r\nModus=2\r\n"))) << form->ReturnValue.toStdString();
}

// The host's default filter adds a pair of rows to the tree. They belong to this call of the
// dialog and not to the stored selection, so they must neither be saved nor be added twice.
TEST_F(EditorTest, TheDefaultFilterPairIsShownOnceAfterSavingAndShowingAgain)
{
    WriteTwoSelections(FilePath());
    // The condition contains an equals sign itself. It has to be split at the first one, so that
    // ORT = 'Bonn' arrives whole.
    Open(Params(u("Filter=Alle aus Bonn\r\nFilterSQL=ORT = 'Bonn'")));
    EXPECT_EQ(Count(u("vorgabe")), 1);
    EXPECT_EQ(Value(u("Filter")), u("Alle aus Bonn"));
    TypeValue(u("Ort ="), u("Essen"));
    ClickNavigator(u("SAVE"));
    // Going to the other row and back builds the tree anew from the list. Had SAVE stored the
    // pair, it would now be there twice.
    ClickListRow(1);
    ClickListRow(0);
    EXPECT_EQ(Count(u("vorgabe")), 1);
    EXPECT_EQ(Count(u("Filter")), 1);
    EXPECT_EQ(Value(u("Ort =")), u("Essen"));
    EXPECT_FALSE(ReadBytes(FilePath()).contains("Vorgabe Selektion verwenden"));

    form->BT_OK->click();
    // While vorgabe is JA the host's own condition is returned, although the tree now says Essen.
    EXPECT_TRUE(form->ReturnValue.contains(u("\r\nvorgabe=JA\r\nFilter=Alle aus Bonn\r\nSQLWhere=ORT = 'Bonn'\r\n")))
        << form->ReturnValue.toStdString();
}

// Separates the two steps of saving: posting the row into the list succeeds, writing the file
// fails. The posted state has to survive so that the user can try again.
TEST_F(EditorTest, AFailedWriteIsShownAndTheListKeepsItsPostedState)
{
    WriteTwoSelections(FilePath());
    Open();
    // The file's place is taken by a directory: the new file cannot be put there.
    ASSERT_TRUE(QFile::remove(FilePath()));
    ASSERT_TRUE(QDir(dir.path()).mkdir(u("kunden.sel")));
    TypeValue(u("Ort ="), u("Bonn"));
    ClickNavigator(u("SAVE"));
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_TRUE(boxes.last().text.contains(FilePath())) << boxes.last().text.toStdString();
    // The edit counts as saved because the list has taken it, even though the file has not been
    // written.
    EXPECT_FALSE(Changed());
    EXPECT_EQ(form->Model().SelectionList().FieldByName(SelectionFields::SQLWhere)->AsString(), u("KUNDEN.ORT = \"Bonn\""));
    EXPECT_EQ(Value(u("Ort =")), u("Bonn"));
    EXPECT_TRUE(QFileInfo(FilePath()).isDir());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 0) << "no temporary file is left behind";

    // Saving at the end fails the same way: the dialog stays open with the changes.
    TypeValue(u("Ort ="), u("Essen"));
    boxes.clear();
    boxes.answer(mrYes);
    form->BT_OK->click();
    // The first box is the save question, the second reports the failed write.
    ASSERT_EQ(boxes.count(), 2);
    EXPECT_EQ(boxes.boxes().at(0).id, u("SELEKTION_268"));
    EXPECT_TRUE(boxes.last().text.contains(FilePath()));
    EXPECT_TRUE(form->isVisible());
    // A caller reading the result now must not take the failed attempt for a confirmed selection.
    EXPECT_EQ(form->ReturnValue, u("False")) << "nothing is confirmed while the dialog stays";
    EXPECT_EQ(Value(u("Ort =")), u("Essen"));

    // Once the place is free again, the next close asks once more and writes.
    ASSERT_TRUE(QDir(dir.path()).rmdir(u("kunden.sel")));
    boxes.clear();
    boxes.answer(mrYes);
    form->BT_OK->click();
    // The question alone: with the place free, no error box follows it, and the dialog closes.
    EXPECT_EQ(boxes.count(), 1);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(StoredSelections(FilePath()).first(), u("Kunden|KUNDEN.ORT = \"Essen\""));
}

// A file that cannot be parsed is replaced by a fresh list on the screen, but its bytes must not
// get lost. They are copied to a second file right before the first write.
TEST_F(EditorTest, AnUnreadableFileIsKeptBesideItselfBeforeItIsWrittenOver)
{
    {
        QFile broken(FilePath());
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        // The text breaks off inside an attribute. The enclosing block closes the file, so that
        // all bytes are on disk before they are read back for the comparison.
        broken.write("<KVRDATEN><DATEN><Table><ROW BEZEICHNUNG=\"halb");
    }
    const QByteArray before = ReadBytes(FilePath());
    Open();
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().id, u("SELEKTION_236"));
    // Instead of an empty list the user gets one default selection to work with.
    EXPECT_EQ(ListedNames(), QStringList{u("Alle Adressen")});
    EXPECT_EQ(ReadBytes(FilePath()), before) << "opening writes nothing";

    boxes.answer(mrNo); // a new selection
    ClickNavigator(u("INSERT"));
    ClickNavigator(u("SAVE"));
    // The end of the backup's name is not fixed, hence the search by pattern.
    const QStringList backups = QDir(dir.path()).entryList({u("kunden.sel.unlesbar-*")}, QDir::Files);
    ASSERT_EQ(backups.size(), 1);
    EXPECT_EQ(ReadBytes(dir.filePath(backups.first())), before);
    EXPECT_EQ(boxes.last().id, u("SELEKTION_1600"));
    EXPECT_TRUE(boxes.last().text.contains(dir.filePath(backups.first()))) << boxes.last().text.toStdString();
    // Neither selection has a condition, so nothing follows the bar. The second name is derived
    // from the first by the usual number.
    EXPECT_EQ(StoredSelections(FilePath()), (QStringList{u("Alle Adressen|"), u("Alle Adressen_1|")}));

    // Only the first write keeps a copy.
    ClickNavigator(u("INSERT"));
    ClickNavigator(u("SAVE"));
    EXPECT_EQ(QDir(dir.path()).entryList({u("kunden.sel.unlesbar-*")}, QDir::Files).size(), 1);
}

TEST_F(EditorTest, LoadingAndSavingOtherSelectionFiles)
{
    WriteTwoSelections(FilePath());
    const QString other = dir.filePath(u("andere.sel"));
    Open();
    // The handler takes the place of the file chooser: it checks the proposed path and returns the
    // target straight away.
    form->ChooseFileToSave = [&](const QString& proposal) {
        EXPECT_EQ(proposal, FilePath());
        return other;
    };
    QAction* save = form->PopupMenu1->findChild<QAction*>(u("SelektionSpeichern1"));
    ASSERT_NE(save, nullptr);
    save->trigger();
    // All stored selections go into the other file, not just the current one.
    EXPECT_EQ(StoredSelections(other), StoredSelections(FilePath()));
    EXPECT_EQ(StoredFieldList(other).size(), 7);

    // The other file with one selection replaces the list; pending changes are asked for first.
    {
        // A model of its own writes the file, independent of the open dialog. Each row is posted
        // before the next Append and before the list is saved.
        TSelectionModel writer;
        writer.SelectionList().Append();
        writer.SelectionList().FieldByName(SelectionFields::Bezeichnung)->SetAsString(u("Einzeln"));
        writer.SelectionList().Post();
        writer.SelectionList().Append();
        writer.SelectionList().FieldByName(SelectionFields::Bezeichnung)->SetAsString(u("Zweite"));
        writer.SelectionList().Post();
        writer.SaveSelectionsXml(other, u("Selektion"), writer.SelectionList());
    }
    TypeValue(u("Ort ="), u("Bonn"));
    // The directories are compared as QDir objects, so a different spelling of the same path, such
    // as a trailing slash, does not matter.
    form->ChooseFileToLoad = [&](const QString& directory, const QString&) {
        EXPECT_EQ(QDir(directory), QDir(dir.path()));
        return other;
    };
    boxes.answer(mrCancel);
    form->PopupMenu1->findChild<QAction*>(u("Selektionladen1"))->trigger();
    EXPECT_EQ(ListedNames().size(), 2) << "Abbrechen keeps everything";
    EXPECT_EQ(Value(u("Ort =")), u("Bonn"));
    // Ja stores Bonn in the file that was in use, and then the list is replaced. The last check of
    // the test reads that old file, not the loaded one.
    boxes.answer(mrYes);
    form->PopupMenu1->findChild<QAction*>(u("Selektionladen1"))->trigger();
    EXPECT_EQ(ListedNames(), (QStringList{u("Einzeln"), u("Zweite")}));
    EXPECT_EQ(CurrentName(), u("Einzeln")) << "the first is current";
    EXPECT_EQ(StoredSelections(FilePath()).first(), u("Kunden|KUNDEN.ORT = \"Bonn\"")) << "Ja saved the change first";
}

// After a failed load there is no valid list any more. The dialog shows nothing in its place,
// leaves the file in use alone and can still be closed with OK.
TEST_F(EditorTest, AFailedLoadLeavesTheListEmptyAndNothingIsSavedAutomatically)
{
    WriteTwoSelections(FilePath());
    const QByteArray before = ReadBytes(FilePath());
    const QString broken = dir.filePath(u("kaputt.stdsel"));
    {
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // This is well-formed XML with a foreign root element, unlike the truncated file of the
        // test above. Both end in the same message.
        file.write("<andere><DATEN/></andere>");
    }
    Open();
    form->ChooseFileToLoad = [&](const QString&, const QString&) { return broken; };
    form->PopupMenu1->findChild<QAction*>(u("Selektionladen1"))->trigger();
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().id, u("SELEKTION_236"));
    EXPECT_TRUE(boxes.last().text.contains(broken));
    EXPECT_TRUE(ListedNames().isEmpty());
    // With the handlers detached, nothing that happens in the empty list can start a save.
    EXPECT_FALSE(form->Model().ListHandlersAttached());
    EXPECT_EQ(ReadBytes(FilePath()), before) << "the file in use is not written";
    EXPECT_TRUE(TreeLabels().isEmpty()) << "nothing of the selection before is shown";
    // Date and user are both empty, which leaves the two blanks before the empty brackets.
    EXPECT_EQ(form->LA_Aenderung->text(), u("Geändert:  ()"));
    form->BT_OK->click();
    EXPECT_TRUE(form->ReturnValue.startsWith(u("ModalResult=True"))) << form->ReturnValue.toStdString();
    // The conditions of the selection shown before must not slip into the result.
    EXPECT_FALSE(form->ReturnValue.contains(u("Köln"))) << form->ReturnValue.toStdString();
}

// The line below the tree shows when and by whom a selection was last changed. It has to move on
// with a save and also has to be filled for a row that is not saved yet.
TEST_F(EditorTest, TheStampFollowsSavingAndCreating)
{
    WriteTwoSelections(FilePath());
    Open();
    EXPECT_TRUE(form->LA_Aenderung->text().endsWith(u("(Anna)"))) << form->LA_Aenderung->text().toStdString();
    TypeValue(u("Ort ="), u("Bonn"));
    ClickNavigator(u("SAVE"));
    // The current time is not known to the test, so it checks that the old date has gone instead
    // of comparing the whole text.
    EXPECT_FALSE(form->LA_Aenderung->text().startsWith(u("Geändert: 01.02.2025"))) << "saved now";
    EXPECT_TRUE(form->LA_Aenderung->text().endsWith(u("(Tester)"))) << form->LA_Aenderung->text().toStdString();

    for (const int answer : {mrYes, mrNo}) { // a copy, a new one
        boxes.answer(answer);
        ClickNavigator(u("INSERT"));
        const QString stamp = form->LA_Aenderung->text();
        EXPECT_TRUE(stamp.endsWith(u("(Tester)"))) << stamp.toStdString();
        // A blank between the colon and another blank before the bracket is how an empty time
        // looks, as in the text after a failed load.
        EXPECT_FALSE(stamp.contains(u(":  ("))) << "a time: " << stamp.toStdString();
        // The second round meets two questions: this Nein is for the pending copy, and the Nein
        // set at the top of the loop is for the copy question.
        boxes.answer(mrNo); // the pending one is dropped before the next
    }
}

} // namespace
} // namespace edtest
