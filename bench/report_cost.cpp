// A run whose cost is the reports': REPORT_COST_TESTS tests (default 3,000), each writing
// REPORT_COST_BYTES bytes of output (default 10,000) and failing unless REPORT_COST_PASS is set.
// bench/report_cost.sh runs it with and without report files and measures time and memory.
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "runner/runner.h"

namespace {

std::size_t setting(const char* name, std::size_t fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::stoull(value) : fallback;
}

std::optional<std::string> writes_and_fails() {
  static const std::size_t bytes = setting("REPORT_COST_BYTES", 10'000);
  static const bool pass = std::getenv("REPORT_COST_PASS") != nullptr;
  // Written in lines of 100 bytes, 1 MiB at a time at most.
  static const std::string line = std::string(99, 'x') + "\n";
  std::string block;
  for (std::size_t i = 0; i < 10'000 && block.size() < bytes; ++i) block += line;
  for (std::size_t done = 0; done < bytes;) {
    std::size_t now = std::min(block.size(), bytes - done);
    std::cout.write(block.data(), static_cast<std::streamsize>(now));
    done += now;
  }
  if (pass) return std::nullopt;
  return std::string("failing on purpose");
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t count = setting("REPORT_COST_TESTS", 3'000);
  std::vector<std::string> names;
  std::vector<runner::TestEntry> entries(count);
  std::vector<const runner::TestEntry*> registry;
  names.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    names.push_back("test_" + std::to_string(i));
    entries[i].name = names.back().c_str();
    entries[i].test = writes_and_fails;
    registry.push_back(&entries[i]);
  }
  return runner::runner_main(std::vector<std::string>(argv, argv + argc), registry);
}
