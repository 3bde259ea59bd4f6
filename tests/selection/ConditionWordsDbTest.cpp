// Ranges, value lists, anniversaries, relative dates and negated nodes on a real
// dialect-1 database whose dates carry a time: the rows each condition's SQL selects
// must be exactly the rows that the test computes on its own from the fixture's rows
// and its own today, on the day the test runs and on fixed days around a year end
// and 29 February.

#include "selection/ConditionLabels.h"
#include "tests/dbsupport/TestDatabase.h"
#include "tests/selection/SelectionDbTestUtil.h"

#include "platform/fbclient/Statement.h"
#include "platform/fbclient/Transaction.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>

using namespace seltest;

namespace {

struct Row {
    int id = 0;
    std::optional<QDateTime> tag;
    std::optional<QString> name;
    std::optional<int> plz;
    double betrag = 0;
};

// In dialect 1 a date column also stores the time of day, so a condition on a whole day has to
// reach past its midnight.
const char* const kTable = R"(
create table TERMINE (ID integer not null primary key, TAG date, NAME varchar(30), PLZ integer,
                      BETRAG double precision);
)";

const QStringList kFields = {u("Tag=TERMINE.TAG Date"), u("Name=TERMINE.NAME Char"), u("PLZ=TERMINE.PLZ Integer"),
                             u("Betrag=TERMINE.BETRAG Float")};

// The days around which rows lie: the test's today and fixed days at a year end and
// before 29 February in a leap year and in a common year.
std::vector<QDate> fixedDays()
{
    return {QDate(2027, 12, 28), QDate(2027, 12, 31), QDate(2028, 2, 26), QDate(2028, 2, 29), QDate(2027, 2, 26),
            QDate(2026, 11, 15)};
}

// Each day near a centre at midnight, at the day's last half minute and, 31 years
// earlier, at noon (for anniversaries); 29 February of past leap years; day zero (a
// date counted as empty); a row without date.
std::vector<Row> fixtureRows()
{
    std::vector<QDate> centres = fixedDays();
    centres.push_back(QDate::currentDate());
    const QStringList names = {u("Berlin"), u("Bad; Tölz"), u("Aachen"), u("Celle"), u("Dessau")};
    // The values lie just outside, on and inside the range 10000 to 19999 that the tests ask for.
    const int plzs[] = {9999, 10000, 15000, 19999, 20000};
    std::vector<Row> rows;
    // Ids count from 1 and the name, PLZ and amount follow from the id. Every 7th row has no name
    // and every 11th no PLZ. Name and PLZ both go by the id modulo 5 and so move together: row 8
    // gets Celle, 19999 and 1.0, and a row with Berlin has 9999 or NULL as its PLZ.
    const auto add = [&](std::optional<QDateTime> tag) {
        Row row;
        row.id = int(rows.size()) + 1;
        row.tag = tag;
        if (row.id % 7 != 0)
            row.name = names[row.id % names.size()];
        if (row.id % 11 != 0)
            row.plz = plzs[row.id % 5];
        row.betrag = 1.0 + (row.id % 4) * 0.5;
        rows.push_back(row);
    };
    for (const QDate& centre : centres) {
        for (int k = -45; k <= 45; ++k) {
            const QDate day = centre.addDays(k);
            add(QDateTime(day, QTime(0, 0)));
            // Late on the day: a condition "<= heute" that stopped at midnight would lose this
            // row.
            add(QDateTime(day, QTime(23, 59, 30)));
            add(QDateTime(day.addYears(-31), QTime(12, 0)));
        }
    }
    // The rows set back 31 years cannot supply a 29 February: 31 is odd, so one of the two years
    // is a common year, and addYears moves to 28 February where the day does not exist.
    for (const int year : {1996, 2000, 2024})
        add(QDateTime(QDate(year, 2, 29), QTime(10, 0)));
    add(QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
    add(std::nullopt);
    return rows;
}

// The database and its rows are made once for the suite and the tests only read them, so their
// order does not matter. A condition takes two ways: selected runs its SQL on the server, expected
// applies a predicate to the same rows in memory, and the two sets of ids have to be equal.
class ConditionWordsDb : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        database_ = new TestDatabase(QString::fromLatin1(kTable));
        rows_ = new std::vector<Row>(fixtureRows());
        fb::Database& db = database_->Db();
        fb::Transaction transaction(&db, {QStringLiteral("write"), QStringLiteral("concurrency")});
        transaction.StartTransaction();
        fb::Statement insert(&db, &transaction);
        insert.SetSQL(u("insert into TERMINE (ID, TAG, NAME, PLZ, BETRAG) values (:ID, :TAG, :NAME, :PLZ, :BETRAG)"));
        for (const Row& row : *rows_) {
            insert.SetParamInteger(u("ID"), row.id);
            if (row.tag)
                insert.SetParamDateTime(u("TAG"), FromQDateTime(*row.tag));
            else
                insert.SetParamNull(u("TAG"));
            if (row.name)
                insert.SetParamString(u("NAME"), *row.name);
            else
                insert.SetParamNull(u("NAME"));
            if (row.plz)
                insert.SetParamInteger(u("PLZ"), *row.plz);
            else
                insert.SetParamNull(u("PLZ"));
            insert.SetParamFloat(u("BETRAG"), row.betrag);
            insert.ExecQuery();
        }
        // Commits before any test reads: the transactions in selected are read committed and would
        // not see the rows otherwise.
        transaction.Commit();
    }
    static void TearDownTestSuite()
    {
        delete database_;
        delete rows_;
    }

    static std::set<int> selected(const QString& where)
    {
        fb::Database& db = database_->Db();
        fb::Transaction transaction(&db, {QStringLiteral("read_committed"), QStringLiteral("rec_version")});
        transaction.StartTransaction();
        fb::Statement statement(&db, &transaction);
        statement.SetSQL(u("select ID from TERMINE where ") + where);
        statement.ExecQuery();
        std::set<int> ids;
        while (statement.Next())
            ids.insert(int(statement.AsInteger(0)));
        transaction.Rollback();
        return ids;
    }

    static std::set<int> expected(const std::function<bool(const Row&)>& means)
    {
        std::set<int> ids;
        for (const Row& row : *rows_)
            if (means(row))
                ids.insert(row.id);
        return ids;
    }

    static TestDatabase* database_;
    static std::vector<Row>* rows_;
};

