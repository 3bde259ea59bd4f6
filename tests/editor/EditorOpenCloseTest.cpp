// Opening the dialog (connection, file, skin, first display) and closing it (the
// save question, OK, the connection failure), also through a Firebird server.

#include "tests/editor/EditorFixture.h"

#include "editor/sSelektionSkin.h"
#include "editor/sDataGrid.h"
#include "forms/sNavBar.h"
#include "platform/fbclient/Database.h"
#include "selection/NodeTable.h"
#include "tests/dbsupport/TestDatabase.h"
#include "tests/support/FirebirdServer.h"
#include "tests/support/SettingsGuard.h"
#include "db/DbScripts.h"

#include "basis/BasisDefs.h"
#include "basis/MsgBox.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace edtest {
namespace {

// Drives the dialog from its first display to its end and compares what it leaves behind: the text
// in ReturnValue, the bytes of the selection file and the recorded message boxes. Most tests write
// a file with two selections, call the fixture's Open and then click BT_OK or BT_Cancel. The two
// tests whose connection fails create the form themselves, preset ReturnValue and run exec, since
// that dialog ends on its own. Settings in BasisDefs are shared by the whole process, so they must
// be in place before a form is opened.
TEST_F(EditorTest, FirstCallWithoutAFileStartsWithAlleAdressenAndWritesNothing)
{
    Open();
    EXPECT_EQ(ListedNames(), QStringList{u("Alle Adressen")});
    EXPECT_EQ(TreeLabels(), (QStringList{u("Einstellungen"), u("Selektion"), u("Sortierung")}));
    TSelectionModel& model = form->Model();
    // A new selection numbers its three groups in the order they are shown, 1 to 3.
    EXPECT_EQ(model.NodeId(Node(u("Einstellungen"))), 1);
    EXPECT_EQ(model.NodeId(Node(u("Selektion"))), 2);
    EXPECT_EQ(model.NodeId(Node(u("Sortierung"))), 3);
    EXPECT_EQ(model.NodeText(Node(u("Selektion")), NodeFields::Feldname), u("0"));
    EXPECT_FALSE(QFileInfo::exists(FilePath()));
    // Without a stamp the date and the user are empty but the frame around them stays, which
    // explains the two blanks before the parentheses.
    EXPECT_EQ(form->LA_Aenderung->text(), u("Geändert:  ()"));
    EXPECT_EQ(form->windowTitle(), u("Selektion [") + FilePath() + u("]"));
    EXPECT_FALSE(form->SB_Feldliste->isEnabled()) << "no field list yet";
    EXPECT_EQ(BasisDefs->CurrentDatabase, &form->Database());
    EXPECT_EQ(BasisDefs->GetValue(u("BED_PROG")), u("Tester"));
    EXPECT_EQ(boxes.count(), 0);

    form->BT_OK->click();
    // A selection without conditions or sort rows returns its name alone; the SQL and text lines
    // are left out, not sent empty.
    EXPECT_EQ(form->ReturnValue, u("ModalResult=True\r\nSelektion_Bezeichnung=Alle Adressen\r\n"));
    EXPECT_FALSE(QFileInfo::exists(FilePath()));
    // Closing merely hides the form, which still owns its connection here. Freeing it must also
    // clear CurrentDatabase, or the registry would point to a destroyed object.
    form.reset();
    EXPECT_EQ(BasisDefs->CurrentDatabase, nullptr) << "the registry does not keep a freed connection";
}

TEST_F(EditorTest, AFileWithTwoSelectionsShowsTheFirstWithItsStampAndFields)
{
    WriteTwoSelections(FilePath());
    Open();
    EXPECT_EQ(ListedNames(), (QStringList{u("Kunden"), u("Große Nummern")}));
    EXPECT_EQ(CurrentName(), u("Kunden"));
    // The labels come with every group directly followed by its children, so this list checks the
    // nesting order as well as the names.
    EXPECT_EQ(TreeLabels(), (QStringList{u("Einstellungen"), u("Etiketten je Adresse"), u("Selektion"), u("Ort ="),
                                         u("Sortierung"), u("Name")}));
    EXPECT_EQ(form->LA_Aenderung->text(), u("Geändert: 01.02.2025 10:30:00 (Anna)"));
    // Tree rows count from 1 here, so 2 is "Etiketten je Adresse", while the field box below
    // counts from 0.
    EXPECT_EQ(form->CurrentTreeRow(), 2) << "the second shown row is current";
    EXPECT_EQ(form->LB_Fields->count(), 7);
    EXPECT_EQ(form->LB_Fields->currentRow(), 0);
    EXPECT_TRUE(form->SB_Feldliste->isEnabled());
    EXPECT_FALSE(Changed());

    // The field list panel and its splitter come and go with SB_Feldliste.
    EXPECT_FALSE(form->pan5->isVisible());
    form->SB_Feldliste->click();
    EXPECT_TRUE(form->pan5->isVisible());
    EXPECT_TRUE(form->findChild<QWidget*>(u("spli1"))->isVisible());
    form->SB_Feldliste->click();
    EXPECT_FALSE(form->pan5->isVisible());

    // Its accelerator is Alt+F (a shortcut toggles a checkable button as a click does).
    EXPECT_EQ(form->SB_Feldliste->shortcut(), QKeySequence(Qt::ALT | Qt::Key_F));
}

TEST_F(EditorTest, ClosingAsksToSaveAndNeinLeavesTheFileUnchanged)
{
    struct Case {
        int answer;
        bool fileChanges;
    } cases[] = {{mrNo, false}, {mrYes, true}};
    for (const Case& c : cases) {
        // Written anew in both rounds, so that each answer starts from the same stored condition.
        WriteTwoSelections(FilePath());
        // Read before Open, so a write during opening would show up as a change too.
        const QByteArray before = ReadBytes(FilePath());
        Open();
        TypeValue(u("Ort ="), u("Bonn"));
        ASSERT_TRUE(Changed());
        // Drops what was recorded up to now; the count of 1 below then stands for the save
        // question alone.
        boxes.clear();
        // The question is asked inside the click, so its answer has to be ready beforehand.
        boxes.answer(c.answer);
        form->BT_Cancel->click();
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().id, u("SELEKTION_268"));
        EXPECT_EQ(boxes.last().text, u("Selektion speichern?"));
        EXPECT_FALSE(form->isVisible());
        // Saving is not confirming: Cancel returns False after Ja as well as after Nein.
        EXPECT_EQ(form->ReturnValue, u("ModalResult=False"));
        // Compares two truth values: with mrNo the bytes must be equal, with mrYes they must
        // differ.
        EXPECT_EQ(ReadBytes(FilePath()) != before, c.fileChanges) << c.answer;
        if (c.fileChanges) {
            EXPECT_EQ(StoredSelections(FilePath()).first(), u("Kunden|KUNDEN.ORT = \"Bonn\""));
        }
    }
}

