// Preparing the SQL table: the statement it runs, the table and keys it writes by,
// the field definitions, the properties and the failures of attaching.

#include "tests/data/TableTestSupport.h"
#include "tests/dbsupport/TestDatabase.h"

#include "basis/BasisDefs.h"
#include "basis/BusyIndicator.h"
#include "basis/Exceptions.h"
#include "platform/fbclient/Statement.h"

#include <QMetaProperty>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Shared with other tests of the program; the tests here only open, prepare and walk tables on it
// and write no rows, so its contents stay as they were found.
fb::Database& Db()
{
    return TestDatabase::Shared().Db();
}

// Tables with particular indexes, in a database of this file's own.
TestDatabase& IndexDb()
{
    // Static, so the tables are created at the first call and kept for the later ones. T_TWOUNIQUE
    // gets its index _B before _A, so taking indexes by creation order gives another answer than
    // taking them by name. T_DESCUNIQUE also has an ascending index, but not a unique one, so
    // neither of its two indexes qualifies as a key.
    static TestDatabase db(QStringLiteral(R"(
CREATE TABLE T_NOKEY (A INTEGER, B VARCHAR(10), C DOUBLE PRECISION, M BLOB SUB_TYPE TEXT);
CREATE TABLE T_TWOUNIQUE (X INTEGER NOT NULL, Y INTEGER NOT NULL, Z INTEGER);
CREATE UNIQUE INDEX T_TWOUNIQUE_B ON T_TWOUNIQUE (Y, X);
CREATE UNIQUE INDEX T_TWOUNIQUE_A ON T_TWOUNIQUE (Z);
CREATE TABLE T_DESCUNIQUE (K INTEGER NOT NULL, V INTEGER);
CREATE UNIQUE DESCENDING INDEX T_DESCUNIQUE_K ON T_DESCUNIQUE (K);
CREATE INDEX T_DESCUNIQUE_V ON T_DESCUNIQUE (V);
)"));
    return db;
}

// No key fields are set, so the key, the order and the three write statements all follow from the
// table name and the unique index of KUNDEN.
TEST(TablePrepare, TableNameAloneReadsInKeyOrderAndWritesByTheKey)
{
    auto table = MakeTable(Db(), QStringLiteral("KUNDEN"));
    table->Open();
    EXPECT_EQ(table->SelectText(), QStringLiteral("Select * from KUNDEN order by KDNR"));
    EXPECT_EQ(table->ResolvedTable(), QStringLiteral("KUNDEN"));
    EXPECT_EQ(table->EffectiveKeys(), QStringLiteral("KDNR"));
    EXPECT_EQ(table->OrderText(), QStringLiteral("KDNR"));
    // The prefix P$W$ keeps the key value of the condition apart from the new value: the update
    // below holds both :KDNR in its set list and :P$W$KDNR in its where clause. With one name for
    // both, a changed KDNR would be looked for under its new value and the row would not be found.
    EXPECT_EQ(table->KeyCondition(), QStringLiteral("KDNR= :P$W$KDNR"));
    EXPECT_EQ(table->InsertText(),
              QStringLiteral("Insert into KUNDEN(KDNR,NAME,VORNAME,STRASSE,PLZ,ORT,LAND,TELEFON,GEBURTSTAG,KUNDESEIT,"
                             "UMSATZ,RABATT,BONITAET,BEMERKUNG,AENDBED,AENDDATUM) Values (:KDNR, :NAME, :VORNAME, "
                             ":STRASSE, :PLZ, :ORT, :LAND, :TELEFON, :GEBURTSTAG, :KUNDESEIT, :UMSATZ, :RABATT, "
                             ":BONITAET, :BEMERKUNG, :AENDBED, :AENDDATUM)"));
    EXPECT_EQ(table->UpdateText(),
              QStringLiteral("Update KUNDEN set KDNR = :KDNR,NAME = :NAME,VORNAME = :VORNAME,STRASSE = :STRASSE,"
                             "PLZ = :PLZ,ORT = :ORT,LAND = :LAND,TELEFON = :TELEFON,GEBURTSTAG = :GEBURTSTAG,"
                             "KUNDESEIT = :KUNDESEIT,UMSATZ = :UMSATZ,RABATT = :RABATT,BONITAET = :BONITAET,"
                             "BEMERKUNG = :BEMERKUNG,AENDBED = :AENDBED,AENDDATUM = :AENDDATUM where KDNR= :P$W$KDNR"));
    EXPECT_EQ(table->DeleteText(), QStringLiteral("Delete from KUNDEN where KDNR= :P$W$KDNR"));
    EXPECT_EQ(table->FieldByName(QStringLiteral("KDNR"))->AsInteger(), 1);
}

TEST(TablePrepare, TheStatementsTablesDecideWhichTableIsWritten)
{
    struct Case {
        // An empty tablename means no preference; resolved, keys and selectText are what preparing
        // has to make of the first two members.
        const char* sql;
        const char* tablename;
        const char* resolved;
        const char* keys;
        const char* selectText;
    };
    // The first statement brings its own order by and is kept as it is. The second has none, so
    // the keys KDNR;LFDNR are appended as "order by KDNR,LFDNR"; its table matches whatever the
    // case and keeps the spelling of the property, "kontakte". In the third the preferred KUNDEN
    // is not in the statement, so KONTAKTE is taken.
    const Case cases[] = {
        // The first table of the statement unless the preferred one is among them.
        {"select k.KDNR, k.NAME, t.LFDNR from KUNDEN k join KONTAKTE t on t.KDNR = k.KDNR order by 1, 3", "",
         "KUNDEN", "KDNR", "select k.KDNR, k.NAME, t.LFDNR from KUNDEN k join KONTAKTE t on t.KDNR = k.KDNR order by 1, 3"},
        {"select * from KONTAKTE where KDNR < 5", "kontakte", "kontakte", "KDNR;LFDNR",
         "select * from KONTAKTE where KDNR < 5 order by KDNR,LFDNR"},
        {"select * from KONTAKTE", "KUNDEN", "KONTAKTE", "KDNR;LFDNR", "select * from KONTAKTE order by KDNR,LFDNR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        auto table = MakeTable(Db(), QString::fromUtf8(c.tablename), QString::fromUtf8(c.sql));
        // Preparing alone resolves the table, the keys and the texts; the table is not opened by
        // it.
        table->PrepareStatement();
        EXPECT_FALSE(table->Active());
        EXPECT_EQ(table->ResolvedTable(), QString::fromUtf8(c.resolved));
        EXPECT_EQ(table->EffectiveKeys(), QString::fromUtf8(c.keys));
        EXPECT_EQ(table->SelectText(), QString::fromUtf8(c.selectText));
        // The query used for reading must carry the same text as SelectText, including an appended
        // order.
        EXPECT_EQ(table->NextQuery().SQL(), table->SelectText());
    }
}

TEST(TablePrepare, KeyFieldsGivenReplaceTheIndexAndTheirOrder)
{
    auto table = MakeTable(Db(), QStringLiteral("KONTAKTE"));
    // The reverse of the index order KDNR;LFDNR, so that a fallback to the index would show in the
    // order by and in the key condition.
    table->SetKeyFields(QStringLiteral("LFDNR;KDNR"));
    table->Open();
    EXPECT_EQ(table->SelectText(), QStringLiteral("Select * from KONTAKTE order by LFDNR,KDNR"));
    EXPECT_EQ(table->KeyCondition(), QStringLiteral("LFDNR= :P$W$LFDNR and KDNR= :P$W$KDNR"));
}

TEST(TablePrepare, UniqueIndexFieldsTakesTheFirstAscendingUniqueIndexByName)
{
    struct Case {
        const char* table;
        const char* expected;
    };
    const Case cases[] = {
        {"KUNDEN", "KDNR"},
        {"kontakte", "KDNR;LFDNR"},
        {"T_TWOUNIQUE", "Z"},     // T_TWOUNIQUE_A sorts before T_TWOUNIQUE_B
        {"T_DESCUNIQUE", ""},     // its only unique index runs descending
        {"T_NOKEY", ""},
        {"NO_SUCH_TABLE", ""},
        {"X\" or 1=1 or \"", ""}, // a name is a literal, never a condition
    };
    // The table gets neither name nor SQL: the lookup takes the table name as its argument and
    // needs only a database.
    auto table = MakeTable(IndexDb().Db());
    // The table is not opened here, so the step that deals with its database is called by hand
    // before the first lookup.
    table->CheckDatabase();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        // A table without a fitting index and a table that does not exist both give an empty text,
        // not an exception. The name is matched whatever its case, while the fields come back as
        // the database spells them: "kontakte" gives KDNR;LFDNR.
        EXPECT_EQ(table->UniqueIndexFields(QString::fromUtf8(c.table)), QString::fromUtf8(c.expected));
    }
}

// Names from a form's properties become part of statements only when they are
// plain names; anything else stops the open before any statement runs.
TEST(TablePrepare, NamesThatAreNoPlainNamesAreRefused)
{
    struct Case {
        const char* tableName;
        const char* keyFields;
        const char* satzart;
    };
    // Each row spoils one of the three names and leaves the others plain or empty, so a refusal
    // can only come from that one: a condition after the table name, a sort direction after a key
    // field, a condition inside a Satzart name.
    const Case cases[] = {
        {"KUNDEN where 1=0", "", ""},
        {"KUNDEN", "KDNR; NAME desc", ""},
        {"KUNDEN", "", "ORT = 'x' or ORT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tableName) + "|" + c.keyFields + "|" + c.satzart);
        auto table = MakeTable(Db(), QString::fromUtf8(c.tableName));
        table->SetKeyFields(QString::fromUtf8(c.keyFields));
        // An empty satzart adds nothing; an entry with an empty name could cause a refusal of its
        // own and hide whether the table name or the key fields were checked.
        if (*c.satzart)
            table->Satzarten().Add(QString::fromUtf8(c.satzart), QStringLiteral("Wien"));
        EXPECT_THROW(table->Open(), Exception);
        EXPECT_FALSE(table->Active());
    }
}

TEST(TablePrepare, WithoutKeysEveryPlainFieldIdentifiesTheRow)
{
    auto table = MakeTable(IndexDb().Db(), QStringLiteral("T_NOKEY"));
    table->Open();
    // Without a key there is nothing to sort by, so no order by is appended.
    EXPECT_EQ(table->SelectText(), QStringLiteral("Select * from T_NOKEY"));
    // The blob M is left out of the condition, but the update still writes it. A, B and C are
    // compared through the prefixed parameters, so the row is found by its old values even when
    // the edit changes them.
    EXPECT_EQ(table->KeyCondition(), QStringLiteral("A= :P$W$A and B= :P$W$B and C= :P$W$C"));
    EXPECT_EQ(table->UpdateText(), QStringLiteral("Update T_NOKEY set A = :A,B = :B,C = :C,M = :M where ") + table->KeyCondition());
}

TEST(TablePrepare, TheRowIdentityKeysTheRowAndStaysOutOfTheColumnLists)
{
    // The statement names the row identity RDB$DB_KEY with the alias DB_KEY; the field carries the
    // alias, while the condition has to use the server's own name for the column.
    auto table = MakeTable(Db(), {}, QStringLiteral("select RDB$DB_KEY DB_KEY, KDNR, NAME from KUNDEN where KDNR < 10"));
    // Key fields are given as well, to show that the row identity wins over them in the key
    // condition.
    table->SetKeyFields(QStringLiteral("KDNR"));
    table->Open();
    // No P$W$ prefix is needed here: DB_KEY is not in the set list, so its parameter cannot clash
    // with a new value.
    EXPECT_EQ(table->KeyCondition(), QStringLiteral("RDB$DB_KEY = :DB_KEY"));
    EXPECT_EQ(table->InsertText(), QStringLiteral("Insert into KUNDEN(KDNR,NAME) Values (:KDNR, :NAME)"));
    EXPECT_EQ(table->UpdateText(), QStringLiteral("Update KUNDEN set KDNR = :KDNR,NAME = :NAME where RDB$DB_KEY = :DB_KEY"));
    EXPECT_FALSE(table->FieldByName(QStringLiteral("DB_KEY"))->Visible());
    // In Firebird the row identity of a table is eight bytes of binary data; the text must keep
    // all of them, or the condition would no longer find the row.
    EXPECT_EQ(table->FieldByName(QStringLiteral("DB_KEY"))->AsString().size(), 8);
}

TEST(TablePrepare, SatzartenJoinTheKeyCondition)
{
    // NOTIZ is a column of the table but not a field of the statement.
    auto table = MakeTable(Db(), {}, QStringLiteral("select KDNR, LFDNR, ART from KONTAKTE"));
    // LFDNR alone does not identify a contact, as the unique index is KDNR;LFDNR; the Satzart KDNR
    // supplies the other half.
    table->SetKeyFields(QStringLiteral("LFDNR"));
    table->Satzarten().Add(QStringLiteral("KDNR"), 3);
    table->Satzarten().Add(QStringLiteral("NOTIZ"), QStringLiteral("Gespräch Nr. 1 mit Kunde 3"));
    table->Open();
    // KDNR is a field of the statement and joins the condition under its plain parameter name;
    // NOTIZ is not one and stays out.
    EXPECT_EQ(table->KeyCondition(), QStringLiteral("LFDNR= :P$W$LFDNR and KDNR= :KDNR"));
    // The statement has no where clause of its own, yet the walk must meet a single row: the
    // Satzarten limit what is read as well as what is written.
    EXPECT_EQ(WalkForward(*table, QStringLiteral("LFDNR")).values, QStringList{QStringLiteral("1")});
}

TEST(TablePrepare, ColumnTypesGiveFieldTypes)
{
    struct Case {
        const char* field;
        ds::FieldType type;
        int size;
    };
    // The size of a String field is its length in characters, that of a BCD field its decimal
    // places: numeric(9,4) gives 4 and numeric(3,1) gives 1. Types that need no size have 0.
    const Case cases[] = {
        {"KDNR", ds::FieldType::Integer, 0},       {"NAME", ds::FieldType::String, 40},
        {"PLZ", ds::FieldType::String, 5},         {"GEBURTSTAG", ds::FieldType::DateTime, 0},
        {"UMSATZ", ds::FieldType::Float, 0},       {"RABATT", ds::FieldType::BCD, 2},
        {"BONITAET", ds::FieldType::SmallInt, 0},  {"BEMERKUNG", ds::FieldType::Memo, 8},
        {"ZAHL", ds::FieldType::Float, 0},         {"BETRAG", ds::FieldType::BCD, 4},
        {"BILD", ds::FieldType::Blob, 8},          {"STUECK", ds::FieldType::BCD, 1},
    };
    // The casts add columns whose types are fixed in the statement itself, whatever KUNDEN
    // declares.
    auto table = MakeTable(Db(), {}, QStringLiteral(
        "select k.*, cast(1.5 as float) ZAHL, cast(2 as numeric(9,4)) BETRAG, "
        "cast('x' as blob sub_type 0) BILD, cast(3 as numeric(3,1)) STUECK from KUNDEN k"));
    table->Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        const ds::Field* field = table->FindField(QString::fromUtf8(c.field));
        // An ASSERT, as the lines below use the pointer: a missing field has to end the test here.
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->DataType(), c.type);
        EXPECT_EQ(field->Size(), c.size);
        // Holds for the key KDNR too: the field definitions do not demand a value.
        EXPECT_FALSE(field->Required());
    }
}

