// The library as a host sees it: loaded with dlopen into another process,
// with or without a Qt application or a window system, through selhost.

#include "host/WindowSystem.h"
#include "tests/support/ChildProcess.h"

#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Qt's offscreen platform lets dialogs open and be operated without any display.
QProcessEnvironment Offscreen()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    return env;
}

// QT_QPA_PLATFORM has to go as well as the two display variables: an inherited "offscreen" would
// let the dialog open after all.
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
    // EXPECT rather than ASSERT, because an ASSERT can only stand in a function returning void.
    // The file is closed when f goes out of scope, so a child process started afterwards reads the
    // full content.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

TEST(Library, ExportsShowformAndNothingElse)
{
    // Lists the dynamic symbols that the library itself defines, which is what a host could find
    // with dlsym.
    const ProcessRun nm = RunProcess("nm", {"-D", "--defined-only", ZADU_LIBRARY_FILE}, Offscreen());
    ASSERT_EQ(nm.exitCode, 0) << nm.err.constData();
    QStringList symbols;
    for (const QByteArray& line : nm.out.split('\n')) {
        // A line of nm reads address, type letter, name. Only lines with three parts and one of
        // the listed letters count, which drops the empty last line and symbols of other types
        // such as absolute ones.
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() == 3 && QByteArray("TtDdBbRrVvWwi").contains(parts[1]))
            symbols << QString::fromLatin1(parts[2]);
    }
    // The whole list is compared, so one more exported symbol fails the test just as a missing
    // showform does.
    EXPECT_EQ(symbols, QStringList{"showform"});
}

TEST(Library, CreatesItsOwnApplicationForAHostWithoutOne)
{
    QTemporaryDir dir;
    // Without parameters the dialog shows without connecting to a database.
    const QString params = WriteFile(dir, "params.txt", "");
    // The host takes the library, the button to press and the parameter file, in this order.
    const ProcessRun ok = RunProcess(ZADU_QTLESS_HOST_FILE, {ZADU_LIBRARY_FILE, "BT_OK", params}, Offscreen());
    EXPECT_EQ(ok.status, QProcess::NormalExit);
    EXPECT_EQ(ok.exitCode, 0) << ok.err.constData();
    EXPECT_EQ(ok.out, "ModalResult=True\r\n");

    // Its result has no line end, unlike the one for OK; the comparison is exact to the byte.
    const ProcessRun cancel = RunProcess(ZADU_QTLESS_HOST_FILE, {ZADU_LIBRARY_FILE, "BT_Cancel", params}, Offscreen());
    EXPECT_EQ(cancel.out, "ModalResult=False");
}

