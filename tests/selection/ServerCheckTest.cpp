// The check before OK and the server's answers about a selection's texts, on the
// embedded demo database.

#include "selection/ServerCheck.h"
#include "tests/dbsupport/TestDatabase.h"
#include "tests/selection/SelectionDbTestUtil.h"
#include "tests/support/FirebirdServer.h"
#include "tests/support/ScriptedMsgBox.h"
#include "tests/support/ServerFreeze.h"

#include "db/DbScripts.h"

#include "platform/fbclient/ServerMessages.h"

#include <gtest/gtest.h>

using namespace seltest;
using namespace std::chrono_literals;

namespace {

// What the count worker knows of the table sizes when OK is pressed.
LargeTableLookup sizesKnownAs(std::optional<bool> large)
{
    // Gives the same answer for whatever table is asked about; nullopt stands for a size not yet
    // known.
    return [large](const QString&) { return large; };
}
const LargeTableLookup noTableLarge = sizesKnownAs(false);

// One condition that the check must refuse, as label and value, with the field line that gives its
// alias a column and a type, and words that the message must contain.
struct RefusedCase {
    const char* label;
    const char* value;
    const char* fieldLine; // replaces the field list's line of the alias
    const char* germanPart;
};

class ServerCheckTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(ServerCheckTest, RefusedConditionIsSaidInGermanWords)
{
    const RefusedCase c = GetParam();
    TSelectionModel model;
    startDemoTree(model);
    QStringList fields = demoKundenFields();
    // Added to the demo fields, so that the alias of the case leads to a missing column, a missing
    // table or a column whose type does not suit the value.
    fields << u(c.fieldLine);
    model.FieldList.SetLines(fields);
    addCondition(model, model.ConditionGroupId, u(c.label), u(c.value));