TEST(TablePrepare, GetFieldNamesPreparesAClosedTable)
{
    auto table = MakeTable(Db(), QStringLiteral("KONTAKTE"));
    // The entry already in the list shows that the names are appended and the list is not cleared.
    QStringList names{QStringLiteral("before")};
    table->GetFieldNames(names);
    EXPECT_EQ(names, (QStringList{"before", "KDNR", "LFDNR", "DATUM", "ART", "NOTIZ", "AENDBED", "AENDDATUM"}));
    EXPECT_FALSE(table->Active());

    // Given a table name but no database, the table leaves the list as it was and raises no
    // exception.
    TsTable unattached;
    unattached.SetTablename(QStringLiteral("KONTAKTE"));
    QStringList untouched;
    unattached.GetFieldNames(untouched);
    EXPECT_TRUE(untouched.isEmpty());
}

TEST(TablePrepare, SettingTheSameSqlKeepsTheTableOpenAnotherClosesIt)
{
    auto table = MakeTable(Db(), {}, QStringLiteral("select * from KUNDEN where KDNR <= :BIS"));
    EXPECT_EQ(table->SqlParams().Count(), 1);
    // Parameters are found whatever the case of the name: "bis" reaches :BIS.
    table->ParamByName(QStringLiteral("bis")).Value = 5;
    table->Open();
    // An equal text is no change: the table stays open and the value 5 set before is still there.
    table->SetSQLText(QStringLiteral("select * from KUNDEN where KDNR <= :BIS"));
    EXPECT_TRUE(table->Active());
    EXPECT_EQ(table->ParamByName(QStringLiteral("BIS")).Value.toInt(), 5);
    // A different text closes the table and builds the parameter list anew; ORT is added, and BIS
    // takes over its value by name.
    table->SetSQLText(QStringLiteral("select * from KUNDEN where KDNR <= :BIS and ORT = :ORT"));
    EXPECT_FALSE(table->Active());
    EXPECT_EQ(table->SqlParams().Count(), 2);
    EXPECT_EQ(table->ParamByName(QStringLiteral("BIS")).Value.toInt(), 5); // a kept name keeps its value
    try {
        // An unknown name raises an error instead of giving back an empty parameter, so a misspelt
        // name shows at once.
        table->ParamByName(QStringLiteral("NONE"));
        FAIL() << "no error for an unknown parameter";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Parameter 'NONE' nicht gefunden"));
        EXPECT_EQ(e.id(), QStringLiteral("sTable_2791"));
    }
}

