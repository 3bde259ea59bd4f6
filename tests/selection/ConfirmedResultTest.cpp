/*
 * Checks the lines that a confirmed selection hands back to its host, each as name=value with a
 * CRLF at its end. The texts come from trees built in memory, from stored definitions shown again
 * together with host parameters, and from selection files read by SelectionBatchResult. Where a
 * definition is shown again, the field list is set and the selection appended before
 * DisplayCurrentSelection builds the nodes that the result is read from. The sample tree and its
 * computed lines are shared, so a change to buildSample must be matched in kComputed and in the
 * batch texts.
 */
#include "SelectionTestUtil.h"

#include "selection/SelectionBatch.h"

#include "basis/Exceptions.h"
#include "tests/support/ScriptedMsgBox.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace seltest;

// The sample tree: settings Modus and Kunde, one condition, one sort entry.
void buildSample(TSelectionModel& model)
{
    startTree(model);
    addSetting(model, u("Modus"), u("Modus"), u("1"));
    addSetting(model, u("Kunde"), u("Kunde"), u("Müller"));
    addCondition(model, model.ConditionGroupId, u("Ort ="), u("Berlin"));
    addSort(model, u("Name"), u("steigend"));
}

// The SQL lines name the columns and the Text lines the aliases of the same condition and sort
// entry. These four lines follow the settings, in this order.
const QString kComputed = u("SQLWhere=KUNDEN.ORT = \"Berlin\"\r\nTextWhere=Ort = \"Berlin\"\r\n"
                            "SQLOrder=KUNDEN.NAME\r\nTextOrder=Name steigend\r\n");

// The function in build fills a fresh model, and expected is the whole result, so a surplus line
// fails as well as a missing one.
struct ResultCase {
    const char* name;
    std::function<void(TSelectionModel&)> build;
    QString hostParams;
    QString expected;
};

// Setting a name that is already in the list replaces that line where it stands, whatever the case
// of the name: the setting sqlwhere=alt turns into the computed SQLWhere line and stays ahead of
// Modus. Setting an empty value removes the line, so without conditions a setting called SQLWhere
// disappears.
TEST(ConfirmedResult, LinesFollowTheStringListRules)
{
    const ResultCase cases[] = {
        {"no conditions and no sort entries",
         [](TSelectionModel& m) {
             startTree(m);
             addSetting(m, u("Modus"), u("Modus"), u("1"));
         },
         QString(), u("ModalResult=True\r\nSelektion_Bezeichnung=Kunden\r\nModus=1\r\n")},
        {"settings, conditions and sort", buildSample, QString(),
         u("ModalResult=True\r\nSelektion_Bezeichnung=Kunden\r\nModus=1\r\nKunde=Müller\r\n") + kComputed},
        {"a setting named like a computed line is overwritten in its place",
         [](TSelectionModel& m) {
             startTree(m);
             addSetting(m, u("Alt"), u("sqlwhere"), u("alt"));
             addSetting(m, u("Modus"), u("Modus"), u("1"));
             addCondition(m, m.ConditionGroupId, u("Ort ="), u("Berlin"));
         },
         QString(),
         u("ModalResult=True\r\nSelektion_Bezeichnung=Kunden\r\nSQLWhere=KUNDEN.ORT = \"Berlin\"\r\nModus=1\r\n"
           "TextWhere=Ort = \"Berlin\"\r\n")},
        {"an empty condition removes a setting of that name",
         [](TSelectionModel& m) {
             startTree(m);
             addSetting(m, u("Alt"), u("SQLWhere"), u("alt"));
         },
         QString(), u("ModalResult=True\r\nSelektion_Bezeichnung=Kunden\r\n")},
        {"settings with empty values write no line",
         [](TSelectionModel& m) {
             buildSample(m);
             addSetting(m, u("Leer"), u("Leer"), QString());
         },
         QString(), u("ModalResult=True\r\nSelektion_Bezeichnung=Kunden\r\nModus=1\r\nKunde=Müller\r\n") + kComputed},
    };
    for (const ResultCase& c : cases) {
        TSelectionModel model(THostParams::FromText(c.hostParams));
        c.build(model);
        // The name given here becomes the Selektion_Bezeichnung line.
        appendSelection(model, u("Kunden"), QString());
        EXPECT_EQ(model.ConfirmedResult(), c.expected) << c.name;
    }
}

