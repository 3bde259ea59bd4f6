// The host against a server that does not answer, in a process of its own, so that
// a freeze fails the test instead of holding it: a call must return within the
// guard, whatever the server does.

#include "selection/SelectionModel.h"
#include "tests/selection/SelectionTestUtil.h"
#include "tests/support/FirebirdServer.h"
#include "tests/support/SilentServer.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Far above every bound under test, far below the client's own 180 s.
constexpr int kHangGuardMs = 60000;

QProcessEnvironment Offscreen()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    return env;
}

QString WriteParams(QTemporaryDir& dir, const QByteArray& text)
{
    const QString path = dir.filePath("params.txt");
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    return path;
}

// Reads the channel until it holds `line` or the guard ends.
bool WaitForLine(QProcess& p, QProcess::ProcessChannel channel, const QByteArray& line, QByteArray& seen)
{
    const QDeadlineTimer guard(kHangGuardMs);
    p.setReadChannel(channel);
    while (!seen.contains(line) && !guard.hasExpired()) {
        p.waitForReadyRead(100);
        seen += channel == QProcess::StandardError ? p.readAllStandardError() : p.readAllStandardOutput();
        if (p.state() == QProcess::NotRunning && !p.bytesAvailable())
            break;
    }
    return seen.contains(line);
}

TEST(UnansweringServerHost, AListenerThatNeverAnswersEndsTheCallWithFalseAfterTheConnectTimeout)
{
    SilentServer silent;
    QTemporaryDir dir;
    const QString params = WriteParams(dir, "Sprache=DEU\r\nDatabaseName=" + silent.DatabaseName().toLocal8Bit()
                                                + "\r\nDBUserName=SYSDBA\r\nVerbindungsZeit=2\r\n");
    QProcess host;
    host.setProcessEnvironment(Offscreen());
    host.start(ZADU_SELHOST_FILE, {"--lib", ZADU_LIBRARY_FILE, "--params", params});
    const bool returned = host.waitForFinished(kHangGuardMs);
    silent.Close();
    if (!returned) {
        host.kill();
        host.waitForFinished();
    }
    ASSERT_TRUE(returned) << "showform waited for a server that never answers";
    EXPECT_EQ(host.exitCode(), 1) << host.readAllStandardError().constData();
    EXPECT_EQ(host.readAllStandardOutput(), "False");
}

// Abbruch, and Abbruch while OK's check waits, against a server stopped after the
// dialog came up: the call returns and the host goes on.
TEST(UnansweringServerHost, AbbruchWhileTheServerIsStoppedReturnsAndTheHostGoesOn)
{
    FirebirdServer server;
    const QString database = server.BuildDatabase("kunden.fdb", {}, "create table KUNDEN (KDNR integer);\n", false);
    QTemporaryDir dir;
    // A selection with a condition, so that OK has something to ask the server.
    const QString selection = dir.filePath("kunden.sel");
    {
        using namespace seltest;
        TSelectionModel tree;
        tree.FieldList.SetLines({u("Nr=KUNDEN.KDNR Integer")});
        tree.NewTree();
        addCondition(tree, tree.ConditionGroupId, u("Nr >"), u("5"));
        TSelectionModel writer;
        writer.FieldList.SetLines(tree.FieldList.Lines());
        appendSelection(writer, u("Nummern"), definitionOf(tree));
        writer.SaveSelectionsXml(selection, u("Selektion"), writer.SelectionList());
    }
    for (const char* show : {"cancel-on-cue", "ok-cancel-on-cue"}) {
        SCOPED_TRACE(show);
        const QString params = WriteParams(dir, "Sprache=DEU\r\nDatabaseName=" + database.toLocal8Bit() + "\r\nDBUserName="
                                                    + server.UserName().toLocal8Bit() + "\r\nDBpassword="
                                                    + server.Password().toLocal8Bit() + "\r\nSelektion="
                                                    + selection.toLocal8Bit() + "\r\n");
        QProcess host;
        host.setProcessEnvironment(Offscreen());
        host.start(ZADU_QT_HOST_FILE, {ZADU_LIBRARY_FILE, params, show, "after"});
        QByteArray err;
        ASSERT_TRUE(WaitForLine(host, QProcess::StandardError, "shown\n", err)) << err.constData();

        server.Pause();
        host.write("go\n");
        const bool returned = WaitForLine(host, QProcess::StandardError, "returned\n", err);
        server.Resume();
        host.write("go\n");
        if (!host.waitForFinished(kHangGuardMs))
            host.kill();
        ASSERT_TRUE(returned) << "showform waited for a server that does not answer\n" << err.constData();
        EXPECT_EQ(host.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(host.exitCode(), 0) << err.constData();
        EXPECT_EQ(host.readAllStandardOutput(), "ModalResult=False\nsignals kept\nend\n");
    }
}

} // namespace