TEST_F(EditorTest, OkReturnsTheConfirmedResultOfTheCurrentSelection)
{
    WriteTwoSelections(FilePath());
    // Etiketten=4 is handed in by the host and has to come back in the result.
    Open(Params(u("Etiketten=4")));
    form->BT_OK->click();
    // The SQL lines name the column, KUNDEN.ORT, and the text lines the alias, Ort. The ascending
    // direction is spelled out as "steigend" in TextOrder but leaves no word in SQLOrder.
    EXPECT_EQ(form->ReturnValue, u("ModalResult=True\r\nSelektion_Bezeichnung=Kunden\r\nEtiketten=4\r\n"
                                   "SQLWhere=KUNDEN.ORT = \"Köln\"\r\nTextWhere=Ort = \"Köln\"\r\n"
                                   "SQLOrder=KUNDEN.NAME\r\nTextOrder=Name steigend\r\n"));
    EXPECT_FALSE(form->isVisible());
}

TEST_F(EditorTest, AConnectionFailureEndsTheDialogWithFalse)
{
    WriteTwoSelections(FilePath());
    const QByteArray before = ReadBytes(FilePath());
    // The file has valid selections, so an empty list at the end can come from the failed
    // connection alone.
    const QString params = u("DatabaseName=") + dir.filePath(u("fehlt.fdb")) + u("\r\nSelektion=") + FilePath();
    form = TsForm::Create<TForm1>(nullptr, THostParams::FromText(params));
    // Preset because the form is run by hand. The failure must leave this plain word, which
    // differs from the "ModalResult=False" of a Cancel.
    form->ReturnValue = u("False");
    // A click that comes before the dialog's end changes nothing.
    QTimer::singleShot(0, [this] { form->BT_OK->click(); });
    // Runs the event loop in which the queued click arrives, and returns once the dialog has ended
    // itself.
    form->exec();
    EXPECT_EQ(form->ReturnValue, u("False"));
    EXPECT_TRUE(ListedNames().isEmpty()) << "nothing is loaded";
    EXPECT_EQ(ReadBytes(FilePath()), before);
    EXPECT_EQ(boxes.count(), 0);
}

TEST_F(EditorTest, AnEmptyParameterTextShowsTheDialogWithoutConnecting)
{
    Open(QString());
    EXPECT_FALSE(form->Database().Connected());
    EXPECT_TRUE(ListedNames().isEmpty());
    form->BT_OK->click();
    // With nothing loaded there is no current selection, so the result lacks even the
    // Selektion_Bezeichnung line.
    EXPECT_EQ(form->ReturnValue, u("ModalResult=True\r\n"));
}