    const OkCheck check = CheckBeforeOk(TestDatabase::Shared().Db(), model, noTableLarge);
    EXPECT_TRUE(check.refused);
    EXPECT_TRUE(check.message.contains(u(c.germanPart))) << check.message.toStdString();
    // The server's English heading must be gone, not merely followed by the German words.
    EXPECT_FALSE(check.message.contains(QLatin1String("Dynamic SQL"))) << check.message.toStdString();
}

// The first two cases name a column and a table the database does not have. The others carry
// values that do not fit: a text for a date, alone and as the end of a range, an x in a negated
// list of numbers, and a number of twenty digits, beyond the 64-bit limit of 9223372036854775807.
INSTANTIATE_TEST_SUITE_P(Refusals, ServerCheckTest,
                         ::testing::Values(RefusedCase{"Alt =", "x", "Alt=KUNDEN.ORTALT Char", "Unbekannte Spalte"},
                                           RefusedCase{"Tab =", "x", "Tab=KUNDENALT.ORT Char", "Unbekannte Tabelle"},
                                           RefusedCase{"Tag =", "kein Datum", "Tag=KUNDEN.GEBURTSTAG Date",
                                                       "lässt sich nicht"},
                                           RefusedCase{"Tag zwischen", "heute-3;kein Datum", "Tag=KUNDEN.GEBURTSTAG Date",
                                                       "lässt sich nicht"},
                                           RefusedCase{"NICHT Zahl eine_von", "1;x", "Zahl=KUNDEN.KDNR Integer",
                                                       "passt nicht zum Feld Zahl"},
                                           RefusedCase{"Gross =", "99999999999999999999", "Gross=KUNDEN.KDNR Integer",
                                                       "Der Wert \"99999999999999999999\" passt nicht zum Feld Gross: "
                                                       "Der Zahlenwert liegt außerhalb des Bereichs"}));

TEST(ServerCheck, GoodConditionAndSortAreAcceptedAndPlanIsRead)
{
    TSelectionModel model;
    startDemoTree(model);
    addCondition(model, model.ConditionGroupId, u("Nr >"), u("100"));
    addSort(model, u("Name"), u("steigend"));
    const OkCheck check = CheckBeforeOk(TestDatabase::Shared().Db(), model, noTableLarge);
    EXPECT_FALSE(check.refused) << check.message.toStdString();
    EXPECT_TRUE(check.fullScanNote.isEmpty());

    // The plan is read from PrepareSelect, called here with the table list and the condition of
    // the same model and with an empty order.
    const ServerVerdict verdict = PrepareSelect(TestDatabase::Shared().Db(), FromList(model.FieldList),
                                                model.BuildWhereSql(), SqlText());
    // The plan reaches KUNDEN through PK_KUNDEN for "Nr > 100", so the table is not listed among
    // those read from end to end.
    EXPECT_TRUE(verdict.plan.contains(QLatin1String("PK_KUNDEN"))) << verdict.plan.toStdString();
    EXPECT_TRUE(verdict.scannedTables.isEmpty());
}

// STARTING alone is Firebird's STARTING WITH: the condition passes the check and
// finds the same rows.
TEST(ServerCheck, StartingIsTheServersStartingWith)
{
    fb::Database& db = TestDatabase::Shared().Db();
    const qint64 expected = hostCount(db, u("NAME starting with 'M'"));
    // With no matching rows the comparisons below would hold for a condition that finds nothing,
    // so the expected count has to be above zero.
    ASSERT_GT(expected, 0);
    for (const char* label : {"Name starting", "Name STARTING"}) {
        SCOPED_TRACE(label);
        TSelectionModel model;
        startDemoTree(model);
        addCondition(model, model.ConditionGroupId, u(label), u("M"));
        const OkCheck check = CheckBeforeOk(db, model, noTableLarge);
        EXPECT_FALSE(check.refused) << check.message.toStdString();
        EXPECT_EQ(hostCount(db, model.BuildWhereSql().str()), expected);
    }
}

TEST(ServerCheck, WholeTableReadIsNotedOnlyForATableKnownAsLarge)
{
    TSelectionModel model;
    startDemoTree(model);
    // A search for text anywhere inside a column cannot use an index, so the server has to read
    // all of KUNDEN.
    addCondition(model, model.ConditionGroupId, u("Ort enthält"), u("erl"));
    struct Case {
        std::optional<bool> large;
        bool noted;
    };
    // A size not learnt yet gives no note rather than a count on the caller's thread.
    const Case cases[] = {{std::nullopt, false}, {false, false}, {true, true}};
    for (const Case& c : cases) {
        QStringList asked;
        const OkCheck check = CheckBeforeOk(TestDatabase::Shared().Db(), model, [&](const QString& table) {
            // Records the names asked about. The size of KUNDEN must be looked up exactly once,
            // whatever the answer is.
            asked << table;
            return c.large;
        });
        EXPECT_FALSE(check.refused);
        EXPECT_EQ(asked, QStringList{u("KUNDEN")});
        // The read of the whole table is the same in all three cases. Just the known size decides
        // about the note, and it never leads to a refusal.
        EXPECT_EQ(check.fullScanNote.contains(QLatin1String("ganze Tabelle KUNDEN")), c.noted)
            << check.fullScanNote.toStdString();
    }
}

TEST(ServerCheck, NothingToAskWithoutTableOrCondition)
{
    TSelectionModel model;
    model.NewTree();
    addCondition(model, model.ConditionGroupId, u("Ort ="), u("x")); // no field list: no table
    // Every table counts as large here, and still nothing is refused: without a field list there
    // is no table to select from, and in the second model there is no condition to try.
    EXPECT_FALSE(CheckBeforeOk(TestDatabase::Shared().Db(), model, sizesKnownAs(true)).refused);
    TSelectionModel empty;
    startDemoTree(empty);
    EXPECT_FALSE(CheckBeforeOk(TestDatabase::Shared().Db(), empty, sizesKnownAs(true)).refused);
}

TEST(ServerCheck, HostFilterIsCheckedAsTheHostRunsIt)
{
    // The host hands over its filter as finished SQL. ApplyHostValues has to run before the check,
    // for it brings these values into the model. No condition is added to the tree, so the
    // complaint about the column can only come from the host's ORTALT.
    TSelectionModel model(THostParams::FromText(u("Filter=alt\r\nFilterSQL=KUNDEN.ORTALT = 1\r\nOrderSQL=NAME")));
    startDemoTree(model);
    model.ApplyHostValues();
    ASSERT_TRUE(model.UsesHostFilter());
    const OkCheck check = CheckBeforeOk(TestDatabase::Shared().Db(), model, noTableLarge);
    EXPECT_TRUE(check.refused);
    EXPECT_TRUE(check.message.contains(u("Unbekannte Spalte")));
}

TEST(ServerCheck, ValuesConvertAsTheServerReadsThem)
{
    fb::Database& db = TestDatabase::Shared().Db();
    struct Case {
        const char* value;
        const char* letter;
        bool converts;
    };
    // A decimal comma converts for F, a second comma does not for I, and 31 February is no date.
    // Text passes under C and under an empty letter. -9223372036854775808 is the smallest 64-bit
    // integer and just fits, while twenty nines do not.
    const Case cases[] = {{"1.2.2004", "D", true}, {"31.02.2004", "D", false}, {"gestern", "D", false},
                          {"12,5", "F", true},     {"12,5,7", "I", false},     {"abc", "C", true},
                          {"abc", "", true},       {"99999999999999999999", "I", false},
                          {"-9223372036854775808", "I", true}};
    for (const Case& c : cases) {
        QString message;
        EXPECT_EQ(ServerConverts(db, u(c.value), u(c.letter), &message), c.converts) << c.value << " " << c.letter;
        // The message is filled exactly when the value does not convert.
        EXPECT_EQ(message.isEmpty(), c.converts) << message.toStdString();
    }
}

TEST(ServerMessages, KnownLinesInGermanNamesKept)
{
    // Heading, error code and position are dropped; what remains is the German phrase and the name
    // of the column.
    EXPECT_EQ(GermanServerMessage(u("Dynamic SQL Error\n-SQL error code = -206\n-Column unknown\n-KUNDEN.ORTX\n"
                                     "-At line 1, column 40")),
              u("Unbekannte Spalte: KUNDEN.ORTX"));
    EXPECT_EQ(GermanServerMessage(u("conversion error from string \"abc\"")),
              u("Der Wert \"abc\" lässt sich nicht in den Typ des Feldes umwandeln"));
    // A text without a known translation is passed on unchanged, so the user still sees what the
    // server said.
    EXPECT_EQ(GermanServerMessage(u("something new")), u("something new"));
    // What a server out of reach or gone makes the client say.
    EXPECT_EQ(GermanServerMessage(u("Unable to complete network request to host \"127.0.0.1\".\n"
                                     "-Failed to establish a connection.")),
              u("Der Server \"127.0.0.1\" ist nicht erreichbar: Die Verbindung kann nicht aufgebaut werden"));
    EXPECT_EQ(GermanServerMessage(u("Error writing data to the connection.")),
              u("In die Verbindung kann nicht geschrieben werden"));
}

} // namespace

