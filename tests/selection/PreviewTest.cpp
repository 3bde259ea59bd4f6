// The row preview's statement and rows: the same rows as the host's own query for the
// texts OK returns, read in batches on demand, the newest request first.

#include "selection/PreviewQuery.h"
#include "selection/PreviewRows.h"
#include "platform/fbclient/Worker.h"
#include "tests/dbsupport/TestDatabase.h"
#include "tests/selection/SelectionDbTestUtil.h"
#include "tests/support/FirebirdServer.h"
#include "tests/support/WhenModalShown.h"

#include "db/DbScripts.h"

#include "basis/TextHelpers.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <vector>

using namespace seltest;

namespace {

using Rows = std::vector<QStringList>;

// Sees only the rows the model has loaded so far; a TPreviewRows has to be read to its end first
// when all rows matter. Null cells come out as empty strings.
Rows rowsOf(const QAbstractItemModel& model)
{
    Rows rows;
    for (int r = 0; r < model.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < model.columnCount(); ++c)
            cells << model.index(r, c).data().toString();
        rows.push_back(cells);
    }
    return rows;
}

QStringList titlesOf(const QAbstractItemModel& model)
{
    QStringList titles;
    for (int c = 0; c < model.columnCount(); ++c)
        titles << model.headerData(c, Qt::Horizontal).toString();
    return titles;
}

// The rows the host reads with its own statement for the returned texts.
Rows hostRows(fb::Database& db, TSelectionModel& model, const QString& columns, int first)
{
    // Both texts come from one confirmed result, so the condition and the sort order belong to the
    // same state of the tree.
    const QString result = model.ConfirmedResult();
    const QString where = GetParamValue(result, QStringLiteral("SQLWhere"));
    const QString order = GetParamValue(result, QStringLiteral("SQLOrder"));
    fb::Transaction transaction(&db, fb::TransactionPreset::ReadOnlyCommitted);
    transaction.StartTransaction();
    fb::Statement statement(&db, &transaction);
    // The condition and the order are appended after the arg calls, so a percent sign in them
    // cannot be taken for a placeholder. Either clause is left out when its text is empty.
    statement.SetSQL(u("select first %1 %2 from KUNDEN").arg(first).arg(columns)
                     + (where.isEmpty() ? QString() : u(" where ") + where)
                     + (order.isEmpty() ? QString() : u(" order by ") + order));
    statement.ExecQuery();
    Rows rows;
    while (statement.Next()) {
        QStringList cells;
        // Formats with the same function the preview uses, so a comparison with the model checks
        // which rows come and in what order. The formatting itself is checked in the PreviewCell
        // test.
        for (int c = 0; c < statement.ColumnCount(); ++c)
            cells << PreviewCellText(statement.Value(c), statement.Column(c));
        rows.push_back(cells);
    }
    return rows;
}

// Reads until the model holds all it may (the view scrolled to the end each time).
void readToTheEnd(TPreviewRows& rows)
{
    for (;;) {
        // Waiting comes before asking for more, so that a batch still on its way is not taken for
        // the end. A failed ASSERT leaves only this helper; the calling test goes on and compares
        // what was loaded.
        ASSERT_TRUE(WaitUntil([&] { return !rows.Busy(); }, 120000));
        if (!rows.canFetchMore({}))
            return;
        rows.fetchMore({});
    }
}

// Each case sets up conditions and sorting in a fresh demo tree. The last one gets both from the
// host's parameters and sorts by two columns.
const TreeCase treeCases[] = {
    {"empty tree, no sort", [](TSelectionModel&) {}},
    {"condition sorted by name descending", [](TSelectionModel& m) {
         addCondition(m, m.ConditionGroupId, u("Ort ="), u("Berlin"));
         addSort(m, u("Name"), u("fallend"));
     }},
    {"OR with AND below, sorted by Umsatz", [](TSelectionModel& m) {
         const int a = addCondition(m, m.ConditionGroupId, u("Ort ="), u("Köln"));
         addCondition(m, a, u("UND Nr <"), u("2000"));
         addCondition(m, m.ConditionGroupId, u("ODER Name BEGINNT"), u("sch"));
         addSort(m, u("Umsatz"), u("steigend"));
     }},
    {"the host's default filter and sort", [](TSelectionModel& m) { m.ApplyHostValues(); },
     u"Filter=Kunden bis 420\r\nFilterSQL=KDNR <= 420\r\nOrderSQL=NAME DESC, KDNR\r\nSortierung=Name"},
};

} // namespace

