// The value dialogs of the tree: where a grid definition file is found, the lookup
// dialog's size from the user table, a condition value picked end to end with F2,
// and a setting's lookup dialog from its definition.

#include "tests/editor/EditorFixture.h"

#include "controls/FSelGrid.h"
#include "controls/sGridBtn.h"
#include "data/sTable.h"
#include "editor/sDataGrid.h"
#include "editor/sSelektionValues.h"
#include "forms/sGridColumns.h"
#include "forms/sInplaceEdit.h"
#include "forms/sGrid.h"
#include "platform/dataset/MemTable.h"
#include "selection/NodeTable.h"
#include "db/DbScripts.h"
#include "platform/fbclient/Worker.h"
#include "tests/dbsupport/TestDatabase.h"
#include "tests/support/FirebirdServer.h"
#include "tests/support/ServerFreeze.h"
#include "tests/support/SettingsGuard.h"
#include "tests/support/WhenModalShown.h"

#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

namespace edtest {
namespace {

// Creates an empty file together with its folders. The function is void because ASSERT_TRUE
// returns from it; a failure ends this helper, and the calling test carries on.
void Touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

TEST(GridDefinitionFileTest, ClientDirectoryFirstThenTheProgramsOwn)
{
    QTemporaryDir mand, exe;
    const SettingsGuard settings({QStringLiteral("MandPfad"), QStringLiteral("ExePath")});
    // path() comes without a slash at the end, and the settings are given one so that a relative
    // name can follow directly.
    BasisDefs->SetValue(QStringLiteral("MandPfad"), mand.path() + QLatin1Char('/'));
    BasisDefs->SetValue(QStringLiteral("ExePath"), exe.path() + QLatin1Char('/'));
    // Kunden exists in both directories and shows which one is searched first. Artikel and
    // Orte.txt exist under the program's directory alone and show the fallback.
    Touch(mand.filePath(QStringLiteral("Grids/Kunden.GBTN")));
    Touch(exe.filePath(QStringLiteral("Grids/Kunden.GBTN")));
    Touch(exe.filePath(QStringLiteral("Grids/Artikel.GBTN")));
    Touch(exe.filePath(QStringLiteral("Grids/Orte.txt")));
    struct Case {
        QString dialog;
        QString expected;
    };
    // A bare name gets the ending .GBTN, a name with its own ending keeps it, and a full path is
    // completed in the same way. A missing file and a blank name both give an empty result.
    const Case cases[] = {
        {QStringLiteral("Kunden"), mand.filePath(QStringLiteral("Grids/Kunden.GBTN"))},
        {QStringLiteral("Artikel"), exe.filePath(QStringLiteral("Grids/Artikel.GBTN"))},
        {QStringLiteral("Orte.txt"), exe.filePath(QStringLiteral("Grids/Orte.txt"))},
        {exe.filePath(QStringLiteral("Grids/Artikel")), exe.filePath(QStringLiteral("Grids/Artikel.GBTN"))},
        {QStringLiteral("Fehlt"), QString()},
        {QStringLiteral("  "), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QDir::cleanPath(FindGridDefinitionFile(c.dialog)), QDir::cleanPath(c.expected)) << c.dialog.toStdString();
}

// The demo database plus users with every kind of stored size.
TestDatabase& UserDatabase()
{
    // Built at the first call and then shared by all cases. The four numbers belong to the file
    // name before them, the last two being width and height; the rows cover all zeros, text
    // instead of numbers, a size beyond any screen and a negative width.
    static TestDatabase db(QStringLiteral(
        "INSERT INTO USERTABLE (PROGRAMM, BEDIENERNR, Bildschirm) VALUES ('zaDuruvadev', 'NULL', "
        "'Kunden.GBTN=0,0,0,0');\n"
        "INSERT INTO USERTABLE (PROGRAMM, BEDIENERNR, Bildschirm) VALUES ('zaDuruvadev', 'UNSINN', "
        "'Kunden.GBTN=a,b,-5,x');\n"
        "INSERT INTO USERTABLE (PROGRAMM, BEDIENERNR, Bildschirm) VALUES ('zaDuruvadev', 'RIESIG', "
        "'Kunden.GBTN=10,10,90000,90000');\n"
        "INSERT INTO USERTABLE (PROGRAMM, BEDIENERNR, Bildschirm) VALUES ('zaDuruvadev', 'NEGATIV', "
        "'Kunden.GBTN=10,10,-300,200');\n"));
    return db;
}

TEST(RestoreDialogSizeTest, SizesFromTheUserTableWhenTheUserSavesThem)
{
    const SettingsGuard settings({QStringLiteral("Progname"), QStringLiteral("Bedname"), QStringLiteral("Zoom")});
    BasisDefs->SetValue(QStringLiteral("Progname"), QStringLiteral("zaDuruvadev"));
    // The limit depends on the screen the test runs on, so the expected sizes are calculated from
    // it.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char* user;
        const char* save;
        int zoom;
        bool sized;
        QSize size; // when sized and not maximised
        bool maximised;
    };
    // At a zoom of 150 the stored 640 x 420 becomes 960 x 630, cut to the screen if need be. All
    // zeros mean maximised. Unreadable or negative numbers, an unknown user, or a save setting of
    // 0 or blank leave the designed 348 x 273 and return false.
    const Case cases[] = {
        {"DEMO", "1", 100, true, {640, 420}, false},
        {"DEMO", "1", 150, true, QSize(960, 630).boundedTo(area.size()), false},
        {"DEMO", "0", 100, false, {348, 273}, false},
        {"DEMO", "", 100, false, {348, 273}, false},
        {"NIEMAND", "1", 100, false, {348, 273}, false},
        {"NULL", "1", 100, true, {348, 273}, true},
        {"UNSINN", "1", 100, false, {348, 273}, false},
        {"NEGATIV", "1", 100, false, {348, 273}, false},
        {"RIESIG", "1", 100, true, area.size(), false},
    };
    for (const Case& c : cases) {
        BasisDefs->SetValue(QStringLiteral("Bedname"), QString::fromLatin1(c.user));
        BasisDefs->SetValue(QStringLiteral("Zoom"), QString::number(c.zoom));
        BasisDefs->NamedList(QStringLiteral("Bediener")).setValue(QStringLiteral("SaveWindowSize"), QString::fromLatin1(c.save));
        QWidget dialog;
        dialog.resize(348, 273);
        // The entry in the user table is found by the file name, so the folder in front of it need
        // not exist.
        EXPECT_EQ(RestoreDialogSize(dialog, QStringLiteral("/irgendwo/Grids/Kunden.GBTN"), UserDatabase().Db()), c.sized)
            << c.user << " " << c.save;
        EXPECT_EQ(dialog.isMaximized() || dialog.windowState().testFlag(Qt::WindowMaximized), c.maximised) << c.user;
        // The size of a maximised window is up to the platform and is not compared.
        if (!c.maximised) {
            EXPECT_EQ(dialog.size(), c.size) << c.user << " " << c.zoom;
        }
    }
    // The guard was given three plain settings. This entry sits in a named list, so it is emptied
    // here by hand.
    BasisDefs->NamedList(QStringLiteral("Bediener")).setValue(QStringLiteral("SaveWindowSize"), QString());
}

// The stored size is read on the dialog's worker: while the server does not answer,
// the thread serves its timers, holds the input back and gives up on Esc or after its
// bound, with the designed size; a server that has gone leaves the designed size too.
TEST(RestoreDialogSizeTest, TheReadWaitsOnTheWorkerAndCanBeGivenUp)
{
    const SettingsGuard settings({QStringLiteral("Progname"), QStringLiteral("Bedname"), QStringLiteral("Zoom")});
    BasisDefs->SetValue(QStringLiteral("Progname"), QStringLiteral("zaDuruvadev"));
    BasisDefs->SetValue(QStringLiteral("Bedname"), QStringLiteral("DEMO"));
    BasisDefs->SetValue(QStringLiteral("Zoom"), QStringLiteral("100"));
    BasisDefs->NamedList(QStringLiteral("Bediener")).setValue(QStringLiteral("SaveWindowSize"), QStringLiteral("1"));
    // The test freezes and finally stops the server, which must not hit a database that other
    // tests share.
    FirebirdServer server;
    const QString name = server.BuildDatabase(QStringLiteral("size.fdb"), DemoDatabaseScripts(), {}, false);
    const std::unique_ptr<fb::Database> host = server.Connect(name);
    // The variable is not used again, but it has to live as long as the reads on the host
    // connection. Being declared after the connection, it is destroyed before it.
    fb::Worker worker(*host);
    const QString file = QStringLiteral("/irgendwo/Grids/Kunden.GBTN");
    QWidget dialog;
    QPushButton button; // a click on it while the read waits must wait too
    button.show();
    QSignalSpy clicked(&button, &QPushButton::clicked);
    // The first pass gives up with Esc, the second sends no key and lets the read run into its own
    // time limit.
    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Esc" : "bound");
        dialog.resize(348, 273);
        bool returned = false;
        bool tickedWhileWaiting = false;
        bool waitingLong = false;
        ServerFreeze freeze(server);
        // The timer can fire during the call only if the waiting thread still handles its events.
        // It then sends a click, and in the first pass Esc as well.
        QTimer::singleShot(200, [&] {
            tickedWhileWaiting = !returned;
            QTest::mouseClick(&button, Qt::LeftButton);
            if (escape)
                QTest::keyClick(&button, Qt::Key_Escape);
        });
        // Esc ends the wait well before the bound would.
        QTimer::singleShot(1500, [&] { waitingLong = !returned; });
        EXPECT_FALSE(RestoreDialogSize(dialog, file, *host));
        returned = true;
        EXPECT_TRUE(tickedWhileWaiting);
        // The click was sent 200 ms into the wait. It must not have reached the button by the time
        // the call returns.
        EXPECT_EQ(clicked.count(), 0);
        EXPECT_EQ(dialog.size(), QSize(348, 273));
        // The freeze has a time limit of its own. Had it run out first, the server would have
        // answered, and the pass would not show that the read gave up.
        EXPECT_FALSE(freeze.ThawedByBound());
        freeze.Thaw();
        // In the Esc pass the call returns long before 1500 ms. The second timer refers to local
        // variables of this pass, so it has to fire before they go out of scope.
        QTest::qWait(1600);
        EXPECT_EQ(waitingLong, !escape);
    }
    // Once the server answers again, the same connection delivers the stored size; giving up has
    // not spoilt it.
    EXPECT_TRUE(RestoreDialogSize(dialog, file, *host));
    EXPECT_EQ(dialog.size(), QSize(640, 420));
    // From here on there is no server at all. The call has to return false and leave the size
    // alone, just as after giving up.
    server.Stop();
    dialog.resize(348, 273);
    EXPECT_FALSE(RestoreDialogSize(dialog, file, *host));
    EXPECT_EQ(dialog.size(), QSize(348, 273));
    BasisDefs->NamedList(QStringLiteral("Bediener")).setValue(QStringLiteral("SaveWindowSize"), QString());
}

// Adds nothing to the fixture; it gives the tests below a suite name of their own.
class ValueDialogEditorTest : public EditorTest {};

TEST_F(ValueDialogEditorTest, F2OnAConditionPicksFromTheColumnsDistinctValues)
{
    WriteTwoSelections(FilePath());
    Open();
    const ds::Bookmark node = Node(u("Ort ="));
    // The pick list works on the current node, so the condition has to be selected before F2.
    ASSERT_TRUE(form->Model().GotoNode(node));
    QString caption;
    QString startRow;
    WhenModalShown<TfrmSelect>([&](TfrmSelect& pick) {
        caption = pick.windowTitle();
        // The rows are loaded in the background. A key sent earlier would meet a list without rows
        // or without its start row.
        ASSERT_TRUE(WaitUntil([&] { return !pick.Loading(); }));
        startRow = pick.CurrentValue();
        auto* view = pick.findChild<QTableView*>();
        // The list opens on the stored Köln, and one step down leaves it. Which value comes next
        // depends on the data, so the test asks merely for another one that is not empty.
        QTest::keyClick(view, Qt::Key_Down);
        QTest::keyClick(view, Qt::Key_Return);
    });
    form->GR_1->setFocus();
    QTest::keyClick(form->GR_1, Qt::Key_F2);
    EXPECT_EQ(caption, u("Auswahl für ORT"));
    EXPECT_EQ(startRow, u("Köln"));
    EXPECT_NE(Value(u("Ort =")), u("Köln"));
    EXPECT_FALSE(Value(u("Ort =")).isEmpty());
    EXPECT_TRUE(Changed());
    EXPECT_EQ(boxes.count(), 0);
}

// The value of a list is ticked in the pick list; a range picks its first value, then
// its second.
TEST_F(ValueDialogEditorTest, ListsTickTheirValuesAndRangesPickBothBounds)
{
    WriteTwoSelections(FilePath());
    Open();
    ds::MemTable& nodes = form->Model().NodeTable();
    const ds::Bookmark node = Node(u("Ort ="));
    // The operator is part of the label, so a new label turns the same node into a list or a range
    // condition. The value is set in the same edit to suit it.
    const auto relabel = [&](const char* label, const char* value) {
        ASSERT_TRUE(form->Model().GotoNode(node));
        nodes.Edit();
        nodes.FieldByName(NodeFields::Bezeichnung)->SetAsString(u(label));
        nodes.FieldByName(NodeFields::Wert)->SetAsString(u(value));
        nodes.Post();
    };
    // Returns the callback for a pick list. It captures by copy because it runs after pickRow has
    // returned.
    const auto pickRow = [](const char* value, Qt::Key key) {
        return [=](TfrmSelect& pick) {
            ASSERT_TRUE(WaitUntil([&] { return !pick.Loading(); }));
            auto* view = pick.findChild<QTableView*>();
            // The search takes the first exact match from the top row; a value that is not listed
            // ends the callback at the check below.
            const QModelIndexList found =
                view->model()->match(view->model()->index(0, 0), Qt::DisplayRole, u(value), 1, Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1) << value;
            view->setCurrentIndex(found.first());
            // Space merely ticks the row and leaves the dialog open, so Return has to follow.
            // Return or Escape as the key closes it at once, and the second key is skipped.
            QTest::keyClick(view, key);
            if (pick.isVisible())
                QTest::keyClick(view, Qt::Key_Return);
        };
    };

    relabel("NICHT Ort eine_von", "Köln");
    WhenModalShown<TfrmSelect>(pickRow("Bonn", Qt::Key_Space));
    // Köln was ticked when the list opened and stays so; Space adds Bonn, which gives the two
    // values with a semicolon between them.
    EXPECT_EQ(form->PickConditionValue(), u("Köln;Bonn"));

    relabel("Ort zwischen", "Bonn;Köln");
    // The second pick list is watched for only once the first has closed: armed before,
    // the watch could find the first one still open while it loads its rows.
    WhenModalShown<TfrmSelect>([&](TfrmSelect& pick) {
        pickRow("Berlin", Qt::Key_Return)(pick);
        WhenModalShown<TfrmSelect>(pickRow("München", Qt::Key_Return));
    });
    EXPECT_EQ(form->PickConditionValue(), u("Berlin;München"));

    WhenModalShown<TfrmSelect>([&](TfrmSelect& pick) {
        pickRow("Berlin", Qt::Key_Return)(pick);
        WhenModalShown<TfrmSelect>(pickRow("München", Qt::Key_Escape));
    });
    // The first pick list had already returned Berlin. An empty result shows that no half range of
    // the new and the old bound is put together.
    EXPECT_EQ(form->PickConditionValue(), QString()) << "backing out of the second value keeps both";
    EXPECT_EQ(boxes.count(), 0);
}

TEST_F(ValueDialogEditorTest, AConditionWhoseAliasIsNotInTheFieldListOpensNothing)
{
    WriteTwoSelections(FilePath());
    Open();
    ds::MemTable& nodes = form->Model().NodeTable();
    ASSERT_TRUE(form->Model().GotoNode(Node(u("Ort ="))));
    nodes.Edit();
    // The label still has an operator, but no entry of the field list has this name, so there is
    // no column to read values from.
    nodes.FieldByName(NodeFields::Bezeichnung)->SetAsString(u("Gibtsnicht ="));
    nodes.Post();
    EXPECT_TRUE(form->PickConditionValue().isEmpty());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(ValueDialogEditorTest, AColumnThatIsNoPlainNameShowsTheGridCallError)
{
    WriteTwoSelections(FilePath());
    Open();
    // This time the alias is found, but its column part is more than a plain name. It is refused
    // with an error box, and no pick list opens.
    QStringList lines = form->Model().FieldList.Lines();
    lines << u("Kaputt=KUNDEN.ORT;DROP TABLE KUNDEN Char");
    // The changed lines have to be set back as a whole; appending to the local list does not reach
    // the model.
    form->Model().FieldList.SetLines(lines);
    ds::MemTable& nodes = form->Model().NodeTable();
    ASSERT_TRUE(form->Model().GotoNode(Node(u("Ort ="))));
    nodes.Edit();
    nodes.FieldByName(NodeFields::Bezeichnung)->SetAsString(u("Kaputt ="));
    nodes.Post();
    EXPECT_TRUE(form->PickConditionValue().isEmpty());
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().title, u("Grid-Aufruf Fehler"));
    EXPECT_EQ(boxes.last().id, u("SELEKTION_958"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// F2 on the row, or the ellipsis of the open cell editor (which the grid may close
// while the dialog is open).
TEST_F(ValueDialogEditorTest, ASettingOpensTheLookupDialogOfItsDefinitionFile)
{
    const SettingsGuard settings({QStringLiteral("MandPfad"), QStringLiteral("ExePath"), QStringLiteral("Designer")});
    WriteTwoSelections(FilePath());
    Open();
    // The definition file, written by the dialog itself, under the client directory.
    BasisDefs->SetValue(QStringLiteral("MandPfad"), dir.path() + QLatin1Char('/'));
    // The program's directory points to a folder that is not there, so the definition can come
    // from the client directory alone.
    BasisDefs->SetValue(QStringLiteral("ExePath"), dir.filePath(QStringLiteral("nirgends")) + QLatin1Char('/'));
    {
        auto writer = TsForm::Create<TFGridButton>(nullptr);
        writer->TA_1->SetSQLText(u("select KDNR, NAME, ORT from KUNDEN where KDNR < 100"));
        // The columns are set explicitly, so the saved definition holds exactly the three fields
        // named below.
        writer->GR_1->Columns()->clear();
        for (const char* name : {"KDNR", "NAME", "ORT"})
            writer->GR_1->Columns()->Add()->SetFieldName(QString::fromLatin1(name));
        QDir().mkpath(dir.filePath(QStringLiteral("Grids")));
        ASSERT_TRUE(writer->SaveMask(dir.filePath(QStringLiteral("Grids/Kunden.GBTN"))));
    }
    ds::MemTable& nodes = form->Model().NodeTable();
    ASSERT_TRUE(form->Model().GotoNode(Node(u("Etiketten je Adresse"))));
    nodes.Edit();
    nodes.FieldByName(NodeFields::Button)->SetAsString(u("5"));
    // Dialog names the definition file without its ending. Start names the field in which the
    // current value is looked up, so 42 opens on the row with KDNR 42. Return names the field
    // whose content comes back.
    nodes.FieldByName(NodeFields::Liste)->SetAsString(u("Dialog=Kunden\r\nStart=KDNR=\r\nReturn=Nummer=KDNR"));
    nodes.FieldByName(NodeFields::Wert)->SetAsString(u("42"));
    nodes.Post();
    // The rounds build on each other: F2 starts at 42 and picks 43, the ellipsis starts at that 43
    // and picks 44.
    for (const bool ellipsis : {false, true}) {
        QString designer, startKdnr;
        WhenModalShown<TFGridButton>([&](TFGridButton& lookup) {
            // Designer is 0 while the dialog is open and empty again afterwards, so it has to be
            // read in here.
            designer = BasisDefs->GetValue(QStringLiteral("Designer"));
            // On a desktop the cell editor loses the focus to the dialog, and the grid
            // closes it.
            if (TsInplaceEdit* editor = form->GR_1->CellEditor()) {
                // The loss of focus is sent by hand, so the test does not depend on the window
                // system moving the focus.
                QFocusEvent focusOut(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
                QApplication::sendEvent(editor, &focusOut);
                QApplication::processEvents();
            }
            // Being idle is not enough: the rows also have to be open before a field can be read.
            ASSERT_TRUE(WaitUntil([&] { return !lookup.Busy() && lookup.TA_Rows->Active(); }));
            startKdnr = lookup.TA_Rows->FieldByName(QStringLiteral("KDNR"))->AsString();
            // One row further is the next customer number, and Return picks it.
            lookup.TA_Rows->Next();
            QTest::keyClick(lookup.GR_1, Qt::Key_Return);
        });
        form->GR_1->setFocus();
        if (ellipsis) {
            ASSERT_TRUE(form->GR_1->ShowValueEditor());
            TsInplaceEdit* editor = form->GR_1->CellEditor();
            ASSERT_NE(editor, nullptr);
            // The click returns after the dialog has closed. The grid may have removed the editor
            // by then, so the pointer is not used again and the editor is fetched anew below.
            editor->EditButton()->click();
            QApplication::processEvents();
        } else {
            QTest::keyClick(form->GR_1, Qt::Key_F2);
        }
        EXPECT_EQ(designer, u("0")) << ellipsis;
        EXPECT_TRUE(BasisDefs->GetValue(QStringLiteral("Designer")).isEmpty());
        EXPECT_EQ(startKdnr, ellipsis ? u("43") : u("42")) << ellipsis;
        // An editor still open shows the picked value and commits it (in a queued call).
        if (TsInplaceEdit* editor = form->GR_1->CellEditor(); editor && editor->isVisible()) {
            EXPECT_EQ(editor->text(), u("44"));
            QTest::keyClick(editor, Qt::Key_Return);
            QApplication::processEvents();
        }
        EXPECT_EQ(Value(u("Etiketten je Adresse")), ellipsis ? u("44") : u("43")) << ellipsis;
    }
}

} // namespace
} // namespace edtest
