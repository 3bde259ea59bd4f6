// The dialog's row preview as a user meets it: F9 and SB_Vorschau, the rows of the
// current selection as the host reads them, the notes in their place, the keyboard,
// the kept height and the zoom.

#include "editor/sSelektionPreview.h"
#include "selection/PreviewRows.h"
#include "tests/dbsupport/TestDatabase.h"
#include "tests/editor/EditorFixture.h"
#include "tests/support/SettingsGuard.h"

#include "platform/fbclient/Statement.h"
#include "platform/fbclient/Transaction.h"
#include "platform/fbclient/Worker.h"
#include "tests/support/WhenModalShown.h"

#include "basis/BasisDefs.h"
#include "basis/TextHelpers.h"
#include "editor/sDataGrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace edtest;

namespace {

// The cells of the first column the preview shows.
QStringList firstColumn(const QTableView& grid)
{
    // Reads the rows the model holds at this moment; rows it could still fetch are not asked for.
    QStringList cells;
    for (int r = 0; r < grid.model()->rowCount(); ++r)
        cells << grid.model()->index(r, 0).data().toString();
    return cells;
}

// The first column of the rows the host reads for the dialog's returned texts.
QStringList hostFirstColumn(const QString& result, int first)
{
    // Both parts come from the result text and not from the tree, so the query uses what a host
    // would receive.
    const QString where = GetParamValue(result, u("SQLWhere"));
    const QString order = GetParamValue(result, u("SQLOrder"));
    fb::Database& db = TestDatabase::Shared().Db();
    // A transaction of its own on the shared test connection, independent of the one the form
    // opened.
    fb::Transaction transaction(&db, fb::TransactionPreset::ReadOnlyCommitted);
    transaction.StartTransaction();
    fb::Statement statement(&db, &transaction);
    // For 2 rows of "Kunden" this gives: select first 2 ORT from KUNDEN where KUNDEN.ORT = "Köln"
    // order by KUNDEN.NAME. An empty part is left out with its keyword. The number is filled in
    // before the condition is appended, so a percent sign in a condition is not taken for a
    // placeholder.
    statement.SetSQL(u("select first %1 ORT from KUNDEN").arg(first) + (where.isEmpty() ? QString() : u(" where ") + where)
                     + (order.isEmpty() ? QString() : u(" order by ") + order));
    statement.ExecQuery();
    QStringList cells;
    while (statement.Next())
        cells << statement.AsString(0);
    return cells;
}

// Gives every test the file with two selections and short ways to the preview of the open form.
// Preview and Grid dereference the form's parts, so they may be used after Open and not before.
class EditorPreviewTest : public EditorTest {
protected:
    void SetUp() override { WriteTwoSelections(FilePath()); }
    TSelektionPreview& Preview() { return *form->Preview(); }
    QTableView& Grid() { return *Preview().GR_Vorschau; }
    void UseDemoColumns()
    {
        // Ort stands first because the comparisons with the host read the first column and query
        // ORT. The Memo entry is there to be left out of the columns. The list is replaced in the
        // model; the file stays as it is.
        form->Model().FieldList.SetLines({u("Ort=KUNDEN.ORT Char"), u("Name=KUNDEN.NAME Char"), u("Nr=KUNDEN.KDNR Integer"),
                                          u("Bemerkung=KUNDEN.BEMERKUNG Memo")});
    }
    // Waits until the preview shows what the dialog would return now and its read ended.
    void WaitForRows()
    {
        // The expected rows are queried again at each poll, with as many rows as the grid holds,
        // so the wait follows the current state of the tree. Rows() is tested first, before
        // anything that needs rows. The last condition rules out that two empty lists count as a
        // match.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return Preview().Rows() && !Preview().Busy() && Preview().NoteText().isEmpty()
                    && firstColumn(Grid()) == hostFirstColumn(form->Model().ConfirmedResult(), Grid().model()->rowCount())
                    && Grid().model()->rowCount() > 0;
            },
            60000))
            << "the preview does not show the rows the host would get";
    }
    void WaitForNote(const QString& part)
    {
        // Waits for a part of the note, since its full wording may carry more than the test wants
        // to fix.
        EXPECT_TRUE(QTest::qWaitFor([&] { return Preview().NoteText().contains(part); }, 60000))
            << Preview().NoteText().toStdString();
    }
};

