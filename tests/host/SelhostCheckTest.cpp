// "selhost check": exit 0 and no line for a healthy file, exit 1 and one line per
// problem otherwise, exit 2 when the database cannot be reached.

#include "selection/SelectionModel.h"
#include "tests/dbsupport/TestDatabase.h"
#include "tests/selection/SelectionTestUtil.h"
#include "tests/support/ChildProcess.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace seltest;

ProcessRun selhostCheck(const QString& selection, const QString& params)
{
    return RunProcess(ZADU_SELHOST_FILE, {"check", "--selection", selection, "--params", params});
}

// Each call overwrites the same params.txt, so a run must be finished before parameters for
// another database are written. EXPECT is used because ASSERT cannot stand in a function that
// returns a value.
QString writeParams(QTemporaryDir& dir, const QString& databaseName)
{
    const QString path = dir.filePath(u("params.txt"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(("DatabaseName=" + databaseName + "\r\nDBUserName=SYSDBA\r\n").toLocal8Bit());
    return path;
}

// Builds one selection, "Jung", with the condition Nr < 100 and a second one on Geburtstag
// attached to the id of the first. dateValue goes in unchecked, which lets the caller store a
// value that is no date. It also names the file: "1.1.1980" gives 1.1.1980.sel.
QString writeSelection(QTemporaryDir& dir, const QString& dateValue)
{
    TSelectionModel tree;
    tree.FieldList.SetLines({u("Nr=KUNDEN.KDNR Integer"), u("Geburtstag=KUNDEN.GEBURTSTAG Date")});
    tree.NewTree();
    const int nr = addCondition(tree, tree.ConditionGroupId, u("Nr <"), u("100"));
    addCondition(tree, nr, u("UND Geburtstag >"), dateValue);
    TSelectionModel writer;
    writer.FieldList.SetLines(tree.FieldList.Lines());
    appendSelection(writer, u("Jung"), definitionOf(tree));
    const QString path = dir.filePath(dateValue + u(".sel"));
    writer.SaveSelectionsXml(path, u("Selektion"), writer.SelectionList());
    return path;
}

TEST(SelhostCheck, ExitCodeAndOneLinePerProblem)
{
    QTemporaryDir dir;
    // selhost opens the file with an engine of its own: this process lets go of it.
    TestDatabase database;
    database.Db().Disconnect();
    const QString params = writeParams(dir, database.Path());

    const ProcessRun healthy = selhostCheck(writeSelection(dir, u("1.1.1980")), params);
    EXPECT_EQ(healthy.exitCode, 0) << healthy.err.toStdString();
    EXPECT_TRUE(healthy.out.isEmpty()) << healthy.out.toStdString();

    const ProcessRun broken = selhostCheck(writeSelection(dir, u("kein Datum")), params);
    EXPECT_EQ(broken.exitCode, 1) << broken.err.toStdString();
    // Without trimmed, a closing newline would add an empty element and make one problem count as
    // two. Empty output also splits into one element, so the text checks below are needed besides
    // the size.
    const QList<QByteArray> lines = broken.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 1) << broken.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith("Selektion \"Jung\", Knoten ")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains("kein Datum")) << lines[0].toStdString();

    // The selection is the healthy one again and only the database file is absent, so exit code 2
    // can be put down to the connection.
    const ProcessRun unreachable =
        selhostCheck(writeSelection(dir, u("1.1.1980")), writeParams(dir, dir.filePath(u("fehlt.fdb"))));
    EXPECT_EQ(unreachable.exitCode, 2);
    // Standard output carries problem lines only; the failed connection is reported on standard
    // error.
    EXPECT_TRUE(unreachable.out.isEmpty());
    EXPECT_FALSE(unreachable.err.isEmpty());
}

} // namespace
