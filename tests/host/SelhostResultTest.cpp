// "selhost result" on selection files that try to mislead the host: line breaks and
// NULs in names and values, trees whose parents form a cycle, operators and field
// references that are no comparison. What is returned is checked line by line, and
// the returned condition is run on a real database.

#include "selection/SelectionModel.h"
#include "tests/dbsupport/TestDatabase.h"
#include "tests/selection/SelectionTestUtil.h"
#include "tests/support/ChildProcess.h"

#include "platform/fbclient/Statement.h"
#include "platform/fbclient/Transaction.h"

#include "basis/Codec.h"
#include "basis/DateTime.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

namespace {

using namespace seltest;

// Stores selection files with awkward content, lets the selhost program return their result, and
// checks both the text and its meaning. WriteSelection builds the file, SelhostResult starts the
// program on it and LineValue picks one value out of the returned lines. KeysWhere then runs the
// returned condition on a Firebird database, so two of the tests judge it by the rows it finds.
// The other two need no database and compare output or error text only.
const QChar CR(0x0D), LF(0x0A), TAB(0x09), NUL(0x00);

// Rows whose values hold the control characters of the conditions below, and rows
// that only look like them.
const char* const kRows = R"(
create table T (K integer not null primary key, V varchar(60));
insert into T values (1, 'x' || ascii_char(13) || ascii_char(10) || 'SQLOrder=1; DELETE FROM T');
insert into T values (2, 'x');
insert into T values (3, 'SQLOrder=1; DELETE FROM T');
insert into T values (4, 'x  SQLOrder=1; DELETE FROM T');
insert into T values (5, 'a' || ascii_char(9) || 'b');
insert into T values (6, 'a b');
insert into T values (7, '"' || ascii_char(10) || '"');
insert into T values (8, 'n' || ascii_char(0) || 'u');
insert into T values (9, 'nu');
)";

ProcessRun SelhostResult(const QString& file)
{
    return RunProcess(ZADU_SELHOST_FILE, {"result", "--selection", file}, WithoutDisplay());
}

// A selection file of one stored selection whose tree `build` makes. The editor
// refuses to save what the file must hold for some cases, so `crafted` replaces
// texts of the saved definition (pairs of old and new).
QString WriteSelection(QTemporaryDir& dir, const QString& name, const std::function<void(TSelectionModel&)>& build,
                       const QList<QPair<QString, QString>>& crafted = {},
                       const QStringList& fields = {u("Wert=T.V Char"), u("Schlüssel=T.K Integer")})
{
    // This model serves only to produce the definition text; a second one stores it, so the text
    // can be altered in between without passing through the tree again.
    TSelectionModel tree;
    tree.FieldList.SetLines(fields);
    tree.NewTree();
    build(tree);
    QString definition = definitionOf(tree);
    for (const auto& [before, after] : crafted) {
        // The pairs are plain text replacements, applied in order. Should the saved format change,
        // a pair would no longer match and the case would run on an unaltered file; this check
        // makes that visible.
        EXPECT_TRUE(definition.contains(before)) << before.toStdString() << " in " << definition.toStdString();
        // Every occurrence is replaced: a pair for "Wert =" changes all three conditions of the
        // refusal test, while a pair with an ID touches one node.
        definition.replace(before, after);
    }
    TSelectionModel writer;
    writer.FieldList.SetLines(tree.FieldList.Lines());
    appendSelection(writer, name, definition);
    // The name is built from numbers alone, so a selection name with line breaks never reaches the
    // path. Calls with the same directory get the same file name, and a later call overwrites the
    // earlier file; run the host before writing the next one.
    const QString file = dir.filePath(QStringLiteral("%1.sel").arg(dir.path().size() + writer.SelectionList().RecordCount()));
    writer.SaveSelectionsXml(file, u("Selektion"), writer.SelectionList());
    return file;
}

QList<int> KeysWhere(fb::Database& db, const QString& condition, const char* table = "T")
{
    fb::Transaction tr(&db, {u("read_committed"), u("rec_version"), u("nowait")});
    tr.StartTransaction();
    fb::Statement st(&db, &tr);
    // The condition goes in as raw SQL because its text is what is being tested. Sorting by K lets
    // callers compare the keys with a plain ascending list.
    st.SetSQL(u("select K from ") + QLatin1String(table) + u(" where ") + condition + u(" order by K"));
    st.ExecQuery();
    QList<int> keys;
    while (st.Next())
        keys << int(st.AsInteger(0));
    tr.Commit();
    return keys;
}

