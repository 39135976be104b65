#!/usr/bin/env bash
# Wake-up latency and delivery cost of corvel, against the cost of a bare process start.
# Usage: bench/corvel_latency.sh [CORVEL] (default build/release/bin/corvel)
# RUNS (default 5) runs of ITERATIONS (default 200) deliveries each; one line per run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
corvel=${1:-$root/build/release/bin/corvel}
runs=${RUNS:-5}
iterations=${ITERATIONS:-200}
if [[ ! -x $corvel ]]; then
  echo "corvel_latency: no executable at $corvel (build it first)" >&2
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cxx=${CXX:-c++}
"$cxx" -O2 -std=c++20 -o "$work/latency" "$root/bench/corvel_latency/latency.cpp"
"$cxx" -O2 -std=c++20 -o "$work/trivial" "$root/bench/corvel_latency/trivial.cpp"
echo "corvel: $corvel ($runs runs x $iterations deliveries)"
for ((run = 1; run <= runs; run++)); do
  printf 'run %d: ' "$run"
  "$work/latency" "$corvel" "$work/trivial" "$iterations"
done
