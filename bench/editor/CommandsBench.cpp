// The editing commands on trees of growing size: adding a sort entry, moving it to
// the front of the sort list, and undoing the move, each with the undo step it leaves.
// The cost may grow at most linearly with the number of nodes.

#include "editor/sDataGrid.h"
#include "editor/sSelektion.h"
#include "selection/NodeTable.h"
#include "selection/SelectionModel.h"

#include "bench/support/BenchMain.h"

#include <QApplication>
#include <QListWidget>
#include <QToolButton>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

QString u(const char* utf8) { return QString::fromUtf8(utf8); }

// A dialog (not shown, no database) whose tree has `nodes` nodes: conditions in
// groups of four and sort entries.
std::unique_ptr<TForm1> DialogWithTree(int nodes)
{
    auto form = TsForm::Create<TForm1>(nullptr);
    TSelectionModel& model = form->Model();
    model.FieldList.SetLines({u("Ort=KUNDEN.ORT Char"), u("Name=KUNDEN.NAME Char")});
    form->RebuildFieldBox();
    model.NewTree();
    int parent = model.ConditionGroupId;
    for (int i = 0; i < nodes - 13; ++i) {
        model.AddNode(0, i % 4 == 0 ? model.ConditionGroupId : parent, u("Ort ="), QString::number(2000 + i),
                      QString::number(i), u("NEIN"));
        if (i % 4 == 0)
            parent = model.NodeTable().FieldByName(NodeFields::ID)->AsInteger();
    }
    for (int i = 0; i < 10; ++i)
        model.AddNode(0, model.SortGroupId, u("Name"), QString::number(1000 + i), u("steigend"), u("NEIN"));
    model.ApplyPrefixes();
    form->LB_Fields->setCurrentRow(0);
    return form;
}

enum class Step { Add, Move, Undo };

void BM_TreeCommand(benchmark::State& state, Step step)
{
    const int nodes = int(state.range(0));
    const auto form = DialogWithTree(nodes);
    TSelectionModel& model = form->Model();
    ds::MemTableTree& tree = model.NodeTable().Tree();
    for (auto _ : state) {
        // An undo puts new rows in place: the group is found again each time.
        const ds::Bookmark sortGroup = model.FindNodeById(model.SortGroupId);
        form->GR_1->GotoNode(sortGroup);
        if (step == Step::Add) {
            form->SB_Add->click();
            continue;
        }
        const ds::Bookmark last = tree.ChildrenOf(sortGroup).back();
        const int firstEntryRow = tree.ShownRowOf(sortGroup) + 1;
        form->GR_1->OnMoveRecords(form->GR_1, {last}, firstEntryRow, 2, false);
        if (step == Step::Undo)
            form->Undo();
    }
    state.SetComplexityN(nodes);
}

BENCHMARK_CAPTURE(BM_TreeCommand, Add, Step::Add)->Arg(500)->Arg(1000)->Arg(2000)->Complexity()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TreeCommand, Move, Step::Move)->Arg(500)->Arg(1000)->Arg(2000)->Complexity()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TreeCommand, MoveAndUndo, Step::Undo)->Arg(500)->Arg(1000)->Arg(2000)->Complexity()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    return RunBenchmarks(argc, argv);
}
