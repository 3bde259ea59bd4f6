#pragma once
// The common main of the benchmark programs: a Qt core application (unless the
// program made its own application first), the settings
// registry and Google Benchmark's own arguments. prepare runs before any timing and
// may refuse (false ends the program with 1); finish runs after the benchmarks.

#include <functional>

int RunBenchmarks(int argc, char** argv, const std::function<bool()>& prepare = {},
                  const std::function<void()>& finish = {});
