// The dialog's live counts and its check before OK, on the shared embedded database.

#include "editor/sSelektionLive.h"
#include "tests/dbsupport/TestDatabase.h"
#include "tests/editor/EditorFixture.h"
#include "tests/support/FirebirdServer.h"
#include "db/DbScripts.h"

#include "platform/fbclient/Statement.h"
#include "platform/fbclient/Transaction.h"
#include "platform/fbclient/Worker.h"
#include "db/DbScripts.h"
#include "tests/support/FirebirdServer.h"
#include "tests/support/ServerFreeze.h"
#include "tests/support/WhenModalShown.h"

#include "basis/TextHelpers.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace edtest;

// The tests' view of the counting state.
struct TSelektionLivePeer {
    // The counts were started and no change waits for its count.
    static bool Settled(const TSelektionLive& live) { return live.counter_ && !live.changed_->isActive(); }
    // A request number of 0 is read as no count of the whole selection having been asked for. The
    // empty label alone could not tell a count that is switched off from one still under way.
    static bool AskedForACount(const TSelektionLive& live) { return live.wholeRequest_ != 0; }
};

namespace {

// Counts the rows past the dialog, so the expected numbers come from the data and are not written
// into the tests. `where` goes into the statement as it is: text values take single quotes here,
// while the selections store them in double quotes.
qint64 rowsOfKunden(const QString& where)
{
    fb::Database& db = TestDatabase::Shared().Db();
    // Read committed with rec_version reads the last committed version of a row, so an uncommitted
    // change elsewhere does not block the count.
    fb::Transaction transaction(&db, {u("read_committed"), u("rec_version")});
    transaction.StartTransaction();
    fb::Statement statement(&db, &transaction);
    statement.SetSQL(u("select count(*) from KUNDEN where ") + where);
    statement.ExecQuery();
    // A count without grouping gives exactly one row, with 0 when nothing matches, so a single
    // Next is enough.
    statement.Next();
    return statement.AsInteger(0);
}

QString countLabel(TForm1& form)
{
    return form.findChild<QLabel*>(u("LA_Treffer"))->text();
}

// Waits until the label shows a count for the whole selection (the guard only ends a
// hung test).
void waitForCount(TForm1& form, const QString& expected)
{
    // Further parts of the label are set off by three spaces and only the first is compared, as a
    // whole: "Treffer: 12   …" meets "Treffer: 12", but "Treffer: 120" does not.
    EXPECT_TRUE(QTest::qWaitFor([&] { return countLabel(form).section(u("   "), 0, 0) == expected; }, 60000))
        << countLabel(form).toStdString() << " is not " << expected.toStdString();
}

// Writes the selection file before each test but opens no dialog, as the tests differ in their
// parameters. The directory belongs to the fixture object, which gtest creates anew for each test,
// so no test sees another's file.
class EditorLiveTest : public EditorTest {
protected:
    void SetUp() override { WriteTwoSelections(FilePath()); }
    // The file's field list over columns the demo database has.
    void UseDemoColumns()
    {
        // Works on the open dialog's model, so Open has to come first. "Nr" is moved to KDNR
        // because the demo table has no column NR.
        form->Model().FieldList.SetLines({u("Ort=KUNDEN.ORT Char"), u("Name=KUNDEN.NAME Char"),
                                          u("Nr=KUNDEN.KDNR Integer")});
    }
    // OK asks, going back by default, with `asked` in its text (returned for more
    // checks); Nein goes back to the dialog, Ja returns `expected`.
    QString OkAsksThenNeinGoesBackAndJaReturns(const QString& asked, const QString& expected)
    {
        // The answer is laid ready before the click because the box is asked and answered inside
        // click(): the count is already checked on the next line.
        boxes.answer(mrNo);
        form->BT_OK->click();
        EXPECT_EQ(boxes.count(), 1);
        // Without exactly one box there is no text to look at, and the second round would only add
        // follow-up failures.
        if (boxes.count() != 1)
            return {};
        const QString text = boxes.last().text;
        EXPECT_EQ(boxes.last().code, u("?J_N"));
        EXPECT_EQ(boxes.last().defaultButton, int(mrNo)) << "going back is the default";
        EXPECT_TRUE(text.contains(asked)) << text.toStdString();
        EXPECT_TRUE(form->isVisible()) << "Nein goes back to the dialog";
        EXPECT_EQ(form->ReturnValue, u("False"));

        // Nein is not remembered: the second OK checks again and asks again, which brings the
        // count to 2.
        boxes.answer(mrYes);
        form->BT_OK->click();
        EXPECT_EQ(boxes.count(), 2);
        EXPECT_EQ(form->ReturnValue, expected);
        return text;
    }
};

TEST_F(EditorLiveTest, TheSelectionsCountFollowsEditsAndMatchesTheHostsRows)
{
    Open();
    ASSERT_NE(form->Live(), nullptr);
    waitForCount(*form, u("Treffer: %1").arg(rowsOfKunden(u("ORT = 'Köln'"))));
    // The new value is not saved; the count has to follow the tree as it stands in the dialog.
    TypeValue(u("Ort ="), u("Berlin"));
    waitForCount(*form, u("Treffer: %1").arg(rowsOfKunden(u("ORT = 'Berlin'"))));
    EXPECT_EQ(boxes.count(), 0);
}

TEST_F(EditorLiveTest, SeveralTablesOrTheSwitchGiveNoCount)
{
    Open(Params(u("Trefferzahl=NEIN\r\n")));
    // Waits until counting has started and no change is pending. An empty label seen earlier would
    // only mean that the count had not come yet.
    ASSERT_TRUE(WaitUntil([&] { return TSelektionLivePeer::Settled(*form->Live()); }));
    EXPECT_FALSE(TSelektionLivePeer::AskedForACount(*form->Live()));
    EXPECT_TRUE(countLabel(*form).isEmpty());
    form.reset();

    Open();
    waitForCount(*form, u("Treffer: %1").arg(rowsOfKunden(u("ORT = 'Köln'"))));
    // The condition stays Ort = Köln; a second table in the field list, KONTAKTE, is enough to end
    // the counting.
    form->Model().FieldList.SetLines({u("Ort=KUNDEN.ORT Char"), u("Art=KONTAKTE.ART Char")});
    // Checked without running events in between: the change must already be pending, or the wait
    // below could be met by the state before it.
    EXPECT_FALSE(TSelektionLivePeer::Settled(*form->Live())) << "the change is noticed";
    ASSERT_TRUE(WaitUntil([&] { return TSelektionLivePeer::Settled(*form->Live()); }));
    // The earlier count has to be cleared, not left standing as if it still applied.
    EXPECT_TRUE(countLabel(*form).isEmpty()) << countLabel(*form).toStdString();
    EXPECT_EQ(boxes.count(), 0);
}

TEST_F(EditorLiveTest, AnOpenDialogWithNothingChangingRunsNoTimerAndAsksTheServerNothing)
{
    Open();
    UseDemoColumns();
    TypeValue(u("Ort ="), u("Berlin"));
    waitForCount(*form, u("Treffer: %1").arg(rowsOfKunden(u("ORT = 'Berlin'"))));
    // Collects the running timers below the dialog and below its worker. Each is named by its
    // parent's class, so a failure tells whose timer keeps running; the parent exists because the
    // timers were found as children.
    const auto activeTimers = [&] {
        QStringList active;
        QList<QTimer*> timers = form->findChildren<QTimer*>();
        timers += form->Worker()->findChildren<QTimer*>();
        for (const QTimer* timer : timers)
            if (timer->isActive())
                active << timer->parent()->metaObject()->className();
        return active;
    };
    // The group count follows the whole one; then nothing is left to do.
    ASSERT_TRUE(WaitUntil([&] { return !countLabel(*form).contains(u("…")) && activeTimers().isEmpty(); }))
        << activeTimers().join(u(", ")).toStdString();
    // Attached only once all is idle, so it sees just the runs started from here on; processing
    // the events gives queued work its chance to start one.
    QSignalSpy runs(form->Worker(), &fb::Worker::Started);
    QCoreApplication::processEvents();
    EXPECT_EQ(runs.count(), 0);
    EXPECT_TRUE(activeTimers().isEmpty());
}

TEST_F(EditorLiveTest, OkOnAConditionTheServerRefusesAsksAndReturnsTheSameTextsWhenTold)
{
    Open();
    // The demo table has no column ORTALT, so the model still builds its texts but the server
    // cannot prepare the condition.
    form->Model().FieldList.SetLines({u("Ort=KUNDEN.ORTALT Char"), u("Name=KUNDEN.NAME Char")});
    const QString expected = form->Model().ConfirmedResult();
    // Makes sure that the unknown column really reaches the returned texts before OK is tried.
    ASSERT_TRUE(expected.contains(u("SQLWhere=KUNDEN.ORTALT = \"Köln\"")));

    // The box has to carry the server's reason and, checked next, the column it is about.
    const QString asked = OkAsksThenNeinGoesBackAndJaReturns(u("Unbekannte Spalte"), expected);
    EXPECT_TRUE(asked.contains(u("KUNDEN.ORTALT"))) << asked.toStdString();
}

TEST_F(EditorLiveTest, ANumberTypedWithAPointIsCountedAsTheDecimalItMeans)
{
    Open();
    // The condition's field as a number column of the demo table.
    form->Model().FieldList.SetLines({u("Ort=KUNDEN.RABATT Float"), u("Name=KUNDEN.NAME Char")});
    // The two counts make a misread number visible: if the point were dropped as a thousands
    // separator, 2.5 would become 25, which matches no row, while 2.5 matches at least one.
    const qint64 halves = rowsOfKunden(u("RABATT = 2.5"));
    ASSERT_GT(halves, 0);
    ASSERT_EQ(rowsOfKunden(u("RABATT = 25")), 0);
    TypeValue(u("Ort ="), u("2.5"));
    // The cell shows the number with a decimal comma, whichever sign was typed.
    EXPECT_EQ(Value(u("Ort =")), u("2,5"));
    waitForCount(*form, u("Treffer: %1").arg(halves));
    EXPECT_EQ(boxes.count(), 0);
}

TEST_F(EditorLiveTest, AFailedCountSaysWhyBesideTheMark)
{
    Open();
    form->Model().FieldList.SetLines({u("Ort=KUNDEN.ORTALT Char"), u("Name=KUNDEN.NAME Char")});
    TypeValue(u("Ort ="), u("Bonn"));
    // A question mark stands where the number would be and the reason follows the dash. The wait
    // is for that start only; the reason itself is checked afterwards.
    ASSERT_TRUE(QTest::qWaitFor([&] { return countLabel(*form).startsWith(u("Treffer: ? – ")); }, 60000))
        << countLabel(*form).toStdString();
    EXPECT_TRUE(countLabel(*form).contains(u("Unbekannte Spalte"))) << countLabel(*form).toStdString();
    EXPECT_FALSE(form->findChild<QLabel*>(u("LA_Treffer"))->toolTip().isEmpty());
}

TEST_F(EditorLiveTest, OkOnAGoodConditionAsksNothing)
{
    Open();
    UseDemoColumns();
    // Taken before OK, so the comparison also shows that the check leaves the texts as they were.
    const QString expected = form->Model().ConfirmedResult();
    form->BT_OK->click();
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_EQ(form->ReturnValue, expected);
}

TEST_F(EditorLiveTest, AWholeTableReadOfATableLearntAsLargeIsNotedOnceWithoutAQuestion)
{
    // The worker learns the size with the counts switched off as well.
    for (const char* params : {"GrosseTabelle=100\r\n", "GrosseTabelle=100\r\nTrefferzahl=NEIN\r\n"}) {
        SCOPED_TRACE(params);
        // The dialog of the previous round is closed before the next one is created.
        form.reset();
        Open(Params(u(params)));
        UseDemoColumns(); // Ort = Köln, sorted by Name: the name index walks every row
        // The answer stays empty until the worker has learnt the table's size. OK pressed before
        // that would have nothing to base the note on.
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->Live()->TableIsLarge(u("KUNDEN")).has_value(); }, 60000));
        EXPECT_EQ(form->Live()->TableIsLarge(u("KUNDEN")), std::optional<bool>(true));
        const QString expected = form->Model().ConfirmedResult();
        // The first OK only puts the note into the label and keeps the dialog from returning; the
        // second, with nothing changed between, returns the texts.
        form->BT_OK->click();
        EXPECT_EQ(boxes.count(), 0);
        EXPECT_TRUE(countLabel(*form).contains(u("ganze Tabelle KUNDEN"))) << countLabel(*form).toStdString();
        EXPECT_EQ(form->ReturnValue, u("False")) << "the note is read before the dialog closes";
        form->BT_OK->click();
        EXPECT_EQ(boxes.count(), 0);
        EXPECT_EQ(form->ReturnValue, expected);
    }
}

