// A lock register that denies the operator asks the application to end: the
// application's event loop returns, the process itself is not ended. In a program
// of its own, as the application ends.

#include "tests/data/TableTestSupport.h"
#include "tests/dbsupport/TestDatabase.h"
#include "tests/support/ScriptedMsgBox.h"

#include "basis/BasisDefs.h"
#include "basis/Exceptions.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

TEST(TableEnd, NoPermissionShowsItsMessageAndAsksTheApplicationToEnd)
{
    TestDatabase db;
    auto table = MakeTable(db.Db(), QStringLiteral("KUNDEN"));
    table->Open();
    BasisDefs->SetValue(QStringLiteral("BED_PROG"), QString());
    ScriptedMsgBox boxes;
    bool refused = false;
    // The edit starts from an event of the running application, as in the host.
    QTimer::singleShot(0, [&] {
        try {
            table->Edit();
        } catch (const EAbort&) {
            refused = true;
        }
    });
    QTimer::singleShot(60000, [] { QCoreApplication::exit(1); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_TRUE(refused);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().code, QStringLiteral("!O"));
    EXPECT_EQ(boxes.last().text, QStringLiteral("Keine Berechtigung. Programm wird beendet"));
    EXPECT_EQ(table->State(), ds::DataSetState::Browse);
}

} // namespace
