/*
 * Saves selections as XML, loads them again, and checks what survives and how bad sources are
 * handled. Rows go from a model's selection list through SaveSelectionsXml into a file in a
 * temporary folder; the tests then look at the bytes, parse them, or load them with
 * LoadSelectionsXml into another model. The field list travels in the same file, so a load can
 * replace the target model's list. A missing or incomplete source makes the load return false, an
 * unknown format also shows a message box, and a failed write throws.
 */
#include "SelectionTestUtil.h"

#include "selection/SelectionFiles.h"

#include "platform/xml/XmlDocument.h"

#include "basis/Exceptions.h"
#include "tests/support/ScriptedMsgBox.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace seltest;

// Gives the names in the order they stand in the element, so that comparing the list checks both
// the order and which attributes were left out.
QStringList attributeNames(const xml::Element& element)
{
    QStringList names;
    for (const xml::Attribute& attribute : element.Attributes())
        names << attribute.name;
    return names;
}

// GoogleTest builds a new fixture for each test, so no test sees the files or rows of another.
class SelectionFiles : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test goes on with paths below a
    // folder that was never created.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const char* name) const { return dir.filePath(u(name)); }

    // Removes the folder and its files when the fixture is destroyed.
    QTemporaryDir dir;
    TSelectionModel model;
};

TEST_F(SelectionFiles, DocumentLayoutOfASelectionFile)
{
    // One row has a time of day and the other falls on midnight, so the two forms of the timestamp
    // can be compared below.
    appendSelection(model, u("Alle Adressen"), u("<?xml ...?>"), u("Meier"), EncodeDate(2024, 2, 1) + EncodeTime(10, 30, 0));
    appendSelection(model, u("Kunden"), u("def"), u("Müller"), EncodeDate(2024, 2, 1));
    model.FieldList.SetLines({u("Ort=KUNDEN.ORT Char"), u("Name=KUNDEN.NAME Char"), u("Nr=KUNDEN.NR Integer")});
    const QString file = path("kunden.sel");
    // The call both writes the file and returns the document's text; the two are compared further
    // down by parsing the bytes.
    const QString text = model.SaveSelectionsXml(file, u("Selektion"), model.SelectionList());

    const QByteArray bytes = ReadBytes(file);
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"windows-1252\"?>"));
    // The escape \xFC ends before the "l", which is no hex digit, so the expected text holds the
    // single byte FC for "ü".
    EXPECT_TRUE(bytes.contains("AENDBED=\"M\xFCller\"")); // one byte per character, windows-1252
    xml::Document doc;
    ASSERT_NO_THROW(doc.Read(bytes));
    EXPECT_EQ(doc.ToText(), text);

    xml::Element root = doc.Root();
    EXPECT_EQ(root.Name(), u("KVRDATEN"));
    xml::Element metaTable = root.FirstChildNamed(u"METADATEN").FirstChildNamed(u"Table");
    EXPECT_EQ(metaTable.AttributeValue(u"TableName"), u("Selektion"));
    // Each definition is folded into NAME:TYPE:SIZE, so one comparison covers order, type and size
    // of all columns.
    QStringList defs;
    for (const xml::Element& field : metaTable.FirstChildNamed(u"FIELDDEF").Children())
        defs << field.AttributeValue(u"NAME") + u(":") + field.AttributeValue(u"TYPE") + u(":")
                    + field.AttributeValue(u"SIZE");
    EXPECT_EQ(defs, (QStringList{u("BEZEICHNUNG:VARCHAR:20"), u("DEFINITION:MEMO:0"), u("SQLWhere:MEMO:0"),
                                 u("TextWhere:MEMO:0"), u("SQLOrder:MEMO:0"), u("TextOrder:MEMO:0"),
                                 u("AENDBED:VARCHAR:20"), u("AENDDATUM:TIMESTAMP:0"), u("NR:AUTOINC:0")}));
    xml::Element metaList = root.FirstChildNamed(u"METADATEN").FirstChildNamed(u"Stringliste");
    EXPECT_EQ(metaList.AttributeValue(u"Name"), u("DATENBANKFELDER"));
    // The metadata just name the list; its lines stand in the Stringliste under DATEN.
    EXPECT_FALSE(metaList.FirstChild());

    xml::Element daten = root.FirstChildNamed(u"DATEN");
    const auto rows = daten.FirstChildNamed(u"Table").Children();
    // Must be fatal, since rows[0] and rows[1] are read next.
    ASSERT_EQ(rows.size(), 2u);
    // Empty fields have no attribute; the time is left out at midnight.
    EXPECT_EQ(attributeNames(rows[0]),
              (QStringList{u("BEZEICHNUNG"), u("DEFINITION"), u("AENDBED"), u("AENDDATUM"), u("NR")}));
    EXPECT_EQ(rows[0].AttributeValue(u"AENDDATUM"), u("01.02.2024 10:30:00"));
    EXPECT_EQ(rows[1].AttributeValue(u"AENDDATUM"), u("01.02.2024"));
    // appendSelection sets no NR, so the 2 comes from the list's own numbering.
    EXPECT_EQ(rows[1].AttributeValue(u"NR"), u("2"));
    const auto lines = daten.FirstChildNamed(u"Stringliste").Children();
    ASSERT_EQ(lines.size(), 3u);
    // On saving, each line gets a ROW of its own whose one attribute is named after the line's
    // index: the first is 0="Ort=KUNDEN.ORT Char", the second has the name 1.
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(lines[size_t(i)].Attributes().size(), 1u);
        EXPECT_EQ(lines[size_t(i)].Attributes()[0].name, QString::number(i));
        EXPECT_EQ(lines[size_t(i)].Attributes()[0].value, model.FieldList.Lines()[i]);
    }

    // Without a file name the document holds no field list and nothing is written.
    const QString inMemory = model.SaveSelectionsXml(QString(), u("Selektion"), model.SelectionList());
    EXPECT_FALSE(inMemory.contains(u("DATENBANKFELDER")));
}

