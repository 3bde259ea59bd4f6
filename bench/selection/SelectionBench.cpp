// Selection files of many selections: loading and saving against pugixml parsing the
// same bytes, both linear in the number of selections; the WHERE assembly on a large
// condition tree, and reading its SQL back into a tree.

#include "selection/NodeTable.h"
#include "selection/SelectionFiles.h"
#include "selection/SelectionModel.h"
#include "selection/SqlConditionReader.h"

#include "basis/BasisDefs.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include "bench/support/BenchMain.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <map>

namespace {

// Generates selection models in memory, then times writing and reading them as files and turning
// condition trees into SQL and back. The file benchmarks draw on fillSelections, which repeats one
// sample definition in every row, and on generated, which writes each size to disk once and keeps
// the result. The SQL benchmarks share buildConditionTree instead and touch no files. Setup stays
// ahead of the timed loops, and each benchmark reports its size so that a linear fit can be made.
constexpr int kFieldLines = 200;

QStringList fieldList()
{
    QStringList lines;
    // The type cycles with i % 3: Feld0 is Char, Feld1 Integer, Feld2 Date, Feld3 Char again. The
    // first arg fills both places of %1, the second the type.
    for (int i = 0; i < kFieldLines; ++i)
        lines << QStringLiteral("Feld%1=KUNDEN.FELD%1 %2").arg(i).arg(i % 3 == 0 ? "Char" : i % 3 == 1 ? "Integer" : "Date");
    return lines;
}

// A tree of 40 nodes: the three groups, 5 settings, 28 conditions, 4 sort entries.
QString sampleDefinition()
{
    TSelectionModel model;
    model.FieldList.SetLines(fieldList());
    model.NewTree();
    // The quotes, ampersand and angle brackets have a meaning in XML, so the values cannot be
    // written there unescaped.
    for (int i = 0; i < 5; ++i)
        model.AddNode(0, model.SettingsGroupId, QStringLiteral("Einstellung %1").arg(i), QStringLiteral("Wert%1").arg(i),
                      QStringLiteral("\"Wert\" & <%1>").arg(i), QStringLiteral("NEIN"));
    int parent = model.ConditionGroupId;
    for (int i = 0; i < 28; ++i) {
        // Every fourth condition hangs directly under the condition group and the next three under
        // it: 0 takes 1 to 3, 4 takes 5 to 7, which makes seven groups of the 28.
        model.AddNode(0, i % 4 == 0 ? model.ConditionGroupId : parent, QStringLiteral("ODER Feld%1 =").arg(i),
                      QString::number(2000 + i), QStringLiteral("Wert \"%1\"").arg(i), QStringLiteral("NEIN"));
        // The ID is read from the node table's current row, so this must follow AddNode at once,
        // before another call moves the cursor.
        if (i % 4 == 0)
            parent = model.NodeTable().FieldByName(NodeFields::ID)->AsInteger();
    }
    for (int i = 0; i < 4; ++i)
        model.AddNode(0, model.SortGroupId, QStringLiteral("Feld%1").arg(i), QString::number(1000 + i),
                      QStringLiteral("fallend"), QStringLiteral("NEIN"));
    model.ApplyPrefixes();
    model.SavingQuietly = true;
    // The appended row is the one SaveCurrentSelection fills and the return statement reads, so
    // the three steps have to stay in this order.
    model.SelectionList().Append();
    model.SaveCurrentSelection();
    return model.SelectionList().FieldByName(SelectionFields::Definition)->AsString();
}

// One generated size in two forms: the path of a file for the model to load, and the content of a
// second file, held in memory for pugixml.
struct GeneratedFile {
    QString withFieldList;
    QByteArray bytesWithoutFieldList;
};

// Created on first use and kept until the program ends, because generated hands out paths inside
// it long after they were written.
QTemporaryDir& benchDir()
{
    static QTemporaryDir dir;
    return dir;
}

void fillSelections(TSelectionModel& model, int selections)
{
    // Built once per program and shared by all rows, so filling 1000 selections builds the sample
    // tree only once.
    static const QString definition = sampleDefinition();
    ds::MemTable& list = model.SelectionList();
    for (int i = 0; i < selections; ++i) {
        list.Append();
        list.FieldByName(SelectionFields::Bezeichnung)->SetAsString(QStringLiteral("Selektion %1").arg(i));
        list.FieldByName(SelectionFields::Definition)->SetAsString(definition);
        list.FieldByName(SelectionFields::SQLWhere)->SetAsString(QStringLiteral("KUNDEN.FELD1 = \"x\""));
        list.FieldByName(SelectionFields::AendBed)->SetAsString(QStringLiteral("Meier"));
        list.FieldByName(SelectionFields::AendDatum)->SetAsDateTime(45000.5);
        list.Post();
    }
}

const GeneratedFile& generated(int selections)
{
    // Google Benchmark may call a benchmark function several times while it settles the iteration
    // count; the cache keeps those calls, and the two benchmarks sharing a size, from writing the
    // files again. References into a std::map stay valid when further sizes are added.
    static std::map<int, GeneratedFile> files;
    auto it = files.find(selections);
    if (it != files.end())
        return it->second;
    TSelectionModel model;
    fillSelections(model, selections);
    GeneratedFile file;
    file.withFieldList = benchDir().filePath(QStringLiteral("bench%1.sel").arg(selections));
    model.FieldList.SetLines(fieldList());
    model.SaveSelectionsXml(file.withFieldList, QStringLiteral("Selektion"), model.SelectionList());
    const QString plain = benchDir().filePath(QStringLiteral("plain%1.sel").arg(selections));
    // The same rows are saved a second time with an empty field list, so the two files differ in
    // that list alone.
    model.FieldList.Clear();
    model.SaveSelectionsXml(plain, QStringLiteral("Selektion"), model.SelectionList());
    QFile bytes(plain);
    bytes.open(QIODevice::ReadOnly);
    file.bytesWithoutFieldList = bytes.readAll();
    return files.emplace(selections, file).first->second;
}

void BM_LoadSelections(benchmark::State& state)
{
    const GeneratedFile& file = generated(int(state.range(0)));
    for (auto _ : state) {
        // A fresh model per iteration lets each load start from an empty list; its construction
        // and destruction are therefore part of the time.
        TSelectionModel model;
        if (!model.LoadSelectionsXml(file.withFieldList, QString(), model.SelectionList()))
            state.SkipWithError("not read");
        benchmark::DoNotOptimize(model.SelectionList().RecordCount());
    }
    // Counts the size without the field list, the same number BM_PugixmlParse uses, so the two
    // byte rates can be compared directly.
    state.SetBytesProcessed(state.iterations() * file.bytesWithoutFieldList.size());
    state.SetComplexityN(state.range(0));
}

void BM_PugixmlParse(benchmark::State& state)
{
    const GeneratedFile& file = generated(int(state.range(0)));
    for (auto _ : state) {
        pugi::xml_document doc;
        // load_buffer works on a copy and leaves the bytes as they are, so each iteration parses
        // the same input. The encoding is passed explicitly instead of being detected.
        const pugi::xml_parse_result result = doc.load_buffer(file.bytesWithoutFieldList.constData(),
                                                              size_t(file.bytesWithoutFieldList.size()),
                                                              pugi::parse_default, pugi::encoding_latin1);
        if (!result)
            state.SkipWithError(result.description());
        benchmark::DoNotOptimize(doc.first_child());
    }
    state.SetBytesProcessed(state.iterations() * file.bytesWithoutFieldList.size());
    state.SetComplexityN(state.range(0));
}

void BM_SaveSelections(benchmark::State& state)
{
    const int selections = int(state.range(0));
    TSelectionModel model;
    fillSelections(model, selections);
    model.FieldList.SetLines(fieldList());
    // A name of its own keeps the saves from overwriting the files that generated has cached for
    // loading.
    const QString path = benchDir().filePath(QStringLiteral("save%1.sel").arg(selections));
    for (auto _ : state)
        benchmark::DoNotOptimize(model.SaveSelectionsXml(path, QStringLiteral("Selektion"), model.SelectionList()));
    state.SetComplexityN(selections);
}

// Conditions in groups of four: an alternative with three AND-ed children each.
void buildConditionTree(TSelectionModel& model, int conditions)
{
    model.FieldList.SetLines(fieldList());
    model.NewTree();
    int parent = model.ConditionGroupId;
    for (int i = 0; i < conditions; ++i) {
        const bool alternative = i % 4 == 0;
        // The field number wraps at kFieldLines, since larger trees have more conditions than
        // there are fields: condition 250 uses Feld50. Each field named here thus exists in the
        // list.
        model.AddNode(0, alternative ? model.ConditionGroupId : parent, QStringLiteral("Feld%1 =").arg(i % kFieldLines),
                      QString::number(2000 + i), QStringLiteral("Wert %1").arg(i), QStringLiteral("NEIN"));
        // Conditions 1 to 3 go below the ID taken after condition 0, then condition 4 replaces it;
        // 500 conditions give 125 such groups.
        if (alternative)
            parent = model.NodeTable().FieldByName(NodeFields::ID)->AsInteger();
    }
    model.ApplyPrefixes();
}

void BM_BuildWhere(benchmark::State& state)
{
    const int conditions = int(state.range(0));
    TSelectionModel model;
    buildConditionTree(model, conditions);
    for (auto _ : state)
        benchmark::DoNotOptimize(model.BuildWhere());
    state.SetComplexityN(conditions);
}

// The SQL of that tree read back into the node table of another tree: reading and
// replacing its conditions.
void BM_SqlToTree(benchmark::State& state)
{
    const int conditions = int(state.range(0));
    TSelectionModel written;
    buildConditionTree(written, conditions);
    const QString sql = written.BuildWhere();
    TSelectionModel read;
    // The reader resolves the SQL against this list, so it must be the one the written tree was
    // built with.
    read.FieldList.SetLines(fieldList());
    read.NewTree();
    for (auto _ : state) {
        // The target tree is reused: the first pass replaces the conditions of a new tree, each
        // later pass those left by the pass before.
        read.ReplaceConditions(ReadSqlCondition(sql, read.FieldList));
        benchmark::DoNotOptimize(read.NextConditionKey);
    }
    // Checked once after the timing: the tree from the last pass must give the identical SQL,
    // otherwise a reader that dropped conditions would merely look fast.
    if (read.BuildWhere() != sql)
        state.SkipWithError("the tree read gives another condition");
    state.SetComplexityN(conditions);
    state.counters["chars"] = double(sql.size());
}

// The reading alone, into the conditions without the node table.
void BM_SqlRead(benchmark::State& state)
{
    TSelectionModel written;
    buildConditionTree(written, int(state.range(0)));
    const QString sql = written.BuildWhere();
    // Compared with BM_SqlToTree at the same size, the difference is roughly the cost of
    // ReplaceConditions.
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadSqlCondition(sql, written.FieldList));
    state.SetComplexityN(state.range(0));
}

} // namespace

// Each size doubles the one before, and the oN fit uses the value every function passes to
// SetComplexityN; time that more than doubles per step shows up as a poor fit.
BENCHMARK(BM_LoadSelections)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_PugixmlParse)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_SaveSelections)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_BuildWhere)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_SqlRead)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_SqlToTree)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// Neither prepare nor finish is needed, as the input is generated on first use.
int main(int argc, char** argv) { return RunBenchmarks(argc, argv); }
