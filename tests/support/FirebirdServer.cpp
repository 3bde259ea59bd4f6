/*
 * Runs a private Firebird server for tests, with its own root directory, port, password and
 * security database, all inside a temporary directory. The constructor first creates the security
 * database through a child isql process, then picks a port, writes the configuration, starts the
 * server and waits until it accepts connections. Databases are built and opened through names that
 * contain the port, so these work only while the server runs. Pausing and resuming use signals,
 * and the paused_ flag they share has to be cleared before the process is ended or replaced.
 */
#include "tests/support/FirebirdServer.h"

#include "basis/Exceptions.h"
#include "platform/fbclient/DatabaseBuilder.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const QString kServerProgram = QStringLiteral("/usr/sbin/firebird");

// What the server finds through its root besides firebird.conf and databases.conf
// (the character sets' module is named relative to the root); the package keeps
// them in its own configuration and library folders.
const QStringList kSharedFiles = {QStringLiteral("firebird.msg"), QStringLiteral("plugins.conf"),
                                  QStringLiteral("fbintl.conf"),  QStringLiteral("fbtrace.conf"),
                                  QStringLiteral("plugins"),      QStringLiteral("UDF")};

// The character sets' module is matched by its real path, so it is copied, not linked.
const QString kCharacterSetModule = QStringLiteral("intl/libfbintl.so");

// Looks in the configuration folder first and then in the firebird/3.0 folder below each directory
// of /usr/lib, for example /usr/lib/x86_64-linux-gnu/firebird/3.0. The first hit wins. An empty
// result means not found, and the caller decides whether that matters.
QString FindPackageFile(const QString& name)
{
    QStringList folders = {QStringLiteral("/etc/firebird/3.0")};
    const QDir lib(QStringLiteral("/usr/lib"));
    for (const QString& triplet : lib.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        folders << lib.filePath(triplet + QStringLiteral("/firebird/3.0"));
    for (const QString& folder : folders) {
        const QString path = QDir(folder).filePath(name);
        if (QFileInfo::exists(path))
            return path;
    }
    return {};
}

QString RandomPassword()
{
    // Letters and digits that are easily confused, such as l, I, O, 0 and 1, are left out. The - 1
    // below keeps the terminating null character of the array from being drawn.
    static const char alphabet[] = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QString password;
    for (int i = 0; i < 20; ++i)
        password += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof(alphabet) - 1))]);
    return password;
}

// A port nobody listens on right now; the kernel picks it.
int FreeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        throw Exception(QStringLiteral("No socket for a free port"));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    // Binding to port 0 lets the kernel choose, and getsockname then reads the choice back into
    // address. The socket is closed before the return, as the server could not bind the port
    // otherwise; from then on nothing reserves it.
    const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0
                    && ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    ::close(fd);
    if (!ok)
        throw Exception(QStringLiteral("No free port on 127.0.0.1"));
    return ntohs(address.sin_port);
}

bool Accepts(int port)
{
    // A plain TCP connection is enough to see that somebody listens. It is closed at once without
    // a word of the database protocol.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return ok;
}

void WriteFile(const QString& path, const QByteArray& text)
{
    QFile file(path);
    // A short write counts as a failure too. Truncating matters because the same configuration
    // file is written again for each new port.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
        throw Exception(QStringLiteral("Cannot write %1").arg(path));
}

QString SqlLiteral(QString text)
{
    // Doubles each single quote inside the text, so that it's becomes 'it''s'. The parameter is
    // taken by value because replace changes it in place.
    return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

} // namespace

FirebirdServer::FirebirdServer()
{
    if (!QFileInfo(kServerProgram).isExecutable())
        throw Exception(QStringLiteral("%1 is missing: install firebird3.0-server (scripts/install-deps.sh)")
                            .arg(kServerProgram));
    if (!directory_.isValid())
        throw Exception(QStringLiteral("No temporary directory for the Firebird server"));
    directoryPath_ = directory_.path();
    // A password from the environment takes precedence; a random one is made when the variable is
    // unset or empty. It must be settled before the security database is created, since the user
    // is stored there with it.
    password_ = qEnvironmentVariable("ZADU_TEST_FB_PASSWORD");
    if (password_.isEmpty())
        password_ = RandomPassword();
    createSecurityDatabase();
    // Another program may take the port between the probe and the server's bind.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // The port is part of firebird.conf, so every attempt has to write the configuration again
        // before the server starts.
        port_ = FreeLoopbackPort();
        writeConfiguration();
        startProcess();
        if (waitUntilListening())
            return;
        // The output is fetched for the message before the process is stopped. Stop has to be
        // called here because the destructor does not run when a constructor throws.
        const QString output = QString::fromLocal8Bit(process_.readAll());
        Stop();
        if (attempt == 2)
            throw Exception(QStringLiteral("The Firebird server did not start: %1").arg(output));
    }
}