TEST_F(EditorPreviewTest, F9ShowsTheRowsTheHostGetsAndTheyFollowTheTree)
{
    Open();
    UseDemoColumns();
    ASSERT_TRUE(Preview().SB_Vorschau->isEnabled());
    EXPECT_FALSE(Preview().Shown());
    QTest::keyClick(form->GR_1, Qt::Key_F9);
    ASSERT_TRUE(Preview().Shown());
    EXPECT_TRUE(Preview().SB_Vorschau->isChecked());
    // Checked straight after the key, before the event loop could deliver the end of the read.
    EXPECT_TRUE(Preview().Busy());
    EXPECT_TRUE(Preview().LA_VorschauLaeuft->isVisible()) << "the busy mark while the rows are read";
    WaitForRows();
    EXPECT_FALSE(Preview().LA_VorschauLaeuft->isVisible());
    const QStringList titles = {u("Ort"), u("Name"), u("Nr")};
    for (int c = 0; c < titles.size(); ++c)
        EXPECT_EQ(Grid().model()->headerData(c, Qt::Horizontal).toString(), titles[c]);
    EXPECT_EQ(Grid().model()->columnCount(), 3) << "the memo is left out";
    // The stored condition asks for "Köln", so the first row must show it.
    EXPECT_EQ(firstColumn(Grid()).first(), u("Köln"));

    TypeValue(u("Ort ="), u("Berlin"));
    // The old rows may still be shown at first. The wait ends when they match a query with the new
    // condition.
    WaitForRows();
    EXPECT_EQ(firstColumn(Grid()).first(), u("Berlin"));
    EXPECT_EQ(boxes.count(), 0);

    Preview().SB_Vorschau->click();
    EXPECT_FALSE(Preview().Shown());
    // Hiding also empties the model.
    EXPECT_EQ(Grid().model()->rowCount(), 0) << "hidden, it reads nothing";
}

