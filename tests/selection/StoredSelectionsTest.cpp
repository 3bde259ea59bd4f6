/*
 * Checks how a selection tree is kept as definition text in a list record, shown again, saved and
 * copied. Two tables take part: the selection list, with one record per stored selection, and the
 * node table, which holds the tree of the current one. The fixture turns a sample tree into
 * definition text; many tests append it to a fresh model, display it and compare labels and built
 * SQL with the sample. Tests of posting, scrolling and deleting call AttachListHandlers first; the
 * others call the display and save methods themselves. ScriptedMsgBox supplies the answers and
 * counts the boxes.
 */
#include "SelectionTestUtil.h"

#include "selection/SelectionFiles.h"

#include "platform/dataset/ToolDataSetToString.h"

#include "basis/BasisDefs.h"
#include "basis/Exceptions.h"
#include "tests/support/ScriptedMsgBox.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace seltest;

// A stored tree: two settings (one with a child), two conditions, one sort entry.
void buildSample(TSelectionModel& model)
{
    // The node numbers that the tests look up follow from the order of these calls. The three
    // groups take 1 to 3, then come Modus 4, Unterpunkt 5, Leer 6, the two conditions 7 and 8, and
    // the sort entry 9. A node added in between shifts the later numbers and the expected count of
    // 9.
    startTree(model);
    const int modus = addSetting(model, u("Modus"), u("Modus"), u("1"));
    model.AddNode(0, modus, u("Unterpunkt"), u("Unter"), u("u"), u("NEIN"));
    addSetting(model, u("Leer"), u("Leer"), u("bleibt"));
    const int a = addCondition(model, model.ConditionGroupId, u("Ort ="), u("Berlin"));
    addCondition(model, a, u("UND Name BEGINNT"), u("m"));
    addSort(model, u("Name"), u("fallend"));
}

// GoogleTest makes a new fixture object for each test, so the sample, its definition and the
// directory are not shared between tests. BasisDefs outlives the fixture, which is why its user
// value is saved and put back.
class StoredSelections : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The old value must be read before it is overwritten, as TearDown has no other source for
        // it. The posting test expects the value set here in AendBed.
        savedUser = BasisDefs->GetValue(u("Bedname"));
        BasisDefs->SetValue(u("Bedname"), u("Meier"));
        buildSample(sample);
        definition = definitionOf(sample);
    }
    void TearDown() override { BasisDefs->SetValue(u("Bedname"), savedUser); }

    // A model whose list holds the sample under "Kunden" and is displayed.
    void displaySample(TSelectionModel& model)
    {
        // The fixed time and user make the stamp predictable: they come back as "01.02.2024
        // 10:30:00 (Meier)" in the display test.
        appendSelection(model, u("Kunden"), definition, u("Meier"), EncodeDate(2024, 2, 1) + EncodeTime(10, 30, 0));
        model.UseStoredTreeNumbers();
        model.FieldList.SetLines(kundenFields());
        model.SelectionList().First();
        model.DisplayCurrentSelection();
    }

    // The directory is removed with the fixture, so files written by a test need no clean-up of
    // their own.
    QTemporaryDir dir;
    QString savedUser;
    TSelectionModel sample;
    QString definition;
};

TEST_F(StoredSelections, DisplayShowsTheStoredTreeCollapsedAtTheSecondRow)
{
    TSelectionModel model;
    QString shownCaption;
    // The callback writes into a local variable, so it has to be in place before displaySample,
    // which triggers the display.
    model.OnSelectionDisplayed = [&](const QString& caption) { shownCaption = caption; };
    displaySample(model);
    // After a display the cursor stands on the second row. This is checked first, before the
    // helpers below walk through the node table.
    EXPECT_EQ(model.NodeTable().RecNo(), 2);

    EXPECT_EQ(labelsInTreeOrder(model), labelsInTreeOrder(sample));
    EXPECT_EQ(model.BuildWhere(), sample.BuildWhere());
    EXPECT_EQ(model.BuildOrder(), u("KUNDEN.NAME DESC "));
    EXPECT_EQ(shownCaption, u("Geändert: 01.02.2024 10:30:00 (Meier)"));
    // The settings' own subtrees are collapsed; the settings group stays open.
    const ds::MemTableTree& tree = model.NodeTable().Tree();
    EXPECT_TRUE(tree.IsExpanded(model.FindNodeById(1)));
    EXPECT_FALSE(tree.IsExpanded(model.FindNodeById(4)));
    // Node 5 is the child of the collapsed node 4, so it has no shown row and 0 is returned. Node
    // 4 itself is under the open group 1.
    EXPECT_EQ(tree.ShownRowOf(model.FindNodeById(5)), 0);
    EXPECT_TRUE(model.Fielddefs().startsWith(u("ID=I¦Parent=S¦Bezeichnung=C51¦Wert=M¦")));
}

