// The field selection dialog on a real embedded database: loading and building the
// field-list text, the table and column lists, adding with invented aliases, order,
// sorting, and the entry EditFieldList.

#include "controls/FelderAuswahl.h"
#include "selection/ConditionWords.h"

#include "forms/sGrid.h"
#include "platform/dataset/MemTable.h"
#include "platform/fbclient/Database.h"
#include "db/DbScripts.h"
#include "platform/fbclient/Worker.h"
#include "tests/dbsupport/TestDatabase.h"
#include "tests/support/FirebirdServer.h"
#include "tests/support/ServerFreeze.h"
#include "tests/support/ScriptedMsgBox.h"
#include "tests/support/WhenModalShown.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Exercises the dialog that edits a text of lines in the form alias=TABLE.COLUMN type.
// LoadFieldList puts the lines into TA_Auswahl, choosing a table in LB_Tabellen fills TA_Felder,
// columns picked there are appended to TA_Auswahl, and FieldListText writes the entries back as
// text. Tables and columns are read in the background, so a test has to wait until Busy() is false
// before it relies on them. OpenDialog shows the form without blocking, while EditFieldList runs
// it modally and needs its answer scheduled beforehand.
QString u(const char* utf8) { return QString::fromUtf8(utf8); }

// The demo database plus a second table with a NAME column and every column kind.
TestDatabase& ShopDatabase()
{
    // Built on the first call and shared by the tests after it, so none of them may change its
    // tables.
    static TestDatabase db(u("CREATE TABLE LIEFERANTEN (LNR INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(30), "
                             "PREIS NUMERIC(9,2), NOTIZ BLOB SUB_TYPE TEXT, BILD BLOB, "
                             "ANGELEGT DATE, ANTEIL FLOAT);"));
    return db;
}

// Gives the caller a shown dialog that has finished reading. The database and the field list are
// set before show(), and the wait uses EXPECT because ASSERT cannot be used in a function that
// returns a value.
std::unique_ptr<TFFelder> OpenDialog(const QString& fieldList, fb::Database* db = &ShopDatabase().Db())
{
    auto form = TsForm::Create<TFFelder>(nullptr);
    form->Database = db;
    form->LoadFieldList(fieldList);
    form->show();
    // The table list and the first table's columns are read in the background.
    EXPECT_TRUE(WaitUntil([&] { return !form->Busy(); }));
    return form;
}

// Reads by row number instead of stepping through the records, so the current record stays where
// it was. The test that moves entries relies on this when it checks the current alias after
// reading the column.
QStringList Column(ds::MemTable& table, const QString& field)
{
    QStringList values;
    for (int row = 0; row < table.RecordCount(); ++row)
        values << table.RowValue(row, table.FieldIndex(field)).toString();
    return values;
}