TEST_F(SelectionFiles, DefinitionsLeaveOutTheDefaultFilterNodes)
{
    ds::MemTable& nodes = model.NodeTable();
    // The first five names are to be dropped whatever their letter case. "FILTERN" must stay,
    // which shows that the whole name is compared and not just its beginning.
    const char* names[] = {"vorgabe", "Filter", "FILTER", "E", "e f", "FILTERN", "Gruppe", ""};
    for (const char* name : names) {
        // One null value per column; columns not set below stay null, which is how the later rows
        // come to have no Parent.
        std::vector<QVariant> values(size_t(nodes.FieldCount()));
        // Counted before the row is added, so the IDs run from 1 to 8.
        values[size_t(nodes.FieldIndex(NodeFields::ID))] = nodes.StoredRowCount() + 1;
        values[size_t(nodes.FieldIndex(NodeFields::Feldname))] = u(name);
        // The first node has Parent 0, the others none.
        if (nodes.StoredRowCount() == 0)
            values[size_t(nodes.FieldIndex(NodeFields::Parent))] = 0;
        nodes.AppendRow(values);
    }
    nodes.Tree().Deactivate();
    // The table name "Definition" is what switches the filter on; the same nodes are saved under
    // "Selektion" below without it.
    const QString text = model.SaveSelectionsXml(QString(), u("Definition"), nodes);
    xml::Document doc;
    ASSERT_TRUE(doc.ParseText(text));
    QStringList written;
    for (const xml::Element& row : doc.FindElement(u"DATEN").FirstChildNamed(u"Table").Children())
        written << row.AttributeValue(u"Feldname");
    EXPECT_EQ(written, (QStringList{u("FILTERN"), u("Gruppe"), QString()}));

    // Under any other table name every row is written; Parent 0 is an attribute, an
    // empty Parent none.
    const QString all = model.SaveSelectionsXml(QString(), u("Selektion"), nodes);
    ASSERT_TRUE(doc.ParseText(all));
    const auto rows = doc.FindElement(u"DATEN").FirstChildNamed(u"Table").Children();
    ASSERT_EQ(rows.size(), std::size(names));
    EXPECT_EQ(rows[0].AttributeValue(u"Parent"), u("0"));
    // A null pointer tells an absent attribute from one that is present but empty, which
    // AttributeValue alone would not show.
    EXPECT_EQ(rows[1].FindAttribute(u"Parent"), nullptr);
}

