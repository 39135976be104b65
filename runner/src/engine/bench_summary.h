// The statistics of a measured benchmark, from the samples its bencher took.
#pragma once

#include "runner/report.h"
#include "runner/test_entry.h"

namespace runner {

// The median, the spread without the outer 5% on each side, the total and (when the benchmark
// declared a byte count) the throughput of the samples of `bencher`'s last iter() call. All
// zero when it took no samples.
BenchSummary summarize(const Bencher& bencher);

}  // namespace runner