// With JA in any case the host's texts replace the computed lines: FilterSQL becomes SQLWhere,
// Filter becomes TextWhere, OrderSQL becomes SQLOrder and Sortierung becomes TextOrder. A text the
// host did not give writes no line, so SQLOrder is absent in the first case. With NEIN the tree's
// own conditions and sort entry count.
TEST(ConfirmedResult, DefaultFilterReturnsTheHostsOwnTexts)
{
    const QString host = u("Filter=Kunden aus Berlin\r\nFilterSQL=ORT = 'B'\r\nSortierung=nach Name\r\n");
    struct Case {
        const char* choice;
        QString params;
        QString tail;
    };
    const Case cases[] = {
        {"JA", host,
         u("vorgabe=JA\r\nFilter=Kunden aus Berlin\r\nSQLWhere=ORT = 'B'\r\nTextWhere=Kunden aus Berlin\r\n"
           "TextOrder=nach Name\r\n")},
        {"ja", host + u("OrderSQL=NAME\r\n"),
         u("vorgabe=ja\r\nFilter=Kunden aus Berlin\r\nSQLWhere=ORT = 'B'\r\nTextWhere=Kunden aus Berlin\r\n"
           "SQLOrder=NAME\r\nTextOrder=nach Name\r\n")},
        {"NEIN", host, u("vorgabe=NEIN\r\nFilter=Kunden aus Berlin\r\n") + kComputed},
    };
    for (const Case& c : cases) {
        TSelectionModel model;
        buildSample(model);
        // The sample is turned into its stored form first, because the choice of the default
        // filter appears when a definition is shown in a model that has the host's parameters.
        const QString definition = definitionOf(model);
        TSelectionModel shown(THostParams::FromText(c.params));
        shown.FieldList.SetLines(kundenFields());
        appendSelection(shown, u("Kunden"), definition);
        shown.UseStoredTreeNumbers();
        shown.DisplayCurrentSelection();
        // The choice is the second node under the root, so a new node placed before it would make
        // this test write to the wrong one.
        const ds::Bookmark vorgabe = shown.NodeTable().Tree().ChildrenOf(0).at(1);
        const int position = shown.NodeTable().StoredPosition(vorgabe);
        // The value is written straight into the node's column and comes back as typed: "ja" stays
        // in lower case in the result.
        shown.NodeTable().SetStoredValue(position, shown.NodeTable().FieldIndex(NodeFields::Wert), u(c.choice));
        EXPECT_EQ(shown.ConfirmedResult(),
                  u("ModalResult=True\r\nSelektion_Bezeichnung=Kunden\r\nModus=1\r\nKunde=Müller\r\n") + c.tail)
            << c.choice;
    }
}

// Each credential value contains the same marker word, so one search finds any of them. The names
// differ in case from those in the stored definition, which shows that they are matched regardless
// of case. Modus is the ordinary setting for comparison.
const QString kCredentialParams = u("DatabaseName=/daten/geheim-db.fdb\r\nDBUserName=geheim-benutzer\r\n"
                                    "DBpassword=geheim-kennwort\r\nModus=2\r\n");

TEST(ConfirmedResult, CredentialsNeverEnterANodeTheResultOrTheFile)
{
    const QString stored = definitionNamingTheCredentials();
    // Without this marker in the stored text, the search for it at the end would pass without
    // having tested anything.
    ASSERT_TRUE(stored.contains(u("aus-der-Datei-1")));
    TSelectionModel model(THostParams::FromText(kCredentialParams));
    model.FieldList.SetLines(kundenFields());
    appendSelection(model, u("Kunden"), stored);
    model.UseStoredTreeNumbers();
    model.DisplayCurrentSelection();

    // Every node of the tree is listed as Feldname=Wert. The credential nodes must be present but
    // empty, holding neither the host's value nor the one from the file.
    QStringList values;
    for (const ds::Bookmark node : model.NodeTable().Tree().TreeOrder())
        values << model.NodeText(node, NodeFields::Feldname) + u("=") + model.NodeText(node, NodeFields::Wert);
    EXPECT_TRUE(values.contains(u("dbPassword="))) << values.join(u(" | ")).toStdString();
    EXPECT_TRUE(values.contains(u("DBUSERNAME=")));
    EXPECT_TRUE(values.contains(u("databasename=")));
    EXPECT_TRUE(values.contains(u("Modus=2"))) << "other settings still take the host's value";

    const QString result = model.ConfirmedResult();
    // The empty credential nodes write no line, by the same rule as other settings without a
    // value.
    EXPECT_EQ(result, u("ModalResult=True\r\nSelektion_Bezeichnung=Kunden\r\nModus=2\r\n"));

    model.SavingQuietly = true;
    // The record is put into edit state before the tree is saved into it, and Post completes the
    // change before the definition is read back.
    model.SelectionList().Edit();
    model.SaveCurrentSelection();
    model.SelectionList().Post();
    const QString saved = model.SelectionList().FieldByName(SelectionFields::Definition)->AsString();
    EXPECT_TRUE(saved.contains(u("dbPassword"))) << "the node itself stays";
    for (const QString& secret : {u("geheim"), u("aus-der-Datei")})
        EXPECT_FALSE(saved.contains(secret)) << secret.toStdString();
}

// Each test gets a new fixture and so its own directory, which is deleted with its files when the
// fixture ends. The order of the two selections in the file matters, because an empty name picks
// the first.
class BatchResult : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running without its file.
        ASSERT_TRUE(dir.isValid());
        file = dir.filePath(u("kunden.sel"));
        TSelectionModel first;
        buildSample(first);
        TSelectionModel second;
        startTree(second);
        addCondition(second, second.ConditionGroupId, u("Nr >"), u("10"));
        TSelectionModel writer;
        writer.FieldList.SetLines(kundenFields());
        appendSelection(writer, u("Kunden"), definitionOf(first));
        appendSelection(writer, u("Große Nummern"), definitionOf(second));
        writer.SaveSelectionsXml(file, u("Selektion"), writer.SelectionList());
    }

    QTemporaryDir dir;
    QString file;
};

