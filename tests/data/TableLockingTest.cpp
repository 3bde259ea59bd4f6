// Record locks between users on a real Firebird server: each user with an
// attachment and a table of its own, as two computers would run them. The settings
// that name the operator and the computer are switched to the acting user's before
// each of its steps.

#include "tests/data/TableTestSupport.h"
#include "tests/support/FirebirdServer.h"
#include "tests/support/ScriptedMsgBox.h"

#include "basis/BasisDefs.h"
#include "basis/DateTime.h"
#include "basis/Exceptions.h"
#include "db/DbScripts.h"
#include "platform/fbclient/Statement.h"
#include "platform/fbclient/Transaction.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <thread>

namespace {

const char* const kLockScript = R"(
CREATE TABLE T_LOCK (K INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20), MENGE INTEGER);
INSERT INTO T_LOCK VALUES (1, 'eins', 1);
INSERT INTO T_LOCK VALUES (2, 'zwei', 2);
INSERT INTO T_LOCK VALUES (3, 'drei', 3);
CREATE TABLE T_NOTE (K INTEGER NOT NULL PRIMARY KEY, NOTIZ BLOB SUB_TYPE TEXT);
INSERT INTO T_NOTE VALUES (1, 'alt');
)";

// The connection is declared before the table so that the table is destroyed first. A move
// assignment works the other way round, connection first, so a new user is assigned just to a User
// that holds nothing yet.
struct User {
    QString operatorName;
    QString computer;
    std::unique_ptr<fb::Database> db;
    std::unique_ptr<TsTable> table;
};

class TableLocking : public ::testing::Test {
protected:
    // The server and the database are built once for the whole suite. Rows changed by one test are
    // therefore still there for the next, and SetUp has to put them right.
    static void SetUpTestSuite()
    {
        server_ = new FirebirdServer;
        database_ = new QString(server_->BuildDatabase(QStringLiteral("locks.fdb"), HostObjectScripts(),
                                                      QString::fromUtf8(kLockScript)));
    }
    static void TearDownTestSuite()
    {
        delete database_;
        database_ = nullptr;
        delete server_;
        server_ = nullptr;
    }

    void SetUp() override
    {
        // These settings belong to the process, not to a table or a connection. They are kept here
        // and put back in TearDown so that other tests in the same program do not run as ANNA or
        // BERT. STARTDATUM is among them because a granted login changes it.
        savedOperator_ = BasisDefs->GetValue(QStringLiteral("BED_PROG"));
        savedComputer_ = BasisDefs->GetValue(QStringLiteral("RechnerName"));
        savedName_ = BasisDefs->GetValue(QStringLiteral("Bedname"));
        savedStart_ = BasisDefs->GetDate(QStringLiteral("STARTDATUM"));
        admin_ = server_->Connect(*database_);
        // LockCount counts the whole register, so a lock left by an earlier test would spoil the
        // numbers here.
        RunStatement(*admin_, QStringLiteral("delete from Locking"));
        // "update or insert" matches by primary key, so the row comes back whether an earlier test
        // changed it or deleted it. Row 1 is not rewritten, as the tests here edit it without
        // posting.
        RunStatement(*admin_, QStringLiteral("update or insert into T_LOCK values (2, 'zwei', 2)"));
        RunStatement(*admin_, QStringLiteral("update or insert into T_LOCK values (3, 'drei', 3)"));
        // Removes rows that tests added or renumbered, such as row 3 after its key became 7.
        RunStatement(*admin_, QStringLiteral("delete from T_LOCK where K > 3"));
        anna_ = MakeUser(QStringLiteral("ANNA"), QStringLiteral("PC1"));
        bert_ = MakeUser(QStringLiteral("BERT"), QStringLiteral("PC2"));
    }

    void TearDown() override
    {
        // Tables go before their connections. A table still in an edit gives its lock back when
        // destroyed, which needs the connection and happens before the settings are restored
        // below.
        for (User* user : {&anna_, &bert_}) {
            user->table.reset();
            user->db.reset();
        }
        BasisDefs->SetValue(QStringLiteral("BED_PROG"), savedOperator_);
        BasisDefs->SetValue(QStringLiteral("RechnerName"), savedComputer_);
        BasisDefs->SetValue(QStringLiteral("Bedname"), savedName_);
        BasisDefs->SetDate(QStringLiteral("STARTDATUM"), savedStart_);
    }

    // Connects and creates the table but neither opens it nor switches the settings; that is left
    // to As and OpenOn.
    static User MakeUser(const QString& operatorName, const QString& computer)
    {
        User user{operatorName, computer, server_->Connect(*database_), nullptr};
        user.table = MakeTable(*user.db, QStringLiteral("T_LOCK"));
        return user;
    }

