#!/usr/bin/env bash
# What report files cost a run: wall time and peak memory (maximum resident set) of
# bench/report_cost.cpp's runs, each without report files and with JUnit, JSON and HTML files.
#
#   bench/report_cost.sh [BUILD_DIR]
#
# BUILD_DIR (default build/rel, a Release build) must hold the runner's libraries; the program
# is compiled against them into BUILD_DIR/bench_report_cost. Cases (TESTS x BYTES, fail|pass):
#   3,000 and 4,000 failing tests printing 10 KB each; 10,000 passing tests printing nothing;
#   8 failing tests printing 100 MiB each (kept up to the 64 MiB cap). REPORT_COST_CASES, a list
# of "TESTS BYTES fail|pass" separated by commas, replaces them; a run is stopped after
# REPORT_COST_TIMEOUT seconds (default 900).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build/rel}
program=$build/bench_report_cost
${CXX:-c++} -std=c++20 -O2 -I"$root/runner/include" "$root/bench/report_cost.cpp" -o "$program" \
  "$build/runner/librunner.a" "$build/subprocess/librunner_subprocess.a" \
  "$build/base/librunner_base.a" -lpthread
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One run: prints "seconds peak_MB".
measure() {
  local files=$1 tests=$2 bytes=$3 pass=$4
  local env=(REPORT_COST_TESTS="$tests" REPORT_COST_BYTES="$bytes")
  [[ $pass == pass ]] && env+=(REPORT_COST_PASS=1)
  if [[ $files == with ]]; then
    env+=(TESTRUN_JUNIT_FILE="$work/run.xml" TESTRUN_JSON_FILE="$work/run.json"
      TESTRUN_HTML_FILE="$work/run.html")
  fi
  local start end
  start=$(date +%s.%N)
  env "${env[@]}" timeout "${REPORT_COST_TIMEOUT:-900}" /usr/bin/time -f "%M" -o "$work/rss" "$program" >/dev/null 2>&1 || true
  end=$(date +%s.%N)
  printf "%.2f %d" "$(echo "$end - $start" | bc)" "$(($(tail -n 1 "$work/rss") / 1024))"
}

printf "%-30s %16s %16s\n" "case" "no files s/MB" "3 files s/MB"
IFS=, read -r -a cases <<<"${REPORT_COST_CASES:-3000 10000 fail,4000 10000 fail,10000 0 pass,8 104857600 fail}"
for spec in "${cases[@]}"; do
  read -r tests bytes pass <<<"$spec"
  without=$(measure without "$tests" "$bytes" "$pass")
  with=$(measure with "$tests" "$bytes" "$pass")
  printf "%-30s %16s %16s\n" "$tests x $bytes $pass" "$without" "$with"
done
