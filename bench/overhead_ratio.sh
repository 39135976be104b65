#!/usr/bin/env bash
# The runner's wall time per no-op test over a bare thread create-and-join, with 1 and with 2
# test threads. Each of RUNS runs of bench/runner_overhead measures the three cases REPS times
# in random interleaving (so a change in the machine's load touches all three alike) and
# gives the ratios of their medians; one line per run, then the median, min and max of each
# ratio over the runs.
#
#   bench/overhead_ratio.sh [RUNNER_OVERHEAD] [RUNS] [REPS]
#
# RUNNER_OVERHEAD defaults to build/bench/bin/runner_overhead, RUNS to 5, REPS to 5.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
binary=${1:-$root/build/bench/bin/runner_overhead}
runs=${2:-5}
reps=${3:-5}
if [[ ! -x $binary ]]; then
  echo "overhead_ratio.sh: no executable at $binary (build the bench preset first)" >&2
  exit 2
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for ((i = 1; i <= runs; i++)); do
  "$binary" --benchmark_repetitions="$reps" --benchmark_enable_random_interleaving=true \
    --benchmark_out_format=json --benchmark_out="$work/run$i.json" >/dev/null 2>&1
done
python3 - "$work" "$runs" <<'PY'
import json, statistics, sys
work, runs = sys.argv[1], int(sys.argv[2])
ratios = {1: [], 2: []}
for i in range(1, runs + 1):
    samples = {}
    with open(f"{work}/run{i}.json") as f:
        for b in json.load(f)["benchmarks"]:
            if b.get("run_type", "iteration") == "iteration":
                samples.setdefault(b["run_name"], []).append(b["per_test"] * 1e6)
    per_test = {name: statistics.median(values) for name, values in samples.items()}
    bare = per_test["BM_BareThreadCreateJoin/real_time"]
    one = per_test["BM_RunnerPerTest/1/real_time"]
    two = per_test["BM_RunnerPerTest/2/real_time"]
    ratios[1].append(one / bare)
    ratios[2].append(two / bare)
    print(f"run {i} (medians of {len(samples['BM_BareThreadCreateJoin/real_time'])}): bare {bare:.1f} us, runner 1 thread {one:.1f} us ({one / bare:.2f} x), "
          f"2 threads {two:.1f} us ({two / bare:.2f} x)")
for threads, values in ratios.items():
    print(f"{threads} test thread(s): median {statistics.median(values):.2f} x bare "
          f"(min {min(values):.2f}, max {max(values):.2f}, {runs} runs)")
PY
