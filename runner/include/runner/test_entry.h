// A registry record: one test or benchmark, its attributes and its function.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace runner {

// Which time thresholds apply to a test, and how JUnit names it.
enum class TestKind { unit, integration, doctest, unknown };

// Whether a test is expected to fail, and optionally with which text in its failure.
enum class ExpectedFailureKind { none, any, with_message };
struct ExpectedFailure {
  ExpectedFailureKind kind = ExpectedFailureKind::none;
  const char* message = nullptr;  // the substring the failure text must contain (with_message)
};

// Handed to a benchmark function; iter() runs the body repeatedly and measures it.
class Bencher {
 public:
  // Measures `body`; when benchmarks are not being measured it runs the body exactly once.
  template <typename Body>
  void iter(Body&& body) {
    run(std::function<void()>(std::forward<Body>(body)));
  }
  // Bytes processed by one iteration; non-zero adds a MB/s figure to the summary.
  std::uint64_t bytes = 0;

 private:
  // The engine makes benchers and reads their samples.
  friend class BenchMeasurement;
  explicit Bencher(bool measure) : measure_(measure) {}
  void run(const std::function<void()>& body);
  bool measure_;
  std::vector<double> samples_;
};

// A test function returns std::nullopt on success, or an error text.
using TestFunction = std::optional<std::string> (*)();
using BenchFunction = void (*)(Bencher&);

// One registry record. Exactly one of `test` and `bench` is set.
struct TestEntry {
  const char* name = "";
  bool ignore = false;
  const char* ignore_message = nullptr;  // nullptr: absent
  const char* source_path = "";
  unsigned start_line = 0, start_col = 0, end_line = 0, end_col = 0;
  ExpectedFailure expected_failure = {};
  bool compile_fail = false, no_run = false;
  TestKind test_kind = TestKind::unknown;
  TestFunction test = nullptr;
  BenchFunction bench = nullptr;
};

}  // namespace runner