QString LineValue(const QByteArray& out, const char* name)
{
    for (const QByteArray& line : out.split('\n')) {
        // The equals sign belongs to the prefix, so a longer name that merely starts alike does
        // not match. Further equals signs stay in the value: "SQLWhere=T.V = 1" with its CR gives
        // "T.V = 1".
        const QByteArray prefix = QByteArray(name) + '=';
        if (line.startsWith(prefix))
            return AnsiToString(line.mid(prefix.size()).chopped(line.endsWith('\r') ? 1 : 0));
    }
    // A line that is not there gives a null string, not an error.
    return QString();
}

TEST(SelhostResult, ControlCharactersAddNoLinesAndTheConditionMatchesExactlyItsRows)
{
    TestDatabase database(QString::fromUtf8(kRows));
    QTemporaryDir dir;
    struct Case {
        QString value;
        QList<int> keys;
    };
    // Each value has a near twin among the rows. If CR and LF were turned into blanks in the
    // condition, the first case would find row 4 instead of row 1; a tab turned into a blank would
    // find 6 instead of 5, and a dropped NUL would find 9 instead of 8.
    const Case cases[] = {
        {u("x") + CR + LF + u("SQLOrder=1; DELETE FROM T"), {1}},
        {u("a") + TAB + u("b"), {5}},
        {u("\"") + LF + u("\""), {7}},
        {u("n") + NUL + u("u"), {8}},
    };
    for (const Case& c : cases) {
        const QString file = WriteSelection(dir, u("Wert"), [&](TSelectionModel& tree) {
            addCondition(tree, tree.ConditionGroupId, u("Wert ="), c.value);
        });
        const ProcessRun run = SelhostResult(file);
        ASSERT_EQ(run.exitCode, 0) << run.err.constData();
        const QList<QByteArray> lines = run.out.split('\n');
        ASSERT_EQ(lines.size(), 5) << run.out.constData(); // four lines, each ending in CR LF
        EXPECT_EQ(lines[0], "ModalResult=True\r");
        EXPECT_EQ(lines[1], "Selektion_Bezeichnung=Wert\r");
        // The opening bracket shows that the value is returned as an expression put together from
        // pieces, not as one plain literal.
        EXPECT_TRUE(lines[2].startsWith("SQLWhere=T.V = (")) << lines[2].constData();
        EXPECT_TRUE(lines[3].startsWith("TextWhere=Wert = \"")) << lines[3].constData();
        EXPECT_EQ(lines[4], "");
        // The last character, the expected CR, is cut off first, so a CR found here lies inside a
        // line. The final piece is empty and must not be shortened.
        for (const QByteArray& line : lines)
            EXPECT_FALSE(line.chopped(line.isEmpty() ? 0 : 1).contains('\r')) << line.constData();
        EXPECT_EQ(KeysWhere(database.Db(), LineValue(run.out, "SQLWhere")), c.keys) << run.out.constData();
    }
}

