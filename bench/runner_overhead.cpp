// The runner's cost per test next to a bare thread create-and-join, in the same process.
// Each iteration of BM_RunnerPerTest/N runs 10,000 no-op tests through runner_main with N test
// threads (TESTRUN_THREADS) and the report sent to /dev/null; each iteration of
// BM_BareThreadCreateJoin creates and joins 10,000 threads that do nothing, one after the
// other. The "per_test" counter is the wall time of one iteration divided by 10,000, so the
// two ratios of interest are per_test of BM_RunnerPerTest/1 (and /2) over per_test of
// BM_BareThreadCreateJoin.
//
// bench/overhead_ratio.sh runs this several times and prints both ratios for each run, with
// their median and spread; bench/profile.sh counts instructions per test with callgrind,
// which stay put when the machine is busy (see bench/README.md).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "runner/runner.h"

namespace {

constexpr int TEST_COUNT = 10000;

std::optional<std::string> no_op() {
  return std::nullopt;
}

const std::vector<const runner::TestEntry*>& registry() {
  static std::vector<std::string> names;
  static std::vector<runner::TestEntry> entries;
  static std::vector<const runner::TestEntry*> pointers;
  if (pointers.empty()) {
    names.reserve(TEST_COUNT);
    entries.resize(TEST_COUNT);
    for (int i = 0; i < TEST_COUNT; ++i) {
      names.push_back("no_op_" + std::to_string(i));
      entries[i].name = names.back().c_str();
      entries[i].test = no_op;
      pointers.push_back(&entries[i]);
    }
  }
  return pointers;
}

// Sends standard output to /dev/null for the life of the object.
class QuietStdout {
 public:
  QuietStdout() {
    std::fflush(stdout);
    saved_ = dup(STDOUT_FILENO);
    int null_fd = open("/dev/null", O_WRONLY);
    dup2(null_fd, STDOUT_FILENO);
    close(null_fd);
  }
  ~QuietStdout() {
    std::fflush(stdout);
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
  }

 private:
  int saved_;
};

void BM_RunnerPerTest(benchmark::State& state) {
  setenv("TESTRUN_THREADS", std::to_string(state.range(0)).c_str(), 1);
  const auto& tests = registry();
  for (auto _ : state) {
    QuietStdout quiet;
    int status = runner::runner_main({"runner_overhead"}, tests);
    benchmark::DoNotOptimize(status);
  }
  state.counters["per_test"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * TEST_COUNT,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RunnerPerTest)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareThreadCreateJoin(benchmark::State& state) {
  for (auto _ : state) {
    for (int i = 0; i < TEST_COUNT; ++i) {
      std::thread thread([] { benchmark::ClobberMemory(); });
      thread.join();
    }
  }
  state.counters["per_test"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * TEST_COUNT,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BareThreadCreateJoin)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