    // The process settings become the user's, as on the user's own computer.
    static TsTable& As(User& user)
    {
        // The three settings stay as set until the next call, so a step of another user without As
        // before it would run under this user's name.
        BasisDefs->SetValue(QStringLiteral("BED_PROG"), user.operatorName);
        BasisDefs->SetValue(QStringLiteral("RechnerName"), user.computer);
        BasisDefs->SetValue(QStringLiteral("Bedname"), user.operatorName);
        return *user.table;
    }

    // Opens the table on the first call; later calls just move to the row, so the values shown may
    // be older than the database. The assertion needs a function without result, and its failure
    // ends this function, not the calling test.
    static void OpenOn(User& user, int k)
    {
        TsTable& table = As(user);
        if (!table.Active())
            table.Open();
        ASSERT_TRUE(table.Locate(QStringLiteral("K"), k));
    }

    QVariant Value(const QString& sql) { return QueryValue(*admin_, sql); }
    // Counts logins as well as record locks, of whichever user. It reads through the admin
    // connection and so sees what the others have committed.
    int LockCount() { return Value(QStringLiteral("select count(*) from Locking")).toInt(); }

    // Pointers, so that the server starts in SetUpTestSuite and not while the program loads its
    // statics.
    static FirebirdServer* server_;
    static QString* database_;
    std::unique_ptr<fb::Database> admin_;
    User anna_;
    User bert_;
    QString savedOperator_, savedComputer_, savedName_;
    TDateTime savedStart_ = 0;
};

FirebirdServer* TableLocking::server_ = nullptr;
QString* TableLocking::database_ = nullptr;

TEST_F(TableLocking, AnEditLocksTheRowForOtherUsersUntilPostOrCancel)
{
    // Both ways to end an edit run on the same row. The second pass can lock it just because the
    // first has left the register empty.
    for (const bool post : {true, false}) {
        SCOPED_TRACE(post ? "post" : "cancel");
        OpenOn(anna_, 2);
        anna_.table->Edit();
        // The reference is the key value as text: K = 2 gives "2", the same text found in the
        // column Referenz.
        EXPECT_EQ(anna_.table->LockReference(), QStringLiteral("2"));
        EXPECT_EQ(Value(QStringLiteral("select Bediener || '/' || Rechner from Locking where Datei = 'T_LOCK' "
                                       "and Referenz = '2'"))
                      .toString(),
                  QStringLiteral("ANNA/PC1"));

        OpenOn(bert_, 2);
        // Made anew in each pass, so its count starts at 0 and the one refusal of Bert is the one
        // message expected to the end of the pass.
        ScriptedMsgBox boxes;
        // The refusal is told by the message box; EAbort then just stops the edit, and the table
        // has to be back in Browse.
        EXPECT_THROW(bert_.table->Edit(), EAbort);
        EXPECT_EQ(bert_.table->State(), ds::DataSetState::Browse);
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().id, QStringLiteral("STABLE_2734"));
        EXPECT_TRUE(boxes.last().text.startsWith(QStringLiteral("Datensatz von Bediener ANNA \r\nauf Rechner PC1 \r\nseit ")))
            << boxes.last().text.toStdString();
        EXPECT_TRUE(boxes.last().text.endsWith(QStringLiteral(" gesperrt")));
        // A different row is free for the second user.
        ASSERT_TRUE(bert_.table->Locate(QStringLiteral("K"), 3));
        bert_.table->Edit();
        bert_.table->Cancel();

        // Bert acted last, so the settings still name him. Without the switch Anna's lock would be
        // released under the wrong operator.
        As(anna_);
        if (post) {
            anna_.table->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Anna"));
            anna_.table->Post();
        } else {
            anna_.table->Cancel();
        }
        EXPECT_EQ(LockCount(), 0);
        OpenOn(bert_, 2);
        bert_.table->Edit();
        bert_.table->Cancel();
        // Still the one message from the refusal: Bert's second try on row 2, after Anna finished,
        // went through silently.
        EXPECT_EQ(boxes.count(), 1);
    }
}

TEST_F(TableLocking, TheFirstUsersPostStandsWithLockingOnAndTheLastPostWinsWithItOff)
{
    // Locking on: the second user cannot start the edit, so nothing of it reaches the row.
    OpenOn(anna_, 2);
    // Both tables read the row before either edits it, so the outcome depends on the lock and not
    // on who read later.
    OpenOn(bert_, 2);
    As(anna_);
    anna_.table->Edit();
    anna_.table->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("von Anna"));
    {
        ScriptedMsgBox boxes;
        As(bert_);
        EXPECT_THROW(bert_.table->Edit(), EAbort);
        EXPECT_EQ(boxes.count(), 1);
    }
    As(anna_);
    anna_.table->Post();
    EXPECT_EQ(Value(QStringLiteral("select NAME from T_LOCK where K = 2")).toString(), QStringLiteral("von Anna"));

    // Locking off: both edit the row they read, and the later post is the one that stays.
    RunStatement(*admin_, QStringLiteral("update T_LOCK set NAME = 'zwei' where K = 2"));
    // Both edits are open before the first post; with locks this loop would fail at the second
    // Edit. Refresh is needed because the admin connection has just set the name back to 'zwei'.
    for (User* user : {&anna_, &bert_}) {
        As(*user).SetLocking(false);
        user->table->Refresh();
        ASSERT_TRUE(user->table->Locate(QStringLiteral("K"), 2));
        user->table->Edit();
        user->table->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("von ") + user->operatorName);
    }
    // The order decides the result: ANNA's text is written first and BERT's replaces it, so "von
    // BERT" remains.
    As(anna_).Post();
    As(bert_).Post();
    EXPECT_EQ(Value(QStringLiteral("select NAME from T_LOCK where K = 2")).toString(), QStringLiteral("von BERT"));
    EXPECT_EQ(LockCount(), 0);
}