// Ranges, lists, relative dates, anniversaries and NICHT come back like any other
// condition: the same text on every run of the day, relative to the server's today,
// selecting exactly the rows they mean.
TEST(SelhostResult, TheNewConditionWordsAreReturnedAlikeOnEveryRunAndSelectTheirRows)
{
    TestDatabase database(u("create table W (K integer not null primary key, V varchar(20), N integer, D date);"));
    // The rows are placed around this day, while the returned condition asks the server for its
    // own today; the expected keys hold when both are the same day.
    const QDate today = QDate::currentDate();
    struct Row {
        int k;
        const char* v;
        int n;
        QDateTime d;
    };
    const Row rows[] = {
        {1, "a", 12, QDateTime(today.addDays(-1), QTime(23, 0))},   // N in range: NICHT fails; D from yesterday
        {2, "b; c", 15, QDateTime(today.addDays(2).addYears(-40), QTime(8, 0))}, // anniversary in 2 days
        {3, "a", 25, QDateTime(today.addDays(-3), QTime(0, 0))},    // N outside: NICHT holds
        {4, "a", 15, QDateTime(today.addDays(-10), QTime(0, 0))},   // none
        {5, "z", 30, QDateTime(today, QTime(12, 0))},               // D today
    };
    {
        // The block commits the rows and ends the statement and transaction before KeysWhere opens
        // its own transaction on the same database.
        fb::Transaction tr(&database.Db(), {u("write"), u("concurrency")});
        tr.StartTransaction();
        fb::Statement st(&database.Db(), &tr);
        st.SetSQL(u("insert into W values (:K, :V, :N, :D)"));
        for (const Row& row : rows) {
            st.SetParamInteger(u("K"), row.k);
            st.SetParamString(u("V"), u(row.v));
            st.SetParamInteger(u("N"), row.n);
            st.SetParamDateTime(u("D"), FromQDateTime(row.d));
            st.ExecQuery();
        }
        tr.Commit();
    }
    QTemporaryDir dir;
    const QString file = WriteSelection(
        dir, u("Worte"),
        [](TSelectionModel& tree) {
            // The returned ID becomes the parent of the next condition, which puts both under
            // NICHT: a row passes this part unless its number lies within 10 to 19 and its text is
            // in the list.
            const int a = addCondition(tree, tree.ConditionGroupId, u("NICHT Zahl zwischen"), u("10;19"));
            // The semicolon separates entries except inside quotes, so this list has two: a, and
            // "b; c" with its semicolon.
            addCondition(tree, a, u("UND Text eine_von"), u("a;\"b; c\""));
            addCondition(tree, tree.ConditionGroupId, u("ODER Tag >="), u("heute-1"));
            addCondition(tree, tree.ConditionGroupId, u("ODER Tag jahrestag_in"), u("3"));
        },
        {}, {u("Text=W.V Char"), u("Zahl=W.N Integer"), u("Tag=W.D Date")});

    const ProcessRun first = SelhostResult(file);
    ASSERT_EQ(first.exitCode, 0) << first.err.constData();
    const ProcessRun second = SelhostResult(file);
    EXPECT_EQ(second.out, first.out);
    const QString where = LineValue(first.out, "SQLWhere");
    // The date must stay an expression the server works out. With today's date written into the
    // text, the condition would mean something else tomorrow.
    EXPECT_TRUE(where.contains(u("CAST(\"TODAY\" AS TIMESTAMP)"))) << where.toStdString();
    EXPECT_FALSE(where.contains(today.toString(u("dd.MM.yyyy")))) << where.toStdString();
    EXPECT_EQ(LineValue(first.out, "TextWhere"),
              u("(nicht (Zahl zwischen \"10\" und \"19\" UND Text ist eine von \"a\", \"b; c\") ODER "
                "Tag >= heute – 1 Tag ODER Tag hat Jahrestag in den nächsten 3 Tagen) "));
    // Rows 3 and 5 pass because 25 and 30 lie outside the range. Rows 1 and 2 fail NICHT but pass
    // by yesterday's date and by the anniversary. Row 4 has 15 and "a", is ten days old and has no
    // near anniversary, so it alone is left out.
    EXPECT_EQ(KeysWhere(database.Db(), where, "W"), (QList<int>{1, 2, 3, 5}));
}

TEST(SelhostResult, NamesSettingsAndDescriptionsGetBlanksForControlCharacters)
{
    QTemporaryDir dir;
    // Written out unchanged, the line break would start a second line that reads as an SQLWhere of
    // its own.
    const QString file = WriteSelection(dir, u("Zwei") + LF + u("SQLWhere=1=1"), [&](TSelectionModel& tree) {
        addSetting(tree, u("Drucker"), u("Drucker") + CR + LF + u("SQLOrder"), u("A4") + CR + LF + u("TextOrder=x"));
        addSetting(tree, u("Kopien"), u("Kopien"), u("2") + NUL + u("3") + TAB);
        addCondition(tree, tree.ConditionGroupId, u("Wert ="), u("x") + LF + u("y"));
    });
    const ProcessRun run = SelhostResult(file);
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    // Each control character becomes exactly one blank, so CR LF leaves two and the tab after 3
    // leaves one at the end. SQLWhere is the exception: there the line break must survive as
    // ASCII_CHAR(10), or the condition would look for another value. Comparing the whole output
    // also catches extra lines.
    EXPECT_EQ(run.out, QByteArray("ModalResult=True\r\n"
                                  "Selektion_Bezeichnung=Zwei SQLWhere=1=1\r\n"
                                  "Drucker  SQLOrder=A4  TextOrder=x\r\n"
                                  "Kopien=2 3 \r\n"
                                  "SQLWhere=T.V = (\"x\" || ASCII_CHAR(10) || \"y\")\r\n"
                                  "TextWhere=Wert = \"x y\"\r\n"));
}