TEST(TablePrepare, ParametersOfTheStatementReachEveryFetch)
{
    auto table = MakeTable(Db(), {}, QStringLiteral("select * from KUNDEN where KDNR between :VON and :BIS"));
    table->ParamByName(QStringLiteral("VON")).Value = 11;
    table->ParamByName(QStringLiteral("BIS")).Value = 20;
    // Ten rows, 11 to 20, against a chunk setting of 4. A later fetch without the values of VON
    // and BIS would change the number of rows walked.
    table->SetBufferchunks(4);
    table->Open();
    const Walk forward = WalkForward(*table, QStringLiteral("KDNR"));
    EXPECT_EQ(forward.values.size(), 10);
    EXPECT_EQ(forward.values.first(), QStringLiteral("11"));
    // The jump to the end has to obey BIS as well: KUNDEN goes on past 20, so without the bound
    // the last row would be another one.
    table->Last();
    EXPECT_EQ(table->FieldByName(QStringLiteral("KDNR"))->AsInteger(), 20);
}

TEST(TablePrepare, LoadingDefersTheParameterList)
{
    TsTable table;
    // Between BeginLoading and Loaded the text is only kept; Loaded then builds the list from it,
    // so the count goes from 0 to 1.
    table.BeginLoading();
    table.SetSQLText(QStringLiteral("select * from KUNDEN where KDNR = :NR"));
    EXPECT_EQ(table.SqlParams().Count(), 0);
    table.Loaded();
    EXPECT_EQ(table.SqlParams().Count(), 1);
}