TEST_F(EditorLiveTest, TheHealthCheckListsTheFilesProblemsAndWritesNothing)
{
    Open();
    // The raw bytes are kept, so even a rewrite with the same selections but another layout would
    // be noticed.
    const QByteArray before = ReadBytes(FilePath());
    form->CheckSelectionsCommand();
    // The command returns before the check is done; the box follows when the worker has finished.
    ASSERT_TRUE(WaitUntil([&] { return boxes.count() > 0; }));
    ASSERT_EQ(boxes.count(), 1);
    // The file's field list names columns the demo table does not have (NR, DATUM ...).
    EXPECT_EQ(boxes.last().code, u("!O"));
    // Each node by its label, in German number agreement, with the box's text id.
    EXPECT_TRUE(boxes.last().text.contains(u("Selektion \"Große Nummern\", \"Nr >\": "))) << boxes.last().text.toStdString();
    EXPECT_FALSE(boxes.last().text.contains(u("Knoten"))) << boxes.last().text.toStdString();
    EXPECT_EQ(boxes.last().id, u("SELEKTION_1906"));
    // The 2 counts the selections checked, not those with problems: "Kunden" is among them
    // although it is not listed below.
    EXPECT_TRUE(boxes.last().text.startsWith(u("5 Probleme in 2 Selektionen:"))) << boxes.last().text.toStdString();
    EXPECT_TRUE(boxes.last().text.contains(u("Die Spalte NR gibt es in der Tabelle KUNDEN nicht")));
    EXPECT_FALSE(boxes.last().text.contains(u("Selektion \"Kunden\""))) << "Ort = Köln is healthy";
    EXPECT_EQ(ReadBytes(FilePath()), before);
    EXPECT_FALSE(Changed());
}

