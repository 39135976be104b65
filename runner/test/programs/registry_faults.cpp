// Registries the runner must refuse, chosen by the first argument; the remaining arguments go
// to runner_main as its command line.
//   registry_faults CASE [runner arguments...]
#include <cstring>
#include <string>
#include <vector>

#include "runner/runner.h"

namespace {

using runner::TestEntry;

std::optional<std::string> passes() {
  return std::nullopt;
}
void bench(runner::Bencher&) {}

class Passes final : public runner::TestBody {
 public:
  void run() const override {}
};
const Passes PASSES;

TestEntry with_test(const char* name) {
  TestEntry e;
  e.name = name;
  e.test = passes;
  return e;
}

TestEntry GOOD = with_test("good");
TestEntry GOOD_TOO = with_test("good_too");

// The entry at index 1 of the registry: faulty as the case says (none: a valid entry).
TestEntry faulty(const std::string& name) {
  TestEntry e = with_test("faulty");
  if (name == "null_name") e.name = nullptr;
  if (name == "empty_name") e.name = "";
  if (name == "no_function") e.test = nullptr;
  if (name == "test_and_bench") e.bench = bench;
  if (name == "bench_and_body") {
    e.test = nullptr;
    e.bench = bench;
    e.body = &PASSES;
  }
  if (name == "duplicate") e.name = "good";
  return e;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args = runner::utf8_arguments(argc, argv);
  std::string name;
  if (args.size() > 1) {
    name = args[1];
    args.erase(args.begin() + 1);
  }
  static TestEntry bad = faulty(name);
  // "duplicate_apart": the last entry has the first one's name, with another name between them.
  static TestEntry last = name == "duplicate_apart" ? with_test("good") : GOOD_TOO;
  const TestEntry* registry[] = {&GOOD, name == "null_entry" ? nullptr : &bad, &last};
  return runner::runner_main(args, registry);
}