TEST_F(TableLocking, AnEditAfterAnotherUsersPostStartsFromThePostedRow)
{
    // Bert read the row before Anna changed it; his post of all fields must not
    // write the values he read back over hers.
    OpenOn(bert_, 2);
    // With this off, a post writes the unchanged fields too. That is what makes a stale NAME
    // dangerous: it would go back to the database along with the new MENGE.
    As(bert_).SetOnlyModified(false);
    OpenOn(anna_, 2);
    anna_.table->Edit();
    anna_.table->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("von Anna"));
    anna_.table->Post();
    ASSERT_EQ(LockCount(), 0);

    TsTable& bert = As(bert_);
    // Anna's post does not reach a window already read. The old text here proves that the new one,
    // two lines on, comes from Edit itself.
    EXPECT_EQ(bert.FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("zwei"));
    bert.Edit();
    EXPECT_EQ(bert.FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("von Anna"));
    EXPECT_EQ(LockCount(), 1);
    bert.FieldByName(QStringLiteral("MENGE"))->SetAsInteger(20);
    bert.Post();
    // NAME comes from Anna's post and MENGE, raised from 2 to 20, from Bert's. "zwei/20" would
    // mean that his stale name was written back.
    EXPECT_EQ(Value(QStringLiteral("select NAME || '/' || MENGE from T_LOCK where K = 2")).toString(),
              QStringLiteral("von Anna/20"));
    EXPECT_EQ(LockCount(), 0);

    // A cancelled edit leaves the row as the database holds it, too.
    RunStatement(*admin_, QStringLiteral("update T_LOCK set NAME = 'von Carl' where K = 2"));
    // Edit reads the row anew, and Cancel goes back to that reading, not to the values shown
    // before the edit began.
    bert.Edit();
    bert.Cancel();
    EXPECT_EQ(bert.FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("von Carl"));
    EXPECT_EQ(bert.FieldByName(QStringLiteral("MENGE"))->AsInteger(), 20);

    // A memo changed meanwhile is read anew as well.
    std::unique_ptr<TsTable> notes = MakeTable(*bert_.db, QStringLiteral("T_NOTE"));
    // As above, the post writes the memo although nobody changed it here, so the memo read by Edit
    // has to be the current one.
    notes->SetOnlyModified(false);
    notes->Open();
    RunStatement(*admin_, QStringLiteral("update T_NOTE set NOTIZ = 'neu von Anna' where K = 1"));
    // A read after the change collects the old version with the memo Bert's window points at.
    Value(QStringLiteral("select count(*) from T_NOTE where NOTIZ is not null"));
    notes->Edit();
    EXPECT_EQ(notes->FieldByName(QStringLiteral("NOTIZ"))->AsString(), QStringLiteral("neu von Anna"));
    notes->Post();
    EXPECT_EQ(Value(QStringLiteral("select cast(NOTIZ as varchar(40)) from T_NOTE where K = 1")).toString(),
              QStringLiteral("neu von Anna"));
}