TEST_F(SelectionFiles, EveryValueSurvivesSavingAndLoading)
{
    // Supplies a real definition as a test value: an XML text that itself becomes an attribute
    // value in the outer file, so its markup and entities have to be escaped a second time.
    TSelectionModel inner;
    startTree(inner);
    addCondition(inner, inner.ConditionGroupId, u("Ort ="), u("\"Berlin\" & <Köln>\r\nŁódź"));
    const QString definition = definitionOf(inner);
    // Makes sure the value really is nested XML, as the case would otherwise prove little.
    ASSERT_TRUE(definition.contains(u("xml")));

    // Each value has its own risk. An XML parser turns raw line breaks and tabs in attributes into
    // blanks, quotes and angle brackets clash with the markup, "Ł" and the emoji do not exist in
    // windows-1252, and XML 1.0 does not allow the control characters 1 and 1F.
    const QString values[] = {
        definition,
        u("line\r\nbreak\ttab  blanks "),
        u("quotes \" ' and & < >"),
        u("€ Ł 😀 ¦ ÿ"),
        QString(QChar(1)) + u("\x1f controls"),
    };
    for (const QString& value : values) {
        ds::MemTable& list = model.SelectionList();
        list.Append();
        list.FieldByName(SelectionFields::Bezeichnung)->SetAsString(u("S"));
        // The values go into memo fields because the name column holds 20 characters and would cut
        // them.
        for (const QString& memo : {SelectionFields::Definition, SelectionFields::SQLWhere, SelectionFields::TextOrder})
            list.FieldByName(memo)->SetAsString(value);
        list.Post();
    }
    // The aliases take part in the test as well: the second has blanks and an ampersand, which
    // needs escaping in the file.
    model.FieldList.SetLines({u("Kunde=KUNDEN.NAME Char"), u("Ort & Land=KUNDEN.ORT Char")});
    const QString file = path("round.sel");
    model.SaveSelectionsXml(file, u("Selektion"), model.SelectionList());

    TSelectionModel back;
    int fieldListChanges = 0;
    // Counts the notifications, to show that a load replacing two lines reports one change and not
    // one per line.
    back.OnFieldListChanged = [&] { ++fieldListChanges; };
    ASSERT_TRUE(back.LoadSelectionsXml(file, QString(), back.SelectionList()));
    ASSERT_EQ(back.SelectionList().RecordCount(), int(std::size(values)));
    // Compares all columns and not just the three memos, so the number given on appending must
    // come back too.
    for (int row = 0; row < back.SelectionList().RecordCount(); ++row)
        for (int field = 0; field < back.SelectionList().FieldCount(); ++field)
            EXPECT_EQ(back.SelectionList().RowValue(row, field), model.SelectionList().RowValue(row, field))
                << row << " " << field;
    EXPECT_EQ(back.FieldList.Lines(), model.FieldList.Lines());
    EXPECT_EQ(back.FieldList.Aliases(), (QStringList{u("Kunde"), u("Ort & Land")}));
    EXPECT_EQ(fieldListChanges, 1);
}

