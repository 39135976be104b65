// Benchmark measurement and the summary text of a measured benchmark.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "runner/report.h"
#include "runner/runner.h"

namespace runner {
namespace {

using Clock = std::chrono::steady_clock;

// 50 samples, each a batch of iterations lasting about 1 ms: enough samples for the trimmed
// spread to leave scheduling noise out, few enough for a benchmark to take a tenth of a second.
constexpr int SAMPLE_COUNT = 50;
constexpr auto SAMPLE_TARGET = std::chrono::milliseconds(1);
// The batch stops doubling here, so that a body too fast for the clock to see (one the
// compiler emptied, say) still ends: 2^30 iterations is about a second at 1 ns each.
constexpr std::uint64_t MAX_BATCH = 1ULL << 30;
// The median is right-aligned in 14 columns, so that the figures of successive benchmarks
// line up.
constexpr std::size_t MEDIAN_WIDTH = 14;

double time_batch(void (*batch)(void*, std::uint64_t), void* body, std::uint64_t iterations) {
  auto start = Clock::now();
  batch(body, iterations);
  return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
}

std::string printf_text(const char* format, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

// 1234567.5 → "1,234,567.50": groups of three digits, two decimals on the last group.
std::string thousands(double value) {
  static const double powers[] = {1e9, 1e6, 1e3, 1};
  std::string out;
  bool trailing = false;
  for (double power : powers) {
    bool last = power == 1;
    if (last || trailing || value / power >= 1) {
      if (last) {
        out += printf_text(trailing ? "%06.2f" : "%.2f", value);
      } else {
        out += printf_text(trailing ? "%03.0f" : "%.0f", std::floor(value / power));
        out += ',';
      }
      trailing = true;
    }
    value = std::fmod(value, power);
  }
  return out;
}

}  // namespace

void Bencher::run(Batch batch, void* body) {
  samples_.clear();
  if (!measure_) {
    batch(body, 1);
    return;
  }
  // Grow the batch until one takes long enough for the clock to measure it well.
  std::uint64_t iterations = 1;
  const double target = std::chrono::duration<double, std::nano>(SAMPLE_TARGET).count();
  while (time_batch(batch, body, iterations) < target && iterations < MAX_BATCH) iterations *= 2;
  for (int i = 0; i < SAMPLE_COUNT; ++i) {
    samples_.push_back(time_batch(batch, body, iterations) / static_cast<double>(iterations));
  }
}

std::string bench_summary_text(const BenchSummary& summary) {
  std::string median = thousands(summary.median_ns);
  if (median.size() < MEDIAN_WIDTH) median.insert(0, MEDIAN_WIDTH - median.size(), ' ');
  std::string text = median + " ns/iter (+/- " + thousands(summary.max_ns - summary.min_ns) + ")";
  if (summary.mb_per_second != 0) {
    text += " = " + std::to_string(summary.mb_per_second) + " MB/s";
  }
  return text;
}

}  // namespace runner