TEST_F(StoredSelections, OldDatasetTextDefinitionsStillDisplay)
{
    // RefreshTextImage brings Fielddefs up to date with the tree; that text then serves as a
    // definition in the older format. The assertion on "xml" makes sure that the test really takes
    // the other reading path.
    sample.RefreshTextImage();
    const QString oldDefinition = sample.Fielddefs();
    ASSERT_FALSE(oldDefinition.contains(u("xml")));
    TSelectionModel model;
    model.FieldList.SetLines(kundenFields());
    appendSelection(model, u("Alt"), oldDefinition);
    model.UseStoredTreeNumbers();
    model.DisplayCurrentSelection();
    EXPECT_EQ(labelsInTreeOrder(model), labelsInTreeOrder(sample));
    // The node table takes the structure of the text; ID stays a 32-bit integer.
    EXPECT_EQ(model.NodeTable().FieldByName(NodeFields::Bezeichnung)->Size(), 51);
    EXPECT_EQ(model.NodeTable().FieldByName(NodeFields::ID)->DataType(), ds::FieldType::Integer);
    EXPECT_EQ(model.BuildWhere(), sample.BuildWhere());
}

TEST_F(StoredSelections, UnreadableDefinitionsGiveAnEmptyTreeAndChangeNothingStored)
{
    // The message column tells the two kinds of failure apart: text that starts as XML but cannot
    // be used brings up one box, while text in neither format is passed over without one.
    struct Case {
        const char* name;
        QString definition;
        bool message;
    };
    const Case cases[] = {
        {"xml that does not parse", u("<?xml version=\"1.0\"?><KVRDATEN><DATEN>"), true},
        {"xml without the root", u("<?xml version=\"1.0\"?><ANDERS/>"), true},
        {"neither format", u("kein Format"), false},
    };
    for (const Case& c : cases) {
        TSelectionModel model;
        // The model starts with the three group nodes, so a row count of 0 afterwards proves that
        // the display emptied the table and did not merely leave it empty.
        startTree(model);
        appendSelection(model, u("Kaputt"), c.definition);
        ScriptedMsgBox boxes;
        model.DisplayCurrentSelection();
        EXPECT_EQ(boxes.count(), c.message ? 1 : 0) << c.name;
        EXPECT_EQ(model.NodeTable().StoredRowCount(), 0) << c.name;
        EXPECT_EQ(model.BuildWhere(), QString()) << c.name;
        // A definition that cannot be read stays in the record as it was, and the list is not left
        // in edit state. A later post therefore has nothing to overwrite it with by accident.
        EXPECT_EQ(model.SelectionList().FieldByName(SelectionFields::Definition)->AsString(), c.definition) << c.name;
        EXPECT_EQ(model.SelectionList().State(), ds::DataSetState::Browse) << c.name;
    }
}

TEST_F(StoredSelections, DefinitionValuesOutOfRangeKeepTheRestOfTheTree)
{
    // The numbers are chosen to miss the integer ranges: 40000 is above 32767, the largest signed
    // 16-bit value, and 99999999999 is above 2147483647, the largest signed 32-bit value. The
    // second case declares ID as text, so the oversized number gets through the parsing of the row
    // and meets the range only afterwards.
    struct Case {
        const char* name;
        QString definition;
    };
    const Case cases[] = {
        {"xml", u("<?xml version=\"1.0\"?><KVRDATEN><DATEN><Table><ROW ID=\"1\" Parent=\"0\" Bezeichnung=\"Einstellungen\"/>"
                  "<ROW ID=\"2\" Parent=\"40000\" Bezeichnung=\"Weit weg\"/><ROW ID=\"99999999999\" Bezeichnung=\"Zu gross\"/>"
                  "</Table></DATEN></KVRDATEN>")},
        {"dataset text with the ID as text",
         u("ID=C12¦Parent=S¦Bezeichnung=C51¦ÿ\r\n1¦0¦Einstellungen¦ÿ\r\n2¦0¦Weit weg¦ÿ\r\n99999999999¦0¦Zu gross¦ÿ\r\n")},
    };
    for (const Case& c : cases) {
        TSelectionModel model;
        appendSelection(model, u("Alt"), c.definition);
        model.UseStoredTreeNumbers();
        model.DisplayCurrentSelection();
        // Every node is still there; where a lost ID puts it in the tree does not matter.
        QStringList labels = labelsInTreeOrder(model);
        // The expected list is in sorted order, so the comparison checks that no node is lost or
        // doubled and leaves its position open.
        labels.sort();
        EXPECT_EQ(labels, (QStringList{u("Einstellungen"), u("Weit weg"), u("Zu gross")})) << c.name;
        EXPECT_TRUE(model.NodeTable().Tree().Active()) << c.name;
    }
}

