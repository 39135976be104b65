// A fixed amount of work for instruction counting, where Google Benchmark's own loop would
// blur the figures:
//
//   runner_profile runner COUNT THREADS   runs COUNT no-op tests through runner_main with
//                                         TESTRUN_THREADS=THREADS, report on standard output
//   runner_profile bare COUNT             creates and joins COUNT threads that do nothing
//
// Run each under `valgrind --tool=callgrind` at two counts; the difference in instructions
// divided by the difference in counts is the cost of one test without the run's fixed cost.
// bench/profile.sh does exactly that.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "runner/runner.h"

namespace {

std::optional<std::string> no_op() {
  return std::nullopt;
}

int usage() {
  std::fputs("usage: runner_profile runner COUNT THREADS | runner_profile bare COUNT\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  const int count = std::atoi(argv[2]);
  if (count <= 0) return usage();
  if (std::strcmp(argv[1], "bare") == 0) {
    for (int i = 0; i < count; ++i) {
      std::thread thread([] {});
      thread.join();
    }
    return 0;
  }
  if (std::strcmp(argv[1], "runner") != 0 || argc < 4) return usage();
  setenv("TESTRUN_THREADS", argv[3], 1);
  std::vector<std::string> names;
  names.reserve(static_cast<std::size_t>(count));
  std::vector<runner::TestEntry> entries(static_cast<std::size_t>(count));
  std::vector<const runner::TestEntry*> pointers;
  for (int i = 0; i < count; ++i) {
    names.push_back("no_op_" + std::to_string(i));
    entries[static_cast<std::size_t>(i)].name = names.back().c_str();
    entries[static_cast<std::size_t>(i)].test = no_op;
    pointers.push_back(&entries[static_cast<std::size_t>(i)]);
  }
  return runner::runner_main({"runner_profile"}, pointers);
}