TEST_F(TableLocking, AnEditOfARowThatIsNoLongerThereDoesNotStartAndKeepsNoLock)
{
    struct Case {
        const char* label;
        const char* change;
    };
    // Both changes leave no row with K = 3. They differ when the row is found by its row key: an
    // update keeps RDB$DB_KEY, so the renumbered row is still there under it, and the edit must be
    // refused all the same.
    const Case cases[] = {
        {"deleted", "delete from T_LOCK where K = 3"},
        {"its key changed", "update T_LOCK set K = 7 where K = 3"},
    };
    // Found by its key fields, or by its row key.
    const QString selects[] = {QString(), QStringLiteral("select RDB$DB_KEY DB_KEY, K, NAME, MENGE from T_LOCK")};
    // An empty select opens the table by name and finds rows by K; the other one brings the row
    // key along, which the table then uses instead.
    for (const QString& select : selects) {
        for (const Case& c : cases) {
            // The brackets matter: they build a string first, as a label and a literal are both
            // plain pointers and cannot be added.
            SCOPED_TRACE(c.label + (": " + select).toStdString());
            // The round before may have deleted row 3 or turned it into row 7, so both are set
            // right before the table reads.
            RunStatement(*admin_, QStringLiteral("delete from T_LOCK where K > 3"));
            RunStatement(*admin_, QStringLiteral("update or insert into T_LOCK values (3, 'drei', 3)"));
            // The assignment destroys the table of the previous round, so the reference to it is
            // taken afresh on the next line.
            bert_.table = MakeTable(*bert_.db, select.isEmpty() ? QStringLiteral("T_LOCK") : QString(), select);
            TsTable& bert = As(bert_);
            OpenOn(bert_, 3);
            // Makes sure the round takes the intended way of finding the row; otherwise both
            // selects could pass by the same way.
            ASSERT_EQ(bert.KeyCondition().contains(QStringLiteral("DB_KEY")), !select.isEmpty());
            RunStatement(*admin_, QString::fromUtf8(c.change));

            ScriptedMsgBox boxes;
            EXPECT_THROW(bert.Edit(), EAbort);
            EXPECT_EQ(bert.State(), ds::DataSetState::Browse);
            ASSERT_EQ(boxes.count(), 1);
            EXPECT_EQ(boxes.last().id, QStringLiteral("STABLE_2790"));
            EXPECT_EQ(boxes.last().text, QStringLiteral("Datensatz wurde inzwischen gelöscht"));
            // Nothing may stay in the register, or the reference "3" would remain locked without
            // an edit that could release it.
            EXPECT_EQ(LockCount(), 0);
            // Nothing written, and another row edits as before.
            EXPECT_EQ(Value(QStringLiteral("select count(*) from T_LOCK where K = 3")).toInt(), 0);
            ASSERT_TRUE(bert.Locate(QStringLiteral("K"), 2));
            bert.Edit();
            bert.Cancel();
            EXPECT_EQ(boxes.count(), 1);
        }
    }
}

// Covers a login taken over from another computer. Logins lie in the same register as record
// locks, under the file name $BEDIENER$ with the operator as reference, so LockRecord and
// UnlockRecord are called directly.
TEST_F(TableLocking, ALoginElsewhereIsEndedOnlyAfterTwoYesAnswers)
{
    const QString login = QStringLiteral("$BEDIENER$");
    User annaAtHome = MakeUser(QStringLiteral("ANNA"), QStringLiteral("PC9"));
    ASSERT_TRUE(As(anna_).LockRecord(login, QStringLiteral("ANNA")));
    const TDateTime firstStart = BasisDefs->GetDate(QStringLiteral("STARTDATUM"));
    // A granted login sets the start date. TDateTime counts days, so 1.0 / 24 allows one hour of
    // difference.
    EXPECT_NEAR(firstStart, Now(), 1.0 / 24);
    // A record lock of the first login, which the second one's takeover clears.
    OpenOn(anna_, 1);
    // The register now holds two entries for ANNA, the login and the lock on row 1.
    anna_.table->Edit();

    struct Case {
        const char* what;
        std::vector<int> answers;
        bool granted;
        int boxes;
    };
    // The granting case has to come last. The two refusals leave the login on PC1, so the next
    // case is asked the same questions; after the grant it belongs to PC9.
    const Case cases[] = {
        {"no to the first question", {mrNo}, false, 1},
        {"no to the second question", {mrYes, mrNo}, false, 2},
        {"yes twice", {mrYes, mrYes}, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedMsgBox boxes;
        for (int answer : c.answers)
            boxes.answer(answer);
        EXPECT_EQ(As(annaAtHome).LockRecord(login, QStringLiteral("ANNA")), c.granted);
        ASSERT_EQ(boxes.count(), c.boxes);
        EXPECT_EQ(boxes.boxes()[0].id, QStringLiteral("STABLE_2723"));
        EXPECT_EQ(boxes.boxes()[0].title, QStringLiteral("LOGIN"));
        EXPECT_TRUE(boxes.boxes()[0].text.startsWith(QStringLiteral("Bediener ANNA seit ")));
        EXPECT_TRUE(boxes.boxes()[0].text.endsWith(
            QStringLiteral(" auf dem Rechner PC1 aktiv.\r\n\r\n Soll der Bediener beendet werden ?")));
        // The second question comes just after a yes to the first, so a single no ends the matter
        // with one box.
        if (c.boxes == 2) {
            EXPECT_EQ(boxes.boxes()[1].id, QStringLiteral("STABLE_2726"));
            EXPECT_EQ(boxes.boxes()[1].title, QStringLiteral("A C H T U N G"));
            EXPECT_EQ(boxes.boxes()[1].text,
                      QStringLiteral("Sind Sie absolut sicher\r\n\r\nden Bediener  -ANNA-  rauszuwerfen ??????"));
        }
    }
    // The takeover removed the old login with its record lock and logged in anew.
    EXPECT_EQ(Value(QStringLiteral("select Rechner from Locking where Datei = '$BEDIENER$'")).toString(),
              QStringLiteral("PC9"));
    // Two entries went, the old login and the lock on row 1, and one came, the login on PC9.
    EXPECT_EQ(LockCount(), 1);
    EXPECT_GE(BasisDefs->GetDate(QStringLiteral("STARTDATUM")), firstStart);

    // The first computer now finds the login elsewhere and is asked in turn.
    ScriptedMsgBox boxes;
    boxes.answer(mrNo);
    EXPECT_FALSE(As(anna_).LockRecord(login, QStringLiteral("ANNA")));
    EXPECT_EQ(boxes.count(), 1);
    EXPECT_TRUE(boxes.last().text.contains(QStringLiteral("PC9")));
    // Its edit ends with the news that its lock went with the takeover.
    boxes.clear();
    // Anna's table is still in the edit begun before the takeover, so its release finds no entry
    // and says so.
    anna_.table->Cancel();
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().id, QStringLiteral("STABLE_2778"));

    // Logging out clears the operator's record locks too.
    As(annaAtHome);
    OpenOn(annaAtHome, 3);
    annaAtHome.table->Edit();
    // The login on PC9 and the lock on row 3.
    EXPECT_EQ(LockCount(), 2);
    EXPECT_TRUE(annaAtHome.table->UnlockRecord(login, QStringLiteral("ANNA")));
    EXPECT_EQ(LockCount(), 0);
    boxes.clear();
    // The logout took the lock of this open edit as well, so Cancel reports it missing, as it did
    // for the first computer.
    annaAtHome.table->Cancel();
    EXPECT_EQ(boxes.count(), 1);
}