TEST_F(StoredSelections, HostValuesFillSettingsWithoutMarkingAChange)
{
    // Each entry covers one rule. "modus" finds the node Modus despite the different case;
    // "a;b;;c" becomes four lines with the empty third one kept; an empty "Leer=" does not replace
    // the stored "bleibt"; and "Ort" names a condition, which keeps "Berlin".
    TSelectionModel model(THostParams::FromText(u("modus=2\r\nModus.Liste=a;b;;c\r\nLeer=\r\nLeer.Liste=\r\nOrt=Hamburg\r\n")));
    displaySample(model);
    EXPECT_EQ(nodeText(model, 4, NodeFields::Wert), u("2"));
    EXPECT_EQ(nodeText(model, 4, NodeFields::Liste), u("a\r\nb\r\n\r\nc"));
    EXPECT_EQ(nodeText(model, 6, NodeFields::Wert), u("bleibt"));
    // Only settings nodes take host values.
    EXPECT_EQ(nodeText(model, 7, NodeFields::Wert), u("Berlin"));
    // Filling in host values must leave both tables in browse state, or merely looking at a
    // selection would count as a change to be saved.
    EXPECT_EQ(model.SelectionList().State(), ds::DataSetState::Browse);
    EXPECT_EQ(model.NodeTable().State(), ds::DataSetState::Browse);
}

TEST_F(StoredSelections, DefaultFilterPairIsShownButNeverStored)
{
    TSelectionModel model(THostParams::FromText(u("Filter=Kunden aus Berlin\r\nFilterSQL=ORT = \"Berlin\"\r\n")));
    displaySample(model);
    EXPECT_EQ(labelsInTreeOrder(model),
              (QStringList{u("Einstellungen"), u("Modus"), u("Unterpunkt"), u("Leer"), u("Vorgabe Selektion verwenden"),
                           u("Filter"), u("Selektion"), u("Ort ="), u("UND Name BEGINNT"), u("Sortierung"), u("Name")}));
    // The children of 0 are the top-level nodes. The pair stands directly after the settings
    // group, so it is at index 1 and the conditions group moves to index 2.
    const ds::Bookmark vorgabe = model.NodeTable().Tree().ChildrenOf(0).at(1);
    EXPECT_EQ(model.NodeText(vorgabe, NodeFields::Feldname), u("vorgabe"));
    EXPECT_EQ(model.NodeText(vorgabe, NodeFields::Wert), u("JA"));
    EXPECT_EQ(model.NodeText(vorgabe, NodeFields::Button), u("1"));
    const ds::Bookmark filter = model.NodeTable().Tree().ChildrenOf(vorgabe).at(0);
    EXPECT_EQ(model.NodeText(filter, NodeFields::Wert), u("Kunden aus Berlin"));
    EXPECT_EQ(model.NodeText(filter, NodeFields::ReadOnly), u("JA"));

    // Saving leaves the pair out; showing again adds exactly one pair.
    model.SavingQuietly = true;
    model.SelectionList().Edit();
    model.SaveCurrentSelection();
    model.SelectionList().Post();
    EXPECT_FALSE(model.SelectionList().FieldByName(SelectionFields::Definition)->AsString().contains(u("vorgabe")));
    model.DisplayCurrentSelection();
    // The count would be 2 if a display added the pair to a tree that still had it, and 0 if the
    // pair came back only from the definition.
    EXPECT_EQ(labelsInTreeOrder(model).count(u("Vorgabe Selektion verwenden")), 1);

    // Both host texts are needed.
    TSelectionModel one(THostParams::FromText(u("Filter=Kunden aus Berlin\r\n")));
    displaySample(one);
    EXPECT_FALSE(labelsInTreeOrder(one).contains(u("Filter")));
}

