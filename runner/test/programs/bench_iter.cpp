// Benchmarks whose figures (runner_prog_bench_iter --bench) show what one iteration of
// Bencher::iter costs, and what black_box keeps: an empty body, a loop the optimiser may
// delete, the same loop kept by a volatile and by black_box. No test reads the figures.
#include <cstdint>
#include <vector>

#include "runner/runner.h"

namespace {

using runner::TestEntry;

void empty_body(runner::Bencher& b) {
  b.iter([] {});
}

void removable_loop(runner::Bencher& b) {
  b.iter([] {
    std::uint64_t sum = 0;
    for (std::uint64_t i = 0; i < 100; ++i) sum += i * i;
    (void)sum;
  });
}

void volatile_loop(runner::Bencher& b) {
  b.iter([] {
    volatile std::uint64_t sum = 0;
    for (std::uint64_t i = 0; i < 100; ++i) sum = sum + i * i;
  });
}

// The same loop kept whole: its bound and its result go through black_box.
void black_box_loop(runner::Bencher& b) {
  b.iter([] {
    std::uint64_t sum = 0;
    const std::uint64_t count = runner::black_box(std::uint64_t{100});
    for (std::uint64_t i = 0; i < count; ++i) sum += i * i;
    return sum;
  });
}

// Every step's value through black_box.
void black_box_each_step(runner::Bencher& b) {
  b.iter([] {
    std::uint64_t sum = 0;
    for (std::uint64_t i = 0; i < 100; ++i) sum += runner::black_box(i * i);
    return sum;
  });
}

TestEntry bench(const char* name, runner::BenchFunction fn) {
  TestEntry e;
  e.name = name;
  e.bench = fn;
  return e;
}

}  // namespace

int main(int argc, char** argv) {
  static const TestEntry entries[] = {
      bench("empty_body", empty_body), bench("removable_loop", removable_loop),
      bench("volatile_loop", volatile_loop), bench("black_box_loop", black_box_loop),
      bench("black_box_each_step", black_box_each_step)};
  std::vector<const TestEntry*> registry;
  for (const TestEntry& e : entries) registry.push_back(&e);
  return runner::runner_main(runner::utf8_arguments(argc, argv), registry);
}