TEST(TablePrepare, PublishedPropertiesStartWithTheirDefaults)
{
    TsTable table;
    struct Case {
        const char* name;
        QVariant value;
    };
    // Read by name through Qt's meta-object system, so a renamed or removed property fails here
    // even though the C++ code still compiles.
    const Case cases[] = {
        {"Bufferchunks", 20},        {"UniDirectional", false}, {"WriteOption", true},   {"InsertOption", true},
        {"OnlyModified", true},      {"Locking", true},         {"ShowMessages", true},  {"Filtered", false},
        {"Version", "1.10"},         {"Tablename", ""},         {"KeyFields", ""},       {"MatchFilter", ""},
        {"VIPFilter", ""},           {"Defaultfields", ""},     {"ReadOnly", false},
        {"openOption", int(TsCustomTable::poFirst)},
        {"Options", int(TsCustomTable::soRefreshAfterPost | TsCustomTable::soRefreshAfterDelete
                        | TsCustomTable::soReadafterWrite)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QVariant value = table.property(c.name);
        ASSERT_TRUE(value.isValid());
        // Enum and flag values are compared as numbers, the rest as text; as text the version
        // "1.10" keeps its last zero.
        if (c.value.metaType().id() == QMetaType::Int)
            EXPECT_EQ(value.toInt(), c.value.toInt());
        else
            EXPECT_EQ(value.toString(), c.value.toString());
    }
    // The write is accepted, since the property has a setter, but has no effect: the version still
    // reads 1.10. Code that sets all properties by name therefore gets no failure.
    EXPECT_TRUE(table.setProperty("Version", QStringLiteral("2.0")));
    EXPECT_EQ(table.property("Version").toString(), QStringLiteral("1.10"));
    const QMetaObject* meta = table.metaObject();
    // Not stored, so a writer that honours this flag leaves the version out.
    EXPECT_FALSE(meta->property(meta->indexOfProperty("Version")).isStored());
    EXPECT_TRUE(table.setProperty("openOption", int(TsCustomTable::poLast)));
    EXPECT_EQ(table.openOption(), TsCustomTable::poLast);
    // Each entry of the list is name=value: "ART=Besuch" becomes the parameter ART with the value
    // Besuch.
    EXPECT_TRUE(table.setProperty("Satzarten", QStringList{QStringLiteral("ART=Besuch")}));
    EXPECT_EQ(table.Satzarten().ParamByName(QStringLiteral("ART")).AsString(), QStringLiteral("Besuch"));
}

TEST(TablePrepare, AttachingFailsWithTheTextsOfTheTable)
{
    // This is state of the whole program, and tables without a database of their own fall back on
    // it. It is cleared so that the first case finds none, and put back at the end for the tests
    // that follow.
    fb::Database* saved = BasisDefs->CurrentDatabase;
    BasisDefs->CurrentDatabase = nullptr;
    struct Case {
        const char* what;
        std::function<void(TsTable&)> setUp;
        QString expected;
        QString id;
    };
    // The first case has a table name but no database, the second a database but nothing to read,
    // so each reaches a different check of the open.
    const Case cases[] = {
        {"no database anywhere", [](TsTable& t) { t.SetTablename(QStringLiteral("KUNDEN")); },
         QStringLiteral("Database nicht angeschlossen"), QStringLiteral("sTable_1262")},
        {"neither SQL nor table", [](TsTable& t) { t.SetDatabase(&Db()); }, QStringLiteral("Kein SQL-Statement vorhanden"),
         QStringLiteral("sTable_1295")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TsTable table;
        c.setUp(table);
        try {
            table.Open();
            // Not FAIL, which would return from the test and leave CurrentDatabase cleared for the
            // tests after it.
            ADD_FAILURE() << "opened";
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), c.expected);
            EXPECT_EQ(e.id(), c.id);
        }
        EXPECT_FALSE(table.Active());
    }
    BasisDefs->CurrentDatabase = &Db();
    TsTable fromRegistry;
    fromRegistry.SetTablename(QStringLiteral("KUNDEN"));
    // The open itself takes the database from CurrentDatabase; nothing was set on the table.
    fromRegistry.Open();
    EXPECT_EQ(fromRegistry.Database(), &Db());
    BasisDefs->CurrentDatabase = saved;
}