// The condition words beyond the comparisons live in the same labels and values: a
// file with them, and one with the comparisons only, reads and writes back byte for byte.
TEST_F(SelectionFiles, ConditionWordsKeepTheFileFormatByteForByte)
{
    // Returns the definition text of a fresh tree. Without newWords it holds two comparisons, one
    // nested below the other; with it four more conditions follow that use the other words.
    const auto build = [](bool newWords) {
        TSelectionModel tree;
        startTree(tree);
        const int a = addCondition(tree, tree.ConditionGroupId, u("Ort ="), u("Berlin"));
        addCondition(tree, a, u("UND Datum >="), u("1.2.2004"));
        if (newWords) {
            const int b = addCondition(tree, tree.ConditionGroupId, u("ODER NICHT Nr zwischen"), u("10000;19999"));
            // The value has a semicolon inside quotes and doubled quotes. It must come back
            // unchanged, since the file keeps it as plain text.
            addCondition(tree, b, u("UND \"Mein Ort\" eine_von"), u("Berlin;\"Bad; Tölz\";\"sagt \"\"ja\"\"\""));
            addCondition(tree, tree.ConditionGroupId, u("ODER Datum zwischen"), u("Monatsanfang-1M;Monatsanfang-1T"));
            addCondition(tree, tree.ConditionGroupId, u("ODER Datum jahrestag_in"), u("14"));
        }
        tree.ApplyPrefixes();
        return definitionOf(tree);
    };
    for (const bool newWords : {false, true}) {
        TSelectionModel writer;
        writer.FieldList.SetLines(kundenFields());
        // User and date are fixed arguments, so the files do not depend on who runs the test or
        // when.
        appendSelection(writer, u("Eine"), build(newWords), u("Müller"), EncodeDate(2026, 12, 24));
        const QString first = path("first.sel");
        writer.SaveSelectionsXml(first, u("Selektion"), writer.SelectionList());

        // The reader gets no field list of its own. What it writes to the second file, field list
        // included, must therefore come from the first, or the bytes differ.
        TSelectionModel reader;
        ASSERT_TRUE(reader.LoadSelectionsXml(first, QString(), reader.SelectionList()));
        const QString second = path("second.sel");
        reader.SaveSelectionsXml(second, u("Selektion"), reader.SelectionList());
        EXPECT_EQ(ReadBytes(second), ReadBytes(first)) << newWords;
        // Guards the test itself: the word has to be in the file just when the builder was told to
        // add it, otherwise both rounds would compare the same content.
        EXPECT_EQ(ReadBytes(first).contains("zwischen"), newWords);
    }
}

// One file content and what loading it should do. The return value and the message are separate
// because a load can fail silently.
struct LoadCase {
    const char* name;
    QByteArray bytes;
    bool read;
    // False together with read = false means well-formed XML with the right root but without DATEN
    // or its Table.
    bool message;
    // Rows the load adds to the one already in the list.
    int rows;
};