TEST(Selhost, WithoutAWindowSystemTheHostKeepsRunning)
{
    QTemporaryDir dir;
    // The password is there only to be searched for in the error output below.
    const QString params = WriteFile(dir, "params.txt", "Sprache=DEU\r\nDBpassword=geheim\r\n");
    const ProcessRun run = RunProcess(ZADU_SELHOST_FILE, {"--lib", ZADU_LIBRARY_FILE, "--params", params}, NoWindowSystem());
    EXPECT_EQ(run.status, QProcess::NormalExit);
    // Exit code 1 stands for a call that ran and gave False; unreadable files and wrong arguments
    // end with 2, as the next test shows.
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
    // Two files that do not exist, an unknown option, and "result" without the selection it needs.
    // The messages have to come even though no window system is available.
    const Case cases[] = {
        {{"--lib", dir.filePath("missing.so")}, "cannot load the library"},
        {{"--lib", ZADU_LIBRARY_FILE, "--params", dir.filePath("missing.txt")}, "cannot read the parameter file"},
        {{"--bogus"}, "usage:"},
        {{"result"}, "usage:"},
    };
    for (const Case& c : cases) {
        const ProcessRun run = RunProcess(ZADU_SELHOST_FILE, c.args, NoWindowSystem());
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
    // Each definition is built in a model of its own; a third model collects both under their
    // names and writes the file. The order matters: the first one stored is what "result" takes
    // when no name is given.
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
    // The output is in the ANSI code page, so ö is the byte F6 and ß is DF. The literal is split
    // after \xDF because the e that follows is a hex digit and would be read as part of the
    // escape. The second case also shows that the name is found regardless of case, and that a
    // Filter line alone adds nothing to the result.
    const Case cases[] = {
        {{"result", "--selection", file},
         "ModalResult=True\r\nSelektion_Bezeichnung=Kunden\r\nSQLWhere=KUNDEN.ORT = \"K\xF6ln\"\r\n"
         "TextWhere=Ort = \"K\xF6ln\"\r\n"},
        {{"result", "--selection", file, "--name", "große nummern", "--params", params},
         "ModalResult=True\r\nSelektion_Bezeichnung=Gro\xDF" "e Nummern\r\nSQLWhere=KUNDEN.NR > 10\r\nTextWhere=Nr > 10\r\n"},
    };
    for (const Case& c : cases) {
        // Runs without a window system: the batch result needs no dialog.
        const ProcessRun run = RunProcess(ZADU_SELHOST_FILE, c.args, NoWindowSystem());
        EXPECT_EQ(run.exitCode, 0) << run.err.constData();
        EXPECT_EQ(run.out, c.expected) << c.args.join(' ').toStdString();
    }
}

TEST(Selhost, ResultNeverNamesTheCredentials)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("kunden.sel");
    // The file names credentials too, so both sources, parameters and stored selection, are
    // covered.
    writeSelectionNamingTheCredentials(file);
    const QString params = WriteFile(dir, "params.txt",
                                     "DatabaseName=/daten/kunden.fdb\r\nDBUserName=anna\r\nDBpassword=Geheim-4711\r\n");

    const ProcessRun run = RunProcess(ZADU_SELHOST_FILE, {"result", "--selection", file, "--params", params}, NoWindowSystem());
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    // Besides the two usual lines only Modus is left; nothing else from the file gets through.
    EXPECT_EQ(run.out, "ModalResult=True\r\nSelektion_Bezeichnung=Kunden\r\nModus=1\r\n");
    for (const char* secret : {"Geheim-4711", "aus-der-Datei", "anna"})
        EXPECT_FALSE(run.out.contains(secret) || run.err.contains(secret)) << secret;
}

TEST(Selhost, ResultFailsWithOneLineAndExitTwo)
{
    QTemporaryDir dir;
    const QString file = WriteSelectionFile(dir);
    // A missing selection file, a name that is not in the file, and a missing parameter file.
    const QStringList cases[] = {
        {"result", "--selection", dir.filePath("fehlt.sel")},
        {"result", "--selection", file, "--name", "Unbekannt"},
        {"result", "--selection", file, "--params", dir.filePath("fehlt.txt")},
    };
    for (const QStringList& args : cases) {
        const ProcessRun run = RunProcess(ZADU_SELHOST_FILE, args, NoWindowSystem());
        EXPECT_EQ(run.exitCode, 2) << args.join(' ').toStdString();
        // Standard output stays empty so that a caller cannot take an error text for a result.
        EXPECT_TRUE(run.out.isEmpty());
        // One line end means one line of message, with no usage text after it.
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
    // Starts from the environment without displays and adds only this one, so the remote display
    // is the single thing that can be tried.
    QProcessEnvironment env = NoWindowSystem();
    env.insert("DISPLAY", "127.0.0.1:59"); // port 6059: nothing listens there
    const ProcessRun run = RunProcess(ZADU_SELHOST_FILE, {"--lib", ZADU_LIBRARY_FILE, "--params", params}, env);
    EXPECT_EQ(run.status, QProcess::NormalExit);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "False");
    // The message differs from the one for no display at all, since here a display is named.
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
    // The first text has only a filter name; the second also brings SQL for filter and order, with
    // bytes in the ANSI code page. Only the second must lead to the line vorgabe=JA.
    const QByteArray hostLines[] = {
        "Filter=Alle\r\n",
        "Filter=Alle aus K\xF6ln\r\nFilterSQL=KUNDEN.ORT = 'K\xF6ln'\r\nOrderSQL=KUNDEN.NAME\r\nSortierung=Name steigend\r\n",
    };
    for (const QByteArray& lines : hostLines) {
        const QString params = WriteFile(dir, "params.txt", lines);
        // The batch run comes first and its output becomes the expected value for the dialog, so
        // the two ways are held against each other and not against a fixed text.
        const ProcessRun batch = RunProcess(ZADU_SELHOST_FILE, {"result", "--selection", file, "--params", params}, NoWindowSystem());
        ASSERT_EQ(batch.exitCode, 0) << batch.err.constData();
        // Compares two truth values: the line must be there exactly when the host passed
        // FilterSQL.
        EXPECT_EQ(batch.out.contains("\r\nvorgabe=JA\r\n"), lines.contains("FilterSQL")) << batch.out.constData();

        // The same lines as in the batch, with the database and the selection file in front,
        // because here showform connects and loads by itself.
        const QByteArray call = "DatabaseName=" + StringToAnsi(TestDatabase::Shared().Path()) + "\r\nSelektion="
            + StringToAnsi(file) + "\r\n" + lines;
        // Set before the call, because the timer has to fire inside the event loop that the modal
        // dialog runs.
        QTimer::singleShot(10, [] {
            if (QWidget* dialog = QApplication::activeModalWidget())
                dialog->findChild<QPushButton*>("BT_OK")->click();
        });
        EXPECT_EQ(QByteArray(ShowFormEntry(0, call.constData())), batch.out) << lines.constData();
    }
}

} // namespace