TEST_F(TableLocking, AReleaseOfALockThatIsGoneIsReportedAndTheEditStaysFinished)
{
    for (const bool post : {true, false}) {
        SCOPED_TRACE(post ? "post" : "cancel");
        // The pass with the post leaves 'gepostet' in the row. Without this reset and the Refresh
        // below, the pass with Cancel could not be told from a post.
        RunStatement(*admin_, QStringLiteral("update T_LOCK set NAME = 'zwei' where K = 2"));
        OpenOn(anna_, 2);
        anna_.table->Refresh();
        anna_.table->Edit();
        anna_.table->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("gepostet"));
        // Takes the lock away behind the table's back while its edit is open.
        RunStatement(*admin_, QStringLiteral("delete from Locking"));
        ScriptedMsgBox boxes;
        if (post)
            anna_.table->Post();
        else
            anna_.table->Cancel();
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().id, QStringLiteral("STABLE_2778"));
        EXPECT_EQ(boxes.last().code, QStringLiteral("!O"));
        EXPECT_EQ(boxes.last().text, QStringLiteral("Satzsperre nicht mehr vorhanden"));
        EXPECT_EQ(anna_.table->State(), ds::DataSetState::Browse);
        // The missing lock undoes nothing: the post has reached the row, and the cancel has left
        // 'zwei' in it.
        EXPECT_EQ(Value(QStringLiteral("select NAME from T_LOCK where K = 2")).toString(),
                  post ? QStringLiteral("gepostet") : QStringLiteral("zwei"));
    }
}

TEST_F(TableLocking, AnInsertAfterAFinishedEditReleasesNothingTwice)
{
    OpenOn(anna_, 2);
    anna_.table->Edit();
    anna_.table->Post();
    ScriptedMsgBox boxes;
    // Append must not try to release the lock of the finished edit again. A reference left over
    // from it would show as the message about a missing lock.
    anna_.table->Append();
    EXPECT_EQ(boxes.count(), 0);
    anna_.table->Cancel();
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_EQ(LockCount(), 0);
}

TEST_F(TableLocking, ATableClosedOrGoneInTheMiddleOfAnEditGivesItsLockBack)
{
    OpenOn(anna_, 2);
    anna_.table->Edit();
    EXPECT_EQ(LockCount(), 1);
    // Close comes without Post or Cancel, so the table itself has to end the edit and release the
    // lock.
    anna_.table->Close();
    EXPECT_EQ(LockCount(), 0);

    OpenOn(anna_, 3);
    anna_.table->Edit();
    EXPECT_EQ(LockCount(), 1);
    // The same through the destructor. The connection in anna_.db lives on, so the release can
    // still reach the server.
    anna_.table.reset();
    EXPECT_EQ(LockCount(), 0);
}

