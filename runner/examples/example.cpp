// A small program built from the public header alone: a mixed registry of passing, failing,
// ignored and expected-failure tests and one benchmark.
#include <runner/runner.h>

#include <iostream>

namespace {

std::optional<std::string> adds_up() {
  std::cout << "checking 1 + 1\n";
  if (1 + 1 != 2) runner::fail("arithmetic is broken");
  return std::nullopt;
}

std::optional<std::string> compares_names() {
  std::cout << "comparing two names\n";
  // No return follows, so this relies on runner::fail not coming back.
  runner::fail("expected \"corvel\", got \"corvid\"");
}

std::optional<std::string> rejects_empty_id() {
  throw std::invalid_argument("empty identity");
}

std::optional<std::string> needs_network() {
  return std::nullopt;
}

void sums(runner::Bencher& b) {
  b.iter([] {
    // Volatile forces each load and store of the sum, so the loop cannot be folded into its
    // result, 2016, or dropped.
    volatile long total = 0;
    for (long i = 0; i < 64; ++i) total = total + i;
  });
}

runner::TestEntry test(const char* name, runner::TestFunction function, unsigned line) {
  runner::TestEntry e;
  e.name = name;
  e.source_path = "runner/examples/example.cpp";
  e.start_line = e.end_line = line;
  e.start_col = 4;
  // The end column is the start plus the name's length: adds_up has 7 characters, so it spans 4 to
  // 11.
  e.end_col = 4 + static_cast<unsigned>(std::string_view(name).size());
  e.test_kind = runner::TestKind::unit;
  e.test = function;
  return e;
}

std::vector<runner::TestEntry> entries() {
  std::vector<runner::TestEntry> v;
  v.push_back(test("adds_up", adds_up, 9));
  v.push_back(test("compares_names", compares_names, 15));
  runner::TestEntry expected = test("rejects_empty_id", rejects_empty_id, 20);
  // The exception's text is "empty identity", which contains the "empty" given here.
  expected.expected_failure = {runner::ExpectedFailureKind::with_message, "empty"};
  v.push_back(expected);
  runner::TestEntry ignored = test("needs_network", needs_network, 22);
  ignored.ignore = true;
  ignored.ignore_message = "no network here";
  v.push_back(ignored);
  // A benchmark's entry has no test function; its body goes into the bench field instead.
  runner::TestEntry bench = test("sums", nullptr, 24);
  bench.bench = sums;
  v.push_back(bench);
  return v;
}

}  // namespace

int main(int argc, char** argv) {
  // The registry points into this vector, so it is filled completely before an address is taken
  // and, being static, outlives the runner_main call.
  static const std::vector<runner::TestEntry> all = entries();
  std::vector<const runner::TestEntry*> registry;
  for (const auto& e : all) registry.push_back(&e);
  return runner::runner_main(runner::utf8_arguments(argc, argv), registry);
}