namespace {

// Runs a program through the shell, so that an end by a signal shows as its number.
QString ShellExitOf(const QString& program, const QStringList& args, const QProcessEnvironment& env)
{
    // The program and its arguments are passed as $0 and $@, so paths need no quoting. Their
    // output is discarded, which leaves the exit status printed by echo as the only text.
    const ProcessRun run = RunProcess("sh", QStringList{"-c", "\"$0\" \"$@\" >/dev/null 2>&1; echo $?", program} + args, env);
    return QString::fromLatin1(run.out).trimmed();
}

QString DemoDatabase(QTemporaryDir& dir)
{
    const QString path = dir.filePath("host.fdb");
    // Called with the database path alone, so no selection file is made. The offscreen platform
    // keeps demodb independent of a display.
    const ProcessRun built = RunProcess(ZADU_DEMODB_FILE, {path}, Offscreen());
    EXPECT_EQ(built.exitCode, 0) << built.err.constData();
    return path;
}

TEST(HostEnds, EveryOrderOfUnloadAndExitEndsCleanly)
{
    QTemporaryDir dir;
    const QString database = DemoDatabase(dir);
    const QString plain = WriteFile(dir, "plain.txt", "Sprache=DEU\r\n");
    const QString withDb =
        WriteFile(dir, "db.txt", "Sprache=DEU\r\nDatabaseName=" + database.toLocal8Bit() + "\r\nDBUserName=SYSDBA\r\n");
    // Twelve runs: two ways to show, three moments to unload, with and without a database.
    for (const char* show : {"none", "ok"}) {
        for (const char* unload : {"before", "after", "never"}) {
            for (const bool connected : {false, true}) {
                // The host gets the database path as a fifth argument only in the connected runs;
                // the parameter file names the same database for showform.
                QStringList args{ZADU_LIBRARY_FILE, connected ? withDb : plain, show, unload};
                if (connected)
                    args << database;
                const ProcessRun run = RunProcess(ZADU_QT_HOST_FILE, args, Offscreen());
                const QString what = QStringList{show, unload, connected ? "database" : "no database"}.join(' ');
                EXPECT_EQ(run.status, QProcess::NormalExit) << what.toStdString();
                EXPECT_EQ(run.exitCode, 0) << what.toStdString() << run.err.constData();
                // Without a database the dialog ends at once with False.
                const QByteArray confirmed = connected ? "ModalResult=True\r\nSelektion_Bezeichnung=Alle Adressen\r\n\n" : "False\n";
                // When no dialog is asked for, the output starts directly with the line about the
                // signals. The confirmed text ends with one more line feed, which the host prints
                // after the result.
                const QByteArray result = QByteArray(show) == "ok" ? confirmed : "";
                // "end" is the last line expected, so a host that stops early fails here as well
                // as by its exit code.
                EXPECT_EQ(run.out, result + "signals kept\nend\n") << what.toStdString();
            }
        }
    }
}

TEST(HostEnds, HostsWithoutAnApplicationEndCleanlyWithAndWithoutDlclose)
{
    QTemporaryDir dir;
    const QString params = WriteFile(dir, "params.txt", "Sprache=DEU\r\n");
    // The C host calls showform twice and prints both results, so each way of ending is checked
    // after a repeated call.
    for (const char* unload : {"dlclose", "never"}) {
        // A C host without Qt and without a window system: no dialog, no application.
        const ProcessRun c = RunProcess(ZADU_C_HOST_FILE, {ZADU_LIBRARY_FILE, params, unload}, NoWindowSystem());
        EXPECT_EQ(c.status, QProcess::NormalExit) << unload;
        EXPECT_EQ(c.exitCode, 0) << unload << c.err.constData();
        // Two results and the last line. The host's output stays in its buffer until it exits, so
        // a crash during exit would show as missing text.
        EXPECT_EQ(c.out, "False\nFalse\nend\n") << unload;
    }
    // The library's own application, with a dialog shown, left alive at exit (no
    // parameters: the dialog shows without a database).
    const QString empty = WriteFile(dir, "empty.txt", "");
    // The extra argument "never" makes this host leave the library loaded.
    const ProcessRun owned = RunProcess(ZADU_QTLESS_HOST_FILE, {ZADU_LIBRARY_FILE, "BT_OK", empty, "never"}, Offscreen());
    EXPECT_EQ(owned.status, QProcess::NormalExit);
    EXPECT_EQ(owned.exitCode, 0) << owned.err.constData();
    EXPECT_EQ(owned.out, "ModalResult=True\r\n");
}

// A refused edit asks the application to end while the dialog is open: the dialog
// closes with False and the host goes on, calling again; a host that runs its own
// event loop sees that loop end as well.
TEST(HostEnds, ARequestToEndClosesTheDialogAndTheHostGoesOn)
{
    QTemporaryDir dir;
    const QString database = DemoDatabase(dir);
    const QString params =
        WriteFile(dir, "db.txt", "Sprache=DEU\r\nDatabaseName=" + database.toLocal8Bit() + "\r\nDBUserName=SYSDBA\r\n");
    const QByteArray confirmed = "ModalResult=True\r\nSelektion_Bezeichnung=Alle Adressen\r\n\n";
    const struct {
        const char* show;
        QByteArray out;
    } cases[] = {
        {"refuse", "edit refused\nFalse\n" + confirmed + "signals kept\nend\n"},
        {"refuse-exec", "edit refused\nFalse\nexec 0\n" + confirmed + "signals kept\nend\n"},
    };
    for (const auto& c : cases) {
        // Unloads after the end in both cases, with the database path given because the refused
        // edit needs a table to work on.
        const ProcessRun run = RunProcess(ZADU_QT_HOST_FILE, {ZADU_LIBRARY_FILE, params, c.show, "after", database}, Offscreen());
        EXPECT_EQ(run.status, QProcess::NormalExit) << c.show;
        EXPECT_EQ(run.exitCode, 0) << c.show << run.err.constData();
        EXPECT_EQ(run.out, c.out) << c.show;
    }
    // A host without an application of its own: the library's application carries the
    // request, and the next call still shows its dialog.
    const QString empty = WriteFile(dir, "empty.txt", "");
    const ProcessRun owned = RunProcess(ZADU_QTLESS_HOST_FILE, {ZADU_LIBRARY_FILE, "END", empty}, Offscreen());
    EXPECT_EQ(owned.status, QProcess::NormalExit);
    EXPECT_EQ(owned.exitCode, 0) << owned.err.constData();
    EXPECT_EQ(owned.out, "False\nModalResult=True\r\n");
}

TEST(HostSignals, SigtermEndsTheHostWhileTheDialogIsOpen)
{
    QTemporaryDir dir;
    const QString database = DemoDatabase(dir);
    const QString params =
        WriteFile(dir, "db.txt", "Sprache=DEU\r\nDatabaseName=" + database.toLocal8Bit() + "\r\nDBUserName=SYSDBA\r\n");
    // The engine is in the process (the host attached first) when the signal comes.
    EXPECT_EQ(ShellExitOf(ZADU_QT_HOST_FILE, {ZADU_LIBRARY_FILE, params, "term", "never", database}, Offscreen()),
              QString::number(128 + SIGTERM));
}

// A Unix socket that existed and whose server is gone: the file stays, nobody listens.
QString VanishedSocket(QTemporaryDir& dir, const char* name)
{
    const QString path = dir.filePath(QString::fromLatin1(name));
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray bytes = QFile::encodeName(path);
    std::memcpy(addr.sun_path, bytes.constData(), std::size_t(bytes.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)), 0);
    ::listen(fd, 1);
    ::close(fd);
    return path;
}