// The check runs on the dialog's worker: while the server does not answer, the
// dialog's thread serves its timers and the label tells the progress; Esc stops the
// check and leaves the dialog open; a server that has gone is told in German.
TEST_F(EditorLiveTest, TheHealthCheckRunsOnTheWorkerAndEscStopsIt)
{
    // A server of its own, because the test freezes it and later stops it.
    FirebirdServer server;
    const QString database = server.BuildDatabase(u("pruefen.fdb"), DemoDatabaseScripts(), {}, false);
    Open(u("DatabaseName=") + database + u("\r\nDBUserName=") + server.UserName() + u("\r\nDBpassword=")
         + server.Password() + u("\r\nSelektion=") + FilePath());
    ASSERT_TRUE(form->Database().Connected());
    // The counts have to be finished, with no "…" left, before the freeze; otherwise the worker
    // could be waiting for one of them and not for the check.
    ASSERT_TRUE(WaitUntil([&] { return countLabel(*form).startsWith(u("Treffer: ")) && !countLabel(*form).contains(u("…")); }));
    {
        ServerFreeze freeze(server);
        bool tickedWhileChecking = false;
        // Turns true only if the dialog's thread served this timer while the check was running and
        // the freeze had not ended by its own time limit. With the form as context the call is
        // dropped once the form is destroyed.
        QTimer::singleShot(200, form.get(), [&] {
            tickedWhileChecking = form->Live()->CheckingSelections() && !freeze.ThawedByBound();
        });
        form->CheckSelectionsCommand();
        ASSERT_TRUE(WaitUntil([&] { return tickedWhileChecking; }, 10000));
        EXPECT_TRUE(countLabel(*form).contains(u("Esc bricht ab"))) << countLabel(*form).toStdString();
        // Esc takes effect at once: the next lines expect the check to be over without waiting for
        // the server.
        QTest::keyClick(form.get(), Qt::Key_Escape);
        EXPECT_FALSE(form->Live()->CheckingSelections());
        EXPECT_TRUE(form->isVisible()) << "Esc stopped the check, not the dialog";
        EXPECT_FALSE(countLabel(*form).contains(u("Esc bricht ab")));
        EXPECT_FALSE(freeze.ThawedByBound());
    }
    // Gives a late result time to show up, so that no box afterwards means it was dropped.
    QTest::qWait(300); // the stopped check says nothing more
    EXPECT_EQ(boxes.count(), 0);
    // A stopped check must not stand in the way of a new one, which now finds the same problems as
    // on the shared database.
    form->CheckSelectionsCommand();
    ASSERT_TRUE(WaitUntil([&] { return boxes.count() > 0; }));
    EXPECT_EQ(boxes.last().id, u("SELEKTION_1906"));
    EXPECT_TRUE(boxes.last().text.startsWith(u("5 Probleme in 2 Selektionen:"))) << boxes.last().text.toStdString();
    server.Stop();
    form->CheckSelectionsCommand();
    // The box of the previous check is still counted, so the new one is the second.
    ASSERT_TRUE(WaitUntil([&] { return boxes.count() > 1; }));
    EXPECT_EQ(boxes.last().code, u("!O"));
    EXPECT_TRUE(boxes.last().text.startsWith(u("Die Verbindung zum Datenbankserver ist unterbrochen")))
        << boxes.last().text.toStdString();
    EXPECT_FALSE(form->Live()->CheckingSelections());
    form->ReturnValue = u("False");
}

} // namespace