TestDatabase* ConditionWordsDb::database_ = nullptr;
std::vector<Row>* ConditionWordsDb::rows_ = nullptr;

// The row must have a date; callers test row.tag first.
QDate dayOf(const Row& row) { return row.tag->date(); }

// The test's own reading of each anchor.
QDate monthStart(const QDate& d) { return QDate(d.year(), d.month(), 1); }
// dayOfWeek counts from 1 for Monday, so a Wednesday goes back two days and a Monday stays.
QDate weekStart(const QDate& d) { return d.addDays(1 - d.dayOfWeek()); }
// Integer division finds the quarter: for November (11 - 1) / 3 * 3 + 1 is 10, hence 1 October.
QDate quarterStart(const QDate& d) { return QDate(d.year(), (d.month() - 1) / 3 * 3 + 1, 1); }

// Whether the row's day and month come round within today and the next `days` days;
// 29 February comes round on 28 February in a common year.
bool anniversaryWithin(const Row& row, const QDate& today, int days)
{
    // Day zero counts as no date for anniversaries only; in the other comparisons it takes part as
    // an ordinary early day.
    if (!row.tag || dayOf(row) == QDate(1899, 12, 30))
        return false;
    const QDate d = dayOf(row);
    // Both ends count, so 3 covers four days. From 26 February 2027 these run to 1 March, and a
    // row of 29 February 2024 matches on the 28th, as 2027 is a common year.
    for (int k = 0; k <= days; ++k) {
        const QDate day = today.addDays(k);
        if (day.month() == d.month() && day.day() == d.day())
            return true;
        if (d.month() == 2 && d.day() == 29 && !QDate::isLeapYear(day.year()) && day.month() == 2 && day.day() == 28)
            return true;
    }
    return false;
}

struct DateCase {
    const char* label;
    const char* value;
    // Left empty for jahrestag_in, whose rows anniversaryWithin decides; calling an empty function
    // would throw.
    std::function<bool(const QDate& day, const QDate& today)> means; // for rows with a date
    bool exactTimestamps = false; // compares whole timestamps (a list of days)
};

