// The grid over an in-memory table, as a form's short list (the selection dialog's
// list of stored selections): one cursor step with the repaint that follows, on the
// offscreen platform. A step costs little and does not grow with the rows shown.
//
//   BM_GridCursorMoveMem/N  Next or Prior on a table of N rows, then the events
//                           (the repaint) processed

#include "bench/support/BenchMain.h"

#include "forms/sGrid.h"
#include "platform/dataset/MemTable.h"

#include <QApplication>
#include <QDialog>
#include <QScrollBar>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

std::unique_ptr<ds::MemTable> MakeList(int rows)
{
    auto table = std::make_unique<ds::MemTable>();
    table->FieldDefs().Add(QStringLiteral("BEZEICHNUNG"), ds::FieldType::String, 60);
    table->CreateTable();
    table->Open();
    for (int i = 0; i < rows; ++i)
        table->AppendRow({QVariant(QStringLiteral("Selektion %1").arg(i))});
    table->First();
    return table;
}

void BM_GridCursorMoveMem(benchmark::State& state)
{
    std::unique_ptr<ds::MemTable> table = MakeList(int(state.range(0)));
    ds::DataSource source(table.get());
    QDialog dialog;
    dialog.resize(180, 380);
    auto* layout = new QVBoxLayout(&dialog);
    auto* grid = new TsGrid(&dialog);
    layout->addWidget(grid);
    grid->SetDataSource(&source);
    dialog.show();
    grid->setFocus();
    QApplication::processEvents();
    for (auto _ : state) {
        if (table->RecNo() == 1)
            table->Next();
        else
            table->Prior();
        QApplication::processEvents();
    }
    state.counters["rows_shown"] = grid->model()->rowCount();
    state.counters["scroll_bar"] = grid->verticalScrollBar()->isVisible() ? 1 : 0;
}

BENCHMARK(BM_GridCursorMoveMem)->Arg(4)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RunBenchmarks(argc, argv);
}
