// A Qt host as such programs are written: its application lives in main, it loads
// the library, may call showform once, and ends in one of the ways hosts end.
//   qt_host LIBRARY PARAMSFILE SHOW UNLOAD [DATABASE]
//     SHOW    none    the library is loaded, never called
//             ok      the dialog is shown and confirmed
//             term    the dialog is shown and the host sends itself SIGTERM
//             refuse  while the dialog is shown, an edit of the host's own table is
//                     refused for want of an operator, which asks the application to
//                     end; the host then calls again and confirms
//             refuse-exec  the same, with the call made from the host's own event
//                     loop, which the request ends
//             cancel-on-cue  the dialog is shown, "shown" goes to standard error, and
//                     on a line from standard input Abbruch is pressed; once the
//                     result is out, the host waits for another line and goes on
//             ok-cancel-on-cue  the same, with OK pressed first and Abbruch while
//                     OK's check waits
//     UNLOAD  before  dlclose while the application lives
//             after   the application is destroyed, then dlclose
//             never   main returns without dlclose
//     DATABASE  the host attaches to it itself before the call (the engine is then
//               in the process) and stays attached to the end; refuse needs it
// Standard output stays buffered to the end, as a host's would be when piped: a
// crash at exit loses it. It reports the result and whether the host's signal
// dispositions came back unchanged.

#include "host/zaDuruvadev.h"

#include "basis/BasisDefs.h"
#include "basis/Exceptions.h"
#include "data/sTable.h"
#include "platform/fbclient/Database.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <dlfcn.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>

namespace {

void hostHangup(int) {}

// What a host might have set up: its own handler, an ignored signal, defaults.
void setHostSignals()
{
    std::signal(SIGHUP, hostHangup);
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}

bool hostSignalsIntact()
{
    struct Expected {
        int signal;
        void (*handler)(int);
    };
    const Expected expected[] = {{SIGHUP, hostHangup}, {SIGPIPE, SIG_IGN}, {SIGINT, SIG_DFL}, {SIGTERM, SIG_DFL}};
    for (const Expected& e : expected) {
        struct sigaction now {};
        ::sigaction(e.signal, nullptr, &now);
        if ((now.sa_flags & SA_SIGINFO) != 0 || now.sa_handler != e.handler)
            return false;
    }
    return true;
}

fb::Database* hostDatabase = nullptr;

// The host's own table, edited without an operator: the lock register answers that
// there is no permission, and the application is asked to end.
void refuseAnEdit()
{
    BasisInitialize();
    BasisDefs->SetValue(QStringLiteral("BED_PROG"), QString());
    TsTable table;
    table.SetDatabase(hostDatabase);
    table.SetTablename(QStringLiteral("KUNDEN"));
    table.Open();
    try {
        table.Edit();
    } catch (const EAbort&) {
        std::printf("edit refused\n");
    }
}

// Says where the host is and waits for the test's line.
void waitForCue(const char* where)
{
    std::fprintf(stderr, "%s\n", where);
    std::fflush(stderr);
    std::string line;
    std::getline(std::cin, line);
}

void actWhenShown(const std::string& show)
{
    QWidget* dialog = QApplication::activeModalWidget();
    if (dialog == nullptr) {
        QTimer::singleShot(10, [show] { actWhenShown(show); });
        return;
    }
    if (show == "term")
        std::raise(SIGTERM);
    if (show == "cancel-on-cue" || show == "ok-cancel-on-cue") {
        waitForCue("shown");
        auto* cancel = dialog->findChild<QPushButton*>(QStringLiteral("BT_Cancel"));
        auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("BT_OK"));
        if (show == "ok-cancel-on-cue" && ok && cancel) {
            QTimer::singleShot(500, cancel, &QPushButton::click);
            ok->click();
        } else if (cancel) {
            cancel->click();
        }
        return;
    }
    if (show == "refuse") {
        refuseAnEdit();
        return;
    }
    if (auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("BT_OK")))
        ok->click();
}

void showOnce(showform_fn entry, const std::string& params, const std::string& show)
{
    QTimer::singleShot(0, [show] { actWhenShown(show); });
    std::printf("%s\n", entry(0, params.c_str()));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5 && argc != 6)
        return 2;
    const std::string show = argv[3];
    const std::string unload = argv[4];
    std::ifstream in(argv[2], std::ios::binary);
    const std::string params((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    auto app = std::make_unique<QApplication>(argc, argv);
    setHostSignals();
    fb::Database database;
    hostDatabase = &database;
    if (argc == 6) {
        database.SetDatabaseName(QString::fromLocal8Bit(argv[5]));
        database.SetUserName(QStringLiteral("SYSDBA"));
        database.Connect();
    }

    void* lib = ::dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr)
        return 2;
    auto entry = reinterpret_cast<showform_fn>(::dlsym(lib, "showform"));
    if (entry == nullptr)
        return 2;
    if (show == "refuse") {
        showOnce(entry, params, "refuse");
        showOnce(entry, params, "ok");
    } else if (show == "refuse-exec") {
        QTimer::singleShot(0, [entry, &params] { showOnce(entry, params, "refuse"); });
        std::printf("exec %d\n", QApplication::exec());
        showOnce(entry, params, "ok");
    } else if (show == "cancel-on-cue" || show == "ok-cancel-on-cue") {
        showOnce(entry, params, show);
        std::fflush(stdout);
        waitForCue("returned");
    } else if (show != "none") {
        showOnce(entry, params, show);
    }
    std::printf("signals %s\n", hostSignalsIntact() ? "kept" : "changed");

    if (unload == "before") {
        ::dlclose(lib);
        app.reset();
    } else if (unload == "after") {
        app.reset();
        ::dlclose(lib);
    } else if (unload != "never") {
        return 2;
    }
    std::printf("end\n");
    return 0;
}
