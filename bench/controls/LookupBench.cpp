// The lookup grid on the million-row KUNDEN database, beside the bare statement that
// its mask filter produces (same text, run with the OO API):
//
//   BM_LookupFilterFirstScreen/N  from applying the mask until the first screen of
//                                 matching rows (30, or all when fewer) is in the
//                                 grid's table (goal: at most 1.3 x BM_RawFilterFirst30/N)
//   BM_RawFilterFirst30/N         the filter's statement prepared, run, 30 rows read
//
// N picks the mask: 0 "+Mei" (a prefix word: the UPPER() expression indexes on NAME
// and ORT find the rows), 1 "Mei" (a word anywhere: every row is read until 30
// hits), 2 "+Qxz" (a prefix word without a hit, answered by the indexes at once),
// 3 "Qxz" (a word anywhere without a hit: the server reads the whole table).
// The plan of each filter statement is printed before the figures.

#include "bench/fbclient/BigKundenDatabase.h"
#include "bench/support/BenchMain.h"

#include "basis/Exceptions.h"
#include "controls/sDBCtrl.h"
#include "controls/sGridBtn.h"
#include "data/sTable.h"
#include "forms/sGrid.h"
#include "forms/sGridColumns.h"
#include "platform/dataset/MemTable.h"
#include "platform/fbclient/Database.h"
#include "platform/fbclient/SqlClauses.h"
#include "platform/fbclient/Statement.h"
#include "platform/fbclient/Transaction.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

const char* const Masks[] = {"+Mei", "Mei", "+Qxz", "Qxz"};
constexpr int MaskCount = 4;
constexpr int kScreenRows = 30;

std::unique_ptr<TFGridButton> LookupDialog()
{
    auto form = TsForm::Create<TFGridButton>(nullptr);
    form->TA_1->SetSQLText(QStringLiteral("select KDNR, NAME, VORNAME, ORT from KUNDEN"));
    form->GR_1->Columns()->clear();
    for (const char* name : {"KDNR", "NAME", "VORNAME", "ORT"})
        form->GR_1->Columns()->Add()->SetFieldName(QString::fromLatin1(name));
    form->SetDatabase(&BigKundenConnection());
    return form;
}

// The start steps run once the dialog has been shown.
bool ShowAndStart(TFGridButton& form)
{
    form.show();
    QElapsedTimer limit;
    limit.start();
    while (form.RunningSql().isEmpty() && limit.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    return !form.RunningSql().isEmpty();
}

bool WaitForFirstScreen(TFGridButton& form)
{
    QElapsedTimer limit;
    limit.start();
    while (form.Busy() && form.ReceivedRows() < kScreenRows) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        if (limit.elapsed() > 60000)
            return false;
    }
    return true;
}

// The worker has read what the grid asked for and waits.
void WaitUntilIdle(TFGridButton& form)
{
    QElapsedTimer limit;
    limit.start();
    while (form.Busy() && limit.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    QApplication::processEvents();
}

// The statement the dialog runs for a mask, taken from the dialog itself.
QString FilterStatement(int mask)
{
    auto form = LookupDialog();
    ShowAndStart(*form);
    WaitForFirstScreen(*form);
    form->ED_Mask->setText(QString::fromLatin1(Masks[mask]));
    form->ApplyMask();
    WaitForFirstScreen(*form);
    return form->RunningSql();
}

void BM_LookupFilterFirstScreen(benchmark::State& state)
{
    try {
        auto form = LookupDialog();
        ShowAndStart(*form);
        WaitUntilIdle(*form);
        QElapsedTimer clock;
        qint64 firstScreenAt = -1;
        QEventLoop waiting;
        QObject::connect(form.get(), &TFGridButton::FirstScreen, form.get(), [&] {
            firstScreenAt = clock.nsecsElapsed();
            waiting.quit();
        });
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &waiting, &QEventLoop::quit);
        for (auto _ : state) {
            firstScreenAt = -1;
            clock.start();
            form->ED_Mask->setText(QString::fromLatin1(Masks[state.range(0)]));
            form->ApplyMask();
            if (firstScreenAt < 0) {
                limit.start(60000);
                waiting.exec(); // sleeps until the rows are there
            }
            if (firstScreenAt < 0)
                state.SkipWithError("no first screen within a minute");
            state.SetIterationTime(double(firstScreenAt) / 1e9);
            state.counters["rows"] = std::min(form->ReceivedRows(), int(TFGridButton::kScreenRows));
            form->ED_Mask->clear();
            form->ApplyMask();
            WaitUntilIdle(*form);
        }
    } catch (const Exception& e) {
        state.SkipWithError(e.what());
    }
}

void BM_RawFilterFirst30(benchmark::State& state)
{
    try {
        const QString sql = FilterStatement(int(state.range(0)));
        fb::Database& db = BigKundenConnection();
        fb::Transaction tr(&db, {QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("read")});
        int rows = 0;
        for (auto _ : state) {
            tr.StartTransaction();
            fb::Statement statement(&db, &tr);
            statement.SetSQL(sql);
            statement.Prepare();
            statement.ExecQuery();
            rows = 0;
            while (rows < kScreenRows && statement.Next()) {
                for (int c = 0; c < statement.ColumnCount(); ++c)
                    benchmark::DoNotOptimize(statement.Value(c));
                ++rows;
            }
            statement.Close();
            tr.Rollback();
        }
        state.counters["rows"] = rows;
    } catch (const Exception& e) {
        state.SkipWithError(e.what());
    }
}

BENCHMARK(BM_LookupFilterFirstScreen)->DenseRange(0, MaskCount - 1)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_RawFilterFirst30)->DenseRange(0, MaskCount - 1)->Unit(benchmark::kMillisecond)->UseRealTime();

bool Prepare()
{
    if (!PrepareBigKundenDatabase())
        return false;
    try {
        for (int mask = 0; mask < MaskCount; ++mask) {
            const QString sql = FilterStatement(mask);
            fb::Transaction tr(&BigKundenConnection(), {QStringLiteral("read_committed"), QStringLiteral("read")});
            tr.StartTransaction();
            fb::Statement statement(&BigKundenConnection(), &tr);
            statement.SetSQL(sql);
            statement.Prepare();
            std::fprintf(stderr, "mask %s: %s\n  %s\n", Masks[mask], qPrintable(sql), qPrintable(statement.Plan()));
        }
    } catch (const Exception& e) {
        std::fprintf(stderr, "cannot show the plans: %s\n", e.what());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    return RunBenchmarks(argc, argv, Prepare, [] { BigKundenConnection().Disconnect(); });
}