// The result is bytes, with ü as FC and ß as DF. The literal is split after DF because the
// following e would otherwise be read as another hex digit. Names match regardless of case, and a
// filter from the host sets vorgabe to JA without anyone choosing it.
TEST_F(BatchResult, ReturnsWhatOkReturnsInWindows1252)
{
    struct Case {
        const char* name;
        QString params;
        QByteArray expected;
    };
    const Case cases[] = {
        {"", QString(),
         "ModalResult=True\r\nSelektion_Bezeichnung=Kunden\r\nModus=1\r\nKunde=M\xFCller\r\n"
         "SQLWhere=KUNDEN.ORT = \"Berlin\"\r\nTextWhere=Ort = \"Berlin\"\r\nSQLOrder=KUNDEN.NAME\r\nTextOrder=Name steigend\r\n"},
        {"große NUMMERN", QString(),
         "ModalResult=True\r\nSelektion_Bezeichnung=Gro\xDF" "e Nummern\r\nSQLWhere=KUNDEN.NR > 10\r\nTextWhere=Nr > 10\r\n"},
        {"kunden", u("Modus=7\r\nFilter=Alle\r\nFilterSQL=1=1\r\n"),
         "ModalResult=True\r\nSelektion_Bezeichnung=Kunden\r\nModus=7\r\nKunde=M\xFCller\r\nvorgabe=JA\r\nFilter=Alle\r\n"
         "SQLWhere=1=1\r\nTextWhere=Alle\r\n"},
    };
    for (const Case& c : cases) {
        QStringList messages;
        EXPECT_EQ(SelectionBatchResult(file, u(c.name), THostParams::FromText(c.params), &messages), c.expected) << c.name;
        // The list of messages must stay empty as well, since a result can be returned together
        // with messages.
        EXPECT_TRUE(messages.isEmpty()) << c.name;
    }
}

// Each kind of failure has its own text id: a path that is missing or is a directory, a foreign
// root element, a file without selections, and a name that is not in the file.
TEST_F(BatchResult, FailsWithOneLineForMissingUnreadableAndUnknown)
{
    const QString bad = dir.filePath(u("bad.sel"));
    QFile badFile(bad);
    ASSERT_TRUE(badFile.open(QIODevice::WriteOnly));
    badFile.write("<ANDERS>\r\n</ANDERS>");
    badFile.close();
    const QString empty = dir.filePath(u("empty.sel"));
    QFile emptyFile(empty);
    ASSERT_TRUE(emptyFile.open(QIODevice::WriteOnly));
    emptyFile.write("<KVRDATEN><DATEN><Table/></DATEN></KVRDATEN>");
    emptyFile.close();

    struct Case {
        QString path;
        const char* name;
        const char* contains;
        const char* id;
    };
    const Case cases[] = {
        {dir.filePath(u("missing.sel")), "", "nicht gefunden", "selektion_2660"},
        {dir.path(), "", "nicht gefunden", "selektion_2660"},
        {bad, "", "unbekanntes Format", "selektion_236"},
        {empty, "", "keine Selektion", "selektion_2662"},
        {file, "Unbekannt", "Unbekannt", "selektion_2663"},
    };
    for (const Case& c : cases) {
        try {
            SelectionBatchResult(c.path, u(c.name), THostParams());
            // Reaching this line means that nothing was thrown. The failure is recorded and the
            // loop goes on to the remaining cases.
            ADD_FAILURE() << "no error for " << c.path.toStdString() << " " << c.name;
        } catch (const Exception& e) {
            EXPECT_TRUE(e.message().contains(u(c.contains))) << e.message().toStdString();
            EXPECT_EQ(e.id(), u(c.id)) << e.message().toStdString();
            EXPECT_FALSE(e.message().contains(QLatin1Char('\n')) || e.message().contains(QLatin1Char('\r')));
        }
    }
}

// The file itself is well formed and only the definition stored in it breaks off. That is no error
// for the batch call: the result still has its first two lines, and the problem arrives through
// the messages list.
TEST_F(BatchResult, CollectsTheMessagesTheDialogWouldShow)
{
    TSelectionModel writer;
    appendSelection(writer, u("Kaputt"), u("<?xml version=\"1.0\"?><KVRDATEN>"));
    const QString broken = dir.filePath(u("broken.sel"));
    writer.SaveSelectionsXml(broken, u("Selektion"), writer.SelectionList());
    QStringList messages;
    EXPECT_EQ(SelectionBatchResult(broken, QString(), THostParams(), &messages),
              QByteArray("ModalResult=True\r\nSelektion_Bezeichnung=Kaputt\r\n"));
    // The size is asserted first because the next line reads the first entry.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(u("XML-Fehler: Fehler: XML-Datei ''"))) << messages[0].toStdString();
}

} // namespace
