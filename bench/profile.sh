#!/usr/bin/env bash
# Instructions per no-op test, from callgrind: the runner with 1 and 2 test threads, and a bare
# thread create-and-join. Each figure is (Ir at 2*N tests - Ir at N tests) / N, so the run's
# fixed cost (option parsing, report header and summary, process start) drops out. Instruction
# counts do not depend on how busy the machine is, unlike wall time.
#
#   bench/profile.sh [PROFILE_BINARY] [N]
#
# PROFILE_BINARY defaults to build/bench/bin/runner_profile (cmake --preset bench &&
# cmake --build --preset bench), N to 1000.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
profile=${1:-$root/build/bench/bin/runner_profile}
n=${2:-1000}
if [[ ! -x $profile ]]; then
  echo "profile.sh: no executable at $profile (build the bench preset first)" >&2
  exit 2
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Total instructions (all threads) of one run of the profile binary with the given arguments.
instructions() {
  valgrind --tool=callgrind --callgrind-out-file="$work/out" "$profile" "$@" >/dev/null 2>"$work/log"
  callgrind_annotate "$work/out" 2>/dev/null | awk '/PROGRAM TOTALS/ {gsub(",", "", $1); print $1}'
}

# Instructions per unit of work: the run at 2N less the run at N, over N.
per_test() {
  local one two
  one=$(instructions "$@" "$n")
  two=$(instructions "$@" "$((2 * n))")
  echo $(((two - one) / n))
}

bare=$(per_test bare)
echo "bare thread create+join: $bare Ir per thread"
for threads in 1 2; do
  one=$(instructions runner "$n" "$threads")
  two=$(instructions runner "$((2 * n))" "$threads")
  runner=$(((two - one) / n))
  awk -v t="$threads" -v r="$runner" -v b="$bare" \
    'BEGIN { printf "runner, %d test thread(s): %d Ir per test (%.2f x bare)\n", t, r, r / b }'
done