TEST(SelhostResult, ParentCyclesAndNonComparisonsAreRefusedWithOneLine)
{
    QTemporaryDir dir;
    // Conditions 4 and 5 below the condition group (2); 6 below 5.
    auto threeConditions = [](TSelectionModel& tree) {
        addCondition(tree, tree.ConditionGroupId, u("Wert ="), u("x"));
        // The third condition hangs below this one, so the saved file already has the link from 6
        // to 5; turning 5 towards 6 is enough to close a circle.
        const int second = addCondition(tree, tree.ConditionGroupId, u("Wert ="), u("y"));
        addCondition(tree, second, u("Wert ="), u("z"));
    };
    struct Case {
        const char* what;
        QList<QPair<QString, QString>> crafted;
        QByteArray message;
    };
    // The messages list a cycle's nodes along their parents: where 4 names 6, 6 names 5 and 5
    // names 4, the text is "ID 4, 6, 5". The ID 4294967301 is 2^32 + 5 and would turn into 5 if
    // cut to 32 bits; it must be reported as 0 instead, with the node's text to tell it apart. The
    // parent "x" leads to that same node and closes the cycle.
    const Case cases[] = {
        {"a node that is its own parent", {{u("ID=\"5\" Parent=\"2\""), u("ID=\"5\" Parent=\"5\"")}}, "ID 5 sind"},
        {"nodes that are each other's parents", {{u("ID=\"5\" Parent=\"2\""), u("ID=\"5\" Parent=\"6\"")}},
         "ID 5, 6 sind"},
        {"an operator that is no comparison", {{u("\"Wert =\""), u("\"Wert or\"")}}, "Vergleichsoperator"},
        {"between", {{u("\"Wert =\""), u("\"Wert between\"")}}, "Vergleichsoperator"},
        {"a reserved word as field", {{u("\"Wert =\""), u("\"CURRENT_USER =\"")}}, "Feldname"},
        {"a cycle with a node hanging from it", {{u("ID=\"4\" Parent=\"2\""), u("ID=\"4\" Parent=\"6\"")},
                                                  {u("ID=\"5\" Parent=\"2\""), u("ID=\"5\" Parent=\"4\"")}},
         "ID 4, 6, 5 sind"},
        {"an ID that is no number in a cycle",
         {{u("ID=\"5\" Parent=\"2\""), u("ID=\"4294967301\" Parent=\"6\"")}, {u("ID=\"6\" Parent=\"5\""), u("ID=\"6\" Parent=\"x\"")}},
         "ID 0 (\"Wert =\"), 6 sind"},
        {"a parent that is no node", {{u("ID=\"5\" Parent=\"2\""), u("ID=\"5\" Parent=\"77\"")}},
         "der Knoten mit der ID 5 nennt als Parent 77, einen Knoten, den es nicht gibt"},
    };
    for (const Case& c : cases) {
        const QString file = WriteSelection(dir, u("Kaputt"), threeConditions, c.crafted);
        const ProcessRun run = SelhostResult(file);
        EXPECT_EQ(run.exitCode, 2) << c.what;
        // A refusal leaves standard output empty, so a caller never receives half a result, and
        // the single line break proves that the reason fits on one line.
        EXPECT_TRUE(run.out.isEmpty()) << c.what << run.out.constData();
        EXPECT_EQ(run.err.count('\n'), 1) << c.what << run.err.constData();
        EXPECT_TRUE(run.err.contains(c.message)) << c.what << run.err.constData();
    }
}

} // namespace