TEST_F(SelectionFiles, BadFilesNeitherCrashNorChangeTheList)
{
    // Kept in a variable because the "truncated" case uses its first half, which breaks off before
    // the closing tags.
    const QByteArray good = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<KVRDATEN><DATEN><Table TableName=\"S\">"
                            "<ROW BEZEICHNUNG=\"Eins\" NR=\"7\"/><ROW BEZEICHNUNG=\"Zwei\"/></Table></DATEN></KVRDATEN>\r\n";
    // Three groups: contents that load despite odd case, depth, quoting, entities or control
    // bytes; contents that are rejected with a message; and two that are rejected without one. The
    // zero byte is added through QByteArray(1, '\0') because a conversion from a plain literal
    // would stop at it.
    const LoadCase cases[] = {
        {"good", good, true, false, 2},
        {"lower-case names", "<kvrdaten><daten><table><row bezeichnung=\"x\"/></table></daten></kvrdaten>", true, false, 1},
        {"DATEN found deeper", "<KVRDATEN><X><DATEN><Table><ROW BEZEICHNUNG=\"x\"/></Table></DATEN></X></KVRDATEN>", true,
         false, 1},
        {"unquoted values", "<KVRDATEN><DATEN><Table><ROW BEZEICHNUNG=x NR=3/></Table></DATEN></KVRDATEN>", true, false, 1},
        {"unknown entity kept", "<KVRDATEN><DATEN><Table><ROW BEZEICHNUNG=\"&foo;\"/></Table></DATEN></KVRDATEN>", true,
         false, 1},
        {"control bytes",
         QByteArray("<KVRDATEN><DATEN><Table><ROW BEZEICHNUNG=\"a\x01\x02") + QByteArray(1, '\0')
             + "z\"/></Table></DATEN></KVRDATEN>",
         true, false, 1},
        {"empty file", "", false, true, 0},
        {"not XML", "BEZEICHNUNG=C21\xA6\xFF\r\n", false, true, 0},
        {"wrong root", "<ANDERS><DATEN><Table><ROW BEZEICHNUNG=\"x\"/></Table></DATEN></ANDERS>", false, true, 0},
        {"truncated", good.left(good.size() / 2), false, true, 0},
        {"mismatched tags", "<KVRDATEN><DATEN><Table></DATEN></Table></KVRDATEN>", false, true, 0},
        {"attribute without value", "<KVRDATEN><DATEN><Table><ROW BEZEICHNUNG/></Table></DATEN></KVRDATEN>", false, true, 0},
        {"no DATEN", "<KVRDATEN><METADATEN/></KVRDATEN>", false, false, 0},
        {"DATEN without Table", "<KVRDATEN><DATEN><Stringliste/></DATEN></KVRDATEN>", false, false, 0},
    };
    for (const LoadCase& c : cases) {
        TSelectionModel target;
        // This row must stay first in all cases. A good file adds its rows behind it, so "good"
        // ends with 1 + 2 = 3 records, while a rejected one leaves 1.
        appendSelection(target, u("Vorher"), QString());
        const QString file = path("bad.sel");
        // A fatal failure inside a helper returns from the helper alone; this wrapper also ends
        // the test, so no case runs on a file that was not written.
        ASSERT_NO_FATAL_FAILURE(WriteBytes(file, c.bytes));
        // Created anew for each case, so the count covers this load and not the earlier ones.
        ScriptedMsgBox boxes;
        EXPECT_EQ(target.LoadSelectionsXml(file, QString(), target.SelectionList()), c.read) << c.name;
        EXPECT_EQ(target.SelectionList().RecordCount(), 1 + c.rows) << c.name;
        EXPECT_EQ(target.SelectionList().RowValue(0, 0).toString(), u("Vorher")) << c.name;
        // Fatal, because last() below needs a recorded box.
        ASSERT_EQ(boxes.count(), c.message ? 1 : 0) << c.name;
        if (c.message) {
            EXPECT_EQ(boxes.last().code, u("!O"));
            EXPECT_EQ(boxes.last().title, u("XML-Fehler"));
            EXPECT_EQ(boxes.last().id, u("SELEKTION_236"));
            EXPECT_EQ(boxes.last().text, u("Fehler: XML-Datei '") + file + u("' hat ein unbekanntes Format."));
        }
    }
}