// A date in the form the editor writes is judged without the server, so that a check
// while the user types never waits on a server that does not answer; other forms are
// still the server's to read.
TEST(ServerCheck, ADateInTheEditorsFormIsJudgedWithoutTheServer)
{
    // A server of its own, because this test freezes it; the shared database has to go on
    // answering.
    FirebirdServer server;
    const QString name = server.BuildDatabase(QStringLiteral("dates.fdb"), DemoDatabaseScripts(), {}, false);
    // Connecting needs the server's answer, so it is done before the freeze.
    const std::unique_ptr<fb::Database> db = server.Connect(name);
    const QString date = QStringLiteral("D");
    struct Case {
        const char* value;
        bool converts;
    };
    // 2024 is a leap year and 2023 is not. Month 13, hour 24 and minute 61 do not exist, so these
    // are refused although their form is the editor's.
    const Case cases[] = {
        {"29.02.2024", true},        {"29.02.2023", false},          {"31.02.2020", false},
        {"1.2.2025", true},          {"01.13.2025", false},          {"01.02.2025 10:30", true},
        {"01.02.2025 10:30:59", true}, {"01.02.2025 24:00", false}, {"01.02.2025 10:61", false},
    };
    {
        // The freeze lasts for this block. A check that waited for the server would hang until the
        // bound of ten seconds ends the freeze, and ThawedByBound would then report it.
        ServerFreeze freeze(server, 10s);
        for (const Case& c : cases) {
            QString why;
            EXPECT_EQ(ServerConverts(*db, u(c.value), date, &why), c.converts) << c.value;
            if (!c.converts) {
                EXPECT_TRUE(why.contains(u(c.value))) << why.toStdString();
            }
        }
        EXPECT_FALSE(freeze.ThawedByBound()) << "a date of the editor's form waited for the server";
    }
    // The server agrees on each of them, and reads the forms left to it.
    for (const Case& c : cases) {
        fb::Statement cast(db.get(), &db->ReadTransaction());
        // The inner cast makes the parameter a text, so that the server itself turns the string
        // into a timestamp. RDB$DATABASE has a single row, which gives one conversion for each
        // statement.
        cast.SetSQL(QStringLiteral("SELECT CAST(CAST(:V AS VARCHAR(100)) AS TIMESTAMP) FROM RDB$DATABASE"));
        cast.SetParamString(QStringLiteral("V"), u(c.value));
        bool read = true;
        try {
            cast.ExecQuery();
            // A conversion error can come with the execution or with the fetching of the row, so
            // both calls stand in the try block.
            cast.Next();
        } catch (const EDatabaseError&) {
            read = false;
        }
        EXPECT_EQ(read, c.converts) << c.value;
    }
    // Year first is not the editor's form, so this value goes to the server, which has to be
    // running again by now.
    EXPECT_TRUE(ServerConverts(*db, QStringLiteral("2025-02-01"), date));
    EXPECT_FALSE(ServerConverts(*db, QStringLiteral("kein Datum"), date));
}