namespace {

// The check before OK against a server that restarted or ended meanwhile.
class EditorServerGoneTest : public EditorLiveTest {
protected:
    // Opens the dialog on this test's own server instead of the shared database; the demo columns
    // are set here because every test of the class needs conditions the server accepts.
    void OpenOnServer(const QString& extra = {})
    {
        Open(u("DatabaseName=") + database_ + u("\r\nDBUserName=") + server_.UserName() + u("\r\nDBpassword=")
             + server_.Password() + u("\r\nSelektion=") + FilePath() + u("\r\nBedName=Tester\r\n") + extra);
        ASSERT_TRUE(form->Database().Connected());
        UseDemoColumns();
    }

    // Declared before database_, whose initializer already uses it, as members are initialized in
    // order of declaration. The dialog is reset in TearDown, so it is gone before the server is
    // destroyed.
    FirebirdServer server_;
    QString database_ = server_.BuildDatabase(u("kunden.fdb"), DemoDatabaseScripts(), {}, false);
};

TEST_F(EditorServerGoneTest, OkAfterARestartAttachesAgainAndAsksNothing)
{
    OpenOnServer();
    const QString expected = form->Model().ConfirmedResult();
    // The restart ends the attachment the dialog opened with, so the check before OK has to make a
    // new one.
    server_.Restart();
    form->BT_OK->click();
    // The text is read only if there is a box, as last() has nothing to give otherwise.
    EXPECT_EQ(boxes.count(), 0) << (boxes.count() ? boxes.last().text.toStdString() : std::string());
    EXPECT_EQ(form->ReturnValue, expected);
}

TEST_F(EditorServerGoneTest, CountsComeBackWithTheServerWithoutAnEdit)
{
    OpenOnServer();
    // Counted in the shared database, not on this server: the numbers agree only as long as both
    // hold the same KUNDEN rows.
    const QString counted = u("Treffer: %1").arg(rowsOfKunden(u("ORT = 'Köln'")));
    const auto shows = [this](const QString& start) {
        return WaitUntil([&] { return countLabel(*form).startsWith(start); }, 60000);
    };
    ASSERT_TRUE(shows(counted)) << countLabel(*form).toStdString();
    server_.Stop();
    // Typed while the server is down, so its count fails first. After the restart nothing is
    // edited, and the count for Berlin has to appear by itself.
    TypeValue(u("Ort ="), u("Berlin"));
    ASSERT_TRUE(shows(u("Treffer: ? – "))) << countLabel(*form).toStdString();
    server_.Restart();
    EXPECT_TRUE(shows(u("Treffer: %1").arg(rowsOfKunden(u("ORT = 'Berlin'"))))) << countLabel(*form).toStdString();
    EXPECT_EQ(boxes.count(), 0);
}

TEST_F(EditorServerGoneTest, OkAfterTheServerEndedSaysTheConnectionIsGoneAndReturnsUncheckedWhenTold)
{
    OpenOnServer();
    const QString expected = form->Model().ConfirmedResult();
    // Unlike after a restart there is nothing to attach to, so the condition stays unchecked and
    // the user has to decide.
    server_.Stop();

    const QString asked = OkAsksThenNeinGoesBackAndJaReturns(u("Die Verbindung zum Datenbankserver ist unterbrochen"), expected);
    // The wording for a refused condition must not appear, since the server never judged this one.
    EXPECT_FALSE(asked.contains(u("lehnt"))) << "nothing was refused";
}

} // namespace

