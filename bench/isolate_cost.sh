#!/usr/bin/env bash
# The isolated mode's cost per test (TESTRUN_ISOLATE=1: each test in a child process) next to
# one start of the program. Builds a program of 200 empty tests against the runner of a build
# directory, then takes the median wall time of RUNS runs of each of:
#   threaded   the 200 tests on threads (--test-threads 1 and 2)
#   isolated   the 200 tests each in a child process (--test-threads 1 and 2)
#   start      one start of the program that lists its tests (--list)
# and prints the extra time per test of the isolated mode over the threaded one, and that
# time over one start. A Windows build (a cross build whose tests run under Wine) runs the
# program under cmake/wine-run, in the build's Wine prefix.
#
#   bench/isolate_cost.sh [BUILD_DIR] [RUNS]
#
# BUILD_DIR defaults to build/release (it needs the runner and the process library built:
# `cmake --build BUILD_DIR --target runner`), RUNS to 11.
set -euo pipefail
[[ -n ${EPOCHREALTIME:-} ]] || { echo "isolate_cost.sh: needs bash 5 (EPOCHREALTIME)" >&2; exit 2; }
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
runs=${2:-11}
tests=200

cache=$build/CMakeCache.txt
[[ -f $cache ]] || { echo "isolate_cost.sh: $build is no CMake build directory" >&2; exit 2; }
# The compiler the build chose (a toolchain file's compiler is not in the cache).
cxx=$(sed -n 's/^set(CMAKE_CXX_COMPILER "\(.*\)")$/\1/p' "$build"/CMakeFiles/*/CMakeCXXCompiler.cmake |
  head -n1)
runner_lib=$(find "$build/runner" -maxdepth 1 -name 'librunner.a' | head -n1)
process_lib=$(find "$build" -name 'librunner_subprocess.a' -o -name 'libsubprocess.a' | head -n1)
base_lib=$(find "$build" -name 'librunner_base.a' -o -name 'libbase.a' | head -n1)
if [[ -z $runner_lib || -z $process_lib || -z $base_lib ]]; then
  echo "isolate_cost.sh: build the runner in $build first (--target runner)" >&2
  exit 2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/empty_tests.cpp" <<EOF
#include <runner/test.h>

#include <array>

namespace {
constexpr auto rows = [] {
  std::array<int, $tests> numbers{};
  for (int i = 0; i < $tests; ++i) numbers[i] = i;
  return numbers;
}();
}  // namespace

RUNNER_TEST_TABLE(empty, rows) {}

int main(int argc, char** argv) {
  return runner::run_registered(argc, argv);
}
EOF

run=()
flags=(-pthread)
program=$work/empty_tests
if grep -q '^set(CMAKE_SYSTEM_NAME "Windows")' "$build"/CMakeFiles/*/CMakeSystem.cmake; then
  program=$work/empty_tests.exe
  flags+=(-static)
  export WINE_RUN_PREFIX=$build/wineprefix
  run=("$root/cmake/wine-run")
fi
"$cxx" -std=c++20 -O2 -I"$root/runner/include" "$work/empty_tests.cpp" "$runner_lib" \
  "$process_lib" "$base_lib" "${flags[@]}" -o "$program"

unset TESTRUN_ISOLATE TESTRUN_THREADS TESTRUN_NOCAPTURE
# Microseconds of wall time of one run of the program, isolated or not ("1" or ""), with the
# given words.
time_once() {
  local isolate=$1
  shift
  local start end
  start=${EPOCHREALTIME/[.,]/}
  if [[ -n $isolate ]]; then
    TESTRUN_ISOLATE=1 "${run[@]}" "$program" "$@" >/dev/null
  else
    "${run[@]}" "$program" "$@" >/dev/null
  fi
  end=${EPOCHREALTIME/[.,]/}
  echo $((end - start))
}

# The median of RUNS timings, in milliseconds with three decimals.
median_ms() {
  local samples=()
  for ((i = 0; i < runs; i++)); do samples+=("$(time_once "$@")"); done
  printf '%s\n' "${samples[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p" |
    awk '{ printf "%.3f", $1 / 1000 }'
}

time_once "" --list >/dev/null  # the first start under Wine brings its server up
start=$(median_ms "" --list)
echo "program: $tests empty tests; build: $build; median of $runs runs"
echo "one start (--list): $start ms"
for threads in 1 2; do
  threaded=$(median_ms "" --test-threads "$threads")
  isolated=$(median_ms 1 --test-threads "$threads")
  awk -v t="$threads" -v a="$threaded" -v b="$isolated" -v s="$start" -v n="$tests" 'BEGIN {
    per = (b - a) / n
    printf "%s thread(s): threaded %.1f ms, isolated %.1f ms: %.3f ms more per test = %.2f starts\n",
           t, a, b, per, per / s
  }'
done
