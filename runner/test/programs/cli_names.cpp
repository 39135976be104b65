// A registry program over the runner's fixture names (cli_names.h) whose tests all pass at
// once: the runner's command line, selection and listing seen from outside.
#include <optional>
#include <string>
#include <vector>

#include "cli_names.h"
#include "runner/runner.h"

namespace {

std::optional<std::string> passes() {
  return std::nullopt;
}

struct Registry {
  std::vector<runner::TestEntry> entries;
  std::vector<const runner::TestEntry*> pointers;

  Registry() {
    for (std::string_view name : cli_names::NAMES) {
      runner::TestEntry entry;
      entry.name = name.data();  // the names are string literals, so NUL-terminated
      entry.test_kind = runner::TestKind::integration;
      entry.test = passes;
      entries.push_back(entry);
    }
    for (const runner::TestEntry& entry : entries) pointers.push_back(&entry);
  }
};

}  // namespace

int main(int argc, char** argv) {
  static const Registry registry;
  return runner::runner_main(runner::utf8_arguments(argc, argv), registry.pointers);
}
