// The grid over the SQL table on KUNDEN with 10,000 and with 1,000,000 rows, on the
// offscreen platform. A move costs the same at both sizes (the goal): the grid
// holds one screenful and the table a window of it.
//
//   BM_GridPageDown/N  one PageDown, the screen filled again (back to the first
//                      row, untimed, at the end of the result)
//   BM_GridCtrlEnd/N   Ctrl+End to the last row with a full screen (Ctrl+Home
//                      back untimed)
//
// The counters rows_shown and max_window_rows say that every screen was full and
// that the table's window stayed small.

#include "bench/fbclient/BigKundenDatabase.h"
#include "bench/support/BenchMain.h"

#include "basis/Exceptions.h"
#include "data/sTable.h"
#include "forms/sGrid.h"
#include "platform/fbclient/Database.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

namespace {

constexpr int SmallRows = 10000;

// A shown dialog with the grid over the customers of one database.
struct GridOnKunden {
    explicit GridOnKunden(int rows)
    {
        db.SetDatabaseName(EnsureBigKundenDatabase(rows));
        db.SetUserName(QStringLiteral("SYSDBA"));
        db.Connect();
        table.SetDatabase(&db);
        table.SetTablename(QStringLiteral("KUNDEN"));
        dialog.resize(800, 600);
        auto* layout = new QVBoxLayout(&dialog);
        grid = new TsGrid(&dialog);
        layout->addWidget(grid);
        grid->SetDataSource(&source);
        table.Open();
        dialog.show();
        grid->setFocus();
        settle();
    }
    ~GridOnKunden()
    {
        table.Close();
        db.Disconnect();
    }

    static void settle() { QCoreApplication::processEvents(); }
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(grid, &press);
        settle();
    }

    fb::Database db;
    TsTable table;
    ds::DataSource source{&table};
    QDialog dialog;
    TsGrid* grid = nullptr;
};

// One grid per size, made at first use and dropped before the application ends.
std::map<int, std::unique_ptr<GridOnKunden>>& Grids()
{
    static std::map<int, std::unique_ptr<GridOnKunden>> grids;
    return grids;
}

GridOnKunden& Grid(int rows)
{
    auto& grid = Grids()[rows];
    if (!grid)
        grid = std::make_unique<GridOnKunden>(rows);
    return *grid;
}

void Report(benchmark::State& state, GridOnKunden& f, int maxWindow)
{
    state.counters["rows_shown"] = f.grid->model()->rowCount();
    state.counters["visible_rows"] = f.grid->VisibleRowCount();
    state.counters["max_window_rows"] = maxWindow;
}

void BM_GridPageDown(benchmark::State& state)
{
    GridOnKunden& f = Grid(int(state.range(0)));
    f.key(Qt::Key_Home, Qt::ControlModifier);
    int maxWindow = 0;
    for (auto _ : state) {
        f.key(Qt::Key_PageDown);
        maxWindow = std::max(maxWindow, f.table.StoredRowCount());
        if (f.table.Eof()) {
            state.PauseTiming();
            f.key(Qt::Key_Home, Qt::ControlModifier);
            state.ResumeTiming();
        }
    }
    Report(state, f, maxWindow);
}

void BM_GridCtrlEnd(benchmark::State& state)
{
    GridOnKunden& f = Grid(int(state.range(0)));
    int maxWindow = 0;
    for (auto _ : state) {
        state.PauseTiming();
        f.key(Qt::Key_Home, Qt::ControlModifier);
        state.ResumeTiming();
        f.key(Qt::Key_End, Qt::ControlModifier);
        maxWindow = std::max(maxWindow, f.table.StoredRowCount());
    }
    Report(state, f, maxWindow);
}

BENCHMARK(BM_GridPageDown)->Arg(SmallRows)->Arg(BigKundenRows)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GridCtrlEnd)->Arg(SmallRows)->Arg(BigKundenRows)->Unit(benchmark::kMillisecond);

bool PrepareDatabases()
{
    try {
        for (int rows : {SmallRows, BigKundenRows})
            std::printf("grid_bench: %s\n", qPrintable(EnsureBigKundenDatabase(rows)));
        return true;
    } catch (const Exception& error) {
        std::fprintf(stderr, "grid_bench: %s\n", qPrintable(error.message()));
        return false;
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RunBenchmarks(argc, argv, PrepareDatabases, [] { Grids().clear(); });
}
