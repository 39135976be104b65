// The text of a benchmark's measurement in the console reports.
#include <gtest/gtest.h>

#include <cstdint>

#include "runner/report.h"

namespace runner {
namespace {

TEST(BenchSummary, DigitGroupingAndAlignment) {
  struct Case {
    double median, min, max;
    std::uint64_t mb;
    const char* text;
  };
  // The spread in the text is max - min, so 0.25 and 1.0 give 0.75. The median is right-aligned to
  // 14 characters and may grow past them. 999.999 rounds to 1000.00 without a comma, while 1234.5
  // gets one.
  const Case cases[] = {
      {0.5, 0.25, 1.0, 0, "          0.50 ns/iter (+/- 0.75)"},
      {999.999, 900, 1000, 0, "       1000.00 ns/iter (+/- 100.00)"},
      {1234.5, 1000, 3000, 0, "      1,234.50 ns/iter (+/- 2,000.00)"},
      {1000000, 0, 1000005.25, 12, "  1,000,000.00 ns/iter (+/- 1,000,005.25) = 12 MB/s"},
      {1002003004.5, 0, 7, 0, "1,002,003,004.50 ns/iter (+/- 7.00)"},
  };
  for (const Case& c : cases) {
    // A throughput of 0 leaves out the MB/s part.
    BenchSummary s{c.median, c.min, c.max, c.mb, 0};
    EXPECT_EQ(bench_summary_text(s), c.text);
  }
}

}  // namespace
}  // namespace runner