FirebirdServer::~FirebirdServer()
{
    Stop();
}

qint64 FirebirdServer::ProcessId() const
{
    return process_.processId();
}

bool FirebirdServer::Running() const
{
    // A paused server still counts as running, and so does one that is just starting.
    return process_.state() != QProcess::NotRunning;
}

QString FirebirdServer::DatabaseName(const QString& fileName) const
{
    // Gives host/port:path. The path is filled in last, so a percent sign in it is not taken for a
    // placeholder. Restart keeps the port, which keeps names handed out earlier valid.
    return QStringLiteral("127.0.0.1/%1:%2").arg(port_).arg(QDir(directoryPath_).filePath(fileName));
}

QString FirebirdServer::BuildDatabase(const QString& fileName, const QStringList& scriptFiles,
                                      const QString& extraScript, bool forcedWrites) const
{
    const QString name = DatabaseName(fileName);
    fb::DatabaseBuilder builder(name);
    builder.SetUserName(user_);
    builder.SetPassword(password_);
    builder.SetForcedWrites(forcedWrites);
    // The files are added in the order of the list and the extra text last, so that it can build
    // on what they create.
    for (const QString& script : scriptFiles)
        builder.AddScriptFile(script);
    if (!extraScript.isEmpty())
        builder.AddScriptText(QStringLiteral("test script"), extraScript);
    builder.Build();
    return name;
}

std::unique_ptr<fb::Database> FirebirdServer::Connect(const QString& databaseName) const
{
    // The caller owns the connection. If Connect throws, the unique_ptr frees the object.
    auto db = std::make_unique<fb::Database>();
    db->SetDatabaseName(databaseName);
    db->SetUserName(user_);
    db->SetPassword(password_);
    db->Connect();
    return db;
}

