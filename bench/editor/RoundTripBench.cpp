// Round trips on a far line: the demo's database on a private Firebird server (wire
// encryption on, as a default server has it) reached through a proxy that delays
// each direction by the argument's milliseconds and counts round trips.
//
//   BM_CheckRoundTrips/<delay>   "selhost check" of the demo's five selections (the
//                                program's start included); counter round_trips
//   BM_DialogRoundTrips/<delay>  one dialog session: shown, the first count shown,
//                                another selection and its count, OK with the
//                                server check, closed; counters rt_* are the round
//                                trips of each step (both attachments), ms_* its time

#include "editor/sSelektion.h"
#include "editor/sSelektionLive.h"
#include "host/HostEntry.h"
#include "selection/SelectionModel.h"

#include "db/DbScripts.h"
#include "tests/support/FirebirdServer.h"
#include "tests/support/RoundTripProxy.h"

#include "bench/support/BenchMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

QString u(const char* utf8) { return QString::fromUtf8(utf8); }

std::unique_ptr<FirebirdServer> server;
std::unique_ptr<QTemporaryDir> workDir;
QString databaseName;
QString selectionFile;

QString params(const RoundTripProxy& proxy)
{
    return u("DatabaseName=%1\r\nDBUserName=%2\r\nDBpassword=%3\r\nSelektion=%4\r\nMandPfad=%5/\r\n")
        .arg(proxy.Through(databaseName), server->UserName(), server->Password(), selectionFile, workDir->path());
}

// Turns the event loop until the condition holds; false after a minute.
bool waitUntil(const std::function<bool()>& condition)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > 60000)
            return false;
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
    }
    return true;
}

void BM_CheckRoundTrips(benchmark::State& state)
{
    RoundTripProxy proxy(server->Port(), std::chrono::milliseconds(state.range(0)));
    const QByteArray text = params(proxy).toUtf8();
    int roundTrips = 0;
    for (auto _ : state) {
        proxy.ResetCounts();
        QProcess check;
        check.start(QStringLiteral(ZADU_SELHOST_FILE), {u("check"), u("--selection"), selectionFile, u("--params"), u("-")});
        check.write(text);
        check.closeWriteChannel();
        if (!check.waitForFinished(120000) || check.exitCode() == 2) {
            state.SkipWithError(check.readAllStandardError().constData());
            return;
        }
        roundTrips = proxy.RoundTrips();
    }
    state.counters["round_trips"] = roundTrips;
}

// One step of the session: its round trips and its time.
struct Step {
    RoundTripProxy& proxy;
    benchmark::State& state;
    const char* name;
    QElapsedTimer clock;
    int before;
    Step(RoundTripProxy& p, benchmark::State& s, const char* n) : proxy(p), state(s), name(n), before(p.RoundTrips())
    {
        clock.start();
    }
    ~Step()
    {
        state.counters[std::string("rt_") + name] = proxy.RoundTrips() - before;
        state.counters[std::string("ms_") + name] = clock.nsecsElapsed() / 1e6;
    }
};

QString countText(TForm1& form) { return form.findChild<QLabel*>(u("LA_Treffer"))->text(); }

bool countShown(TForm1& form)
{
    const QString text = countText(form);
    return text.startsWith(u("Treffer: ")) && !text.contains(u("…"));
}

void BM_DialogRoundTrips(benchmark::State& state)
{
    RoundTripProxy proxy(server->Port(), std::chrono::milliseconds(state.range(0)));
    const QString text = params(proxy);
    for (auto _ : state) {
        proxy.ResetCounts();
        std::unique_ptr<TForm1> form;
        {
            const Step step(proxy, state, "shown");
            form = TsForm::Create<TForm1>(nullptr, THostParams::FromText(text));
            form->ReturnValue = u("False");
            form->show();
            QApplication::processEvents();
        }
        {
            const Step step(proxy, state, "first_count");
            if (!waitUntil([&] { return countShown(*form); }))
                state.SkipWithError("no count");
        }
        {
            const Step step(proxy, state, "switch");
            const QString before = countText(*form);
            form->Model().SelectionList().Next();
            if (!waitUntil([&] { return countShown(*form) && countText(*form) != before; }))
                state.SkipWithError("no count after the switch");
        }
        {
            const Step step(proxy, state, "ok");
            form->BT_OK->click();
        }
        {
            const Step step(proxy, state, "closed");
            form.reset();
        }
        state.counters["rt_all"] = proxy.RoundTrips();
        state.counters["connections"] = proxy.Connections();
    }
}

BENCHMARK(BM_CheckRoundTrips)->Arg(0)->Arg(10)->Arg(25)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DialogRoundTrips)->Arg(0)->Arg(10)->Arg(25)->Unit(benchmark::kMillisecond)->Iterations(3);

bool Prepare()
{
    try {
        server = std::make_unique<FirebirdServer>();
        databaseName = server->BuildDatabase(u("roundtrips.fdb"), DemoDatabaseScripts());
        workDir = std::make_unique<QTemporaryDir>();
        selectionFile = workDir->filePath(u("KUNDEN.sel"));
        // The demo's own files: its database file is not used, its selections are.
        const int written = QProcess::execute(QStringLiteral(ZADU_DEMODB_FILE),
                                              {workDir->filePath(u("demo.fdb")), selectionFile});
        if (written != 0)
            throw Exception(u("demodb failed"));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cannot prepare the server: %s\n", e.what());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    return RunBenchmarks(argc, argv, Prepare, [] {
        ReleaseHostEntry();
        server.reset();
        workDir.reset();
    });
}
