// The engine's parts that tests and the report setup reach directly.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "runner/runner.h"

namespace runner {

// What a failing test threw: text (fail(), std::exception, std::string, const char*) or a
// value of another type, named by its demangled type name.
struct FailurePayload {
  bool is_text = true;
  std::string text;  // the message, or the type name when !is_text
};

// Ok, Failed, FailedWithMessage or TimeLimitExceeded from how the test ended.
TestOutcome classify_outcome(const TestEntry& entry, const FailurePayload* failure,
                             const std::optional<TimeOptions>& time_options,
                             std::optional<std::chrono::nanoseconds> exec_time);

// Reorders `tests` reproducibly from `seed` (SipHash-1-3 with zero keys).
void shuffle_tests(std::uint64_t seed, std::vector<TestEntry>& tests);
// SipHash-c-d: c compression and d finalization rounds.
std::uint64_t siphash(int c_rounds, int d_rounds, const unsigned char* data, std::size_t size,
                      std::uint64_t k0, std::uint64_t k1);
// SipHash-1-3, the hash of the shuffle.
std::uint64_t siphash13(const unsigned char* data, std::size_t size, std::uint64_t k0 = 0,
                        std::uint64_t k1 = 0);

// TESTRUN_THREADS, else the processors available; a bad setting is fatal.
std::size_t default_thread_count();
// --test-threads when given, else default_thread_count().
std::size_t effective_thread_count(const RunnerOptions& options);

}  // namespace runner