TEST(TablePrepare, DatabaseErrorsCarryTheServersText)
{
    auto invalid = MakeTable(Db(), {}, QStringLiteral("select NO_SUCH_COLUMN from KUNDEN"));
    try {
        invalid->Open();
        FAIL() << "opened";
    } catch (const EDatabaseError& e) {
        // The name of the column comes from the server's own message, so the exception must pass
        // that text on and not replace it.
        EXPECT_TRUE(e.serverMessage().contains(QStringLiteral("NO_SUCH_COLUMN"))) << e.what();
        EXPECT_NE(e.sqlCode(), 0);
    }
    EXPECT_FALSE(invalid->Active());

    // A connection that went away, and one to a file that does not exist.
    auto lost = IndexDb().NewConnection();
    auto table = MakeTable(*lost, QStringLiteral("KUNDEN"));
    // Cut only after the table was attached, so the open meets a connection that has gone. It is a
    // connection of its own; the one behind IndexDb().Db() stays usable.
    lost->Disconnect();
    EXPECT_THROW(table->Open(), EDatabaseError);
    QTemporaryDir dir;
    fb::Database missing;
    // A new temporary directory is empty, so the path names no file on any machine.
    missing.SetDatabaseName(dir.filePath(QStringLiteral("missing.fdb")));
    missing.SetUserName(QStringLiteral("SYSDBA"));
    auto orphan = MakeTable(missing, QStringLiteral("KUNDEN"));
    EXPECT_THROW(orphan->Open(), EDatabaseError);
}

