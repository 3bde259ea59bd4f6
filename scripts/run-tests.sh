#!/usr/bin/env bash
# Installs what is needed, builds and runs every test.
#   run-tests.sh             release build with -Wall -Wextra, all tests
#   run-tests.sh --sanitize  debug build with ASan and UBSan, all tests; then the
#                            fuzzers (clang), each for 60 seconds from its seeds
# Every option is set here, so a build directory configured otherwise before
# (by hand or by an older script) cannot leave tests out.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/session-env.sh"
"$root/scripts/install-deps.sh"

dir="$root/build"
# The benchmarks are built too, so that they keep compiling; they run only by hand.
opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DZADU_TESTS=ON -DZADU_BENCH=ON -DZADU_FUZZ=OFF -DZADU_SANITIZE=OFF)
if [ "${1:-}" = "--sanitize" ]; then
  dir="$root/build-asan"
  opts=(-DCMAKE_BUILD_TYPE=Debug -DZADU_TESTS=ON -DZADU_BENCH=OFF -DZADU_FUZZ=OFF -DZADU_SANITIZE=ON)
  export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
fi

"$root/scripts/build.sh" "$dir" "${opts[@]}"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$dir" --output-on-failure --no-tests=error --timeout 900 --parallel "$(nproc)"

if [ "${1:-}" = "--sanitize" ]; then
  fuzz="$root/build-fuzz"
  CXX=clang++ cmake -S "$root" -B "$fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZADU_FUZZ=ON -DZADU_TESTS=OFF -DZADU_BENCH=OFF -DZADU_SANITIZE=OFF
  cmake --build "$fuzz" --target fuzz_all --parallel "$(nproc)"
  ctest --test-dir "$fuzz" --output-on-failure --no-tests=error --parallel 3
fi
