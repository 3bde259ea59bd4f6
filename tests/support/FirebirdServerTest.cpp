// The private Firebird server of the multi-user tests: it serves attachments of its
// own SRP user on its loopback port only, and ends when stopped.

#include "tests/support/FirebirdServer.h"
#include "tests/data/TableTestSupport.h"

#include "basis/Exceptions.h"
#include "db/DbScripts.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

TEST(FirebirdServerTest, ServesSeveralAttachmentsOverTcpAndEndsWhenStopped)
{
    FirebirdServer server;
    ASSERT_TRUE(server.Running());
    EXPECT_GT(server.Port(), 0);
    const QString name = server.BuildDatabase(QStringLiteral("objects.fdb"), HostObjectScripts());
    EXPECT_TRUE(name.startsWith(QStringLiteral("127.0.0.1/%1:").arg(server.Port())));

    auto first = server.Connect(name);
    auto second = server.Connect(name);
    // Both users are remote attachments of the server, not embedded ones.
    EXPECT_EQ(QueryValue(*first, QStringLiteral("select count(*) from MON$ATTACHMENTS "
                                               "where MON$REMOTE_PROTOCOL starting with \"TCP\"")).toInt(),
              2);
    EXPECT_EQ(QueryValue(*second, QStringLiteral("select count(*) from RDB$PROCEDURES "
                                                "where RDB$PROCEDURE_NAME = \"KVR_LOCK20\"")).toInt(),
              1);
    // The finished database writes through, as a server's database does.
    EXPECT_EQ(QueryValue(*first, QStringLiteral("select MON$FORCED_WRITES from MON$DATABASE")).toInt(), 1);

    const qint64 pid = server.ProcessId();
    first.reset();
    second.reset();
    server.Stop();
    EXPECT_FALSE(server.Running());
    EXPECT_NE(::kill(pid, 0), 0) << "the server process is still there";
}

TEST(FirebirdServerTest, RefusesAWrongPassword)
{
    FirebirdServer server;
    const QString name = server.BuildDatabase(QStringLiteral("empty.fdb"), {});
    fb::Database intruder;
    intruder.SetDatabaseName(name);
    intruder.SetUserName(server.UserName());
    intruder.SetPassword(server.Password() + QStringLiteral("x"));
    EXPECT_THROW(intruder.Connect(), EDatabaseError);
    EXPECT_FALSE(intruder.Connected());
}

TEST(FirebirdServerTest, TwoServersRunSideBySideInTheirOwnDirectories)
{
    FirebirdServer one;
    FirebirdServer two;
    EXPECT_NE(one.Port(), two.Port());
    EXPECT_NE(one.Directory(), two.Directory());
    const QString name = two.BuildDatabase(QStringLiteral("t.fdb"), {});
    EXPECT_TRUE(two.Connect(name)->Connected());
    one.Stop();
    EXPECT_TRUE(two.Running());
}

} // namespace
