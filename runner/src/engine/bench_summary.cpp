#include "engine/bench_summary.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/bench_measurement.h"

namespace runner {

BenchSummary summarize(const Bencher& bencher) {
  std::vector<double> samples = BenchMeasurement::samples(bencher);
  BenchSummary summary;
  if (samples.empty()) return summary;
  std::sort(samples.begin(), samples.end());
  std::size_t n = samples.size();
  summary.median_ns = n % 2 == 1 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
  // The spread leaves out the outer 5% on each side, where scheduling noise lives.
  std::size_t trim = n / 20;
  summary.min_ns = samples[trim];
  summary.max_ns = samples[n - 1 - trim];
  for (double sample : samples) summary.total_ns += sample;
  if (bencher.bytes != 0 && summary.median_ns > 0) {
    // bytes per nanosecond, times 1e9 / 1e6, is megabytes per second.
    summary.mb_per_second =
        static_cast<std::uint64_t>(static_cast<double>(bencher.bytes) * 1000.0 / summary.median_ns);
  }
  return summary;
}

}  // namespace runner
