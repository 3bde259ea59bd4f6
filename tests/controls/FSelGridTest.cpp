// The pick list on a real embedded database: positioned on the start value, picking
// and backing out, column fitting, the search that waits for rows still coming, a
// statement cancelled while it runs, and failing or writing statements that give a
// silent false.

#include "controls/FSelGrid.h"

#include "platform/fbclient/Database.h"
#include "platform/fbclient/Statement.h"
#include "platform/fbclient/Transaction.h"
#include "tests/support/WhenModalShown.h"
#include "tests/dbsupport/TestDatabase.h"
#include "tests/support/ScriptedMsgBox.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QProgressBar>
#include <QTableView>

#include <gtest/gtest.h>

namespace {

// Drives the modal pick list through SelectValue, SelectColumnValue and SelectColumnValues and
// checks what comes back. These calls do not return while the list is open, so a test that works
// on the list registers an action with WhenModal first. The action waits for rows, reads or
// operates the form and ends it by key, accept, reject or close; the checks on the returned value
// follow after the call. Statements run on the shared database behind Db() unless a test brings
// its own, so its customer rows have to stay as they are from test to test.
QString u(const char* utf8) { return QString::fromUtf8(utf8); }

fb::Database& Db() { return TestDatabase::Shared().Db(); }

// Waits until loading has ended with at least one row, so an empty result counts as not loaded. It
// suits only statements that are expected to deliver something.
bool Loaded(TfrmSelect& form)
{
    if (WaitUntil([&] { return !form.Loading() && form.RowCount() > 0; }))
        return true;
    // Without this the modal call would keep waiting after a failed load, because the caller's
    // ASSERT_TRUE leaves only the action and not the list.
    form.reject();
    return false;
}

// The value goes in as the start value and comes out as the picked one, so after a refused pick it
// must still equal what was put in.
struct Outcome {
    bool result = false;
    QString value;
};

// SelectValue with start value start; act works on the shown list.
Outcome RunPickList(const QString& statement, const QString& start, std::function<void(TfrmSelect&)> act)
{
    // Registered before SelectValue, which blocks until the list closes. The named local keeps the
    // watch alive for the whole call.
    const auto watch = WhenModal<TfrmSelect>("frmSelect", std::move(act));
    Outcome outcome{false, start};
    outcome.result = SelectValue(u("Auswahl"), statement, outcome.value, &Db());
    return outcome;
}

TEST(PickList, OpensOnTheFirstValueBeginningWithTheStartValueAndPicksItWithEnterOrDoubleClick)
{
    // The same pick is made once with Enter and once with the mouse; both have to end in the same
    // value.
    for (const bool doubleClick : {false, true}) {
        QString seen;
        // The start value "kö" is only a beginning and in lower case. The list must stand on
        // "Köln" and hand back that full value, not the text in the search field.
        const Outcome outcome = RunPickList(u("SELECT ORT FROM KUNDEN GROUP BY ORT"), u("kö"), [&](TfrmSelect& form) {
            ASSERT_TRUE(Loaded(form));
            EXPECT_EQ(form.findChild<QLineEdit*>("ED_Suche")->text(), u("kö"));
            EXPECT_TRUE(form.findChild<QProgressBar*>("Animate1")->isHidden());
            seen = form.CurrentValue();
            auto* grid = form.findChild<QTableView*>("GR_Sel");
            if (doubleClick) {
                // The cell comes from the current index, so the mouse hits the row that the start
                // value found, wherever it stands in the list.
                const QRect cell = grid->visualRect(grid->currentIndex());
                // An item view takes a double click only on the index it last saw pressed, so a
                // plain click goes first.
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
                QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
            } else {
                grid->setFocus();
                QTest::keyClick(grid, Qt::Key_Return);
            }
        });
        EXPECT_EQ(seen, u("Köln"));
        EXPECT_TRUE(outcome.result);
        EXPECT_EQ(outcome.value, u("Köln"));
    }
}

// The text in the cell and the value handed back are compared with the same string, so a format
// that differs between showing and picking fails here.
TEST(PickList, ADateColumnWhoseValuesAreAllAtMidnightShowsDatesWithoutTime)
{
    struct Case {
        const char* statement;
        const char* first; // shown and picked
    };
    // Only row 0 is looked at. The second statement therefore sorts descending, which puts the
    // value with 10:30:00 on top, ahead of the one at midnight.
    const Case cases[] = {
        {"SELECT CAST('24.12.2023' AS TIMESTAMP) FROM RDB$DATABASE UNION "
         "SELECT CAST('31.12.2023' AS TIMESTAMP) FROM RDB$DATABASE",
         "24.12.2023"},
        // A value with a time of day keeps it; one at midnight shows its date alone.
        {"SELECT CAST('31.12.2023 10:30:00' AS TIMESTAMP) FROM RDB$DATABASE UNION "
         "SELECT CAST('24.12.2023' AS TIMESTAMP) FROM RDB$DATABASE ORDER BY 1 DESC",
         "31.12.2023 10:30:00"},
    };
    for (const Case& c : cases) {
        QString shown;
        const Outcome outcome = RunPickList(u(c.statement), QString(), [&](TfrmSelect& form) {
            ASSERT_TRUE(Loaded(form));
            auto* grid = form.findChild<QTableView*>("GR_Sel");
            shown = grid->model()->index(0, 0).data().toString();
            // The start value is empty here, so the row to pick is set explicitly instead of
            // relying on where the list opens.
            grid->setCurrentIndex(grid->model()->index(0, 0));
            grid->setFocus();
            QTest::keyClick(grid, Qt::Key_Return);
        });
        EXPECT_EQ(shown, u(c.first)) << c.statement;
        EXPECT_TRUE(outcome.result);
        EXPECT_EQ(outcome.value, u(c.first)) << c.statement;
    }
}

// Several values: Space ticks and unticks the current row, Enter takes the ticked
// values in the order they were ticked, and without a tick the current row.
TEST(PickList, WithTicksSpaceTicksAndEnterTakesTheTickedValues)
{
    // start holds the values ticked when the list opens, take chooses Enter over Escape, and
    // result is what the caller's list must hold afterwards.
    struct Case {
        QStringList start;
        std::vector<const char*> spaceOn; // rows ticked or unticked with Space, in order
        bool take;
        QStringList result;
    };
    // Traced in order: Köln is ticked already, and Bonn and Berlin are appended behind it. Space
    // on a ticked Köln removes it and leaves Bonn. With nothing ticked, the current row Hamburg is
    // taken. Escape drops the new tick on Bonn, so Köln alone remains.
    const Case cases[] = {
        {{u("Köln")}, {"Bonn", "Berlin"}, true, {u("Köln"), u("Bonn"), u("Berlin")}},
        {{u("Köln"), u("Bonn")}, {"Köln"}, true, {u("Bonn")}},
        {{}, {}, true, {u("Hamburg")}},
        {{u("Köln")}, {"Bonn"}, false, {u("Köln")}},
    };
    for (const Case& c : cases) {
        const auto watch = WhenModal<TfrmSelect>("frmSelect", [&](TfrmSelect& form) {
            ASSERT_TRUE(Loaded(form));
            auto* grid = form.findChild<QTableView*>("GR_Sel");
            grid->setFocus();
            for (const char* value : c.spaceOn) {
                // Rows are looked up by their text, so the cases do not depend on the sort order
                // of the towns.
                const QModelIndexList found =
                    grid->model()->match(grid->model()->index(0, 0), Qt::DisplayRole, u(value), 1, Qt::MatchExactly);
                ASSERT_EQ(found.size(), 1) << value;
                grid->setCurrentIndex(found.first());
                QTest::keyClick(grid, Qt::Key_Space);
                // The check box in the cell and TickedValues() must agree after each press,
                // whether Space has just ticked or unticked the row.
                EXPECT_EQ(found.first().data(Qt::CheckStateRole).toInt() == Qt::Checked,
                          form.TickedValues().contains(u(value)));
            }
            // Without ticks the result is the current row, so this case has to put it on a known
            // value before pressing Enter.
            if (c.spaceOn.empty()) {
                const QModelIndexList found = grid->model()->match(grid->model()->index(0, 0), Qt::DisplayRole,
                                                                   u("Hamburg"), 1, Qt::MatchExactly);
                ASSERT_EQ(found.size(), 1);
                grid->setCurrentIndex(found.first());
            }
            QTest::keyClick(grid, c.take ? Qt::Key_Return : Qt::Key_Escape);
        });
        // The list is both input and output, so each case works on a copy and the start values
        // stay available.
        QStringList values = c.start;
        const bool taken = SelectColumnValues(u("Auswahl"), u("KUNDEN"), u("ORT"), values, &Db());
        EXPECT_EQ(taken, c.take);
        EXPECT_EQ(values, c.result);
    }
}

TEST(PickList, EscapeInTheSearchOrTheListLeavesTheValue)
{
    for (const char* where : {"ED_Suche", "GR_Sel"}) {
        // "Ber" is the beginning of "Berlin", so the list has a row to stand on. Getting "Ber"
        // back unchanged shows that positioning alone does not write to the caller's value.
        const Outcome outcome = RunPickList(u("SELECT ORT FROM KUNDEN GROUP BY ORT"), u("Ber"), [&](TfrmSelect& form) {
            ASSERT_TRUE(Loaded(form));
            auto* target = form.findChild<QWidget*>(where);
            target->setFocus();
            QTest::keyClick(target, Qt::Key_Escape);
        });
        EXPECT_FALSE(outcome.result) << where;
        EXPECT_EQ(outcome.value, u("Ber")) << where;
    }
}

TEST(PickList, TypingSearchesCaseInsensitivelyAndAMissKeepsThePlace)
{
    // The returned outcome is ignored, since this test looks only at the current row while the
    // list is open.
    RunPickList(u("SELECT NAME FROM KUNDEN GROUP BY NAME"), {}, [&](TfrmSelect& form) {
        ASSERT_TRUE(Loaded(form));
        auto* search = form.findChild<QLineEdit*>("ED_Suche");
        QTest::keyClicks(search, u("schr"));
        EXPECT_EQ(form.CurrentValue(), u("Schröder"));
        // The field now holds "schrx", which no name begins with; the current row must stay on the
        // last hit instead of jumping or clearing.
        QTest::keyClicks(search, u("x"));
        EXPECT_EQ(form.CurrentValue(), u("Schröder"));
        // The key goes to the search field, yet it has to move the list on by one row, from
        // Schröder to Schulz.
        QTest::keyClick(search, Qt::Key_Down);
        EXPECT_EQ(form.CurrentValue(), u("Schulz"));
        form.reject();
    });
}

TEST(PickList, TheStartValueIsFoundInRowsThatArriveLater)
{
    // Three thousand rows come in several batches; the search runs before the first.
    const Outcome outcome = RunPickList(u("SELECT KDNR FROM KUNDEN ORDER BY KDNR"), u("2999"), [&](TfrmSelect& form) {
        // Waits for the end of loading and not just for the first rows, because the full count of
        // 3000 is checked next.
        ASSERT_TRUE(WaitUntil([&] { return !form.Loading(); }));
        EXPECT_EQ(form.RowCount(), 3000);
        EXPECT_EQ(form.CurrentValue(), u("2999"));
        form.accept();
    });
    EXPECT_TRUE(outcome.result);
}

TEST(PickList, NarrowColumnsFillTheGridAndWideOnesWidenTheForm)
{
    RunPickList(u("SELECT LAND, PLZ FROM KUNDEN GROUP BY LAND, PLZ"), {}, [&](TfrmSelect& form) {
        ASSERT_TRUE(Loaded(form));
        auto* grid = form.findChild<QTableView*>("GR_Sel");
        const int sum = grid->columnWidth(0) + grid->columnWidth(1);
        // 297 is the width the form keeps when the columns need no more room. The columns may then
        // take 297 - 25 = 272 pixels, and with up to one pixel lost per column their sum lies
        // between 270 and 272.
        EXPECT_EQ(form.width(), 297);
        EXPECT_LE(sum, form.width() - 25);
        EXPECT_GE(sum, form.width() - 25 - 2); // each width truncated
        // LAND has to stay narrower than PLZ, so simply halving the grid's width would fail here.
        EXPECT_LT(grid->columnWidth(0), grid->columnWidth(1));
        form.reject();
    });
    RunPickList(u("SELECT NAME, VORNAME, STRASSE, ORT FROM KUNDEN"), {}, [&](TfrmSelect& form) {
        // Having rows is enough here. The statement lists the whole table, and the widths are
        // expected to be fitted once rows are shown, without waiting for the last one.
        ASSERT_TRUE(WaitUntil([&] { return form.RowCount() > 0; }));
        auto* grid = form.findChild<QTableView*>("GR_Sel");
        int sum = 0;
        for (int i = 0; i < 4; ++i)
            sum += grid->columnWidth(i);
        EXPECT_GT(form.width(), 297);
        EXPECT_LE(sum, form.width() - 25);
        // Four columns can lose up to four pixels to truncation, against two in the case above.
        EXPECT_GE(sum, form.width() - 25 - 4);
        form.reject();
    });
}

// Statements that other attachments run now, as the server's monitoring tables show.
int StatementsRunningElsewhere()
{
    // Firebird keeps its monitoring tables stable within a transaction, so each call starts a new
    // one. Polling inside a single transaction would see the same snapshot again and again.
    fb::Transaction read(&Db(), fb::TransactionPreset::ReadOnlyCommitted);
    read.StartTransaction();
    fb::Statement statement(&Db(), &read);
    // The own connection is left out because this query is itself a running statement and would
    // otherwise always be counted.
    statement.SetSQL(u("SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$STATE = 1 "
                       "AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION"));
    statement.ExecQuery();
    statement.Next();
    return int(statement.AsInteger(0));
}

TEST(PickList, ClosingWhileTheStatementRunsCancelsItOnTheServer)
{
    // Sorting the cube of the customers would run for hours: the list can only end
    // when the server gives the statement up.
    const QString endless = u("SELECT A.NAME || B.NAME || C.NAME FROM KUNDEN A, KUNDEN B, KUNDEN C ORDER BY 1");
    // Escape in the search field and closing the window must both cancel the statement.
    for (const bool escape : {true, false}) {
        const Outcome outcome = RunPickList(endless, u("keep"), [&](TfrmSelect& form) {
            EXPECT_TRUE(form.Loading());
            EXPECT_FALSE(form.findChild<QProgressBar*>("Animate1")->isHidden());
            // Closing before the server has begun would only show that an unstarted statement can
            // be dropped, so the test first waits until it is seen running.
            ASSERT_TRUE(WaitUntil([] { return StatementsRunningElsewhere() > 0; }));
            EXPECT_TRUE(form.Loading());
            // The sort has to finish before the first row can come, so the list is still empty at
            // this point.
            EXPECT_EQ(form.RowCount(), 0);
            if (escape)
                QTest::keyClick(form.findChild<QLineEdit*>("ED_Suche"), Qt::Key_Escape);
            else
                form.close();
        });
        EXPECT_FALSE(outcome.result);
        EXPECT_EQ(outcome.value, u("keep"));
    }
}

// Reads the first column directly, in the order the server delivers it, as the reference the pick
// list is compared with.
QStringList ColumnOf(fb::Database& db, const QString& sql)
{
    fb::Transaction read(&db, {u("read_committed"), u("rec_version"), u("nowait")});
    read.StartTransaction();
    fb::Statement statement(&db, &read);
    statement.SetSQL(sql);
    statement.ExecQuery();
    QStringList values;
    while (statement.Next())
        values << statement.AsString(0);
    read.Commit();
    return values;
}

// Collects the texts of the first column as the grid's model displays them, from the top row down.
QStringList ListedValues(TfrmSelect& form)
{
    QStringList values;
    auto* grid = form.findChild<QTableView*>("GR_Sel");
    for (int row = 0; row < grid->model()->rowCount(); ++row)
        values << grid->model()->index(row, 0).data().toString();
    return values;
}

TEST(PickList, TheDistinctValuesOfAColumnAreExactlyTheGroupByList)
{
    // Values that sort close together: case, blanks at the end, umlauts, empty and NULL,
    // with and without an index on the column.
    TestDatabase db(u("CREATE TABLE WERTE (NR INTEGER NOT NULL, TXT VARCHAR(20), FEST CHAR(6), OHNE VARCHAR(20));\n"
                      "CREATE INDEX WERTE_TXT ON WERTE (TXT, NR);\n"
                      "CREATE INDEX WERTE_FEST ON WERTE (FEST);\n"
                      "CREATE INDEX WERTE_NR ON WERTE (NR);\n"
                      "INSERT INTO WERTE VALUES (1, 'a', 'a', 'a');\n"
                      "INSERT INTO WERTE VALUES (2, 'a ', 'a ', 'a ');\n"
                      "INSERT INTO WERTE VALUES (3, 'A', 'A', 'A');\n"
                      "INSERT INTO WERTE VALUES (4, 'ab', 'ab', 'ab');\n"
                      "INSERT INTO WERTE VALUES (5, '', '', '');\n"
                      "INSERT INTO WERTE VALUES (6, NULL, NULL, NULL);\n"
                      "INSERT INTO WERTE VALUES (7, 'M\xc3\xbcller', 'M\xc3\xbcll', 'M\xc3\xbcller');\n"
                      "INSERT INTO WERTE VALUES (8, 'Muller', 'Mull', 'Muller');\n"
                      "INSERT INTO WERTE VALUES (9, 'a_b', 'a_b', 'a_b');\n"
                      "INSERT INTO WERTE VALUES (10, 'a', 'a', 'a');\n"
                      "INSERT INTO WERTE VALUES (11, 'a' || ASCII_CHAR(1), 'b', 'c');\n"
                      "INSERT INTO WERTE VALUES (12, 'z', 'z', 'z');\n"));
    // The database is part of the case because the small table with the awkward values and the
    // large customer table live in different ones.
    struct Case {
        fb::Database* db;
        const char* table;
        const char* column;
    } const cases[] = {
        {&db.Db(), "WERTE", "TXT"}, {&db.Db(), "WERTE", "FEST"}, {&db.Db(), "WERTE", "OHNE"},
        {&db.Db(), "WERTE", "NR"},  {&Db(), "KUNDEN", "NAME"},   {&Db(), "KUNDEN", "ORT"},
        {&Db(), "KUNDEN", "PLZ"},
    };
    for (const Case& c : cases) {
        const QString table = QString::fromLatin1(c.table), column = QString::fromLatin1(c.column);
        // The plain GROUP BY on the same database is the yardstick, and comparing whole lists
        // checks order and duplicates too. Rows 1 and 10 of WERTE both hold 'a', for example, and
        // may give only one entry.
        const QStringList expected = ColumnOf(*c.db, QStringLiteral("SELECT %1 FROM %2 GROUP BY %1").arg(column, table));
        QStringList listed;
        const auto watch = WhenModal<TfrmSelect>("frmSelect", [&](TfrmSelect& form) {
            WaitUntil([&] { return !form.Loading(); });
            listed = ListedValues(form);
            form.reject();
        });
        QString value;
        // This entry takes a table and a column instead of a statement, so how the values are
        // gathered is left to it. The return value is ignored because the list was rejected; only
        // what it listed matters.
        SelectColumnValue(u("Auswahl"), table, column, value, c.db);
        EXPECT_EQ(listed, expected) << c.table << "." << c.column;
    }
}

TEST(PickList, FailingOrWritingStatementsGiveFalseWithoutAMessage)
{
    // Set up before the calls so that a message box they raise is counted; the count must still be
    // zero after the last one.
    ScriptedMsgBox boxes;
    const QString statements[] = {
        u("SELECT NICHTDA FROM KUNDEN GROUP BY NICHTDA"),
        u("SELECT ORT FROM GIBTESNICHT GROUP BY ORT"),
        u("SELEKT ORT FROM KUNDEN"),
        u("DELETE FROM KUNDEN"),
        u("UPDATE KUNDEN SET ORT = 'x'"),
        u(""),
    };
    for (const QString& statement : statements) {
        QString value = u("vorher");
        EXPECT_FALSE(SelectValue(u("Auswahl"), statement, value, &Db())) << statement.toStdString();
        EXPECT_EQ(value, u("vorher"));
    }
    QString value;
    // A null database is handled like a failing statement, with false and no message.
    EXPECT_FALSE(SelectValue(u("Auswahl"), u("SELECT ORT FROM KUNDEN"), value, nullptr));
    EXPECT_EQ(boxes.count(), 0);

    fb::Transaction read(&Db(), {u("read_committed"), u("rec_version"), u("nowait")});
    read.StartTransaction();
    fb::Statement count(&Db(), &read);
    // Shows that neither writing statement took effect: after the DELETE no row would be left, and
    // after the UPDATE each town would be 'x', so either way the count would be 0 instead of 3000.
    count.SetSQL(u("SELECT COUNT(*) FROM KUNDEN WHERE ORT <> 'x'"));
    count.ExecQuery();
    ASSERT_TRUE(count.Next());
    EXPECT_EQ(count.AsInteger(0), 3000);
    read.Commit();
}

TEST(PickList, ADatabaseThatCannotBeReachedSaysSoAndGivesFalse)
{
    ScriptedMsgBox boxes;
    TestDatabase own;
    fb::Database source;
    // The name is set after the copy, so it is the one that counts. Apart from it the connection
    // values are those of a working database, and the only thing wrong is the path.
    source.CopyConnectionValues(own.Db());
    source.SetDatabaseName(own.Path() + u(".moved"));
    QString value = u("vorher");
    EXPECT_FALSE(SelectValue(u("Auswahl"), u("SELECT ORT FROM KUNDEN GROUP BY ORT"), value, &source));
    EXPECT_EQ(value, u("vorher"));
    // Unlike a bad statement, a failed connection is reported, and exactly once. The assertion
    // stops the test here because last() needs a box to read.
    ASSERT_EQ(boxes.count(), 1) << "a list that cannot reach its server does not just do nothing";
    EXPECT_EQ(boxes.last().id, u("FSELGRID_2"));
    EXPECT_TRUE(boxes.last().text.contains(u("Die Verbindung zum Datenbankserver ist unterbrochen")))
        << boxes.last().text.toStdString();
}

} // namespace