// A platform plugin "broken1" whose library needs one that does not exist: a copy of
// Qt's minimal plugin with its key and one library name changed in place. Empty when
// this Qt's plugin does not hold the two names once each.
QString BrokenPluginDir(QTemporaryDir& dir)
{
    QFile minimal(QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms/libqminimal.so");
    if (!minimal.open(QIODevice::ReadOnly))
        return QString();
    QByteArray bytes = minimal.readAll();
    const QByteArray gui = "libQt6Gui.so.6", key = "\x67minimal";
    if (bytes.count(gui) != 1 || bytes.count(key) != 1)
        return QString();
    bytes.replace(gui, "libQt6Gux.so.6").replace(key, "\x67" "broken1");
    QDir(dir.path()).mkdir("plugins");
    WriteFile(dir, "plugins/libqbroken1.so", bytes);
    return dir.filePath("plugins");
}

TEST(Selhost, DisplaysThatCannotBeUsedGiveFalse)
{
    QTemporaryDir dir;
    const QString params = WriteFile(dir, "params.txt", "Sprache=DEU\r\n");
    VanishedSocket(dir, "wayland-gone");
    const QString brokenPlugins = BrokenPluginDir(dir);
    ASSERT_FALSE(brokenPlugins.isEmpty()) << "Qt's minimal plugin has an unexpected shape";
    struct Case {
        const char* what;
        QList<QPair<QString, QString>> set;
    };
    const Case cases[] = {
        {"a platform plugin that does not exist", {{"QT_QPA_PLATFORM", "bogus"}}},
        {"one that does not exist before one that cannot connect", {{"QT_QPA_PLATFORM", "bogus;xcb"}}},
        {"a plugin whose libraries are missing",
         {{"QT_QPA_PLATFORM", "broken1"}, {"QT_QPA_PLATFORM_PLUGIN_PATH", brokenPlugins}}},
        {"a Wayland socket that is gone",
         {{"QT_QPA_PLATFORM", "wayland"}, {"XDG_RUNTIME_DIR", dir.path()}, {"WAYLAND_DISPLAY", "wayland-gone"}}},
        {"a Wayland session whose socket is gone",
         {{"XDG_SESSION_TYPE", "wayland"}, {"XDG_RUNTIME_DIR", dir.path()}, {"WAYLAND_DISPLAY", "wayland-gone"}}},
    };
    for (const Case& c : cases) {
        QProcessEnvironment env = NoWindowSystem();
        for (const auto& [name, value] : c.set)
            env.insert(name, value);
        const ProcessRun run = RunProcess(ZADU_SELHOST_FILE, {"--lib", ZADU_LIBRARY_FILE, "--params", params}, env);
        EXPECT_EQ(run.status, QProcess::NormalExit) << c.what;
        EXPECT_EQ(run.exitCode, 1) << c.what << run.err.constData();
        EXPECT_EQ(run.out, "False") << c.what;
        EXPECT_TRUE(run.err.contains("no window can open")) << c.what << run.err.constData();
    }
}

// An X server of the test's own on a free display that demands the cookie in its
// authority file.
class XServerWithAuthorization : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable("Xvfb").isEmpty() || QStandardPaths::findExecutable("xauth").isEmpty())
            GTEST_SKIP() << "Xvfb or xauth is not installed";
        authority_ = dir_.filePath("Xauthority");
        number_ = FreeDisplayNumber();
        ASSERT_FALSE(number_.isEmpty()) << "no free X display number";
        display_ = ":" + number_;
        const ProcessRun added = RunProcess("xauth", {"-f", authority_, "add", display_, ".", Cookie()}, Offscreen());
        ASSERT_EQ(added.exitCode, 0) << added.err.constData();
        server_.start("Xvfb", {display_, "-auth", authority_, "-nolisten", "tcp", "-displayfd", "1"});
        ASSERT_TRUE(server_.waitForStarted());
        // The display number arrives on the descriptor once the server accepts clients.
        while (!server_.canReadLine() && server_.state() == QProcess::Running)
            server_.waitForReadyRead(1000);
        ASSERT_EQ(server_.readLine().trimmed(), number_.toLatin1()) << server_.readAllStandardError().constData();
    }
    void TearDown() override
    {
        if (server_.state() != QProcess::NotRunning) {
            server_.terminate();
            server_.waitForFinished();
        }
    }
    // Other X servers may run on this machine: the first number without a lock or socket.
    static QString FreeDisplayNumber()
    {
        for (int n = 60; n < 100; ++n) {
            if (!QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n))
                && !QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)))
                return QString::number(n);
        }
        return QString();
    }
    static QString Cookie()
    {
        QByteArray bytes(16, 0);
        for (char& b : bytes)
            b = char(QRandomGenerator::global()->bounded(256));
        return QString::fromLatin1(bytes.toHex());
    }

    QTemporaryDir dir_;
    QString authority_;
    QString number_, display_;
    QProcess server_;
};

