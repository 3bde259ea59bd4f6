// "selhost parse": an SQL condition read into a tree with a selection file's field
// list, printed without a window.

#include "selection/SelectionModel.h"
#include "tests/selection/SelectionTestUtil.h"
#include "tests/support/ChildProcess.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace seltest;

// Runs the selhost program's "parse" command as a child process and compares its exit code, output
// and error text with fixed expectations. Each test writes a fresh selection file through the
// selection model, then hands its path to SelhostParse, either directly or inside a parameter
// file. The child's bytes are decoded with the local 8-bit encoding, so texts with umlauts match
// only if the child writes in that encoding too.
struct ParseRun {
    int exitCode = -1;
    QString out, err;
};

ParseRun SelhostParse(const QStringList& args)
{
    const ProcessRun run = RunProcess(ZADU_SELHOST_FILE, QStringList{u("parse")} + args, WithoutDisplay());
    return {run.exitCode, QString::fromLocal8Bit(run.out), QString::fromLocal8Bit(run.err)};
}

// A selection file with a field list and one stored selection.
QString WriteFieldList(QTemporaryDir& dir)
{
    TSelectionModel writer;
    // Each entry pairs the name shown in the tree with the column the SQL uses, which is how T.K
    // comes back as "Schlüssel".
    writer.FieldList.SetLines({u("Wert=T.V Char"), u("Schlüssel=T.K Integer"), u("Zwei Worte=T.W Char")});
    writer.NewTree();
    const QString definition = definitionOf(writer);
    appendSelection(writer, u("Alle"), definition);
    const QString file = dir.filePath(u("felder.sel"));
    writer.SaveSelectionsXml(file, u("Selektion"), writer.SelectionList());
    return file;
}

// In the raw string "\y" is a backslash and a y. Counting from 1, the comma in "2,5" is character
// 34, the position the refusal must name.
const char* const kCondition = R"(T.V = "a;b" and (T.K = 1 or K = 2,5) or T.W = ("x" || ASCII_CHAR(10) || "\y"))";

TEST(SelhostParse, PrintsTheTreeAndItsConditionFromTheSelectionsFieldList)
{
    QTemporaryDir dir;
    const QString file = WriteFieldList(dir);
    // The leading number is the nesting depth, so the bracketed comparisons stand at 1. The bare K
    // is found as T.K and written out in full. In the value the line break prints as \n and the
    // backslash is doubled.
    const QString expected = u("0|Wert =|a;b\n"
                               "1|UND Schlüssel =|1\n"
                               "1|ODER Schlüssel =|2\n"
                               "0|ODER \"Zwei Worte\" =|x\\n\\\\y\n"
                               "SQLWhere=(T.V = \"a;b\" and (T.K = 1 or T.K = 2)  or T.W = (\"x\" || ASCII_CHAR(10) || \"\\y\")) \n");
    // "K = 2,5" is no comparison: the comma ends it.
    const ParseRun refused = SelhostParse({u("--selection"), file, u("--sql"), u(kCondition)});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_TRUE(refused.out.isEmpty());
    EXPECT_TRUE(refused.err.contains(u("ab Zeichen 34 nicht lesbar: \",\" (schließende Klammer fehlt)"))) << refused.err.toStdString();

    QString condition = u(kCondition);
    condition.replace(u("2,5"), u("2"));
    const ParseRun byFile = SelhostParse({u("--selection"), file, u("--sql"), condition});
    EXPECT_EQ(byFile.exitCode, 0) << byFile.err.toStdString();
    EXPECT_EQ(byFile.out, expected);

    // Without --selection the parameters' Selektion names the file.
    const QString params = dir.filePath(u("params.txt"));
    QFile paramFile(params);
    ASSERT_TRUE(paramFile.open(QIODevice::WriteOnly));
    paramFile.write(("Selektion=" + file + "\r\n").toLocal8Bit());
    // Closing flushes the buffered text to disk before the child process opens the file.
    paramFile.close();
    const ParseRun byParams = SelhostParse({u("--sql"), condition, u("--params"), params});
    EXPECT_EQ(byParams.exitCode, 0) << byParams.err.toStdString();
    EXPECT_EQ(byParams.out, expected);
}

TEST(SelhostParse, RefusesFieldsOutsideTheListAndMissingArguments)
{
    QTemporaryDir dir;
    const QString file = WriteFieldList(dir);
    const ParseRun outside = SelhostParse({u("--selection"), file, u("--sql"), u("T.V = \"a\" or T.X = 1")});
    EXPECT_EQ(outside.exitCode, 2);
    EXPECT_TRUE(outside.err.contains(u("ab Zeichen 14 nicht lesbar: \"T.X\" (das Feld steht nicht in der Feldliste)")))
        << outside.err.toStdString();
    EXPECT_TRUE(outside.out.isEmpty());

    // A blank condition is valid: no tree lines, just an empty SQLWhere.
    const ParseRun empty = SelhostParse({u("--selection"), file, u("--sql"), u("  ")});
    EXPECT_EQ(empty.exitCode, 0);
    EXPECT_EQ(empty.out, u("SQLWhere=\n"));

    // A missing --sql and a selection file that was never written both end with code 2.
    EXPECT_EQ(SelhostParse({u("--selection"), file}).exitCode, 2);
    EXPECT_EQ(SelhostParse({u("--sql"), u("T.V = \"a\""), u("--selection"), dir.filePath(u("fehlt.sel"))}).exitCode, 2);
}

} // namespace
