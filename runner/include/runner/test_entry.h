// A registry record: one test or benchmark, its attributes and its function.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "runner/black_box.h"
#include "runner/detail/test_kind.h"

namespace runner {

// Whether a test is expected to fail, and optionally with which text in its failure.
enum class ExpectedFailureKind { none, any, with_message };
struct ExpectedFailure {
  ExpectedFailureKind kind = ExpectedFailureKind::none;
  const char* message = nullptr;  // the substring the failure text must contain (with_message)
};

// Handed to a benchmark function; iter() runs the body repeatedly and measures it.
class Bencher {
 public:
  // Measures `body`, called with no arguments (a value it returns goes through black_box);
  // when benchmarks are not being measured it runs the body exactly once. The body is called
  // directly in a loop: the one indirect call is per batch of iterations.
  template <typename Body>
  void iter(Body&& body) {
    using Callable = std::remove_reference_t<Body>;
    run(&batch<Callable>, const_cast<void*>(static_cast<const void*>(std::addressof(body))));
  }
  // Bytes processed by one iteration; non-zero adds a MB/s figure to the summary.
  std::uint64_t bytes = 0;

 private:
  // The engine makes benchers and reads their samples.
  friend class BenchMeasurement;
  using Batch = void (*)(void* body, std::uint64_t iterations);
  explicit Bencher(bool measure) : measure_(measure) {}
  template <typename Callable>
  static void batch(void* body, std::uint64_t iterations) {
    Callable& callable = *static_cast<Callable*>(body);
    for (std::uint64_t i = 0; i < iterations; ++i) {
      if constexpr (std::is_void_v<decltype(callable())>) {
        callable();
      } else {
        black_box(callable());
      }
    }
  }
  void run(Batch batch, void* body);
  bool measure_;
  std::vector<double> samples_;
};

// A test function returns std::nullopt on success, or an error text.
using TestFunction = std::optional<std::string> (*)();
using BenchFunction = void (*)(Bencher&);

// A test body with state (a table row, a registered callable). The registry keeps it alive.
class TestBody {
 public:
  // Runs the test: it passes unless it fails (runner::fail, a failed check, an exception).
  virtual void run() const = 0;

 protected:
  ~TestBody() = default;
};

// One registry record. Exactly one of `test`, `bench` and `body` is set.
struct TestEntry {
  const char* name = "";
  bool ignore = false;
  const char* ignore_message = nullptr;  // nullptr: absent
  const char* source_path = "";
  unsigned start_line = 0, start_col = 0, end_line = 0, end_col = 0;
  ExpectedFailure expected_failure = {};
  // Marks shown in the console's result line (" - compile fail", " - compile"); the engine
  // runs such a test like any other.
  bool compile_fail = false, no_run = false;
  TestKind test_kind = TestKind::unknown;
  TestFunction test = nullptr;
  BenchFunction bench = nullptr;
  const TestBody* body = nullptr;
  // The test passes only by crashing (a signal, an exception code); it runs in a child process
  // of its own.
  bool should_crash = false;
  // Non-zero: the test fails when it runs longer than this, in a child process of its own.
  std::uint32_t timeout_ms = 0;
};

}  // namespace runner