TEST_F(XServerWithAuthorization, ARefusedConnectionGivesFalseAndTheRightCookieGetsIn)
{
    const QString params = WriteFile(dir_, "params.txt", "Sprache=DEU\r\n");
    const QString wrong = WriteFile(dir_, "wrong", "not an authority file");
    struct Case {
        QString authority, platform;
        QByteArray reason;
    };
    const Case cases[] = {
        {wrong, QString(), "refuses the connection"},
        {dir_.filePath("missing"), QString(), "refuses the connection"},
        // A usable display does not help a plugin that is not there.
        {authority_, QStringLiteral("bogus"), "no platform plugin \"bogus\""},
    };
    for (const Case& c : cases) {
        QProcessEnvironment env = NoWindowSystem();
        env.insert("DISPLAY", display_);
        env.insert("XAUTHORITY", c.authority);
        if (!c.platform.isEmpty())
            env.insert("QT_QPA_PLATFORM", c.platform);
        const ProcessRun run = RunProcess(ZADU_SELHOST_FILE, {"--lib", ZADU_LIBRARY_FILE, "--params", params}, env);
        EXPECT_EQ(run.status, QProcess::NormalExit) << c.reason.constData();
        EXPECT_EQ(run.exitCode, 1) << run.err.constData();
        EXPECT_EQ(run.out, "False");
        EXPECT_TRUE(run.err.contains(c.reason)) << run.err.constData();
    }
    // The same check lets the host's real authorization through.
    const QByteArray savedDisplay = qgetenv("DISPLAY"), savedAuthority = qgetenv("XAUTHORITY"),
                     savedPlatform = qgetenv("QT_QPA_PLATFORM");
    qunsetenv("QT_QPA_PLATFORM");
    qputenv("DISPLAY", display_.toLatin1());
    qputenv("XAUTHORITY", QFile::encodeName(authority_));
    EXPECT_TRUE(WindowSystemReachable());
    qputenv("XAUTHORITY", QFile::encodeName(wrong));
    EXPECT_FALSE(WindowSystemReachable());
    auto restore = [](const char* name, const QByteArray& value) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    };
    restore("DISPLAY", savedDisplay);
    restore("XAUTHORITY", savedAuthority);
    restore("QT_QPA_PLATFORM", savedPlatform);
}

} // namespace