TEST_F(SelectionFiles, ValuesAreConvertedAndCutByTheirFields)
{
    // The attribute name is in lower case and still finds its column, while "Unbekannt" has no
    // column and must not disturb the load.
    const QByteArray bytes = "<KVRDATEN><DATEN><Table><ROW bezeichnung=\"Ein sehr langer Selektionsname\" "
                             "AENDDATUM=\"01.02.2024 10:30:00\" NR=\"41\" Unbekannt=\"x\"/></Table></DATEN></KVRDATEN>";
    const QString file = path("values.sel");
    ASSERT_NO_FATAL_FAILURE(WriteBytes(file, bytes));
    ASSERT_TRUE(model.LoadSelectionsXml(file, QString(), model.SelectionList()));
    ds::MemTable& list = model.SelectionList();
    // The 30 characters are cut to the column's 20: "Ein sehr langer " takes 16, which leaves room
    // for "Sele".
    EXPECT_EQ(list.FieldByName(SelectionFields::Bezeichnung)->AsString(), u("Ein sehr langer Sele"));
    EXPECT_EQ(list.FieldByName(SelectionFields::AendDatum)->AsDateTime(), EncodeDate(2024, 2, 1) + EncodeTime(10, 30, 0));
    EXPECT_EQ(list.FieldByName(SelectionFields::Nr)->AsInteger(), 41);

    // A number the field cannot hold leaves that field empty; the rest still loads.
    ASSERT_NO_FATAL_FAILURE(WriteBytes(file, "<KVRDATEN><DATEN><Table><ROW BEZEICHNUNG=\"A\" NR=\"99999999999\"/><ROW BEZEICHNUNG=\"B\" "
                     "AENDDATUM=\"kein Datum\"/></Table></DATEN></KVRDATEN>"));
    // A new model, because the fixture's model already holds the row loaded above and the count of
    // 2 would be off.
    TSelectionModel other;
    ASSERT_TRUE(other.LoadSelectionsXml(file, QString(), other.SelectionList()));
    ASSERT_EQ(other.SelectionList().RecordCount(), 2);
    // Moves to row B, whose unreadable date must not cost the row or its name.
    other.SelectionList().Last();
    EXPECT_EQ(other.SelectionList().FieldByName(SelectionFields::Bezeichnung)->AsString(), u("B"));

    // A field list in a definition text replaces the list too.
    ASSERT_TRUE(model.LoadSelectionsXml(
        QString(), u("<KVRDATEN><DATEN><Table/><Stringliste><ROW 0=\"A=T.A Char\" 1=\"B=T.B Date\"/></Stringliste></DATEN></KVRDATEN>"),
        model.SelectionList()));
    // Here one ROW carries both lines as attributes 0 and 1, so the reader accepts this form
    // besides the one ROW per line that saving writes. The empty Table is enough for the load to
    // succeed.
    EXPECT_EQ(model.FieldList.Lines(), (QStringList{u("A=T.A Char"), u("B=T.B Date")}));
}

TEST_F(SelectionFiles, MissingSourcesReadNothingWithoutAMessage)
{
    // Stands before all three loads, so the single check at the end covers a missing file, a call
    // with neither file nor text, and a folder.
    ScriptedMsgBox boxes;
    EXPECT_FALSE(model.LoadSelectionsXml(path("missing.sel"), QString(), model.SelectionList()));
    EXPECT_FALSE(model.LoadSelectionsXml(QString(), QString(), model.SelectionList()));
    // The path exists but cannot be read as a file, which a mere test for existence would not
    // notice.
    QDir(dir.path()).mkdir(u("folder.sel"));
    EXPECT_FALSE(model.LoadSelectionsXml(path("folder.sel"), QString(), model.SelectionList()));
    EXPECT_EQ(boxes.count(), 0);
}

TEST_F(SelectionFiles, AFailedWriteRaisesAndKeepsTheOldFile)
{
    appendSelection(model, u("Eins"), QString());
    const QString file = path("keep.sel");
    model.SaveSelectionsXml(file, u("Selektion"), model.SelectionList());
    const QByteArray before = ReadBytes(file);
    // The list now differs from the saved file, so a write reaching keep.sel would change its
    // bytes.
    appendSelection(model, u("Zwei"), QString());
    // Two ways to fail: the parent folder does not exist, and the target is itself a folder.
    EXPECT_THROW(model.SaveSelectionsXml(path("missing/keep.sel"), u("Selektion"), model.SelectionList()), Exception);
    EXPECT_THROW(model.SaveSelectionsXml(dir.path(), u("Selektion"), model.SelectionList()), Exception);
    EXPECT_EQ(ReadBytes(file), before);
    // The exceptions leave the rows in memory alone, so the user could save again under another
    // name.
    EXPECT_EQ(model.SelectionList().RecordCount(), 2);
}

} // namespace