const std::vector<DateCase>& dateCases()
{
    // An offset takes a unit letter, T for days, W for weeks, M for months and J for years;
    // without one it means days, as in heute-30.
    static const std::vector<DateCase> cases = {
        {"Tag =", "heute", [](const QDate& d, const QDate& t) { return d == t; }},
        {"Tag <>", "heute", [](const QDate& d, const QDate& t) { return d != t; }},
        {"Tag <=", "heute", [](const QDate& d, const QDate& t) { return d <= t; }},
        {"Tag >", "heute", [](const QDate& d, const QDate& t) { return d > t; }},
        {"Tag >=", "heute-30", [](const QDate& d, const QDate& t) { return d >= t.addDays(-30); }},
        {"Tag <", "Monatsanfang", [](const QDate& d, const QDate& t) { return d < monthStart(t); }},
        {"Tag zwischen", "Monatsanfang-1M;Monatsanfang-1T",
         [](const QDate& d, const QDate& t) {
             // This is the whole previous month: for 15 November 2026 it runs from 1 to 31
             // October.
             return d >= monthStart(t).addMonths(-1) && d <= monthStart(t).addDays(-1);
         }},
        {"Tag zwischen", "Wochenanfang;Wochenanfang+6",
         [](const QDate& d, const QDate& t) { return d >= weekStart(t) && d <= weekStart(t).addDays(6); }},
        {"Tag >=", "Quartalsanfang", [](const QDate& d, const QDate& t) { return d >= quarterStart(t); }},
        {"Tag zwischen", "Jahresanfang-1J;Jahresanfang-1",
         [](const QDate& d, const QDate& t) { return d.year() == t.year() - 1; }},
        {"Tag nicht_zwischen", "heute-7;heute+2W",
         [](const QDate& d, const QDate& t) { return d < t.addDays(-7) || d > t.addDays(14); }},
        {"Tag eine_von", "heute;heute+1",
         [](const QDate& d, const QDate& t) { return d == t || d == t.addDays(1); }, true},
        {"Tag jahrestag_in", "0", {}},
        {"Tag jahrestag_in", "3", {}},
        {"Tag jahrestag_in", "14", {}},
        {"Tag jahrestag_in", "366", {}},
    };
    return cases;
}

TEST_F(ConditionWordsDb, RelativeDatesAndAnniversariesSelectExactlyTheirRowsOnEachDay)
{
    const TFieldList fields(kFields);
    std::vector<std::pair<QDate, SqlText>> days;
    // For the current day the SQL takes today from the server; the fixed days are passed in, so
    // that year ends and leap days are tested on whatever day the suite runs.
    days.push_back({QDate::currentDate(), ServerToday()});
    for (const QDate& day : fixedDays())
        days.push_back({day, FixedToday(day)});
    // Remembers for each case whether it expected a row on at least one of the days. Otherwise a
    // case that selects nothing on both sides would pass without testing anything.
    std::vector<bool> selectsSomeRow(dateCases().size(), false);
    for (const auto& [day, todaySql] : days) {
        const QDate today = day; // the lambda below takes a variable, not a binding
        for (size_t i = 0; i < dateCases().size(); ++i) {
            const DateCase& c = dateCases()[i];
            const QString sql = ConditionToSqlText(u(c.label), u(c.value), fields, todaySql).str();
            const std::set<int> want = expected([&](const Row& row) {
                if (QString::fromUtf8(c.label).endsWith(u("jahrestag_in")))
                    return anniversaryWithin(row, today, u(c.value).toInt());
                // A row without date satisfies no comparison, not even <>, since NULL makes it
                // unknown. A list of days compares whole timestamps, so of the rows of today only
                // those at 0:00 are in "heute;heute+1".
                if (!row.tag || (c.exactTimestamps && row.tag->time() != QTime(0, 0)))
                    return false;
                return c.means(dayOf(row), today);
            });
            EXPECT_EQ(selected(sql), want) << today.toString(Qt::ISODate).toStdString() << " " << c.label << " "
                                           << c.value << "\n" << sql.toStdString();
            selectsSomeRow[i] = selectsSomeRow[i] || !want.empty();
        }
    }
    for (size_t i = 0; i < dateCases().size(); ++i)
        EXPECT_TRUE(selectsSomeRow[i]) << "the fixture has no row for " << dateCases()[i].label << " "
                                       << dateCases()[i].value;
}

