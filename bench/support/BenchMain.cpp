/*
 * Runs the registered benchmarks between BasisInitialize and BasisFinalize, giving 1 for unknown
 * arguments or a refusing prepare and 0 once they have run.
 */
#include "bench/support/BenchMain.h"

#include "basis/BasisDefs.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <memory>

int RunBenchmarks(int argc, char** argv, const std::function<bool()>& prepare, const std::function<void()>& finish)
{
    // A program that needs widgets makes its QApplication before it calls in.
    std::unique_ptr<QCoreApplication> ownApp;
    if (!QCoreApplication::instance())
        ownApp = std::make_unique<QCoreApplication>(argc, argv);
    BasisInitialize();
    // Initialize removes the arguments it knows from argv, so whatever remains is reported as
    // unrecognized.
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