TEST(PreviewQuery, KindAndColumnsFollowTheFieldList)
{
    struct Case {
        const char* name;
        QStringList fields;
        PreviewQuery::Kind kind;
        QStringList titles;
    };
    // A preview needs exactly one table and at least one column it can show. Fields from two
    // tables give SeveralTables, a reference without a table gives NoTable, and so does a list of
    // memos only, although those do name their table.
    const Case cases[] = {
        {"one table", {u("Ort=KUNDEN.ORT Char"), u("Nr=KUNDEN.KDNR Integer")}, PreviewQuery::Kind::Rows, {u("Ort"), u("Nr")}},
        {"memo and blob left out",
         {u("Bemerkung=KUNDEN.BEMERKUNG Memo"), u("Ort=KUNDEN.ORT Char"), u("Bild=KUNDEN.BILD Blob")},
         PreviewQuery::Kind::Rows, {u("Ort")}},
        {"several tables", {u("Ort=KUNDEN.ORT Char"), u("Art=KONTAKTE.ART Char")}, PreviewQuery::Kind::SeveralTables, {}},
        {"no table", {u("Ort=ORT Char")}, PreviewQuery::Kind::NoTable, {}},
        {"only memos", {u("Bemerkung=KUNDEN.BEMERKUNG Memo")}, PreviewQuery::Kind::NoTable, {}},
        {"no fields", {}, PreviewQuery::Kind::NoTable, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSelectionModel model;
        model.FieldList.SetLines(c.fields);
        model.NewTree();
        // The 100 is the row limit and the 3 the SQL dialect. Building the query needs no
        // connection, so this test runs without a database.
        const PreviewQuery query = BuildPreviewQuery(model, 100, 3);
        EXPECT_EQ(query.kind, c.kind);
        QStringList titles;
        for (const PreviewColumn& column : query.columns)
            titles << column.title;
        EXPECT_EQ(titles, c.titles);
    }
}

TEST(PreviewQuery, ReadsTheReturnedTextsAndGivesTheReasonForAFieldThatIsNoPlainSql)
{
    TSelectionModel model;
    startDemoTree(model);
    addCondition(model, model.ConditionGroupId, u("Ort ="), u("Köln"));
    addSort(model, u("Name"), u("steigend"));
    const PreviewQuery query = BuildPreviewQuery(model, 25, 3);
    ASSERT_EQ(query.kind, PreviewQuery::Kind::Rows);
    // The columns follow the order of the field list and the limit of 25 becomes FIRST 25. The
    // condition and the order must appear exactly as the model returns them.
    EXPECT_EQ(query.sql.str(), u("SELECT FIRST 25 KUNDEN.ORT, KUNDEN.NAME, KUNDEN.KDNR, KUNDEN.GEBURTSTAG, KUNDEN.UMSATZ, "
                                 "KUNDEN.LAND FROM KUNDEN WHERE ")
                                   + model.ReturnedWhereSql().str() + u(" ORDER BY ") + model.ReturnedOrderSql().str());

    // A field reference that is no plain SQL gives the reason, not a statement.
    model.FieldList.SetLines({u("Ort=KUNDEN.ORT Char"), u("X=KUNDEN.ORT||'' Char")});
    // X refers to an expression, KUNDEN.ORT||'', not to a column. Replacing the field list did not
    // clear the tree, so the earlier condition on Ort is still there and this one joins it.
    addCondition(model, model.ConditionGroupId, u("UND X ="), u("1"));
    const PreviewQuery refused = BuildPreviewQuery(model, 25, 3);
    EXPECT_EQ(refused.kind, PreviewQuery::Kind::Invalid);
    EXPECT_FALSE(refused.message.isEmpty());
}

TEST(PreviewCell, ValuesAreFormattedByTheirColumnType)
{
    using T = fb::ColumnType;
    // Builds a column description with only the two members that matter here; the rest keep their
    // defaults.
    auto column = [](T type, int scale = 0) {
        fb::ColumnInfo info;
        info.type = type;
        info.scale = scale;
        return info;
    };
    // A date value counts days, with the time of day as the fraction: day + 0.5 is noon of that
    // day, and 0.75 alone is 18:00:00.
    const TDateTime day = EncodeDate(2024, 3, 7);
    struct Case {
        const char* name;
        QVariant value;
        fb::ColumnInfo column;
        const char* text;
    };
    // The column type decides the form, not the value alone. Scale -2 means two decimals, so 12.5
    // becomes "12,50". A timestamp without a time part shows only the date; with 0.5 added it
    // shows the time as well. A null gives an empty text whatever the type.
    const Case cases[] = {
        {"null", QVariant(), column(T::Integer), ""},
        {"integer", QVariant(4711), column(T::Integer), "4711"},
        {"big number, no thousands mark", QVariant(qlonglong(1234567890123)), column(T::BigInt), "1234567890123"},
        {"double", QVariant(1234.5), column(T::Double), "1234,5"},
        {"negative float", QVariant(-0.25), column(T::Float), "-0,25"},
        {"scaled", QVariant(12.5), column(T::Integer, -2), "12,50"},
        {"dialect 1 date", QVariant(day), column(T::Timestamp), "07.03.2024"},
        {"date and time", QVariant(day + 0.5), column(T::Timestamp), "07.03.2024 12:00:00"},
        {"dialect 3 date", QVariant(day), column(T::Date), "07.03.2024"},
        {"time", QVariant(0.75), column(T::Time), "18:00:00"},
        {"text", QVariant(u("Köln")), column(T::VarChar), "Köln"},
        {"boolean", QVariant(true), column(T::Boolean), "Ja"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PreviewCellText(c.value, c.column), u(c.text));
    }
}

TEST(PreviewRows, RowsAreTheFirstRowsTheHostGetsForTheReturnedTexts)
{
    fb::Database& db = TestDatabase::Shared().Db();
    fb::Worker worker(db);
    // With 40 rows a batch and a limit of 100, a full result takes three batches: 40, 40 and 20.
    // The same model serves all cases, so each Show must also replace the rows of the case before.
    TPreviewRows rows(worker, 40);
    for (const TreeCase& c : treeCases) {
        SCOPED_TRACE(c.name);
        TSelectionModel model(THostParams::FromText(QString::fromUtf16(c.hostParams)));
        startDemoTree(model);
        c.build(model);
        // The dialect comes from the database the statement will run on.
        const PreviewQuery query = BuildPreviewQuery(model, 100, db.SqlDialect());
        ASSERT_EQ(query.kind, PreviewQuery::Kind::Rows);
        rows.Show(query, 100);
        readToTheEnd(rows);
        EXPECT_EQ(titlesOf(rows), (QStringList{u("Ort"), u("Name"), u("Nr"), u("Geburtstag"), u("Umsatz"), u("Land")}));
        // The columns are named in the order of the demo field list, and the limit is the same 100
        // as above; otherwise the rows could not be compared cell by cell.
        const Rows expected = hostRows(db, model, u("ORT, NAME, KDNR, GEBURTSTAG, UMSATZ, LAND"), 100);
        EXPECT_EQ(rowsOf(rows), expected);
        // Two empty results would also be equal, so each case must find something.
        EXPECT_GT(expected.size(), 0u);
    }
}

TEST(PreviewRows, TheViewPullsTheNextBatchesUpToTheLimit)
{
    fb::Database& db = TestDatabase::Shared().Db();
    fb::Worker worker(db);
    // Batches of 50 against a limit of 120 make the row count go 50, 100, 120: the last batch is
    // cut to the 20 rows still allowed.
    TPreviewRows rows(worker, 50);
    TSelectionModel model;
    startDemoTree(model);
    const PreviewQuery query = BuildPreviewQuery(model, 120, db.SqlDialect());
    rows.Show(query, 120);
    ASSERT_TRUE(WaitUntil([&] { return !rows.Busy(); }, 120000));
    EXPECT_EQ(rows.rowCount(), 50) << "only the first batch before the view asks";
    for (const int expected : {100, 120}) {
        ASSERT_TRUE(rows.canFetchMore({}));
        rows.fetchMore({});
        // fetchMore only starts the read; the rows arrive later through the event loop, so the
        // count may be checked only once the model is idle again.
        EXPECT_TRUE(rows.Busy());
        ASSERT_TRUE(WaitUntil([&] { return !rows.Busy(); }, 120000));
        EXPECT_EQ(rows.rowCount(), expected);
    }
    EXPECT_FALSE(rows.canFetchMore({})) << "the limit is reached";

    // Fewer matches than a batch: all of them, nothing more to pull.
    addCondition(model, model.ConditionGroupId, u("Nr <="), u("7"));
    rows.Show(BuildPreviewQuery(model, 120, db.SqlDialect()), 120);
    ASSERT_TRUE(WaitUntil([&] { return !rows.Busy(); }, 120000));
    EXPECT_EQ(rows.rowCount(), 7);
    // Seven rows do not fill the batch of 50, which tells the model that the result has ended
    // although the limit of 120 is far off.
    EXPECT_FALSE(rows.canFetchMore({}));
}

TEST(PreviewRows, ABlobColumnTheFieldListCallsTextIsLeftOut)
{
    fb::Database& db = TestDatabase::Shared().Db();
    fb::Worker worker(db);
    TPreviewRows rows(worker);
    TSelectionModel model;
    // BEMERKUNG is declared as Char here, so the check on the declared type does not leave it out.
    // That it is a blob shows only in the column type the server reports, and the model must drop
    // it then.
    model.FieldList.SetLines({u("Nr=KUNDEN.KDNR Integer"), u("Bemerkung=KUNDEN.BEMERKUNG Char"), u("Ort=KUNDEN.ORT Char")});
    model.NewTree();
    addCondition(model, model.ConditionGroupId, u("Nr ="), u("3"));
    rows.Show(BuildPreviewQuery(model, 100, db.SqlDialect()), 100);
    ASSERT_TRUE(WaitUntil([&] { return !rows.Busy(); }, 120000));
    // The remaining columns close up: Ort is the third field but the second column, so a column
    // index is not a position in the field list.
    EXPECT_EQ(titlesOf(rows), (QStringList{u("Nr"), u("Ort")}));
    ASSERT_EQ(rows.rowCount(), 1);
    EXPECT_EQ(rows.index(0, 0).data().toString(), u("3"));
    // Numbers are aligned to the right.
    EXPECT_EQ(rows.index(0, 0).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_FALSE(rows.flags(rows.index(0, 0)).testFlag(Qt::ItemIsEditable));
}

TEST(PreviewRows, TheNewestRequestWinsAndARefusalSaysWhy)
{
    fb::Database& db = TestDatabase::Shared().Db();
    fb::Worker worker(db);
    QSignalSpy started(&worker, &fb::Worker::Started);
    QSignalSpy stops(&worker, &fb::Worker::Stopped);
    TPreviewRows rows(worker);
    QSignalSpy failures(&rows, &TPreviewRows::failed);
    TSelectionModel model;
    startDemoTree(model);
    // The demo tree has no condition and no sorting yet, so the statement ends after the table
    // name and a WHERE clause can simply be appended.
    PreviewQuery slow = BuildPreviewQuery(model, 100, db.SqlDialect());
    // Per customer a scan of the whole table, and true for none: it would run for minutes.
    slow.sql += SqlText::Keyword(" WHERE (select count(*) from KUNDEN b where b.NAME || '' containing 'zz' || "
                                 "KUNDEN.NAME) > 0");
    rows.Show(slow, 100);
    // The slow read must be running before the next Show, or there would be nothing to stop on the
    // server.
    ASSERT_TRUE(WaitUntil([&] { return started.count() == 1; }, 120000));
    addCondition(model, model.ConditionGroupId, u("Nr <="), u("3"));
    rows.Show(BuildPreviewQuery(model, 100, db.SqlDialect()), 100);
    ASSERT_TRUE(WaitUntil([&] { return !rows.Busy(); }, 120000));
    EXPECT_EQ(rows.rowCount(), 3);
    EXPECT_TRUE(WaitUntil([&] { return stops.count() == 1; }, 120000)) << "the slow read was stopped on the server";
    // Checked again after the stop was reported: the late end of the old read must not change the
    // rows of the new one.
    EXPECT_EQ(rows.rowCount(), 3);
    // A read that is stopped for a newer request counts as replaced, not as failed, so no message
    // may reach the user.
    EXPECT_EQ(failures.count(), 0);

    PreviewQuery refused = BuildPreviewQuery(model, 100, db.SqlDialect());
    // Only the statement text is swapped; the column ORTALT does not exist, so the server refuses
    // it before any row is read.
    refused.sql = SqlText::Keyword("SELECT FIRST 100 KUNDEN.ORT FROM KUNDEN WHERE ORTALT = 1");
    rows.Show(refused, 100);
    ASSERT_TRUE(WaitUntil([&] { return failures.count() == 1; }, 120000));
    EXPECT_TRUE(failures.first().first().toString().contains(u("Unbekannte Spalte")))
        << failures.first().first().toString().toStdString();
    // The second argument of failed tells the two kinds of failure apart: true when the server
    // refused the statement, false when the connection was lost, as the last test checks.
    EXPECT_TRUE(failures.first().at(1).toBool()) << "a refusal of the server";
    EXPECT_FALSE(rows.Busy());
    // The three rows of the previous request must not stay visible beside the message of a failed
    // one.
    EXPECT_EQ(rows.rowCount(), 0);
}

TEST(PreviewRows, ThroughThePrivateServerAndWhenItIsGone)
{
    // Declared before the connection and the worker, and so destroyed after them.
    FirebirdServer server;
    const QString name = server.BuildDatabase(QStringLiteral("preview.fdb"), DemoDatabaseScripts(), {}, false);
    const std::unique_ptr<fb::Database> host = server.Connect(name);
    TSelectionModel model;
    startDemoTree(model);
    addCondition(model, model.ConditionGroupId, u("Name BEGINNT"), u("m"));
    addSort(model, u("Nr"), u("fallend"));
    fb::Worker worker(*host);
    TPreviewRows rows(worker);
    QSignalSpy failures(&rows, &TPreviewRows::failed);
    // Built once and shown again after the server has stopped, so the second attempt differs from
    // the first only in the missing server.
    const PreviewQuery query = BuildPreviewQuery(model, 100, host->SqlDialect());
    rows.Show(query, 100);
    readToTheEnd(rows);
    EXPECT_EQ(rowsOf(rows), hostRows(*host, model, u("ORT, NAME, KDNR, GEBURTSTAG, UMSATZ, LAND"), 100));
    EXPECT_GT(rows.rowCount(), 0);

    // The worker has already read through this server, so the next Show meets a connection that
    // worked a moment ago.
    server.Stop();
    rows.Show(query, 100);
    ASSERT_TRUE(WaitUntil([&] { return failures.count() == 1; }, 120000));
    EXPECT_FALSE(failures.first().at(1).toBool()) << "a lost connection is no refusal";
    // Only the presence of a message is checked, not its wording.
    EXPECT_FALSE(failures.first().first().toString().isEmpty());
    EXPECT_FALSE(rows.Busy());
}