TEST_F(TableLocking, AnEmptyReferenceNeedsNoLockAndARegisterWithoutAnswerGrantsAndReleases)
{
    OpenOn(anna_, 2);
    // An empty reference is granted and released without touching the register, as the count below
    // shows.
    EXPECT_TRUE(anna_.table->LockRecord(QStringLiteral("T_LOCK"), QString()));
    EXPECT_TRUE(anna_.table->UnlockRecord(QStringLiteral("T_LOCK"), QString()));
    EXPECT_EQ(LockCount(), 0);

    // A database of its own, since its lock procedure is replaced. The condition 1 = 0 is never
    // true, so SUSPEND is not reached and a select from the procedure returns no row. SET TERM is
    // needed because the procedure body contains semicolons.
    const QString silent = server_->BuildDatabase(
        QStringLiteral("silent.fdb"), HostObjectScripts(),
        QString::fromUtf8(kLockScript)
            + QStringLiteral("SET TERM ^ ;\n"
                             "ALTER PROCEDURE KVR_LOCK20 (Datei VARCHAR(40), Referenz VARCHAR(250), "
                             "Bediener VARCHAR(40), Rechner VARCHAR(60), Datum TIMESTAMP, Flag VARCHAR(1)) "
                             "RETURNS (ErrCode INTEGER, ABediener VARCHAR(40), ARechner VARCHAR(60), "
                             "ADatum TIMESTAMP) AS BEGIN IF (1 = 0) THEN SUSPEND; END^\n"
                             "SET TERM ; ^\n"));
    auto db = server_->Connect(silent);
    auto table = MakeTable(*db, QStringLiteral("T_LOCK"));
    // Called for the settings alone; the table it returns belongs to the other database.
    As(anna_);
    table->Open();
    ASSERT_TRUE(table->Locate(QStringLiteral("K"), 2));
    ScriptedMsgBox boxes;
    table->Edit();
    EXPECT_EQ(table->State(), ds::DataSetState::Edit);
    table->Cancel();
    EXPECT_EQ(table->State(), ds::DataSetState::Browse);
    EXPECT_EQ(boxes.count(), 0);
}

TEST_F(TableLocking, NoOperatorMeansNoPermission)
{
    OpenOn(anna_, 2);
    // Must follow OpenOn, which sets the operator again through As.
    BasisDefs->SetValue(QStringLiteral("BED_PROG"), QString());
    ScriptedMsgBox boxes;
    EXPECT_THROW(anna_.table->Edit(), EAbort);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().id, QStringLiteral("STABLE_2738"));
    EXPECT_EQ(boxes.last().text, QStringLiteral("Keine Berechtigung. Programm wird beendet"));
    // A release without an operator is refused too, with a message of its own, hence the second
    // box.
    EXPECT_FALSE(anna_.table->UnlockRecord(QStringLiteral("T_LOCK"), QStringLiteral("2")));
    ASSERT_EQ(boxes.count(), 2);
    EXPECT_EQ(boxes.last().id, QStringLiteral("STABLE_2780"));
    // The request to end is queued on the application; it is dropped here, as the
    // test program keeps running (the ending itself is tested on its own).
    QCoreApplication::removePostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
}

// A client of its own process that takes a lock and then dies without releasing it.
class LockingClient {
public:
    // Sends its script to isql and waits until the answer shows. The input stays open, so isql
    // keeps its connection, and with it the lock, after the commit. If no answer comes within 30
    // seconds the constructor simply returns, so the caller has to check Output.
    LockingClient(const FirebirdServer& server, const QString& database, const QString& reference)
    {
        // Errors arrive in the same output as results, so a failed take can be read in the test's
        // failure text.
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(FirebirdServer::IsqlProgram(), {QStringLiteral("-q")});
        if (!process_.waitForStarted(10000))
            throw Exception(QStringLiteral("isql did not start"));
        const QString script =
            QStringLiteral("connect '%1' user '%2' password '%3';\n"
                           "select 'CODE=' || ErrCode from KVR_LOCK20('T_LOCK', '%4', 'DORA', 'PC7', null, '1');\n"
                           "commit;\n")
                .arg(database, server.UserName(), server.Password(), reference);
        process_.write(script.toUtf8());
        const QDeadlineTimer deadline(30000);
        while (!output_.contains("CODE=") && !deadline.hasExpired()) {
            // Waits in short steps, as the deadline is checked just between them; the call also
            // moves the data without an event loop.
            process_.waitForReadyRead(200);
            output_ += process_.readAll();
        }
    }
    ~LockingClient() { Kill(); }
    const QByteArray& Output() const { return output_; }
    // SIGKILL: the program ends without a word to the server.
    void Kill()
    {
        // Makes a second call harmless: the destructor comes after an explicit Kill, or alone when
        // an assertion ends the test early.
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(10000);
        }
    }

private:
    QProcess process_;
    QByteArray output_;
};

