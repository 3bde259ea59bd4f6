// The library as a host sees it: loaded with dlopen into another process,
// with or without a Qt application or a window system, through selhost.

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct ProcessRun {
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    QByteArray out, err;
};

ProcessRun Execute(const QString& program, const QStringList& args, const QProcessEnvironment& env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    p.waitForFinished(120000);
    return {p.exitCode(), p.exitStatus(), p.readAllStandardOutput(), p.readAllStandardError()};
}

QProcessEnvironment Offscreen()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    return env;
}

QProcessEnvironment NoWindowSystem()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORM");
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    return env;
}

QString WriteFile(QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

TEST(Library, ExportsShowformAndNothingElse)
{
    const ProcessRun nm = Execute("nm", {"-D", "--defined-only", ZADU_LIBRARY_FILE}, Offscreen());
    ASSERT_EQ(nm.exitCode, 0) << nm.err.constData();
    QStringList symbols;
    for (const QByteArray& line : nm.out.split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() == 3 && QByteArray("TtDdBbRrVvWwi").contains(parts[1]))
            symbols << QString::fromLatin1(parts[2]);
    }
    EXPECT_EQ(symbols, QStringList{"showform"});
}

TEST(Library, CreatesItsOwnApplicationForAHostWithoutOne)
{
    QTemporaryDir dir;
    // Without parameters the dialog shows without connecting to a database.
    const QString params = WriteFile(dir, "params.txt", "");
    const ProcessRun ok = Execute(ZADU_QTLESS_HOST_FILE, {ZADU_LIBRARY_FILE, "BT_OK", params}, Offscreen());
    EXPECT_EQ(ok.status, QProcess::NormalExit);
    EXPECT_EQ(ok.exitCode, 0) << ok.err.constData();
    EXPECT_EQ(ok.out, "ModalResult=True\r\n");

    const ProcessRun cancel = Execute(ZADU_QTLESS_HOST_FILE, {ZADU_LIBRARY_FILE, "BT_Cancel", params}, Offscreen());
    EXPECT_EQ(cancel.out, "ModalResult=False");
}

TEST(Selhost, WithoutAWindowSystemTheHostKeepsRunning)
{
    QTemporaryDir dir;
    const QString params = WriteFile(dir, "params.txt", "Sprache=DEU\r\nDBpassword=geheim\r\n");
    const ProcessRun run = Execute(ZADU_SELHOST_FILE, {"--lib", ZADU_LIBRARY_FILE, "--params", params}, NoWindowSystem());
    EXPECT_EQ(run.status, QProcess::NormalExit);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "False");
    EXPECT_TRUE(run.err.contains("no window can open")) << run.err.constData();
    EXPECT_FALSE(run.err.contains("geheim"));
}

TEST(Selhost, ClearMessagesForWhatItCannotRead)
{
    QTemporaryDir dir;
    struct Case {
        QStringList args;
        QByteArray message;
    };
    const Case cases[] = {
        {{"--lib", dir.filePath("missing.so")}, "cannot load the library"},
        {{"--lib", ZADU_LIBRARY_FILE, "--params", dir.filePath("missing.txt")}, "cannot read the parameter file"},
        {{"--bogus"}, "usage:"},
        {{"result"}, "usage:"},
    };
    for (const Case& c : cases) {
        const ProcessRun run = Execute(ZADU_SELHOST_FILE, c.args, NoWindowSystem());
        EXPECT_EQ(run.exitCode, 2) << c.args.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.constData();
    }
}

} // namespace

#include "selection/SelectionModel.h"
#include "tests/selection/SelectionTestUtil.h"