TEST_F(ConditionWordsDb, RangesAndListsOfTextsAndNumbersSelectExactlyTheirRows)
{
    const TFieldList fields(kFields);
    struct Case {
        const char* label;
        const char* value;
        std::function<bool(const Row&)> means;
    };
    // Both ends of a range belong to it: "1,5;2" takes 1.5 and 2.0 and leaves 1.0 and 2.5. These
    // amounts are exact in binary, so the comparison needs no tolerance. A semicolon separates
    // values unless it stands inside a quoted one, as in "Bad; Tölz".
    const Case cases[] = {
        {"PLZ zwischen", "10000;19999", [](const Row& r) { return r.plz && *r.plz >= 10000 && *r.plz <= 19999; }},
        {"PLZ nicht_zwischen", "10000;19999", [](const Row& r) { return r.plz && (*r.plz < 10000 || *r.plz > 19999); }},
        {"PLZ eine_von", "9999;20000", [](const Row& r) { return r.plz && (*r.plz == 9999 || *r.plz == 20000); }},
        {"PLZ keine_von", "9999;20000", [](const Row& r) { return r.plz && *r.plz != 9999 && *r.plz != 20000; }},
        {"Name eine_von", "Berlin;\"Bad; Tölz\"",
         [](const Row& r) { return r.name && (*r.name == u("Berlin") || *r.name == u("Bad; Tölz")); }},
        {"Name zwischen", "B;Celle",
         [](const Row& r) { return r.name && *r.name >= u("B") && *r.name <= u("Celle"); }},
        {"Name keine_von", "Berlin\";Aachen",
         [](const Row& r) { return r.name.has_value(); }}, // one value, Berlin";Aachen: the quote opens no field
        {"Betrag zwischen", "1,5;2", [](const Row& r) { return r.betrag >= 1.5 && r.betrag <= 2.0; }},
    };
    for (const Case& c : cases) {
        const QString sql = ConditionToSql(u(c.label), u(c.value), fields);
        EXPECT_EQ(selected(sql), expected(c.means)) << c.label << " " << c.value << "\n" << sql.toStdString();
    }
}

// NOT (a and (b or c)) in SQL's three-valued logic: a row whose comparison is unknown
// (a NULL) is selected neither by a condition nor by its negation.
TEST_F(ConditionWordsDb, NegatedNodeExcludesItsSubtreeAsAWhole)
{
    TSelectionModel model;
    model.FieldList.SetLines(kFields);
    model.NewTree();
    // The two conditions below are hung under this one, so the NICHT applies to all three
    // together.
    const int a = addCondition(model, model.ConditionGroupId, u("NICHT PLZ zwischen"), u("10000;19999"));
    addCondition(model, a, u("UND Name ="), u("Berlin"));
    addCondition(model, a, u("ODER Betrag >"), u("2"));
    model.ApplyPrefixes();
    using Tri = std::optional<bool>;
    const auto triAnd = [](Tri x, Tri y) -> Tri {
        // An empty optional is not equal to false, so this holds only for a known false, which
        // decides an AND even against an unknown. In contrast !x below asks whether the value is
        // missing, not whether it is false.
        if (x == false || y == false)
            return false;
        if (!x || !y)
            return std::nullopt;
        return true;
    };
    const auto triOr = [](Tri x, Tri y) -> Tri {
        if (x == true || y == true)
            return true;
        if (!x || !y)
            return std::nullopt;
        return false;
    };
    const std::set<int> want = expected([&](const Row& r) {
        const Tri inRange = r.plz ? Tri(*r.plz >= 10000 && *r.plz <= 19999) : std::nullopt;
        const Tri berlin = r.name ? Tri(*r.name == u("Berlin")) : std::nullopt;
        // Row 22 has no PLZ, Aachen and 2.0: unknown AND false is false, so the negation selects
        // it. Row 11 has no PLZ either but 2.5: unknown AND true stays unknown, and the row is
        // left out.
        const Tri whole = triAnd(inRange, triOr(berlin, Tri(r.betrag > 2)));
        return whole == false;
    });
    EXPECT_EQ(selected(model.BuildWhere()), want) << model.BuildWhere().toStdString();
    // Two empty sets would also be equal, so the comparison above counts only if some row is
    // expected.
    EXPECT_FALSE(want.empty());
}

} // namespace
