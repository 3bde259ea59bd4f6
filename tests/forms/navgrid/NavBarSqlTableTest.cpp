// The navigator's insert on the SQL table over a real database: the key search
// numbers a new row from KVRDEF, writes it and stands on it.

#include "data/sTable.h"
#include "forms/sNavBar.h"
#include "tests/data/TableTestSupport.h"
#include "tests/dbsupport/TestDatabase.h"
#include "tests/support/ScriptedMsgBox.h"

#include "platform/dataset/DataSource.h"

#include <QDialog>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Presses the navigator's INSERT on a table of a real database and checks that the new row is
// stored, not merely begun. The table is opened first and the bar is loaded on it. The Yes is
// queued before the click, because the question comes up and is answered during it.
TEST(NavBarSqlTable, InsertNumbersANewRowAndStandsOnIt)
{
    // The one stored key is 1, while KVRDEF holds 41 in W3 and 1 in W4. The expected 42 therefore
    // can't be confused with the highest key plus one, which would be 2.
    TestDatabase db(QStringLiteral("CREATE TABLE T_NAV (NR INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20));\n"
                                   "INSERT INTO T_NAV VALUES (1, 'eins');\n"
                                   "INSERT INTO KVRDEF (Satzart, Ind1, F2, W1, W2, W3, W4) "
                                   "VALUES ('TI', 'T_NAV', 'NR', '1', '999', '41', '1');\n"));
    TsTable table;
    table.SetDatabase(&db.Db());
    table.SetTablename(QStringLiteral("T_NAV"));
    table.SetKeyFields(QStringLiteral("NR"));
    table.Open();
    ds::DataSource source(&table);
    QDialog form;
    auto* layout = new QVBoxLayout(&form);
    auto* bar = new TsNavBar(&form);
    layout->addWidget(bar);
    bar->SetOptions(TsNavBar::TsNavBarOptions(TsNavBar::nbInsert) | TsNavBar::nbSave);
    bar->SetDataSource(&source);
    bar->Loaded();

    ScriptedMsgBox boxes;
    boxes.answer(mrYes);
    bar->ButtonClick(bar->Button(QStringLiteral("INSERT")));
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().text, QStringLiteral("Neuen Datensatz anlegen?"));
    EXPECT_EQ(table.FieldByName(QStringLiteral("NR"))->AsInteger(), 42);
    EXPECT_EQ(table.State(), ds::DataSetState::Browse);
    // Asks the database itself, since the cursor could show 42 without a written row.
    EXPECT_EQ(QueryValue(db.Db(), QStringLiteral("select count(*) from T_NAV where NR = 42")).toInt(), 1);
}

} // namespace