TEST_F(EditorPreviewTest, WithNothingChangingTheShownPreviewRunsNoTimerAndReadsNothing)
{
    Open();
    UseDemoColumns();
    Preview().Toggle();
    WaitForRows();
    // Counts the running timers among the preview's children; timers elsewhere in the form do not
    // matter here.
    const auto activeTimers = [&] {
        int active = 0;
        for (const QTimer* timer : Preview().findChildren<QTimer*>())
            active += timer->isActive() ? 1 : 0;
        return active;
    };
    // The rows can be complete while a timer still runs, so the test waits for rest before it
    // starts to count.
    ASSERT_TRUE(WaitUntil([&] { return activeTimers() == 0; }));
    // Attached after the first read, so that any start it records was caused by the key below.
    QSignalSpy runs(form->Worker(), &fb::Worker::Started);
    // Moving through the tree changes no statement.
    QTest::keyClick(form->GR_1, Qt::Key_Down);
    // A timer started by the key could begin a read when it ends. Waiting for it makes the count
    // of 0 meaningful.
    ASSERT_TRUE(WaitUntil([&] { return activeTimers() == 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(runs.count(), 0);
}

TEST_F(EditorPreviewTest, VorschauZeilenLimitsTheRowsFromTheParametersOrTheRegistry)
{
    SettingsGuard keep({u("VorschauZeilen")});
    for (const bool fromRegistry : {false, true}) {
        SCOPED_TRACE(fromRegistry ? "registry" : "parameters");
        // The old form goes before the registry changes, so the new one is opened with the new
        // value.
        form.reset();
        // In the first round the registry value is empty and the limit comes from the parameters;
        // in the second it is the other way round. Neither source can cover for the other.
        BasisDefs->SetValue(u("VorschauZeilen"), fromRegistry ? u("4") : QString());
        Open(fromRegistry ? Params() : Params(u("VorschauZeilen=4\r\n")));
        UseDemoColumns();
        Preview().Toggle();
        WaitForRows();
        // Scrolled to the end, the view asks for more; the limit holds.
        Grid().scrollToBottom();
        QApplication::processEvents();
        // Four rows alone could be a first portion; that nothing more can be fetched shows them to
        // be the limit.
        EXPECT_FALSE(Grid().model()->canFetchMore({}));
        EXPECT_EQ(Grid().model()->rowCount(), 4);
    }
}

TEST_F(EditorPreviewTest, NotesTakeThePlaceOfTheRows)
{
    struct Case {
        const char* name;
        QStringList fields;
        const char* note;
    };
    // The first list draws on KUNDEN and KONTAKTE. The second points the alias Ort, which the
    // stored condition uses, to a column ORTALT that the server does not know.
    const Case cases[] = {
        {"several tables", {u("Ort=KUNDEN.ORT Char"), u("Art=KONTAKTE.ART Char")}, "mehrere Tabellen"},
        {"a condition the server refuses", {u("Ort=KUNDEN.ORTALT Char"), u("Name=KUNDEN.NAME Char")}, "Unbekannte Spalte"},
    };
    Open();
    // The preview stays open for both cases, so a changed field list alone has to bring up the
    // note.
    Preview().Toggle();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form->Model().FieldList.SetLines(c.fields);
        WaitForNote(u(c.note));
        EXPECT_TRUE(Preview().LA_VorschauHinweis->isVisible());
        EXPECT_FALSE(Grid().isVisible());
    }
    // A good field list again: rows instead of the note.
    UseDemoColumns();
    // Also waits for the note text to become empty again, so a leftover note would fail here.
    WaitForRows();
    EXPECT_TRUE(Grid().isVisible());
    EXPECT_EQ(boxes.count(), 0);
}

TEST_F(EditorPreviewTest, TrefferzahlNeinTurnsThePreviewOff)
{
    Open(Params(u("Trefferzahl=NEIN\r\n")));
    EXPECT_FALSE(Preview().SB_Vorschau->isEnabled());
    // The key must respect the setting as well as the button does, or it would open the preview
    // past the disabled button.
    QTest::keyClick(form->GR_1, Qt::Key_F9);
    QApplication::processEvents();
    EXPECT_FALSE(Preview().Shown());
    EXPECT_EQ(Preview().Rows(), nullptr) << "nothing was read";
}

TEST_F(EditorPreviewTest, TabReachesTheGridEnterChangesNothingEscapeCancels)
{
    Open();
    UseDemoColumns();
    Preview().Toggle();
    WaitForRows();
    form->GR_1->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->GR_1->hasFocus(); }, 5000));
    // The key goes to whatever has the focus at that moment, as for a user. At most ten steps are
    // made, so a grid that Tab does not reach ends in a failure and not in an endless loop.
    for (int i = 0; i < 10 && !Grid().hasFocus(); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(Grid().hasFocus()) << "Tab reaches GR_Vorschau";

    // Taken before the keys, to show that neither the rows nor the tree changed.
    const QStringList before = firstColumn(Grid());
    const QStringList labels = TreeLabels();
    QTest::keyClick(&Grid(), Qt::Key_Down);
    QTest::keyClick(&Grid(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(firstColumn(Grid()), before);
    EXPECT_EQ(TreeLabels(), labels);
    EXPECT_FALSE(Changed());
    // An index widget here would mean that Return had opened an editor in the cell.
    EXPECT_EQ(Grid().indexWidget(Grid().currentIndex()), nullptr);
    // Still the value from before any button was pressed, so Return did not confirm the dialog.
    EXPECT_EQ(form->ReturnValue, u("False"));

    QTest::keyClick(&Grid(), Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible()) << "Escape cancels the dialog, as from any control";
    EXPECT_EQ(form->ReturnValue, u("ModalResult=False"));
}

TEST_F(EditorPreviewTest, TheHeightTheUserGaveIsKeptForTheNextDialogAtAnyZoom)
{
    SettingsGuard keep({u("VorschauHoehe"), u("Zoom")});
    // Cleared so that the height found later can come from this test alone.
    BasisDefs->SetValue(u("VorschauHoehe"), QString());
    Open();
    Preview().Toggle();
    QApplication::processEvents();
    QSplitter& splitter = *Preview().spli_Vorschau;
    const int total = splitter.sizes()[0] + splitter.sizes()[1];
    splitter.setSizes({total - 210, 210});
    // setSizes does not send splitterMoved, which Qt keeps for moves by the user. The test sends
    // it to stand for the drag that stores the height.
    emit splitter.splitterMoved(total - 210, 1);
    EXPECT_EQ(BasisDefs->GetValue(u("VorschauHoehe")), u("210"));

    for (const char* zoom : {"100", "150"}) {
        SCOPED_TRACE(zoom);
        form.reset();
        BasisDefs->SetValue(u("Zoom"), u(zoom));
        Open();
        // At zoom 150 this is 1.5, so the stored 210 must appear as 315 pixels. The setting
        // therefore keeps the unzoomed height.
        const double scale = TextToInt(u(zoom)) / 100.0;
        Preview().Toggle();
        QApplication::processEvents();
        // One pixel of tolerance for rounding while the splitter shares out its space.
        EXPECT_NEAR(Preview().spli_Vorschau->sizes()[1], 210 * scale, 1.0);
        EXPECT_EQ(Grid().font().pixelSize(), form->GR_1->font().pixelSize()) << "the grid's font follows the zoom";
        // A row has to be at least as high as its text, or larger fonts would be cut off.
        EXPECT_GE(Grid().verticalHeader()->defaultSectionSize(), Grid().fontMetrics().height());
    }
}

} // namespace