// Counts the busy marks of the table; the table has no widgets of its own to show them.
class CountingBusy : public BusyIndicator {
public:
    // begun only rises and tells that statements ran; depth is back at 0 only when each begin has
    // had its end.
    int begun = 0;
    int depth = 0;
    int deepest = 0;
    void begin() override
    {
        ++begun;
        deepest = std::max(deepest, ++depth);
    }
    void end() override { --depth; }
};

TEST(TablePrepare, StatementsRunMarkedBusyAndTheMarkEndsOnFailureToo)
{
    CountingBusy busy;
    // The program now holds a pointer to a local object, so it must be taken back before this test
    // returns.
    SetBusyIndicator(&busy);
    auto table = MakeTable(Db(), QStringLiteral("KUNDEN"));
    table->Open();
    EXPECT_GT(busy.begun, 0);
    EXPECT_EQ(busy.depth, 0);
    const int afterOpen = busy.begun;
    table->Last();
    // Going to the last row needs at least one more statement, which has to be marked as well.
    EXPECT_GT(busy.begun, afterOpen);
    EXPECT_EQ(busy.depth, 0);

    auto invalid = MakeTable(Db(), {}, QStringLiteral("select NO_SUCH_COLUMN from KUNDEN"));
    EXPECT_THROW(invalid->Open(), EDatabaseError);
    // The failed open left by an exception, and still the mark it began was ended.
    EXPECT_EQ(busy.depth, 0);
    // The checks above are EXPECTs and do not leave the test early, so a failed one still gets
    // here and no pointer to the destroyed counter remains.
    SetBusyIndicator(nullptr);
}

} // namespace