TEST_F(StoredSelections, SelectionWithoutDefinitionKeepsTheTreeAndShowsAnEmptyStamp)
{
    // The tree is filled before the display because an empty definition is expected to leave it
    // alone: the three groups and the one condition make the 4 rows. The stamp keeps its fixed
    // parts, with nothing for the date and the user.
    TSelectionModel model;
    startTree(model);
    addCondition(model, model.ConditionGroupId, u("Ort ="), u("x"));
    appendSelection(model, u("Neu"), QString());
    EXPECT_EQ(model.DisplayCurrentSelection(), u("Geändert:  ()"));
    EXPECT_EQ(model.NodeTable().StoredRowCount(), 4);
}

TEST_F(StoredSelections, PostingSavesTheTreeAfterAskingAndWritesTheFile)
{
    TSelectionModel model;
    model.SelectionFile = dir.filePath(u("sel.sel"));
    displaySample(model);
    // The handlers go on after the sample has been appended and displayed, so this set-up runs
    // without them.
    model.AttachListHandlers();
    addCondition(model, model.ConditionGroupId, u("ODER Ort ="), u("Hamburg"));
    ds::MemTable& list = model.SelectionList();

    {
        ScriptedMsgBox boxes;
        boxes.answer(mrNo);
        list.Edit();
        // Refusing the question aborts the post with EAbort. The record stays in edit state and no
        // file is written, so the second block can post again without another Edit.
        EXPECT_THROW(list.Post(), EAbort);
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().code, u("?_JN"));
        EXPECT_EQ(boxes.last().title, u("Selektion"));
        EXPECT_EQ(boxes.last().text, u("Selektion speichern?"));
        EXPECT_EQ(boxes.last().id, u("SELEKTION_867"));
        EXPECT_EQ(list.State(), ds::DataSetState::Edit);
        EXPECT_FALSE(QFile::exists(model.SelectionFile));
    }
    {
        ScriptedMsgBox boxes;
        boxes.answer(mrYes);
        const TDateTime before = Now();
        list.Post();
        EXPECT_EQ(boxes.count(), 1);
        EXPECT_EQ(list.State(), ds::DataSetState::Browse);
        EXPECT_EQ(list.FieldByName(SelectionFields::SQLWhere)->AsString(), model.BuildWhere());
        EXPECT_TRUE(list.FieldByName(SelectionFields::TextWhere)->AsString().contains(u("ODER Ort = \"Hamburg\"")));
        EXPECT_EQ(list.FieldByName(SelectionFields::AendBed)->AsString(), u("Meier"));
        // TDateTime counts in days, so 1.0 / 86400 is one second. The allowance covers a stored
        // time without fractions: if before is 10:30:00.7 and the record holds 10:30:00, the check
        // still passes.
        EXPECT_GE(list.FieldByName(SelectionFields::AendDatum)->AsDateTime(), before - 1.0 / 86400);
    }
    // The file now holds the new tree; reading it back shows the same conditions.
    TSelectionModel back;
    back.SelectionFile = model.SelectionFile;
    ASSERT_TRUE(back.OpenSelectionFile());
    back.FieldList.SetLines(kundenFields());
    back.SelectionList().First();
    back.DisplayCurrentSelection();
    EXPECT_EQ(back.BuildWhere(), model.BuildWhere());
    EXPECT_EQ(labelsInTreeOrder(back), labelsInTreeOrder(model));
}

TEST_F(StoredSelections, ScrollingDisplaysAndDeletingWritesTheFile)
{
    TSelectionModel model;
    model.SelectionFile = dir.filePath(u("sel.sel"));
    displaySample(model);
    TSelectionModel other;
    startTree(other);
    addCondition(other, other.ConditionGroupId, u("Nr ="), u("5"));
    appendSelection(model, u("Andere"), definitionOf(other));
    model.AttachListHandlers();
    // Moving to the first record and on to the second makes sure that the cursor really changes,
    // as the display is expected from the scroll alone; the test calls no display method after
    // attaching the handlers.
    model.SelectionList().First();
    model.SelectionList().Next();
    EXPECT_EQ(model.BuildWhere(), u("KUNDEN.NR = 5"));
    model.SelectionList().First();
    EXPECT_EQ(model.BuildWhere(), sample.BuildWhere());

    ScriptedMsgBox boxes;
    // The current record is "Kunden" here, so "Andere" must be the only one in the file. Nothing
    // was posted after the handlers were attached, which means that the deletion is what writes
    // it, and without a question.
    model.SelectionList().Delete();
    EXPECT_EQ(boxes.count(), 0);
    TSelectionModel back;
    back.SelectionFile = model.SelectionFile;
    ASSERT_TRUE(back.OpenSelectionFile());
    ASSERT_EQ(back.SelectionList().RecordCount(), 1);
    EXPECT_EQ(back.SelectionList().FieldByName(SelectionFields::Bezeichnung)->AsString(), u("Andere"));
}

