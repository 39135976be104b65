// Bencher::iter's calls of its body, and black_box.
#include <gtest/gtest.h>

#include <memory>
#include <numeric>

#include "engine/bench_measurement.h"
#include "runner/black_box.h"
#include "runner/test_entry.h"

namespace runner {
namespace {

TEST(BencherIter, UnmeasuredRunsTheBodyOnceAndTakesNoSample) {
  Bencher bencher = BenchMeasurement::make(false);
  int calls = 0;
  bencher.iter([&] { ++calls; });
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(BenchMeasurement::samples(bencher).empty());
}

TEST(BencherIter, MeasuredCallsTheBodyForEveryIterationOfEverySample) {
  Bencher bencher = BenchMeasurement::make(true);
  std::uint64_t calls = 0;
  // A const callable returning a value, whose state lives outside it.
  const auto body = [&calls] { return ++calls; };
  bencher.iter(body);
  const std::vector<double>& samples = BenchMeasurement::samples(bencher);
  ASSERT_EQ(samples.size(), 50u);
  // The calibration batches double from one up to a power of two, 2^k, which each of the 50
  // samples then runs: 2^(k+1) - 1 calls, then 50 * 2^k.
  std::uint64_t batch = 1;
  while ((2 * batch - 1) + 50 * batch < calls) batch *= 2;
  EXPECT_EQ((2 * batch - 1) + 50 * batch, calls);
  for (double sample : samples) EXPECT_GT(sample, 0.0);
}

TEST(BencherIter, AnExceptionLeavesIterAtOnce) {
  Bencher bencher = BenchMeasurement::make(true);
  int calls = 0;
  EXPECT_THROW(bencher.iter([&] {
    if (++calls == 3) throw 3;
  }),
               int);
  EXPECT_EQ(calls, 3);
}

TEST(BlackBox, ReturnsTheLvalueItselfAndMovesAnRvalue) {
  int value = 41;
  int& same = black_box(value);
  EXPECT_EQ(&same, &value);
  ++black_box(value);
  EXPECT_EQ(value, 42);
  auto owner = std::make_unique<int>(7);
  int* pointee = owner.get();
  std::unique_ptr<int> moved = black_box(std::move(owner));
  EXPECT_EQ(moved.get(), pointee);
  EXPECT_EQ(owner, nullptr);  // NOLINT(bugprone-use-after-move): moving leaves it empty
}

}  // namespace
}  // namespace runner
