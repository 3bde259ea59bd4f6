#pragma once
// FirebirdServer: a private Firebird 3 SuperServer for tests and benchmarks that need
// several users on several attachments, as they run at a customer's site.
//
// The server gets a temporary directory of its own (firebird.conf, a security
// database with one SRP user, the lock files) and listens on a free port of
// 127.0.0.1 only. It is /usr/sbin/firebird of Debian's firebird3.0-server, started by
// this object and stopped by its process id in the destructor (or in Stop); the
// child also ends when the test process dies. The system's own Firebird service is
// neither needed nor touched.
//
//   FirebirdServer server;                               started, or an Exception
//   QString name = server.BuildDatabase("t.fdb", DemoDatabaseScripts());
//   auto alice = server.Connect(name);                   one attachment per user
//   auto bob = server.Connect(name);
//
// The password of the SYSDBA user comes from ZADU_TEST_FB_PASSWORD; without it every
// server gets a random one. Databases live in the server's directory and go with it.

#include "platform/fbclient/Database.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class FirebirdServer {
public:
    // Sets up the directory and starts the server; raises Exception (with the
    // server's output) when it cannot.
    FirebirdServer();
    ~FirebirdServer();
    FirebirdServer(const FirebirdServer&) = delete;
    FirebirdServer& operator=(const FirebirdServer&) = delete;

    int Port() const { return port_; }
    qint64 ProcessId() const;
    bool Running() const;
    const QString& UserName() const { return user_; }
    const QString& Password() const { return password_; }
    const QString& Directory() const { return directoryPath_; }

    // "127.0.0.1/<port>:<directory>/<fileName>": the name a client attaches with.
    QString DatabaseName(const QString& fileName) const;
    // Creates the database through the server and runs the scripts (the builder's
    // rules), then extraScript when given. Forced writes on, as servers run, unless
    // asked otherwise. Returns the database name.
    QString BuildDatabase(const QString& fileName, const QStringList& scriptFiles, const QString& extraScript = {},
                          bool forcedWrites = true) const;
    // A new attachment as SYSDBA; connected.
    std::unique_ptr<fb::Database> Connect(const QString& databaseName) const;

    // Ends the server: SIGTERM, then SIGKILL when it has not ended within a few
    // seconds. Nothing happens when it is not running.
    void Stop();
    // Holds the server process (SIGSTOP), as a server that stops answering: its port
    // still takes connections and nothing answers. Resume (SIGCONT) lets it go on;
    // Stop and the destructor resume it first.
    void Pause();
    void Resume();
    // Kills the server (SIGKILL), as a crash does, and starts it again on the same
    // port: attachments made before are gone, new ones work.
    void Restart();

    // Where the isql tool lives (for tests that need a client of their own process).
    static QString IsqlProgram();

private:
    void writeConfiguration();
    void createSecurityDatabase();
    void startProcess();
    bool waitUntilListening();
    QProcessEnvironment serverEnvironment() const;

    QTemporaryDir directory_;
    QString directoryPath_;
    QString user_ = QStringLiteral("SYSDBA");
    QString password_;
    int port_ = 0;
    bool paused_ = false;
    QProcess process_;
};