// Captures every Qt message while it lives.
class MessageLog {
public:
    // The previous handler is kept for the destructor. While the log lives, messages are collected
    // and not passed on to it.
    MessageLog() { previous_ = qInstallMessageHandler(&MessageLog::record); }
    ~MessageLog() { qInstallMessageHandler(previous_); }
    static QStringList& lines()
    {
        // Static because Qt takes a plain function pointer, which has no object to write to. The
        // list outlives the log and is not emptied by a new one.
        static QStringList all;
        return all;
    }

private:
    static void record(QtMsgType, const QMessageLogContext&, const QString& text) { lines() << text; }
    QtMessageHandler previous_;
};

TEST_F(EditorTest, OpensADatabaseOfAServerAndAWrongPasswordEndsWithFalse)
{
    FirebirdServer server;
    const QString database = server.BuildDatabase(u("kunden.fdb"), DemoDatabaseScripts());
    WriteTwoSelections(FilePath());
    // Shared by both attempts, which differ in the password line appended to it and in nothing
    // else.
    const QString credentials = u("DatabaseName=") + database + u("\r\nDBUserName=") + server.UserName() + u("\r\nSelektion=") + FilePath();

    Open(credentials + u("\r\nDBpassword=") + server.Password());
    EXPECT_TRUE(form->Database().Connected());
    EXPECT_EQ(ListedNames(), (QStringList{u("Kunden"), u("Große Nummern")}));
    form->BT_OK->click();
    EXPECT_TRUE(form->ReturnValue.startsWith(u("ModalResult=True\r\nSelektion_Bezeichnung=Kunden\r\n")));
    // The first form and its connection go before the second attempt starts.
    form.reset();

    // The prefix makes the password differ from the right one whatever that is, and gives the
    // checks below a text to search for.
    const QString wrong = u("Falsch-") + server.Password();
    // Installed after the successful opening, so the lines come from the failing attempt.
    MessageLog log;
    form = TsForm::Create<TForm1>(nullptr, THostParams::FromText(credentials + u("\r\nDBpassword=") + wrong));
    form->ReturnValue = u("False");
    form->exec();
    EXPECT_EQ(form->ReturnValue, u("False"));
    // The password must not leak by any of three ways: the message boxes, the Qt messages or the
    // window title.
    for (const MsgBoxRequest& box : boxes.boxes())
        EXPECT_FALSE(box.text.contains(wrong));
    for (const QString& line : MessageLog::lines())
        EXPECT_FALSE(line.contains(wrong)) << line.toStdString();
    EXPECT_FALSE(form->windowTitle().contains(wrong));
}

TEST_F(EditorTest, TheSkinComesFromTheDesignSettingOrTheHostsDesignFile)
{
    const SettingsGuard settings({u("Design"), u("ExePath"), u("ProgName")});
    const QString sheet = u("QDialog { background: #d8e4f0; }");
    QDir(dir.path()).mkpath(u("Design/Skin"));
    QFile skin(dir.filePath(u("Design/Skin/blau.qss")));
    ASSERT_TRUE(skin.open(QIODevice::WriteOnly));
    skin.write(sheet.toUtf8());
    // Closed before the form opens, so that the style sheet is completely on disk when it is read.
    skin.close();

    BasisDefs->SetValue(u("Design"), skin.fileName());
    Open();
    EXPECT_EQ(form->SK_Design->SkinFile(), skin.fileName());
    EXPECT_TRUE(form->SK_Design->Active());
    EXPECT_EQ(form->styleSheet(), sheet);
    form.reset();

    // Without Design: Design/<ProgName>_Design.txt under ExePath names the skin.
    BasisDefs->SetValue(u("Design"), QString());
    BasisDefs->SetValue(u("ExePath"), dir.path() + QDir::separator());
    BasisDefs->SetValue(u("ProgName"), u("KUNDEN"));
    // Asked while the design file does not exist yet; the next lines create it.
    EXPECT_EQ(TForm1::SkinFileFor(QString()), QString()) << "no design file, no skin";
    QFile designFile(dir.filePath(u("Design/KUNDEN_Design.txt")));
    ASSERT_TRUE(designFile.open(QIODevice::WriteOnly));
    // The Design line comes second, so the name has to be found by its key. It carries no folder
    // and is looked up in Design/Skin.
    designFile.write("Farbe=egal\r\nDesign=blau.qss\r\n");
    designFile.close();
    Open();
    // Canonical paths are compared because the found name may be put together with other
    // separators than the one written above.
    EXPECT_EQ(QFileInfo(form->SK_Design->SkinFile()).canonicalFilePath(), QFileInfo(skin.fileName()).canonicalFilePath());
    EXPECT_EQ(form->styleSheet(), sheet);
}

} // namespace
} // namespace edtest
