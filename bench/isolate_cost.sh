#!/usr/bin/env bash
# The isolated mode's cost per test (TESTRUN_ISOLATE=1: each test in a child process) next to
# one bare start of the program. Builds a program of 200 empty tests against the runner of a
# build directory, then runs, interleaved, RUNS times each of:
#   start      one start of the program whose filter selects no test: it starts, reads its
#              settings, runs nothing and ends
#   threaded   the 200 tests on threads (--test-threads 1 and 2)
#   isolated   the 200 tests each in a child process (--test-threads 1 and 2)
# and prints the medians of their CPU time (user + system, the program and every process it
# starts) and wall time, and the isolated mode's cost per test, (isolated - start) / 200, as a
# multiple of one start. CPU time is the measure that counts: on a shared machine wall time
# includes waiting for a core. A Windows build (a cross build whose tests run under Wine) runs
# the program under cmake/wine-run, in the build's Wine prefix; its CPU time is that of the Wine
# processes the run starts (the Wine server, started once beforehand, is not among them).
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

# Starts a program as the isolated mode starts its children (posix_spawn: a shell's fork, whose
# copy of the shell would count as part of the program's start, costs as much as a start here)
# with its output dropped, and prints the wall time and the CPU time (user + system) of the
# program and everything it started, in microseconds.
cat >"$work/launch.cpp" <<'LAUNCH'
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>

extern char** environ;

int main(int, char** argv) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[1], &actions, nullptr, argv + 1, environ) != 0) return 2;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return 2;
  auto wall = std::chrono::steady_clock::now() - start;
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  auto micros = [](const timeval& t) { return t.tv_sec * 1000000L + t.tv_usec; };
  std::printf("%ld %ld\n",
              static_cast<long>(std::chrono::duration_cast<std::chrono::microseconds>(wall).count()),
              micros(usage.ru_utime) + micros(usage.ru_stime));
  return 0;
}
LAUNCH
"${HOST_CXX:-c++}" -std=c++20 -O2 "$work/launch.cpp" -o "$work/launch"

unset TESTRUN_ISOLATE TESTRUN_THREADS TESTRUN_NOCAPTURE
# "WALL CPU" in microseconds for one run of the program, isolated or not ("1" or ""), with the
# given words.
time_once() {
  local isolate=$1
  shift
  if [[ -n $isolate ]]; then
    TESTRUN_ISOLATE=1 "$work/launch" "${run[@]}" "$program" "$@"
  else
    "$work/launch" "${run[@]}" "$program" "$@"
  fi
}

# The median of a column of numbers (microseconds), in milliseconds with three decimals.
median_ms() {
  sort -n | awk '{ v[NR] = $1 } END { printf "%.3f", v[int((NR + 1) / 2)] / 1000 }'
}

none=(--exact -- "no test has this name")
kinds=(start threaded1 isolated1 threaded2 isolated2)
time_once "" "${none[@]}" >/dev/null  # the first start under Wine brings its server up
declare -A wall cpu
for ((i = 0; i < runs; i++)); do
  for kind in "${kinds[@]}"; do
    case $kind in
      start) sample=$(time_once "" "${none[@]}") ;;
      threaded*) sample=$(time_once "" --test-threads "${kind: -1}") ;;
      isolated*) sample=$(time_once 1 --test-threads "${kind: -1}") ;;
    esac
    wall[$kind]+="${sample% *}"$'\n'
    cpu[$kind]+="${sample#* }"$'\n'
  done
done
median() { printf '%s' "$1" | median_ms; }
start_cpu=$(median "${cpu[start]}")
start_wall=$(median "${wall[start]}")
echo "program: $tests empty tests; build: $build; median of $runs interleaved runs"
echo "one start (a filter that selects no test): CPU $start_cpu ms, wall $start_wall ms"
for threads in 1 2; do
  awk -v t="$threads" -v n="$tests" -v s="$start_cpu" -v sw="$start_wall" \
    -v tc="$(median "${cpu[threaded$threads]}")" -v tw="$(median "${wall[threaded$threads]}")" \
    -v ic="$(median "${cpu[isolated$threads]}")" -v iw="$(median "${wall[isolated$threads]}")" '
    BEGIN {
      per = (ic - s) / n
      per_wall = (iw - sw) / n
      printf "%s thread(s): CPU threaded %.1f ms, isolated %.1f ms: %.3f ms per test = %.2f starts;", t, tc, ic, per, per / s
      printf " wall threaded %.1f ms, isolated %.1f ms: %.3f ms per test = %.2f starts\n", tw, iw, per_wall, per_wall / sw
    }'
done