// Chooses the table with a real mouse click and returns only when reading has ended, so callers
// can use TA_Felder at once. The wait also has to end when the read fails, which the test with the
// stopped server depends on.
void ChooseTable(TFFelder& form, const QString& name)
{
    const QList<QListWidgetItem*> items = form.LB_Tabellen->findItems(name, Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1) << name.toStdString();
    const QRect cell = form.LB_Tabellen->visualItemRect(items.first());
    QTest::mouseClick(form.LB_Tabellen->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    ASSERT_TRUE(WaitUntil([&] { return !form.Busy(); }));
}

// Selects the column rows of GR_Felder named so, in that order (Ctrl+click each).
void SelectColumns(TFFelder& form, const QStringList& names)
{
    // Ctrl+click toggles a row, so a row left selected from before would be switched off instead
    // of on.
    form.GR_Felder->clearSelection();
    const QStringList shown = Column(*form.TA_Felder, u("Feldname"));
    for (const QString& name : names) {
        // The position in TA_Felder is used directly as the row of the grid, which holds as long
        // as the grid shows the records in table order.
        const int row = int(shown.indexOf(name));
        ASSERT_GE(row, 0) << name.toStdString();
        const QRect cell = form.GR_Felder->visualRect(form.GR_Felder->model()->index(row, 0));
        QTest::mouseClick(form.GR_Felder->viewport(), Qt::LeftButton, Qt::ControlModifier, cell.center());
    }
}

// Drags the mime data over GR_Auswahl and drops it there; false when it was refused.
bool DropOnChosenGrid(TFFelder& form, const QMimeData& mime)
{
    QWidget* target = form.GR_Auswahl->viewport();
    const QPointF at(10, 10);
    // The enter event comes first, as in a real drag, and a target that refuses it gets no drop.
    // sendEvent delivers directly, so the accepted flag can be read on the next line.
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

TEST(FieldSelection, LoadsAndBuildsTheFieldListText)
{
    struct Case {
        QString input;
        QString expected;
    } cases[] = {
        {u("Kunde=KUNDEN.NAME CHAR"), u("Kunde=KUNDEN.NAME CHAR\r\n")},
        {u(" Ort =KUNDEN.ORT Char\r\nNr=KUNDEN.KDNR Integer\n"), u(" Ort =KUNDEN.ORT Char\r\nNr=KUNDEN.KDNR Integer\r\n")},
        // A line without alias gets one invented from its column; its type stays.
        {u("  KUNDEN.KUNDESEIT Date"), u("Kundeseit=KUNDEN.KUNDESEIT Date\r\n")},
        {QString(), QString()},
    };
    for (const Case& c : cases) {
        auto form = OpenDialog(c.input);
        EXPECT_EQ(form->FieldListText(), c.expected) << c.input.toStdString();
    }

    auto form = OpenDialog(u("Kunde=KUNDEN.NAME Char"));
    EXPECT_EQ(Column(*form->TA_Auswahl, u("Alias")), QStringList{u("Kunde")});
    EXPECT_EQ(Column(*form->TA_Auswahl, u("Feldname")), QStringList{u("KUNDEN.NAME")});
    // An alias cleared in the grid comes back as reference, blank, type word.
    form->TA_Auswahl->Edit();
    form->TA_Auswahl->FieldByName(u("Alias"))->SetAsString(QString());
    form->TA_Auswahl->Post();
    // With the alias gone, the equals sign goes too, which is the form of line that the third case
    // above reads in.
    EXPECT_EQ(form->FieldListText(), u("KUNDEN.NAME Char\r\n"));
}

TEST(FieldSelection, TheFeldnameColumnShowsALongReferenceWhole)
{
    auto form = OpenDialog(u("Geburtstag=KUNDEN.GEBURTSTAG Date"));
    // Column 1 of the chosen entries is Feldname, and the next line makes sure of it before its
    // width is measured.
    const QModelIndex cell = form->GR_Auswahl->model()->index(0, 1);
    ASSERT_EQ(cell.data().toString(), u("KUNDEN.GEBURTSTAG"));
    // The cell needs the width of the text plus 8 pixels, measured in the grid's own font, so the
    // check does not depend on the machine's font size.
    EXPECT_GE(form->GR_Auswahl->visualRect(cell).width(),
              form->GR_Auswahl->fontMetrics().horizontalAdvance(u("KUNDEN.GEBURTSTAG")) + 8);
}

TEST(FieldSelection, ListsTheUserTablesAndTheColumnsWithTheirTypeWords)
{
    auto form = OpenDialog(QString());
    QStringList tables;
    for (int i = 0; i < form->LB_Tabellen->count(); ++i)
        tables << form->LB_Tabellen->item(i)->text();
    EXPECT_TRUE(tables.contains(u("KUNDEN")));
    EXPECT_TRUE(tables.contains(u("LIEFERANTEN")));
    // System tables must not be offered.
    EXPECT_FALSE(tables.contains(u("RDB$RELATIONS")));
    EXPECT_EQ(form->LB_Tabellen->currentRow(), 0) << "the first table is chosen and its columns listed";
    EXPECT_GT(form->TA_Felder->RecordCount(), 0);

    // PREIS, NOTIZ and BILD drop out of the seven columns; the other four keep the order in which
    // the table defines them.
    ChooseTable(*form, u("LIEFERANTEN"));
    // Exact numbers with decimals and blobs are left out; a DATE holds date and time.
    EXPECT_EQ(Column(*form->TA_Felder, u("Feldname")),
              (QStringList{u("LNR"), u("NAME"), u("ANGELEGT"), u("ANTEIL")}));
    EXPECT_EQ(Column(*form->TA_Felder, u("Typ")), (QStringList{u("Integer"), u("Char"), u("Date"), u("Float")}));
}

TEST(FieldSelection, AddsColumnsWithInventedUniqueAliases)
{
    // The reference is in lower case on purpose, so that adding KDNR below has to recognise it as
    // the same column.
    auto form = OpenDialog(u("Kdnr=kunden.kdnr Integer"));
    ChooseTable(*form, u("KUNDEN"));
    SelectColumns(*form, {u("NAME"), u("KDNR"), u("ORT")});
    // Three columns are selected but only NAME and ORT are added. The entry for KDNR keeps its
    // alias and its lower-case reference.
    QTest::keyClick(form->GR_Felder, Qt::Key_Return);
    EXPECT_TRUE(form->isVisible()) << "Enter adds, it does not press OK";
    // KDNR is chosen already (compared without regard to case); the others in selection order.
    EXPECT_EQ(Column(*form->TA_Auswahl, u("Alias")), (QStringList{u("Kdnr"), u("Name"), u("Ort")}));
    EXPECT_EQ(Column(*form->TA_Auswahl, u("Feldname")), (QStringList{u("kunden.kdnr"), u("KUNDEN.NAME"), u("KUNDEN.ORT")}));
    EXPECT_EQ(Column(*form->TA_Auswahl, u("Typ")), (QStringList{u("Integer"), u("Char"), u("Char")}));

    // NAME of a second table: Name1, by double click; by a drop from GR_Felder as well.
    ChooseTable(*form, u("LIEFERANTEN"));
    SelectColumns(*form, {u("NAME")});
    // The last row clicked in SelectColumns is the current one, so the double click lands on NAME.
    const QModelIndex name = form->GR_Felder->currentIndex();
    QTest::mouseDClick(form->GR_Felder->viewport(), Qt::LeftButton, Qt::NoModifier,
                       form->GR_Felder->visualRect(name).center());
    SelectColumns(*form, {u("LNR")});
    QMimeData mime;
    // The data names only the table. Which column is added comes from the selection in GR_Felder,
    // so LNR has to be selected before the drop.
    mime.setData(TFFelder::DragMimeType, QByteArray("LIEFERANTEN"));
    DropOnChosenGrid(*form, mime);
    EXPECT_EQ(Column(*form->TA_Auswahl, u("Alias")), (QStringList{u("Kdnr"), u("Name"), u("Ort"), u("Name1"), u("Lnr")}));

    // A drop of anything else is refused.
    QMimeData text;
    text.setText(u("KUNDEN.ORT"));
    EXPECT_FALSE(DropOnChosenGrid(*form, text));
    // Kdnr, Name, Ort, Name1 and Lnr are the five entries; the refused drop has added nothing.
    EXPECT_EQ(form->TA_Auswahl->RecordCount(), 5);
    // Name and Name1 are taken by now, so the next free number is 2. The alias is made from the
    // part after the dot, and the table X does not have to exist.
    EXPECT_EQ(form->InventAlias(u("X.NAME")), u("Name2"));
    EXPECT_EQ(form->InventAlias(u("KUNDEN.GRÖSSE")), u("GrÖsse")) << "umlauts keep their case";
}

TEST(FieldSelection, MovesTheCurrentEntryUpAndDownWithinTheList)
{
    // Table T does not exist in the database. Loading takes the entries as text, so they can be
    // moved about all the same.
    auto form = OpenDialog(u("A=T.A Char\r\nB=T.B Char\r\nC=T.C Char"));
    ds::MemTable& chosen = *form->TA_Auswahl;
    chosen.First();
    // The first entry cannot go higher, so the click must leave the order alone.
    form->SB_Top->click();
    EXPECT_EQ(Column(chosen, u("Alias")), (QStringList{u("A"), u("B"), u("C")}));
    // A changes places with B, one step down and not to the end: A, B, C becomes B, A, C.
    form->SB_Bottom->click();
    EXPECT_EQ(Column(chosen, u("Alias")), (QStringList{u("B"), u("A"), u("C")}));
    EXPECT_EQ(chosen.FieldByName(u("Alias"))->AsString(), u("A")) << "the moved entry stays current";
    // C is now current and already last, so moving it down does nothing.
    chosen.Last();
    form->SB_Bottom->click();
    EXPECT_EQ(Column(chosen, u("Alias")), (QStringList{u("B"), u("A"), u("C")}));
    // One step up takes C from third to second place, past A and not to the top, which gives B, C,
    // A.
    form->SB_Top->click();
    EXPECT_EQ(Column(chosen, u("Alias")), (QStringList{u("B"), u("C"), u("A")}));
}

TEST(FieldSelection, TitleClicksSortTheColumnListDescendingThenAscending)
{
    auto form = OpenDialog(QString());
    ChooseTable(*form, u("LIEFERANTEN"));
    // The click goes five pixels inside the left edge of column 0, a position worked out from the
    // header so that it does not depend on the column's width.
    const int first = form->GR_Felder->columnViewportPosition(0) + 5;
    QTest::mouseClick(form->GR_Felder->horizontalHeader()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(first, 5));
    // Read from TA_Felder and not from the grid, so the records themselves must have been
    // reordered. ANTEIL stands before ANGELEGT because T comes after G and the first click sorts
    // descending.
    EXPECT_EQ(Column(*form->TA_Felder, u("Feldname")), (QStringList{u("NAME"), u("LNR"), u("ANTEIL"), u("ANGELEGT")}));
    QTest::mouseClick(form->GR_Felder->horizontalHeader()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(first, 5));
    EXPECT_EQ(Column(*form->TA_Felder, u("Feldname")), (QStringList{u("ANGELEGT"), u("ANTEIL"), u("LNR"), u("NAME")}));
}

TEST(FieldSelection, AnUnconnectedDatabaseListsNothingButTheEntriesStayEditable)
{
    // Never connected, so there are no tables to read; OpenDialog still expects Busy() to end.
    fb::Database closed;
    auto form = OpenDialog(u("Kunde=KUNDEN.NAME Char"), &closed);
    EXPECT_EQ(form->LB_Tabellen->count(), 0);
    // With no column listed there is nothing to add, and the loaded entry must come through
    // untouched.
    form->AddSelectedColumns();
    EXPECT_EQ(form->FieldListText(), u("Kunde=KUNDEN.NAME Char\r\n"));
}

// The lists are read on the dialog's worker. While the server does not answer, the
// dialog's thread serves its timers, the label says the lists are being read, and
// Cancel closes at once; a server that has gone is told, and the column list stays empty.
TEST(FieldSelection, ReadsTheListsOnTheWorkerWhileTheServerIsSilent)
{
    // A server of its own, because the test freezes it and finally stops it.
    FirebirdServer server;
    const QString name = server.BuildDatabase(u("felder.fdb"), DemoDatabaseScripts(), {}, false);
    const std::unique_ptr<fb::Database> host = server.Connect(name);
    fb::Worker worker(*host);
    // The spy is created before the query starts so that its end cannot be missed. Waiting for the
    // result, up to 60 seconds, makes sure the server has answered once before it is frozen.
    QSignalSpy attached(&worker, &fb::Worker::Finished);
    worker.Rows(worker.NewLane(), u("select 1 from RDB$DATABASE"), {});
    ASSERT_TRUE(attached.wait(60000));
    ScriptedMsgBox boxes;
    {
        // Not opened through OpenDialog, which waits for reading to end, and that cannot happen
        // while the server is frozen.
        auto form = TsForm::Create<TFFelder>(nullptr);
        form->Database = host.get();
        // Frozen before show(), so no list can arrive early. Declared after the form, the freeze
        // also goes out of scope before the form is destroyed.
        ServerFreeze freeze(server);
        bool tickedWhileReading = false;
        // The timer can only fire if the dialog's thread keeps serving events. It records success
        // only while the form is still reading and the freeze has not been lifted by its own time
        // limit.
        QTimer::singleShot(200, form.get(), [&] { tickedWhileReading = form->Busy() && !freeze.ThawedByBound(); });
        form->show();
        ASSERT_TRUE(WaitUntil([&] { return tickedWhileReading; }, 10000));
        EXPECT_TRUE(form->LA_Tabellen->text().contains(u("gelesen")));
        EXPECT_EQ(form->LB_Tabellen->count(), 0);
        // Cancel has to close the form and end the reading in the same call, with no wait in
        // between.
        form->BT_Cancel->click();
        EXPECT_FALSE(form->isVisible());
        EXPECT_FALSE(form->Busy());
        // The server is still frozen at this point, so closing cannot have waited for its answer.
        EXPECT_FALSE(freeze.ThawedByBound());
    }
    auto form = OpenDialog(QString(), host.get());
    ASSERT_GT(form->LB_Tabellen->count(), 1);
    {
        ServerFreeze freeze(server);
        bool tickedWhileReading = false;
        QTimer::singleShot(200, form.get(), [&] { tickedWhileReading = form->Busy() && !freeze.ThawedByBound(); });
        // The click is made here directly because ChooseTable would wait for the columns, which
        // cannot come until the thaw.
        const QList<QListWidgetItem*> items = form->LB_Tabellen->findItems(u("KUNDEN"), Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1);
        QTest::mouseClick(form->LB_Tabellen->viewport(), Qt::LeftButton, Qt::NoModifier,
                          form->LB_Tabellen->visualItemRect(items.first()).center());
        ASSERT_TRUE(WaitUntil([&] { return tickedWhileReading; }, 10000));
        // The old columns have to go as soon as another table is chosen; otherwise the user could
        // add them while the new table's columns are still on their way.
        EXPECT_TRUE(form->TA_Felder->IsEmpty()) << "the columns of the table before are gone";
        freeze.Thaw();
        ASSERT_TRUE(WaitUntil([&] { return !form->Busy(); }));
        EXPECT_TRUE(Column(*form->TA_Felder, u("Feldname")).contains(u("KDNR")));
        // The label has shown that reading was going on and must return to its usual text
        // afterwards, as it must after the failed read below.
        EXPECT_EQ(form->LA_Tabellen->text(), u("  Tabellen"));
    }
    // A server that is merely slow to answer raises no message; only the loss of the connection
    // does.
    EXPECT_EQ(boxes.count(), 0);
    server.Stop();
    // KONTAKTE has not been read yet, so choosing it needs the stopped server, and the failed read
    // gives exactly one message.
    ChooseTable(*form, u("KONTAKTE"));
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_TRUE(boxes.last().text.startsWith(u("Die Verbindung zum Datenbankserver ist unterbrochen")))
        << boxes.last().text.toStdString();
    EXPECT_TRUE(form->TA_Felder->IsEmpty());
    EXPECT_EQ(form->LA_Tabellen->text(), u("  Tabellen"));
}

// An alias that a label would read as a condition word is refused where the user types
// it; what a stored field list holds is kept.
TEST(FieldSelection, AnAliasThatIsAConditionWordIsRefusedWithAClearMessage)
{
    auto form = OpenDialog(u("Kunde=KUNDEN.NAME Char\r\nNICHT=KUNDEN.ORT Char"));
    // Set after the list has been loaded, and the stored alias NICHT stays in the second row
    // through to the text checked at the end.
    form->AliasProblem = ReservedAliasProblem;
    QAbstractItemModel* model = form->GR_Auswahl->model();
    const QModelIndex alias = model->index(0, 0);
    ASSERT_EQ(model->data(alias).toString(), u("Kunde"));

    form->GR_Auswahl->setFocus();
    // The words come in lower and upper case and with underscores, and each has to be recognised
    // as typed.
    for (const char* word : {"zwischen", "eine_von", "jahrestag_in", "NICHT"}) {
        // A new set of boxes for each word, so the count of 1 belongs to that word alone.
        ScriptedMsgBox boxes;
        model->setData(alias, u(word), Qt::EditRole);
        QTest::keyClick(form->GR_Auswahl, Qt::Key_Down); // leaving the row posts it
        ASSERT_EQ(boxes.count(), 1) << word;
        EXPECT_TRUE(boxes.last().text.contains(u("\"%1\" ist ein Wort der Bedingungen").arg(u(word))))
            << boxes.last().text.toStdString();
        // Record numbers start at 1, so the refused post has left the user on the first row
        // although Down was pressed.
        EXPECT_EQ(form->TA_Auswahl->RecNo(), 1) << "the row stays for the user to mend";
        // Drops the pending text so that the next word starts again from the stored alias Kunde.
        form->TA_Auswahl->Cancel();
        EXPECT_EQ(model->data(alias).toString(), u("Kunde")) << word;
    }
    ScriptedMsgBox none;
    // The alias begins with the word "zwischen" but is not equal to it, so it must be accepted
    // without a message.
    model->setData(alias, u("Zwischenhändler"), Qt::EditRole);
    QTest::keyClick(form->GR_Auswahl, Qt::Key_Down);
    EXPECT_EQ(none.count(), 0);
    EXPECT_EQ(form->FieldListText(), u("Zwischenhändler=KUNDEN.NAME Char\r\nNICHT=KUNDEN.ORT Char\r\n"));
}

// Answers the dialog that EditFieldList shows once it is on screen.
void WhenFieldDialogShown(std::function<void(TFFelder&)> action)
{
    // Has to be called before EditFieldList, which does not return until the dialog is closed.
    WhenModalShown<TFFelder>(std::move(action));
}

TEST(EditFieldList, ReturnsTheEditedTextOnOkAndNothingOtherwise)
{
    fb::Database& db = ShopDatabase().Db();
    // No action is scheduled for this call, so a dialog that opened after all would have nobody to
    // close it.
    EXPECT_EQ(EditFieldList(nullptr, u("Kunde=KUNDEN.NAME Char")), QString()) << "no database: nothing shown";

    WhenFieldDialogShown([](TFFelder& f) { f.BT_OK->click(); });
    // OK on an unchanged list still returns the rebuilt text, so the line end is added.
    EXPECT_EQ(EditFieldList(&db, u("Kunde=KUNDEN.NAME Char")), u("Kunde=KUNDEN.NAME Char\r\n"));

    WhenFieldDialogShown([](TFFelder& f) {
        f.GR_Felder->setFocus();
        // Enter adds the current column, so there is a change for Cancel to throw away.
        QTest::keyClick(f.GR_Felder, Qt::Key_Return);
        f.BT_Cancel->click();
    });
    EXPECT_EQ(EditFieldList(&db, u("Kunde=KUNDEN.NAME Char")), QString());

    WhenFieldDialogShown([](TFFelder& f) {
        f.TA_Auswahl->First();
        f.TA_Auswahl->Delete();
        f.BT_OK->click();
    });
    // An empty text therefore stands for a cancelled dialog, a missing database and an emptied
    // list alike, and a caller cannot tell them apart by the return value.
    EXPECT_EQ(EditFieldList(&db, u("Kunde=KUNDEN.NAME Char")), QString()) << "OK on an empty list";
}

} // namespace
