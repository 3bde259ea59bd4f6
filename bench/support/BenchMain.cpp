#include "bench/support/BenchMain.h"

#include "basis/BasisDefs.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

int RunBenchmarks(int argc, char** argv, const std::function<bool()>& prepare, const std::function<void()>& finish)
{
    QCoreApplication app(argc, argv);
    return RunBenchmarksIn(argc, argv, prepare, finish);
}

int RunBenchmarksIn(int argc, char** argv, const std::function<bool()>& prepare, const std::function<void()>& finish)
{
    BasisInitialize();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (prepare && !prepare())
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (finish)
        finish();
    BasisFinalize();
    return 0;
}
