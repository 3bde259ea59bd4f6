// The property grid on selection trees of growing size: loading the text image into
// the grid and showing it should grow linearly; collapsing and expanding a group and
// moving the cursor should cost the same whatever the size of the tree.

#include "bench/support/BenchMain.h"

#include "editor/sDataGrid.h"
#include "selection/NodeTable.h"

#include "platform/dataset/MemTableTree.h"
#include "platform/dataset/ToolDataSetToString.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

// Three groups; below the condition group, conditions with three sub-conditions each;
// two sort nodes. `nodes` rows in all.
QString SelectionTreeImage(int nodes)
{
    ds::MemTable table;
    DefineNodeTableFields(table.FieldDefs());
    table.CreateTable();
    table.Open();
    const int fields = table.FieldCount();
    const auto add = [&](int id, int parent, const QString& label, const QString& value, const QString& button) {
        std::vector<QVariant> values(static_cast<size_t>(fields));
        values[static_cast<size_t>(table.FieldIndex(NodeFields::ID))] = id;
        values[static_cast<size_t>(table.FieldIndex(NodeFields::Parent))] = parent;
        values[static_cast<size_t>(table.FieldIndex(NodeFields::Bezeichnung))] = label;
        values[static_cast<size_t>(table.FieldIndex(NodeFields::Wert))] = value;
        values[static_cast<size_t>(table.FieldIndex(NodeFields::Button))] = button;
        values[static_cast<size_t>(table.FieldIndex(NodeFields::Visible))] = QStringLiteral("V");
        values[static_cast<size_t>(table.FieldIndex(NodeFields::ReadOnly))] =
            parent == 0 ? QStringLiteral("JA") : QStringLiteral("NEIN");
        table.AppendRow(values);
    };
    add(1, 0, QStringLiteral("Einstellungen"), {}, {});
    add(2, 0, QStringLiteral("Selektion"), {}, {});
    add(3, 0, QStringLiteral("Sortierung"), {}, {});
    int id = 4;
    int condition = 0;
    while (id <= nodes - 2) {
        const bool top = (id - 4) % 4 == 0;
        if (top)
            condition = id;
        add(id, top ? 2 : condition, (top ? QStringLiteral("ODER ORT%1 =") : QStringLiteral("UND PLZ%1 =")).arg(id),
            QStringLiteral("Wert %1").arg(id), QString::number(id % 6));
        ++id;
    }
    add(id++, 3, QStringLiteral("ORT"), QStringLiteral("steigend"), QStringLiteral("2"));
    add(id, 3, QStringLiteral("NAME"), QStringLiteral("fallend"), QStringLiteral("2"));
    return DataSetToString(table);
}

void ShowGrid(TsDatagrid& grid)
{
    QCoreApplication::processEvents();
    grid.viewport()->repaint();
}

void BM_GridLoadTree(benchmark::State& state)
{
    const QString image = SelectionTreeImage(static_cast<int>(state.range(0)));
    TsDatagrid grid;
    grid.resize(600, 800);
    grid.show();
    for (auto _ : state) {
        grid.SetFielddefsText(image);
        ShowGrid(grid);
    }
    if (grid.NodeTable().StoredRowCount() != state.range(0))
        state.SkipWithError("the tree did not load whole");
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_GridLoadTree)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

// One step: a group in the middle of the tree collapsed and expanded again, and the
// cursor moved down one row and back. With `paint`, the grid also repaints after the
// step, which costs the same for every size (the rows on the screen).
void ExpandCollapseSteps(benchmark::State& state, bool paint)
{
    const int nodes = static_cast<int>(state.range(0));
    TsDatagrid grid;
    grid.resize(600, 800);
    grid.show();
    grid.SetFielddefsText(SelectionTreeImage(nodes));
    ShowGrid(grid);
    const int middle = 4 + ((nodes - 6) / 2) / 4 * 4;
    const ds::Bookmark group = grid.NodeTable().Tree().FindNode(middle);
    const ds::Bookmark child = grid.NodeTable().Tree().FindNode(middle + 1);
    grid.GotoNode(group);
    for (auto _ : state) {
        grid.CollapseNode(group);
        grid.ExpandNode(group);
        grid.GotoNode(child);
        grid.GotoNode(group);
        if (paint)
            ShowGrid(grid);
    }
    if (grid.CurrentNode() != group || !grid.NodeTable().Tree().IsExpanded(group))
        state.SkipWithError("the grid did not follow");
}

void BM_GridExpandCollapse(benchmark::State& state)
{
    ExpandCollapseSteps(state, false);
}
BENCHMARK(BM_GridExpandCollapse)->Arg(50)->Arg(5000)->Unit(benchmark::kMicrosecond);

void BM_GridExpandCollapsePainted(benchmark::State& state)
{
    ExpandCollapseSteps(state, true);
}
BENCHMARK(BM_GridExpandCollapsePainted)->Arg(50)->Arg(5000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    return RunBenchmarks(argc, argv);
}