TEST_F(StoredSelections, UniqueNamesForCopies)
{
    TSelectionModel model;
    for (const char* name : {"Alle Adressen", "alle adressen_2", "Kunden_x", "A_B_7"})
        appendSelection(model, u(name), QString());
    struct Case {
        const char* name;
        const char* unique;
    };
    // A numeric ending counts on and any other ending after the last underscore is replaced. "Alle
    // Adressen_1" would become _2, but "alle adressen_2" is taken regardless of case, so it gets
    // _3. "Kunden_x" drops the x, and "A_B_7" changes only its last part. For the length limit,
    // "_100" leaves 16 of 20 characters, which cuts "Kunden ohne Namen" to "Kunden ohne Name".
    const Case cases[] = {
        {"Alle Adressen", "Alle Adressen_1"}, {"Alle Adressen_1", "Alle Adressen_3"}, {"Kunden_x", "Kunden_1"},
        {"A_B_7", "A_B_8"},                   {"_", "_1"},                             {"", "_1"},
        // The name field holds 20 characters: the base gives way to the number.
        {"Kunden ohne Namen in", "Kunden ohne Namen_1"}, {"Kunden ohne Namen in der Kartei", "Kunden ohne Namen_1"},
        {"Kunden ohne Namen_99", "Kunden ohne Name_100"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(model.UniqueSelectionName(u(c.name)), u(c.unique)) << c.name;
}

TEST_F(StoredSelections, NewSelectionAsCopyOrNewTree)
{
    // Yes copies the current tree with its 9 nodes, No starts one with the 3 groups, and Cancel
    // leaves both the list and the tree alone.
    struct Case {
        const char* name;
        int answer;
        int records;
        int nodes;
    };
    const Case cases[] = {
        {"copy", mrYes, 2, 9},
        {"new", mrNo, 2, 3},
        {"cancel", mrCancel, 1, 9},
    };
    for (const Case& c : cases) {
        TSelectionModel model;
        displaySample(model);
        model.AttachListHandlers();
        ScriptedMsgBox boxes;
        boxes.answer(c.answer);
        model.NewSelection(u("Selektion"));
        ASSERT_EQ(boxes.count(), 1) << c.name;
        EXPECT_EQ(boxes.last().code, u("?_JNA"));
        EXPECT_EQ(boxes.last().id, u("SELEKTION_1438"));
        ds::MemTable& list = model.SelectionList();
        // The new record is still being inserted and not yet part of RecordCount, so it is added
        // by hand: 1 stored plus 1 pending gives the expected 2.
        EXPECT_EQ(list.RecordCount() + (list.State() == ds::DataSetState::Insert ? 1 : 0), c.records) << c.name;
        EXPECT_EQ(model.NodeTable().StoredRowCount(), c.nodes) << c.name;
        // After Cancel there is no new record, so the checks on its state and name do not apply.
        if (c.answer == mrCancel)
            continue;
        EXPECT_EQ(list.State(), ds::DataSetState::Insert) << c.name;
        EXPECT_EQ(list.FieldByName(SelectionFields::Bezeichnung)->AsString(), u("Kunden_1")) << c.name;
        if (c.answer == mrNo) {
            EXPECT_EQ(labelsInTreeOrder(model), (QStringList{u("Einstellungen"), u("Selektion"), u("Sortierung")}));
            EXPECT_EQ(nodeText(model, 1, NodeFields::Feldname), u("4"));
            EXPECT_EQ(model.NextConditionKey, 2000);
        }
    }
}

TEST_F(StoredSelections, NewSelectionFirstSavesOrDropsPendingChanges)
{
    for (const int answer : {int(mrYes), int(mrNo), int(mrCancel)}) {
        TSelectionModel model;
        model.SelectionFile = dir.filePath(u("pending.sel"));
        // The three rounds share the fixture's directory, and the file from the Yes round would
        // spoil the check that No and Cancel write nothing.
        QFile::remove(model.SelectionFile);
        displaySample(model);
        model.AttachListHandlers();
        addCondition(model, model.ConditionGroupId, u("ODER Ort ="), u("Neu"));
        // Edit makes the changed tree a pending change of the record; this state is what brings up
        // the extra question.
        model.SelectionList().Edit();
        ScriptedMsgBox boxes;
        boxes.answer(answer);
        // The second answer is for the question about copy or new tree, which comes only when the
        // first is not cancelled. Cancelling it there keeps the outcome of the first answer
        // visible.
        boxes.answer(mrCancel);
        model.NewSelection(u("Selektion"));
        EXPECT_EQ(boxes.boxes().first().text, u("Aktuelle Selektion Speichern?"));
        EXPECT_EQ(boxes.boxes().first().id, u("SELEKTION_1430"));
        // Ja posts without the save question; Abbrechen ends the command at once.
        EXPECT_EQ(boxes.count(), answer == mrCancel ? 1 : 2) << answer;
        EXPECT_EQ(QFile::exists(model.SelectionFile), answer == mrYes) << answer;
        EXPECT_EQ(model.SelectionList().State(), answer == mrCancel ? ds::DataSetState::Edit : ds::DataSetState::Browse);
        // Nein redisplays the stored tree, dropping the new condition.
        EXPECT_EQ(labelsInTreeOrder(model).contains(u("ODER Ort =")), answer != mrNo) << answer;
    }
}

TEST_F(StoredSelections, OpeningWithoutAFileStartsAllAdressen)
{
    TSelectionModel model;
    model.SelectionFile = dir.filePath(u("none.sel"));
    // False means that no file was read, yet the model is usable afterwards: one record and a tree
    // of three groups. The file is not created by this either.
    EXPECT_FALSE(model.OpenSelectionFile());
    ASSERT_EQ(model.SelectionList().RecordCount(), 1);
    EXPECT_EQ(model.SelectionList().FieldByName(SelectionFields::Bezeichnung)->AsString(), u("Alle Adressen"));
    EXPECT_EQ(labelsInTreeOrder(model), (QStringList{u("Einstellungen"), u("Selektion"), u("Sortierung")}));
    EXPECT_EQ(nodeText(model, 2, NodeFields::Feldname), u("0"));
    EXPECT_FALSE(QFile::exists(model.SelectionFile));
    EXPECT_FALSE(model.Fielddefs().isEmpty());
}

TEST_F(StoredSelections, LoadingAnotherFileReplacesTheListOrLeavesHandlersOff)
{
    TSelectionModel writer;
    appendSelection(writer, u("Fremd"), definition);
    const QString other = dir.filePath(u("other.stdsel"));
    // The writer only produces a file for the model to load; its own list is not used again.
    writer.SaveSelectionsXml(other, u("Selektion"), writer.SelectionList());

    TSelectionModel model;
    model.SelectionFile = dir.filePath(u("mine.sel"));
    displaySample(model);
    model.AttachListHandlers();
    ASSERT_TRUE(model.LoadOtherSelectionFile(other));
    EXPECT_TRUE(model.ListHandlersAttached());
    ASSERT_EQ(model.SelectionList().RecordCount(), 1);
    EXPECT_EQ(model.SelectionList().FieldByName(SelectionFields::Bezeichnung)->AsString(), u("Fremd"));
    // Loading replaces the records in memory but does not write them to the model's own file,
    // although the handlers are attached again by then.
    EXPECT_FALSE(QFile::exists(model.SelectionFile));

    // This is well-formed XML with a foreign root element. The file is closed before loading so
    // that its content has left the buffer.
    QFile bad(dir.filePath(u("bad.sel")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("<ANDERS/>");
    bad.close();
    ScriptedMsgBox boxes;
    EXPECT_FALSE(model.LoadOtherSelectionFile(bad.fileName()));
    EXPECT_EQ(boxes.count(), 1);
    // A failed load has already emptied the list. With the handlers off, later changes to that
    // empty list do not run them.
    EXPECT_FALSE(model.ListHandlersAttached());
    EXPECT_EQ(model.SelectionList().RecordCount(), 0);
}

} // namespace
