#!/usr/bin/env bash
# Times whole default runs of the native_corvel suite (no arguments, every test, the runner's
# default thread count) and prints each run's wall time and the median.
#
#   bench/suite_time.sh [SUITE] [RUNS]
#
# SUITE defaults to build/release/bin/native_corvel, RUNS to 7. A run that fails stops the
# script with the suite's output and a non-zero status: only passing runs are timed.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
suite=${1:-$root/build/release/bin/native_corvel}
runs=${2:-7}

if [[ ! -x $suite ]]; then
  echo "suite_time.sh: no suite executable at $suite (build it first)" >&2
  exit 2
fi
if ! [[ $runs =~ ^[1-9][0-9]*$ ]]; then
  echo "suite_time.sh: RUNS must be a positive number, got '$runs'" >&2
  exit 2
fi

output=$(mktemp)
trap 'rm -f "$output"' EXIT

times=()
for ((i = 1; i <= runs; i++)); do
  start=$(date +%s%N)
  if ! "$suite" >"$output" 2>&1; then
    echo "run $i failed:" >&2
    cat "$output" >&2
    exit 1
  fi
  end=$(date +%s%N)
  ms=$(((end - start) / 1000000))
  times+=("$ms")
  printf 'run %d: %d.%03d s\n' "$i" $((ms / 1000)) $((ms % 1000))
done

median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR] = $1} END {
  if (NR % 2) print a[(NR + 1) / 2]; else print int((a[NR / 2] + a[NR / 2 + 1]) / 2) }')
min=$(printf '%s\n' "${times[@]}" | sort -n | head -1)
max=$(printf '%s\n' "${times[@]}" | sort -n | tail -1)
printf 'median of %d runs: %d.%03d s (min %d.%03d s, max %d.%03d s)\n' "$runs" \
  $((median / 1000)) $((median % 1000)) $((min / 1000)) $((min % 1000)) \
  $((max / 1000)) $((max % 1000))
