// Speed of the data set layer: appending and walking in-memory rows, the tree order
// walk, and both directions of the dataset text. Every figure must grow linearly with
// the number of rows (100,000 rows at most 12 times 10,000 rows).

#include "platform/dataset/MemTable.h"
#include "platform/dataset/MemTableTree.h"
#include "platform/dataset/ToolDataSetToString.h"

#include "basis/BasisDefs.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include "bench/support/BenchMain.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace ds;

namespace {

// Six fields of the kinds a selection list holds.
std::unique_ptr<MemTable> SixFieldTable()
{
    auto table = std::make_unique<MemTable>();
    FieldDefList& defs = table->FieldDefs();
    defs.Add("NR", FieldType::AutoInc);
    defs.Add("NAME", FieldType::String, 50);
    defs.Add("MENGE", FieldType::Integer);
    defs.Add("BETRAG", FieldType::Float);
    defs.Add("DATUM", FieldType::DateTime);
    defs.Add("NOTIZ", FieldType::Memo);
    table->Open();
    return table;
}

void AppendRecord(MemTable& table, int i)
{
    table.Append();
    table.Fields(1)->SetAsString(QStringLiteral("Name %1").arg(i));
    table.Fields(2)->SetAsInteger(i);
    table.Fields(3)->SetAsFloat(i * 0.25);
    table.Fields(4)->SetAsDateTime(45000.0 + i / 1440.0);
    table.Fields(5)->SetAsString(QStringLiteral("Zeile 1\r\nZeile 2"));
    table.Post();
}

std::unique_ptr<MemTable> FilledTable(int rows)
{
    auto table = SixFieldTable();
    table->DisableControls();
    for (int i = 0; i < rows; ++i)
        AppendRecord(*table, i);
    table->EnableControls();
    return table;
}

void BM_MemAppend(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    for (auto _ : state) {
        auto table = SixFieldTable();
        for (int i = 0; i < rows; ++i)
            AppendRecord(*table, i);
        benchmark::DoNotOptimize(table->RecordCount());
    }
    state.SetComplexityN(rows);
    state.SetItemsProcessed(state.iterations() * rows);
}

void BM_MemWalk(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    auto table = FilledTable(rows);
    for (auto _ : state) {
        qint64 sum = 0;
        for (table->First(); !table->Eof(); table->Next())
            for (int f = 0; f < table->FieldCount(); ++f)
                sum += table->Fields(f)->Value().isValid() ? 1 : 0;
        benchmark::DoNotOptimize(sum);
    }
    state.SetComplexityN(rows);
    state.SetItemsProcessed(state.iterations() * rows);
}

// A random tree of n nodes (each created below a random earlier node or at the top),
// stored in tree order the way a node table is loaded from its file; the IDs keep the
// order in which the nodes were created.
std::unique_ptr<MemTable> TreeTable(int nodes)
{
    QRandomGenerator random(4711);
    std::vector<int> parentOf(static_cast<size_t>(nodes) + 1, 0);
    std::vector<std::vector<int>> children(static_cast<size_t>(nodes) + 1);
    for (int id = 1; id <= nodes; ++id) {
        const int parent = id == 1 || random.bounded(10) == 0 ? 0 : 1 + random.bounded(id - 1);
        parentOf[static_cast<size_t>(id)] = parent;
        children[static_cast<size_t>(parent)].push_back(id);
    }
    auto table = std::make_unique<MemTable>();
    table->FieldDefs().Add("ID", FieldType::Integer);
    table->FieldDefs().Add("Parent", FieldType::Integer);
    table->Open();
    std::vector<int> stack(children[0].rbegin(), children[0].rend());
    while (!stack.empty()) {
        const int id = stack.back();
        stack.pop_back();
        table->AppendRow({id, parentOf[static_cast<size_t>(id)]});
        const auto& below = children[static_cast<size_t>(id)];
        stack.insert(stack.end(), below.rbegin(), below.rend());
    }
    table->Tree().Activate("ID", "Parent");
    return table;
}

// The walk in tree order over a built structure, reading one field of every node.
void BM_TreeOrder(benchmark::State& state)
{
    const int nodes = static_cast<int>(state.range(0));
    auto table = TreeTable(nodes);
    const int keyField = table->FieldIndex("ID");
    table->Tree().TreeOrder(); // built once, as between two changes of the table
    for (auto _ : state) {
        qint64 sum = 0;
        for (int row : table->Tree().TreeOrderStoredRows())
            sum += table->StoredValue(row, keyField).toInt();
        benchmark::DoNotOptimize(sum);
    }
    state.SetComplexityN(nodes);
    state.SetItemsProcessed(state.iterations() * nodes);
}

// Rebuilding the structure after a change of the table, then the walk.
void BM_TreeRebuild(benchmark::State& state)
{
    const int nodes = static_cast<int>(state.range(0));
    auto table = TreeTable(nodes);
    for (auto _ : state) {
        table->Tree().Invalidate();
        const std::vector<Bookmark> order = table->Tree().TreeOrder();
        benchmark::DoNotOptimize(order.data());
    }
    state.SetComplexityN(nodes);
    state.SetItemsProcessed(state.iterations() * nodes);
}

void SetTextThroughput(benchmark::State& state, qsizetype characters)
{
    // One character of the dataset text is one byte in its file.
    state.counters["MB/s"] = benchmark::Counter(static_cast<double>(characters) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_DataSetToString(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    auto table = FilledTable(rows);
    qsizetype length = 0;
    for (auto _ : state) {
        const QString text = DataSetToString(*table);
        length = text.size();
        benchmark::DoNotOptimize(text.constData());
    }
    SetTextThroughput(state, length);
    state.SetComplexityN(rows);
}

void BM_StringToMemTable(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    const QString text = DataSetToString(*FilledTable(rows));
    for (auto _ : state) {
        MemTable table;
        StringToMemTable(table, text);
        benchmark::DoNotOptimize(table.RecordCount());
    }
    SetTextThroughput(state, text.size());
    state.SetComplexityN(rows);
}

} // namespace

BENCHMARK(BM_MemAppend)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_MemWalk)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_TreeOrder)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_TreeRebuild)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_DataSetToString)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_StringToMemTable)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

int main(int argc, char** argv) { return RunBenchmarks(argc, argv); }
