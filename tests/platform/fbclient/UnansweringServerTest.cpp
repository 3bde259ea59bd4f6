// A server far away as it really behaves: one that takes the connection and never
// answers, one that stops answering while attached, and one that restarts. The
// calls that would wait for it run beside the test, which fails when they do not
// return, and lets the server go on so that they end.

#include "platform/fbclient/Database.h"
#include "platform/fbclient/ServerMessages.h"
#include "platform/fbclient/Statement.h"
#include "platform/fbclient/Transaction.h"
#include "tests/support/FirebirdServer.h"
#include "tests/support/SilentServer.h"

#include "basis/Exceptions.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Far above every bound under test, far below a hang.
constexpr auto kHangGuard = 60s;

QStringList ReadCommitted()
{
    return {QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")};
}

int AttachmentsTo(const FirebirdServer& server, const QString& name)
{
    const auto db = server.Connect(name);
    fb::Transaction tr(db.get(), ReadCommitted());
    tr.StartTransaction();
    fb::Statement st(db.get(), &tr);
    st.SetSQL(QStringLiteral("select count(*) from MON$ATTACHMENTS "
                             "where MON$ATTACHMENT_ID <> current_connection and MON$REMOTE_PROTOCOL is not null"));
    st.ExecQuery();
    st.Next();
    return int(st.AsInteger(0));
}

TEST(UnansweringServer, AConnectThatGetsNoAnswerFailsAfterTheConnectTimeout)
{
    SilentServer silent;
    fb::Database db;
    db.SetDatabaseName(silent.DatabaseName());
    db.SetUserName(QStringLiteral("SYSDBA"));
    EXPECT_EQ(db.ConnectTimeout(), 15) << "the default bound";
    db.SetConnectTimeout(1);

    auto connecting = std::async(std::launch::async, [&db]() -> QString {
        try {
            db.Connect();
        } catch (const EDatabaseError& e) {
            return e.id();
        }
        return QStringLiteral("connected");
    });
    const bool returned = connecting.wait_for(kHangGuard) == std::future_status::ready;
    silent.Close(); // ends a hung attach, so the test itself ends
    ASSERT_TRUE(returned) << "the connect waited for a server that never answers";
    EXPECT_EQ(connecting.get(), QStringLiteral("fbclient_2")) << "fails like any connection failure";
    EXPECT_FALSE(db.Connected());
}

class StoppedServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        name_ = server_.BuildDatabase(QStringLiteral("t.fdb"), {}, QStringLiteral("create table T (X integer);\n"), false);
    }

    FirebirdServer server_;
    QString name_;
};

TEST_F(StoppedServer, DisconnectReturnsWithinItsBoundAndLeavesNoThreadWaiting)
{
    auto db = server_.Connect(name_);
    db->SetDetachBound(300ms);
    // Open work of every kind, each of which the server must be asked to end.
    fb::Transaction tr(db.get(), ReadCommitted());
    tr.StartTransaction();
    fb::Statement st(db.get(), &tr);
    st.SetSQL(QStringLiteral("select RDB$RELATION_ID from RDB$RELATIONS"));
    st.ExecQuery();
    ASSERT_TRUE(st.Next());

    server_.Pause();
    auto disconnecting = std::async(std::launch::async, [&db] { db->Disconnect(); });
    const bool returned = disconnecting.wait_for(kHangGuard) == std::future_status::ready;
    // Closed on this side, the detach leaves no thread behind, the server still stopped.
    const bool noneLeft = returned && fb::Database::WaitForDetachesToEnd(30s);
    server_.Resume();
    ASSERT_TRUE(returned) << "the detach waited for a server that does not answer";
    EXPECT_TRUE(noneLeft) << "a detach thread still waits for the stopped server";
    EXPECT_NO_THROW(disconnecting.get());
    EXPECT_FALSE(db->Connected());
    EXPECT_FALSE(tr.Active());
    EXPECT_FALSE(st.Open());

    // The objects are free at once: the same connection works again.
    db->Connect();
    tr.StartTransaction();
    st.ExecQuery();
    EXPECT_TRUE(st.Next());
    tr.Commit();
    db->Disconnect();

    // The server ends the attachment it lost once it runs again.
    int left = -1;
    for (int i = 0; i < 600 && left != 0; ++i) {
        left = AttachmentsTo(server_, name_);
        if (left != 0)
            std::this_thread::sleep_for(50ms);
    }
    EXPECT_EQ(left, 0);
}

TEST_F(StoppedServer, AfterARestartTheLostConnectionSaysSoAndReconnectWorks)
{
    auto db = server_.Connect(name_);
    server_.Restart();

    fb::Transaction tr(db.get(), ReadCommitted());
    try {
        tr.StartTransaction();
        FAIL() << "a transaction started on a connection that is gone";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(fb::IsConnectionLost(e)) << e.what();
        EXPECT_EQ(e.message(), QStringLiteral("Die Verbindung zum Datenbankserver ist unterbrochen"));
        EXPECT_FALSE(e.serverMessage().isEmpty()) << "the client's own words travel with it";
        EXPECT_EQ(GermanServerMessage(e.serverMessage()), QStringLiteral("Die Verbindung kann nicht gelesen werden"));
    }

    db->Reconnect();
    tr.StartTransaction();
    fb::Statement st(db.get(), &tr);
    st.SetSQL(QStringLiteral("select count(*) from T"));
    st.ExecQuery();
    ASSERT_TRUE(st.Next());
    EXPECT_EQ(st.AsInteger(0), 0);
}

TEST_F(StoppedServer, ARefusalIsNoLostConnection)
{
    auto db = server_.Connect(name_);
    fb::Transaction tr(db.get(), ReadCommitted());
    tr.StartTransaction();
    fb::Statement st(db.get(), &tr);
    st.SetSQL(QStringLiteral("select NIRGENDS from T"));
    try {
        st.Prepare();
        FAIL() << "an unknown column was prepared";
    } catch (const EDatabaseError& e) {
        EXPECT_FALSE(fb::IsConnectionLost(e)) << e.what();
    }
    server_.Stop();
    // A server that is not there at all is a failure to connect, not a lost connection.
    fb::Database other;
    other.SetDatabaseName(name_);
    other.SetUserName(server_.UserName());
    other.SetPassword(server_.Password());
    try {
        other.Connect();
        FAIL() << "connected to a server that is not running";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.id(), QStringLiteral("fbclient_2"));
        EXPECT_FALSE(fb::IsConnectionLost(e));
    }
}

} // namespace
