// The selection dialog: showform until the dialog is on screen with a file of many
// selections, against the work it cannot avoid (reading that file and attaching the
// database); switching between two large selections, against reading one tree from
// its text.

#include "editor/sSelektion.h"
#include "host/HostEntry.h"
#include "selection/NodeTable.h"
#include "selection/SelectionModel.h"

#include "db/DbScripts.h"
#include "platform/fbclient/Database.h"
#include "platform/fbclient/DatabaseBuilder.h"

#include "basis/Codec.h"
#include "bench/support/BenchMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <memory>

namespace {

// Times the editor with generated data: small builders make a tree, turn it into definition text
// and write that text into selection files, which the benchmarks then open through the host entry,
// a form or a bare model. The builders share the global work directory and database path, so
// Prepare has to run before a benchmark does. Opening and its baseline report their own measured
// time, while switching and tree reading use the library's clock.
QString u(const char* utf8) { return QString::fromUtf8(utf8); }

std::unique_ptr<QTemporaryDir> workDir;
QString databasePath;

QStringList fieldList()
{
    QStringList lines;
    // The types cycle with i, so the first lines are "Feld0=KUNDEN.FELD0 Char",
    // "Feld1=KUNDEN.FELD1 Integer" and "Feld2=KUNDEN.FELD2 Date". Both %1 marks take the same
    // number.
    for (int i = 0; i < 60; ++i)
        lines << u("Feld%1=KUNDEN.FELD%1 %2").arg(i).arg(i % 3 == 0 ? "Char" : i % 3 == 1 ? "Integer" : "Date");
    return lines;
}

// A tree of `nodes` nodes: the groups, a few settings, conditions in groups of four
// and four sort entries.
void BuildTree(TSelectionModel& model, int nodes)
{
    model.FieldList.SetLines(fieldList());
    model.NewTree();
    for (int i = 0; i < 5; ++i)
        model.AddNode(0, model.SettingsGroupId, u("Einstellung %1").arg(i), u("Wert%1").arg(i), u("Wert %1").arg(i), u("NEIN"));
    int parent = model.ConditionGroupId;
    // The 12 taken off are the three groups, five settings and four sort entries. With 40 nodes
    // that leaves 28 conditions, or seven groups of four; below 13 nodes no condition is added.
    for (int i = 0; i < nodes - 12; ++i) {
        model.AddNode(0, i % 4 == 0 ? model.ConditionGroupId : parent, u("Feld%1 =").arg(i % 60), QString::number(2000 + i),
                      u("Wert \"%1\"").arg(i), u("NEIN"));
        // Every fourth condition hangs under the condition group and becomes the parent of the
        // next three. Its ID is read from the node table's current row, so this must directly
        // follow AddNode.
        if (i % 4 == 0)
            parent = model.NodeTable().FieldByName(NodeFields::ID)->AsInteger();
    }
    for (int i = 0; i < 4; ++i)
        model.AddNode(0, model.SortGroupId, u("Feld%1").arg(i), QString::number(1000 + i), u("fallend"), u("NEIN"));
    model.ApplyPrefixes();
}

QString DefinitionOf(int nodes)
{
    TSelectionModel model;
    BuildTree(model, nodes);
    model.SavingQuietly = true;
    model.SelectionList().Append();
    model.SaveCurrentSelection();
    return model.SelectionList().FieldByName(SelectionFields::Definition)->AsString();
}

// A selection file of `count` selections, each with a tree of `nodes` nodes.
QString SelectionFile(int count, int nodes)
{
    // The library may call a benchmark function several times while it settles the iteration
    // count, so each file is written once per pair of sizes and its path reused.
    static std::map<std::pair<int, int>, QString> made;
    QString& path = made[{count, nodes}];
    if (!path.isEmpty())
        return path;
    path = workDir->filePath(u("sel_%1_%2.sel").arg(count).arg(nodes));
    // Built once and stored in every record: the selections differ in their label, not in their
    // tree.
    const QString definition = DefinitionOf(nodes);
    TSelectionModel writer;
    writer.FieldList.SetLines(fieldList());
    ds::MemTable& list = writer.SelectionList();
    for (int i = 0; i < count; ++i) {
        list.Append();
        list.FieldByName(SelectionFields::Bezeichnung)->SetAsString(u("Selektion %1").arg(i));
        list.FieldByName(SelectionFields::Definition)->SetAsString(definition);
        list.Post();
    }
    writer.SaveSelectionsXml(path, u("Selektion"), list);
    return path;
}

QByteArray Params(const QString& file)
{
    return StringToAnsi(u("DatabaseName=") + databasePath + u("\r\nDBUserName=SYSDBA\r\nSelektion=") + file + u("\r\n"));
}

// ShowFormEntry runs the dialog modally, so the timer is queued beforehand. It notes the time and
// then clicks Cancel, which lets the call return. Closing the dialog is therefore not part of the
// reported time.
void BM_EditorOpen(benchmark::State& state)
{
    const QByteArray params = Params(SelectionFile(int(state.range(0)), 40));
    for (auto _ : state) {
        QElapsedTimer clock;
        qint64 shown = 0;
        // The first pass of the dialog's event loop: the show event has run.
        QTimer::singleShot(0, [&] {
            shown = clock.nsecsElapsed();
            if (QWidget* dialog = QApplication::activeModalWidget())
                dialog->findChild<QPushButton*>(u("BT_Cancel"))->click();
        });
        clock.start();
        ShowFormEntry(0, params.constData());
        // The library expects seconds: 250,000,000 ns is reported as 0.25.
        state.SetIterationTime(double(shown) / 1e9);
    }
}

void BM_EditorOpenBaseline(benchmark::State& state)
{
    const QString file = SelectionFile(int(state.range(0)), 40);
    for (auto _ : state) {
        TSelectionModel model;
        fb::Database db;
        db.SetDatabaseName(databasePath);
        db.SetUserName(u("SYSDBA"));
        QElapsedTimer clock;
        clock.start();
        db.Connect();
        model.LoadSelectionsXml(file, QString(), model.SelectionList());
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        // Disconnecting comes after the time is taken, and the model and database objects are made
        // before the clock starts, so neither counts.
        db.Disconnect();
    }
}

void BM_EditorSwitch(benchmark::State& state)
{
    const QString file = SelectionFile(2, int(state.range(0)));
    auto form = TsForm::Create<TForm1>(nullptr, THostParams::FromText(AnsiToString(Params(file))));
    form->show();
    // Handles the events of the first show here, so that they don't fall into the first paint
    // time.
    QApplication::processEvents();
    ds::MemTable& list = form->Model().SelectionList();
    qint64 moveNs = 0, paintNs = 0;
    for (auto _ : state) {
        QElapsedTimer t; t.start();
        // With two selections, going forward from record 1 and back from record 2 makes each pass
        // a real move.
        if (list.RecNo() == 1)
            list.Next();
        else
            list.Prior();
        moveNs += t.nsecsElapsed(); t.restart();
        QApplication::processEvents();
        paintNs += t.nsecsElapsed();
    }
    state.counters["move_ms"] = double(moveNs) / 1e6 / double(state.iterations());
    state.counters["paint_ms"] = double(paintNs) / 1e6 / double(state.iterations());
    state.counters["nodes"] = form->Model().NodeTable().RecordCount();
}

void BM_TreeFromText(benchmark::State& state)
{
    const QString definition = DefinitionOf(int(state.range(0)));
    TSelectionModel model;
    ds::MemTable& list = model.SelectionList();
    list.Append();
    list.FieldByName(SelectionFields::Definition)->SetAsString(definition);
    list.Post();
    for (auto _ : state)
        model.DisplayCurrentSelection();
    state.counters["nodes"] = model.NodeTable().RecordCount();
}

// UseManualTime makes the library use the times passed to SetIterationTime. The argument is the
// number of selections here, but the number of nodes in the two benchmarks below.
BENCHMARK(BM_EditorOpen)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorOpenBaseline)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorSwitch)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreeFromText)->Arg(200)->Unit(benchmark::kMillisecond);

bool Prepare()
{
    workDir = std::make_unique<QTemporaryDir>();
    databasePath = workDir->filePath(u("bench.fdb"));
    fb::DatabaseBuilder builder(databasePath);
    for (const QString& script : DemoDatabaseScripts())
        builder.AddScriptFile(script);
    builder.Build();
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // The last argument 0 keeps a platform already set in the environment. This has to precede
    // QApplication, which picks its platform plugin when constructed.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    return RunBenchmarks(argc, argv, Prepare, [] {
        ReleaseHostEntry();
        // Deletes the directory with the database and selection files while the application object
        // still exists, rather than at static destruction.
        workDir.reset();
    });
}