void FirebirdServer::Stop()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    // A stopped process does not act on SIGTERM until it is continued, so without this the wait
    // below would run its full 10 seconds and end in a kill. Calling Stop again is harmless, as
    // the first check returns.
    Resume();
    process_.terminate();
    if (!process_.waitForFinished(10000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

void FirebirdServer::Pause()
{
    // SIGSTOP freezes the server without closing its connections, so clients get no answer instead
    // of an error.
    if (process_.state() == QProcess::NotRunning || paused_)
        return;
    ::kill(static_cast<pid_t>(process_.processId()), SIGSTOP);
    paused_ = true;
}

void FirebirdServer::Resume()
{
    if (!paused_)
        return;
    ::kill(static_cast<pid_t>(process_.processId()), SIGCONT);
    paused_ = false;
}

void FirebirdServer::Restart()
{
    // SIGKILL also ends a stopped process, so clearing the flag is enough and no Resume is needed.
    // The server gets no chance to shut down in order. Configuration, port and security database
    // stay the same, so there is one attempt only and no search for another port.
    paused_ = false;
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(5000);
    }
    startProcess();
    if (!waitUntilListening())
        throw Exception(QStringLiteral("The Firebird server did not start again: %1")
                            .arg(QString::fromLocal8Bit(process_.readAll())));
}

QString FirebirdServer::IsqlProgram()
{
    return QStringLiteral("/usr/bin/isql-fb");
}

void FirebirdServer::writeConfiguration()
{
    const QDir dir(directoryPath_);
    // This runs several times on the same directory, so links and the copied module are made only
    // if absent. A shared file that the package does not have is skipped, while a link that cannot
    // be made is an error.
    for (const QString& name : kSharedFiles) {
        const QString source = FindPackageFile(name);
        const QString link = dir.filePath(name);
        if (!source.isEmpty() && !QFileInfo::exists(link) && !QFile::link(source, link))
            throw Exception(QStringLiteral("Cannot link %1").arg(link));
    }
    const QString moduleCopy = dir.filePath(kCharacterSetModule);
    if (!QFileInfo::exists(moduleCopy)) {
        const QString module = FindPackageFile(kCharacterSetModule);
        // The folder must exist before the copy, as QFile::copy does not create it. Unlike the
        // shared files, this module is required.
        if (module.isEmpty() || !dir.mkpath(QStringLiteral("intl")) || !QFile::copy(module, moduleCopy))
            throw Exception(QStringLiteral("Cannot copy the character set module to %1").arg(moduleCopy));
    }
    WriteFile(dir.filePath(QStringLiteral("databases.conf")), {});
    // Needs port_ to be set beforehand. The server listens on the loopback interface only and
    // takes its users from the security database in this directory, not from the one of an
    // installed server.
    const QString conf = QStringLiteral("RemoteServicePort = %1\n"
                                        "RemoteBindAddress = 127.0.0.1\n"
                                        "SecurityDatabase = %2\n"
                                        "ServerMode = Super\n"
                                        "WireCrypt = Enabled\n")
                             .arg(port_)
                             .arg(dir.filePath(QStringLiteral("security.fdb")));
    WriteFile(dir.filePath(QStringLiteral("firebird.conf")), conf.toUtf8());
}

// The security database is created with the embedded engine of a child process that
// reads this directory's configuration; the password travels on its standard input.
void FirebirdServer::createSecurityDatabase()
{
    // No server listens during this step, so the port is only a filler until the constructor picks
    // a real one. The configuration must exist before isql starts, because its embedded engine
    // reads it.
    port_ = 0;
    writeConfiguration();
    const QString securityPath = QDir(directoryPath_).filePath(QStringLiteral("security.fdb"));
    QProcess isql;
    isql.setProcessEnvironment(serverEnvironment());
    isql.setProcessChannelMode(QProcess::MergedChannels);
    // With -b isql stops at the first failing statement and returns an error code, which the check
    // at the end relies on.
    isql.start(IsqlProgram(), {QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("-user"), user_});
    if (!isql.waitForStarted(10000))
        throw Exception(QStringLiteral("Cannot start %1: install firebird3.0-utils").arg(IsqlProgram()));
    // The three values are filled in by a single arg call, so a password that happens to contain
    // %2 is not replaced a second time.
    const QString script = QStringLiteral("create database %1;\n"
                                          "create user %2 password %3 using plugin Srp;\n"
                                          "commit;\n"
                                          "exit;\n")
                               .arg(SqlLiteral(securityPath), user_, SqlLiteral(password_));
    isql.write(script.toUtf8());
    // Ends the script's input, so isql does not wait for more.
    isql.closeWriteChannel();
    if (!isql.waitForFinished(60000)) {
        isql.kill();
        isql.waitForFinished(5000);
        throw Exception(QStringLiteral("Creating the security database timed out"));
    }
    if (isql.exitStatus() != QProcess::NormalExit || isql.exitCode() != 0)
        throw Exception(QStringLiteral("Creating the security database failed: %1")
                            .arg(QString::fromLocal8Bit(isql.readAll())));
}

void FirebirdServer::startProcess()
{
    process_.setProcessEnvironment(serverEnvironment());
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.setWorkingDirectory(directoryPath_);
    // The server ends with the test process, also when that one crashes.
    process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // The modifier set above runs in the child between fork and exec, so it has to be there before
    // the start. Linux ties the death signal to the thread that forked, so the server should be
    // started from a thread that lives as long as it is needed. A successful start does not yet
    // mean that it listens.
    process_.start(kServerProgram, {});
    if (!process_.waitForStarted(10000))
        throw Exception(QStringLiteral("Cannot start %1: %2").arg(kServerProgram, process_.errorString()));
}

bool FirebirdServer::waitUntilListening()
{
    const QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        if (process_.state() == QProcess::NotRunning)
            return false;
        if (Accepts(port_))
            return true;
        // Serves as the pause between two probes, but returns early when the process ends and lets
        // QProcess notice that without an event loop. False therefore means either an ended server
        // or 20 seconds without a connection.
        process_.waitForFinished(50);
    }
    return false;
}

QProcessEnvironment FirebirdServer::serverEnvironment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Both isql and the server get this environment, so they share one root and one lock location.
    // Removing the two ISC variables keeps a login set in the caller's shell from being used
    // instead of the one given here.
    env.insert(QStringLiteral("FIREBIRD"), directoryPath_);
    env.insert(QStringLiteral("FIREBIRD_LOCK"), QDir(directoryPath_).filePath(QStringLiteral("lock")));
    env.insert(QStringLiteral("FIREBIRD_TMP"), directoryPath_);
    env.remove(QStringLiteral("ISC_USER"));
    env.remove(QStringLiteral("ISC_PASSWORD"));
    return env;
}