namespace {

using namespace seltest;

// A selection file with two stored selections, written by the model itself.
QString WriteSelectionFile(QTemporaryDir& dir)
{
    TSelectionModel first;
    startTree(first);
    addCondition(first, first.ConditionGroupId, u("Ort ="), u("Köln"));
    TSelectionModel second;
    startTree(second);
    addCondition(second, second.ConditionGroupId, u("Nr >"), u("10"));
    TSelectionModel writer;
    writer.FieldList.SetLines(kundenFields());
    appendSelection(writer, u("Kunden"), definitionOf(first));
    appendSelection(writer, u("Große Nummern"), definitionOf(second));
    const QString file = dir.filePath("kunden.sel");
    writer.SaveSelectionsXml(file, u("Selektion"), writer.SelectionList());
    return file;
}

TEST(Selhost, ResultWritesWhatOkWouldReturn)
{
    QTemporaryDir dir;
    const QString file = WriteSelectionFile(dir);
    const QString params = WriteFile(dir, "params.txt", "Filter=Alle\r\n");
    struct Case {
        QStringList args;
        QByteArray expected;
    };
    const Case cases[] = {
        {{"result", "--selection", file},
         "ModalResult=True\r\nSelektion_Bezeichnung=Kunden\r\nSQLWhere=KUNDEN.ORT = \"K\xF6ln\"\r\n"
         "TextWhere=Ort = \"K\xF6ln\"\r\n"},
        {{"result", "--selection", file, "--name", "große nummern", "--params", params},
         "ModalResult=True\r\nSelektion_Bezeichnung=Gro\xDF" "e Nummern\r\nSQLWhere=KUNDEN.NR > 10\r\nTextWhere=Nr > 10\r\n"},
    };
    for (const Case& c : cases) {
        const ProcessRun run = Execute(ZADU_SELHOST_FILE, c.args, NoWindowSystem());
        EXPECT_EQ(run.exitCode, 0) << run.err.constData();
        EXPECT_EQ(run.out, c.expected) << c.args.join(' ').toStdString();
    }
}

TEST(Selhost, ResultFailsWithOneLineAndExitTwo)
{
    QTemporaryDir dir;
    const QString file = WriteSelectionFile(dir);
    const QStringList cases[] = {
        {"result", "--selection", dir.filePath("fehlt.sel")},
        {"result", "--selection", file, "--name", "Unbekannt"},
        {"result", "--selection", file, "--params", dir.filePath("fehlt.txt")},
    };
    for (const QStringList& args : cases) {
        const ProcessRun run = Execute(ZADU_SELHOST_FILE, args, NoWindowSystem());
        EXPECT_EQ(run.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_EQ(run.err.count('\n'), 1) << run.err.constData();
        EXPECT_TRUE(run.err.startsWith("selhost: ")) << run.err.constData();
    }
}

} // namespace

namespace {

TEST(Selhost, AnUnreachableRemoteDisplayIsNoWindowSystemEither)
{
    QTemporaryDir dir;
    const QString params = WriteFile(dir, "params.txt", "Sprache=DEU\r\n");
    QProcessEnvironment env = NoWindowSystem();
    env.insert("DISPLAY", "127.0.0.1:59"); // port 6059: nothing listens there
    const ProcessRun run = Execute(ZADU_SELHOST_FILE, {"--lib", ZADU_LIBRARY_FILE, "--params", params}, env);
    EXPECT_EQ(run.status, QProcess::NormalExit);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "False");
    EXPECT_TRUE(run.err.contains("cannot be reached")) << run.err.constData();
}

} // namespace

#include "basis/Codec.h"
#include "host/HostEntry.h"
#include "tests/dbsupport/TestDatabase.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

namespace {

TEST(Selhost, OkInTheDialogReturnsExactlyWhatTheBatchGivesForTheSameFile)
{
    QTemporaryDir dir;
    const QString file = WriteSelectionFile(dir);
    const QByteArray hostLines[] = {
        "Filter=Alle\r\n",
        "Filter=Alle aus K\xF6ln\r\nFilterSQL=KUNDEN.ORT = 'K\xF6ln'\r\nOrderSQL=KUNDEN.NAME\r\nSortierung=Name steigend\r\n",
    };
    for (const QByteArray& lines : hostLines) {
        const QString params = WriteFile(dir, "params.txt", lines);
        const ProcessRun batch = Execute(ZADU_SELHOST_FILE, {"result", "--selection", file, "--params", params}, NoWindowSystem());
        ASSERT_EQ(batch.exitCode, 0) << batch.err.constData();
        EXPECT_EQ(batch.out.contains("\r\nvorgabe=JA\r\n"), lines.contains("FilterSQL")) << batch.out.constData();

        const QByteArray call = "DatabaseName=" + StringToAnsi(TestDatabase::Shared().Path()) + "\r\nSelektion="
            + StringToAnsi(file) + "\r\n" + lines;
        QTimer::singleShot(10, [] {
            if (QWidget* dialog = QApplication::activeModalWidget())
                dialog->findChild<QPushButton*>("BT_OK")->click();
        });
        EXPECT_EQ(QByteArray(ShowFormEntry(0, call.constData())), batch.out) << lines.constData();
    }
}

} // namespace
