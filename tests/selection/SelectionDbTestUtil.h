#pragma once
// Selection trees over the demo database's KUNDEN table, for tests that ask the server.

#include "selection/SelectionModel.h"
#include "tests/selection/SelectionTestUtil.h"

#include "platform/fbclient/Database.h"
#include "platform/fbclient/Statement.h"
#include "platform/fbclient/Transaction.h"

namespace seltest {

// The field list of the demo database's customers.
inline QStringList demoKundenFields()
{
    return {u("Ort=KUNDEN.ORT Char"), u("Name=KUNDEN.NAME Char"), u("Nr=KUNDEN.KDNR Integer"),
            u("Geburtstag=KUNDEN.GEBURTSTAG Date"), u("Umsatz=KUNDEN.UMSATZ Float"), u("Land=KUNDEN.LAND Char")};
}

inline void startDemoTree(TSelectionModel& model)
{
    model.FieldList.SetLines(demoKundenFields());
    model.NewTree();
}

// What the host gets: the rows of KUNDEN for the condition text as it stands.
inline qint64 hostCount(fb::Database& db, const QString& where)
{
    fb::Transaction transaction(&db, {QStringLiteral("read_committed"), QStringLiteral("rec_version")});
    transaction.StartTransaction();
    fb::Statement statement(&db, &transaction);
    statement.SetSQL(QStringLiteral("select count(*) from KUNDEN") +
                     (where.isEmpty() ? QString() : QStringLiteral(" where ") + where));
    statement.ExecQuery();
    statement.Next();
    return statement.AsInteger(0);
}

// A tree for a table of cases: how to build it, and the host's parameter text it is
// built under.
using TreeBuilder = void (*)(TSelectionModel&);
struct TreeCase {
    const char* name;
    TreeBuilder build;
    const char16_t* hostParams = u"";
};

} // namespace seltest