TEST_F(TableLocking, ALockOfAClientThatIsGoneNoLongerBlocksTheRow)
{
    // Counted before Dora connects, as the figure to which the number of attachments must fall
    // back after her end. It includes the connections of the fixture.
    const int attachments = Value(QStringLiteral("select count(*) from MON$ATTACHMENTS where MON$REMOTE_PROTOCOL is not null")).toInt();
    LockingClient dora(*server_, *database_, QStringLiteral("2"));
    ASSERT_TRUE(dora.Output().contains("CODE=0")) << dora.Output().toStdString();

    OpenOn(anna_, 2);
    {
        ScriptedMsgBox boxes;
        EXPECT_THROW(anna_.table->Edit(), EAbort);
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_TRUE(boxes.last().text.startsWith(QStringLiteral("Datensatz von Bediener DORA \r\nauf Rechner PC7")));
    }

    dora.Kill();
    // The server drops the attachment once the client's connection is closed.
    const QDeadlineTimer deadline(30000);
    // Killing the process is not enough: the server may take a moment to notice. Trying the edit
    // earlier could still meet Dora's lock.
    while (Value(QStringLiteral("select count(*) from MON$ATTACHMENTS where MON$REMOTE_PROTOCOL is not null")).toInt()
               > attachments
           && !deadline.hasExpired())
        QThread::msleep(50);

    As(anna_);
    anna_.table->Edit();
    EXPECT_EQ(anna_.table->State(), ds::DataSetState::Edit);
    // Nobody released Dora's entry, yet the reference now belongs to ANNA: the take itself
    // replaced the entry of the vanished client.
    EXPECT_EQ(Value(QStringLiteral("select Bediener from Locking where Referenz = '2'")).toString(), QStringLiteral("ANNA"));
    anna_.table->Cancel();
    EXPECT_EQ(LockCount(), 0);
}

