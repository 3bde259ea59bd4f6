// "SQL übernehmen" driven by a host of our own: the host passes its filter, runs the
// command from the navigator's popup menu in the dialog the library shows, confirms
// the condition offered and presses OK. What the host receives is the tree's own
// condition read from its filter.

#include "basis/Codec.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString u(const char* utf8) { return QString::fromUtf8(utf8); }

TEST(SqlTakeHost, TheHostsFilterTakenIntoTheTreeIsWhatOkReturns)
{
    QTemporaryDir dir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u("QT_QPA_PLATFORM"), u("offscreen"));
    QProcess demodb;
    demodb.setProcessEnvironment(env);
    demodb.start(u(ZADU_DEMODB_FILE), {dir.filePath(u("demo.fdb")), dir.filePath(u("KUNDEN.sel"))});
    ASSERT_TRUE(demodb.waitForFinished(120000));
    ASSERT_EQ(demodb.exitCode(), 0) << demodb.readAllStandardError().constData();

    const QString filterSql = u("KUNDEN.ORT = \"Köln\" and (KUNDEN.PLZ starting with \"5\" or Upper(KUNDEN.NAME) LIKE \"M%\")");
    const QString params = u("DatabaseName=") + dir.filePath(u("demo.fdb")) + u("\r\nDBUserName=SYSDBA\r\nSelektion=")
                           + dir.filePath(u("KUNDEN.sel")) + u("\r\nBedName=Host\r\nFilter=Kölner Kunden\r\nFilterSQL=")
                           + filterSql + u("\r\n");
    QFile file(dir.filePath(u("params.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(StringToAnsi(params));
    file.close();

    QProcess host;
    host.setProcessEnvironment(env);
    host.start(u(ZADU_SQLTAKE_HOST_FILE), {u(ZADU_LIBRARY_FILE), file.fileName()});
    ASSERT_TRUE(host.waitForFinished(120000));
    const QString result = AnsiToString(host.readAllStandardOutput());
    EXPECT_EQ(host.exitCode(), 0) << host.readAllStandardError().constData();
    EXPECT_TRUE(result.startsWith(u("ModalResult=True\r\n"))) << result.toStdString();
    // The tree's condition, as the editor writes it, in place of the host's own text.
    EXPECT_TRUE(result.contains(u("\r\nvorgabe=NEIN\r\n"))) << result.toStdString();
    EXPECT_TRUE(result.contains(u("\r\nSQLWhere=KUNDEN.ORT = \"Köln\" and (KUNDEN.PLZ starting with \"5\" or "
                                  "Upper(KUNDEN.NAME) LIKE \"M%\") \r\n")))
        << result.toStdString();
    EXPECT_TRUE(result.contains(u("\r\nTextWhere=Ort = \"Köln\" UND (PLZ beginnt mit \"5\" ODER gross (Name) wie \"M%\") \r\n")))
        << result.toStdString();
}

} // namespace