namespace {

// OK against a server that stopped answering: the dialog stays responsive, says so
// after VerbindungsZeit seconds, and goes back or returns the texts unchecked.
class EditorServerSilentTest : public EditorServerGoneTest {
protected:
    // One second keeps the test short, as each OK on a silent server waits for that long.
    void OpenSilentlyBounded() { OpenOnServer(u("VerbindungsZeit=1\r\n")); }
    void TearDown() override
    {
        // Replaces the inherited TearDown, so the dialog is reset here as well, while the server
        // may still be paused. Resume follows even after a failed test, so the server is not
        // destroyed in its paused state.
        form.reset();
        server_.Resume();
    }
};

TEST_F(EditorServerSilentTest, OkSaysTheServerDoesNotAnswerAndNeinGoesBackJaReturnsUnchecked)
{
    OpenSilentlyBounded();
    const QString expected = form->Model().ConfirmedResult();
    server_.Pause();

    bool eventsRan = false;
    // Due after 50 ms, well within the one second OK waits. It can fire only if that wait keeps
    // running the dialog's events.
    QTimer::singleShot(50, form.get(), [&eventsRan] { eventsRan = true; });
    OkAsksThenNeinGoesBackAndJaReturns(u("Der Datenbankserver antwortet nicht"), expected);
    EXPECT_TRUE(eventsRan) << "the dialog's events ran while the server was asked";
}

TEST_F(EditorServerSilentTest, AbbruchWhileOkWaitsForTheServerEndsTheDialogAtOnce)
{
    OpenSilentlyBounded();
    server_.Pause();
    // Armed before OK because click() returns only when the wait is over; at 100 ms the click on
    // Abbruch falls into the middle of it.
    QTimer::singleShot(100, form.get(), [this] { form->BT_Cancel->click(); });
    form->BT_OK->click();
    EXPECT_EQ(boxes.count(), 0) << "nothing is asked of a dialog that was closed";
    EXPECT_FALSE(form->isVisible());
    // Differs from the plain "False" that Open put in, so it shows that Abbruch was carried out
    // and not just that OK returned nothing.
    EXPECT_EQ(form->ReturnValue, u("ModalResult=False"));
    EXPECT_EQ(form->result(), int(QDialog::Rejected));
}

} // namespace