// Eight threads ask for the same reference at the same moment, 25 times over. They call the
// procedure directly, as the settings that name the user are shared by the whole process and
// cannot differ between threads.
TEST_F(TableLocking, UsersRacingForOneRowGetOneGrantAndCodeThreeForTheRest)
{
    constexpr int users = 8;
    constexpr int rounds = 25;
    std::vector<std::unique_ptr<fb::Database>> connections;
    for (int i = 0; i < users; ++i)
        connections.push_back(server_->Connect(*database_));
    // Reused in each round. A thread arrives before the try block, so an error in one round does
    // not leave the others waiting in the next.
    std::barrier start(users);
    std::atomic<int> grants{0};
    std::atomic<int> refusals{0};
    std::atomic<int> failures{0};
    std::atomic<int> foreignHolders{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < users; ++i) {
        threads.emplace_back([&, i] {
            fb::Database& db = *connections[size_t(i)];
            fb::Transaction tr(&db, {QStringLiteral("read_committed"), QStringLiteral("rec_version"),
                                     QStringLiteral("nowait"), QStringLiteral("write")});
            fb::Statement take(&db, &tr);
            // One statement per thread, prepared once and run again with new parameters in each
            // round.
            take.SetSQL(QStringLiteral("Select * from KVR_LOCK20 (:Datei,:Referenz,:Bediener,:Rechner,:Datum,\"1\") "));
            const QString me = QStringLiteral("U%1").arg(i);
            for (int round = 0; round < rounds; ++round) {
                start.arrive_and_wait();
                try {
                    tr.StartTransaction();
                    take.SetParamString(QStringLiteral("Datei"), QStringLiteral("T_LOCK"));
                    // A new reference per round, R0 to R24. The locks are not released, so a
                    // repeated reference would have no winner the second time.
                    take.SetParamString(QStringLiteral("Referenz"), QStringLiteral("R%1").arg(round));
                    take.SetParamString(QStringLiteral("Bediener"), me);
                    take.SetParamString(QStringLiteral("Rechner"), me);
                    take.SetParamDateTime(QStringLiteral("Datum"), Now());
                    take.ExecQuery();
                    take.Next();
                    const int code = int(take.AsInteger(QStringLiteral("ErrCode")));
                    const QString holder = take.AsString(QStringLiteral("ABediener"));
                    take.Close();
                    tr.Commit();
                    if (code == 0)
                        ++grants;
                    else if (code == 3)
                        ++refusals;
                    else
                        ++failures;
                    // Counts refusals that name the caller itself as the holder, which would mean
                    // that a thread was refused its own lock.
                    if (code == 3 && holder == me)
                        ++foreignHolders;
                } catch (const std::exception&) {
                    ++failures;
                    // The transaction has to be ended here, or StartTransaction in the next round
                    // would find it still active.
                    if (tr.Active())
                        tr.Rollback();
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(grants.load(), rounds);
    // 25 rounds with 7 losers each make 175 refusals; together with the 25 grants that accounts
    // for all 200 calls.
    EXPECT_EQ(refusals.load(), rounds * (users - 1));
    EXPECT_EQ(foreignHolders.load(), 0);
    // The one lock granted per round is still in the register.
    EXPECT_EQ(LockCount(), rounds);
}

TEST_F(TableLocking, ATakeNotYetCommittedByItsHolderRefusesWithoutAnError)
{
    // Dora's take stands in her open transaction: Anna's insert meets the key at once.
    auto doraDb = server_->Connect(*database_);
    fb::Transaction dora(doraDb.get(), {QStringLiteral("read_committed"), QStringLiteral("rec_version"),
                                         QStringLiteral("nowait"), QStringLiteral("write")});
    dora.StartTransaction();
    fb::Statement take(doraDb.get(), &dora);
    take.SetSQL(QStringLiteral("Select * from KVR_LOCK20 ('T_LOCK', '2', 'DORA', 'PC7', null, \"1\")"));
    take.ExecQuery();
    ASSERT_TRUE(take.Next());
    ASSERT_EQ(take.AsInteger(QStringLiteral("ErrCode")), 0);
    // Closes the cursor but not the transaction, so Dora's entry remains uncommitted.
    take.Close();

    OpenOn(anna_, 2);
    ScriptedMsgBox boxes;
    EXPECT_THROW(anna_.table->Edit(), EAbort);
    ASSERT_EQ(boxes.count(), 1);
    // The same message id as for a committed lock, so the key conflict on the server does not
    // surface as a database error.
    EXPECT_EQ(boxes.last().id, QStringLiteral("STABLE_2734"));
    // The refused take must not leave its transaction open.
    EXPECT_FALSE(anna_.table->WriteTransaction().Active());

    // Once committed, the holder is named.
    dora.Commit();
    // Still refused, but the entry is now committed and readable, so the text can name operator
    // and computer.
    EXPECT_THROW(anna_.table->Edit(), EAbort);
    ASSERT_EQ(boxes.count(), 2);
    EXPECT_TRUE(boxes.last().text.startsWith(QStringLiteral("Datensatz von Bediener DORA \r\nauf Rechner PC7")));
}

TEST_F(TableLocking, FourUsersNumberingAtOnceGetEveryNumberOnce)
{
    constexpr int users = 4;
    constexpr int insertsEach = 60;
    RunStatement(*admin_, QStringLiteral("delete from T_LOCK where K >= 1000"));
    RunStatement(*admin_, QStringLiteral("delete from KVRDEF"));
    // W3 holds the last number given. Starting at 1000, the first insert gets 1001.
    RunStatement(*admin_, QStringLiteral("insert into KVRDEF (Satzart, Ind1, F2, W1, W2, W3, W4) "
                                         "values ('TI', 'T_LOCK', 'K', '1000', '999999', '1000', '1')"));
    // Filled completely before a thread starts: the threads keep references to the elements, which
    // a growing vector would move.
    std::vector<User> numberers;
    for (int i = 0; i < users; ++i) {
        numberers.push_back(MakeUser(QStringLiteral("U%1").arg(i), QStringLiteral("PC%1").arg(i)));
        // The inserts run beside the main thread, so errors are to be counted, not shown in boxes.
        numberers.back().table->SetShowMessages(false);
        numberers.back().table->Open();
    }
    std::atomic<int> failures{0};
    std::barrier start(users);
    std::vector<std::thread> threads;
    for (User& user : numberers) {
        threads.emplace_back([&] {
            start.arrive_and_wait();
            for (int n = 0; n < insertsEach; ++n) {
                QString value;
                try {
                    // A result of false counts as a failure just as an exception does, so an
                    // insert that was quietly given up is noticed.
                    if (!user.table->InsertNumbered(QStringLiteral("K"), value, true))
                        ++failures;
                } catch (const std::exception&) {
                    ++failures;
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    const int total = users * insertsEach;
    // Count, smallest and largest number prove it together: K is the primary key, so 240 different
    // numbers between 1001 and 1240 leave no gap.
    EXPECT_EQ(Value(QStringLiteral("select count(*) from T_LOCK where K > 1000")).toInt(), total);
    EXPECT_EQ(Value(QStringLiteral("select min(K) from T_LOCK where K > 1000")).toInt(), 1001);
    EXPECT_EQ(Value(QStringLiteral("select max(K) from T_LOCK where K > 1000")).toInt(), 1000 + total);
    EXPECT_EQ(Value(QStringLiteral("select W3 from KVRDEF")).toString(), QString::number(1000 + total));
    RunStatement(*admin_, QStringLiteral("delete from T_LOCK where K >= 1000"));
}

TEST_F(TableLocking, TheTakeAndReleaseStatementsStayPrepared)
{
    OpenOn(anna_, 1);
    // Counts statements on the server by their text. The admin connection is left out because this
    // very query contains the name it looks for.
    auto count = [&] {
        return Value(QStringLiteral("select count(*) from MON$STATEMENTS s join MON$ATTACHMENTS a "
                                    "on a.MON$ATTACHMENT_ID = s.MON$ATTACHMENT_ID "
                                    "where s.MON$SQL_TEXT containing 'KVR_LOCK20' and a.MON$ATTACHMENT_ID <> CURRENT_CONNECTION"))
            .toInt();
    };
    // Four edits make four takes and four releases. Row 1 comes twice, so a statement made per
    // call or per row would raise the count above two.
    for (int k : {1, 2, 3, 1}) {
        ASSERT_TRUE(anna_.table->Locate(QStringLiteral("K"), k));
        anna_.table->Edit();
        anna_.table->Cancel();
    }
    // One take and one release statement, not one per call.
    EXPECT_EQ(count(), 2);
}

} // namespace
